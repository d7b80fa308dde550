// Termination signals: in this process, where a raised signal must become a
// call in the event loop, and in a real Mirvaly started on a store of its
// own, which must end through its close step when it is signalled.

#include <unistd.h>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QtTest>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/termination_signals.h"
#include "common/codec.h"
#include "common/qsettings_config_store.h"
#include "store/schema.h"
#include "tests/support/programme_inserters.h"
#include "tests/support/temp_folder.h"
#include "tests/sync/sync_fixtures.h"

using namespace mirvaly;
using namespace mirvaly::test;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

int g_markerCalls = 0;
extern "C" void markerHandler(int) {
    ++g_markerCalls;
}

// Whether the process catches `signal` (its SigCgt mask in /proc).
bool catches(qint64 pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return mask & (1ULL << (signal - 1));
        }
    }
    return false;
}

// A copy of Mirvaly under a name of its own, so that no other Mirvaly running
// on this machine counts as a second instance.
std::string copyOfTheProgram(const TempFolder& folder) {
    static int run = 0;
    const std::string program =
        folder / ("mirvaly-signal-test-" + std::to_string(getpid()) + "-" + std::to_string(++run));
    fs::copy_file(MIRVALY_EXECUTABLE, program);
    return program;
}

void addSignalRows() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// Starts `program` in `folder`, its configuration in folder/xdg, on the X
// display `display` or, without one, offscreen.
void startProgram(QProcess& child, const std::string& program, const TempFolder& folder,
                  const QString& display = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", display.isEmpty() ? "offscreen" : "xcb");
    if (!display.isEmpty())
        env.insert("DISPLAY", display);
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(folder / "xdg"));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(QString::fromStdString(folder.path()));
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QString::fromStdString(program), {});
}

// A virtual X display of its own, for a real window that a test can type
// into with xdotool; ready() is false where Xvfb or xdotool is missing.
class VirtualDisplay {
public:
    VirtualDisplay() {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
            QStandardPaths::findExecutable("xdotool").isEmpty())
            return;
        // A number of its own, away from the displays other programs on this
        // machine start (xvfb-run takes 99 and up).
        static int next = 200 + getpid() % 500;
        for (int tries = 0; tries < 20; ++tries) {
            const int n = next++;
            if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            m_server.start("Xvfb", {":" + QString::number(n), "-noreset", "-nolisten", "tcp",
                                    "-screen", "0", "1024x768x24"});
            if (!m_server.waitForStarted(10000))
                return;
            // Ready once a client gets an answer from it; -noreset keeps the
            // server from starting over when that client leaves.
            m_name = ":" + QString::number(n);
            for (int wait = 0; wait < 100 && m_server.state() == QProcess::Running; ++wait) {
                if (xdotoolSucceeds({"getdisplaygeometry"}))
                    return;
                QTest::qWait(50);
            }
            m_name.clear();
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
    ~VirtualDisplay() {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    bool ready() const { return m_name.size() > 1; }
    const QString& name() const { return m_name; }

    // The first window whose title contains `title`, or 0.
    qint64 findWindow(const QString& title) const {
        const QString out = xdotool({"search", "--name", title}).trimmed();
        return out.isEmpty() ? 0 : out.section('\n', 0, 0).toLongLong();
    }
    // Focuses the window and presses a key there.
    void pressKey(qint64 window, const QString& key) const {
        xdotool({"windowfocus", "--sync", QString::number(window), "key", key});
    }

private:
    QString xdotool(const QStringList& arguments) const {
        QProcess tool;
        runXdotool(tool, arguments);
        return QString::fromUtf8(tool.readAllStandardOutput());
    }
    bool xdotoolSucceeds(const QStringList& arguments) const {
        QProcess tool;
        runXdotool(tool, arguments);
        return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }
    void runXdotool(QProcess& tool, const QStringList& arguments) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_name);
        tool.setProcessEnvironment(env);
        tool.setStandardErrorFile(QProcess::nullDevice());
        tool.start("xdotool", arguments);
        tool.waitForFinished(10000);
    }

    QProcess m_server;
    QString m_name;
};

}  // namespace

class TerminationTest : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase() { shutdownDatabaseEngine(); }

    void signalBecomesACallInTheEventLoop_data() { addSignalRows(); }

    void signalBecomesACallInTheEventLoop() {
        QFETCH(int, signal);
        struct sigaction marker {
        }, previous{};
        marker.sa_handler = markerHandler;
        sigemptyset(&marker.sa_mask);
        sigaction(signal, &marker, &previous);
        g_markerCalls = 0;
        {
            std::vector<int> received;
            TerminationSignals handlers([&](int s) { received.push_back(s); });
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, TerminationSignals([](int) {}));
            raise(signal);
            // Not in the handler itself: only once the event loop runs.
            QVERIFY(received.empty());
            QTRY_COMPARE(received, std::vector<int>{signal});
            QCOMPARE(g_markerCalls, 0);
        }
        // The handler that was there before comes back.
        raise(signal);
        QCOMPARE(g_markerCalls, 1);
        sigaction(signal, &previous, nullptr);
    }

    void signalledProgramEndsThroughItsCloseStep_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("waitMs");
        QTest::newRow("SIGTERM") << SIGTERM << 0;
        QTest::newRow("SIGINT") << SIGINT << 0;
        QTest::newRow("SIGHUP") << SIGHUP << 0;
        // Two seconds in, the start-up prompt's question is open.
        QTest::newRow("SIGTERM with the start-up question open") << SIGTERM << 2000;
    }

    void signalledProgramEndsThroughItsCloseStep() {
        QFETCH(int, signal);
        QFETCH(int, waitMs);
        TempFolder folder;
        createStore(folder / "OSL.gdb")->close();
        const std::string program = copyOfTheProgram(folder);

        QProcess child;
        startProgram(child, program, folder);
        QVERIFY(child.waitForStarted(10000));
        // The engine catches SIGTERM too, but nothing before Mirvaly's own
        // handlers catches SIGHUP.
        QTRY_VERIFY_WITH_TIMEOUT(
            catches(child.processId(), SIGHUP) || child.state() == QProcess::NotRunning, 30000);
        QCOMPARE(child.state(), QProcess::Running);
        if (waitMs)
            QTest::qWait(waitMs);
        ::kill(static_cast<pid_t>(child.processId()), signal);
        const bool finished = child.waitForFinished(30000);
        if (!finished) {
            child.kill();
            child.waitForFinished(5000);
        }
        QVERIFY2(finished, "still running after the signal");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        // The close step wrote the configuration, which did not exist before.
        QSettingsConfigStore written(QString::fromStdString(folder / "xdg/Ostrelo.conf"));
        QCOMPARE(written.readString("FileFormat"), std::optional<std::string>("0"));
        QCOMPARE(written.readInteger("ShiftTimeAuto"), std::optional<int>(1));
        QCOMPARE(written.readInteger("FindNewTv"), std::optional<int>(0));
    }

    void signalDuringAStalledExchangeEndsAtOnce_data() { addSignalRows(); }

    // A real Mirvaly in a refresh whose service trickles a byte every half
    // second: the signal cancels the exchange, the program ends at once
    // through its close step, and the programme fetched before is committed.
    void signalDuringAStalledExchangeEndsAtOnce() {
        QFETCH(int, signal);
        VirtualDisplay display;
        if (!display.ready())
            QSKIP("needs Xvfb and xdotool to answer the start-up question in a real window");
        ScriptedService service;
        service.set("login", {programmeRow(1, "07.12.2026", "A", "TXT") +
                              programmeRow(2, "07.12.2026", "B", "TXT")});
        service.set("sokr", {"\r\nINSERT INTO SOKR (FIND_TYPE, PRIOR) VALUES ('a', 1);\r\n"
                             "INSERT INTO SOKR (FIND_TYPE, PRIOR) VALUES ('b', 2);\r\n"
                             "INSERT INTO SOKR (FIND_TYPE, PRIOR) VALUES ('c', 3);\r\n"});
        service.set("getprogram:1", {"first"});
        service.set("getprogram:2", Answer::trickling(std::string(5000, 'x'), 500ms));

        TempFolder folder;
        createStore(folder / "OSL.gdb")->close();
        const std::string program = copyOfTheProgram(folder);
        {
            QSettingsConfigStore config(QString::fromStdString(folder / "xdg/Ostrelo.conf"));
            config.writeString("ServiceHost1", service.primary());
            config.writeString("ServiceHost2", service.primary());
            config.flush();
        }
        QProcess child;
        startProgram(child, program, folder, display.name());
        QVERIFY(child.waitForStarted(10000));

        // Yes to the start-up question; the sokr rules' box is answered too.
        const QString question = QString::fromUtf8("Обновление данных.");
        QTRY_VERIFY_WITH_TIMEOUT(display.findWindow(question) != 0, 30000);
        display.pressKey(display.findWindow(question), "Return");
        const QString rules = QString::fromUtf8("Восстановлена пустая таблица данных!");
        QTRY_VERIFY_WITH_TIMEOUT(display.findWindow(rules) != 0, 30000);
        display.pressKey(display.findWindow(rules), "Return");
        const auto asked = [&] {
            const auto r = service.requests();
            return std::find(r.begin(), r.end(), "getprogram:2") != r.end();
        };
        QTRY_VERIFY_WITH_TIMEOUT(asked(), 30000);
        QTest::qWait(1000);  // a few bytes have trickled in
        QCOMPARE(child.state(), QProcess::Running);

        QElapsedTimer sinceSignal;
        sinceSignal.start();
        ::kill(static_cast<pid_t>(child.processId()), signal);
        const bool finished = child.waitForFinished(30000);
        const qint64 tookMs = sinceSignal.elapsed();
        if (!finished) {
            child.kill();
            child.waitForFinished(5000);
        }
        QVERIFY2(finished, "still running after the signal");
        qInfo("ended %lld ms after the signal", static_cast<long long>(tookMs));
        // At once, not when the service is done trickling (40 minutes here);
        // a generous bound for a loaded machine.
        QVERIFY2(tookMs < 5000, qPrintable(QString("took %1 ms").arg(tookMs)));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        auto store = Database::open(folder / "OSL.gdb");
        const QueryResult rows =
            store->query("select DATEKEY, STATUS from PROGRAM order by DATEKEY");
        QCOMPARE(rows.rows.size(), size_t(2));
        QCOMPARE(rows.rows[0][1].asText(), cp("Новая загрузка!"));
        QVERIFY(rows.rows[1][1].isNull());
        store->close();
    }
};

QTEST_GUILESS_MAIN(TerminationTest)
#include "termination_test.moc"
