// The refresh in the main window: the real window and controller over a
// store in a temporary folder and a scripted service on loopback, the event
// loop run offscreen. The timers, the button, the menu items, "Прервать", Esc
// and closing the window reach the flow as in the program.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <functional>

#include "app/programme_list_window.h"
#include "app/service_refresh_controller.h"
#include "common/codec.h"
#include "common/qt_platform.h"
#include "programmes/status_highlight.h"
#include "tests/support/programme_inserters.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/temp_database.h"
#include "tests/sync/sync_fixtures.h"

namespace mirvaly {
namespace {

using namespace std::chrono_literals;
using test::Answer;
using test::programmeRow;

AppSettings settingsFor(const test::ScriptedService& service) {
    AppSettings s;
    s.primaryHost = service.primary();
    s.alternateHost = service.alternate();
    s.connection.host = s.primaryHost;
    s.connection.subscriberId = "demo";
    s.findNewTv = true;
    return s;
}

using Clock = std::chrono::steady_clock;

// Runs `act` from the event loop that the refresh pumps, once `ready` holds.
void whenReady(std::function<bool()> ready, std::function<void()> act) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, ready, act] {
        if (!ready())
            return;
        poll->stop();
        poll->deleteLater();
        act();
    });
    poll->start();
}

// Runs the event loop until `done` holds or the time is up.
template <typename Done>
bool spinUntil(Done done, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class RefreshWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "refresh_window_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }

    RefreshWindowTest()
        : settings(settingsFor(service)),
          window(settings, db.db(), prompts),
          controller(settings, db.db(), window, prompts, "/opt/mirvaly/Mirvaly",
                     {pumpQtEvents, localeShortDate}) {
        controller.transport().setConnectTimeout(2s);
        controller.transport().setReceiveTimeout(5s);
        window.setRefreshController(&controller);
        window.start();
        window.startupTimer()->stop();  // no question in these tests
        // Three rules, so that no refresh asks for the standard ones.
        for (int i = 1; i <= 3; ++i)
            db->execute("INSERT INTO SOKR (FIND_TYPE, PRIOR) VALUES ('r', 1)");
        db->commit();
    }

    std::vector<std::string> statusLines() {
        std::vector<std::string> lines;
        auto* box = window.findChild<QComboBox*>(QStringLiteral("StatusBox"));
        for (int i = 0; box && i < box->count(); ++i)
            lines.push_back(box->itemText(i).toStdString());
        return lines;
    }

    test::TempDatabase db;
    test::ScriptedService service;
    test::ScriptedPrompts prompts;
    AppSettings settings;
    ProgrammeListWindow window;
    ServiceRefreshController controller;
};

TEST_F(RefreshWindowTest, AutoCheckRunsAgainAfterAFailedRefresh) {
    service.set("login", Answer("", "", true));
    QTimer* timer = window.autoCheckTimer();
    ASSERT_TRUE(timer->isActive());
    timer->setInterval(30);
    timer->start();

    ASSERT_TRUE(spinUntil([&] { return !prompts.recorded.empty(); }));
    EXPECT_TRUE(timer->isActive());
    // Both hosts were tried before the person was told: the message and the
    // settings name the one tried last.
    EXPECT_EQ(service.requests(), (std::vector<std::string>{"login:", "login:"}));
    EXPECT_EQ(prompts.recorded[0].text, test::noConnectionText(service.primary()));
    EXPECT_EQ(settings.connection.host, service.primary());  // the settings follow the switch

    // The restarted timer checks again, on both hosts.
    ASSERT_TRUE(spinUntil([&] { return prompts.recorded.size() >= 2; }));
    timer->stop();
    EXPECT_GE(service.requests().size(), 4u);
    EXPECT_EQ(prompts.recorded.at(1).text, test::noConnectionText(service.primary()));
}

TEST_F(RefreshWindowTest, ButtonDuringARefreshIsRefusedAndTheListShowsTheNewProgramme) {
    window.autoCheckTimer()->stop();
    service.set("login", Answer(programmeRow(1, "07.12.2026", cp("Первый"), "TXT")));
    service.set("getprogram:1", Answer("text"));
    auto* button = window.findChild<QToolButton*>(QStringLiteral("SpeedButton1"));
    ASSERT_NE(button, nullptr);
    // Delivered by the refresh's own first pump.
    QTimer::singleShot(0, button, [button] { button->click(); });

    button->click();

    EXPECT_EQ(service.requests(), (std::vector<std::string>{"login:", "getprogram:1"}));
    const std::vector<std::string> lines = statusLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Обновление уже выполняется."), lines.end());
    EXPECT_EQ(lines.back(), "Всего загружено: 1 новых программ.");
    ProgrammeList& list = window.programmeList();
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_TRUE(statusHighlight(list.displayText(0, "STATUS")).highlighted);
    EXPECT_EQ(window.windowTitle().toStdString(),
              "Телепрограммы v. 17.0 | Используется сервер: " + service.alternate() + " порт 80.");
    EXPECT_TRUE(prompts.recorded.empty());

    // The reset from the settings menu, once confirmed, empties the list.
    auto* reset = window.findChild<QAction*>(QStringLiteral("Reset1"));
    ASSERT_NE(reset, nullptr);
    prompts.answers.push_back(PromptAnswer::Yes);
    reset->trigger();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(db->query("select count(*) from PROGRAM").rows[0][0].asInteger(), 0);
}

// The reset asks first; No keeps every programme with its marks and time
// zones, Yes removes them and says so in the status box.
TEST_F(RefreshWindowTest, ResetAsksFirstAndNoKeepsEverything) {
    window.autoCheckTimer()->stop();
    test::addProgramme(
        db.db(), test::ProgrammeRow(10).withDate({2026, 12, 7}).withStatus("Выгружен в файл."));
    test::addProgramme(db.db(), test::ProgrammeRow(20)
                                    .withDate({2026, 12, 7})
                                    .withChannel("Второй")
                                    .withStatus("Просмотрен."));
    test::addItems(db.db(), 20,
                   {{{2026, 12, 7}, "06.00", "a", "", ""},
                    {{2026, 12, 7}, "07.00", "b", "", ""},
                    {{2026, 12, 7}, "08.00", "c", "", ""}});
    db->execute("update PROGRAM set SHIFTTIME = 2 where DATEKEY = 20");
    db->commit();
    window.refilter();
    auto* reset = window.findChild<QAction*>(QStringLiteral("Reset1"));
    ASSERT_NE(reset, nullptr);

    prompts.answers.push_back(PromptAnswer::No);
    reset->trigger();
    ASSERT_EQ(prompts.recorded.size(), 1u);
    const test::RecordedPrompt& question = prompts.recorded[0];
    EXPECT_EQ(question.kind, test::RecordedPrompt::Kind::YesNo);
    EXPECT_EQ(question.text, cp("Удалить все программы из базы? Их можно будет загрузить снова, "
                                "но отметки и часовые пояса будут потеряны."));
    EXPECT_EQ(question.icon, PromptIcon::Question);
    EXPECT_TRUE(question.defaultNo);
    EXPECT_EQ(window.programmeList().rowCount(), 2);
    db->rollback();  // what is kept is committed, not only pending
    db->startTransaction();
    EXPECT_EQ(db->query("select count(*) from PROGRAM").rows[0][0].asInteger(), 2);
    EXPECT_EQ(db->query("select count(*) from P").rows[0][0].asInteger(), 3);
    EXPECT_EQ(db->query("select SHIFTTIME from PROGRAM where DATEKEY = 20").rows[0][0],
              Value::integer(2));
    EXPECT_TRUE(statusLines().empty());

    prompts.answers.push_back(PromptAnswer::Yes);
    reset->trigger();
    EXPECT_EQ(window.programmeList().rowCount(), 0);
    EXPECT_EQ(db->query("select count(*) from PROGRAM").rows[0][0].asInteger(), 0);
    EXPECT_EQ(statusLines(), std::vector<std::string>{"Все программы удалены из базы."});
}

// "Прервать" while the service holds back the second programme: the refresh
// ends at once, the first programme stays fetched and committed, the others
// keep their null status, and the list is re-read.
TEST_F(RefreshWindowTest, CancelDuringTheFetchKeepsWhatWasFetched) {
    window.autoCheckTimer()->stop();
    service.set("login", Answer(programmeRow(1, "07.12.2026", "A", "TXT") +
                                programmeRow(2, "07.12.2026", "B", "TXT") +
                                programmeRow(3, "07.12.2026", "C", "TXT")));
    service.set("getprogram:1", Answer("text of A"));
    service.set("getprogram:2", Answer("late", "", false, 30s));
    service.set("getprogram:3", Answer("late", "", false, 30s));
    auto* progress = window.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
    auto* cancel = window.findChild<QPushButton*>(QStringLiteral("CancelButton"));
    ASSERT_TRUE(progress && cancel);
    window.show();
    bool busyShown = false;
    Clock::time_point cancelledAt;
    whenReady([&] { return service.requests().size() == 3; },
              [&] {
                  busyShown = progress->isVisible() && cancel->isVisible();
                  cancelledAt = Clock::now();
                  cancel->click();
              });

    window.findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->click();

    EXPECT_LT(Clock::now() - cancelledAt, 1s);
    EXPECT_TRUE(busyShown);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(service.requests(),
              (std::vector<std::string>{"login:", "getprogram:1", "getprogram:2"}));
    const std::vector<std::string> lines = statusLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Всего загружено: 1 новых программ.");
    EXPECT_EQ(lines.back(), "Обновление прервано.");
    EXPECT_TRUE(prompts.recorded.empty());
    EXPECT_EQ(window.programmeList().rowCount(), 3);
    db->rollback();
    db->startTransaction();
    const QueryResult rows =
        db->query("select DATEKEY, STATUS, TEXT from PROGRAM order by DATEKEY");
    ASSERT_EQ(rows.rows.size(), 3u);
    EXPECT_EQ(rows.rows[0][1].asText(), cp("Новая загрузка!"));
    EXPECT_EQ(rows.rows[0][2].asText(), "text of A");
    EXPECT_TRUE(rows.rows[1][1].isNull());
    EXPECT_TRUE(rows.rows[2][1].isNull());
}

// Esc while the service holds back the answer to "login": the busy figure
// shows from that first exchange, and Esc ends the refresh at once without a
// message; a cancel with nothing running reaches no later refresh.
TEST_F(RefreshWindowTest, EscDuringTheLoginEndsTheRefreshAtOnce) {
    window.autoCheckTimer()->stop();
    service.set("login", Answer("", "", false, 30s));
    auto* progress = window.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
    ASSERT_NE(progress, nullptr);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    bool busyShown = false;
    Clock::time_point cancelledAt;
    whenReady([&] { return service.requests().size() == 1; },
              [&] {
                  busyShown = progress->isVisible();
                  cancelledAt = Clock::now();
                  QTest::keyClick(window.grid(), Qt::Key_Escape);
              });

    controller.refresh();

    EXPECT_LT(Clock::now() - cancelledAt, 1s);
    EXPECT_TRUE(busyShown);
    EXPECT_FALSE(controller.isBusy());
    EXPECT_TRUE(prompts.recorded.empty());
    EXPECT_EQ(statusLines(), (std::vector<std::string>{"Запрос списка новых поступлений.",
                                                       "Обновление прервано."}));

    controller.cancel();  // nothing runs: dropped
    service.set("login", Answer(programmeRow(1, "07.12.2026", "A", "TXT")));
    service.set("getprogram:1", Answer("text"));
    controller.refresh();
    EXPECT_EQ(statusLines().back(), "Всего загружено: 1 новых программ.");
}

// A failed exchange leaves its line in the status box before the message,
// one per host tried.
TEST_F(RefreshWindowTest, AFailedExchangeLeavesAStatusLine) {
    window.autoCheckTimer()->stop();
    service.set("login", Answer("", "", true));

    controller.refresh();

    ASSERT_EQ(prompts.recorded.size(), 1u);
    EXPECT_EQ(prompts.recorded[0].text, test::noConnectionText(service.primary()));
    EXPECT_EQ(statusLines(),
              (std::vector<std::string>{
                  "Запрос списка новых поступлений.",
                  "Нет ответа от сервера [" + service.alternate() + "] на запрос login.",
                  "Нет ответа от сервера [" + service.primary() + "] на запрос login."}));
}

// Closing the window while the service holds back a programme stops the
// refresh; the window closes within a second, after the refresh has ended
// and with what it fetched committed.
TEST_F(RefreshWindowTest, ClosingDuringARefreshStopsItAndCloses) {
    window.autoCheckTimer()->stop();
    service.set("login", Answer(programmeRow(1, "07.12.2026", "A", "TXT") +
                                programmeRow(2, "07.12.2026", "B", "TXT")));
    service.set("getprogram:1", Answer("text"));
    service.set("getprogram:2", Answer("late", "", false, 30s));
    int closed = 0;
    bool runningWhenClosed = true;
    Clock::time_point closeAsked, closedAt;
    window.setCloseHandler([&] {
        ++closed;
        closedAt = Clock::now();
        runningWhenClosed = controller.flow().running();
    });
    window.show();
    whenReady([&] { return service.requests().size() == 3; },
              [&] {
                  closeAsked = Clock::now();
                  window.close();
              });

    const auto start = std::chrono::steady_clock::now();
    controller.refresh();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);  // not the 200 s of trickling
    EXPECT_EQ(closed, 0);
    ASSERT_TRUE(spinUntil([&] { return closed > 0; }));

    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(runningWhenClosed);
    EXPECT_EQ(service.requests(),
              (std::vector<std::string>{"login:", "getprogram:1", "getprogram:2"}));
    EXPECT_FALSE(window.isVisible());
    EXPECT_LT(closedAt - closeAsked, 1s);
    db->rollback();  // what the refresh kept is committed
    db->startTransaction();
    const QueryResult rows = db->query("select STATUS from PROGRAM order by DATEKEY");
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0][0].asText(), cp("Новая загрузка!"));
    EXPECT_TRUE(rows.rows[1][0].isNull());
}

}  // namespace
}  // namespace mirvaly
