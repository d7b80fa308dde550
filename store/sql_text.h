#pragma once

// The one way the program writes a text into SQL when it does not bind it as
// a parameter: between single quotes, every quote inside doubled. The bytes go
// in as they are (Windows-1251, any byte value).
//
// Header-only and free of the database, so that the reference service writes
// the literals of its reply scripts with it too.

#include <string>
#include <string_view>

namespace mirvaly {

inline std::string sqlTextLiteral(std::string_view text) {
    std::string literal;
    literal.reserve(text.size() + 2);
    literal += '\'';
    for (char c : text) {
        literal += c;
        if (c == '\'')
            literal += '\'';
    }
    literal += '\'';
    return literal;
}

}  // namespace mirvaly
