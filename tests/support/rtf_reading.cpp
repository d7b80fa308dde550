#include "tests/support/rtf_reading.h"

#include <filesystem>
#include <fstream>

#include "tests/support/process_run.h"
#include "tests/support/temp_folder.h"

namespace mirvaly::test {
namespace {

namespace fs = std::filesystem;

void appendUtf8(std::string& out, unsigned long cp) {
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

// unrtf's text output after its header rule, the "&#N;" forms back as
// characters.
RtfReading linesOf(const std::string& out) {
    RtfReading reading;
    const std::string rule = "-----------------\n";
    const size_t body = out.find(rule);
    if (body == std::string::npos) {
        reading.error = "no text in unrtf's output: " + out;
        return reading;
    }
    std::string line;
    for (size_t i = body + rule.size(); i < out.size(); ++i) {
        const size_t end = out.find(';', i);
        if (out[i] == '\n') {
            reading.lines.push_back(line);
            line.clear();
        } else if (out.compare(i, 2, "&#") == 0 && end != std::string::npos) {
            appendUtf8(line, std::stoul(out.substr(i + 2, end - i - 2)));
            i = end;
        } else {
            line += out[i];
        }
    }
    if (!line.empty())
        reading.error = "text after the last paragraph: " + line;
    return reading;
}

}  // namespace

// unrtf's plain-text output writes only the low byte of a character beyond
// Latin-1; a configuration that also prints characters as "&#N;" makes its
// text output readable for Cyrillic. Everything else is unrtf's own.
RtfReading readRtf(const std::string& rtf) {
    TempFolder folder("mirvaly-rtf-");
    fs::create_directories(folder / "conf");
    std::ifstream stock("/usr/share/unrtf/text.conf", std::ios::binary);
    if (!stock)
        return {{}, "unrtf is not installed (scripts/setup.sh installs it)"};
    {
        std::ofstream conf(folder / "conf/text.conf", std::ios::binary);
        conf << stock.rdbuf() << "\nunisymbol_print\n\t&#%;\nutf8_encoding\n\t\n";
        std::ofstream(folder / "doc.rtf", std::ios::binary) << rtf;
    }
    const ProcessRun run =
        runProcess("unrtf", {"-P", folder / "conf", "--text", folder / "doc.rtf"});
    if (run.exitCode != 0)
        return {{}, "unrtf failed: " + run.output()};
    return linesOf(run.out);
}

}  // namespace mirvaly::test
