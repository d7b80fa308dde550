#pragma once

// The three file formats of a document and the choice among them by the
// setting FileFormat. A document is a list of lines of Windows-1251 text, as
// the text view holds them; each writer returns the bytes of the whole file,
// to be written as they are.
//
//   TXT  the lines in Windows-1251, each followed by CR LF (the last one too);
//        nothing else, no byte-order mark.
//   RTF  output/rtf_writer.h.
//   DOS  the TXT bytes in code page 866 (output/dos_text.h): the same length,
//        the same line ends.
//
// All functions are pure and total.

#include <string>
#include <string_view>
#include <vector>

namespace mirvaly {

enum class DocumentFormat { Txt, Rtf, Dos };

// FileFormat 0 is TXT, 1 RTF, 2 DOS; any other value (only a hand-edited
// configuration holds one) is taken as TXT.
DocumentFormat documentFormatFromSetting(int fileFormat);

// The extension the export and the viewer's saving append: ".rtf" for RTF,
// ".txt" for TXT and DOS.
std::string_view documentExtension(DocumentFormat format);

// The save dialog's filter for the format, Windows-1251: "Текст (*.txt)",
// "Документ RTF (*.rtf)", "Текст DOS (*.txt)".
std::string documentFilter(DocumentFormat format);

std::string writeTxtDocument(const std::vector<std::string>& lines);
std::string writeDosDocument(const std::vector<std::string>& lines);

// The file in the given format.
std::string writeDocument(DocumentFormat format, const std::vector<std::string>& lines);

}  // namespace mirvaly
