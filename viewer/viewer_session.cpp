/*
 * Implements one showing of the viewer over a document the session owns. show resets the document,
 * saves the keyboard layout and switches to Russian, rereads the rule cache and categories, then
 * loads either one programme or the gluing panel. close undoes this in reverse order. m_shown
 * pairs the two calls, and the host supplies the ShiftTime tick and the date text that show and
 * showGlued read.
 */
#include "viewer/viewer_session.h"

#include "viewer/programme_loader.h"

namespace mirvaly {

ViewerSession::ViewerSession(Database& database, KeyboardLayout& layout, ViewerHost& host)
    : m_database(database), m_layout(layout), m_host(host) {}

void ViewerSession::show(const ShowRequest& request) {
    // With the update hand-off nothing happens and m_shown stays false, so a later close does
    // nothing either.
    if (m_host.isHandOff())
        return;
    // Shown again without a close in between: the layout saved first is the
    // one to give back.
    if (!m_shown)
        m_savedLayoutName = m_layout.activeLayoutName();
    m_shown = true;
    m_document.resetForShow();
    m_document.setName(request.documentName);
    m_document.setGluingMode(request.gluing);
    m_document.setProgrammeKey(0);
    m_document.setAppliedShift(0);
    m_document.setChannelShifts({});
    m_gluingPanel.clear();
    m_layout.activate(kRussianLayout);
    reloadSokrCache();
    reloadCategories();

    std::string types;
    // A programme is loaded only outside gluing and for a key above 0. A key with no record leaves
    // types empty, so the document opens in text mode.
    if (!request.gluing && request.programmeKey > 0) {
        if (const std::optional<ProgrammeRecord> programme =
                readProgramme(m_database, request.programmeKey)) {
            types = programme->types;
            loadProgramme(m_document, m_database, *programme, m_host.shiftTimeChecked());
        }
    }
    if (request.gluing)
        fillGluingPanel(m_gluingPanel, m_document, m_database, m_host.listDateText());
    m_document.placeEditor();
    m_document.setMode(types == "TAB" || request.gluing ? ViewMode::Table : ViewMode::Text);
}

void ViewerSession::close() {
    // A close without a show, or a second close, neither touches the layout nor makes the host
    // refresh its list.
    if (!m_shown)
        return;
    m_shown = false;
    m_layout.activate(m_savedLayoutName);
    m_document.releaseCaches();
    m_gluingPanel.clear();
    m_host.refreshListKeepingPosition();
}

int ViewerSession::showGlued() {
    // The date text and tick are read at each call, so changes made in the main window since show
    // are used.
    return glueByDays(m_document, m_database, m_gluingPanel,
                      {m_host.listDateText(), m_host.shiftTimeChecked()});
}

void ViewerSession::reloadSokrCache() {
    m_document.sokrCache() = loadSokrRuleCache(m_database);
}

void ViewerSession::reloadCategories() {
    m_document.setCategories(loadReplacementCategories(m_database));
}

}  // namespace mirvaly
