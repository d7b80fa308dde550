/*
 * Checks how a numeric setting picks a document format and its extension, and how lines are
 * written. TXT ends each line with CR LF. DOS is the TXT bytes converted to code page 866 byte for
 * byte, so its size never changes. The DOS substitute table must list, in ascending order, exactly
 * the upper-half bytes the 866 codec turns into '?', each with a printable substitute the codec
 * can write.
 */
#include "output/document_format.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/codec.h"
#include "output/dos_text.h"

using namespace std::string_literals;

namespace mirvaly {
namespace {

TEST(DocumentFormat, ChosenBySettingWithTxtForUnknownValues) {
    struct Case {
        int setting;
        DocumentFormat format;
        std::string extension;
    };
    const Case cases[] = {
        {0, DocumentFormat::Txt, ".txt"},  {1, DocumentFormat::Rtf, ".rtf"},
        {2, DocumentFormat::Dos, ".txt"},  {3, DocumentFormat::Txt, ".txt"},
        {-1, DocumentFormat::Txt, ".txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(documentFormatFromSetting(c.setting), c.format) << c.setting;
        EXPECT_EQ(documentExtension(documentFormatFromSetting(c.setting)), c.extension)
            << c.setting;
    }
}

TEST(DocumentFormat, TxtIsTheLinesEachEndedByCrLf) {
    // No lines give an empty document, while one empty line still gives a bare CR LF.
    EXPECT_EQ(writeTxtDocument({}), "");
    EXPECT_EQ(writeTxtDocument({""}), "\r\n");
    // Bytes are copied untouched, the undefined 0x98, 0xFF and an embedded NUL included; the s
    // suffix keeps the NUL from ending the literal.
    EXPECT_EQ(writeTxtDocument({cp("06.00 Новости"), "", "\x98\xFF\0x"s}),
              cp("06.00 Новости") + "\r\n\r\n" + "\x98\xFF\0x\r\n"s);
    // A line end inside a line is written as it is.
    EXPECT_EQ(writeTxtDocument({"a\nb"}), "a\nb\r\n");
    EXPECT_EQ(writeDocument(DocumentFormat::Txt, {"a", "b"}), "a\r\nb\r\n");
}

TEST(DocumentFormat, DosIsTxtInCodePage866) {
    const std::vector<std::string> lines = {cp("Аа Яя Ёё №5"), "", cp("«Кино» — 9.00")};
    const std::string dos = writeDosDocument(lines);
    EXPECT_EQ(dos,
              "\x80\xA0 \x9F\xEF \xF0\xF1 \xFC"
              "5\r\n\r\n\"\x8A\xA8\xAD\xAE\" - 9.00\r\n");
    // Equal sizes show each byte maps to exactly one byte, every substitute being a single
    // character.
    EXPECT_EQ(dos.size(), writeTxtDocument(lines).size());
    EXPECT_EQ(writeDocument(DocumentFormat::Dos, lines), dos);
}

// The codec writes '?' for a character 866 lacks.
bool lacksIn866(unsigned char byte) {
    // A byte counts as lacking only if it is not '?' itself and the codec turns it into '?', so a
    // literal '?' is never mistaken for a failed conversion.
    return byte != '?' && cp1251ToCp866(std::string(1, static_cast<char>(byte))) == "?";
}

TEST(DosText, SubstitutesCoverExactlyWhat866Lacks) {
    std::set<unsigned char> inTable;
    unsigned char previous = 0;
    for (const DosSubstitute& s : dosSubstitutes()) {
        EXPECT_GT(s.cp1251, previous) << "table not in ascending order at " << int(s.cp1251);
        previous = s.cp1251;
        inTable.insert(s.cp1251);
        const auto sub = static_cast<unsigned char>(s.substitute);
        // A substitute must be above the space and present in 866, or substituting would still end
        // in the codec's '?'.
        EXPECT_TRUE(sub > 0x20 && !lacksIn866(sub)) << "substitute of " << int(s.cp1251);
    }
    // Over 0x80 to 0xFF, a byte is in the table exactly when the codec lacks it, so the table
    // neither misses a byte nor lists one 866 has.
    for (int b = 0x80; b < 0x100; ++b)
        EXPECT_EQ(inTable.count(static_cast<unsigned char>(b)) == 1,
                  lacksIn866(static_cast<unsigned char>(b)))
            << std::hex << b;
}

TEST(DosText, EveryByteKeepsItsPlace) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // The output must keep one byte per input byte, so dos[b] below is the result for input byte
    // b.
    const std::string dos = toDosText(all);
    ASSERT_EQ(dos.size(), all.size());
    // ASCII, the control bytes included, stays as it is.
    EXPECT_EQ(dos.substr(0, 0x80), all.substr(0, 0x80));
    // No byte falls to the codec's '?' unless its substitute is '?' itself
    // (the byte Windows-1251 leaves undefined).
    std::set<unsigned char> meantAsQuestionMark;
    for (const DosSubstitute& s : dosSubstitutes())
        if (s.substitute == '?')
            meantAsQuestionMark.insert(s.cp1251);
    EXPECT_LE(meantAsQuestionMark.size(), 1u);
    // Any '?' in the output must come from such an entry, never from the codec failing.
    for (int b = 0x80; b < 0x100; ++b)
        EXPECT_TRUE(dos[b] != '?' || meantAsQuestionMark.count(static_cast<unsigned char>(b)))
            << std::hex << b;
    // Every substitute is written as the 866 form of its character.
    for (const DosSubstitute& s : dosSubstitutes())
        EXPECT_EQ(dos[s.cp1251], toDosText(std::string(1, s.substitute))[0]) << int(s.cp1251);
}

TEST(DosText, Substitutes) {
    struct Case {
        const char* name;
        std::string cp1251;
        std::string dos;
    };
    const Case cases[] = {
        {"quotes", cp("«»„“”‘’‚‹›"), "\"\"\"\"\"'''''"},
        {"dashes, ellipsis, bullet", cp("–—…•"), "--.*"},
        {"signs", cp("™©®§¶±€‰¦¬"), "TCRSP+E%|-"},
        {"soft hyphen", "\xAD", "-"},
        {"letters 866 has stay", cp("ЁёЄєЇїЎў"), "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7"},
        {"signs 866 has stay", cp("№°·¤") + "\xA0", "\xFC\xF8\xFA\xFD\xFF"},
        {"neighbouring letters", cp("ЂЃЉЊЌЋЏђѓљњќћџҐґЈјІіЅѕ"),
         "\x84\x83\x8B\x8D\x8A\x97\x84\xA4\xA3\xAB\xAD\xAA\xE7\xA4\x83\xA3JjIiSs"},
        {"unassigned byte", "\x98", "?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toDosText(c.cp1251), c.dos) << c.name;
}

}  // namespace
}  // namespace mirvaly
