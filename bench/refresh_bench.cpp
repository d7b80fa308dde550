// One refresh from a running service into a store, without windows, with its
// time split into the exchanges, the execution of reply scripts and the
// commits. bench/refresh.sh starts the reference service and compares the
// figures with isql-fb running the same scripts.
//
//   refresh_bench --host 127.0.0.1:PORT --store PATH [--scripts FILE]
//                 [--refilter [--list-date dd.mm.yyyy]]
//
// --store   an existing store (mirvaly-db create PATH makes an empty one)
// --commit-interval-ms  how long fetched programmes may wait for their
//           commit (the program's default unless given; 0: after each)
// --scripts writes the login script and every item script as received,
//           each up to its first zero byte, followed by COMMIT, for isql-fb
// --refilter  the list is filtered before the refresh and re-read at its end,
//           as the main window does (all variants of the newest date, or of
//           --list-date dd.mm.yyyy when the store has it); without it the
//           list is never read
//
// Prints "name: value" lines; exits with 1 when the refresh did not complete.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "bench/bench_options.h"
#include "programmes/programme_list_host.h"
#include "service/exchange.h"
#include "service/posix_transport.h"
#include "store/database.h"
#include "sync/refresh_flow.h"
#include "sync/reply_script.h"

using namespace mirvaly;
using bench::flag;
using bench::option;

namespace {

// No windows: messages go to standard error, questions are answered Yes.
class ConsolePrompts : public UserPrompts {
public:
    void inform(const std::string& text, const std::string&, PromptIcon, bool) override {
        std::cerr << "message: " << text.size() << " bytes\n";
    }
    bool askYesNo(const std::string&, const std::string&) override { return true; }
    PromptAnswer askYesNoCancel(const std::string&, const std::string&) override {
        return PromptAnswer::Yes;
    }
    std::optional<std::string> chooseSaveFile(const std::string&, const std::string&,
                                              const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> chooseFolder(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    void showError(const std::string& text) override {
        std::cerr << "error: " << text << "\n";
        ++errors;
    }
    int errors = 0;
};

class CountingStatus : public StatusLog {
public:
    void clear() override {}
    void addLine(const std::string&) override { ++lines; }
    int lines = 0;
};

// The list of a window nobody sees: re-read only when asked to, its status
// lines counted.
class NoWindow : public ProgrammeListHost {
public:
    NoWindow(Database& db, bool refilter) : m_list(db), m_refilter(refilter) {}
    ProgrammeList& programmeList() override { return m_list; }
    void refilter() override {
        if (!m_refilter)
            return;
        const auto start = std::chrono::steady_clock::now();
        m_list.filter();
        refilterSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    void restoreListPosition() override { m_list.restorePosition(); }
    StatusLog& statusLog() override { return status; }
    void setWindowTitle1251(const std::string&) override {}

    CountingStatus status;
    double refilterSeconds = 0;

private:
    ProgrammeList m_list;
    bool m_refilter;
};

}  // namespace

int main(int argc, char** argv) {
    const char* host = option(argc, argv, "--host");
    const char* store = option(argc, argv, "--store");
    const char* scriptsPath = option(argc, argv, "--scripts");
    if (!host || !store) {
        std::cerr << "usage: refresh_bench --host HOST:PORT --store PATH [--scripts FILE] "
                     "[--refilter [--list-date D]]\n";
        return 2;
    }
    int result = 1;
    try {
        std::unique_ptr<Database> db = Database::open(store);
        ConsolePrompts prompts;
        const bool refilter = flag(argc, argv, "--refilter");
        NoWindow window(*db, refilter);
        if (const char* date = option(argc, argv, "--list-date"))
            window.programmeList().selectDate(date);
        if (refilter)
            window.programmeList().filter();
        PosixTransport transport;
        Exchange exchange(transport, prompts);
        TConnectHTTP record;
        record.ProgVersion = "17";
        record.SubscriberId = "demo";
        std::string scripts;
        RefreshContext context{*db,
                               record,
                               [&](TConnectHTTP& c) {
                                   const int r = exchange(c);
                                   if (scriptsPath && r == 1 &&
                                       (c.RequestName == "login" || c.RequestName == "getprogram"))
                                       scripts += replyText(c.Reply);
                                   return r;
                               },
                               prompts,
                               window,
                               {host, host}};
        if (const char* interval = option(argc, argv, "--commit-interval-ms"))
            context.commitInterval = std::chrono::milliseconds(std::atoi(interval));
        RefreshFlow flow(context);

        const auto start = std::chrono::steady_clock::now();
        const RefreshFlow::Outcome outcome = flow.refresh();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const RefreshTimings& t = flow.timings();
        const int64_t items = db->query("select count(*) from P").rows.at(0).at(0).asInteger();
        const int64_t programmes =
            db->query("select count(*) from PROGRAM where STATUS is not null")
                .rows.at(0)
                .at(0)
                .asInteger();
        db->close();

        std::printf("programmes fetched: %lld\n", static_cast<long long>(programmes));
        std::printf("items stored: %lld\n", static_cast<long long>(items));
        std::printf("exchanges: %d\n", t.exchanges);
        std::printf("refresh wall: %.3f s\n", wall);
        std::printf("  exchange: %.3f s\n", t.exchangeSeconds);
        std::printf("  script execution: %.3f s\n", t.scriptSeconds);
        std::printf("  commits: %.3f s (%d)\n", t.commitSeconds, t.commits);
        std::printf("  other: %.3f s\n",
                    wall - t.exchangeSeconds - t.scriptSeconds - t.commitSeconds);
        if (refilter)
            std::printf("    of which the list re-read: %.3f s\n", window.refilterSeconds);
        if (scriptsPath) {
            std::ofstream out(scriptsPath, std::ios::binary);
            out << scripts << "\r\nCOMMIT;\r\n";
        }
        result = outcome == RefreshFlow::Outcome::Completed && prompts.errors == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "refresh_bench: " << e.what() << "\n";
    }
    shutdownDatabaseEngine();
    return result;
}
