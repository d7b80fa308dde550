#pragma once

// The grid StringGrid1's view of a ProgrammeDocument: table rows are grid
// rows 1 .. last, table columns grid columns 1..6; grid column 0 (the fixed
// "№" column) is the vertical header, grid row 0 the horizontal header. Read
// only: edits go through the in-place editor into the document.

#include <QAbstractTableModel>

#include "viewer/programme_document.h"

namespace mirvaly {

class DocumentGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DocumentGridModel(const ProgrammeDocument& document, QObject* parent = nullptr);

    const ProgrammeDocument& document() const { return m_document; }
    // Grid coordinates of a table index and back.
    static GridCell gridCell(const QModelIndex& index) {
        return {index.row() + 1, index.column() + 1};
    }
    QModelIndex tableIndex(GridCell cell) const { return index(cell.row - 1, cell.column - 1); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The document has told of a change (DocumentListener); the view hears it.
    void documentReset();
    void documentChanged();
    void documentCellChanged(int row, int column);

private:
    const ProgrammeDocument& m_document;
};

}  // namespace mirvaly
