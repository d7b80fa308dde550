#pragma once

// The main window as the viewer sees it (viewer/viewer_host.h), over the
// list and the settings the main window holds: the ShiftTime tick and the
// document format of the settings menu, the date list's text, and the re-read
// of the list at its position when the viewer closes.

#include "common/app_settings.h"
#include "programmes/programme_list_host.h"
#include "viewer/viewer_host.h"

namespace mirvaly {

class ListViewerHost : public ViewerHost {
public:
    // `list` and `settings` outlive the host; `handOff` is the application
    // shell's isHandOff().
    ListViewerHost(ProgrammeListHost& list, const AppSettings& settings, bool handOff)
        : m_list(list), m_settings(settings), m_handOff(handOff) {}

    bool shiftTimeChecked() const override { return m_settings.shiftTimeAuto; }
    std::string listDateText() const override;
    void refreshListKeepingPosition() override { rereadKeepingPosition(m_list); }
    int fileFormat() const override { return m_settings.fileFormat; }
    bool isHandOff() const override { return m_handOff; }

private:
    ProgrammeListHost& m_list;
    const AppSettings& m_settings;
    bool m_handOff;
};

}  // namespace mirvaly
