#include "output/document_format.h"

#include "common/app_settings.h"
#include "common/codec.h"
#include "output/dos_text.h"
#include "output/rtf_writer.h"
#include "textproc/auto_replace.h"

namespace mirvaly {

// Any value other than kFormatRtf or kFormatDos, including an unknown one, gives Txt.
DocumentFormat documentFormatFromSetting(int fileFormat) {
    switch (fileFormat) {
        case kFormatRtf:
            return DocumentFormat::Rtf;
        case kFormatDos:
            return DocumentFormat::Dos;
        default:
            return DocumentFormat::Txt;
    }
}

// Dos documents share ".txt" with plain text; only Rtf differs.
std::string_view documentExtension(DocumentFormat format) {
    return format == DocumentFormat::Rtf ? ".rtf" : ".txt";
}

std::string documentFilter(DocumentFormat format) {
    switch (format) {
        case DocumentFormat::Rtf:
            return cp("Документ RTF (*.rtf)");
        case DocumentFormat::Dos:
            return cp("Текст DOS (*.txt)");
        case DocumentFormat::Txt:
            break;
    }
    return cp("Текст (*.txt)");
}

std::string writeTxtDocument(const std::vector<std::string>& lines) {
    return joinLinesCrLf(lines);
}

// Joins the lines exactly as Txt does before the DOS conversion.
std::string writeDosDocument(const std::vector<std::string>& lines) {
    return toDosText(writeTxtDocument(lines));
}

// Txt breaks out of the switch so that it shares the fallback return after it.
std::string writeDocument(DocumentFormat format, const std::vector<std::string>& lines) {
    switch (format) {
        case DocumentFormat::Rtf:
            return writeRtfDocument(lines);
        case DocumentFormat::Dos:
            return writeDosDocument(lines);
        case DocumentFormat::Txt:
            break;
    }
    return writeTxtDocument(lines);
}

}  // namespace mirvaly
