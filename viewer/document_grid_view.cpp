#include "viewer/document_grid_view.h"

#include <QHeaderView>
#include <QKeyEvent>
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
    connect(rows, &QHeaderView::sectionResized, this, &DocumentGridView::cellsResized);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            &DocumentGridView::cellsResized);
}

void DocumentGridView::requestRowHeight(int row, int height) {
    const int grown = grownRowHeight(rowHeight(row), height);
    if (grown <= rowHeight(row) || grown <= m_rowRequests.value(row, 0))
        return;
    m_rowRequests.insert(row, grown);
    if (!m_flushQueued) {
        m_flushQueued = true;
        QTimer::singleShot(0, this, &DocumentGridView::applySizeRequests);
    }
}

void DocumentGridView::requestColumnWidth(int column, int width) {
    if (width <= columnWidth(column) || width <= m_columnRequests.value(column, 0))
        return;
    m_columnRequests.insert(column, width);
    if (!m_flushQueued) {
        m_flushQueued = true;
        QTimer::singleShot(0, this, &DocumentGridView::applySizeRequests);
    }
}

void DocumentGridView::applySizeRequests() {
    m_flushQueued = false;
    const QHash<int, int> rowRequests = std::exchange(m_rowRequests, {});
    const QHash<int, int> columnRequests = std::exchange(m_columnRequests, {});
    const int rows = model() ? model()->rowCount() : 0;
    const int columns = model() ? model()->columnCount() : 0;
    for (auto it = columnRequests.begin(); it != columnRequests.end(); ++it) {
        if (it.key() < columns && it.value() > columnWidth(it.key()))
            setColumnWidth(it.key(), it.value());
    }
    for (auto it = rowRequests.begin(); it != rowRequests.end(); ++it) {
        if (it.key() < rows && it.value() > rowHeight(it.key()))
            setRowHeight(it.key(), it.value());
    }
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
    if (m_revertingDrag)
        return;
    m_revertingDrag = true;
    verticalHeader()->moveSection(newVisual, oldVisual);
    m_revertingDrag = false;
    emit rowDragged(oldVisual, newVisual);
}

}  // namespace mirvaly
