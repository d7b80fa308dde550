#pragma once

// The programme list of the main window without its widgets: the filter (the
// date list and the variant), the rows of the list query in a RowModel with
// the list's one write-back (TEXT and "Пояс" by the row's old key), the
// cursor, the marked rows and the saved list position. The window, the
// refresh, the export and the viewer all work on this one object, the flows
// through programmes/programme_list_host.h.
//
// Rows are named by their index in the list query's order. The rows shown,
// and their order, follow the channel filter and the sort column of the
// display (programmes/list_display.h); the cursor stays on a shown row, and
// the saved position counts shown rows, so that it names the row the person
// saw at that place.
//
// Texts are Windows-1251 bytes. Database failures throw DatabaseError.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "programmes/list_display.h"
#include "store/database.h"
#include "store/row_model.h"

namespace mirvaly {

// The field of the calculated column "Дата сохранения".
inline constexpr const char* kDateField = "Date";

// A listed programme, as the flows that act on one read it.
struct ListedProgramme {
    int64_t key = 0;
    std::string channel;  // CHENELID
    std::string variant;  // VARIANT
    std::string types;    // TYPES
};

class ProgrammeList {
public:
    // `database` outlives the list.
    explicit ProgrammeList(Database& database);

    // The rows and the grid's eight columns in display order: the calculated
    // date read-only, every other cell editable in place.
    RowModel& rows() { return m_rows; }
    const RowModel& rows() const { return m_rows; }

    // The filter state: the radio item and the date list's current text.
    int variantIndex() const { return m_variantIndex; }
    void setVariantIndex(int index) { m_variantIndex = index; }
    const std::vector<std::string>& dates() const { return m_dates; }
    const std::string& selectedDate() const { return m_selectedDate; }
    int selectedDateIndex() const;
    void selectDate(const std::string& text) { m_selectedDate = text; }

    // The filter: refills the date list (newest first), keeps the selected
    // date when it is still there (else the newest), reopens the list with the
    // cursor on its first shown row and no row marked.
    void filter();
    // Drops the rows, as a full commit closes the list query.
    void close();
    bool isOpen() const { return m_rows.isLoaded(); }
    const std::string& query() const { return m_query; }

    int rowCount() const { return m_rows.rowCount(); }
    // A field of a row as the list holds it (edits included); an unknown name
    // reads as NULL.
    const Value& field(int row, std::string_view name) const { return m_rows.field(row, name); }
    int64_t key(int row) const { return field(row, "DATEKEY").asInteger(); }
    // Text of a displayed cell (the calculated date included); other fields
    // as text, NULL as "".
    std::string displayText(int row, std::string_view name) const;
    // The row that holds the programme; -1 when it is not listed.
    int rowOfKey(int64_t key) const;

    // Changes a field in the list only; it shows until the list is re-read.
    void setField(int row, std::string_view name, Value value);
    // The list's update statement for the row: writes TEXT and SHIFTTIME into
    // the stored row with the row's old key; nothing else is stored. Not
    // committed here.
    void post(int row) { m_rows.post(row); }
    // An in-place edit of a displayed cell, typed as text, then posted. A
    // "SHIFTTIME" that is not a whole number of the column's range is refused
    // (false, nothing changes); an empty one is NULL. The date is read-only.
    bool editCell(int row, std::string_view name, const std::string& text);

    // Writes by key, for flows that ran an exchange meanwhile. The status is
    // shown in the programme's row and the row posted (the status itself is
    // not stored); nothing when the programme is not listed now.
    void showStatus(int64_t key, const std::string& status);
    // The content is stored in the programme's TEXT, through its row when it
    // is listed (which shows it there too), else straight into the store.
    void storeText(int64_t key, const std::string& bytes);

    // The display: rows whose channel contains `text` (empty: all), and the
    // sort by a column (a second call with the same column reverses it). The
    // cursor stays on its row while that is shown, else it goes to the first
    // shown row; marked rows that are no longer shown are unmarked.
    void setChannelFilter(const std::string& text);
    const std::string& channelFilter() const { return m_display.channelFilter(); }
    void sortByColumn(int column);
    int sortColumn() const;  // -1: the query's order
    bool sortAscending() const { return m_display.ascending(); }
    // The shown rows in display order, and a row's place among them (-1 when
    // it is not shown).
    const std::vector<int>& shownRows() const { return m_shown; }
    int shownPosition(int row) const;

    // The cursor: -1 when the list (or what is shown of it) is empty.
    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row);
    // The programme under the cursor; nothing when the list is empty.
    std::optional<ListedProgramme> currentProgramme() const;

    // The rows marked in the grid, ascending (the export reads them).
    const std::vector<int>& markedRows() const { return m_markedRows; }
    void setMarkedRows(std::vector<int> rows);

    // The saved list position: the current row number minus one among the
    // shown rows, i.e. how far the cursor moves forward from the first shown
    // row when it is put back.
    int savedPosition() const { return m_savedPosition; }
    void setSavedPosition(int position) { m_savedPosition = position; }
    void savePosition() { m_savedPosition = std::max(0, shownPosition(m_currentRow)); }
    // Moves the cursor from the first shown row forward by the saved
    // position, stopping at the last shown row.
    void restorePosition();

private:
    int columnOf(std::string_view field) const;
    void arrange(int count, const ListDisplay::FieldOf& field);
    void rearrange();

    Database& m_database;
    RowModel m_rows;
    int m_variantIndex = 0;
    std::vector<std::string> m_dates;
    std::string m_selectedDate;
    std::string m_query;
    int m_currentRow = -1;
    std::vector<int> m_markedRows;
    int m_savedPosition = 0;
    ListDisplay m_display;
    std::vector<int> m_shown;      // rows in display order
    std::vector<int> m_positions;  // per row: its place in m_shown, or -1
};

}  // namespace mirvaly
