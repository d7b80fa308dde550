#pragma once

// Printer over QPrinter: the text laid out in `font` (the text view's font)
// with the page's margins, on the system's default printer or into a PDF
// file. A QGuiApplication must exist.

#include <QFont>
#include <QString>

#include "common/printer.h"

class QPrinter;

namespace mirvaly {

class QtPrinter : public Printer {
public:
    explicit QtPrinter(QFont font = QFont()) : m_font(std::move(font)) {}

    void setFont(const QFont& font) { m_font = font; }
    const QFont& font() const { return m_font; }

    PrintResult printText(const std::string& jobTitle, const std::string& text) override;
    PrintResult printTextToPdf(const std::string& jobTitle, const std::string& text,
                               const std::string& path) override;

private:
    QFont m_font;
};

// Lays `text` out in `font` over the pages of `printer` and prints it; the
// print preview draws its pages with the same call. False when the printer
// reported an error.
bool printPlainText(QPrinter& printer, const QFont& font, const QString& text);

}  // namespace mirvaly
