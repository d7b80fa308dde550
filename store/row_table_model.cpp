/*
 * Shows a RowModel in a Qt view. The RowModel's listener calls become reset and dataChanged
 * signals, cells read as cellText, and edits go through editCell inside runGuarded with the
 * prompts. One row can be marked by an arrow in the vertical header.
 */
#include "store/row_table_model.h"

#include "common/error_text.h"
#include "common/qt_text.h"

namespace mirvaly {

RowTableModel::RowTableModel(RowModel& rows, UserPrompts& prompts, QObject* parent)
    : QAbstractTableModel(parent), m_rows(rows), m_prompts(prompts) {
    m_rows.setListener(this);
}

RowTableModel::~RowTableModel() {
    // Unhooking stops the RowModel from calling this object once it is destroyed.
    m_rows.setListener(nullptr);
}

int RowTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows.rowCount();
}

int RowTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows.columnCount();
}

QVariant RowTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return toQString(m_rows.cellText(index.row(), index.column()));
}

bool RowTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // Stays false unless editCell returns true inside runGuarded, so the view is told the edit did
    // not take.
    bool stored = false;
    runGuarded(m_prompts, [&] {
        stored = m_rows.editCell(index.row(), index.column(), fromQString(value.toString()));
    });
    return stored;
}

QVariant RowTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columnCount())
            return {};
        return toQString(m_rows.columns()[section].title);
    }
    // Only the indicator row's vertical header shows an arrow; other rows are blank.
    return section == m_indicatorRow ? QStringLiteral("\u25B6") : QString();
}

Qt::ItemFlags RowTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (m_rows.columns().at(index.column()).editable)
        flags |= Qt::ItemIsEditable;
    return flags;
}

void RowTableModel::setIndicatorRow(int row) {
    const int old = m_indicatorRow;
    m_indicatorRow = row;
    // Both the old and new rows are repainted, each only when it lies within the current rows.
    if (old >= 0 && old < rowCount())
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < rowCount())
        emit headerDataChanged(Qt::Vertical, row, row);
}

void RowTableModel::rowsAboutToReset() {
    beginResetModel();
}

void RowTableModel::rowsReset() {
    // Any reset drops the indicator, since its row may no longer exist.
    m_indicatorRow = -1;
    endResetModel();
}

void RowTableModel::rowChanged(int row) {
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

}  // namespace mirvaly
