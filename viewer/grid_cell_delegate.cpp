/*
 * Paints each grid cell from the document row that the model maps the index to, coloured by the
 * row's highlight class. A single QTextLayout word-wraps the text, measures it and, on plain rows,
 * draws it. While painting, each cell reports the height and width it needs to the view through
 * requestRowHeight and requestColumnWidth. sizeHint asks for only one text line, so a row gets
 * taller only through those requests.
 */
#include "viewer/grid_cell_delegate.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "common/app_settings.h"
#include "common/qt_text.h"
#include "viewer/cell_highlight.h"
#include "viewer/document_grid_model.h"
#include "viewer/document_grid_view.h"

namespace mirvaly {

// The view becomes the delegate's Qt parent and deletes it; the model is held by reference and
// must outlive the delegate.
GridCellDelegate::GridCellDelegate(const DocumentGridModel& model, DocumentGridView& view)
    : QStyledItemDelegate(&view), m_model(model), m_view(view) {}

// Function-local statics are built once, on first call, so every caller shares one colour object.
const QColor& GridCellDelegate::green() {
    static const QColor color(0, 128, 0);
    return color;
}

const QColor& GridCellDelegate::yellow() {
    static const QColor color(255, 255, 0);
    return color;
}

namespace {

// The cell's text as the text layout breaks lines: at CR LF, CR and LF.
QString layoutText(const std::string& cell) {
    QString text = toQString(cell);
    if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))) {
        // CR LF is replaced first so the pair becomes one separator: "a\r\nb" gives a single line
        // break instead of two.
        text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
        text.replace(QLatin1Char('\r'), QChar::LineSeparator);
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    }
    return text;
}

}  // namespace

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const GridCell cell = DocumentGridModel::gridCell(index);
    const GridRow& row = m_model.document().row(cell.row);
    // The margin is taken from every side: a 100×20 cell leaves a 96×16 text area.
    const QRect area = option.rect.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const RowHighlight highlight = rowHighlight(row, DayNames());

    painter->save();
    // The clip keeps wrapped or overlong text from painting over the neighbouring cells.
    painter->setClipRect(option.rect);
    if (highlight != RowHighlight::None) {
        // Headings and separators: one line, on the row's colour.
        const bool green = highlight == RowHighlight::Green;
        painter->fillRect(option.rect, green ? GridCellDelegate::green() : yellow());
        painter->setPen(green ? option.palette.color(QPalette::Base) : QColor(Qt::black));
    } else {
        painter->fillRect(option.rect, Qt::white);
        painter->setPen(Qt::black);
    }
    const std::string& cellText = row[cell.column];
    if (!cellText.empty()) {
        // One layout both measures the wrapped text and draws it.
        QTextLayout layout(layoutText(cellText), option.font);
        QTextOption wrapping;
        wrapping.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(wrapping);
        layout.beginLayout();
        qreal height = 0;
        qreal width = 0;
        // Each line takes the area's width and sits below the previous one. Heights add up, while
        // width keeps the widest natural line, which exceeds the area only when a word cannot be
        // broken.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(area.width());
            line.setPosition(QPointF(0, height));
            height += line.height();
            width = std::max(width, line.naturalTextWidth());
        }
        layout.endLayout();
        // Three lines of 15.2 give 45.6, rounded up to 46, plus 4 for the margins: a request for
        // 50. Highlighted rows make this request too, although they draw only one line.
        m_view.requestRowHeight(index.row(), static_cast<int>(std::ceil(height)) + 2 * kMargin);
        if (width > area.width())
            m_view.requestColumnWidth(index.column(),
                                      static_cast<int>(std::ceil(width)) + 2 * kMargin + 1);
        if (highlight == RowHighlight::None)
            layout.draw(painter, area.topLeft());
        else
            painter->drawText(area, Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignTop,
                              layout.text());
    }
    painter->restore();
}

// Ignores the index: the row is one font line plus both margins tall, and paint's requests grow it
// later.
QSize GridCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), option.fontMetrics.height() + 2 * kMargin);
}

}  // namespace mirvaly
