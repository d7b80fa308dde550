#include "viewer/gluing.h"

#include <algorithm>
#include <map>

#include "common/app_settings.h"
#include "common/civil_date.h"
#include "common/codec.h"
#include "viewer/programme_loader.h"

namespace mirvaly {
namespace {

const char* const kGluedStatus = "Просм. в склейке";
const char* const kExportedStatus = "Выгружен в файл.";
const char* const kGuides = "Гиды";

// The period condition with the date bound as a parameter; a period that is
// no date matches nothing, as the date 01.01.0001 that no programme has.
Value periodValue(std::string_view listDateText) {
    return Value::date(gluingPeriod(listDateText).value_or(Date{1, 1, 1}));
}

std::string dayHeading(const Date& date) {
    const int64_t days = daysFromCivil({date.year, date.month, date.day});
    return DayNames()[static_cast<size_t>(dayOfWeek(days))] + ", " + std::to_string(date.day) +
           " " + MonthNames()[static_cast<size_t>(date.month)];
}

// The keys of the ticked lines, in the list's order.
std::vector<int64_t> tickedKeys(const GluingPanel& panel, const std::vector<int64_t>& keys) {
    std::vector<int64_t> ticked;
    const size_t lines = std::min(panel.channelLines().size(), keys.size());
    for (size_t line = 0; line < lines; ++line) {
        if (panel.isChecked(line))
            ticked.push_back(keys[line]);
    }
    return ticked;
}

QueryResult gluedItems(Database& database, const GluingPanel& panel,
                       const std::vector<int64_t>& keys, std::string_view listDateText) {
    std::string sql =
        "select P.DATEKEY, P.EFIRTIME, P.TEXT, P.TYPES, P.NAME, P.DATEPROG, PROGRAM.CHENELID, "
        "PROGRAM.SHIFTTIME from PROGRAM, P where PROGRAM.DATEPROG = ? "
        "and PROGRAM.DATEKEY = P.DATEKEY and PROGRAM.KATEGORY <> ? and PROGRAM.DATEKEY in (";
    for (size_t i = 0; i < keys.size(); ++i)
        sql += (i ? "," : "") + std::to_string(keys[i]);
    sql += ")";
    std::vector<Value> params = {periodValue(listDateText), Value::text(cp(kGuides))};
    if (panel.chosenDate() > 0) {
        // The date choice holds only dates the store gave, so they read back.
        const std::optional<int64_t> day = parseDateText(panel.chosenDateText());
        const CivilDate d = civilFromDays(day.value_or(0));
        sql += " and P.DATEPROG = ?";
        params.push_back(Value::date({d.year, d.month, d.day}));
    }
    sql += " order by P.DATEPROG, PROGRAM.NUM, P.ID";
    return database.query(sql, params);
}

// The walk over the ordered items, row by row as the grid takes them.
class GluedRows {
public:
    explicit GluedRows(size_t items) { m_rows.reserve(items + items / 8 + 8); }

    void add(const Row& item, bool shiftTimeChecked) {
        const Date date = item[5].asDate();
        const std::string& channel = item[6].asText();
        if (m_rows.empty() || date != m_date) {
            m_date = date;
            m_dateText = item[5].asText();
            heading(dayHeading(date));
        }
        const int shift = shiftTimeChecked ? static_cast<int>(item[7].asInteger()) : 0;
        if (channel != m_channel) {
            m_marked.push_back(item[0].asInteger());
            // A channel block starts with a timed row: the untimed rows before
            // it are dropped.
            if (item[1].asText().empty())
                return;
            m_channel = channel;
            heading(channel);
            m_shifts.emplace(channel, shift);
        }
        GridRow& row = m_rows.emplace_back();
        row[kColNumber] = std::to_string(m_rows.size());
        row[kColDate] = m_dateText;
        row[kColTime] = shiftedForShow(item[1].asText(), shift);
        row[kColFullTitle] = shiftedForShow(item[2].asText(), shift);
        row[kColType] = item[3].asText();
        row[kColShortTitle] = shiftedForShow(item[4].asText(), shift);
        row[kColChannel] = channel;
        ++m_items;
    }

    GridRows& rows() { return m_rows; }
    int items() const { return m_items; }
    const std::vector<int64_t>& marked() const { return m_marked; }
    std::map<std::string, int>& shifts() { return m_shifts; }

private:
    // A separator row, then the heading (column 3) with the day's date.
    void heading(const std::string& text) {
        m_rows.emplace_back();
        GridRow& row = m_rows.emplace_back();
        row[kColDate] = m_dateText;
        row[kColFullTitle] = text;
    }

    GridRows m_rows;
    Date m_date;
    std::string m_dateText;
    std::string m_channel;
    std::vector<int64_t> m_marked;
    std::map<std::string, int> m_shifts;
    int m_items = 0;
};

// Each programme once, in the order met: the gluing would write the same
// status every time its channel block starts anew.
void markGlued(Database& database, const std::vector<int64_t>& keys) {
    std::vector<int64_t> done;
    for (int64_t key : keys) {
        if (std::find(done.begin(), done.end(), key) != done.end())
            continue;
        done.push_back(key);
        database.execute(
            "update PROGRAM set STATUS = ? where DATEKEY = ? and STATUS NOT LIKE ?",
            {Value::text(cp(kGluedStatus)), Value::integer(key), Value::text(cp(kExportedStatus))});
    }
}

}  // namespace

// ---- the panel

size_t GluingPanel::checkedCount() const {
    return static_cast<size_t>(std::count(m_checked.begin(), m_checked.end(), 1));
}

void GluingPanel::selectAll(bool checked) {
    m_allSelected = checked;
    std::fill(m_checked.begin(), m_checked.end(), checked);
}

void GluingPanel::chooseDate(int item) {
    m_chosenDate = std::clamp(item, 0, static_cast<int>(m_dates.size()));
}

std::string GluingPanel::chosenDateText() const {
    return m_chosenDate > 0 ? m_dates[static_cast<size_t>(m_chosenDate - 1)] : std::string();
}

void GluingPanel::clear() {
    *this = GluingPanel();
}

void GluingPanel::addLine(std::string line) {
    m_lines.push_back(std::move(line));
    m_checked.push_back(0);
}

void GluingPanel::addDate(std::string date) {
    m_dates.push_back(std::move(date));
}

// ---- filling and gluing

std::optional<Date> gluingPeriod(std::string_view listDateText) {
    if (listDateText.size() < 8)
        return std::nullopt;
    const std::optional<int64_t> days = parseDateText(listDateText);
    if (!days)
        return std::nullopt;
    const CivilDate d = civilFromDays(*days);
    return Date{d.year, d.month, d.day};
}

void fillGluingPanel(GluingPanel& panel, ProgrammeDocument& document, Database& database,
                     std::string_view listDateText) {
    panel.clear();
    document.clearText();
    std::vector<int64_t>& keys = document.glueKeys();
    keys.clear();
    // DATEKEY is the key, so the rows are distinct already; NUM is selected
    // because the engine orders a DISTINCT list only by what it selects.
    const QueryResult programmes = database.query(
        "select DISTINCT PROGRAM.DATEKEY, PROGRAM.CHENELID, PROGRAM.VARIANT, PROGRAM.SUBVARIANT, "
        "PROGRAM.NUM from PROGRAM where PROGRAM.DATEPROG = ? and PROGRAM.TYPES = 'TAB' "
        "order by PROGRAM.NUM, PROGRAM.DATEKEY",
        {periodValue(listDateText)});
    for (const Row& row : programmes.rows) {
        keys.push_back(row[0].asInteger());
        panel.addLine(row[1].asText() + " (" + row[2].asText() + ") " + row[3].asText());
    }
    // Ordering the distinct dates by programme number is refused for the
    // same reason; they are listed in calendar order.
    const QueryResult dates = database.query(
        "select DISTINCT P.DATEPROG from PROGRAM, P where PROGRAM.DATEPROG = ? "
        "and PROGRAM.DATEKEY = P.DATEKEY and PROGRAM.TYPES = 'TAB' order by P.DATEPROG",
        {periodValue(listDateText)});
    for (const Row& row : dates.rows)
        panel.addDate(row[0].asText());
}

int glueByDays(ProgrammeDocument& document, Database& database, const GluingPanel& panel,
               const GluingOptions& options) {
    document.clearText();
    document.hideEditor();
    document.emptyRows();
    document.showTable();
    document.setChannelShifts({});
    const std::vector<int64_t> keys = tickedKeys(panel, document.glueKeys());
    if (keys.empty())
        return 0;
    const QueryResult items = gluedItems(database, panel, keys, options.listDateText);
    GluedRows glued(items.rows.size());
    for (const Row& item : items.rows)
        glued.add(item, options.shiftTimeChecked);
    markGlued(database, glued.marked());
    if (glued.rows().empty())
        return 0;
    glued.rows().emplace_back();  // the trailing empty row
    document.setChannelShifts(std::move(glued.shifts()));
    document.setRows(std::move(glued.rows()));
    return glued.items();
}

}  // namespace mirvaly
