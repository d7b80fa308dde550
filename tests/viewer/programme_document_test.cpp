// The document without a store: the text rebuilt from the grid, the XML
// variant, the row commands at the edges, undo in both modes, the markers,
// the case changes, the in-place editor's cell, the drawing decisions.

#include "viewer/programme_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/app_settings.h"
#include "common/codec.h"
#include "tests/support/scripted_prompts.h"
#include "viewer/cell_highlight.h"
#include "viewer/text_lines.h"

namespace mirvaly {
namespace {

using test::RecordedPrompt;
using test::ScriptedPrompts;

// A row from UTF-8 texts.
GridRow row(const std::vector<std::string>& cells) {
    GridRow r;
    for (size_t i = 0; i < cells.size(); ++i)
        r[i] = cp(cells[i]);
    return r;
}

std::vector<std::string> utf8(const TextLines& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        out.push_back(cp1251ToUtf8(line));
    return out;
}

// Three items over two dates and the trailing empty row, as loading leaves them.
ProgrammeDocument threeItems() {
    ProgrammeDocument d;
    d.setRows({row({"1", "04.08.2025", "6.00", "  Новости  дня ", "Инфо", "Новости", "К"}),
               row({"2", "04.08.2025", "", " Погода\t", "", "", "К"}),
               row({"3", "05.08.2025", "7.30", "Утро", "", "", "К"}), GridRow{}});
    return d;
}

TEST(DocumentText, SingleProgrammeAddsAnEmptyLineAtEveryChangeOfDate) {
    ProgrammeDocument d = threeItems();
    d.showText();
    EXPECT_EQ(d.mode(), ViewMode::Text);
    // The title's inner spacing stays, its ends are trimmed; an item without
    // a time is the title alone; the trailing row's empty date is a change.
    EXPECT_EQ(utf8(d.textLines()), (std::vector<std::string>{"", "6.00 Новости  дня", "Погода", "",
                                                             "7.30 Утро", "", ""}));
}

TEST(DocumentText, GluingAddsNoDateLinesAndTableKeepsTheGrid) {
    ProgrammeDocument d = threeItems();
    d.setGluingMode(true);
    d.showText();
    EXPECT_EQ(utf8(d.textLines()),
              (std::vector<std::string>{"6.00 Новости  дня", "Погода", "7.30 Утро", ""}));
    const GridRows before = d.rows();
    d.showTable();
    EXPECT_EQ(d.mode(), ViewMode::Table);
    EXPECT_EQ(d.rows(), before);
    EXPECT_EQ(utf8(d.textLines()).size(), 4u);  // the text stays as it was, hidden
}

TEST(DocumentText, EmptyGridGivesOneEmptyLineAndBreaksInACellSplitLines) {
    ProgrammeDocument d;
    d.setText(cp("текст программы\r\nвторая строка"));
    d.showText();
    EXPECT_EQ(d.textLines(), (TextLines{""}));

    d.setCell(1, kColDate, "d");
    d.setCell(1, kColTime, "9.00");
    d.setCell(1, kColFullTitle, "a\r\nb");
    d.showText();
    EXPECT_EQ(d.textLines(), (TextLines{"", "9.00 a", "b"}));
}

TEST(DocumentXml, OneRowLinePerGridRowWithTheSpecialCharactersEscaped) {
    ProgrammeDocument d;
    d.setRows({row({"1", "04.08.2025", "6.00", "Tom & \"Jerry\" 'x' <y>", "Мульт", "Том", "СТС"}),
               row({"2", "04.08.2025", "7.00", "&amp;", "", "", "СТС"}), GridRow{}});
    d.setCurrentCell({2, 5});
    d.showXml();
    EXPECT_EQ(d.mode(), ViewMode::Text);
    const std::vector<std::string> expected = {
        "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>",
        "<DATAPACKET Version=\"2.0\">",
        "<ROWDATA>",
        "<ROW CHENELNAME=\"СТС\" EFIRDATE=\"04.08.2025\" EFIRTIME=\"6.00\" TEXT=\"Tom &amp; "
        "&quot;Jerry&quot; &apos;x&apos; &lt;y&gt;\" TYPE=\"Мульт\" NAME=\"Том\" />",
        "<ROW CHENELNAME=\"СТС\" EFIRDATE=\"04.08.2025\" EFIRTIME=\"7.00\" TEXT=\"&amp;amp;\" "
        "TYPE=\"\" NAME=\"\" />",
        "<ROW CHENELNAME=\"\" EFIRDATE=\"\" EFIRTIME=\"\" TEXT=\"\" TYPE=\"\" NAME=\"\" />",
        "</ROWDATA>",
        "</DATAPACKET>",
    };
    EXPECT_EQ(utf8(d.textLines()), expected);
    EXPECT_EQ(d.rowCount(), 4);  // the grid is not changed

    // A line break typed into a cell splits its ROW over two lines.
    d.setCell(1, kColFullTitle, "a\r\nb");
    d.showXml();
    EXPECT_EQ(d.textLines().size(), expected.size() + 1);
    EXPECT_EQ(cp1251ToUtf8(d.textLines()[4]), "b\" TYPE=\"Мульт\" NAME=\"Том\" />");
}

TEST(DocumentRows, InsertAndDeleteAtTheEdges) {
    ProgrammeDocument d = threeItems();  // rows 1..4, row 4 the trailing empty one
    d.setCurrentCell({4, 5});
    d.insertRow();  // after the last row
    EXPECT_EQ(d.rowCount(), 6);
    EXPECT_EQ(d.currentCell(), (GridCell{5, kColTime}));
    EXPECT_EQ(d.row(5), GridRow{});

    d.setCurrentCell({1, 3});
    d.insertRow();  // after the first: the new row takes the first row's date
    EXPECT_EQ(d.rowCount(), 7);
    EXPECT_EQ(d.currentCell(), (GridCell{2, kColTime}));
    EXPECT_EQ(d.row(2), row({"", "04.08.2025"}));
    EXPECT_EQ(d.cell(3, kColNumber), "2");

    d.setCurrentCell({6, 1});
    d.deleteRow();  // the trailing empty row of a larger grid goes
    EXPECT_EQ(d.rowCount(), 6);
    EXPECT_EQ(d.currentCell(), (GridCell{5, 1}));  // stays, within the grid
    d.setCurrentCell({1, 1});
    d.deleteRow();
    EXPECT_EQ(d.cell(1, kColNumber), "");  // the inserted row moved up
    EXPECT_EQ(d.cell(2, kColNumber), "2");

    ProgrammeDocument two;
    two.setCell(1, kColFullTitle, "x");
    two.deleteRow();  // row count 2: the row is emptied, the count stays
    EXPECT_EQ(two.rowCount(), 2);
    EXPECT_EQ(two.row(1), GridRow{});
}

TEST(DocumentRows, RowCommandsDoNothingInTextMode) {
    ProgrammeDocument d = threeItems();
    d.showText();
    d.insertRow();
    d.deleteRow();
    EXPECT_EQ(d.rows(), threeItems().rows());
}

TEST(DocumentUndo, TableUndoRestoresTheSameSnapshotTwice) {
    ScriptedPrompts prompts;
    ProgrammeDocument d = threeItems();
    EXPECT_EQ(d.undo(prompts), UndoOutcome::EmptyBuffer);
    ASSERT_EQ(prompts.recorded.size(), 1u);
    EXPECT_EQ(prompts.recorded[0].kind, RecordedPrompt::Kind::Inform);
    EXPECT_EQ(prompts.recorded[0].text, cp("Буфер пустой!"));
    EXPECT_EQ(prompts.recorded[0].caption, "Mirvaly");

    d.saveGridUndo();
    const GridRows snapshot = d.rows();
    for (int round = 0; round < 2; ++round) {
        d.setCell(1, kColFullTitle, "changed");
        d.setRowCount(9);
        EXPECT_EQ(d.undo(prompts), UndoOutcome::TableRestored);
        EXPECT_EQ(d.rows(), snapshot);
    }
    EXPECT_EQ(prompts.recorded.size(), 1u);
}

TEST(DocumentUndo, TextUndoAfterACaseChangeThenTheViewsOwn) {
    ScriptedPrompts prompts;
    ProgrammeDocument d;
    d.showText();
    d.setText(cp("новости. погода\r\nвторая"));
    const std::string before = d.text();
    d.changeCaseOfText(CaseChange::Upper, 0, 7);
    EXPECT_EQ(d.text(), cp("НОВОСТИ. погода\r\nвторая\r\n"));
    EXPECT_EQ(d.textUndo(), before);
    EXPECT_EQ(d.undo(prompts), UndoOutcome::TextRestored);
    EXPECT_EQ(d.text(), before);
    EXPECT_TRUE(d.textUndo().empty());
    EXPECT_EQ(d.undo(prompts), UndoOutcome::ViewUndo);  // the text view's own undo is next
    EXPECT_EQ(d.text(), before);
    EXPECT_TRUE(prompts.recorded.empty());
}

TEST(DocumentCase, EachChangeSavesTheTextFirst) {
    struct Case {
        CaseChange change;
        const char* selection;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {CaseChange::Lower, "ЁЛКА И ABC", "ёлка и abc"},
        {CaseChange::Upper, "ёлка и abc", "ЁЛКА И ABC"},
        {CaseChange::Sentence, "НОВОСТИ. ПОГОДА", "Новости. Погода"},
        {CaseChange::Words, "чемпионат МИРА по футболу", "Чемпионат Мира По Футболу"},
    };
    for (const Case& c : cases) {
        ProgrammeDocument d;
        d.setText(cp("текст вида"));
        EXPECT_EQ(d.changeCaseOfSelection(c.change, cp(c.selection)), cp(c.expected))
            << c.selection;
        EXPECT_EQ(d.textUndo(), cp("текст вида\r\n"));
    }
}

TEST(DocumentMarkers, ShownThenHiddenGiveTheTextBack) {
    ProgrammeDocument d;
    const std::string text = cp("6.00 Новости\tдня\r\n\r\n  два  пробела \r\n");
    d.setText(text);
    d.setMarkersShown(true);
    EXPECT_TRUE(d.markersShown());
    EXPECT_EQ(d.textLines(), (TextLines{cp("6.00·Новости¬дня¶"), cp("¶"), cp("··два··пробела·¶")}));
    d.setMarkersShown(false);
    EXPECT_EQ(d.text(), text);

    // Markers typed by hand turn into what they stand for; a pilcrow inside
    // a line swallows the two characters after it.
    d.setText(cp("a·b¬c¶xyz"));
    d.setMarkersShown(false);
    EXPECT_EQ(d.textLines(), (TextLines{"a b\tc", "z"}));
    d.setText(cp("конец¶"));
    d.setMarkersShown(false);
    EXPECT_EQ(d.textLines(), (TextLines{cp("конец")}));  // the pilcrow and its line end
}

TEST(DocumentClear, EverythingEmptiedTheRowCountKeptNothingSaved) {
    ProgrammeDocument d = threeItems();
    d.setText("text");
    d.clearDocument();
    EXPECT_EQ(d.rowCount(), 5);
    for (const GridRow& r : d.rows())
        EXPECT_EQ(r, GridRow{});
    EXPECT_TRUE(d.textLines().empty());
    EXPECT_FALSE(d.gridUndo().has_value());
    EXPECT_TRUE(d.textUndo().empty());
}

TEST(DocumentEditor, WritesBackIntoTheCellItCameFrom) {
    ProgrammeDocument d = threeItems();
    d.setCurrentCell({2, kColFullTitle});
    EXPECT_EQ(d.placeEditor(), cp(" Погода\t"));
    d.setCurrentCell({3, kColType});  // the person clicked elsewhere before leaving the editor
    d.writeBackEditor("typed");
    EXPECT_EQ(d.cell(2, kColFullTitle), "typed");
    EXPECT_EQ(d.cell(3, kColType), "");

    // Rows moving under the editor take its cell with them; a deleted row
    // takes the text nowhere.
    d.setCurrentCell({2, kColTime});
    d.placeEditor();
    d.moveRow(2, 4);
    d.writeBackEditor("moved");
    EXPECT_EQ(d.cell(4, kColTime), "moved");
    d.setCurrentCell({1, 1});
    d.insertRow();  // a new row 2 pushes the editor's row to 5
    d.writeBackEditor("pushed");
    EXPECT_EQ(d.cell(5, kColTime), "pushed");
    d.setCurrentCell({5, 1});
    d.deleteRow();
    d.writeBackEditor("lost");
    for (const GridRow& r : d.rows())
        EXPECT_NE(r[kColTime], "lost");
}

TEST(DocumentRows, RowCountNeverBelowTwoAndCurrentCellInside) {
    ProgrammeDocument d = threeItems();
    d.setRowCount(0);
    EXPECT_EQ(d.rowCount(), 2);
    d.setRows({});
    EXPECT_EQ(d.rowCount(), 2);
    d.setCurrentCell({9, 0});
    EXPECT_EQ(d.currentCell(), (GridCell{1, 1}));
    d.setCurrentCell({1, 9});
    EXPECT_EQ(d.currentCell(), (GridCell{1, 6}));
}

TEST(CellDrawing, HighlightOfEmptyColumnZeroAndDayNames) {
    struct Case {
        const char* name;
        std::vector<std::string> cells;
        RowHighlight expected;
    };
    const std::vector<Case> cases = {
        {"item", {"1", "04.08.2025", "6.00", "Новости"}, RowHighlight::None},
        {"separator", {}, RowHighlight::Green},
        {"channel heading", {"", "04.08.2025", "", "Первый"}, RowHighlight::Green},
        {"day heading", {"", "04.08.2025", "", "Понедельник, 4 августа"}, RowHighlight::Yellow},
        {"day name inside an item's title",
         {"7", "04.08.2025", "21.00", "Х/ф \"Воскресенье\""},
         RowHighlight::Yellow},
        {"case-sensitive", {"7", "", "", "понедельник"}, RowHighlight::None},
        {"day name in another column", {"7", "", "", "x", "Среда"}, RowHighlight::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowHighlight(row(c.cells), DayNames()), c.expected) << c.name;
}

TEST(CellDrawing, RowsGrowToTheTextUpToTwoHundredPixels) {
    EXPECT_EQ(grownRowHeight(18, 12), 18);
    EXPECT_EQ(grownRowHeight(18, 60), 60);
    EXPECT_EQ(grownRowHeight(18, 2000), 200);
    EXPECT_EQ(grownRowHeight(60, 40), 60);  // never shrinks
    EXPECT_EQ(grownRowHeight(250, 300), 250);
}

TEST(TextLines, SplitJoinAndTheLineBreaksOfTheView) {
    EXPECT_EQ(splitLines("a\r\nb\nc\rd"), (TextLines{"a", "b", "c", "d"}));
    EXPECT_EQ(splitLines("a\r\n"), (TextLines{"a"}));
    EXPECT_EQ(splitLines("\r\n\r\n"), (TextLines{"", ""}));
    EXPECT_EQ(splitLines(""), TextLines{});
    EXPECT_EQ(splitLines(std::string("a\0b", 3)), (TextLines{std::string("a\0b", 3)}));
    for (const TextLines& lines :
         {TextLines{}, TextLines{""}, TextLines{"a", ""}, TextLines{"", "x"}})
        EXPECT_EQ(splitLines(joinLines(lines)), lines);
}

}  // namespace
}  // namespace mirvaly
