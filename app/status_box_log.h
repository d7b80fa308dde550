#pragma once

// The StatusLog of the main window: every added line is kept in the status
// box and the newest is the one selected. While an operation is busy a bar
// beside the box moves to show it and the cancel button shows next to it;
// while a long operation reports a total, the bar shows the progress.

#include "app/status_box_window.h"
#include "common/status_log.h"

class QProgressBar;
class QWidget;

namespace mirvaly {

class StatusBoxLog : public StatusLog {
public:
    // The box, the bar and the button outlive the log.
    StatusBoxLog(StatusBox& box, QProgressBar& progress, QWidget& cancelButton)
        : m_box(box), m_progress(progress), m_cancelButton(cancelButton) {}
    void clear() override;
    void addLine(const std::string& line) override;
    void setProgress(int done, int total) override;
    void setBusy(bool busy) override;
    bool isBusy() const { return m_busy; }

private:
    void showBar();

    StatusBox& m_box;
    QProgressBar& m_progress;
    QWidget& m_cancelButton;
    bool m_busy = false;
    bool m_counting = false;  // a total is reported
};

}  // namespace mirvaly
