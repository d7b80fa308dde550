#pragma once

// Printer over QPrinter: the text laid out in `font` (the window's font) with
// the page's margins, on the system's default printer, or into a PDF file
// when one is named (a print to file; the tests read it back).

#include <QFont>
#include <QString>

#include "common/printer.h"

namespace mirvaly {

class QtPrinter : public Printer {
public:
    explicit QtPrinter(QFont font = QFont(), QString pdfFile = QString())
        : m_font(std::move(font)), m_pdfFile(std::move(pdfFile)) {}

    bool printText(const std::string& jobTitle, const std::string& text) override;

private:
    QFont m_font;
    QString m_pdfFile;
};

}  // namespace mirvaly
