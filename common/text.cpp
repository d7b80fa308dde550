/*
 * Maps Windows-1251 bytes between cases through two 256-entry tables that CaseTables fills at
 * compile time. Each byte starts out mapped to itself; Latin and Russian capitals are then paired
 * with the bytes 32 above them, and the extra pairs are laid over that. The string forms map each
 * byte through the same tables, while the letter tests, trimming and field splitting compare byte
 * values directly.
 */
#include "common/text.h"

#include <array>

namespace mirvaly {
namespace {

constexpr unsigned char kUpperYo = 0xA8;
constexpr unsigned char kLowerYo = 0xB8;

// Capital/small pairs of the code page outside A-Z and 0xC0..0xFF: Ё and the
// Cyrillic letters of the neighbouring languages (Ђ Ѓ Љ Њ Ќ Ћ Џ Ў Ј Ґ Є Ї І Ѕ),
// mapped as the Windows locale maps them.
constexpr unsigned char kExtraPairs[][2] = {
    {0x80, 0x90},         {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D},
    {0x8E, 0x9E},         {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4},
    {kUpperYo, kLowerYo}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE},
};

struct CaseTables {
    std::array<unsigned char, 256> lower{};
    std::array<unsigned char, 256> upper{};
    // Each table changes only its own direction: lower maps capitals and leaves small letters as
    // they are, so 0xC0 lowers to 0xE0 while 0xE0 lowers to itself.
    constexpr CaseTables() {
        for (int i = 0; i < 256; ++i)
            lower[i] = upper[i] = static_cast<unsigned char>(i);
        for (int i = 'A'; i <= 'Z'; ++i) {
            lower[i] = static_cast<unsigned char>(i + 32);
            upper[i + 32] = static_cast<unsigned char>(i);
        }
        for (int i = 0xC0; i <= 0xDF; ++i) {
            lower[i] = static_cast<unsigned char>(i + 32);
            upper[i + 32] = static_cast<unsigned char>(i);
        }
        for (const auto& pair : kExtraPairs) {
            lower[pair[0]] = pair[1];
            upper[pair[1]] = pair[0];
        }
    }
};

constexpr CaseTables kCase;

}  // namespace

char toLower1251(char c) {
    return static_cast<char>(kCase.lower[static_cast<unsigned char>(c)]);
}

char toUpper1251(char c) {
    return static_cast<char>(kCase.upper[static_cast<unsigned char>(c)]);
}

std::string toLower1251(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = toLower1251(c);
    return out;
}

std::string toUpper1251(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = toUpper1251(c);
    return out;
}

bool isUpperLetter1251(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Of the extra pairs only Ё counts as a letter here, though the others still change case.
    return (u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDF) || u == kUpperYo;
}

bool isLowerLetter1251(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || u >= 0xE0 || u == kLowerYo;
}

std::string_view trimmed(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    // When every byte is blank, the first loop already reaches the end, so the result is empty.
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::vector<std::string_view> splitFields(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    for (size_t begin = 0;;) {
        const size_t end = line.find(separator, begin);
        // At the last field end is npos and substr clamps the length to the rest of the line:
        // "a;;b" gives "a", "" and "b", and an empty line gives one empty field.
        fields.push_back(line.substr(begin, end - begin));
        if (end == std::string_view::npos)
            return fields;
        begin = end + 1;
    }
}

}  // namespace mirvaly
