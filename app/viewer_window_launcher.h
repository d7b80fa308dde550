#pragma once

// The list window's ViewerLauncher over the viewer window: "Просмотреть
// программу" opens the programme modally, "Склейка по дням" shows the gluing
// view.

#include "app/main_window_hooks.h"
#include "viewer/viewer_window.h"

namespace mirvaly {

class ViewerWindowLauncher : public ViewerLauncher {
public:
    // `viewer` outlives the launcher.
    explicit ViewerWindowLauncher(ViewerWindow& viewer) : m_viewer(viewer) {}

    void openProgramme(int64_t key) override {
        m_viewer.openProgramme(key, ViewerWindow::Modality::Modal);
    }
    void showGluing(const std::string& documentName) override { m_viewer.showGluing(documentName); }

private:
    ViewerWindow& m_viewer;
};

}  // namespace mirvaly
