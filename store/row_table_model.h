#pragma once

// A RowModel in a Qt view: one column per RowColumn with its title, cell texts
// in Unicode, editable where the column is. Rows can be neither added nor
// removed through the view; the model's own appendRow() and removeRow() reset
// the view. An edit goes to RowModel::editCell; a database error of its
// write-back is shown in the standard error box and refuses the edit.
//
// The vertical header marks one row, the cursor's, with a triangle: the row
// indicator of a data grid.

#include <QAbstractTableModel>

#include "common/user_prompts.h"
#include "store/row_model.h"

namespace mirvaly {

class RowTableModel : public QAbstractTableModel, private RowModel::Listener {
    Q_OBJECT
public:
    // `rows` and `prompts` outlive the adapter, which listens to `rows`.
    RowTableModel(RowModel& rows, UserPrompts& prompts, QObject* parent = nullptr);
    ~RowTableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Marks the cursor's row in the row indicator column; -1 marks none.
    void setIndicatorRow(int row);
    int indicatorRow() const { return m_indicatorRow; }

private:
    void rowsAboutToReset() override;
    void rowsReset() override;
    void rowChanged(int row) override;

    RowModel& m_rows;
    UserPrompts& m_prompts;
    int m_indicatorRow = -1;
};

}  // namespace mirvaly
