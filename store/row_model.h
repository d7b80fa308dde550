#pragma once

// The rows of a query as a grid shows them, and what the grid's edits write
// back: the one Qt-free model behind every grid of table rows (the programme
// list, the rule editors). store/row_table_model.h shows it in a Qt view.
//
// Contract:
// - The model holds the rows it was loaded with and the columns and
//   statements its owner defines; it runs no query of its own.
// - An edit changes the row in the model only. post() runs the update
//   statement, appendRow() the insert statement, removeRow() the delete
//   statement; each binds its "?" markers in order to the row's fields it
//   names. A name "OLD_<field>" binds that field as it was read (or
//   inserted), so a statement finds the stored row by the key it had.
//   Nothing is committed here.
// - A statement the database refuses throws DatabaseError; an edit stays in
//   the model, a row is neither appended nor removed.
// - Texts are Windows-1251. A listener hears of every change.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"

namespace mirvaly {

class RowModel;

struct RowColumn {
    std::string field;  // the row's field shown; a calculated column may name none
    std::string title;  // Windows-1251
    int width = 64;     // pixels
    bool editable = true;
    // How the cell reads; empty: the field as text, NULL as "".
    std::function<std::string(const RowModel& model, int row)> text = {};
    // What typed text becomes, nothing to refuse it; empty: the text, "" as NULL.
    std::function<std::optional<Value>(const std::string& text)> parse = {};
};

// A statement run for one row; an empty text means the grid cannot do it.
struct RowStatement {
    std::string sql;                  // with "?" markers
    std::vector<std::string> params;  // field names bound in order; "OLD_X": X as read
};

struct RowWriteBack {
    RowStatement update;  // post()
    RowStatement insert;  // appendRow()
    RowStatement remove;  // removeRow()
};

class RowModel {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // Before and after the rows are replaced, appended to or removed from.
        virtual void rowsAboutToReset() = 0;
        virtual void rowsReset() = 0;
        virtual void rowChanged(int row) = 0;
    };

    // `database` outlives the model.
    RowModel(Database& database, std::vector<RowColumn> columns, RowWriteBack writeBack);

    void setListener(Listener* listener) { m_listener = listener; }

    // The rows of a query and the names of their fields; load() marks the
    // model loaded, clear() drops the rows (as a closed query has none).
    void load(QueryResult result);
    void clear();
    bool isLoaded() const { return m_loaded; }

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    const std::vector<RowColumn>& columns() const { return m_columns; }

    // A field of a row as the model holds it; an unknown row or name reads
    // as NULL.
    const Value& field(int row, std::string_view name) const;
    // Changes a field in the model only; unknown rows and names change nothing.
    void setField(int row, std::string_view name, Value value);
    // The first row whose field equals `value`; -1 when none does.
    int findRow(std::string_view name, const Value& value) const;

    // The text of a cell; "" outside the rows.
    std::string cellText(int row, int column) const;
    // Typed text into a cell, then post(row). False, changing nothing, when
    // the column is not editable or the text is refused.
    bool editCell(int row, int column, const std::string& text);

    // The update statement for the row; nothing when there is none.
    void post(int row);
    // Runs the insert statement with `row` (fields in the loaded order) and
    // appends it; returns its index.
    int appendRow(Row row);
    // Runs the delete statement for the row and drops it.
    void removeRow(int row);

private:
    int fieldIndex(std::string_view name) const;
    std::vector<Value> bind(const RowStatement& statement, const Row& row,
                            const std::vector<Value>& old) const;
    std::vector<Value> oldValues(const Row& row) const;
    void run(const RowStatement& statement, const Row& row, const std::vector<Value>& old);
    void aboutToReset();
    void reset();

    Database& m_database;
    std::vector<RowColumn> m_columns;
    RowWriteBack m_writeBack;
    std::vector<std::string> m_oldFields;  // the fields statements name as OLD_
    Listener* m_listener = nullptr;
    bool m_loaded = false;
    std::vector<std::string> m_fields;
    std::vector<Row> m_rows;
    std::vector<std::vector<Value>> m_old;  // per row, in m_oldFields order
};

}  // namespace mirvaly
