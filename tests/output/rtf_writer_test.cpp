/*
 * Checks the RTF writer: a header declaring code page 1251 and a Cyrillic-charset font, how each
 * byte of a line is escaped, and how line ends become \par. Through unrtf, it also checks that a
 * written document reads back as the same lines in UTF-8.
 */
#include "output/rtf_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/codec.h"
#include "output/document_format.h"
#include "tests/support/rtf_reading.h"

namespace mirvaly {
namespace {

TEST(RtfWriter, DeclaresCodePage1251AndTheWindowFont) {
    const std::string rtf = writeRtfDocument({cp("Время")});
    // rfind from position 0 can only match at the very start, so the document must begin with this
    // header.
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1251", 0), 0u);
    EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fswiss\\fcharset204 MS Sans Serif;}}"), std::string::npos);
    // Upper-half letters are written as \'hh escapes of their Windows-1251 codes, and the body
    // closes with \par, CR LF and the closing brace.
    EXPECT_NE(rtf.find("\\f0\\fs16 \\'c2\\'f0\\'e5\\'ec\\'ff\\par\r\n}"), std::string::npos);
    EXPECT_EQ(writeDocument(DocumentFormat::Rtf, {cp("Время")}), rtf);
}

TEST(RtfWriter, EscapesAndLineEnds) {
    struct Case {
        const char* name;
        std::string line;
        std::string body;  // what stands for the line, its \par included
    };
    const Case cases[] = {
        {"plain ASCII", "9.00 News", "9.00 News\\par\r\n"},
        {"RTF specials", "a\\b{c}d;e", "a\\\\b\\{c\\}d\\'3be\\par\r\n"},
        {"tab", "a\tb", "a\\tab b\\par\r\n"},
        {"upper half", "\x80\xFF", "\\'80\\'ff\\par\r\n"},
        {"control bytes and DEL", std::string("\x01\x7F", 2) + std::string(1, '\0'),
         "\\'01\\'7f\\'00\\par\r\n"},
        {"CR LF inside", "a\r\nb", "a\\par\r\nb\\par\r\n"},
        {"lone LF and lone CR inside", "a\nb\rc", "a\\par\r\nb\\par\r\nc\\par\r\n"},
        {"empty line", "", "\\par\r\n"},
    };
    const std::string empty = writeRtfDocument({});
    // Each case's whole output is then predicted as this head, the case's body, and the closing
    // brace with CR LF.
    const std::string head = empty.substr(0, empty.size() - 3);  // without "}\r\n"
    for (const Case& c : cases)
        EXPECT_EQ(writeRtfDocument({c.line}), head + c.body + "}\r\n") << c.name;
    // The whole file is 7-bit ASCII.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // A line holding every byte 0 to 255 must come out below 0x80, since tabs, line ends, control
    // bytes and upper-half bytes all become control words or escapes.
    for (char ch : writeRtfDocument({all}))
        EXPECT_LT(static_cast<unsigned char>(ch), 0x80);
}

// Read back by unrtf (tests/support/rtf_reading.h).
std::vector<std::string> readBack(const std::string& rtf) {
    // A failing unrtf shows as a non-empty error, reported here, while whatever lines it gave are
    // still returned for comparison.
    const test::RtfReading reading = test::readRtf(rtf);
    EXPECT_EQ(reading.error, "");
    return reading.lines;
}

TEST(RtfReadBack, GivesTheSameLines) {
    // Every printable byte of the code page but the soft hyphen, which a
    // reader may hide, and the unassigned 0x98.
    std::string upper;
    for (int b = 0x80; b < 0x100; ++b)
        if (b != 0x98 && b != 0xAD)
            upper += static_cast<char>(b);
    std::string ascii;
    // Runs from just after the space to just before DEL, so only printable ASCII is added.
    for (int b = 0x21; b < 0x7F; ++b)
        if (b != '&')  // kept apart from the "&#N;" forms of the reading
            ascii += static_cast<char>(b);
    const std::vector<std::string> lines = {
        cp("Программа адаптированная к часовому поясу"),
        cp("смещение: 2 ч. относительно МСК. "),
        "",
        cp("06.00 \"Доброе утро\" {эфир} \\ 1; 2"),
        cp("Ёлка №5 «Время» — 21:00 ЁЖЗИЙ ёжзий"),
        upper,
        ascii,
    };
    std::vector<std::string> expected;
    // unrtf gives UTF-8, so each expected line is the Windows-1251 input converted.
    for (const std::string& line : lines)
        expected.push_back(cp1251ToUtf8(line));
    EXPECT_EQ(readBack(writeRtfDocument(lines)), expected);
}

TEST(RtfReadBack, LineEndsInsideALineStartNewLines) {
    // CR LF, a lone LF and a lone CR inside one line each start a new read-back line, while the
    // caret stays as text.
    EXPECT_EQ(readBack(writeRtfDocument({cp("Кино^\r\nТеатр\nЦирк")})),
              (std::vector<std::string>{"Кино^", "Театр", "Цирк"}));
}

}  // namespace
}  // namespace mirvaly
