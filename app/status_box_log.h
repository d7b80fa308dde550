#pragma once

// The StatusLog of the main window: every added line is kept in the status
// box and the newest is the one selected; a progress bar beside it shows
// while a long operation reports a total.

#include "app/status_box_window.h"
#include "common/status_log.h"

class QProgressBar;

namespace mirvaly {

class StatusBoxLog : public StatusLog {
public:
    // The box and the bar outlive the log.
    StatusBoxLog(StatusBox& box, QProgressBar& progress) : m_box(box), m_progress(progress) {}
    void clear() override;
    void addLine(const std::string& line) override;
    void setProgress(int done, int total) override;

private:
    StatusBox& m_box;
    QProgressBar& m_progress;
};

}  // namespace mirvaly
