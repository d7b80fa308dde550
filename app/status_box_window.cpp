#include "app/status_box_window.h"

#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace mirvaly {

StatusBox::StatusBox(QWidget* parent) : QComboBox(parent) {
    setObjectName(QStringLiteral("StatusBox"));
    setMaxVisibleItems(15);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    // The system's scroll-bar colour as background. Dropped down, the current
    // line is white on navy: the style's own highlight puts white text on
    // that grey (the menu-like drawing of the lines ignores the view's
    // colours, so the lines are drawn as a list's).
    setItemDelegate(new QStyledItemDelegate(this));
    setStyleSheet(QStringLiteral(
        "QComboBox#StatusBox { background-color: #c8c8c8; }"
        "QComboBox#StatusBox QAbstractItemView { background-color: #c8c8c8; color: black;"
        " selection-background-color: #000080; selection-color: white; }"));
}

void StatusBox::keyPressEvent(QKeyEvent* event) {
    if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
        showPopup();
        return;
    }
    QComboBox::keyPressEvent(event);
}

}  // namespace mirvaly
