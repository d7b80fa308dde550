/*
 * Shows the document's grid as a read-only Qt table without its header row and number column,
 * shifting every coordinate by one. The document is held by reference, so it must outlive the
 * model. Its change notices arrive through documentReset, documentChanged and documentCellChanged,
 * which turn them into Qt model signals.
 */
#include "viewer/document_grid_model.h"

#include "common/qt_text.h"

namespace mirvaly {

DocumentGridModel::DocumentGridModel(const ProgrammeDocument& document, QObject* parent)
    : QAbstractTableModel(parent), m_document(document) {}

int DocumentGridModel::rowCount(const QModelIndex& parent) const {
    // Grid row 0 is the horizontal header, so the table has one row fewer than the grid.
    return parent.isValid() ? 0 : m_document.rowCount() - 1;
}

int DocumentGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kGridColumnCount - 1;
}

QVariant DocumentGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const GridCell cell = gridCell(index);
    return toQString(m_document.cell(cell.row, cell.column));
}

QVariant DocumentGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= kGridColumnCount - 1)
            return {};
        return toQString(ProgrammeDocument::header()[section + 1]);
    }
    if (section < 0 || section >= m_document.rowCount() - 1)
        return {};
    // Vertical header section s shows the number cell of grid row s + 1.
    return toQString(m_document.cell(section + 1, kColNumber));
}

Qt::ItemFlags DocumentGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// An empty reset pair: attached views drop their state and ask again for counts and data.
void DocumentGridModel::documentReset() {
    beginResetModel();
    endResetModel();
}

void DocumentGridModel::documentChanged() {
    const int rows = rowCount();
    if (rows == 0)
        return;
    emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, 0, rows - 1);
}

void DocumentGridModel::documentCellChanged(int row, int column) {
    // Column 0 is the vertical header, not a table column, so a change there refreshes header
    // section row - 1 instead of a cell.
    if (column == kColNumber) {
        emit headerDataChanged(Qt::Vertical, row - 1, row - 1);
        return;
    }
    const QModelIndex changed = tableIndex({row, column});
    emit dataChanged(changed, changed);
}

}  // namespace mirvaly
