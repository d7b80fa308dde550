/*
 * Holds a query's rows for a grid and writes edits back through statements whose parameters name
 * fields. The constructor collects each OLD_ field the statements name. load and appendRow
 * snapshot those fields per row into m_old, and bind takes either the snapshot or the current
 * field for each parameter. Changes to the row set are bracketed by aboutToReset and reset for the
 * listener; a single field change sends rowChanged.
 */
#include "store/row_model.h"

#include <algorithm>

namespace mirvaly {
namespace {

constexpr std::string_view kOldPrefix = "OLD_";

bool isOld(std::string_view param) {
    return param.substr(0, kOldPrefix.size()) == kOldPrefix;
}

const Value& nullValue() {
    static const Value null;
    return null;
}

}  // namespace

RowModel::RowModel(Database& database, std::vector<RowColumn> columns, RowWriteBack writeBack)
    : m_database(database), m_columns(std::move(columns)), m_writeBack(std::move(writeBack)) {
    // Each OLD_ field is kept once, in first-seen order, and that order fixes every row's snapshot
    // in m_old.
    for (const RowStatement* st : {&m_writeBack.update, &m_writeBack.insert, &m_writeBack.remove})
        for (const std::string& param : st->params)
            if (isOld(param)) {
                const std::string name = param.substr(kOldPrefix.size());
                if (std::find(m_oldFields.begin(), m_oldFields.end(), name) == m_oldFields.end())
                    m_oldFields.push_back(name);
            }
}

void RowModel::load(QueryResult result) {
    aboutToReset();
    m_fields = std::move(result.columns);
    m_rows = std::move(result.rows);
    // Snapshots are taken here and at append only. post does not refresh them, so OLD_ keeps
    // binding the values as loaded.
    m_old.clear();
    for (const Row& row : m_rows)
        m_old.push_back(oldValues(row));
    m_loaded = true;
    reset();
}

void RowModel::clear() {
    // Clearing an empty, unloaded model notifies no one.
    if (!m_loaded && m_rows.empty())
        return;
    aboutToReset();
    m_rows.clear();
    m_old.clear();
    m_loaded = false;
    reset();
}

int RowModel::fieldIndex(std::string_view name) const {
    auto it = std::find(m_fields.begin(), m_fields.end(), name);
    return it == m_fields.end() ? -1 : static_cast<int>(it - m_fields.begin());
}

const Value& RowModel::field(int row, std::string_view name) const {
    const int index = fieldIndex(name);
    // Out-of-range rows and unknown names read as one shared default Value, so callers need no
    // checks before comparing.
    if (row < 0 || row >= rowCount() || index < 0)
        return nullValue();
    return m_rows[row][index];
}

void RowModel::setField(int row, std::string_view name, Value value) {
    const int index = fieldIndex(name);
    if (row < 0 || row >= rowCount() || index < 0)
        return;
    m_rows[row][index] = std::move(value);
    if (m_listener)
        m_listener->rowChanged(row);
}

int RowModel::findRow(std::string_view name, const Value& value) const {
    for (int row = 0; row < rowCount(); ++row)
        if (field(row, name) == value)
            return row;
    return -1;
}

std::string RowModel::cellText(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    const RowColumn& c = m_columns[column];
    return c.text ? c.text(*this, row) : field(row, c.field).asText();
}

bool RowModel::editCell(int row, int column, const std::string& text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return false;
    const RowColumn& c = m_columns[column];
    if (!c.editable || fieldIndex(c.field) < 0)
        return false;
    // Without a parse function, an empty text stores NULL. A parse returning nothing refuses the
    // edit before any change.
    std::optional<Value> value =
        c.parse ? c.parse(text) : (text.empty() ? Value::null() : Value::text(text));
    if (!value)
        return false;
    // The field changes first and post runs after, so a refused update throws with the edit left
    // in the model.
    setField(row, c.field, std::move(*value));
    post(row);
    return true;
}

void RowModel::post(int row) {
    if (row < 0 || row >= rowCount() || m_writeBack.update.sql.empty())
        return;
    run(m_writeBack.update, m_rows[row], m_old[row]);
}

int RowModel::appendRow(Row row) {
    // The row is padded or cut to the loaded field count; padded fields are default Values.
    row.resize(m_fields.size());
    std::vector<Value> old = oldValues(row);
    // The insert runs before the row is added, so a refused insert throws with the model
    // unchanged.
    if (!m_writeBack.insert.sql.empty())
        run(m_writeBack.insert, row, old);
    aboutToReset();
    m_rows.push_back(std::move(row));
    m_old.push_back(std::move(old));
    reset();
    return rowCount() - 1;
}

void RowModel::removeRow(int row) {
    if (row < 0 || row >= rowCount())
        return;
    // The delete likewise runs first. The row and its snapshot are erased together to keep m_old
    // aligned with m_rows.
    if (!m_writeBack.remove.sql.empty())
        run(m_writeBack.remove, m_rows[row], m_old[row]);
    aboutToReset();
    m_rows.erase(m_rows.begin() + row);
    m_old.erase(m_old.begin() + row);
    reset();
}

std::vector<Value> RowModel::oldValues(const Row& row) const {
    std::vector<Value> old;
    for (const std::string& name : m_oldFields) {
        const int index = fieldIndex(name);
        old.push_back(index < 0 || index >= static_cast<int>(row.size()) ? Value() : row[index]);
    }
    return old;
}

std::vector<Value> RowModel::bind(const RowStatement& statement, const Row& row,
                                  const std::vector<Value>& old) const {
    std::vector<Value> values;
    for (const std::string& param : statement.params) {
        if (isOld(param)) {
            const std::string_view name = std::string_view(param).substr(kOldPrefix.size());
            auto it = std::find(m_oldFields.begin(), m_oldFields.end(), name);
            // run is only given the model's own statements, whose OLD_ names the constructor
            // collected, so this find lands inside m_oldFields.
            values.push_back(old[it - m_oldFields.begin()]);
            continue;
        }
        const int index = fieldIndex(param);
        // A parameter naming no loaded field binds a default Value.
        values.push_back(index < 0 ? Value() : row[index]);
    }
    return values;
}

void RowModel::run(const RowStatement& statement, const Row& row, const std::vector<Value>& old) {
    m_database.execute(statement.sql, bind(statement, row, old));
}

void RowModel::aboutToReset() {
    if (m_listener)
        m_listener->rowsAboutToReset();
}

void RowModel::reset() {
    if (m_listener)
        m_listener->rowsReset();
}

}  // namespace mirvaly
