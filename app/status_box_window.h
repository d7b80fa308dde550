#pragma once

// The status box at the bottom of the main window: a drop-down list of the
// progress lines of the run (refresh, re-fetch, self-update); typing into it
// drops it down. StatusBoxLog (status_box_log.h) writes into it.

#include <QComboBox>

namespace mirvaly {

class StatusBox : public QComboBox {
    Q_OBJECT
public:
    explicit StatusBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace mirvaly
