#pragma once

// Synchronisation with the service, without windows: the refresh (the button
// "Обновить", the start-up prompt and the auto-check all run it), the re-fetch
// of the list's current programme and the reset of the programme store.
//
//   RefreshFlow flow({database, connection, exchange, prompts, listHost, hosts});
//   flow.refresh();
//
// Contract:
// - One operation at a time. While one runs (its exchanges pump, so a click or
//   a timer can ask for another) every further request is refused: it returns
//   Outcome::Refused at once and adds a status line, nothing else happens.
// - Exchanges pump events, so the person may move the list's cursor or
//   re-read the list meanwhile: what the re-fetch writes into the list
//   afterwards goes to the programme it asked for, by its key.
// - Every reply script runs all or nothing (sync/reply_script.h): the login
//   and the rules scripts, each fetched programme's items and the re-fetch.
//   A script the database rejects, or one that ends the application
//   transaction itself, leaves the tables as they were, shows its error
//   through UserPrompts::showError and ends the operation there. A script
//   that stops before its end at a statement the runner does not know counts
//   as rejected too: for a fetched programme (and the re-fetch) a status line
//   names the programme and the statement and the refresh goes on with the
//   next one; for the login and rules scripts it is shown as an error.
// - A response that broke off, was longer than the receive buffer or carried
//   no reply boundary is not used: a status line names the programme (or the
//   listing, or the rules) and the cause, and the programme stays unfetched.
// - An exchange of the refresh that fails on one host is tried once on the
//   other before the person is told; the title names the host in use. The
//   re-fetch stays on the current host.
// - cancel() ends the running operation soon: its exchange at once, or the
//   next one when it comes between two. A cancelled refresh keeps what it
//   fetched (committed), leaves the rest unfetched and re-reads the list; no
//   message is shown. A cancel while nothing runs is dropped.
// - Other database failures (of the flow's own statements) propagate as
//   DatabaseError after the current programme's work is undone and the
//   programmes fetched before it are committed.
// - The fetch loop commits (retaining) at most once per commit interval and
//   at its end, however it ends: every commit rewrites the store's hot pages
//   synchronously, and a commit per programme would cost more than the
//   items themselves. What was fetched before a lost line, a cancel or a
//   rejected script is committed before the message shows.
// - The collaborators must outlive the flow. The texts are Windows-1251.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/status_log.h"
#include "common/user_prompts.h"
#include "programmes/programme_list_host.h"
#include "service/connect_http.h"
#include "store/database.h"
#include "sync/reply_script.h"

namespace mirvaly {

// The two service hosts the refresh alternates between.
struct ServiceHosts {
    std::string primary;
    std::string alternate;
};

// Time spent in a refresh's parts, for the benchmark.
struct RefreshTimings {
    double exchangeSeconds = 0;
    double scriptSeconds = 0;
    double commitSeconds = 0;
    int exchanges = 0;
    int commits = 0;
};

inline constexpr std::chrono::milliseconds kDefaultCommitInterval{1000};

struct RefreshContext {
    Database& database;
    TConnectHTTP& connection;
    // Runs one exchange on the record: -1 failed, 1 a reply arrived.
    std::function<int(TConnectHTTP&)> exchange;
    UserPrompts& prompts;
    // The main window's list, status box and title.
    ProgrammeListHost& list;
    ServiceHosts hosts;
    // Dispatches the window's pending messages; may be empty.
    std::function<void()> pump = {};
    // The short date of the user's locale; empty: "dd.mm.yyyy".
    std::function<std::string(const Date&)> shortDate = {};
    // The self-update, started when the service announces a new version;
    // empty: the refresh just ends there.
    std::function<void()> selfUpdate = {};
    // How long fetched programmes may wait for their commit; 0: a commit
    // after every programme.
    std::chrono::milliseconds commitInterval = kDefaultCommitInterval;
    // Ends the running exchange (Exchange::cancel); may be empty, and then a
    // cancel waits for the exchange to end by itself.
    std::function<void()> cancelExchange = {};
};

class RefreshFlow {
public:
    enum class Outcome {
        Completed,       // ran to its end (the fetch loop may have lost the line)
        Refused,         // another operation is running
        NoConnection,    // the login or sokr exchange failed; the message was shown
        NewVersion,      // handed over to the self-update
        ScriptRejected,  // a reply script did not complete; the error was shown
        NothingToDo,     // re-fetch without a current row
        Cancelled,       // cancel() ended it
    };

    explicit RefreshFlow(RefreshContext context);

    Outcome refresh();
    // Timer1Timer: asks whether to refresh, unless the running program is the
    // downloaded update (its path contains "new.exe") or a refresh runs.
    Outcome startupPrompt(std::string_view executablePath);
    // N6Click: the list's current programme fetched again; the status and the
    // content go to that programme whatever the cursor does meanwhile.
    Outcome refetchCurrent();
    // Reset1Click: all programmes and their items removed, the item
    // generator back to 0, the list re-read.
    Outcome reset();

    // Ends the running operation soon (see the contract); false when none
    // runs, and the cancel is then dropped.
    bool cancel();

    bool running() const { return m_running; }
    const RefreshTimings& timings() const { return m_timings; }

private:
    class Busy;
    enum class Fetch { Stored, Skipped, Lost, Cancelled, Rejected };

    Outcome refuse();
    void switchHost();
    bool ask(const std::string& requestName, const std::string& dkey);
    bool exchangeWithFailover();
    bool exchangeOnce();
    bool cancelled() const;
    Outcome endWithoutAnswer();
    Outcome endCancelled();
    Outcome endRefused(const ReplyScriptResult& script);
    void tellNoConnection();
    std::string loginKeys();
    bool runLoginScript(Outcome& outcome);
    bool restoreRulesIfFew(Outcome& outcome);
    Outcome fetchLoop();
    Fetch fetchOne(const QueryResult& rows, const Row& row, int number);
    Fetch storeFetched(const QueryResult& rows, const Row& row);
    Fetch storeItems(const QueryResult& rows, const Row& row);
    std::string describe(const QueryResult& rows, const Row& row) const;
    Outcome refetchItems(const ListedProgramme& programme);
    ReplyScriptResult runScript(const std::string& reply, const std::function<void()>& before);
    void commitAndRestart();
    void commitRetaining();
    std::string shortDate(const Date& date) const;
    void pump();
    StatusLog& status() { return m_ctx.list.statusLog(); }

    RefreshContext m_ctx;
    bool m_running = false;
    bool m_cancelled = false;  // cancel() during the running operation
    bool m_failover = false;   // the running operation may try the other host
    std::chrono::steady_clock::time_point m_lastCommit;
    RefreshTimings m_timings;
};

}  // namespace mirvaly
