#pragma once

// One showing of the viewer, from its show step to its close step, on the
// document it owns: what FormShow loads and FormClose releases, with the
// store, the keyboard layout and the main window (ViewerHost) as
// collaborators. The window drives a session; mirvaly-doc drives one without
// a window. Operations of later parts (gluing, rewriting, output) take the
// session's document and its database.
//
// The collaborators outlive the session. Database errors throw DatabaseError
// and leave the document as far as it got.

#include <cstdint>
#include <string>

#include "common/keyboard_layout.h"
#include "store/database.h"
#include "viewer/gluing.h"
#include "viewer/programme_document.h"
#include "viewer/viewer_host.h"

namespace mirvaly {

struct ShowRequest {
    int64_t programmeKey = 0;  // the programme to load; 0 or less loads none
    bool gluing = false;       // the gluing panel is shown; nothing is loaded
    std::string documentName;  // the caption and save name
};

class ViewerSession {
public:
    ViewerSession(Database& database, KeyboardLayout& layout, ViewerHost& host);

    ProgrammeDocument& document() { return m_document; }
    const ProgrammeDocument& document() const { return m_document; }
    Database& database() { return m_database; }
    ViewerHost& host() { return m_host; }
    KeyboardLayout& layout() { return m_layout; }

    // FormShow. Nothing at all when the host is the update hand-off.
    // Otherwise: the document emptied (the undo buffers stay), the active
    // keyboard layout saved and the Russian one activated, the abbreviation
    // rule cache and the replacement categories read, then the programme
    // loaded (single-programme mode) or the gluing panel filled for the
    // period of the host's date text (gluing mode, gluing.h; the grid stays
    // empty), the editor placed on the current cell, and the mode chosen:
    // table for a "TAB" programme and for gluing, text otherwise.
    void show(const ShowRequest& request);
    bool isShown() const { return m_shown; }

    // FormClose: the saved keyboard layout activated again, the rule cache
    // and GlueKeys freed, the list re-read at its position. Nothing when not
    // shown.
    void close();

    // The abbreviation rule cache read again (after the rule editor closes).
    void reloadSokrCache();
    // The replacement categories read again, the first one chosen (after the
    // replacement rule editor closes).
    void reloadCategories();

    // The gluing panel's content; empty outside gluing mode.
    GluingPanel& gluingPanel() { return m_gluingPanel; }
    const GluingPanel& gluingPanel() const { return m_gluingPanel; }
    // "Показать.": glueByDays with the ticks and date choice of the panel,
    // the host's date text as it is now and its ShiftTime tick. Returns the
    // number of item rows.
    int showGlued();

    // The layout that was active when the viewer was shown.
    const std::string& savedLayoutName() const { return m_savedLayoutName; }

private:
    Database& m_database;
    KeyboardLayout& m_layout;
    ViewerHost& m_host;
    ProgrammeDocument m_document;
    GluingPanel m_gluingPanel;
    std::string m_savedLayoutName;
    bool m_shown = false;
};

}  // namespace mirvaly
