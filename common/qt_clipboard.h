#pragma once

// Clipboard over the application's QClipboard (a QGuiApplication must exist).

#include "common/clipboard.h"

namespace mirvaly {

class QtClipboard : public Clipboard {
public:
    void setText(const std::string& text) override;
    std::string text() override;
};

}  // namespace mirvaly
