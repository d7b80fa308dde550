/*
 * Keeps the main window's programme list as data. filter reads the dates and runs the list query,
 * then arranges the result through ListDisplay into m_shown and its inverse m_positions before
 * handing the rows to the RowModel. Channel-filter and sort changes re-arrange from the RowModel's
 * fields, so edits count. Flows write by key through rowOfKey, and storeText goes straight to the
 * store when the programme is not listed.
 */
#include "programmes/programme_list.h"

#include <algorithm>
#include <charconv>

#include "common/codec.h"
#include "common/date.h"
#include "common/text.h"
#include "programmes/list_query.h"
#include "programmes/saved_date_text.h"

namespace mirvaly {
namespace {

// "Пояс": a whole number of the SMALLINT column, or NULL when empty.
std::optional<Value> parseTimeZone(const std::string& text) {
    // Empty after trimming is NULL. A leading "+" is dropped, and from_chars must use every
    // remaining character, so " +3 " gives 3, while "3h" or "5000000" gives nullopt, which refuses
    // the edit.
    std::string_view digits = trimmed(text);
    if (digits.empty())
        return Value::null();
    if (digits.front() == '+')
        digits.remove_prefix(1);
    int hours = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), hours);
    if (ec != std::errc() || end != digits.data() + digits.size() || hours < -32768 ||
        hours > 32767)
        return std::nullopt;
    return Value::integer(hours);
}

// Widths of STATUS, VARIANT and SUBVARIANT follow their field lengths (20, 1
// and 10 characters) or their titles, whichever is wider.
std::vector<RowColumn> listColumns() {
    // The calculated date has no stored field of its own: its text comes from DATEKEY through
    // savedDateText.
    RowColumn date{kDateField, cp("Дата сохранения"), 104, false};
    date.text = [](const RowModel& rows, int row) {
        return savedDateText(rows.field(row, "DATEKEY").asInteger());
    };
    RowColumn shiftTime{"SHIFTTIME", cp("Пояс"), 33};
    shiftTime.parse = parseTimeZone;
    return {
        date,
        {"STATUS", cp("Последнее действие"), 124},
        {"CHENELID", cp("Канал"), 265},
        {"VARIANT", cp("Вариант"), 52},
        {"SUBVARIANT", cp("Тип"), 70},
        {"KATEGORY", cp("Для"), 160},
        shiftTime,
        {"FILENAME", cp("Вложенный файл"), 136},
    };
}

// The list query's update statement: only TEXT and SHIFTTIME are stored, into
// the row with the old key.
RowWriteBack listWriteBack() {
    // The parameters bind in this order: TEXT, SHIFTTIME, then OLD_DATEKEY for the where clause.
    return {{"update PROGRAM set TEXT = ?, SHIFTTIME = ? where DATEKEY = ?",
             {"TEXT", "SHIFTTIME", "OLD_DATEKEY"}},
            {},
            {}};
}

}  // namespace

ProgrammeList::ProgrammeList(Database& database)
    : m_database(database), m_rows(database, listColumns(), listWriteBack()) {}

int ProgrammeList::selectedDateIndex() const {
    auto it = std::find(m_dates.begin(), m_dates.end(), m_selectedDate);
    return it == m_dates.end() ? -1 : static_cast<int>(it - m_dates.begin());
}

void ProgrammeList::filter() {
    // Copied because m_selectedDate is reassigned below; formatDate makes the dates text, so the
    // selection is matched against them as text.
    const std::string remembered = m_selectedDate;
    QueryResult dateRows =
        m_database.query("select DISTINCT DATEPROG from PROGRAM order by DATEPROG DESC");
    m_dates.clear();
    for (const Row& row : dateRows.rows)
        m_dates.push_back(formatDate(row.at(0).asDate()));
    if (std::find(m_dates.begin(), m_dates.end(), remembered) != m_dates.end())
        m_selectedDate = remembered;
    else
        m_selectedDate = m_dates.empty() ? std::string() : m_dates.front();

    // Built from the date kept or chosen above; with no dates stored, the empty text yields the
    // 01.01.0001 clause and so no rows.
    m_query = listQuery(m_selectedDate, m_variantIndex);
    close();
    QueryResult result = m_database.query(m_query);
    // The display and the cursor are in place before the rows are announced.
    arrange(static_cast<int>(result.rows.size()),
            [&result](int row, std::string_view name) -> const Value& {
                static const Value null;
                const int column = result.column(name);
                return column < 0 ? null : result.rows[row][column];
            });
    m_currentRow = m_shown.empty() ? -1 : m_shown.front();
    // Arranged from result before it is moved into the RowModel, because the lambda reads result
    // itself.
    m_rows.load(std::move(result));
}

void ProgrammeList::close() {
    // Resets every derived index together with the rows, so no cursor, mark or position outlives
    // the rows it indexes.
    m_currentRow = -1;
    m_markedRows.clear();
    m_shown.clear();
    m_positions.clear();
    m_rows.clear();
}

void ProgrammeList::arrange(int count, const ListDisplay::FieldOf& field) {
    m_shown = m_display.arrange(count, field);
    // Every row starts at -1, so rows the filter hides have no place; m_positions is the inverse
    // of m_shown.
    m_positions.assign(static_cast<size_t>(count), -1);
    for (size_t i = 0; i < m_shown.size(); ++i)
        m_positions[static_cast<size_t>(m_shown[i])] = static_cast<int>(i);
}

void ProgrammeList::rearrange() {
    // Reads through the RowModel, so edited fields take part in the filter and the sort.
    arrange(rowCount(), [this](int row, std::string_view name) -> const Value& {
        return m_rows.field(row, name);
    });
    if (shownPosition(m_currentRow) < 0)
        m_currentRow = m_shown.empty() ? -1 : m_shown.front();
    std::erase_if(m_markedRows, [this](int row) { return shownPosition(row) < 0; });
}

void ProgrammeList::setChannelFilter(const std::string& text) {
    m_display.setChannelFilter(text);
    rearrange();
}

// The saved date sorts by the moment it names, the key.
void ProgrammeList::sortByColumn(int column) {
    // An out-of-range column changes nothing. The calculated date sorts by DATEKEY, and sortColumn
    // maps DATEKEY back to the date column.
    const auto& columns = m_rows.columns();
    if (column < 0 || column >= static_cast<int>(columns.size()))
        return;
    const std::string& field = columns[static_cast<size_t>(column)].field;
    m_display.sortBy(field == kDateField ? std::string("DATEKEY") : field);
    rearrange();
}

int ProgrammeList::sortColumn() const {
    const std::string& field = m_display.sortField();
    if (field.empty())
        return -1;
    return columnOf(field == "DATEKEY" ? std::string_view(kDateField) : std::string_view(field));
}

int ProgrammeList::shownPosition(int row) const {
    if (row < 0 || row >= static_cast<int>(m_positions.size()))
        return -1;
    return m_positions[static_cast<size_t>(row)];
}

int ProgrammeList::columnOf(std::string_view field) const {
    const auto& columns = m_rows.columns();
    auto it = std::find_if(columns.begin(), columns.end(),
                           [&](const RowColumn& c) { return c.field == field; });
    return it == columns.end() ? -1 : static_cast<int>(it - columns.begin());
}

std::string ProgrammeList::displayText(int row, std::string_view name) const {
    const int column = columnOf(name);
    // Names that are no column, such as TYPES, fall back to the raw field as text.
    return column >= 0 ? m_rows.cellText(row, column) : field(row, name).asText();
}

int ProgrammeList::rowOfKey(int64_t key) const {
    return m_rows.findRow("DATEKEY", Value::integer(key));
}

void ProgrammeList::setField(int row, std::string_view name, Value value) {
    m_rows.setField(row, name, std::move(value));
}

bool ProgrammeList::editCell(int row, std::string_view name, const std::string& text) {
    return m_rows.editCell(row, columnOf(name), text);
}

void ProgrammeList::showStatus(int64_t key, const std::string& status) {
    const int row = rowOfKey(key);
    // When the programme is not listed, the status is dropped, since it is only shown and never
    // stored.
    if (row < 0)
        return;
    setField(row, "STATUS", Value::text(status));
    post(row);
}

void ProgrammeList::storeText(int64_t key, const std::string& bytes) {
    const int row = rowOfKey(key);
    // When the programme is not listed now, the text is written straight into PROGRAM by key,
    // outside the list's write-back.
    if (row < 0) {
        m_database.execute("update PROGRAM set TEXT = ? where DATEKEY = ?",
                           {Value::blob(bytes), Value::integer(key)});
        return;
    }
    setField(row, "TEXT", Value::blob(bytes));
    post(row);
}

void ProgrammeList::setCurrentRow(int row) {
    if (rowCount() == 0) {
        m_currentRow = -1;
        return;
    }
    // Clamped into 0 to rowCount()-1: with 5 rows, 10 gives 4 and -3 gives 0.
    m_currentRow = std::clamp(row, 0, rowCount() - 1);
}

std::optional<ListedProgramme> ProgrammeList::currentProgramme() const {
    const int row = m_currentRow;
    if (row < 0 || row >= rowCount())
        return std::nullopt;
    return ListedProgramme{key(row), field(row, "CHENELID").asText(),
                           field(row, "VARIANT").asText(), field(row, "TYPES").asText()};
}

void ProgrammeList::setMarkedRows(std::vector<int> rows) {
    // Sorted and deduplicated before the range check: {3, 1, 3, -1} over 3 rows leaves {1}.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [&](int row) { return row < 0 || row >= rowCount(); });
    m_markedRows = std::move(rows);
}

void ProgrammeList::restorePosition() {
    if (m_shown.empty()) {
        m_currentRow = -1;
        return;
    }
    const int last = static_cast<int>(m_shown.size()) - 1;
    // The saved position is clamped into the shown rows: a saved 7 with 3 rows shown puts the
    // cursor on the last shown row, and a negative one puts it on the first.
    m_currentRow = m_shown[static_cast<size_t>(std::clamp(m_savedPosition, 0, last))];
}

}  // namespace mirvaly
