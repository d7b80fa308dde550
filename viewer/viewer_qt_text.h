#pragma once

// The viewer window's crossing between what Qt shows (Unicode) and what the
// document holds (Windows-1251 bytes), over the code pages of common/codec.h.

#include <QString>
#include <string>
#include <string_view>

namespace mirvaly::viewer_ui {

QString toQString(std::string_view cp1251);
std::string fromQString(const QString& text);

// A cell's text for the in-place editor, whose lines end in LF, and back:
// the editor's lines end in CR LF in the cell, as typed text does on the
// program's home platform.
QString toEditorText(std::string_view cell);
std::string fromEditorText(const QString& text);

}  // namespace mirvaly::viewer_ui
