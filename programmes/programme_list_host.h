#pragma once

// The main window's side of its programme list, for the flows that work on
// the list from outside the window: the refresh and the re-fetch, the viewer
// (which re-reads the list when it closes) and the export of the marked
// programmes. The window implements it; tests implement it over a
// ProgrammeList of their own.
//
// Whatever pumps events lets the person move the cursor, mark rows or choose
// another filter meanwhile: a flow reads what it needs before such a call and
// names the rows it writes afterwards by their key (ProgrammeList::showStatus,
// ProgrammeList::storeText).

#include <string>

#include "common/status_log.h"
#include "programmes/programme_list.h"

namespace mirvaly {

class ProgrammeListHost {
public:
    virtual ~ProgrammeListHost() = default;
    // The list itself: rows, filter, cursor, marked rows, saved position.
    virtual ProgrammeList& programmeList() = 0;
    // The filter, as choosing one does (RadioGroup1Click): refills the date
    // list, reopens the list and shows both.
    virtual void refilter() = 0;
    // Moves the cursor from the first row forward by the saved position and
    // shows it there.
    virtual void restoreListPosition() = 0;
    // The status box of the main window.
    virtual StatusLog& statusLog() = 0;
    // The main window's title (Windows-1251); the refresh names the host in it.
    virtual void setWindowTitle1251(const std::string& title) = 0;
};

// Re-reads the list at the same row number, as closing the viewer and the end
// of the export do: the position saved, the filter run, the cursor put back,
// so that the statuses written meanwhile show.
inline void rereadKeepingPosition(ProgrammeListHost& host) {
    host.programmeList().savePosition();
    host.refilter();
    host.restoreListPosition();
}

}  // namespace mirvaly
