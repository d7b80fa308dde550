// "Восстановить" in the abbreviation rule editor over real loopback sockets:
// the reference service's standard rules replacing the user's and committed,
// no service at all, a script the database rejects, an empty reply, the
// question answered No, and the editor refusing commands while it waits.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/service_refresh_controller.h"
#include "common/codec.h"
#include "rules/abbreviation_rule_editor.h"
#include "service/exchange.h"
#include "service/posix_transport.h"
#include "tests/rules/rule_fixtures.h"
#include "tests/support/list_host.h"
#include "tests/support/recording_status_log.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/temp_database.h"
#include "tests/sync/sync_fixtures.h"
#include "tests/viewer/viewer_fixtures.h"

namespace mirvaly {
namespace {

using namespace std::chrono_literals;
using test::RecordedPrompt;
using Strings = std::vector<std::string>;

// The exact warning and caption the restore must ask before anything else. The restore helper
// compares the first recorded prompt against them.
const char* const kQuestion =
    "Внимание при восстановлении созданные вами макросы сокращенного варианта будут удалены !!!";
const char* const kQuestionCaption = "Восстановить стандартные макросы сокращеного варианта?";

// Members are built in declaration order. The exchange needs transport and prompts, and the editor
// needs db, prompts, record and exchange, so the editor has to come last.
class AbbreviationRestoreTest : public ::testing::Test {
protected:
    // Two user rules are committed and their stored form is kept in userRules. Every test that
    // expects no change compares the store against that copy.
    AbbreviationRestoreTest() {
        transport.setConnectTimeout(5s);
        transport.setReceiveTimeout(10s);
        record.ProgVersion = "17";
        record.SubscriberId = "demo";
        test::addSokr(db.db(), 1, "моё правило", "мой тип", "0", "0");
        test::addSokr(db.db(), 2, "второе", "", "2", "N");
        db->commit();
        userRules = stored();
        editor.show();
    }

    Strings stored() { return test::storedSokr(db.db()); }
    // Queues one answer and runs the restore. It then checks that the first prompt was the yes/no
    // warning. A failing ASSERT here returns only from this helper, not from the test.
    void restore(PromptAnswer answer) {
        prompts.answers = {answer};
        editor.restore();
        ASSERT_FALSE(prompts.recorded.empty());
        EXPECT_EQ(prompts.recorded[0].kind, RecordedPrompt::Kind::YesNo);
        EXPECT_EQ(prompts.recorded[0].text, cp(kQuestion));
        EXPECT_EQ(prompts.recorded[0].caption, cp(kQuestionCaption));
    }

    test::TempDatabase db;
    test::ScriptedPrompts prompts;
    PosixTransport transport;
    // Empty unless a test sets it. The exchange calls it while it waits for the reply.
    std::function<void()> pumpDuringExchange;
    Exchange exchange{transport, prompts, [this] {
                          if (pumpDuringExchange)
                              pumpDuringExchange();
                      }};
    TConnectHTTP record;
    // Counted by the editor's callback. The tests show it runs once when the question is answered
    // Yes and not at all on No.
    int pumpsBefore = 0;
    AbbreviationRuleEditor editor{
        {db.db(), prompts, {record, [this](TConnectHTTP& c) { return exchange(c); }}, [this] {
             ++pumpsBefore;
         }}};
    Strings userRules;
};

TEST_F(AbbreviationRestoreTest, TheReferenceServiceReplacesTheRulesAndTheyAreCommitted) {
    test::ReferenceServiceRunner service;
    record.Host = service.host();
    // The cursor is placed on row 1; after the re-read, the test expects it on row 2.
    editor.moveTo(1);
    restore(PromptAnswer::Yes);
    // A successful restore adds no message: the only prompt recorded is the question itself.
    EXPECT_EQ(prompts.recorded.size(), 1u);  // the question alone
    EXPECT_EQ(pumpsBefore, 1);
    EXPECT_EQ(record.RequestName, "sokr");
    EXPECT_EQ(record.DKey, "");

    // If the restore had left anything uncommitted, this rollback would bring the user's rules
    // back.
    db->rollback();  // the restore committed: nothing of it is undone
    const Strings rules = stored();
    ASSERT_GE(rules.size(), 20u);
    EXPECT_EQ(rules.front(), "1|Х/ф|Х/ф|0|0");
    EXPECT_EQ(std::count(rules.begin(), rules.end(), userRules[0]), 0);
    // The list read again as the refresh does: one row further on.
    EXPECT_EQ(editor.rows().rowCount(), static_cast<int>(rules.size()));
    EXPECT_EQ(editor.currentRow(), 2);
}

TEST_F(AbbreviationRestoreTest, NoServiceLeavesTheRulesAndSaysSo) {
    // Nothing listens on port 1 of the loopback address, so the connection fails. The user is
    // informed with a topmost message, and the store is left alone.
    record.Host = "127.0.0.1:1";
    restore(PromptAnswer::Yes);
    ASSERT_EQ(prompts.recorded.size(), 2u);
    const RecordedPrompt& message = prompts.recorded[1];
    EXPECT_EQ(message.kind, RecordedPrompt::Kind::Inform);
    EXPECT_EQ(message.text, test::noConnectionText("127.0.0.1:1"));
    EXPECT_EQ(message.caption, cp("Нет соединения с сервером!"));
    EXPECT_TRUE(message.topmost);
    EXPECT_EQ(stored(), userRules);
}

TEST_F(AbbreviationRestoreTest, AnsweredNoAsksNothingOfTheService) {
    test::ScriptedService service;
    record.Host = service.primary();
    restore(PromptAnswer::No);
    EXPECT_TRUE(service.requests().empty());
    EXPECT_EQ(pumpsBefore, 0);
    EXPECT_EQ(stored(), userRules);
}

TEST_F(AbbreviationRestoreTest, ARejectedScriptIsUndoneWhole) {
    test::ScriptedService service;
    // The second INSERT leaves FIND_TYPE NULL. The test expects the database to reject it and the
    // error to name the column.
    service.set(
        "sokr",
        test::Answer("\r\nDELETE FROM SOKR;\r\nINSERT INTO SOKR (FIND_TYPE, PRIOR) VALUES "
                     "('A', 1);\r\nINSERT INTO SOKR (FIND_TYPE, PRIOR) VALUES (NULL, 2);\r\n"));
    record.Host = service.primary();
    restore(PromptAnswer::Yes);
    EXPECT_EQ(service.requests(), Strings{"sokr:"});
    ASSERT_EQ(prompts.recorded.size(), 2u);
    EXPECT_EQ(prompts.recorded[1].kind, RecordedPrompt::Kind::Error);
    EXPECT_NE(prompts.recorded[1].text.find("FIND_TYPE"), std::string::npos);
    // The DELETE that ran before the failing INSERT is undone too: the store and the list still
    // hold both user rules.
    EXPECT_EQ(stored(), userRules);
    EXPECT_EQ(editor.rows().rowCount(), 2);
}

// The service has no answer set for "sokr". The request is still made once, and no prompt follows
// the question.
TEST_F(AbbreviationRestoreTest, AnEmptyReplyChangesNothing) {
    test::ScriptedService service;
    record.Host = service.primary();
    restore(PromptAnswer::Yes);
    EXPECT_EQ(service.requests(), Strings{"sokr:"});
    EXPECT_EQ(prompts.recorded.size(), 1u);
    EXPECT_EQ(stored(), userRules);
}

// The exchange keeps the window's events flowing; whatever the person does
// meanwhile is refused, and the restore then goes through.
TEST_F(AbbreviationRestoreTest, CommandsAreRefusedWhileTheServiceIsAsked) {
    test::ScriptedService service;
    // The reply is delayed 300 ms, so the exchange calls the pump several times while it waits.
    service.set("sokr", test::Answer(cp("\r\nDELETE FROM SOKR;\r\nINSERT INTO SOKR (FIND_TYPE, "
                                        "PRIOR) VALUES ('стандарт', 1);\r\n"),
                                     "", false, 300ms));
    record.Host = service.primary();
    int pumps = 0;
    // Every command tried during the wait must fail. The nested restore even has a Yes queued, yet
    // the recorded prompt count stays at one.
    pumpDuringExchange = [&] {
        ++pumps;
        EXPECT_TRUE(editor.busy());
        editor.deleteCurrent();
        editor.insertRule();
        EXPECT_FALSE(editor.editCell(editor.currentRow(), kSokrFindType, "x"));
        prompts.answers.push_back(PromptAnswer::Yes);
        editor.restore();  // a second restore is not even asked
    };
    restore(PromptAnswer::Yes);
    EXPECT_GT(pumps, 3);
    EXPECT_FALSE(editor.busy());
    EXPECT_EQ(service.requests(), Strings{"sokr:"});
    EXPECT_EQ(stored(), Strings{"1|стандарт|~|~|0"});
    EXPECT_EQ(prompts.recorded.size(), 1u);
}

// The program's wiring: the restore asks over the refresh's one record with
// the settings copied in (nothing is in it before the first refresh), and an
// exchange asked for while a refresh runs is refused without touching the
// record the refresh is using.
TEST(RestoreThroughTheProgramsController, CopiesTheSettingsAndWaitsForNoRefresh) {
    test::TempDatabase db;
    test::ScriptedPrompts prompts;
    test::RecordingStatusLog status;
    test::ListHost listHost(db.db(), status);
    test::ScriptedService service;
    service.set("sokr", test::Answer(cp("\r\nDELETE FROM SOKR;\r\nINSERT INTO SOKR (FIND_TYPE, "
                                        "PRIOR) VALUES ('стандарт', 1);\r\n")));
    // The login reply is delayed 150 ms, so the pump is certain to run while the refresh is still
    // going.
    service.set("login", test::Answer("", "", false, 150ms));
    AppSettings settings;
    settings.primaryHost = service.primary();
    settings.alternateHost = service.alternate();
    settings.connection.host = service.primary();
    settings.connection.progVersion = "17";
    // Null until the controller exists, so the pump does nothing while the controller is being
    // constructed.
    ServiceRefreshController* running = nullptr;
    int refusedDuringRefresh = 0;
    const auto pump = [&] {
        if (!running || !running->flow().running())
            return;
        const std::string host = running->connection().Host;
        const std::string request = running->connection().RequestName;
        // An exchange asked for during the refresh returns -1. The host and request name of the
        // refresh's record must be the same afterwards.
        if (running->exchangeOutsideRefresh(running->connection()) == -1)
            ++refusedDuringRefresh;
        EXPECT_EQ(running->connection().Host, host);
        EXPECT_EQ(running->connection().RequestName, request);
    };
    ServiceRefreshController controller(settings, db.db(), listHost, prompts, "/opt/Mirvaly",
                                        {pump, {}});
    running = &controller;
    AbbreviationRuleEditor editor{
        {db.db(), prompts, {controller.connection(), [&](TConnectHTTP& c) {
                                return controller.exchangeOutsideRefresh(c);
                            }}}};
    editor.show();
    prompts.answers = {PromptAnswer::Yes};
    editor.restore();
    EXPECT_EQ(service.requests(), Strings{"sokr:"});
    // Before any refresh, the restore already used the primary host taken from the settings.
    EXPECT_EQ(controller.connection().Host, service.primary());
    EXPECT_EQ(test::storedSokr(db.db()), Strings{"1|стандарт|~|~|0"});

    controller.refresh();  // to the alternate host; SOKR is short, so "sokr" again
    EXPECT_GT(refusedDuringRefresh, 0);
    EXPECT_EQ(service.requests(), (Strings{"sokr:", "login:", "sokr:"}));
    // The refresh moved to the alternate host and wrote that choice back into the settings.
    EXPECT_EQ(settings.connection.host, service.alternate());

    TConnectHTTP another;
    // A record other than the controller's own is refused, even after the refresh has returned,
    // and no fourth request reaches the service.
    EXPECT_EQ(controller.exchangeOutsideRefresh(another), -1);
    EXPECT_EQ(service.requests().size(), 3u);
}

}  // namespace
}  // namespace mirvaly
