#pragma once

// Windows-1251 text in the DOS code page 866, byte for byte.
//
// Every character 866 has is converted to it through the program's code-page
// helpers (common/codec.h), so letters, "Ё", "№", "°" and the no-break space
// keep their meaning. The characters 866 lacks (typographic quotes and dashes,
// the ellipsis, the letters of the neighbouring Cyrillic alphabets, the signs
// ™ © ® and so on) get the visible single-character substitute of one table,
// dosSubstitutes(). The result always has the length of the input: the byte at
// position i of the result stands for the byte at position i of the input.
// CR, LF and every other ASCII byte stay as they are.

#include <span>
#include <string>
#include <string_view>

namespace mirvaly {

struct DosSubstitute {
    unsigned char cp1251;  // the Windows-1251 byte that code page 866 lacks
    char substitute;       // the Windows-1251 byte written in its place
};

// The substitutes, one per Windows-1251 byte without a counterpart in 866,
// in ascending byte order. Every substitute is a character 866 has.
std::span<const DosSubstitute> dosSubstitutes();

// The input (Windows-1251) as code page 866 bytes, of the same length.
std::string toDosText(std::string_view cp1251);

}  // namespace mirvaly
