#pragma once

// The text view's content as lines, and the special-character markers.
//
// The whole text of the view is every line followed by CR LF, so that
// splitting it again gives the same lines. Splitting treats CR LF, a lone LF
// and a lone CR each as one line break, as the text view does; a break at
// the very end does not start another line. Any byte value, zero included,
// stays inside its line.

#include <string>
#include <string_view>
#include <vector>

namespace mirvaly {

using TextLines = std::vector<std::string>;

TextLines splitLines(std::string_view text);
// Appends the lines of `text` (split as above; an empty text gives one empty
// line, as adding an empty line to the view does).
void appendLines(TextLines& lines, std::string_view text);
// Every line followed by CR LF.
std::string joinLines(const TextLines& lines);
// Every line followed by LF.
std::string joinLinesLf(const TextLines& lines);

// Markers in Windows-1251: middle dot for a space, pilcrow before a line end,
// not sign for a tab.
inline constexpr char kSpaceMarker = '\xB7';
inline constexpr char kLineEndMarker = '\xB6';
inline constexpr char kTabMarker = '\xAC';

// Shows the markers: every space becomes 0xB7, every tab 0xAC and every
// CR LF pair 0xB6 followed by CR LF. Other bytes are kept.
std::string showMarkers(std::string_view text);
// Hides them again: 0xB7 becomes a space, 0xAC a tab, and 0xB6 together with
// the two bytes after it (the line end it stands for; fewer at the very end
// of the text) becomes CR LF. So a marker typed by hand turns into what it
// stands for, and a pilcrow inside a line swallows the two bytes after it.
std::string hideMarkers(std::string_view text);

}  // namespace mirvaly
