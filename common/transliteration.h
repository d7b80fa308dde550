#pragma once

// Text that crosses the border of the Windows-1251 code page in the direction
// where not everything fits: Unicode from outside into programme text, and
// programme text into the plain ASCII that identifiers want.

#include <cstddef>
#include <string>
#include <string_view>

namespace mirvaly {

struct Cp1251Text {
    std::string text;           // Windows-1251
    size_t transliterated = 0;  // characters the code page lacks, written as near letters
    size_t replaced = 0;        // characters the code page lacks, written as '?'
};

// UTF-8 to Windows-1251. A character the code page holds is converted as it
// is; one it lacks becomes its plain letters where it has them (é → e,
// ß → ss, the ligature ﬁ → fi, a non-breaking hyphen → -), else '?'. A
// malformed UTF-8 sequence counts as one replaced character.
Cp1251Text utf8ToCp1251Transliterated(std::string_view utf8);

// Windows-1251 to lower-case ASCII for identifiers: Russian letters (and the
// other Cyrillic letters of the code page) romanised as passports do
// (щ → shch, ж → zh, х → kh, ъ and ь dropped), Latin letters lowered, other
// ASCII bytes kept, every other byte a blank.
std::string romanized1251(std::string_view cp1251);

}  // namespace mirvaly
