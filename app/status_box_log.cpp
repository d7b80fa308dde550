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
    if (total <= 0) {
        m_progress.hide();
        return;
    }
    m_progress.setRange(0, total);
    m_progress.setValue(std::min(done, total));
    m_progress.show();
}

}  // namespace mirvaly
