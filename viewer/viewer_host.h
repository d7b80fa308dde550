#pragma once

// What the viewer needs of the main window it was opened from. The main
// window implements it; mirvaly-doc and the tests pass their own.

#include <string>

namespace mirvaly {

class ViewerHost {
public:
    virtual ~ViewerHost() = default;
    // The tick of the menu item ShiftTime ("Автоматически адаптировать
    // часовой пояс"): broadcast times are shifted by a programme's SHIFTTIME.
    virtual bool shiftTimeChecked() const = 0;
    // The text of the list window's date list (the programme date of the
    // gluing period, "dd.mm.yyyy", or shorter when the list is empty).
    virtual std::string listDateText() const = 0;
    // Closing the viewer: the list is re-read and its cursor put back on the
    // same row number, so that the statuses the viewer wrote show.
    virtual void refreshListKeepingPosition() = 0;
    // The document format of the settings menu (FileFormat: 0 TXT, 1 RTF,
    // 2 DOS; other values are written as TXT), in which the viewer saves.
    virtual int fileFormat() const { return 0; }
    // True when the running executable is the downloaded update: the viewer
    // then loads nothing at all when shown.
    virtual bool isHandOff() const { return false; }
};

}  // namespace mirvaly
