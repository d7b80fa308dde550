#include "common/transliteration.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringDecoder>

#include <array>

#include "common/codec.h"
#include "common/text.h"

namespace mirvaly {
namespace {

// Every character of the code page and its byte, taken from the codec.
const QHash<char32_t, char>& cp1251Bytes() {
    static const QHash<char32_t, char> bytes = [] {
        QHash<char32_t, char> map;
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            QStringDecoder decoder("windows-1251");
            const QString decoded = decoder.decode(QByteArrayView(&byte, 1));
            if (decoded.size() == 1 && decoded[0] != QChar::ReplacementCharacter)
                map.insert(decoded[0].unicode(), byte);
        }
        return map;
    }();
    return bytes;
}

// Letters that no Unicode decomposition splits into plain ones.
struct Spelling {
    char32_t character;
    const char* letters;
};
constexpr Spelling kSpellings[] = {
    {U'ß', "ss"},     {U'ẞ', "SS"},     {U'æ', "ae"},     {U'Æ', "AE"},        {U'œ', "oe"},
    {U'Œ', "OE"},     {U'ø', "o"},      {U'Ø', "O"},      {U'ł', "l"},         {U'Ł', "L"},
    {U'đ', "d"},      {U'Đ', "D"},      {U'ð', "d"},      {U'Ð', "D"},         {U'þ', "th"},
    {U'Þ', "Th"},     {U'ı', "i"},      {U'ħ', "h"},      {U'Ħ', "H"},         {U'\u2010', "-"},
    {U'\u2011', "-"}, {U'\u2012', "-"}, {U'\u2212', "-"}, {U'\u2015', "\x97"},
};

bool isCombiningMark(char32_t character) {
    const QChar::Category category = QChar::category(character);
    return category >= QChar::Mark_NonSpacing && category <= QChar::Mark_Enclosing;
}

// The near letters of a character the code page lacks; empty when it has none.
std::string nearLetters(char32_t character) {
    for (const Spelling& s : kSpellings) {
        if (s.character == character)
            return s.letters;
    }
    const QString decomposed =
        QString::fromUcs4(&character, 1).normalized(QString::NormalizationForm_KD);
    std::string letters;
    for (const char32_t part : decomposed.toUcs4()) {
        if (isCombiningMark(part))
            continue;  // the accents go, the letters stay
        const auto byte = cp1251Bytes().constFind(part);
        if (byte == cp1251Bytes().constEnd())
            return {};
        letters += *byte;
    }
    return letters;
}

// Romanised small letters of the code page, by byte.
const std::array<std::string, 256>& romanTable() {
    static const std::array<std::string, 256> table = [] {
        static const char* const kRoman[][2] = {
            {"а", "a"},  {"б", "b"},  {"в", "v"},    {"г", "g"},  {"д", "d"},  {"е", "e"},
            {"ё", "e"},  {"ж", "zh"}, {"з", "z"},    {"и", "i"},  {"й", "y"},  {"к", "k"},
            {"л", "l"},  {"м", "m"},  {"н", "n"},    {"о", "o"},  {"п", "p"},  {"р", "r"},
            {"с", "s"},  {"т", "t"},  {"у", "u"},    {"ф", "f"},  {"х", "kh"}, {"ц", "ts"},
            {"ч", "ch"}, {"ш", "sh"}, {"щ", "shch"}, {"ъ", ""},   {"ы", "y"},  {"ь", ""},
            {"э", "e"},  {"ю", "yu"}, {"я", "ya"},   {"і", "i"},  {"ї", "yi"}, {"є", "ye"},
            {"ґ", "g"},  {"ў", "u"},  {"ђ", "dj"},   {"ѓ", "gj"}, {"љ", "lj"}, {"њ", "nj"},
            {"ќ", "kj"}, {"ћ", "c"},  {"џ", "dz"},   {"ј", "j"},  {"ѕ", "dz"},
        };
        std::array<std::string, 256> t;
        for (int b = 0; b < 128; ++b)
            t[b] = std::string(1, toLower1251(static_cast<char>(b)));
        for (int b = 128; b < 256; ++b)
            t[b] = " ";
        for (const auto& pair : kRoman)
            t[static_cast<unsigned char>(cp(pair[0])[0])] = pair[1];
        return t;
    }();
    return table;
}

}  // namespace

Cp1251Text utf8ToCp1251Transliterated(std::string_view utf8) {
    Cp1251Text out;
    // Composed first, so that a letter followed by a combining accent meets
    // the code page as the one letter it is (е + ̈ is ё).
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))
                             .normalized(QString::NormalizationForm_C);
    out.text.reserve(utf8.size());
    for (const char32_t character : text.toUcs4()) {
        const auto byte = cp1251Bytes().constFind(character);
        if (byte != cp1251Bytes().constEnd()) {
            out.text += *byte;
            continue;
        }
        if (isCombiningMark(character)) {
            ++out.transliterated;  // an accent on a letter the code page has without it
            continue;
        }
        const std::string letters =
            character == QChar::ReplacementCharacter ? std::string() : nearLetters(character);
        if (letters.empty()) {
            out.text += '?';
            ++out.replaced;
        } else {
            out.text += letters;
            ++out.transliterated;
        }
    }
    return out;
}

std::string romanized1251(std::string_view cp1251) {
    std::string out;
    out.reserve(cp1251.size());
    for (const char c : cp1251)
        out += romanTable()[static_cast<unsigned char>(toLower1251(c))];
    return out;
}

}  // namespace mirvaly
