#pragma once

// Draws the cells of StringGrid1 (StringGrid1DrawCell): the text word-wrapped
// in black on white; rows whose column 0 is empty green with their text on
// one line in the window colour; rows whose full title holds a day name
// yellow with black text on one line. A cell whose wrapped text does not fit
// asks the view for a taller row (up to 200 pixels) or, for a word wider
// than the column, a wider column. Only cells being painted are measured.

#include <QStyledItemDelegate>

namespace mirvaly {

class DocumentGridModel;
class DocumentGridView;

class GridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    GridCellDelegate(const DocumentGridModel& model, DocumentGridView& view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static const QColor& green();
    static const QColor& yellow();
    // Space between a cell's border and its text.
    static constexpr int kMargin = 2;

private:
    const DocumentGridModel& m_model;
    DocumentGridView& m_view;
};

}  // namespace mirvaly
