// Handing the viewer's document on: the output lines of the grid for both
// sides of the current column and for printing, saving in the three formats
// (the extension always appended, the text given back), copying, printing and
// the PDF with the keyboard layout switched and restored, and the failures.

#include "viewer/document_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/codec.h"
#include "tests/support/platform_fakes.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/temp_folder.h"

namespace mirvaly {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Builds one grid row from UTF-8 literals in the order number, date, time, full title, type and
// short title, with the channel cell always set to "Первый".
GridRow row(const char* number, const char* date, const char* time, const char* full,
            const char* type, const char* name) {
    return {cp(number), cp(date), cp(time), cp(full), cp(type), cp(name), cp("Первый")};
}

// A glued day: its heading, items with and without time and type, a
// separator, and the trailing empty row.
const GridRows kRows = {
    row("", "04.08.2025", "", "Понедельник, 4 августа", "", ""),
    row("1", "04.08.2025", "9.30", "  Новости\t", " Инфо ", " Новости дня "),
    row("2", "04.08.2025", " 10.00 ", "Погода", "", "Погода"),
    row("3", "04.08.2025", "", " Кино ", "Фильм", "Кино"),
    row("", "", "", "", "", ""),
    row("4", "05.08.2025", "6.00", "Утро", "", ""),
    GridRow{},
};

// Converts each output line back to UTF-8 so the expectations can be written as readable literals
// and failures print legibly.
std::vector<std::string> utf8(const TextLines& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        out.push_back(cp1251ToUtf8(line));
    return out;
}

// Columns 1 to 3 give "time full-title" and columns 4 to 6 give "time type short-title". For
// example, row 2 gives "9.30 Новости" from "  Новости\t", or "9.30 Инфо Новости дня" with type and
// name trimmed. The time " 10.00 " is kept as it is on the full side, giving " 10.00  Погода", but
// trimmed on the short side. An empty type and name still leave a space, as in "6.00 ".
TEST(OutputLines, TheCurrentColumnDecidesFullOrShortTitles) {
    const std::vector<std::string> full = {
        "Понедельник, 4 августа", "9.30 Новости", " 10.00  Погода", "Кино", "", "6.00 Утро", "",
    };
    const std::vector<std::string> brief = {
        "", "9.30 Инфо Новости дня", "10.00 Погода", "Фильм Кино", "", "6.00 ", "",
    };
    for (int column = 1; column <= 6; ++column)
        EXPECT_EQ(utf8(gridOutputLines(kRows, column, OutputUse::Saving)),
                  column <= 3 ? full : brief)
            << "column " << column;
}

// Printing leaves out the rows without a date (the separator and the
// trailing empty row) and never trims the time.
TEST(OutputLines, PrintingSkipsRowsWithoutADate) {
    // At column 3 the seven rows give five lines, because the separator and the trailing row have
    // no date.
    EXPECT_EQ(utf8(gridOutputLines(kRows, 3, OutputUse::Printing)),
              (std::vector<std::string>{"Понедельник, 4 августа", "9.30 Новости", " 10.00  Погода",
                                        "Кино", "6.00 Утро"}));
    // Unlike saving, the short-title side keeps " 10.00 " untrimmed when printing.
    EXPECT_EQ(utf8(gridOutputLines(kRows, 5, OutputUse::Printing)),
              (std::vector<std::string>{"", "9.30 Инфо Новости дня", " 10.00  Погода", "Фильм Кино",
                                        "6.00 "}));
}

// The current cell is row 2, column 3, so output uses the full-title side unless a test moves it.
class DocumentOutput : public ::testing::Test {
protected:
    void SetUp() override {
        doc.setName(cp("(R) Первый"));
        doc.setRows(kRows);
        doc.setTextLines({cp("загруженный текст")});  // what the hidden text view holds
        doc.setCurrentCell({2, 3});
    }
    // A missing file fails the expectation but still returns an empty string, so the test goes on.
    std::string read(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        EXPECT_TRUE(f) << path;
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Queues the path the scripted save dialog will return, requires a Saved outcome and returns
    // the path actually written.
    std::string saveAs(const std::string& chosen, int format) {
        prompts.savePaths.push_back(out / chosen);
        std::string written;
        EXPECT_EQ(saveDocument(doc, format, prompts, &written), SaveOutcome::Saved);
        return written;
    }

    ProgrammeDocument doc;
    ScriptedPrompts prompts;
    RecordingKeyboardLayout layout;
    TempFolder out;
};

TEST_F(DocumentOutput, SavingAppendsTheExtensionAlwaysAndWritesTheGridOnce) {
    // Format 0 is plain text, and the extension is appended even though the chosen name already
    // ends in ".txt".
    const std::string txt = saveAs("week.txt", 0);
    EXPECT_EQ(txt, out / "week.txt.txt");
    ASSERT_EQ(prompts.recorded.size(), 1u);
    EXPECT_EQ(prompts.recorded[0].suggestedName, cp("(R) Первый"));
    EXPECT_EQ(prompts.recorded[0].filter, cp("Текст (*.txt)"));
    // Saved lines end in CRLF. The trailing empty row still adds a final empty line.
    EXPECT_EQ(read(txt), cp("Понедельник, 4 августа\r\n9.30 Новости\r\n 10.00  Погода\r\nКино\r\n"
                            "\r\n6.00 Утро\r\n\r\n"));
    // The text is given back as it was.
    EXPECT_EQ(doc.textLines(), TextLines{cp("загруженный текст")});

    // Format 1 appends ".rtf" to a name that has none.
    EXPECT_EQ(saveAs("(R) Первый", 1), out / "(R) Первый.rtf");
    EXPECT_EQ(prompts.recorded[1].filter, cp("Документ RTF (*.rtf)"));

    // DOS on the short-title side: code page 866, the same line ends.
    doc.setCurrentCell({2, 5});
    // Format 2 on the short-title side. The heading row's short-side line is empty, so the file
    // starts with CRLF.
    const std::string dos = read(saveAs("dos", 2));
    EXPECT_EQ(dos.substr(0, 10), std::string("\r\n9.30 \x88\xAD\xE4\xAE", 10));
    // The DOS file has the same length as the text writer's output for the same lines, because
    // both encodings use one byte per character.
    EXPECT_EQ(dos.size(), writeTxtDocument(gridOutputLines(kRows, 5, OutputUse::Saving)).size());
}

// In text mode the stored text lines are saved, not the grid. A nullopt path stands for a
// cancelled dialog.
TEST_F(DocumentOutput, TextModeSavesTheTextAndCancellingSavesNothing) {
    doc.setMode(ViewMode::Text);
    EXPECT_EQ(read(saveAs("text", 0)), cp("загруженный текст\r\n"));
    prompts.savePaths.push_back(std::nullopt);
    EXPECT_EQ(saveDocument(doc, 0, prompts), SaveOutcome::Cancelled);
    // Only the file from the first save exists, which proves the cancelled save wrote nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 1);
}

// The parent folder does not exist, so the write fails. The first recorded prompt is the save
// dialog and the second is the message.
TEST_F(DocumentOutput, AFileThatCannotBeWrittenIsToldAndTheDocumentStays) {
    prompts.savePaths.push_back(out / "missing/week");
    EXPECT_EQ(saveDocument(doc, 0, prompts), SaveOutcome::Failed);
    ASSERT_EQ(prompts.recorded.size(), 2u);
    EXPECT_EQ(prompts.recorded[1].kind, RecordedPrompt::Kind::Inform);
    // The message names the path with ".txt" already appended.
    EXPECT_EQ(prompts.recorded[1].text,
              cp("Не удалось записать файл ") + out / "missing/week.txt" +
                  cp(": нет такой папки.\nДокумент не сохранён; он остаётся в окне."));
    EXPECT_EQ(doc.rows(), kRows);
}

TEST_F(DocumentOutput, CopyingTakesTheSelectionOrTheGridUnderTheRussianLayout) {
    RecordingClipboard clipboard;
    // Table mode, twice: the same lines both times, left in the text.
    EXPECT_TRUE(copyDocument(doc, "", clipboard, layout));
    EXPECT_TRUE(copyDocument(doc, "", clipboard, layout));
    const std::string lines =
        cp("Понедельник, 4 августа\n9.30 Новости\n 10.00  Погода\nКино\n\n6.00 Утро\n");
    EXPECT_EQ(clipboard.copies, (std::vector<std::string>{lines, lines}));
    // Copying replaces the document's text lines with the grid lines it copied.
    EXPECT_EQ(doc.textLines(), gridOutputLines(kRows, 3, OutputUse::Saving));
    // Each copy reads the layout, activates 00000419 for the copy and then activates 00000409.
    EXPECT_EQ(layout.calls,
              (std::vector<std::string>{"read", "activate 00000419", "activate 00000409", "read",
                                        "activate 00000419", "activate 00000409"}));

    // Text mode: the selection, or nothing without one.
    doc.setMode(ViewMode::Text);
    EXPECT_TRUE(copyDocument(doc, cp("Кино"), clipboard, layout));
    // With no selection in text mode the copy reports false and puts nothing on the clipboard, so
    // the count stays at 3.
    EXPECT_FALSE(copyDocument(doc, "", clipboard, layout));
    EXPECT_EQ(clipboard.copies.back(), cp("Кино"));
    EXPECT_EQ(clipboard.copies.size(), 3u);
    EXPECT_EQ(layout.active, "00000409");
}

TEST_F(DocumentOutput, PrintingSendsThePrintedLinesAsOneJob) {
    RecordingPrinter printer;
    // An empty pdfPath means the job goes to the printer rather than to a file. The text is the
    // printed lines joined by LF, with no final line end.
    EXPECT_EQ(printDocument(doc, printer, layout, prompts), PrintResult::Printed);
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(printer.jobs[0].title, cp("Печать телепрограммы."));
    EXPECT_EQ(printer.jobs[0].pdfPath, "");
    EXPECT_EQ(printer.jobs[0].text,
              cp("Понедельник, 4 августа\n9.30 Новости\n 10.00  Погода\nКино\n6.00 Утро"));
    EXPECT_EQ(doc.textLines(), gridOutputLines(kRows, 3, OutputUse::Printing));
    EXPECT_EQ(layout.calls,
              (std::vector<std::string>{"read", "activate 00000419", "activate 00000409"}));

    // Text mode prints the text as it is.
    doc.setMode(ViewMode::Text);
    // Text mode prints the lines as they are, blank line included, and shows no prompt.
    doc.setTextLines({"a", "", "b"});
    printDocument(doc, printer, layout, prompts);
    EXPECT_EQ(printer.jobs[1].text, "a\n\nb");
    EXPECT_TRUE(prompts.recorded.empty());
}

TEST_F(DocumentOutput, NoPrinterOrAFailingOneIsToldAndNothingIsLost) {
    struct Case {
        PrintResult result;
        const char* start;
    };
    // Each case starts from a fresh printer, fresh prompts and a fresh layout, so the single
    // recorded message and the final layout belong to that case alone.
    for (const Case& c : {Case{PrintResult::NoPrinter, "Принтер не найден"},
                          Case{PrintResult::Failed, "Принтер не принял задание"}}) {
        RecordingPrinter printer;
        printer.result = c.result;
        prompts = ScriptedPrompts();
        layout = RecordingKeyboardLayout();
        EXPECT_EQ(printDocument(doc, printer, layout, prompts), c.result);
        ASSERT_EQ(prompts.recorded.size(), 1u);
        // rfind from position 0 is a prefix test: the message must start with the given phrase.
        EXPECT_EQ(prompts.recorded[0].text.rfind(cp(c.start), 0), 0u)
            << cp1251ToUtf8(prompts.recorded[0].text);
        EXPECT_EQ(prompts.recorded[0].caption, cp("Печать телепрограммы."));
        EXPECT_EQ(doc.rows(), kRows);
        EXPECT_EQ(layout.active, "00000409");
    }
}

// The suggested name gets ".pdf" appended. The job is sent to the chosen file with the same text
// that printing would send.
TEST_F(DocumentOutput, PdfTakesThePrintedPagesIntoTheChosenFile) {
    RecordingPrinter printer;
    prompts.savePaths.push_back(out / "week.pdf");
    EXPECT_EQ(saveDocumentAsPdf(doc, printer, prompts), SaveOutcome::Saved);
    EXPECT_EQ(prompts.recorded[0].suggestedName, cp("(R) Первый.pdf"));
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(printer.jobs[0].pdfPath, out / "week.pdf");
    EXPECT_EQ(printer.jobs[0].text, printedText(doc));
    // Unlike printing, making the PDF leaves the document's text lines as they were.
    EXPECT_EQ(doc.textLines(), TextLines{cp("загруженный текст")});  // unchanged

    printer.result = PrintResult::Failed;
    // Given a path directly, writeDocumentPdf shows no save dialog. A failing printer is reported
    // with the same file-write message that saving uses.
    EXPECT_EQ(writeDocumentPdf(doc, printer, out / "x.pdf", prompts), SaveOutcome::Failed);
    EXPECT_EQ(prompts.recorded.back().text.rfind(cp("Не удалось записать файл "), 0), 0u);
}

}  // namespace
}  // namespace mirvaly
