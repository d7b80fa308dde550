// The refresh, the re-fetch and the reset against a real store in a temporary
// folder, over real loopback sockets: a scripted service for the replies a
// case needs, the reference service for a whole catalogue.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "common/codec.h"
#include "server/generator.h"
#include "server/reference_service.h"
#include "service/exchange.h"
#include "service/exchange_protocol.h"
#include "service/posix_transport.h"
#include "sync/refresh_flow.h"
#include "tests/support/list_host.h"
#include "tests/support/loopback_server.h"
#include "tests/support/programme_inserters.h"
#include "tests/support/recording_status_log.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/temp_database.h"
#include "tests/sync/sync_fixtures.h"

namespace mirvaly {
namespace {

using namespace std::chrono_literals;
using test::LoopbackConnection;
using test::LoopbackServer;
using test::RecordedPrompt;
using Outcome = RefreshFlow::Outcome;
using test::itemRow;
using test::ListHost;
using test::noConnectionText;
using test::programmeRow;
using test::RecordingStatusLog;
using test::ScriptedService;

// Prompts that first run `beforeShowing`: a test rolls the transaction back
// there, as if the program ended while the box is up, to see what a box
// finds committed.
class PromptsWithHook : public test::ScriptedPrompts {
public:
    // Run before each information or error box when set; questions are not hooked, and an empty
    // hook leaves the boxes as ScriptedPrompts records them.
    std::function<void()> beforeShowing;

    void inform(const std::string& text, const std::string& caption, PromptIcon icon,
                bool topmost) override {
        // Runs before the box is recorded, so the hook sees the store as it stands at the moment
        // the box would appear.
        if (beforeShowing)
            beforeShowing();
        ScriptedPrompts::inform(text, caption, icon, topmost);
    }
    void showError(const std::string& text) override {
        if (beforeShowing)
            beforeShowing();
        ScriptedPrompts::showError(text);
    }
};

// Three abbreviation rules, so that the refresh does not ask for "sokr".
void fillThreeRules(Database& db) {
    // Inserts rules r1, r2 and r3 with priorities 1 to 3, enough that the refresh sends no rules
    // request.
    for (int i = 1; i <= 3; ++i)
        db.execute("INSERT INTO SOKR (FIND_TYPE, PRIOR) VALUES ('r" + std::to_string(i) + "', " +
                   std::to_string(i) + ")");
    // Committed, so the rules survive the rollbacks the tests make later.
    db.commit();
}

// A whole refresh over a store and a scripted service of its own, for table
// tests that start each case afresh.
struct FreshRefresh {
    // Short timeouts keep a dropped loopback connection from stalling a case.
    FreshRefresh() {
        transport.setConnectTimeout(2s);
        transport.setReceiveTimeout(5s);
        connection.ProgVersion = "17";
    }

    // Declaration order is construction order: the store comes before listHost, which reads its
    // db, and transport and shown come before ex, which refers to both.
    test::TempDatabase store;
    ScriptedService server;
    PromptsWithHook shown;
    RecordingStatusLog log;
    ListHost listHost{store.db(), log};
    PosixTransport transport;
    TConnectHTTP connection;
    Exchange ex{transport, shown};
    // The context gives the flow the store, the connection record, the exchange as a callable, the
    // prompts, the list host and the primary and alternate hosts to try.
    RefreshFlow sync{RefreshContext{store.db(),
                                    connection,
                                    [this](TConnectHTTP& r) { return ex(r); },
                                    shown,
                                    listHost,
                                    {server.primary(), server.alternate()}}};
};

class RefreshFlowTest : public ::testing::Test {
protected:
    // Both the exchange and the flow call pump while they wait, so a test can act mid-exchange
    // through onPump; the flow's last callback counts hand-overs to a self-update.
    RefreshFlowTest()
        : host(db.db(), status),
          exchange(transport, prompts, [this] { pump(); }),
          flow(RefreshContext{db.db(),
                              record,
                              [this](TConnectHTTP& c) { return exchange(c); },
                              prompts,
                              host,
                              {service.primary(), service.alternate()},
                              [this] { pump(); },
                              {},
                              [this] { ++selfUpdates; }}) {
        transport.setConnectTimeout(2s);
        transport.setReceiveTimeout(5s);
        // Version 17 is what the window title shows as 17.0 after a refresh.
        record.ProgVersion = "17";
        record.SubscriberId = "demo";
        // The record starts on the primary host; tests check whether a refresh moved it to the
        // alternate.
        record.Host = service.primary();
    }

    // Counts every pump and runs the test's hook, if one is set.
    void pump() {
        ++pumps;
        if (onPump)
            onPump();
    }

    void fillRules() { fillThreeRules(db.db()); }

    // The first column of the first row as an integer; at() throws if the query returns no row.
    int64_t count(const std::string& sql) { return db->query(sql).rows.at(0).at(0).asInteger(); }
    // The stored STATUS of one programme; at() throws when the key is absent, so tests call it
    // only for keys that exist.
    Value status_of(int64_t key) {
        return db->query("select STATUS from PROGRAM where DATEKEY = " + std::to_string(key))
            .rows.at(0)
            .at(0);
    }
    // The item texts of one programme, in ID order.
    std::vector<std::string> items(int64_t key) {
        std::vector<std::string> titles;
        for (const Row& r :
             db->query("select TEXT from P where DATEKEY = " + std::to_string(key) + " order by ID")
                 .rows)
            titles.push_back(r.at(0).asText());
        return titles;
    }
    // Only the error boxes, in the order they were shown.
    std::vector<RecordedPrompt> errors() const {
        std::vector<RecordedPrompt> out;
        for (const RecordedPrompt& p : prompts.recorded)
            if (p.kind == RecordedPrompt::Kind::Error)
                out.push_back(p);
        return out;
    }

    // Member order matters: host needs db, exchange needs transport and prompts, and flow,
    // declared last, needs all of them and onPump.
    test::TempDatabase db;
    ScriptedService service;
    PromptsWithHook prompts;
    RecordingStatusLog status;
    ListHost host;
    PosixTransport transport;
    TConnectHTTP record;
    Exchange exchange;
    int pumps = 0;
    int selfUpdates = 0;
    std::function<void()> onPump;
    RefreshFlow flow;
};

TEST_F(RefreshFlowTest, EmptyStoreSendsEmptyKeysAsksForRulesAndFetchesEverything) {
    // The login reply is a script inserting programme 100 with items and programme 300 with text.
    service.set("login", {programmeRow(100, "07.12.2026", cp("Первый"), "TAB") +
                          programmeRow(300, "08.12.2026", "TV3", "TXT")});
    // The rules reply inserts a single rule.
    service.set("sokr", {"\r\nINSERT INTO SOKR (FIND_TYPE, PRIOR) VALUES ('a', 1);\r\n"});
    service.set("getprogram:100", {itemRow(100, "A") + itemRow(100, "B")});
    service.set("getprogram:300", {cp("Текст")});

    EXPECT_EQ(flow.refresh(), Outcome::Completed);

    const std::vector<std::string> expectedRequests = {"login:", "sokr:", "getprogram:100",
                                                       "getprogram:300"};
    auto requests = service.requests();
    // Login and rules come first in that order; the two fetches are sorted because the store
    // decides their order.
    std::sort(requests.begin() + 2, requests.end());  // the fetch order is the engine's
    EXPECT_EQ(requests, expectedRequests);
    // After this refresh the record names the alternate host; the second refresh below returns to
    // the primary.
    EXPECT_EQ(record.Host, service.alternate());
    EXPECT_EQ(host.title, cp("Телепрограммы v. 17.0 | Используется сервер: ") +
                              service.alternate() + cp(" порт 80."));
    // The one prompt is the rules message, topmost and without an icon.
    ASSERT_EQ(prompts.recorded.size(), 1u);
    EXPECT_EQ(prompts.recorded[0].text, cp("Созданы макросы в редакторе сокращенного варианта."));
    EXPECT_EQ(prompts.recorded[0].caption, cp("Восстановлена пустая таблица данных!"));
    EXPECT_EQ(prompts.recorded[0].icon, PromptIcon::None);
    EXPECT_TRUE(prompts.recorded[0].topmost);
    EXPECT_EQ(items(100), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(status_of(100).asText(), cp("Новая загрузка!"));
    EXPECT_EQ(status_of(300).asText(), cp("Новая загрузка!"));
    EXPECT_EQ(status.lines.front(), cp("Запрос списка новых поступлений."));
    EXPECT_EQ(status.lines.back(), cp("Всего загружено: 2 новых программ."));
    // Progress starts at 0 of 2 programmes and is reset to 0 of 0 at the end.
    EXPECT_EQ(status.progress.front(), std::make_pair(0, 2));
    EXPECT_EQ(status.progress.back(), std::make_pair(0, 0));
    // The list was re-read after the full commits closed it.
    EXPECT_TRUE(host.list.isOpen());
    // The reopened list selects the date of programme 300.
    EXPECT_EQ(host.list.selectedDate(), "08.12.2026");

    // The next login names what the store holds, ascending, and SOKR (one
    // rule) is still short of three: the rules are asked for again.
    prompts.recorded.clear();
    // An empty login reply: nothing new this time.
    service.set("login", {""});
    EXPECT_EQ(flow.refresh(), Outcome::Completed);
    requests = service.requests();
    // The fifth request lists the stored keys in ascending order, joined by commas.
    EXPECT_EQ(requests.at(4), "login:100,300");
    EXPECT_EQ(requests.at(5), "sokr:");
    EXPECT_EQ(requests.size(), 6u);
    EXPECT_EQ(record.Host, service.primary());
    // After clearing, one prompt again: the rules message is shown by the second refresh too.
    EXPECT_EQ(prompts.recorded.size(), 1u);
}

TEST_F(RefreshFlowTest, EmptyRuleReplyStillShowsTheMessage) {
    // No replies are set: the refresh still completes, asks for rules because SOKR is empty, and
    // shows the rules message though no rule arrived.
    EXPECT_EQ(flow.refresh(), Outcome::Completed);
    EXPECT_EQ(service.requests(), (std::vector<std::string>{"login:", "sokr:"}));
    ASSERT_EQ(prompts.recorded.size(), 1u);
    EXPECT_EQ(prompts.recorded[0].caption, cp("Восстановлена пустая таблица данных!"));
    EXPECT_EQ(status.lines.back(), cp("Всего загружено: 0 новых программ."));
}

TEST_F(RefreshFlowTest, EmptyReplyLeavesTheProgrammeForTheNextRefresh) {
    fillRules();
    service.set("login", {programmeRow(1, "07.12.2026", "A", "TAB") +
                          programmeRow(2, "07.12.2026", "B", "TAB") +
                          programmeRow(3, "09.12.2026", "C", "TAB", "P")});
    // Fetched in the order the engine delivers: the answers follow that order.
    const auto order = [&] {
        std::vector<int64_t> keys;
        db->execute(programmeRow(1, "07.12.2026", "A", "TAB"));
        db->execute(programmeRow(2, "07.12.2026", "B", "TAB"));
        db->execute(programmeRow(3, "09.12.2026", "C", "TAB", "P"));
        for (const Row& r : db->query("select DATEKEY from PROGRAM where STATUS is NULL").rows)
            keys.push_back(r.at(0).asInteger());
        db->rollback();
        return keys;
    }();
    ASSERT_EQ(order.size(), 3u);
    // The keys as text, to name each getprogram request.
    const std::string k[] = {std::to_string(order[0]), std::to_string(order[1]),
                             std::to_string(order[2])};
    service.set("getprogram:" + k[0], {itemRow(order[0], "one")});
    // The second programme in fetch order gets an empty reply.
    service.set("getprogram:" + k[1], {""});
    service.set("getprogram:" + k[2], {itemRow(order[2], "three") + itemRow(order[2], "four")});

    EXPECT_EQ(flow.refresh(), Outcome::Completed);

    // Builds the expected status line for the n-th successful fetch: keys 1 and 2 carry variant R
    // and key 3 variant P, and the size is the byte length of that key's reply.
    auto line = [&](int n, int64_t key) {
        const std::string channel = key == 1 ? "A" : key == 2 ? "B" : "C";
        const std::string date = key == 3 ? "09.12.2026" : "07.12.2026";
        const std::string variant = key == 3 ? "P" : "R";
        const size_t size = (key == 1 ? itemRow(1, "one").size()
                                      : (itemRow(3, "three") + itemRow(3, "four")).size());
        return std::to_string(n) + cp(") Загружено - эфир с: ") + date + cp(" Программа: ") +
               channel + cp(" вариант - ") + variant + cp(" Размер: ") + std::to_string(size);
    };
    const std::vector<std::string> expected = {cp("Запрос списка новых поступлений."),
                                               line(1, order[0]), line(2, order[2]),
                                               cp("Всего загружено: 2 новых программ.")};
    EXPECT_EQ(status.lines, expected);
    // An empty reply leaves STATUS null, so the programme still counts as unfetched.
    EXPECT_TRUE(status_of(order[1]).isNull());
    EXPECT_EQ(status_of(order[0]).asText(), cp("Новая загрузка!"));
    EXPECT_EQ(status_of(order[2]).asText(), cp("Новая загрузка!"));

    // The next refresh asks for that programme alone.
    service.set("login", {""});
    service.set("getprogram:" + k[1], {itemRow(order[1], "late")});
    EXPECT_EQ(flow.refresh(), Outcome::Completed);
    // The second refresh asks for that programme alone, and asks for it last.
    EXPECT_EQ(service.requests().back(), "getprogram:" + k[1]);
    EXPECT_EQ(items(order[1]), std::vector<std::string>{"late"});
}

TEST_F(RefreshFlowTest, TextAndFileContentIsStoredWholeWithZeroBytes) {
    fillRules();
    // The text reply carries CRLF, two zero bytes and a 0xFF byte.
    const std::string text = cp("Первая строка\r\n") + std::string("\0\0tail\xff", 7);
    // The file reply likewise has zero and control bytes inside, then a closing brace.
    const std::string file = std::string("{\\rtf1\0\x01\x02\0", 10) + "}";
    service.set("login", {programmeRow(10, "07.12.2026", "T", "TXT") +
                          programmeRow(20, "07.12.2026", "F", "FIL")});
    service.set("getprogram:10", {text});
    service.set("getprogram:20", {file});

    EXPECT_EQ(flow.refresh(), Outcome::Completed);

    auto stored = [&](int64_t key) {
        return db->query("select TEXT from PROGRAM where DATEKEY = " + std::to_string(key))
            .rows.at(0)
            .at(0)
            .asText();
    };
    // Both replies come back byte for byte, zero bytes included.
    EXPECT_EQ(stored(10), text);
    EXPECT_EQ(stored(20), file);
    // Each of the two status lines must end with the byte size of its reply, zero bytes counted.
    int sized = 0;
    for (const std::string& l : status.lines) {
        if (l.find(cp("Программа: T ")) != std::string::npos) {
            EXPECT_TRUE(l.ends_with(cp("Размер: ") + std::to_string(text.size())));
            ++sized;
        }
        if (l.find(cp("Программа: F ")) != std::string::npos) {
            EXPECT_TRUE(l.ends_with(cp("Размер: ") + std::to_string(file.size())));
            ++sized;
        }
    }
    // Both size lines were found.
    EXPECT_EQ(sized, 2);
}

// A login script is executed as text, up to its first zero byte, and all or
// nothing: one that stops before its end at a statement the runner does not
// know ("--" among them) or at CREATE DATABASE counts as rejected and leaves
// the store as it was; remarks after its last statement are its end.
TEST_F(RefreshFlowTest, LoginScriptsRunWholeOrNotAtAll) {
    struct Case {
        const char* name;
        std::string login;
        std::vector<int64_t> stored;
        Outcome outcome;
        std::string error;  // the start of the error box's text; empty: none
    };
    // A script statement that would create a second database file in the test folder; the final
    // check shows the file was never made.
    const std::string creation =
        "CREATE DATABASE '" + db.folder() + "/other.gdb' USER 'SYSDBA' PASSWORD 'wintercap';\r\n";
    // The error text begins with this and goes on with the failing statement's line in the script.
    const std::string stopped = cp("Сценарий ответа сервера не выполнен: оператор в строке ");
    const std::vector<Case> cases = {
        {"line comment first",
         "-- the new programmes\r\n" + programmeRow(1, "07.12.2026", "A", "TAB"),
         {},
         Outcome::ScriptRejected,
         stopped + "1"},
        {"comment after a row",
         programmeRow(1, "07.12.2026", "A", "TAB") + "-- more\r\n" +
             programmeRow(2, "07.12.2026", "B", "TAB"),
         {},
         Outcome::ScriptRejected,
         stopped + "2"},
        {"comment tail",
         programmeRow(1, "07.12.2026", "A", "TAB") + "-- that's all\r\n",
         {1},
         Outcome::Completed,
         ""},
        {"zero byte",
         programmeRow(1, "07.12.2026", "A", "TAB") + std::string(1, '\0') +
             programmeRow(2, "07.12.2026", "B", "TAB"),
         {1},
         Outcome::Completed,
         ""},
        {"create database",
         programmeRow(1, "07.12.2026", "A", "TAB") + creation +
             programmeRow(2, "07.12.2026", "B", "TAB"),
         {},
         Outcome::ScriptRejected,
         stopped + "2"},
        {"lone CR line ends",
         "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT)\rVALUES (5, "
         "'07.12.2026', 'A', 'R');\r",
         {5},
         Outcome::Completed,
         ""},
    };
    fillRules();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty PROGRAM table, committed.
        db->execute("delete from PROGRAM");
        db->commit();
        prompts.recorded.clear();
        service.set("login", {c.login});
        EXPECT_EQ(flow.refresh(), c.outcome);
        db->rollback();  // what the refresh kept is committed already
        std::vector<int64_t> keys;
        for (const Row& r : db->query("select DATEKEY from PROGRAM order by DATEKEY").rows)
            keys.push_back(r.at(0).asInteger());
        EXPECT_EQ(keys, c.stored);
        if (c.error.empty()) {
            EXPECT_TRUE(errors().empty());
        } else {
            ASSERT_EQ(errors().size(), 1u);
            // rfind at position 0 checks that the text starts with the expected prefix; a failure
            // prints the text in UTF-8.
            EXPECT_EQ(errors()[0].text.rfind(c.error, 0), 0u) << cp1251ToUtf8(errors()[0].text);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(db.folder() + "/other.gdb"));
    // The store stays attached after the refused CREATE DATABASE.
    EXPECT_TRUE(db->isOpen());
}

TEST_F(RefreshFlowTest, ListCursorReturnsToItsRowNumber) {
    fillRules();
    for (int key = 1; key <= 7; ++key)
        db->execute(programmeRow(key, "07.12.2026", "C" + std::to_string(key), "TAB"));
    // All seven are marked as seen, so none of them is fetched.
    db->execute(cp("update PROGRAM set STATUS = 'Просмотрен.'"));
    db->commit();
    host.list.filter();
    host.list.setCurrentRow(4);  // the fifth row
    service.set("login", {programmeRow(50, "07.12.2026", "New", "TAB") +
                          programmeRow(60, "07.12.2026", "Newer", "TAB")});
    // This reply serves the getprogram requests for the two new programmes.
    service.set("getprogram", {""});

    EXPECT_EQ(flow.refresh(), Outcome::Completed);

    // Seven old rows and two new ones.
    EXPECT_EQ(host.list.rowCount(), 9);
    // The cursor keeps its row number, not its programme: row 4 held key 3 before (7, 6, 5, 4, 3)
    // and holds key 5 after.
    EXPECT_EQ(host.list.currentRow(), 4);
    EXPECT_EQ(host.list.key(4), 5);  // newest first: 60, 50, 7, 6, 5 ...
}

// A lost connection at each stage: what is left and what is shown.
TEST_F(RefreshFlowTest, LostConnectionAtEachStage) {
    // programmes is the number of rows left in PROGRAM, fetched those with a status, and summary
    // whether the total line was logged.
    struct Case {
        const char* name;
        bool rulesPresent;
        std::string dropped;
        Outcome outcome;
        int64_t programmes;
        int64_t fetched;
        bool summary;
    };
    // In the first case nothing is stored; in the second the login's two programmes were committed
    // before the rules request failed; in the third key 1 is fetched and the refresh still
    // completes.
    const std::vector<Case> cases = {
        {"login", true, "login", Outcome::NoConnection, 0, 0, false},
        {"sokr", false, "sokr", Outcome::NoConnection, 2, 0, false},
        {"getprogram", true, "getprogram:2", Outcome::Completed, 2, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshRefresh rig;
        // Binds the rig's nine members by position, in declaration order.
        auto& [store, server, shown, log, listHost, transport, connection, ex, sync] = rig;
        // Rolling back as the box appears leaves only what was committed beforehand.
        shown.beforeShowing = [&] { store->rollback(); };
        if (c.rulesPresent)
            fillThreeRules(store.db());
        // A new table gives its rows in the order they went in: key 1 is
        // fetched, then key 2 loses the line.
        server.set("login", {programmeRow(1, "07.12.2026", "A", "TXT") +
                             programmeRow(2, "07.12.2026", "B", "TXT")});
        server.set("getprogram", {"content"});
        // The entry for the failing stage loses the connection, overriding the general getprogram
        // reply when it names key 2.
        server.set(c.dropped, {"", "", true});

        EXPECT_EQ(sync.refresh(), c.outcome);
        store->rollback();  // what the refresh kept is committed already

        ASSERT_FALSE(shown.recorded.empty());
        // The last box is the no-connection message naming the host in use at the time.
        EXPECT_EQ(shown.recorded.back().text, noConnectionText(connection.Host));
        EXPECT_EQ(shown.recorded.back().caption, cp("Нет соединения с сервером!"));
        EXPECT_TRUE(shown.recorded.back().topmost);
        EXPECT_EQ(store->query("select count(*) from PROGRAM").rows[0][0].asInteger(),
                  c.programmes);
        EXPECT_EQ(store->query("select count(*) from PROGRAM where STATUS is not null")
                      .rows[0][0]
                      .asInteger(),
                  c.fetched);
        // Key 2 is either absent or unfetched in every case.
        EXPECT_TRUE(
            store->query("select STATUS from PROGRAM where DATEKEY = 2").rows.empty() ||
            store->query("select STATUS from PROGRAM where DATEKEY = 2").rows[0][0].isNull());
        EXPECT_EQ(!log.lines.empty() && log.lines.back().starts_with(cp("Всего загружено: ")),
                  c.summary);
        // The list is re-filtered only when the refresh reaches its summary.
        EXPECT_EQ(listHost.refilters, c.summary ? 1 : 0);
    }
}

// The mended fault: a rejected item script leaves its programme as it was
// (no status, the old items still there), the earlier ones fetched.
TEST_F(RefreshFlowTest, RejectedItemScriptLeavesThatProgrammeUnfetched) {
    fillRules();
    db->execute(programmeRow(1, "07.12.2026", "A", "TAB"));
    db->execute(programmeRow(2, "07.12.2026", "B", "TAB"));
    db->execute(programmeRow(3, "07.12.2026", "C", "TAB"));
    db->execute(itemRow(2, "old item"));
    db->commit();
    std::vector<int64_t> order;
    // The engine's order of unfetched rows is the fetch order; the second of them is made to fail.
    for (const Row& r : db->query("select DATEKEY from PROGRAM where STATUS is NULL").rows)
        order.push_back(r.at(0).asInteger());
    const int64_t bad = order.at(1);
    for (int64_t key : order)
        service.set("getprogram:" + std::to_string(key),
                    {itemRow(key, "new " + std::to_string(key))});
    // Its first item goes in, the second names a programme that does not exist.
    service.set("getprogram:" + std::to_string(bad),
                {itemRow(bad, "half") + itemRow(999, "orphan")});

    // What was fetched before is committed by the time the error shows.
    prompts.beforeShowing = [&] { db->rollback(); };
    EXPECT_EQ(flow.refresh(), Outcome::ScriptRejected);
    prompts.beforeShowing = nullptr;
    db->rollback();

    ASSERT_EQ(errors().size(), 1u);
    // The error text names the constraint that refused the orphan item.
    EXPECT_NE(errors()[0].text.find("FK_P_2"), std::string::npos) << errors()[0].text;
    EXPECT_EQ(status_of(order[0]).asText(), cp("Новая загрузка!"));
    EXPECT_TRUE(status_of(bad).isNull());
    EXPECT_TRUE(status_of(order[2]).isNull());  // the refresh ended there
    EXPECT_EQ(items(order[0]), std::vector<std::string>{"new " + std::to_string(order[0])});
    // Only key 2 had an old item; if another key fails, it has none.
    EXPECT_EQ(items(bad),
              bad == 2 ? std::vector<std::string>{"old item"} : std::vector<std::string>{});
    EXPECT_FALSE(status.lines.back().starts_with(cp("Всего загружено: ")));
    // No re-filter after a refused script.
    EXPECT_EQ(host.refilters, 0);

    // The next refresh fetches the programme again.
    service.set("getprogram:" + std::to_string(bad), {itemRow(bad, "fixed")});
    EXPECT_EQ(flow.refresh(), Outcome::Completed);
    // The items are replaced: only the new one remains.
    EXPECT_EQ(items(bad), std::vector<std::string>{"fixed"});
    EXPECT_EQ(status_of(bad).asText(), cp("Новая загрузка!"));
}

// A script that ends the application transaction itself (COMMIT or ROLLBACK
// with nothing after it) leaves its step nothing to commit: the refresh ends
// there with an error, as for a rejected statement. What was fetched before
// stays; a data statement after the COMMIT starts a new transaction and the
// refresh goes on.
TEST(RefreshScriptEndingTheTransaction, EndsTheRefreshUnlessDataFollows) {
    struct Case {
        const char* name;
        // loginTail is appended to the login script, and items is the whole reply for programme 2.
        std::string loginTail;  // after the two programmes of the login script
        std::string items;      // the reply for the item programme 2
        Outcome outcome;
        std::vector<std::string> requests;
        bool secondFetched;
        std::vector<std::string> secondItems;
    };
    // In the first case the login script ends with its own COMMIT, so nothing is fetched; in the
    // second the second fetch ends with ROLLBACK; in the third an insert after the COMMIT opens a
    // transaction that the refresh then commits.
    const std::vector<Case> cases = {
        {"login commits",
         "COMMIT;\r\n",
         itemRow(2, "x"),
         Outcome::ScriptRejected,
         {"login:"},
         false,
         {}},
        {"item script rolls back",
         "",
         itemRow(2, "gone") + "ROLLBACK;\r\n",
         Outcome::ScriptRejected,
         {"login:", "getprogram:1", "getprogram:2"},
         false,
         {}},
        {"data after the commit",
         "",
         itemRow(2, "kept") + "COMMIT;\r\n" + itemRow(2, "after"),
         Outcome::Completed,
         {"login:", "getprogram:1", "getprogram:2"},
         true,
         {"kept", "after"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshRefresh rig;
        auto& [store, server, shown, log, listHost, transport, connection, ex, sync] = rig;
        fillThreeRules(store.db());
        // The list is opened first, so the test can see a script's own commit close it.
        listHost.list.filter();
        // A new table gives its rows in the order they went in: the text
        // programme 1 is fetched before the item programme 2.
        server.set("login", {programmeRow(1, "07.12.2026", "A", "TXT") +
                             programmeRow(2, "07.12.2026", "B", "TAB") + c.loginTail});
        server.set("getprogram:1", {"text"});
        server.set("getprogram:2", {c.items});

        EXPECT_EQ(sync.refresh(), c.outcome);
        store->rollback();  // what the refresh kept is committed already

        EXPECT_EQ(server.requests(), c.requests);
        const bool rejected = c.outcome == Outcome::ScriptRejected;
        // A refused case shows exactly one box, an error; a completed one shows none.
        ASSERT_EQ(shown.recorded.size(), rejected ? 1u : 0u);
        if (rejected) {
            EXPECT_EQ(shown.recorded[0].kind, RecordedPrompt::Kind::Error);
            EXPECT_EQ(shown.recorded[0].text,
                      cp("Сценарий ответа сервера сам завершил транзакцию: подтверждать "
                         "нечего. Обновление прервано."));
            EXPECT_FALSE(listHost.list.isOpen());  // the script's own commit closed it
        }
        EXPECT_EQ(listHost.refilters, rejected ? 0 : 1);
        const QueryResult programmes =
            store->query("select DATEKEY, STATUS from PROGRAM order by DATEKEY");
        ASSERT_EQ(programmes.rows.size(), 2u);
        // Programme 1 stays unfetched only when login was the sole request.
        EXPECT_EQ(programmes.rows[0][1].isNull(), c.requests.size() == 1);
        EXPECT_EQ(!programmes.rows[1][1].isNull(), c.secondFetched);
        std::vector<std::string> titles;
        for (const Row& r : store->query("select TEXT from P where DATEKEY = 2 order by ID").rows)
            titles.push_back(r.at(0).asText());
        EXPECT_EQ(titles, c.secondItems);
        // The flow is no longer marked as running, whatever the outcome.
        EXPECT_FALSE(sync.running());
    }
}

// A failure of one of the refresh's own statements ends it with that error;
// the programmes fetched before it are committed by then.
TEST_F(RefreshFlowTest, FailingStatementKeepsTheProgrammesFetchedBefore) {
    fillRules();
    // An exception and a trigger that refuse storing text into programme 2, so the refresh's own
    // update fails there.
    db->executeDefinition("CREATE EXCEPTION E_REFUSED 'refused'");
    db->executeDefinition(
        "CREATE TRIGGER T_REFUSE FOR PROGRAM BEFORE UPDATE AS BEGIN "
        "IF (NEW.DATEKEY = 2 AND NEW.TEXT IS NOT NULL) THEN EXCEPTION E_REFUSED; END");
    service.set("login", {programmeRow(1, "07.12.2026", "A", "TXT") +
                          programmeRow(2, "07.12.2026", "B", "TXT")});
    service.set("getprogram", {"content"});

    // The database error propagates out of refresh rather than becoming an outcome.
    EXPECT_THROW(flow.refresh(), DatabaseError);
    db->rollback();  // as if the program ended while the error shows

    EXPECT_EQ(service.requests(),
              (std::vector<std::string>{"login:", "getprogram:1", "getprogram:2"}));
    EXPECT_EQ(status_of(1).asText(), cp("Новая загрузка!"));
    EXPECT_EQ(db->query("select TEXT from PROGRAM where DATEKEY = 1").rows[0][0].asText(),
              "content");
    EXPECT_TRUE(status_of(2).isNull());
    // Progress is still reset to 0 of 0 after the throw.
    EXPECT_EQ(status.progress.back(), std::make_pair(0, 0));
    EXPECT_FALSE(flow.running());
}

TEST_F(RefreshFlowTest, RejectedLoginScriptEndsTheRefresh) {
    fillRules();
    // The second statement names a table that does not exist.
    service.set("login", {programmeRow(1, "07.12.2026", "A", "TAB") +
                          "INSERT INTO NOWHERE VALUES (1);\r\n"});
    EXPECT_EQ(flow.refresh(), Outcome::ScriptRejected);
    ASSERT_EQ(errors().size(), 1u);
    // The error names the missing table.
    EXPECT_NE(errors()[0].text.find("NOWHERE"), std::string::npos) << errors()[0].text;
    EXPECT_EQ(service.requests(), std::vector<std::string>{"login:"});
    // A refused login ends the refresh without a re-filter.
    EXPECT_EQ(host.refilters, 0);
    // All or nothing: the programme before the refused statement is gone too.
    db->commit();
    EXPECT_EQ(count("select count(*) from PROGRAM"), 0);
}

TEST_F(RefreshFlowTest, NewVersionHandsOverWithoutExecutingTheReply) {
    fillRules();
    // The second element of the login reply is the new-version notice; the script in the first is
    // never run.
    service.set("login", {programmeRow(1, "07.12.2026", "A", "TAB"), protocol::newVersionNotice()});
    EXPECT_EQ(flow.refresh(), Outcome::NewVersion);
    // The self-update callback ran once.
    EXPECT_EQ(selfUpdates, 1);
    EXPECT_EQ(count("select count(*) from PROGRAM"), 0);
    EXPECT_EQ(service.requests(), std::vector<std::string>{"login:"});
}

TEST_F(RefreshFlowTest, NoOperationStartsWhileOneRuns) {
    fillRules();
    service.set("login", {programmeRow(1, "07.12.2026", "A", "TXT")});
    service.set("getprogram", {"x"});
    std::vector<Outcome> nested;
    // On the first pump, while the refresh waits, tries each of the four operations once.
    onPump = [&] {
        // The guard keeps the nested calls from running again on later pumps.
        if (!nested.empty())
            return;
        nested.push_back(flow.refresh());
        nested.push_back(flow.refetchCurrent());
        nested.push_back(flow.reset());
        nested.push_back(flow.startupPrompt("/opt/mirvaly/Mirvaly"));
    };
    EXPECT_EQ(flow.refresh(), Outcome::Completed);
    EXPECT_EQ(nested, std::vector<Outcome>(4, Outcome::Refused));
    EXPECT_EQ(service.requests(), (std::vector<std::string>{"login:", "getprogram:1"}));
    // One programme means the nested reset did nothing.
    EXPECT_EQ(count("select count(*) from PROGRAM"), 1);  // the reset did not run
    EXPECT_TRUE(prompts.recorded.empty());                // nor did the prompt
    EXPECT_FALSE(flow.running());
}

TEST_F(RefreshFlowTest, StartupPrompt) {
    fillRules();
    const std::string question = cp(
        "Проверить наличие и загрузить все новые поступления\n(процедура займет больше времени при "
        "низкоскоростном Интернет) ?");
    // With this path startupPrompt does nothing and asks nothing.
    EXPECT_EQ(flow.startupPrompt("/home/u/new.exe/Mirvaly"), Outcome::NothingToDo);
    EXPECT_TRUE(prompts.recorded.empty());

    // The first call gets No and nothing is done or sent; the second gets Yes and a refresh runs.
    prompts.answers = {PromptAnswer::No, PromptAnswer::Yes};
    EXPECT_EQ(flow.startupPrompt("/home/u/Mirvaly"), Outcome::NothingToDo);
    EXPECT_TRUE(service.requests().empty());
    EXPECT_EQ(flow.startupPrompt("/home/u/Mirvaly"), Outcome::Completed);
    EXPECT_EQ(service.requests(), std::vector<std::string>{"login:"});
    // Two questions were recorded; the second is checked in full.
    ASSERT_EQ(prompts.recorded.size(), 2u);
    EXPECT_EQ(prompts.recorded[1].kind, RecordedPrompt::Kind::YesNo);
    EXPECT_EQ(prompts.recorded[1].text, question);
    EXPECT_EQ(prompts.recorded[1].caption, cp("Обновление данных."));
}

TEST_F(RefreshFlowTest, RefetchShowsItsStatusWithoutStoringIt) {
    fillRules();
    db->execute(programmeRow(1, "07.12.2026", "A", "TAB"));
    db->execute(programmeRow(2, "07.12.2026", "B", "TXT"));
    db->execute(itemRow(1, "old"));
    db->execute(cp("update PROGRAM set STATUS = 'Просмотрен.'"));
    db->commit();
    host.list.filter();
    // The list puts key 1 in row 1 and key 2 in row 0.
    ASSERT_EQ(host.list.key(1), 1);
    service.set("getprogram:1", {itemRow(1, "new one") + itemRow(1, "new two")});
    service.set("getprogram:2", {std::string("te\0xt", 5)});

    host.list.setCurrentRow(1);
    EXPECT_EQ(flow.refetchCurrent(), Outcome::Completed);
    // The new status is shown in the list row only; the stored status is checked unchanged below.
    EXPECT_EQ(host.list.field(1, "STATUS").asText(), cp("Повторно загружено!"));
    EXPECT_EQ(items(1), (std::vector<std::string>{"new one", "new two"}));
    // The re-fetch status line gives the channel, the variant and the reply size, without a date
    // or a number.
    EXPECT_EQ(status.lines.back(),
              cp("Повторно загружено: A вариант - R Размер: ") +
                  std::to_string((itemRow(1, "new one") + itemRow(1, "new two")).size()));

    host.list.setCurrentRow(0);
    EXPECT_EQ(flow.refetchCurrent(), Outcome::Completed);
    // The text reply is stored with its zero byte.
    EXPECT_EQ(db->query("select TEXT from PROGRAM where DATEKEY = 2").rows[0][0].asText(),
              std::string("te\0xt", 5));

    service.set("getprogram:2", {""});
    EXPECT_EQ(flow.refetchCurrent(), Outcome::Completed);
    // An empty reply shows the load-error status in the row.
    EXPECT_EQ(host.list.field(0, "STATUS").asText(), cp("Ошибка загрузки!"));

    // Nothing of the shown statuses was stored.
    db->commit();
    EXPECT_EQ(status_of(1).asText(), cp("Просмотрен."));
    EXPECT_EQ(status_of(2).asText(), cp("Просмотрен."));
    EXPECT_EQ(service.requests(),
              (std::vector<std::string>{"getprogram:1", "getprogram:2", "getprogram:2"}));
    EXPECT_EQ(record.Host, service.primary());  // the re-fetch does not switch hosts

    service.set("getprogram:2", {"", "", true});
    // A lost connection gives NoConnection, and the box names the primary host.
    EXPECT_EQ(flow.refetchCurrent(), Outcome::NoConnection);
    EXPECT_EQ(prompts.recorded.back().text, noConnectionText(service.primary()));
}

// The re-fetch's exchange pumps events, so the person can click another row
// or choose another filter while it waits: the status and the content still
// go to the programme that was asked for, and nowhere else.
TEST_F(RefreshFlowTest, RefetchWritesToTheProgrammeItAskedForWhateverTheCursorDid) {
    struct Case {
        const char* name;
        int64_t asked;                    // the programme under the cursor at the click
        std::function<void()> meanwhile;  // what the person does while the exchange waits
        std::string reply;
        std::string shownStatus;  // in the asked programme's row, when it is listed
        std::string storedText;   // the asked programme's TEXT afterwards
        std::vector<std::string> askedItems;
    };
    const std::string newItems = itemRow(1, "new one") + itemRow(1, "new two");
    // In the last case the list is re-read with a filter that leaves programme 2 out, so its
    // status is not shown in any row.
    const std::vector<Case> cases = {
        {"cursor on the other row",
         2,
         [&] { host.list.setCurrentRow(1); },
         "new text",
         cp("Повторно загружено!"),
         "new text",
         {}},
        {"cursor on the other row, empty reply",
         2,
         [&] { host.list.setCurrentRow(1); },
         "",
         cp("Ошибка загрузки!"),
         "",
         {}},
        {"items, cursor on the other row",
         1,
         [&] { host.list.setCurrentRow(0); },
         newItems,
         cp("Повторно загружено!"),
         "",
         {"new one", "new two"}},
        {"list re-read without the programme",
         2,
         [&] {
             host.list.setVariantIndex(3);  // announcements only
             host.list.filter();
         },
         "new text",
         "",
         "new text",
         {}},
    };
    fillRules();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db->execute("delete from PROGRAM");
        db->execute(programmeRow(1, "07.12.2026", "A", "TAB"));
        db->execute(programmeRow(2, "07.12.2026", "B", "TXT"));
        db->execute(itemRow(1, "old"));
        db->execute(cp("update PROGRAM set STATUS = 'Просмотрен.'"));
        db->commit();
        // Variant index 0 and a fresh filter list both programmes, with key 2 in row 0.
        host.list.setVariantIndex(0);
        host.list.filter();
        ASSERT_EQ(host.list.key(0), 2);
        host.list.setCurrentRow(host.list.rowOfKey(c.asked));
        const int64_t other = c.asked == 1 ? 2 : 1;
        // A slow service: the exchange pumps while it waits.
        service.set("getprogram:" + std::to_string(c.asked), {c.reply, "", false, 200ms});
        bool done = false;
        // meanwhile runs on the first pump only.
        onPump = [&] {
            if (!done)
                c.meanwhile();
            done = true;
        };

        EXPECT_EQ(flow.refetchCurrent(), Outcome::Completed);
        onPump = nullptr;
        ASSERT_TRUE(done) << "the exchange did not pump";

        const int askedRow = host.list.rowOfKey(c.asked);
        // rowOfKey gives a negative row when the programme is not listed, as in the last case.
        if (askedRow >= 0) {
            EXPECT_EQ(host.list.field(askedRow, "STATUS").asText(), c.shownStatus);
        }
        const int otherRow = host.list.rowOfKey(other);
        if (otherRow >= 0) {
            EXPECT_EQ(host.list.field(otherRow, "STATUS").asText(), cp("Просмотрен."));
        }
        db->commit();
        auto text = [&](int64_t key) {
            return db->query("select TEXT from PROGRAM where DATEKEY = ?", {Value::integer(key)})
                .rows.at(0)
                .at(0);
        };
        EXPECT_EQ(text(c.asked).asText(), c.storedText);
        // The other programme's TEXT stays null.
        EXPECT_TRUE(text(other).isNull());
        // Only programme 1 has items, and they are replaced only when it was the one asked for.
        EXPECT_EQ(items(1), c.asked == 1 ? c.askedItems : std::vector<std::string>{"old"});
        // The stored statuses are untouched in every case.
        EXPECT_EQ(status_of(1).asText(), cp("Просмотрен."));
        EXPECT_EQ(status_of(2).asText(), cp("Просмотрен."));
    }
}

TEST_F(RefreshFlowTest, RejectedRefetchKeepsTheOldItems) {
    fillRules();
    db->execute(programmeRow(1, "07.12.2026", "A", "TAB"));
    db->execute(itemRow(1, "old one"));
    db->execute(itemRow(1, "old two"));
    db->execute(cp("update PROGRAM set STATUS = 'Просмотрен.'"));
    db->commit();
    host.list.filter();
    // Key 404 has no programme, so the script is refused.
    service.set("getprogram:1", {itemRow(1, "new") + itemRow(404, "orphan")});

    EXPECT_EQ(flow.refetchCurrent(), Outcome::ScriptRejected);

    ASSERT_EQ(errors().size(), 1u);
    // The row shows the load error.
    EXPECT_EQ(host.list.field(0, "STATUS").asText(), cp("Ошибка загрузки!"));
    // A refused re-fetch writes no status line.
    EXPECT_TRUE(status.lines.empty());
    db->commit();
    // After commit the old items are still there, unchanged.
    EXPECT_EQ(items(1), (std::vector<std::string>{"old one", "old two"}));
}

TEST_F(RefreshFlowTest, ResetEmptiesTheProgrammesAndKeepsTheRules) {
    fillRules();
    // A replacement rule, which the reset must keep.
    db->execute("INSERT INTO REPL (NAME, TEXT, REPL, NUM) VALUES ('SOKR', 'a', 'b', 1)");
    service.set("login", {programmeRow(1, "07.12.2026", "A", "TAB") +
                          programmeRow(2, "08.12.2026", "B", "TAB")});
    service.set("getprogram:1", {itemRow(1, "a") + itemRow(1, "b")});
    service.set("getprogram:2", {itemRow(2, "c")});
    ASSERT_EQ(flow.refresh(), Outcome::Completed);
    ASSERT_EQ(count("select count(*) from P"), 3);
    ASSERT_EQ(host.list.rowCount(), 1);

    EXPECT_EQ(flow.reset(), Outcome::Completed);

    EXPECT_EQ(host.list.rowCount(), 0);
    EXPECT_TRUE(host.list.dates().empty());
    EXPECT_EQ(count("select count(*) from PROGRAM"), 0);
    EXPECT_EQ(count("select count(*) from P"), 0);
    EXPECT_EQ(count("select count(*) from SOKR"), 3);
    EXPECT_EQ(count("select count(*) from REPL"), 1);
    db.reopen();  // committed: a new start sees the same
    EXPECT_EQ(count("select count(*) from PROGRAM"), 0);
    // With a fresh programme and item after the reset, the insert must succeed.
    db->execute(programmeRow(7, "07.12.2026", "A", "TAB"));
    db->execute(itemRow(7, "first"));
    // count reads the single item's ID here: 1 means the reset restarted the item numbering.
    EXPECT_EQ(count("select ID from P"), 1);
}

TEST_F(RefreshFlowTest, ResetThenLoginSendsEmptyKeys) {
    fillRules();
    db->execute(programmeRow(1, "07.12.2026", "A", "TAB"));
    db->commit();
    EXPECT_EQ(flow.reset(), Outcome::Completed);
    EXPECT_EQ(flow.refresh(), Outcome::Completed);
    // Only the login, with no keys, and no rules request, because SOKR kept its three rules.
    EXPECT_EQ(service.requests(), std::vector<std::string>{"login:"});
}

// A whole catalogue from the reference service into an empty store.
TEST(RefreshFromReferenceService, FillsTheStoreFromTheCatalogue) {
    reference::GeneratorOptions options;
    options.channels = 3;
    options.days = 2;
    options.itemsPerDay = 5;
    // 3 channels over 2 days with 5 items a day.
    options.startYear = 2026, options.startMonth = 12, options.startDay = 7;
    const reference::Catalogue catalogue = reference::generateCatalogue(options);
    reference::ReferenceService service(catalogue);
    // Port 0 lets the system choose a free port; bind returns the one chosen.
    const int port = service.bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    // The service listens on its own thread until stop is called.
    std::thread serving([&] { service.listen(); });

    test::TempDatabase db;
    test::ScriptedPrompts prompts;
    RecordingStatusLog status;
    ListHost host(db.db(), status);
    PosixTransport transport;
    // A longer receive timeout, for replies from a whole catalogue.
    transport.setReceiveTimeout(10s);
    Exchange exchange(transport, prompts);
    TConnectHTTP record;
    record.ProgVersion = "17";
    record.SubscriberId = "demo";
    const std::string address = "127.0.0.1:" + std::to_string(port);
    // Both hosts name the same service.
    RefreshFlow flow(RefreshContext{db.db(),
                                    record,
                                    [&](TConnectHTTP& c) { return exchange(c); },
                                    prompts,
                                    host,
                                    {address, address}});

    const Outcome outcome = flow.refresh();
    // The second refresh finds nothing new, as the 0 in the last status line shows.
    const Outcome second = flow.refresh();
    service.stop();
    serving.join();

    EXPECT_EQ(outcome, Outcome::Completed);
    EXPECT_EQ(second, Outcome::Completed);
    for (const reference::CatalogueProgramme& p : catalogue.programmes) {
        SCOPED_TRACE(p.key);
        const QueryResult r = db->query(
            "select STATUS, TEXT, (select count(*) from P where P.DATEKEY = PROGRAM.DATEKEY) "
            "from PROGRAM where DATEKEY = ?",
            {Value::integer(p.key)});
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(r.rows[0][0].asText(), cp("Новая загрузка!"));
        // Item programmes are checked by their item count, all others by their text.
        if (p.types == "TAB")
            EXPECT_EQ(r.rows[0][2].asInteger(), static_cast<int64_t>(p.items.size()));
        else
            EXPECT_EQ(r.rows[0][1].asText(), p.content);
    }
    // The rules reply brought at least three rules.
    EXPECT_GE(db->query("select count(*) from SOKR").rows[0][0].asInteger(), 3);
    EXPECT_EQ(status.lines.back(), cp("Всего загружено: 0 новых программ."));
    const std::string firstSummary = cp("Всего загружено: ") +
                                     std::to_string(catalogue.programmes.size()) +
                                     cp(" новых программ.");
    EXPECT_NE(std::find(status.lines.begin(), status.lines.end(), firstSummary),
              status.lines.end());
    EXPECT_GT(host.list.rowCount(), 0);
    // Only one prompt over both refreshes.
    EXPECT_EQ(prompts.recorded.size(), 1u);  // the rules message, once
}

}  // namespace
}  // namespace mirvaly
