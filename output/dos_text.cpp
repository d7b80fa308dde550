#include "output/dos_text.h"

#include <array>
#include <iterator>

#include "common/codec.h"

namespace mirvaly {
namespace {

// Windows-1251 bytes without a counterpart in code page 866. Quotes become
// the plain quote of their kind, dashes a hyphen, letters of the neighbouring
// alphabets the nearest Russian letter (or the Latin letter they look like),
// signs a letter or sign that reads the same. The byte 0x98 is unassigned in
// Windows-1251 and shows as "?".
constexpr DosSubstitute kSubstitutes[] = {
    {0x80, '\xC4'},  // Ђ -> Д
    {0x81, '\xC3'},  // Ѓ -> Г
    {0x82, '\''},    // ‚ low single quote
    {0x83, '\xE3'},  // ѓ -> г
    {0x84, '"'},     // „ low double quote
    {0x85, '.'},     // … ellipsis
    {0x86, '+'},     // † dagger
    {0x87, '+'},     // ‡ double dagger
    {0x88, 'E'},     // € euro
    {0x89, '%'},     // ‰ per mille
    {0x8A, '\xCB'},  // Љ -> Л
    {0x8B, '\''},    // ‹ single guillemet
    {0x8C, '\xCD'},  // Њ -> Н
    {0x8D, '\xCA'},  // Ќ -> К
    {0x8E, '\xD7'},  // Ћ -> Ч
    {0x8F, '\xC4'},  // Џ -> Д
    {0x90, '\xE4'},  // ђ -> д
    {0x91, '\''},    // ‘ left single quote
    {0x92, '\''},    // ’ right single quote
    {0x93, '"'},     // “ left double quote
    {0x94, '"'},     // ” right double quote
    {0x95, '*'},     // • bullet
    {0x96, '-'},     // – en dash
    {0x97, '-'},     // — em dash
    {0x98, '?'},     // unassigned
    {0x99, 'T'},     // ™ trade mark
    {0x9A, '\xEB'},  // љ -> л
    {0x9B, '\''},    // › single guillemet
    {0x9C, '\xED'},  // њ -> н
    {0x9D, '\xEA'},  // ќ -> к
    {0x9E, '\xF7'},  // ћ -> ч
    {0x9F, '\xE4'},  // џ -> д
    {0xA3, 'J'},     // Ј
    {0xA5, '\xC3'},  // Ґ -> Г
    {0xA6, '|'},     // ¦ broken bar
    {0xA7, 'S'},     // § section sign
    {0xA9, 'C'},     // © copyright
    {0xAB, '"'},     // « guillemet
    {0xAC, '-'},     // ¬ not sign
    {0xAD, '-'},     // soft hyphen
    {0xAE, 'R'},     // ® registered
    {0xB1, '+'},     // ± plus-minus
    {0xB2, 'I'},     // І
    {0xB3, 'i'},     // і
    {0xB4, '\xE3'},  // ґ -> г
    {0xB5, 'u'},     // µ micro
    {0xB6, 'P'},     // ¶ pilcrow
    {0xBB, '"'},     // » guillemet
    {0xBC, 'j'},     // ј
    {0xBD, 'S'},     // Ѕ
    {0xBE, 's'},     // ѕ
};

// Each Windows-1251 byte with its substitute put in, if it has one.
std::array<char, 256> substitutedBytes() {
    std::array<char, 256> bytes{};
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<char>(i);
    for (const DosSubstitute& s : kSubstitutes)
        bytes[s.cp1251] = s.substitute;
    return bytes;
}

}  // namespace

std::span<const DosSubstitute> dosSubstitutes() {
    return {std::begin(kSubstitutes), std::end(kSubstitutes)};
}

// The substitutes first, so that the codec meets only characters 866 has.
std::string toDosText(std::string_view cp1251) {
    static const std::array<char, 256> substituted = substitutedBytes();
    std::string text(cp1251);
    for (char& c : text)
        c = substituted[static_cast<unsigned char>(c)];
    return cp1251ToCp866(text);
}

}  // namespace mirvaly
