#pragma once

// The RTF form of a document: the text view's lines as paragraphs, in the
// window font ("MS Sans Serif", 8 pt, Cyrillic character set 204), declared
// for code page 1251 (\ansicpg1251).
//
// The file is plain 7-bit ASCII: every byte of 0x7F and above is written as
// a \'xx escape of its Windows-1251 code, so any reader shows the letters;
// "\", "{", "}" are escaped with a backslash and ";" as \'3b; a TAB is \tab.
// Each line ends with \par. A line end inside a line (CR LF, a lone CR or a
// lone LF, as a "^p" replacement leaves them) ends a paragraph too, so a
// reader shows the same lines as the TXT form. Other control bytes are kept
// as \'xx escapes. Nothing else is added: no colours, no styles.

#include <string>
#include <vector>

namespace mirvaly {

std::string writeRtfDocument(const std::vector<std::string>& lines);

}  // namespace mirvaly
