/*
 * Shows the status log in the main window's box, bar and cancel button. Lines are appended and the
 * newest is selected. The bar shows while busy or counting, with a figure only when a total is
 * known.
 */
#include "app/status_box_log.h"

#include <QProgressBar>
#include <algorithm>

#include "common/qt_text.h"

namespace mirvaly {

void StatusBoxLog::clear() {
    m_box.clear();
}

void StatusBoxLog::addLine(const std::string& line) {
    m_box.addItem(toQString(line));
    m_box.setCurrentIndex(m_box.count() - 1);
}

void StatusBoxLog::setProgress(int done, int total) {
    // A total of zero or less turns the figure off.
    m_counting = total > 0;
    if (m_counting) {
        m_progress.setRange(0, total);
        m_progress.setValue(std::min(done, total));
    }
    showBar();
}

void StatusBoxLog::setBusy(bool busy) {
    m_busy = busy;
    m_cancelButton.setVisible(busy);
    showBar();
}

// A range of 0 to 0 makes the bar move without a figure.
void StatusBoxLog::showBar() {
    if (!m_counting)
        m_progress.setRange(0, 0);
    m_progress.setVisible(m_busy || m_counting);
}

}  // namespace mirvaly
