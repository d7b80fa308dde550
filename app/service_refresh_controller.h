#pragma once

// The refresh and its triggers in the real program: the main window's
// RefreshController, running the synchronisation flow (sync/refresh_flow.h)
// over the window's programme list, the one connection record, the socket
// transport and the exchange. The window side hands in how to pump its
// events (so that it keeps repainting while an exchange waits) and how the
// user's locale writes a short date; no Qt here.
//
// The settings are copied into the connection record before every operation,
// and the host the refresh switched to is written back, so the settings
// always name the host in use. Each operation is one Exchange::Operation, so
// a cancel never outlives the operation it was meant for.

#include <functional>
#include <string>

#include "app/main_window_hooks.h"
#include "common/app_settings.h"
#include "common/user_prompts.h"
#include "programmes/programme_list_host.h"
#include "service/connect_http.h"
#include "service/exchange.h"
#include "service/posix_transport.h"
#include "store/database.h"
#include "sync/refresh_flow.h"

namespace mirvaly {

class ServiceRefreshController : public RefreshController {
public:
    struct WindowSide {
        std::function<void()> pump;                         // dispatches pending events
        std::function<std::string(const Date&)> shortDate;  // empty: "dd.mm.yyyy"
    };

    // Everything passed in outlives the controller. `executablePath` is the
    // running program's file (the start-up prompt stays silent for the
    // downloaded update).
    ServiceRefreshController(AppSettings& settings, Database& database, ProgrammeListHost& host,
                             UserPrompts& prompts, std::string executablePath, WindowSide window);

    void refresh() override;
    void startupPrompt() override;
    void autoCheck() override;
    void refetchCurrent() override;
    void resetStore() override;
    bool isBusy() const override { return m_flow.running(); }
    // The entry point for everything that stops a running operation (a
    // termination signal, closing the window, a button): see RefreshFlow.
    void cancel() override { m_flow.cancel(); }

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
    RefreshFlow m_flow;
};

}  // namespace mirvaly
