/*
 * Moves Windows-1251 text to and from the system clipboard, converting it through the qt_text
 * helpers in each direction.
 */
#include "common/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "common/qt_text.h"

namespace mirvaly {

void QtClipboard::setText(const std::string& text) {
    QGuiApplication::clipboard()->setText(toQString(text));
}

std::string QtClipboard::text() {
    return fromQString(QGuiApplication::clipboard()->text());
}

}  // namespace mirvaly
