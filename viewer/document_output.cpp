/*
 * Turns the viewer's document into lines and hands them to a file, the clipboard, the printer or a
 * PDF. Every path goes through documentOutputLines, which returns the text lines as they are in
 * text mode and otherwise builds lines from the grid rows with gridOutputLines. Copying and
 * printing store those lines in the document's text before handing them on, while saving and the
 * PDF only read the document. Failures are told through the prompts in Windows-1251, and the
 * returned enums tell the caller which case happened.
 */
#include "viewer/document_output.h"

#include "common/codec.h"
#include "common/text.h"
#include "output/file_writer.h"
#include "textproc/abbreviation.h"

namespace mirvaly {
namespace {

const char* const kSaveTitle = "Сохранить документ";
const char* const kPdfTitle = "Сохранить в PDF";

// Columns up to and including kColFullTitle choose full titles; any column after it chooses short
// ones.
bool fullTitleSide(int currentColumn) {
    return currentColumn <= kColFullTitle;
}

std::string fullTitleLine(const GridRow& row) {
    const std::string_view title = trimmed(row[kColFullTitle]);
    // Example: time "07:30" and title "  News " give "07:30 News"; with an empty time the result
    // is "News" and has no leading blank.
    if (row[kColTime].empty())
        return std::string(title);
    return row[kColTime] + " " + std::string(title);
}

// The short-title side is the abbreviated text's line ("Сокращенка "), but
// printing keeps the time cell as it is.
std::string shortTitleLine(const GridRow& row, OutputUse use) {
    // When saving, the time stays in the row for abbreviatedLine to handle; when printing, it is
    // cleared in a copy and put back untrimmed in front.
    if (use == OutputUse::Saving || row[kColTime].empty())
        return abbreviatedLine(row);
    GridRow rest = row;
    rest[kColTime].clear();
    return row[kColTime] + " " + abbreviatedLine(rest);
}

void tell(UserPrompts& prompts, const std::string& text, const char* caption) {
    prompts.inform(text, cp(caption), PromptIcon::Warning, false);
}

}  // namespace

TextLines gridOutputLines(const GridRows& rows, int currentColumn, OutputUse use) {
    TextLines lines;
    lines.reserve(rows.size());
    const bool full = fullTitleSide(currentColumn);
    for (const GridRow& row : rows) {
        // Printing drops rows whose date cell is empty; saving keeps every row, including empty
        // ones.
        if (use == OutputUse::Printing && row[kColDate].empty())
            continue;
        lines.push_back(full ? fullTitleLine(row) : shortTitleLine(row, use));
    }
    return lines;
}

TextLines documentOutputLines(const ProgrammeDocument& document, OutputUse use) {
    if (document.mode() == ViewMode::Text)
        return document.textLines();
    return gridOutputLines(document.rows(), document.currentCell().column, use);
}

std::string savedFileName(const std::string& chosenPath, DocumentFormat format) {
    // The extension is appended without looking at what the path already ends with.
    return chosenPath + std::string(documentExtension(format));
}

SaveOutcome saveDocumentAs(const ProgrammeDocument& document, DocumentFormat format,
                           const std::string& path, UserPrompts& prompts, std::string* written) {
    const std::string file = savedFileName(path, format);
    const std::string bytes =
        writeDocument(format, documentOutputLines(document, OutputUse::Saving));
    const FileWriteResult result = writeWholeFile(file, bytes);
    // On a failed write, `written` is left untouched and the message adds that the document stays
    // in the window.
    if (!result.written) {
        tell(prompts,
             fileWriteFailureText(file, result.reason) + "\n" +
                 cp("Документ не сохранён; он остаётся в окне."),
             kSaveTitle);
        return SaveOutcome::Failed;
    }
    if (written)
        *written = file;
    return SaveOutcome::Saved;
}

SaveOutcome saveDocument(const ProgrammeDocument& document, int fileFormat, UserPrompts& prompts,
                         std::string* written) {
    const DocumentFormat format = documentFormatFromSetting(fileFormat);
    const std::optional<std::string> path =
        prompts.chooseSaveFile(cp(kSaveTitle), document.name(), documentFilter(format));
    if (!path)
        return SaveOutcome::Cancelled;
    return saveDocumentAs(document, format, *path, prompts, written);
}

bool copyDocument(ProgrammeDocument& document, const std::string& selection, Clipboard& clipboard,
                  KeyboardLayout& layout) {
    const RussianLayoutScope russian(layout);
    if (document.mode() == ViewMode::Text) {
        // An empty selection copies nothing and leaves the clipboard as it was.
        if (selection.empty())
            return false;
        clipboard.setText(selection);
        return true;
    }
    // In table mode the document's text is replaced by the output lines before copying, so the
    // text view later holds what was copied.
    document.setTextLines(documentOutputLines(document, OutputUse::Saving));
    std::string text = joinLinesLf(document.textLines());
    if (!text.empty())
        text.pop_back();  // the last line's end is not part of the selection
    clipboard.setText(text);
    return true;
}

TextLines printedLines(const ProgrammeDocument& document) {
    return documentOutputLines(document, OutputUse::Printing);
}

std::string printedText(const ProgrammeDocument& document) {
    std::string text = joinLinesLf(printedLines(document));
    // joinLinesLf ends every line with LF, and the last one is dropped: lines "a" and "b" give
    // "a\nb".
    if (!text.empty())
        text.pop_back();
    return text;
}

PrintResult printDocument(ProgrammeDocument& document, Printer& printer, KeyboardLayout& layout,
                          UserPrompts& prompts) {
    const RussianLayoutScope russian(layout);
    // In text mode the text is printed as it stands; only table mode overwrites it with the
    // printed lines.
    if (document.mode() == ViewMode::Table)
        document.setTextLines(printedLines(document));
    const PrintResult result = printer.printText(cp(kPrintJobTitle), printedText(document));
    // A successful print shows nothing; only NoPrinter and Failed are told.
    if (result == PrintResult::NoPrinter)
        tell(prompts,
             cp("Принтер не найден: документ не напечатан.\n"
                "Назначьте принтер по умолчанию и повторите печать."),
             kPrintJobTitle);
    else if (result == PrintResult::Failed)
        tell(prompts,
             cp("Принтер не принял задание: документ не напечатан.\n"
                "Проверьте принтер и повторите печать."),
             kPrintJobTitle);
    return result;
}

SaveOutcome writeDocumentPdf(const ProgrammeDocument& document, Printer& printer,
                             const std::string& path, UserPrompts& prompts) {
    // Any result other than Printed, a missing printer included, is reported as a PDF file that
    // could not be written.
    if (printer.printTextToPdf(cp(kPrintJobTitle), printedText(document), path) ==
        PrintResult::Printed)
        return SaveOutcome::Saved;
    tell(prompts,
         fileWriteFailureText(path, cp("файл PDF нельзя создать или записать")) + "\n" +
             cp("Документ остаётся в окне."),
         kPdfTitle);
    return SaveOutcome::Failed;
}

SaveOutcome saveDocumentAsPdf(const ProgrammeDocument& document, Printer& printer,
                              UserPrompts& prompts) {
    const std::optional<std::string> path =
        prompts.chooseSaveFile(cp(kPdfTitle), document.name() + ".pdf", "PDF (*.pdf)");
    if (!path)
        return SaveOutcome::Cancelled;
    return writeDocumentPdf(document, printer, *path, prompts);
}

}  // namespace mirvaly
