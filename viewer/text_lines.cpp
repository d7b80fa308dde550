/*
 * Converts between the text view's whole text and its lines, and adds or removes the markers for
 * spaces, tabs and line ends. Splitting undoes joinLines for any text joinLines produced. The
 * marker pair works on the whole text with CR LF line ends, the form joinLines gives.
 */
#include "viewer/text_lines.h"

#include <algorithm>
#include <iterator>

namespace mirvaly {

TextLines splitLines(std::string_view text) {
    TextLines lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        // A CR directly followed by LF counts as one break: "a\r\nb" gives "a" and "b", while
        // "a\n\rb" gives "a", "" and "b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Only bytes after the last break form a further line, so "a\n" gives just "a" and "" gives no
    // line at all.
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

void appendLines(TextLines& lines, std::string_view text) {
    // splitLines("") yields nothing, hence the explicit empty line here.
    if (text.empty()) {
        lines.emplace_back();
        return;
    }
    TextLines more = splitLines(text);
    lines.insert(lines.end(), std::make_move_iterator(more.begin()),
                 std::make_move_iterator(more.end()));
}

namespace {

std::string join(const TextLines& lines, std::string_view end) {
    // The total is counted first so the result needs a single allocation.
    size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + end.size();
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines) {
        text += line;
        text += end;
    }
    return text;
}

}  // namespace

std::string joinLines(const TextLines& lines) {
    return join(lines, "\r\n");
}

std::string joinLinesLf(const TextLines& lines) {
    return join(lines, "\n");
}

std::string showMarkers(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ')
            out += kSpaceMarker;
        else if (c == '\t')
            out += kTabMarker;
        else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += kLineEndMarker;
            out += "\r\n";
            ++i;
        } else
            out += c;
    }
    return out;
}

std::string hideMarkers(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == kSpaceMarker)
            out += ' ';
        else if (c == kTabMarker)
            out += '\t';
        else if (c == kLineEndMarker) {
            out += "\r\n";
            // Skips up to the two bytes after the pilcrow but never past the end: at the last byte
            // it skips none, one byte before the end it skips one.
            i += std::min<size_t>(2, text.size() - i - 1);
        } else
            out += c;
    }
    return out;
}

}  // namespace mirvaly
