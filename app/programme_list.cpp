/*
 * Holds the main window's programme list: the rows of one saved date, narrowed by a variant
 * filter, are read from the database and edits are written back. filter() rebuilds the date list
 * and then the rows, and wraps each reset in listAboutToReset/listReset calls to the listener.
 * editCell checks the text, stores it through setField and writes TEXT and SHIFTTIME back at once
 * through post, by the key each row had when it was read. The free functions build the query
 * clauses, the saved-date text, the status colours, the checks before opening a programme and the
 * document names.
 */
#include "app/programme_list.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "common/codec.h"
#include "common/text.h"
#include "store/sql_text.h"

namespace mirvaly {
namespace {

const char* const kNotFetchedText = "Программа еще не загружена с сервера.";
const char* const kNotFetchedCaption = "Просмотреть файл нельзя.";
const char* const kAttachedFileText =
    "Программа вложена файлом (сохраните на диск и откройте соответствующей программой).";
const char* const kAttachedFileCaption = "Просмотреть файл нельзя!";

}  // namespace

// The date column is not read from a field; displayText derives it from the row's key.
const std::vector<ListColumn>& programmeListColumns() {
    // Widths of STATUS, VARIANT and SUBVARIANT follow their field lengths
    // (20, 1 and 10 characters) or their titles, whichever is wider.
    static const std::vector<ListColumn> columns = {
        {kDateField, cp("Дата сохранения"), 104},
        {"STATUS", cp("Последнее действие"), 124},
        {"CHENELID", cp("Канал"), 265},
        {"VARIANT", cp("Вариант"), 52},
        {"SUBVARIANT", cp("Тип"), 70},
        {"KATEGORY", cp("Для"), 160},
        {"SHIFTTIME", cp("Пояс"), 33},
        {"FILENAME", cp("Вложенный файл"), 136},
    };
    return columns;
}

// Index 1 keeps variants R and S, 2 keeps P and 3 keeps A; 0 and any other index add no condition.
std::string variantClause(int index) {
    switch (index) {
        case 1:
            return " and (PROGRAM.VARIANT='R' or PROGRAM.VARIANT='S') ";
        case 2:
            return " and PROGRAM.VARIANT='P' ";
        case 3:
            return " and PROGRAM.VARIANT='A' ";
        default:
            return "";
    }
}

// A text shorter than 8 characters, such as the empty selection when there are no dates, is
// replaced by a fixed date literal rather than passed through sqlTextLiteral.
std::string dateClause(const std::string& dateText) {
    if (dateText.size() < 8)
        return "PROGRAM.DATEPROG = '01.01.0001' ";
    return "PROGRAM.DATEPROG = " + sqlTextLiteral(dateText) + " ";
}

// P_DATEKEY is null for a programme with no matching P row; rows come newest key first.
std::string listQuery(const std::string& dateText, int variantIndex) {
    return "select DISTINCT P.DATEKEY as P_DATEKEY, PROGRAM.* from PROGRAM left outer join P on "
           "PROGRAM.DATEKEY = P.DATEKEY where " +
           dateClause(dateText) + variantClause(variantIndex) + " order by PROGRAM.DATEKEY DESC";
}

// The key is read as seconds of a time_t and shown in local time; an unconvertible moment gives an
// empty text.
std::string savedDateText(int64_t dateKey) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t moment = static_cast<std::time_t>(dateKey);
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &moment) != 0)
        return {};
#else
    if (!localtime_r(&moment, &local))
        return {};
#endif
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %04d\n", days[local.tm_wday % 7],
                  months[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec, local.tm_year + 1900);
    // The first 20 characters keep the weekday, month, two-digit day and the time with a trailing
    // space, and drop the year and the newline.
    return std::string(text).substr(0, 20);
}

CellHighlight statusHighlight(std::string_view cellText) {
    static const std::string newDownload = cp("Новая загрузка!");
    static const std::string exported = cp("Выгружен в файл.");
    // Only these two exact status texts are highlighted, in red or green beside black; any other
    // text gets the default, unhighlighted value.
    if (cellText == newDownload)
        return {true, {255, 0, 0}, {0, 0, 0}};
    if (cellText == exported)
        return {true, {0, 128, 0}, {0, 0, 0}};
    return {};
}

ProgrammeList::ProgrammeList(Database& database) : m_database(database) {}

int ProgrammeList::selectedDateIndex() const {
    auto it = std::find(m_dates.begin(), m_dates.end(), m_selectedDate);
    // -1 when the selected date is not among the loaded dates, which includes an empty selection.
    return it == m_dates.end() ? -1 : static_cast<int>(it - m_dates.begin());
}

void ProgrammeList::filter() {
    const std::string remembered = m_selectedDate;
    QueryResult dateRows =
        m_database.query("select DISTINCT DATEPROG from PROGRAM order by DATEPROG DESC");
    m_dates.clear();
    for (const Row& row : dateRows.rows)
        m_dates.push_back(formatDate(row.at(0).asDate()));
    // The remembered date survives a reload only if it still exists; otherwise the newest date, or
    // an empty text when the store has none.
    if (std::find(m_dates.begin(), m_dates.end(), remembered) != m_dates.end())
        m_selectedDate = remembered;
    else
        m_selectedDate = m_dates.empty() ? std::string() : m_dates.front();

    m_query = listQuery(m_selectedDate, m_variantIndex);
    // The old rows are dropped before the query runs, so a query that throws leaves the list
    // closed and empty.
    close();
    QueryResult result = m_database.query(m_query);
    if (m_listener)
        m_listener->listAboutToReset();
    m_columns = std::move(result.columns);
    m_rows = std::move(result.rows);
    // These keys, taken at load time, are the ones post writes to.
    m_oldKeys.clear();
    for (int i = 0; i < rowCount(); ++i)
        m_oldKeys.push_back(key(i));
    m_open = true;
    m_currentRow = m_rows.empty() ? -1 : 0;
    if (m_listener)
        m_listener->listReset();
}

void ProgrammeList::close() {
    // Skipping an already empty, closed list spares the listener a reset with nothing to reset.
    if (!m_open && m_rows.empty())
        return;
    if (m_listener)
        m_listener->listAboutToReset();
    m_rows.clear();
    m_oldKeys.clear();
    m_open = false;
    m_currentRow = -1;
    if (m_listener)
        m_listener->listReset();
}

int ProgrammeList::columnIndex(std::string_view name) const {
    auto it = std::find(m_columns.begin(), m_columns.end(), name);
    return it == m_columns.end() ? -1 : static_cast<int>(it - m_columns.begin());
}

const Value& ProgrammeList::field(int row, std::string_view name) const {
    // Every missing row or unknown column yields this shared null value, so callers may pass -1
    // for an empty list.
    static const Value null;
    int column = columnIndex(name);
    if (row < 0 || row >= rowCount() || column < 0)
        return null;
    return m_rows[row][column];
}

std::string ProgrammeList::displayText(int row, std::string_view name) const {
    if (name == kDateField) {
        if (row < 0 || row >= rowCount())
            return {};
        return savedDateText(key(row));
    }
    const Value& value = field(row, name);
    if (value.kind() == Value::Kind::Date)
        return formatDate(value.asDate());
    return value.asText();
}

void ProgrammeList::setField(int row, std::string_view name, Value value) {
    int column = columnIndex(name);
    if (row < 0 || row >= rowCount() || column < 0)
        return;
    m_rows[row][column] = std::move(value);
    if (m_listener)
        m_listener->rowChanged(row);
}

void ProgrammeList::post(int row) {
    if (row < 0 || row >= rowCount())
        return;
    // Only TEXT and SHIFTTIME are written, whatever other fields setField changed.
    m_database.execute(
        "update PROGRAM set TEXT = ?, SHIFTTIME = ? where DATEKEY = ?",
        {field(row, "TEXT"), field(row, "SHIFTTIME"), Value::integer(m_oldKeys[row])});
}

bool ProgrammeList::editCell(int row, std::string_view name, const std::string& text) {
    // The derived date column, bad rows and unknown fields are refused without any change.
    if (name == kDateField || row < 0 || row >= rowCount() || columnIndex(name) < 0)
        return false;
    if (name == "SHIFTTIME") {
        std::string_view digits = trimmed(text);
        if (digits.empty()) {
            setField(row, name, Value::null());
        } else {
            if (digits.front() == '+')
                digits.remove_prefix(1);
            int hours = 0;
            // An optional '+' is dropped and the rest must be whole decimal digits in 16-bit
            // range: "+3" gives 3, while "3h" and "40000" are refused.
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), hours);
            if (ec != std::errc() || end != digits.data() + digits.size() || hours < -32768 ||
                hours > 32767)
                return false;
            setField(row, name, Value::integer(hours));
        }
    } else {
        // An empty text is stored as null, not as an empty string.
        setField(row, name, text.empty() ? Value::null() : Value::text(text));
    }
    post(row);
    return true;
}

void ProgrammeList::setCurrentRow(int row) {
    if (m_rows.empty()) {
        m_currentRow = -1;
        return;
    }
    // Out-of-range rows are clamped: with 4 rows, 10 becomes 3 and -5 becomes 0.
    m_currentRow = std::clamp(row, 0, rowCount() - 1);
}

void ProgrammeList::restorePosition() {
    // A negative saved position restores the first row.
    setCurrentRow(std::max(0, m_savedPosition));
}

bool prepareOpening(ProgrammeList& list, Database& database, UserPrompts& prompts) {
    const int row = list.currentRow();
    // An empty STATUS means the programme was never fetched; TYPES "FIL" means it is an attached
    // file; both show a topmost message and refuse.
    if (list.field(row, "STATUS").asText().empty()) {
        prompts.inform(cp(kNotFetchedText), cp(kNotFetchedCaption), PromptIcon::None, true);
        return false;
    }
    if (list.field(row, "TYPES").asText() == "FIL") {
        prompts.inform(cp(kAttachedFileText), cp(kAttachedFileCaption), PromptIcon::None, true);
        return false;
    }
    // Marks the row as viewed unless it is already marked as exported, so the export's status is
    // kept.
    database.execute(cp("update PROGRAM set STATUS = 'Просмотрен.'  where DATEKEY = ") +
                     std::to_string(list.key(row)) +
                     cp(" and STATUS NOT LIKE('Выгружен в файл.') "));
    return true;
}

std::string programmeDocumentName(const ProgrammeList& list, int row) {
    // For VARIANT "P" and channel "X" this gives "(P) X".
    return "(" + list.field(row, "VARIANT").asText() + ") " + list.field(row, "CHENELID").asText();
}

std::string gluingDocumentName(const ProgrammeList& list) {
    return cp("Склейка ") + list.selectedDate();
}

}  // namespace mirvaly
