/*
 * Prints plain text through QPrinter. Both entry points build a high-resolution printer, name the
 * job, and hand it to printPlainText, which lays the text out with QTextDocument in the chosen
 * font and paginates it. printText targets the default printer and reports NoPrinter when none is
 * set; printTextToPdf needs no printer.
 */
#include "common/qt_printer.h"

#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

#include "common/qt_text.h"

namespace mirvaly {

bool printPlainText(QPrinter& printer, const QFont& font, const QString& text) {
    if (!printer.isValid())
        return false;
    QTextDocument document;
    document.setDefaultFont(font);
    document.setPlainText(text);
    document.print(&printer);
    return printer.printerState() != QPrinter::Error;
}

PrintResult QtPrinter::printText(const std::string& jobTitle, const std::string& text) {
    const QPrinterInfo target = QPrinterInfo::defaultPrinter();
    // QPrinterInfo returns a null object when the system has no default printer.
    if (target.isNull())
        return PrintResult::NoPrinter;
    QPrinter printer(target, QPrinter::HighResolution);
    printer.setDocName(toQString(jobTitle));
    return printPlainText(printer, m_font, toQString(text)) ? PrintResult::Printed
                                                            : PrintResult::Failed;
}

PrintResult QtPrinter::printTextToPdf(const std::string& jobTitle, const std::string& text,
                                      const std::string& path) {
    const QString file = QFile::decodeName(QByteArray::fromStdString(path));
    // QPrinter says nothing when it cannot open its file; a file that cannot
    // be made is found out first.
    QFile probe(file);
    // Opening for writing creates the file or empties an existing one. It is closed again so that
    // QPrinter can write it.
    if (!probe.open(QIODevice::WriteOnly))
        return PrintResult::Failed;
    probe.close();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setDocName(toQString(jobTitle));
    return printPlainText(printer, m_font, toQString(text)) ? PrintResult::Printed
                                                            : PrintResult::Failed;
}

}  // namespace mirvaly
