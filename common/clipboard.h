#pragma once

// The system clipboard, for copying the viewer's document. Texts are
// Windows-1251; the implementation on the window side is common/qt_clipboard.h.

#include <string>

namespace mirvaly {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Puts `text` on the clipboard as plain text, replacing what was there.
    virtual void setText(const std::string& text) = 0;
    // The plain text on the clipboard; "" when it holds none.
    virtual std::string text() = 0;
};

}  // namespace mirvaly
