#include "viewer/grid_cell_delegate.h"

#include <QPainter>

#include "common/app_settings.h"
#include "viewer/cell_highlight.h"
#include "viewer/document_grid_model.h"
#include "viewer/document_grid_view.h"
#include "viewer/viewer_qt_text.h"

namespace mirvaly {

GridCellDelegate::GridCellDelegate(const DocumentGridModel& model, DocumentGridView& view)
    : QStyledItemDelegate(&view), m_model(model), m_view(view) {}

const QColor& GridCellDelegate::green() {
    static const QColor color(0, 128, 0);
    return color;
}

const QColor& GridCellDelegate::yellow() {
    static const QColor color(255, 255, 0);
    return color;
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const GridCell cell = DocumentGridModel::gridCell(index);
    const GridRow& row = m_model.document().row(cell.row);
    const QString text = viewer_ui::toQString(row[cell.column]);
    const QRect area = option.rect.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const QRect measured = option.fontMetrics.boundingRect(
        QRect(area.topLeft(), QSize(area.width(), 1 << 20)), Qt::TextWordWrap, text);
    if (!text.isEmpty()) {
        m_view.requestRowHeight(index.row(), measured.height() + 2 * kMargin);
        if (measured.width() > area.width())
            m_view.requestColumnWidth(index.column(), measured.width() + 2 * kMargin + 1);
    }

    painter->save();
    painter->setClipRect(option.rect);
    const RowHighlight highlight = rowHighlight(row, DayNames());
    if (highlight == RowHighlight::None) {
        painter->fillRect(option.rect, Qt::white);
        painter->setPen(Qt::black);
        painter->drawText(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    } else {
        const bool green = highlight == RowHighlight::Green;
        painter->fillRect(option.rect, green ? GridCellDelegate::green() : yellow());
        painter->setPen(green ? option.palette.color(QPalette::Base) : QColor(Qt::black));
        painter->drawText(area, Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignTop, text);
    }
    painter->restore();
}

QSize GridCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), option.fontMetrics.height() + 2 * kMargin);
}

}  // namespace mirvaly
