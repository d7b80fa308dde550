/*
 * Presents a ProgrammeList as a Qt table in which each row is a list row and each column is one
 * entry of programmeListColumns(), whose field picks the text shown and edited. The model is the
 * list's listener for its whole life, so the list's reset and row-change notices become Qt's reset
 * and dataChanged signals, and the vertical header marks the current row.
 */
#include "app/programme_table_model.h"

#include "app/qt_text.h"
#include "common/error_text.h"

namespace mirvaly {

ProgrammeTableModel::ProgrammeTableModel(ProgrammeList& list, UserPrompts& prompts, QObject* parent)
    : QAbstractTableModel(parent), m_list(list), m_prompts(prompts) {
    m_list.setListener(this);
}

ProgrammeTableModel::~ProgrammeTableModel() {
    // Unregistering keeps the list from calling back into a destroyed model.
    m_list.setListener(nullptr);
}

int ProgrammeTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows and columns.
    return parent.isValid() ? 0 : m_list.rowCount();
}

int ProgrammeTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(programmeListColumns().size());
}

QVariant ProgrammeTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const ListColumn& column = programmeListColumns().at(index.column());
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return toQString(m_list.displayText(index.row(), column.field));
    return {};
}

bool ProgrammeTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const ListColumn& column = programmeListColumns().at(index.column());
    // Starts false, so the edit counts as stored only if editCell ran inside runGuarded and
    // returned true.
    bool stored = false;
    runGuarded(m_prompts, [&] {
        stored = m_list.editCell(index.row(), column.field, fromQString(value.toString()));
    });
    return stored;
}

QVariant ProgrammeTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        // Checked here rather than through at(), because views may ask for a section outside the
        // columns.
        if (section < 0 || section >= columnCount())
            return {};
        return toQString(programmeListColumns()[section].title);
    }
    // Only the indicator row shows the mark; a negative m_indicatorRow matches no section, so then
    // no row does.
    return section == m_indicatorRow ? QStringLiteral("\u25B6") : QString();
}

Qt::ItemFlags ProgrammeTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Every column but the date can be edited.
    if (programmeListColumns().at(index.column()).field != kDateField)
        flags |= Qt::ItemIsEditable;
    return flags;
}

void ProgrammeTableModel::setIndicatorRow(int row) {
    // Both the old and the new row are repainted, and either is skipped when it lies outside 0 to
    // rowCount()-1; moving from -1 to 3 signals only row 3.
    int old = m_indicatorRow;
    m_indicatorRow = row;
    if (old >= 0 && old < rowCount())
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < rowCount())
        emit headerDataChanged(Qt::Vertical, row, row);
}

void ProgrammeTableModel::listAboutToReset() {
    // m_resetting keeps one begin/end pair per list reset: a second about-to-reset notice before
    // the reset is ignored.
    if (m_resetting)
        return;
    m_resetting = true;
    beginResetModel();
}

void ProgrammeTableModel::listReset() {
    // A reset that came without an about-to-reset notice still opens the reset here, so
    // endResetModel always has its begin.
    if (!m_resetting)
        beginResetModel();
    m_resetting = false;
    // Set before endResetModel, so views that rebuild on the reset already see the list's new
    // current row.
    m_indicatorRow = m_list.currentRow();
    endResetModel();
}

void ProgrammeTableModel::rowChanged(int row) {
    // Repaints the whole row, from the first column to the last.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

}  // namespace mirvaly
