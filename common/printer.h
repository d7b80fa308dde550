#pragma once

// The printer, for printing the viewer's document: plain text on the default
// printer without a printer dialog, or the same pages into a PDF file. The
// implementation on the window side is common/qt_printer.h.

#include <string>

namespace mirvaly {

enum class PrintResult {
    Printed,    // the job went to the printer, or the PDF file is written
    NoPrinter,  // there is no default printer: nothing was printed
    Failed,     // the printer or the file refused the job
};

class Printer {
public:
    virtual ~Printer() = default;
    // Prints `text` (Windows-1251, lines ended by LF or CR LF) as one job
    // named `jobTitle` on the default printer. Nothing is shown to the person
    // here.
    virtual PrintResult printText(const std::string& jobTitle, const std::string& text) = 0;
    // The same pages into the PDF file `path` (bytes as the file system takes
    // them), replacing an existing file. Never NoPrinter.
    virtual PrintResult printTextToPdf(const std::string& jobTitle, const std::string& text,
                                       const std::string& path) = 0;
};

}  // namespace mirvaly
