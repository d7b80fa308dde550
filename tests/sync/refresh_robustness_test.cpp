// The refresh against a hostile or broken service, on a real store and real
// loopback sockets: reply scripts that stop before their end or are refused,
// replies cut short, too long or without framing, a host that is down, a
// service that trickles, and the person (or the system) cancelling.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "common/codec.h"
#include "service/exchange.h"
#include "service/exchange_protocol.h"
#include "service/posix_transport.h"
#include "sync/refresh_flow.h"
#include "sync/standard_rules.h"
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
using Outcome = RefreshFlow::Outcome;
using test::Answer;
using test::itemRow;
using test::LoopbackConnection;
using test::LoopbackServer;
using test::programmeRow;
using test::RecordedPrompt;

const std::string kOpen(protocol::kReplyOpening);
const std::string kClose(protocol::kReplyClosing);

std::string okResponse(const std::string& body) {
    return "HTTP/1.0 200 OK\r\n\r\n" + body;
}

// A fresh store, a scripted service on two hosts and a refresh over both;
// `hosts` replaces the service's own pair when given.
struct Rig {
    explicit Rig(std::optional<ServiceHosts> hosts = std::nullopt) {
        transport.setConnectTimeout(2s);
        transport.setReceiveTimeout(5s);
        connection.ProgVersion = "17";
        const ServiceHosts used =
            hosts.value_or(ServiceHosts{service.primary(), service.alternate()});
        // The refresh switches before its first exchange: it starts on the primary.
        connection.Host = used.alternate;
        flow = std::make_unique<RefreshFlow>(
            RefreshContext{store.db(),
                           connection,
                           [this](TConnectHTTP& c) { return exchange(c); },
                           prompts,
                           host,
                           used,
                           [this] {
                               if (onPump)
                                   onPump();
                           },
                           {},
                           {},
                           std::chrono::milliseconds(0),
                           [this] { exchange.cancel(); }});
    }

    void fillRules(int count = 3) {
        for (int i = 1; i <= count; ++i)
            store->execute("INSERT INTO SOKR (FIND_TYPE, PRIOR) VALUES ('own" + std::to_string(i) +
                           "', " + std::to_string(i) + ")");
        store->commit();
    }
    std::vector<std::string> rules() {
        std::vector<std::string> names;
        for (const Row& r : store->query("select FIND_TYPE from SOKR order by PRIOR, ID").rows)
            names.push_back(r.at(0).asText());
        return names;
    }
    bool fetched(int64_t key) {
        return !store->query("select STATUS from PROGRAM where DATEKEY = ?", {Value::integer(key)})
                    .rows.at(0)
                    .at(0)
                    .isNull();
    }
    std::vector<std::string> items(int64_t key) {
        std::vector<std::string> titles;
        for (const Row& r :
             store->query("select TEXT from P where DATEKEY = ? order by ID", {Value::integer(key)})
                 .rows)
            titles.push_back(r.at(0).asText());
        return titles;
    }
    bool logged(const std::string& line) const {
        return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end();
    }
    std::vector<RecordedPrompt> shown(RecordedPrompt::Kind kind) const {
        std::vector<RecordedPrompt> out;
        for (const RecordedPrompt& p : prompts.recorded)
            if (p.kind == kind)
                out.push_back(p);
        return out;
    }

    test::TempDatabase store;
    test::ScriptedService service;
    test::ScriptedPrompts prompts;
    test::RecordingStatusLog log;
    test::ListHost host{store.db(), log};
    PosixTransport transport;
    TConnectHTTP connection;
    std::function<void()> onPump;
    Exchange exchange{transport, prompts, [this] {
                          if (onPump)
                              onPump();
                      }};
    std::unique_ptr<RefreshFlow> flow;
};

// The mended fault: an item script that stops at a mistyped statement before
// its end (or at a line comment with statements after it) used to leave its
// programme fetched with part of its items. It is refused as a whole: the
// programme keeps its null status and its old items, a status line says why,
// and the refresh goes on. Remarks after the last statement lose nothing.
TEST(RefreshRobustness, ItemScriptStoppedBeforeItsEndIsRefusedWhole) {
    struct Case {
        const char* name;
        std::string second;  // the reply for programme 2, which holds one old item
        bool fetched;
        std::vector<std::string> items;
        std::string line;  // the status line about programme 2 (empty: none)
    };
    const std::string refused = cp("Программа B вариант - R (эфир с 07.12.2026) не загружена: ");
    const std::vector<Case> cases = {
        {"mistyped statement",
         itemRow(2, "one") + "INSRT INTO P (DATEKEY) VALUES (2);\r\n" + itemRow(2, "two"),
         false,
         {"old"},
         refused + cp("оператор в строке 2 не распознан: INSRT INTO P (DATEKEY) VALUES (2).")},
        {"line comment in the middle",
         itemRow(2, "one") + "-- part two\r\n" + itemRow(2, "two"),
         false,
         {"old"},
         refused + cp("оператор в строке 2 не распознан: -- part two.")},
        {"comment tail", itemRow(2, "one") + "-- that's all\r\n", true, {"one"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.fillRules();
        rig.service.set("login", {programmeRow(1, "07.12.2026", "A", "TAB") +
                                  programmeRow(3, "07.12.2026", "C", "TAB")});
        rig.service.set("getprogram:1", {itemRow(1, "a")});
        rig.service.set("getprogram:2", {c.second});
        rig.service.set("getprogram:3", {itemRow(3, "c")});
        rig.store->execute(programmeRow(2, "07.12.2026", "B", "TAB"));
        rig.store->execute(itemRow(2, "old"));
        rig.store->commit();

        EXPECT_EQ(rig.flow->refresh(), Outcome::Completed);
        rig.store->rollback();  // what the refresh kept is committed

        EXPECT_TRUE(rig.prompts.recorded.empty());
        EXPECT_TRUE(rig.fetched(1));
        EXPECT_TRUE(rig.fetched(3));
        EXPECT_EQ(rig.fetched(2), c.fetched);
        EXPECT_EQ(rig.items(2), c.items);
        if (!c.line.empty()) {
            EXPECT_TRUE(rig.logged(c.line)) << cp1251ToUtf8(rig.log.lines.at(2));
        }
        EXPECT_TRUE(
            rig.logged(cp("Всего загружено: ") + (c.fetched ? "3" : "2") + cp(" новых программ.")));
    }
}

// The mended fault: a rules script refused half-way used to leave half of the
// standard rules deleted for good. Refused for whatever reason, it leaves
// SOKR as it was, and the error shows.
TEST(RefreshRobustness, RefusedRulesScriptLeavesTheRulesAsTheyWere) {
    struct Case {
        const char* name;
        std::string badLine;
        std::string error;  // the start of the error box's text
    };
    const std::vector<Case> cases = {
        {"rejected by the database", "INSERT INTO SOKR (NOPE) VALUES (1);\r\n",
         "Dynamic SQL Error"},
        {"stopped at a line comment", "-- part two\r\n",
         cp("Сценарий ответа сервера не выполнен: оператор в строке 4 не распознан")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.fillRules(2);
        rig.service.set("login", {programmeRow(1, "07.12.2026", "A", "TXT")});
        rig.service.set(
            "sokr", {"\r\nDELETE FROM SOKR;\r\n"
                     "INSERT INTO SOKR (FIND_TYPE, PRIOR) VALUES ('std1', 1);\r\n" +
                     c.badLine + "INSERT INTO SOKR (FIND_TYPE, PRIOR) VALUES ('std2', 2);\r\n"});

        EXPECT_EQ(rig.flow->refresh(), Outcome::ScriptRejected);
        rig.store->commit();  // nothing of the script may be pending either

        const auto errors = rig.shown(RecordedPrompt::Kind::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].text.rfind(c.error, 0), 0u) << cp1251ToUtf8(errors[0].text);
        EXPECT_EQ(rig.rules(), (std::vector<std::string>{"own1", "own2"}));
        // The login script before it was executed and committed; nothing fetched.
        EXPECT_FALSE(rig.fetched(1));
        EXPECT_EQ(rig.service.requests(), (std::vector<std::string>{"login:", "sokr:"}));
    }
}

// The routine the rule editor's "Восстановить" shares with the refresh: one
// exchange on the current host, the script all or nothing, a full commit.
TEST(StandardRules, RestoreOutcomes) {
    using R = StandardRulesResult::Outcome;
    struct Case {
        const char* name;
        Answer answer;
        bool refusingHost;
        R outcome;
        ExchangeFault fault;
        std::vector<std::string> rules;
    };
    const std::string standard =
        "\r\nDELETE FROM SOKR;\r\n"
        "INSERT INTO SOKR (FIND_TYPE, PRIOR) VALUES ('std1', 1);\r\n"
        "INSERT INTO SOKR (FIND_TYPE, PRIOR) VALUES ('std2', 2);\r\n";
    const std::vector<std::string> own = {"own1", "own2"};
    const std::vector<Case> cases = {
        {"restored", {standard}, false, R::Restored, ExchangeFault::None, {"std1", "std2"}},
        {"empty reply", {""}, false, R::EmptyReply, ExchangeFault::None, own},
        {"rejected",
         {standard + "INSERT INTO SOKR (NOPE) VALUES (1);\r\n"},
         false,
         R::Rejected,
         ExchangeFault::None,
         own},
        {"stopped",
         {standard + "INSRT;\r\nCOMMIT;\r\n"},
         false,
         R::Rejected,
         ExchangeFault::None,
         own},
        {"cut short", Answer::rawResponse(okResponse(kOpen + standard)), false, R::DamagedReply,
         ExchangeFault::CutShort, own},
        {"no connection", {standard}, true, R::NoConnection, ExchangeFault::Unreachable, own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.fillRules(2);
        rig.service.set("sokr", c.answer);
        rig.connection.Host = c.refusingHost ? test::refusingHost() : rig.service.primary();
        rig.connection.DKey = "left over";

        const StandardRulesResult result = restoreStandardRules(
            rig.store.db(), rig.connection, [&](TConnectHTTP& r) { return rig.exchange(r); });
        rig.store->rollback();  // what was restored is committed

        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.fault, c.fault);
        EXPECT_EQ(rig.rules(), c.rules);
        EXPECT_EQ(result.script.completed(), c.outcome != R::Rejected);
        if (c.outcome == R::Rejected) {
            EXPECT_FALSE(result.script.errorText().empty());
        }
        EXPECT_EQ(rig.connection.RequestName, "sokr");
        EXPECT_EQ(rig.connection.DKey, "");
        EXPECT_TRUE(rig.prompts.recorded.empty());
    }
}

// With one host down (refusing, or trickling past the deadline), every
// exchange of the refresh is tried once on the other host before anyone is
// told; the title names the host that answered.
TEST(RefreshRobustness, FailsOverToTheOtherHost) {
    LoopbackServer trickling([](LoopbackConnection& c) {
        c.readRequest();
        c.sendInChunks(okResponse(kOpen + std::string(200, ' ') + kClose), 1, 100ms);
    });
    for (const std::string& down : {test::refusingHost(), trickling.hostAndPort()}) {
        SCOPED_TRACE(down);
        test::ScriptedService up;
        Rig rig(ServiceHosts{down, up.primary()});
        rig.transport.setDeadline(600ms);
        rig.fillRules();
        up.set("login", {programmeRow(1, "07.12.2026", "A", "TXT")});
        up.set("getprogram:1", {"content"});

        EXPECT_EQ(rig.flow->refresh(), Outcome::Completed);

        EXPECT_TRUE(rig.prompts.recorded.empty());
        EXPECT_EQ(up.requests(), (std::vector<std::string>{"login:", "getprogram:1"}));
        EXPECT_EQ(rig.connection.Host, up.primary());
        EXPECT_EQ(rig.host.title, cp("Телепрограммы v. 17.0 | Используется сервер: ") +
                                      up.primary() + cp(" порт 80."));
        EXPECT_TRUE(rig.fetched(1));
    }
}

TEST(RefreshRobustness, BothHostsDownTellOnceAndTheRefetchStaysOnItsHost) {
    const std::string first = test::refusingHost();
    const std::string second = test::refusingHost();
    Rig rig(ServiceHosts{first, second});
    rig.fillRules();

    EXPECT_EQ(rig.flow->refresh(), Outcome::NoConnection);
    ASSERT_EQ(rig.prompts.recorded.size(), 1u);
    EXPECT_EQ(rig.prompts.recorded[0].text, test::noConnectionText(second));
    EXPECT_EQ(rig.connection.Host, second);

    // The re-fetch asks the host in use and no other.
    rig.store->execute(programmeRow(1, "07.12.2026", "A", "TXT"));
    rig.store->execute(cp("update PROGRAM set STATUS = 'Просмотрен.'"));
    rig.store->commit();
    rig.host.list.filter();
    rig.connection.Host = rig.service.primary();
    rig.service.set("getprogram:1", {"", "", true});  // closes without a byte
    EXPECT_EQ(rig.flow->refetchCurrent(), Outcome::NoConnection);
    EXPECT_EQ(rig.service.requests(), std::vector<std::string>{"getprogram:1"});
    EXPECT_EQ(rig.connection.Host, rig.service.primary());
}

// Replies that are not the service's whole answer leave a trace: a status
// line naming the programme (or the listing) and the cause. The programme
// stays unfetched; the others are fetched.
TEST(RefreshRobustness, DamagedRepliesLeaveAStatusLine) {
    Rig rig;
    rig.fillRules();
    std::string tooLong = okResponse(kOpen + "x");
    tooLong.resize(TConnectHTTP::kRecvBufferSize + 10000, 'x');
    tooLong += kClose;
    rig.service.set("login", {programmeRow(1, "07.12.2026", "One", "TXT") +
                              programmeRow(2, "07.12.2026", "Two", "TXT") +
                              programmeRow(3, "07.12.2026", "Three", "TXT") +
                              programmeRow(4, "07.12.2026", "Four", "TXT")});
    rig.service.set("getprogram:1", Answer::rawResponse(okResponse(kOpen + "half a progr")));
    rig.service.set("getprogram:2", Answer::rawResponse(tooLong));
    rig.service.set("getprogram:3", Answer::rawResponse(okResponse("<html>Not found</html>")));
    rig.service.set("getprogram:4", {"whole"});

    EXPECT_EQ(rig.flow->refresh(), Outcome::Completed);
    rig.store->rollback();

    const auto line = [](const char* channel, const char* cause) {
        return cp("Программа ") + channel + cp(" вариант - R (эфир с 07.12.2026) не загружена: ") +
               cp(cause);
    };
    EXPECT_TRUE(rig.logged(line("One", "ответ сервера оборван.")));
    EXPECT_TRUE(rig.logged(line("Two", "ответ сервера длиннее 2048000 байт.")));
    EXPECT_TRUE(rig.logged(line("Three", "в ответе сервера нет сценария (нет его границ).")));
    EXPECT_TRUE(rig.logged(cp("Всего загружено: 1 новых программ.")));
    EXPECT_FALSE(rig.fetched(1));
    EXPECT_FALSE(rig.fetched(2));
    EXPECT_FALSE(rig.fetched(3));
    EXPECT_TRUE(rig.fetched(4));

    // The listing itself, and a re-fetch.
    rig.service.set("login", Answer::rawResponse(okResponse("Service Unavailable")));
    EXPECT_EQ(rig.flow->refresh(), Outcome::Completed);
    EXPECT_TRUE(rig.logged(cp(
        "Список новых поступлений не получен: в ответе сервера нет сценария (нет его границ).")));
    rig.store->execute("delete from PROGRAM where DATEKEY <> 4");
    rig.store->commit();
    rig.host.list.filter();
    rig.service.set("getprogram:4", Answer::rawResponse(okResponse(kOpen + "cut")));
    EXPECT_EQ(rig.flow->refetchCurrent(), Outcome::Completed);
    EXPECT_EQ(rig.host.list.field(0, "STATUS").asText(), cp("Ошибка загрузки!"));
    EXPECT_TRUE(
        rig.logged(cp("Программа Four вариант - R не загружена повторно: ответ сервера "
                      "оборван.")));
}

// A cancel ends the refresh at once, also in a service that trickles: what
// was fetched is committed, the rest stays unfetched, the list is re-read,
// nothing is shown. A cancel that comes between two exchanges stops the next
// one from starting; one that comes while nothing runs is dropped.
TEST(RefreshRobustness, CancelEndsTheRefreshCleanly) {
    struct Case {
        const char* name;
        bool betweenExchanges;
    };
    for (const Case c :
         {Case{"during a trickling exchange", false}, Case{"between two exchanges", true}}) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.fillRules();
        rig.service.set("login", {programmeRow(1, "07.12.2026", "A", "TXT") +
                                  programmeRow(2, "07.12.2026", "B", "TXT") +
                                  programmeRow(3, "07.12.2026", "C", "TXT")});
        rig.service.set("getprogram:1", {"first"});
        rig.service.set("getprogram:2", Answer::trickling(std::string(500, 'x'), 50ms));
        rig.service.set("getprogram:3", {"third"});
        int pumpsInSecond = 0;
        rig.onPump = [&] {
            const bool first = rig.connection.DKey == "1" && !rig.exchange.running();
            const bool second = rig.connection.DKey == "2" && ++pumpsInSecond == 10;
            if (c.betweenExchanges ? first : second) {
                EXPECT_TRUE(rig.flow->cancel());
            }
        };
        const auto start = std::chrono::steady_clock::now();

        EXPECT_EQ(rig.flow->refresh(), Outcome::Cancelled);

        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
        rig.store->rollback();
        EXPECT_TRUE(rig.fetched(1));
        EXPECT_FALSE(rig.fetched(2));
        EXPECT_FALSE(rig.fetched(3));
        EXPECT_TRUE(rig.prompts.recorded.empty());
        EXPECT_EQ(rig.host.refilters, 1);
        EXPECT_TRUE(rig.host.list.isOpen());
        const auto requests = rig.service.requests();
        EXPECT_EQ(std::count(requests.begin(), requests.end(), "getprogram:2"),
                  c.betweenExchanges ? 0 : 1);
        EXPECT_FALSE(rig.flow->running());

        // Nothing runs now: a cancel is dropped and the next refresh is whole.
        rig.onPump = nullptr;
        EXPECT_FALSE(rig.flow->cancel());
        rig.service.set("login", {""});
        rig.service.set("getprogram:2", {"second"});
        EXPECT_EQ(rig.flow->refresh(), Outcome::Completed);
        EXPECT_TRUE(rig.fetched(2));
        EXPECT_TRUE(rig.fetched(3));
    }
}

}  // namespace
}  // namespace mirvaly
