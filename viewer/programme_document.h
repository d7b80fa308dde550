#pragma once

// The viewer's document: one programme, or several glued by days, held as
// the grid of seven-column rows and as the lines of the text view, with the
// mode that says which of the two is the document, the current cell, the two
// undo buffers, the abbreviation rule cache, the replacement categories and
// the gluing keys. No Qt and no database here: loading and the other work
// that reads the store take a ProgrammeDocument and fill it (see
// viewer_session.h); the window renders it and writes the person's edits
// back.
//
// Contract:
// - Grid rows are numbered as the grid numbers them: row 0 is the header
//   (header()), rows 1 .. rowCount() - 1 hold the document. rowCount() is
//   never below 2. A document as loaded or glued ends with one empty row.
// - Columns are those of common/grid_row.h; column 0 is the fixed column, so
//   the current cell's column is 1..6. Reading or writing a row or column
//   outside the grid throws std::out_of_range.
// - Texts are Windows-1251 bytes as held; nothing is converted here.
// - In table mode the document is the grid; in text mode it is the text
//   lines. Text edited in text mode never flows back into the grid.
// - Every change is told to the listener (one at a time, may be none), so a
//   window can repaint what changed; bulk changes are told once.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/grid_row.h"
#include "common/user_prompts.h"
#include "viewer/sokr_rule_cache.h"
#include "viewer/text_lines.h"

namespace mirvaly {

enum class ViewMode { Table, Text };

// The four case changes of the pop-up menu.
enum class CaseChange {
    Lower,     // "все строчные"
    Upper,     // "ВСЕ ПРОПИСНЫЕ"
    Sentence,  // "Как в предложениях."
    Words,     // "Все Слова С Заглавных"
};

struct GridCell {
    int row = 1;
    int column = 1;
    friend bool operator==(const GridCell&, const GridCell&) = default;
};

// What the undo command did.
enum class UndoOutcome {
    EmptyBuffer,    // table mode without a snapshot: "Буфер пустой!" was shown
    TableRestored,  // the grid took the snapshot (which stays for another undo)
    TextRestored,   // the text took TextUndo, which is now empty
    ViewUndo,       // text mode with TextUndo empty: the text view's own undo is due
};

class DocumentListener {
public:
    virtual ~DocumentListener() = default;
    // Rows were added, removed, replaced or moved: every row may differ.
    virtual void gridReset() {}
    // Cells changed in place; the row count is the same.
    virtual void gridChanged() {}
    virtual void cellChanged(int row, int column) { (void)row, (void)column; }
    virtual void textReset() {}
    virtual void modeChanged() {}
    virtual void currentCellChanged() {}
};

class ProgrammeDocument {
public:
    // An empty document: row count 2, table mode, current cell (1, 1).
    ProgrammeDocument();

    void setListener(DocumentListener* listener) { m_listener = listener; }

    // ---- the grid
    static const GridRow& header();  // "№", "Дата", "Время", ...
    int rowCount() const { return static_cast<int>(m_rows.size()) + 1; }
    // Rows 1 .. rowCount() - 1; index i holds grid row i + 1.
    const GridRows& rows() const { return m_rows; }
    const GridRow& row(int gridRow) const { return m_rows.at(gridRow - 1); }
    const std::string& cell(int gridRow, int column) const { return row(gridRow).at(column); }
    void setCell(int gridRow, int column, std::string text);
    // The grid's row count, header included: rows beyond it go, new rows are
    // empty; a count below 2 counts as 2.
    void setRowCount(int count);
    // Replaces rows 1 .. last by `rows` (an empty list leaves one empty row).
    void setRows(GridRows rows);
    // Changes the rows in bulk: `change` gets them all and may resize them;
    // the listener hears of it once. Keeps the row count at 2 or more.
    template <typename Change>
    void changeRows(Change&& change) {
        const size_t before = m_rows.size();
        change(m_rows);
        finishRowChange(before);
    }
    // Empties every row from 1 to the last; the row count stays.
    void emptyRows();
    // The grid's row drag: row `from` is taken out and put in at `to`, the
    // rows between move by one (rows 1 .. rowCount() - 1).
    void moveRow(int from, int to);

    GridCell currentCell() const { return m_current; }
    // Clamped into rows 1 .. rowCount() - 1 and columns 1 .. 6.
    void setCurrentCell(GridCell cell);

    // ---- the in-place editor's cell
    // StringGrid1Click: the editor goes to the current cell; returns the text
    // it is to show.
    const std::string& placeEditor();
    std::optional<GridCell> editorCell() const { return m_editorCell; }
    void hideEditor() { m_editorCell.reset(); }
    // Memo1Exit with a modified text: the text goes into the cell the editor
    // was placed on (still there when rows moved meanwhile, dropped when that
    // row is gone).
    void writeBackEditor(std::string text);

    // ---- the text view
    const TextLines& textLines() const { return m_lines; }
    // The whole text: every line followed by CR LF.
    std::string text() const { return joinLines(m_lines); }
    void setText(std::string_view text);
    void setTextLines(TextLines lines);
    void appendTextLine(std::string_view line);  // a line break in it starts more lines
    void clearText();

    // ---- mode and toggles
    ViewMode mode() const { return m_mode; }
    void setMode(ViewMode mode);
    bool gluingMode() const { return m_gluing; }  // the gluing panel Panel1 is visible
    void setGluingMode(bool gluing) { m_gluing = gluing; }
    bool markersShown() const { return m_markersShown; }  // the "¶ ¬" toggle
    // Releases the toggle without converting the text (as loading does).
    void releaseMarkers() { m_markersShown = false; }
    bool wrapped() const { return m_wrapped; }  // "Отобразить текст в зоне видимости"

    // ---- what the document is
    const std::string& name() const { return m_name; }  // caption and save name
    void setName(std::string name) { m_name = std::move(name); }
    int64_t programmeKey() const { return m_programmeKey; }  // 0: none or glued
    void setProgrammeKey(int64_t key) { m_programmeKey = key; }
    // The hours the broadcast times were shifted by at loading; 0 when not.
    int appliedShift() const { return m_appliedShift; }
    void setAppliedShift(int hours) { m_appliedShift = hours; }
    // The hours the gluing shifted each glued channel's rows by (CHENELID ->
    // hours); empty for a single programme.
    const std::map<std::string, int>& channelShifts() const { return m_channelShifts; }
    void setChannelShifts(std::map<std::string, int> shifts) {
        m_channelShifts = std::move(shifts);
    }

    // ---- what the show step loads beside the document
    SokrRuleCache& sokrCache() { return m_sokr; }
    const SokrRuleCache& sokrCache() const { return m_sokr; }
    // The replacement categories of ComboBox1 and the chosen one (-1: none).
    const std::vector<std::string>& categories() const { return m_categories; }
    void setCategories(std::vector<std::string> names);
    int selectedCategory() const { return m_selectedCategory; }
    void selectCategory(int index);
    // GlueKeys: the programme key of each line of the gluing channel list.
    std::vector<int64_t>& glueKeys() { return m_glueKeys; }
    const std::vector<int64_t>& glueKeys() const { return m_glueKeys; }

    // ---- the undo buffers
    // TextUndo: the whole text of the text view; empty means nothing saved.
    const std::string& textUndo() const { return m_textUndo; }
    void saveTextUndo() { m_textUndo = text(); }
    // SGUndo: a copy of rows 1 .. last; nothing means the buffer is empty.
    const std::optional<GridRows>& gridUndo() const { return m_gridUndo; }
    void saveGridUndo() { m_gridUndo = m_rows; }

    // ---- the commands
    // "Текст " (N7Click): the text view rebuilt from rows 1 .. last, text mode.
    // Each row gives time + " " + trimmed full title, or the trimmed full title
    // when the time is empty; outside gluing mode an empty line goes before
    // each row whose date differs from the previous row's (the first row's
    // previous date is empty).
    void showText();
    // "Таблица " (N12Click): table mode; the grid is untouched.
    void showTable();
    // "XML - вариант программы" (XML1Click): the XML lines, text mode.
    void showXml();
    // Case changes of a selection: saves the whole text into TextUndo, then
    // returns the selection's new text (same length). Lower and upper case
    // follow the Windows-1251 letter cases; sentence and word case are
    // ChangeCaseOfSelection modes 0 and 1.
    std::string changeCaseOfSelection(CaseChange change, std::string_view selection);
    // The same on the text itself: the bytes [start, start + length) of
    // text() (clamped to it) are changed in place. For callers without a
    // text control of their own.
    void changeCaseOfText(CaseChange change, size_t start, size_t length);
    // "Вставить строку" (N10Click), table mode only: a new row after the
    // current one, holding the current row's date; it becomes the current
    // row with the time column current.
    void insertRow();
    // "Удалить строку" (N11Click), table mode only: the current row goes; a
    // grid of row count 2 keeps its one row, emptied. The current cell stays
    // (within the grid).
    void deleteRow();
    // The undo button (SpeedButton9Click) in the current mode. Table mode
    // without a snapshot informs `prompts` with "Буфер пустой!".
    UndoOutcome undo(UserPrompts& prompts);
    // The clear button (SpeedButton10Click): the text and every grid row
    // emptied (the row count stays; the editor, where it is, shows its now
    // empty cell); no undo is saved.
    void clearDocument();
    // The "¶ ¬" toggle (SysButtonClick) taking the state `shown`: the whole
    // text gets its markers shown or hidden (text_lines.h).
    void setMarkersShown(bool shown);
    // "Отобразить текст в зоне видимости": wrapping of the text view.
    void setWrapped(bool wrapped) { m_wrapped = wrapped; }

    // Loading's first steps (FormShow 2..5): the grid back to two empty rows,
    // the text and the editor cleared, GlueKeys emptied, the markers toggle
    // released, the current cell (1, 1). The undo buffers stay.
    void resetForShow();
    // Closing (FormClose): the rule cache and GlueKeys are freed.
    void releaseCaches();

private:
    void finishRowChange(size_t rowsBefore);
    void clampCurrentCell();
    void notifyText();

    DocumentListener* m_listener = nullptr;
    GridRows m_rows;
    GridCell m_current;
    std::optional<GridCell> m_editorCell;
    TextLines m_lines;
    ViewMode m_mode = ViewMode::Table;
    bool m_gluing = false;
    bool m_markersShown = false;
    bool m_wrapped = false;
    std::string m_name;
    int64_t m_programmeKey = 0;
    int m_appliedShift = 0;
    std::map<std::string, int> m_channelShifts;
    SokrRuleCache m_sokr;
    std::vector<std::string> m_categories;
    int m_selectedCategory = -1;
    std::vector<int64_t> m_glueKeys;
    std::string m_textUndo;
    std::optional<GridRows> m_gridUndo;
};

}  // namespace mirvaly
