#include "app/status_box_window.h"

#include <QKeyEvent>

namespace mirvaly {

StatusBox::StatusBox(QWidget* parent) : QComboBox(parent) {
    setObjectName(QStringLiteral("StatusBox"));
    setMaxVisibleItems(15);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    // The system's scroll-bar colour as background.
    setStyleSheet(QStringLiteral("QComboBox#StatusBox { background-color: #c8c8c8; }"));
}

void StatusBox::keyPressEvent(QKeyEvent* event) {
    if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
        showPopup();
        return;
    }
    QComboBox::keyPressEvent(event);
}

}  // namespace mirvaly
