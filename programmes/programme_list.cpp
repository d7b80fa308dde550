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

    m_query = listQuery(m_selectedDate, m_variantIndex);
    close();
    QueryResult result = m_database.query(m_query);
    // The cursor is in place before the rows are announced.
    m_currentRow = result.rows.empty() ? -1 : 0;
    m_rows.load(std::move(result));
}

void ProgrammeList::close() {
    m_currentRow = -1;
    m_markedRows.clear();
    m_rows.clear();
}

int ProgrammeList::columnOf(std::string_view field) const {
    const auto& columns = m_rows.columns();
    auto it = std::find_if(columns.begin(), columns.end(),
                           [&](const RowColumn& c) { return c.field == field; });
    return it == columns.end() ? -1 : static_cast<int>(it - columns.begin());
}

std::string ProgrammeList::displayText(int row, std::string_view name) const {
    const int column = columnOf(name);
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
    if (row < 0)
        return;
    setField(row, "STATUS", Value::text(status));
    post(row);
}

void ProgrammeList::storeText(int64_t key, const std::string& bytes) {
    const int row = rowOfKey(key);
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
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [&](int row) { return row < 0 || row >= rowCount(); });
    m_markedRows = std::move(rows);
}

void ProgrammeList::restorePosition() {
    setCurrentRow(std::max(0, m_savedPosition));
}

}  // namespace mirvaly
