#pragma once

// Handing the viewer's document on: saving it to a file ("Сохранить",
// SpeedButton7Click), copying it ("Копировать", N8Click), printing it
// (SpeedButton6Click), and the same pages into a PDF file ("Сохранить в
// PDF").
//
// In text mode each works on the text lines. In table mode the grid is first
// turned into lines by one rule, the output lines (gridOutputLines), in which
// the current column decides whether full or short titles are written.
// Copying and printing leave those lines in the text (the view is hidden in
// table mode, and "Текст " rebuilds it from the grid anyway); saving and the
// PDF leave the document as it was.
//
// Copying and printing run with the Russian keyboard layout active and give
// the previous one back however they end. Failures (a file that cannot be
// written, no printer, a failing printer) are told through the prompts with
// the file or the printer and the reason; the document is kept. Texts are
// Windows-1251; paths are bytes as the file system takes them.

#include <optional>
#include <string>

#include "common/clipboard.h"
#include "common/keyboard_layout.h"
#include "common/printer.h"
#include "common/user_prompts.h"
#include "output/document_format.h"
#include "viewer/programme_document.h"

namespace mirvaly {

// The job title of printing (UTF-8 here; cp() gives the Windows-1251 text).
inline constexpr const char* kPrintJobTitle = "Печать телепрограммы.";

enum class OutputUse {
    Saving,    // saving and copying: every row
    Printing,  // printing and the PDF: rows with an empty date skipped
};

// The output lines of grid rows (as ProgrammeDocument::rows() holds them),
// one per row. With T(x) the cell without blanks and control characters at
// its ends:
// - current column 1..3 (full titles): T(full title), or, when the time cell
//   holds anything, the time cell + " " + T(full title);
// - current column 4..6 (short titles): T(time) when the time cell holds
//   anything, T(type) when the type cell does, and T(short title), joined by
//   single blanks.
// Printing skips the rows whose date cell is empty and never trims the time.
TextLines gridOutputLines(const GridRows& rows, int currentColumn, OutputUse use);

// The document as it is handed on: the text lines in text mode, else the
// output lines with the document's current column.
TextLines documentOutputLines(const ProgrammeDocument& document, OutputUse use);

enum class SaveOutcome { Saved, Cancelled, Failed };

// The name a saved document gets: the chosen path with the format's
// extension appended, always (".txt" for TXT and DOS, ".rtf" for RTF), so
// a name typed as "week.txt" becomes "week.txt.txt".
std::string savedFileName(const std::string& chosenPath, DocumentFormat format);

// SpeedButton7Click: the save dialog with the document's name, then the
// document (documentOutputLines, Saving) written in the format of
// `fileFormat` (FileFormat; other values as TXT) under savedFileName.
// `written`, when given, receives the path written.
SaveOutcome saveDocument(const ProgrammeDocument& document, int fileFormat, UserPrompts& prompts,
                         std::string* written = nullptr);
// The same without the dialog, into savedFileName(path, format).
SaveOutcome saveDocumentAs(const ProgrammeDocument& document, DocumentFormat format,
                           const std::string& path, UserPrompts& prompts,
                           std::string* written = nullptr);

// N8Click. Text mode: `selection` (the text view's selected text) goes to
// the clipboard when there is one; the caller removes the selection. Table
// mode: the text becomes the output lines (Saving) and all of it goes to the
// clipboard, lines separated by LF (the platform's clipboard makes its own
// line ends of them). False when nothing was copied.
bool copyDocument(ProgrammeDocument& document, const std::string& selection, Clipboard& clipboard,
                  KeyboardLayout& layout);

// SpeedButton6Click: in table mode the text becomes the output lines
// (Printing) first; then the text goes to the default printer as one job
// "Печать телепрограммы.". No printer or a failing one is told.
PrintResult printDocument(ProgrammeDocument& document, Printer& printer, KeyboardLayout& layout,
                          UserPrompts& prompts);

// The lines a printout of the document holds (what printDocument prints and
// the print preview shows), without changing the document.
TextLines printedLines(const ProgrammeDocument& document);
// The printed lines as one text for the printer: lines separated by LF.
std::string printedText(const ProgrammeDocument& document);

// "Сохранить в PDF": the save dialog with the document's name + ".pdf", then
// the printed pages into that file.
SaveOutcome saveDocumentAsPdf(const ProgrammeDocument& document, Printer& printer,
                              UserPrompts& prompts);
// The same into `path` as given.
SaveOutcome writeDocumentPdf(const ProgrammeDocument& document, Printer& printer,
                             const std::string& path, UserPrompts& prompts);

}  // namespace mirvaly
