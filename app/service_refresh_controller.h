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
//
// From an operation's first exchange to its end the status log shows it busy
// (StatusLog::setBusy); cancel() stops it and "Обновление прервано." follows
// in the log. Every exchange that fails other than by a cancel leaves a line
// in the log too, so the log tells what happened after the message is gone.
// The reset asks first (No is the default) and says in the log that it ran.
//
// When the window side gives a launcher and a way to end the application, a
// new-version notice runs the self-update (sync/self_update_flow.h) on the
// same record; once it has started the new program and asked for the end,
// every further operation is ignored (the store is closed by then).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/main_window_hooks.h"
#include "common/app_settings.h"
#include "common/program_launcher.h"
#include "common/user_prompts.h"
#include "programmes/programme_list_host.h"
#include "service/connect_http.h"
#include "service/exchange.h"
#include "service/posix_transport.h"
#include "store/database.h"
#include "sync/refresh_flow.h"
#include "sync/self_update_flow.h"
#include "sync/update_files.h"

namespace mirvaly {

class ServiceRefreshController : public RefreshController {
public:
    struct WindowSide {
        std::function<void()> pump;                         // dispatches pending events
        std::function<std::string(const Date&)> shortDate;  // empty: "dd.mm.yyyy"
        // For the self-update: starts the downloaded program; null: a
        // new-version notice just ends the refresh.
        ProgramLauncher* launcher = nullptr;
        // Asks the application to end once the current handler has returned.
        std::function<void()> endApplication = {};
    };

    // Everything passed in outlives the controller. `executablePath` is the
    // running program's file (the start-up prompt stays silent for the
    // downloaded update; the self-update downloads beside it).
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
    void cancel() override;

    // One exchange on the record for another window (the abbreviation rule
    // editor's "sokr"), with the settings copied in first and the host
    // written back. -1, touching nothing, while an operation of the flow
    // runs: the record is the flow's then.
    int exchangeOutsideRefresh(TConnectHTTP& connection);

    RefreshFlow& flow() { return m_flow; }
    TConnectHTTP& connection() { return m_connection; }
    PosixTransport& transport() { return m_transport; }

private:
    // Copies the settings in before an operation and the host back after it,
    // however the operation ends.
    class Session;

    void runSelfUpdate();

    template <typename Step>
    void operate(Step step);
    int exchange(TConnectHTTP& connection);
    void reportCancelled(RefreshFlow::Outcome outcome);
    StatusLog& statusLog() { return m_host.statusLog(); }

    AppSettings& m_settings;
    ProgrammeListHost& m_host;
    UserPrompts& m_prompts;
    std::string m_executablePath;
    TConnectHTTP m_connection;
    PosixTransport m_transport;
    Exchange m_exchange;
    RefreshFlow m_flow;
    std::unique_ptr<UpdateFiles> m_updateFiles;
    std::optional<SelfUpdateFlow> m_selfUpdate;
    bool m_ending = false;
    bool m_busyShown = false;  // the running operation has shown it is busy
};

}  // namespace mirvaly
