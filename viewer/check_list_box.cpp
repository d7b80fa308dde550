/*
 * Shows checkable lines top to bottom in wrapping columns that scroll sideways, with every line in
 * a grid cell of one size taken from the item delegate's size hints. fitColumns sets that cell
 * size, and resizeEvent calls it again on every resize, since each column's share depends on the
 * viewport width.
 */
#include "viewer/check_list_box.h"

#include <QResizeEvent>
#include <QStyle>

#include <algorithm>

namespace mirvaly {

CheckListBox::CheckListBox(int columns, QWidget* parent)
    : QListWidget(parent), m_columns(std::max(1, columns)) {
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void CheckListBox::fitColumns() {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int widest = 0, height = fontMetrics().height();
    for (int row = 0; row < count(); ++row) {
        const QSize size = itemDelegate()->sizeHint(option, model()->index(row, 0));
        widest = std::max(widest, size.width());
        height = std::max(height, size.height());
    }
    const int share = viewport()->width() / m_columns;
    setGridSize(QSize(std::max(share, widest + 8), height));
}

QSize CheckListBox::sizeHint() const {
    constexpr int kLines = 7;
    // A line is at least the font height plus 2 pixels, even before fitColumns has set a grid
    // size.
    const int line = std::max(gridSize().height(), fontMetrics().height() + 2);
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return {QListWidget::sizeHint().width(), kLines * line + scrollBar + 2 * frameWidth()};
}

void CheckListBox::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    fitColumns();
}

}  // namespace mirvaly
