/*
 * Builds an RTF file from a document's lines: a fixed header, then each line escaped byte by byte
 * into one or more paragraphs, then the closing brace.
 */
#include "output/rtf_writer.h"

namespace mirvaly {
namespace {

// The window font of the text view: "MS Sans Serif" 11 pixels high, which
// is 8 points (16 half-points) on a 96-dpi screen.
constexpr const char* kHeader =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049"
    "{\\fonttbl{\\f0\\fswiss\\fcharset204 MS Sans Serif;}}\r\n"
    "\\viewkind4\\uc1\\pard\\f0\\fs16 ";
constexpr const char* kParagraphEnd = "\\par\r\n";

// Two lowercase hex digits: the byte 0xE0 gives \'e0, and ';' (0x3B) gives \'3b.
void appendHexEscape(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\'";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

void appendLine(std::string& out, const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        switch (byte) {
            case '\\':
            case '{':
            case '}':
                out += '\\';
                out += static_cast<char>(byte);
                break;
            case ';':
                appendHexEscape(out, byte);
                break;
            case '\t':
                out += "\\tab ";
                break;
            case '\r':
                // A CR followed by LF is one line end: the LF is skipped so that it does not add
                // an empty paragraph of its own.
                if (i + 1 < line.size() && line[i + 1] == '\n')
                    ++i;
                out += kParagraphEnd;
                break;
            case '\n':
                out += kParagraphEnd;
                break;
            default:
                // Control bytes and every byte from 0x7F up are escaped, which keeps the file
                // 7-bit.
                if (byte < 0x20 || byte >= 0x7F)
                    appendHexEscape(out, byte);
                else
                    out += static_cast<char>(byte);
        }
    }
    // Every line closes with \par, the last one too, so an empty line still gives an empty
    // paragraph.
    out += kParagraphEnd;
}

}  // namespace

std::string writeRtfDocument(const std::vector<std::string>& lines) {
    std::string out = kHeader;
    for (const std::string& line : lines)
        appendLine(out, line);
    out += "}\r\n";
    return out;
}

}  // namespace mirvaly
