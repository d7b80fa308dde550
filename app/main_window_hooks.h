#pragma once

// The places where the work of other parts of the program plugs into the main
// window. The window calls these; until a part installs its implementation
// the menu item or button does nothing. The flows reach the window's list the
// other way round, through programmes/programme_list_host.h.

#include <cstdint>
#include <string>

namespace mirvaly {

// The refresh and its triggers.
class RefreshController {
public:
    virtual ~RefreshController() = default;
    virtual void refresh() = 0;         // SpeedButton1Click
    virtual void startupPrompt() = 0;   // Timer1Timer (one shot, 1000 ms after show)
    virtual void autoCheck() = 0;       // FindNewTvTimer1Timer (the window restarts it)
    virtual void refetchCurrent() = 0;  // N6Click
    virtual void resetStore() = 0;      // Reset1Click
    // True while a refresh runs (it pumps messages, so the window can be
    // asked to close meanwhile); the window then closes once it has ended.
    virtual bool isBusy() const { return false; }
    // Stops the running refresh or re-fetch ("Прервать", Esc, closing the
    // window): its exchange ends at once and the operation ends cleanly.
    // Nothing happens when none runs.
    virtual void cancel() {}
};

// The viewer, opened by the list window.
class ViewerLauncher {
public:
    virtual ~ViewerLauncher() = default;
    // "Просмотреть программу" for the programme `key` (0: the list is
    // empty): the refusals and the status step of the opening, then the
    // viewer in single-programme mode, modal; returns when it has closed,
    // having re-read the list at its position.
    virtual void openProgramme(int64_t key) = 0;
    // "Склейка по дням": the viewer with the gluing panel, not modal;
    // `documentName` is its caption and save name.
    virtual void showGluing(const std::string& documentName) = 0;
};

// The export of the marked programmes (N5).
class ExportController {
public:
    virtual ~ExportController() = default;
    virtual void exportMarked() = 0;
};

// The connection settings dialog (N4), shown modally.
class ConnectionSettingsLauncher {
public:
    virtual ~ConnectionSettingsLauncher() = default;
    virtual void showConnectionSettings() = 0;
};

}  // namespace mirvaly
