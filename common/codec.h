#pragma once

// Conversions between the code pages the program meets. Programme text is held
// as Windows-1251 bytes everywhere below the windows; source literals are UTF-8;
// the DOS format writes code page 866. A character without a counterpart in the
// target becomes one '?', so Windows-1251 to 866 keeps the text's length.
// None of these functions throws.

#include <optional>
#include <string>
#include <string_view>

namespace mirvaly {

std::string utf8ToCp1251(std::string_view utf8);
std::string cp1251ToUtf8(std::string_view cp1251);
std::string cp1251ToCp866(std::string_view cp1251);

// Whether `text` is well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF. `hasNonAscii` tells whether it holds any byte
// above 0x7F (set as far as the text was read).
bool isValidUtf8(std::string_view text, bool& hasNonAscii);

// The Windows-1251 bytes of UTF-8 text whose every character the code page
// has. Nothing when the text is not well-formed UTF-8 or holds a character
// that Windows-1251 lacks, where utf8ToCp1251 would put '?': for text typed
// by a person, which must not be changed behind their back.
std::optional<std::string> utf8ToCp1251Exact(std::string_view utf8);
// Text the operating system or a library produced (file paths, messages) as
// Windows-1251. Outside Windows such text is UTF-8: a text that is valid UTF-8
// with characters beyond ASCII is converted; anything else is taken as
// Windows-1251 already (Cyrillic Windows-1251 text almost never forms valid
// multi-byte UTF-8 sequences).
std::string systemTextToCp1251(std::string_view text);
// The other way: Windows-1251 text (a file name the program composed) as the
// operating system takes it: UTF-8 outside Windows, the bytes as they are on
// Windows, whose narrow file functions take the ANSI code page.
std::string cp1251ToSystemText(std::string_view cp1251);

// Shorthand for texts written in the source as UTF-8 literals:
// cp("Обновить") gives the Windows-1251 bytes of the word.
inline std::string cp(std::string_view utf8) {
    return utf8ToCp1251(utf8);
}

}  // namespace mirvaly
