/*
 * Holds the viewer's document: grid rows, where grid row n is m_rows[n - 1] and row 0 is the
 * header. It also holds text lines, the mode, the current and editor cells, undo copies and the
 * replacement categories. Each change is reported to the listener, if one is set: cellChanged,
 * gridReset when the row count changed, otherwise gridChanged, textReset, modeChanged and
 * currentCellChanged. Row-count changes end in finishRowChange. That step keeps at least one row,
 * forgets an editor cell whose row is gone and clamps the current cell.
 */
#include "viewer/programme_document.h"

#include <algorithm>

#include "common/codec.h"
#include "common/text.h"
#include "viewer/case_change.h"
#include "viewer/xml_variant.h"

namespace mirvaly {
namespace {

const char* const kEmptyBufferText = "Буфер пустой!";

GridRow emptyRow() {
    return GridRow{};
}

}  // namespace

// Starts with one empty data row under the header.
ProgrammeDocument::ProgrammeDocument() : m_rows(1, emptyRow()) {}

const GridRow& ProgrammeDocument::header() {
    static const GridRow names = {cp("№"),   cp("Дата"),     cp("Время"), cp("Полное название"),
                                  cp("Тип"), cp("Название"), cp("Канал")};
    return names;
}

// Rows are 1-based here. A row or column out of range throws std::out_of_range from at().
void ProgrammeDocument::setCell(int gridRow, int column, std::string text) {
    m_rows.at(gridRow - 1).at(column) = std::move(text);
    if (m_listener)
        m_listener->cellChanged(gridRow, column);
}

void ProgrammeDocument::setRowCount(int count) {
    // The count includes the header: setRowCount(5) keeps 4 data rows, and any count below 2 keeps
    // 1.
    changeRows([&](GridRows& rows) { rows.resize(static_cast<size_t>(std::max(count, 2) - 1)); });
}

void ProgrammeDocument::setRows(GridRows rows) {
    m_rows = std::move(rows);
    // Passing 0 makes any non-empty replacement report a reset.
    finishRowChange(0);
}

void ProgrammeDocument::finishRowChange(size_t rowsBefore) {
    // Compared before the empty-row refill, so an empty replacement reports gridChanged.
    const bool resized = m_rows.size() != rowsBefore;
    if (m_rows.empty())
        m_rows.push_back(emptyRow());
    // An editor cell on a row that no longer exists is forgotten, so writeBackEditor then writes
    // nothing.
    if (m_editorCell && m_editorCell->row >= rowCount())
        m_editorCell.reset();
    clampCurrentCell();
    if (m_listener) {
        if (resized)
            m_listener->gridReset();
        else
            m_listener->gridChanged();
    }
}

void ProgrammeDocument::emptyRows() {
    changeRows([](GridRows& rows) { std::fill(rows.begin(), rows.end(), emptyRow()); });
}

void ProgrammeDocument::moveRow(int from, int to) {
    const int last = rowCount() - 1;
    if (from < 1 || from > last || to < 1 || to > last || from == to)
        return;
    GridRow moving = std::move(m_rows[from - 1]);
    m_rows.erase(m_rows.begin() + (from - 1));
    // The editor cell follows the move. Moving 2 to 5 sends an editor on 2 to 5 and shifts rows
    // 3–5 up by one; moving 5 to 2 shifts rows 2–4 down.
    m_rows.insert(m_rows.begin() + (to - 1), std::move(moving));
    if (m_editorCell) {
        int& r = m_editorCell->row;
        if (r == from)
            r = to;
        else if (from < r && r <= to)
            --r;
        else if (to <= r && r < from)
            ++r;
    }
    if (m_listener)
        m_listener->gridReset();
}

void ProgrammeDocument::setCurrentCell(GridCell cell) {
    const GridCell before = m_current;
    m_current = cell;
    clampCurrentCell();
    // Notifies only when the clamped cell differs from the one before.
    if (m_listener && m_current != before)
        m_listener->currentCellChanged();
}

void ProgrammeDocument::clampCurrentCell() {
    m_current.row = std::clamp(m_current.row, 1, rowCount() - 1);
    // Column 0, the row number, never becomes current: {0, 0} clamps to {1, 1}.
    m_current.column = std::clamp(m_current.column, 1, kGridColumnCount - 1);
}

const std::string& ProgrammeDocument::placeEditor() {
    m_editorCell = m_current;
    return cell(m_current.row, m_current.column);
}

void ProgrammeDocument::writeBackEditor(std::string text) {
    // The text goes through setCell, so the listener hears of it.
    if (!m_editorCell || m_editorCell->row >= rowCount())
        return;
    setCell(m_editorCell->row, m_editorCell->column, std::move(text));
}

void ProgrammeDocument::notifyText() {
    if (m_listener)
        m_listener->textReset();
}

void ProgrammeDocument::setText(std::string_view text) {
    m_lines = splitLines(text);
    notifyText();
}

void ProgrammeDocument::setTextLines(TextLines lines) {
    m_lines = std::move(lines);
    notifyText();
}

void ProgrammeDocument::appendTextLine(std::string_view line) {
    appendLines(m_lines, line);
    notifyText();
}

void ProgrammeDocument::clearText() {
    m_lines.clear();
    notifyText();
}

void ProgrammeDocument::setMode(ViewMode mode) {
    if (mode == m_mode)
        return;
    m_mode = mode;
    if (m_listener)
        m_listener->modeChanged();
}

void ProgrammeDocument::setCategories(std::vector<std::string> names) {
    m_categories = std::move(names);
    // The first category is selected, or -1 when there is none.
    m_selectedCategory = m_categories.empty() ? -1 : 0;
}

void ProgrammeDocument::selectCategory(int index) {
    // An index out of range leaves the selection as it was.
    if (index >= 0 && index < static_cast<int>(m_categories.size()))
        m_selectedCategory = index;
}

void ProgrammeDocument::showText() {
    TextLines lines;
    lines.reserve(m_rows.size() * (m_gluing ? 1 : 2));
    std::string previousDate;
    for (const GridRow& row : m_rows) {
        // Outside gluing, a blank line comes before each row whose date differs from the previous
        // row's. The first row gets one too when its date is not empty.
        if (!m_gluing && row[kColDate] != previousDate)
            lines.emplace_back();
        const std::string_view title = trimmed(row[kColFullTitle]);
        if (row[kColTime].empty())
            appendLines(lines, title);
        else
            appendLines(lines, row[kColTime] + " " + std::string(title));
        previousDate = row[kColDate];
    }
    m_lines = std::move(lines);
    setMode(ViewMode::Text);
    notifyText();
}

void ProgrammeDocument::showTable() {
    setMode(ViewMode::Table);
}

void ProgrammeDocument::showXml() {
    TextLines lines;
    for (const std::string& line : xmlVariantLines(m_rows))
        appendLines(lines, line);
    m_lines = std::move(lines);
    setMode(ViewMode::Text);
    notifyText();
}

std::string ProgrammeDocument::changeCaseOfSelection(CaseChange change,
                                                     std::string_view selection) {
    // The text undo copy is taken before the changed selection is returned. An enum value not
    // listed returns the selection unchanged.
    saveTextUndo();
    switch (change) {
        case CaseChange::Lower:
            return toLower1251(selection);
        case CaseChange::Upper:
            return toUpper1251(selection);
        case CaseChange::Sentence:
            return ChangeCaseOfSelection(selection, 0);
        case CaseChange::Words:
            return ChangeCaseOfSelection(selection, 1);
    }
    return std::string(selection);
}

void ProgrammeDocument::changeCaseOfText(CaseChange change, size_t start, size_t length) {
    std::string whole = text();
    // Both are clamped to the text: for a 10-byte text, start 8 with length 5 becomes length 2,
    // and start 20 becomes start 10 with length 0.
    start = std::min(start, whole.size());
    length = std::min(length, whole.size() - start);
    const std::string changed =
        changeCaseOfSelection(change, std::string_view(whole).substr(start, length));
    whole.replace(start, length, changed);
    setText(whole);
}

void ProgrammeDocument::insertRow() {
    if (m_mode != ViewMode::Table)
        return;
    const int r = m_current.row;
    GridRow added = emptyRow();
    // The new row goes below the current one and takes its date. The current cell then moves to
    // the new row's time column.
    added[kColDate] = m_rows[r - 1][kColDate];
    m_rows.insert(m_rows.begin() + r, std::move(added));
    if (m_editorCell && m_editorCell->row > r)
        ++m_editorCell->row;
    if (m_listener)
        m_listener->gridReset();
    setCurrentCell({r + 1, kColTime});
}

void ProgrammeDocument::deleteRow() {
    if (m_mode != ViewMode::Table)
        return;
    const int r = m_current.row;
    // Deletes the current row. The size + 1 passed on makes this report a reset; deleting the only
    // row leaves a fresh empty one.
    m_rows.erase(m_rows.begin() + (r - 1));
    if (m_editorCell) {
        if (m_editorCell->row == r)
            m_editorCell.reset();
        else if (m_editorCell->row > r)
            --m_editorCell->row;
    }
    finishRowChange(m_rows.size() + 1);
}

UndoOutcome ProgrammeDocument::undo(UserPrompts& prompts) {
    if (m_mode == ViewMode::Table) {
        if (!m_gridUndo) {
            prompts.inform(cp(kEmptyBufferText), kApplicationTitle, PromptIcon::None, false);
            return UndoOutcome::EmptyBuffer;
        }
        // The grid copy is kept, so the same grid can be restored again.
        setRows(*m_gridUndo);
        return UndoOutcome::TableRestored;
    }
    // An empty text copy leaves the undo to the view. A text copy is restored once, then cleared.
    if (m_textUndo.empty())
        return UndoOutcome::ViewUndo;
    setText(m_textUndo);
    m_textUndo.clear();
    return UndoOutcome::TextRestored;
}

void ProgrammeDocument::clearDocument() {
    clearText();
    emptyRows();
}

void ProgrammeDocument::setMarkersShown(bool shown) {
    m_markersShown = shown;
    // Markers are shown or hidden over the current text, which is then set again.
    setText(shown ? showMarkers(text()) : hideMarkers(text()));
}

// Mode, categories, undo copies and the abbreviation cache stay as they were.
void ProgrammeDocument::resetForShow() {
    m_glueKeys.clear();
    m_editorCell.reset();
    m_markersShown = false;
    m_lines.clear();
    m_rows.assign(1, emptyRow());
    m_current = GridCell{};
    if (m_listener) {
        m_listener->gridReset();
        m_listener->textReset();
        m_listener->currentCellChanged();
    }
}

// Only the abbreviation cache and the glue keys are dropped.
void ProgrammeDocument::releaseCaches() {
    m_sokr.clear();
    m_glueKeys.clear();
}

}  // namespace mirvaly
