// The refresh in the main window: the real window and controller over a
// store in a temporary folder and a scripted service on loopback, the event
// loop run offscreen. The timers, the button and the menu items reach the
// flow as in the program.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QToolButton>
#include <chrono>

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

    // The reset from the settings menu empties the list.
    auto* reset = window.findChild<QAction*>(QStringLiteral("Reset1"));
    ASSERT_NE(reset, nullptr);
    reset->trigger();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(db->query("select count(*) from PROGRAM").rows[0][0].asInteger(), 0);
}

// Closing the window while a refresh waits for a service that trickles: the
// refresh is cancelled at once, what it fetched is committed, and the store
// is closed only once the refresh has ended.
TEST_F(RefreshWindowTest, ClosingDuringARefreshCancelsItAndClosesAfterIt) {
    window.autoCheckTimer()->stop();
    service.set("login", Answer(programmeRow(1, "07.12.2026", "A", "TXT") +
                                programmeRow(2, "07.12.2026", "B", "TXT")));
    service.set("getprogram:1", Answer("text"));
    service.set("getprogram:2", Answer::trickling(std::string(1000, 'x'), 200ms));
    int closed = 0;
    bool runningWhenClosed = true;
    window.setCloseHandler([&] {
        ++closed;
        runningWhenClosed = controller.flow().running();
    });
    window.show();
    QTimer closer;
    closer.setInterval(50);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (controller.connection().DKey == "2" && controller.connection().ExchangeRunning) {
            closer.stop();
            window.close();
        }
    });
    closer.start();

    const auto start = std::chrono::steady_clock::now();
    controller.refresh();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);  // not the 200 s of trickling
    EXPECT_EQ(closed, 0);
    ASSERT_TRUE(spinUntil([&] { return closed > 0; }));

    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(runningWhenClosed);
    EXPECT_EQ(service.requests(),
              (std::vector<std::string>{"login:", "getprogram:1", "getprogram:2"}));
    db->rollback();  // what the refresh kept is committed
    const QueryResult rows = db->query("select STATUS from PROGRAM order by DATEKEY");
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0][0].asText(), cp("Новая загрузка!"));
    EXPECT_TRUE(rows.rows[1][0].isNull());
}

}  // namespace
}  // namespace mirvaly
