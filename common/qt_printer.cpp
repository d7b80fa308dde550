#include "common/qt_printer.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

#include "common/qt_text.h"

namespace mirvaly {

bool QtPrinter::printText(const std::string& jobTitle, const std::string& text) {
    QPrinter printer(QPrinter::HighResolution);
    if (m_pdfFile.isEmpty()) {
        const QPrinterInfo target = QPrinterInfo::defaultPrinter();
        if (target.isNull())
            return false;
        printer.setPrinterName(target.printerName());
    } else {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_pdfFile);
    }
    printer.setDocName(toQString(jobTitle));
    if (!printer.isValid())
        return false;
    QTextDocument document;
    document.setDefaultFont(m_font);
    document.setPlainText(toQString(text));
    document.print(&printer);
    return printer.printerState() != QPrinter::Error;
}

}  // namespace mirvaly
