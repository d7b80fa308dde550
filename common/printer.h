#pragma once

// The printer, for printing the viewer's document: plain text on the default
// printer, without a printer dialog. The implementation on the window side is
// common/qt_printer.h.

#include <string>

namespace mirvaly {

class Printer {
public:
    virtual ~Printer() = default;
    // Prints `text` (Windows-1251, lines ended by LF or CR LF) as one job
    // named `jobTitle`. False when there is no printer or printing failed;
    // nothing is shown to the person here.
    virtual bool printText(const std::string& jobTitle, const std::string& text) = 0;
};

}  // namespace mirvaly
