/*
 * Gives the viewer the date currently selected in the list.
 */
#include "app/list_viewer_host.h"

namespace mirvaly {

std::string ListViewerHost::listDateText() const {
    return m_list.programmeList().selectedDate();
}

}  // namespace mirvaly
