#include "output/rtf_writer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/codec.h"
#include "output/document_format.h"

namespace mirvaly {
namespace {

namespace fs = std::filesystem;

TEST(RtfWriter, DeclaresCodePage1251AndTheWindowFont) {
    const std::string rtf = writeRtfDocument({cp("Время")});
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1251", 0), 0u);
    EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fswiss\\fcharset204 MS Sans Serif;}}"), std::string::npos);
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
    const std::string head = empty.substr(0, empty.size() - 3);  // without "}\r\n"
    for (const Case& c : cases)
        EXPECT_EQ(writeRtfDocument({c.line}), head + c.body + "}\r\n") << c.name;
    // The whole file is 7-bit ASCII.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    for (char ch : writeRtfDocument({all}))
        EXPECT_LT(static_cast<unsigned char>(ch), 0x80);
}

// unrtf's plain-text output writes only the low byte of a character beyond
// Latin-1; a configuration that also prints characters as "&#N;" makes its
// text output readable for Cyrillic. Everything else is unrtf's own.
class UnrtfReadBack : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("mirvaly_rtf_test_" + std::to_string(getpid()));
        fs::create_directories(m_dir / "conf");
        std::ifstream stock("/usr/share/unrtf/text.conf", std::ios::binary);
        ASSERT_TRUE(stock) << "unrtf is not installed (scripts/setup.sh installs it)";
        std::ofstream conf(m_dir / "conf" / "text.conf", std::ios::binary);
        conf << stock.rdbuf() << "\nunisymbol_print\n\t&#%;\nutf8_encoding\n\t\n";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // The document's lines as unrtf reads them, in UTF-8.
    std::vector<std::string> readBack(const std::string& rtf) {
        std::ofstream(m_dir / "doc.rtf", std::ios::binary) << rtf;
        const std::string command = "unrtf -P '" + (m_dir / "conf").string() + "' --text '" +
                                    (m_dir / "doc.rtf").string() + "' > '" +
                                    (m_dir / "out").string() + "' 2>/dev/null";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        std::ifstream f(m_dir / "out", std::ios::binary);
        const std::string out{std::istreambuf_iterator<char>(f), {}};
        const std::string rule = "-----------------\n";
        const size_t body = out.find(rule);
        EXPECT_NE(body, std::string::npos) << out;
        std::vector<std::string> lines;
        std::string line;
        for (size_t i = body == std::string::npos ? out.size() : body + rule.size(); i < out.size();
             ++i) {
            if (out[i] == '\n') {
                lines.push_back(line);
                line.clear();
            } else if (out.compare(i, 2, "&#") == 0 && out.find(';', i) != std::string::npos) {
                const size_t end = out.find(';', i);
                appendUtf8(line, std::stoul(out.substr(i + 2, end - i - 2)));
                i = end;
            } else {
                line += out[i];
            }
        }
        EXPECT_EQ(line, "") << "text after the last paragraph";
        return lines;
    }

    static void appendUtf8(std::string& out, unsigned long cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    fs::path m_dir;
};

TEST_F(UnrtfReadBack, GivesTheSameLines) {
    // Every printable byte of the code page but the soft hyphen, which a
    // reader may hide, and the unassigned 0x98.
    std::string upper;
    for (int b = 0x80; b < 0x100; ++b)
        if (b != 0x98 && b != 0xAD)
            upper += static_cast<char>(b);
    std::string ascii;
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
    for (const std::string& line : lines)
        expected.push_back(cp1251ToUtf8(line));
    EXPECT_EQ(readBack(writeRtfDocument(lines)), expected);
}

TEST_F(UnrtfReadBack, LineEndsInsideALineStartNewLines) {
    EXPECT_EQ(readBack(writeRtfDocument({cp("Кино^\r\nТеатр\nЦирк")})),
              (std::vector<std::string>{"Кино^", "Театр", "Цирк"}));
}

}  // namespace
}  // namespace mirvaly
