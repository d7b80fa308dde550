#pragma once

// The font the windows are designed in, "MS Sans Serif" 8 pt. Where it is not
// installed the nearest sans-serif face with the whole Cyrillic alphabet
// stands in: Liberation Sans (Debian's fonts-liberation2, which
// scripts/setup.sh installs), or one of its metric relatives. Windows lay
// themselves out from the font's metrics, so a wider stand-in only makes
// them larger.

#include <QFont>

namespace mirvaly {

QFont designFont();

// Makes designFont() the application's font: every window and message box
// that does not set its own takes it. Called once at start.
void useDesignFont();

}  // namespace mirvaly
