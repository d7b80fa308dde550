/*
 * Sets up the table view of the document and batches size growth. Cell painting calls
 * requestRowHeight and requestColumnWidth, which keep the largest size asked per section and queue
 * one zero-delay applySizeRequests. While a batch resizes sections, m_applying keeps
 * sectionResized from emitting cellsResized, and a single signal follows the batch. A row dragged
 * on the vertical header is put back at once and reported as rowDragged, and the corner button is
 * painted as a header section.
 */
#include "viewer/document_grid_view.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyleOptionHeader>
#include <QStylePainter>
#include <QTimer>

#include "viewer/cell_highlight.h"

namespace mirvaly {

DocumentGridView::DocumentGridView(QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("StringGrid1"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(true);
    setWordWrap(true);
    setShowGrid(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Interactive);
    rows->setSectionsMovable(true);
    rows->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    rows->setHighlightSections(false);
    connect(rows, &QHeaderView::sectionMoved, this, &DocumentGridView::sectionDragged);
    // The corner above the fixed column is a button of the table view's own;
    // it is painted as a header section carrying the column's title.
    m_corner = findChild<QAbstractButton*>();
    if (m_corner)
        m_corner->installEventFilter(this);
    connect(rows, &QHeaderView::sectionResized, this, &DocumentGridView::sectionResized);
    connect(rows, &QHeaderView::sectionResized, this,
            [this](int row, int, int) { m_resizedRows.insert(row); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            &DocumentGridView::sectionResized);
}

void DocumentGridView::requestRowHeight(int row, int height) {
    // grownRowHeight never returns less than the current height and caps at kMaxRowHeight, so a
    // row already 200 or taller asks for nothing.
    const int grown = grownRowHeight(rowHeight(row), height);
    if (grown > rowHeight(row))
        request(m_rowRequests, row, grown);
}

void DocumentGridView::requestColumnWidth(int column, int width) {
    if (width > columnWidth(column))
        request(m_columnRequests, column, width);
}

void DocumentGridView::request(QHash<int, int>& requests, int section, int size) {
    // Several cells of one row report during a paint, and only the largest survives: 40 and then
    // 30 leaves 40.
    if (size <= requests.value(section, 0))
        return;
    requests.insert(section, size);
    // One queued flush serves every request made before it runs; the zero-delay timer fires once
    // control returns to the event loop, after the current paint.
    if (!m_flushQueued) {
        m_flushQueued = true;
        QTimer::singleShot(0, this, &DocumentGridView::applySizeRequests);
    }
}

void DocumentGridView::sectionResized() {
    if (!m_applying)
        emit cellsResized();
}

// Told once for all requests: whoever follows the cells' geometry asks the
// headers for positions, which they work out anew after each resize.
void DocumentGridView::applySizeRequests() {
    // Cleared first, so a request made while the batch is applied queues a new flush.
    m_flushQueued = false;
    if (m_rowRequests.isEmpty() && m_columnRequests.isEmpty())
        return;
    m_applying = true;
    // The pending tables are emptied before any resize, so requests raised by these resizes go
    // into fresh tables.
    const QHash<int, int> rowRequests = std::exchange(m_rowRequests, {});
    const QHash<int, int> columnRequests = std::exchange(m_columnRequests, {});
    const int rows = model() ? model()->rowCount() : 0;
    const int columns = model() ? model()->columnCount() : 0;
    for (auto it = columnRequests.begin(); it != columnRequests.end(); ++it) {
        // Sections the model no longer has are skipped, as are sizes the section has already
        // reached.
        if (it.key() < columns && it.value() > columnWidth(it.key()))
            setColumnWidth(it.key(), it.value());
    }
    for (auto it = rowRequests.begin(); it != rowRequests.end(); ++it) {
        if (it.key() < rows && it.value() > rowHeight(it.key()))
            setRowHeight(it.key(), it.value());
    }
    m_applying = false;
    emit cellsResized();
}

void DocumentGridView::resetRowHeights() {
    m_rowRequests.clear();
    const QSet<int> resized = std::exchange(m_resizedRows, {});
    const int rows = model() ? model()->rowCount() : 0;
    const int height = verticalHeader()->defaultSectionSize();
    m_applying = true;
    for (int row : resized) {
        if (row < rows)
            setRowHeight(row, height);
    }
    m_applying = false;
    // setRowHeight above still emits sectionResized, and the constructor's lambda adds those rows
    // back; clearing again leaves the set empty.
    m_resizedRows.clear();
    emit cellsResized();
}

bool DocumentGridView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_corner || event->type() != QEvent::Paint)
        return QTableView::eventFilter(watched, event);
    QStylePainter painter(m_corner);
    QStyleOptionHeader option;
    option.initFrom(m_corner);
    option.rect = m_corner->rect();
    option.position = QStyleOptionHeader::OnlyOneSection;
    option.text = m_cornerText;
    option.textAlignment = Qt::AlignCenter;
    painter.drawControl(QStyle::CE_Header, option);
    // Returning true keeps the button's own painting from drawing over the header look.
    return true;
}

void DocumentGridView::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    emit scrolled();
}

void DocumentGridView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_F2 || event->key() == Qt::Key_Return ||
         event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        emit editRequested();
        return;
    }
    QTableView::keyPressEvent(event);
}

// The header has moved its section; put it back (the rows are shown in the
// document's order) and let the owner move the row's data instead.
void DocumentGridView::sectionDragged(int, int oldVisual, int newVisual) {
    // moveSection below emits sectionMoved again; the flag stops that echo from being undone and
    // reported a second time.
    if (m_revertingDrag)
        return;
    m_revertingDrag = true;
    verticalHeader()->moveSection(newVisual, oldVisual);
    m_revertingDrag = false;
    emit rowDragged(oldVisual, newVisual);
}

}  // namespace mirvaly
