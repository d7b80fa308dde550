#pragma once

// The refresh and its triggers in the real program: the main window's
// RefreshController, running the synchronisation flow (service/refresh_flow.h)
// over the window's programme list, the one connection record, the socket
// transport and the exchange, which keeps the window repainting by
// dispatching its events while it waits.
//
// The settings are copied into the connection record before every operation,
// and the host the refresh switched to is written back, so the settings
// always name the host in use.

#include <memory>
#include <optional>
#include <string>

#include "app/main_window_hooks.h"
#include "common/app_settings.h"
#include "common/user_prompts.h"
#include "service/connect_http.h"
#include "service/exchange.h"
#include "service/posix_transport.h"
#include "service/refresh_flow.h"
#include "store/database.h"

namespace mirvaly {

// The flow's view of the main window's list. No Qt: tests run it over a
// ProgrammeList of their own.
class ProgrammeListRefreshView : public RefreshListView {
public:
    explicit ProgrammeListRefreshView(ProgrammeListHost& host) : m_host(host) {}

    void savePosition() override;
    void closeList() override;
    void refilter() override;
    void restorePosition() override;
    void setWindowTitle(const std::string& title) override;
    std::optional<ListedProgramme> currentProgramme() const override;
    void showCurrentStatus(const std::string& status) override;
    void storeCurrentText(const std::string& bytes) override;

private:
    ProgrammeListHost& m_host;
};

class ServiceRefreshController : public RefreshController {
public:
    // Everything passed in outlives the controller. `executablePath` is the
    // running program's file (the start-up prompt stays silent for the
    // downloaded update).
    ServiceRefreshController(AppSettings& settings, Database& database, ProgrammeListHost& host,
                             UserPrompts& prompts, std::string executablePath);

    void refresh() override;
    void startupPrompt() override;
    void autoCheck() override;
    void refetchCurrent() override;
    void resetStore() override;
    bool isBusy() const override { return m_flow.running(); }

    RefreshFlow& flow() { return m_flow; }
    TConnectHTTP& connection() { return m_connection; }
    PosixTransport& transport() { return m_transport; }

private:
    // Copies the settings in before an operation and the host back after it,
    // however the operation ends.
    class Session;

    AppSettings& m_settings;
    std::string m_executablePath;
    TConnectHTTP m_connection;
    PosixTransport m_transport;
    Exchange m_exchange;
    ProgrammeListRefreshView m_view;
    RefreshFlow m_flow;
};

}  // namespace mirvaly
