#pragma once

// The one place where window code crosses between what Qt shows (Unicode) and
// what the rest of the program holds (Windows-1251 bytes), over the code pages
// of common/codec.h.

#include <QString>
#include <string>
#include <string_view>

namespace mirvaly {

QString toQString(std::string_view cp1251);
std::string fromQString(const QString& text);

// A text whose lines end in CR LF (a grid cell, as typed text is held on the
// program's home platform) for an editor whose lines end in LF, and back.
// A lone CR also ends a line in the editor.
QString toEditorText(std::string_view cp1251);
std::string fromEditorText(const QString& text);

}  // namespace mirvaly
