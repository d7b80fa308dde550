#pragma once

// StringGrid1: the table view of the document with the fixed column (the
// vertical header, holding column 0) by which rows are dragged. Row heights
// and column widths only grow, as the cell drawing asks for them while it
// paints; the requests are applied together after the paint.

#include <QHash>
#include <QSet>
#include <QTableView>

namespace mirvaly {

class DocumentGridView : public QTableView {
    Q_OBJECT
public:
    explicit DocumentGridView(QWidget* parent = nullptr);

    // From the cell drawing: row `row` needs `height` pixels, column
    // `column` `width` pixels. Applied after the current paint when larger
    // than now.
    void requestRowHeight(int row, int height);
    void requestColumnWidth(int column, int width);
    // Applies pending requests now (the queued call does the same).
    void applySizeRequests();
    // Every row back to the default height, for a new document: the heights
    // that cells of the previous one asked for do not stay with row numbers.
    // Rows grow again as their cells are painted.
    void resetRowHeights();
    // The title of the fixed column, shown in the corner above it.
    void setCornerText(const QString& text) { m_cornerText = text; }

signals:
    // The visible area moved (StringGrid1TopLeftChanged).
    void scrolled();
    // A row was dragged by the fixed column from table row `from` to `to`;
    // the view itself shows rows in model order, the owner moves the data.
    void rowDragged(int from, int to);
    // F2 or Enter on the grid: the person wants to type into the cell.
    void editRequested();
    // The geometry of cells changed (rows or columns resized).
    void cellsResized();

protected:
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void sectionDragged(int logical, int oldVisual, int newVisual);
    void sectionResized();
    void request(QHash<int, int>& requests, int section, int size);

    QWidget* m_corner = nullptr;
    QString m_cornerText;
    QHash<int, int> m_rowRequests;
    QHash<int, int> m_columnRequests;
    bool m_flushQueued = false;
    bool m_revertingDrag = false;
    bool m_applying = false;
    QSet<int> m_resizedRows;  // rows not at the default height (or once not)
};

}  // namespace mirvaly
