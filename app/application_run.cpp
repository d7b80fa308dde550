#include "app/application_run.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <utility>

#include "app/application_shell.h"
#include "app/service_refresh_controller.h"
#include "app/termination_signals.h"
#include "common/qprocess_program_launcher.h"
#include "common/qsettings_config_store.h"
#include "common/qt_platform.h"

namespace mirvaly {
namespace {

// Calls `shown` once, from the loop, after the first paint of the window it
// watches (the paint itself finishes first).
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<void()> shown) : m_shown(std::move(shown)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_shown) {
            QTimer::singleShot(0, this, std::exchange(m_shown, nullptr));
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    std::function<void()> m_shown;
};

}  // namespace

int runApplication(MessageBoxPrompts& prompts, const ApplicationRun& run) {
    QSettingsConfigStore config;
    auto processes = systemProcessList();
    QProcessProgramLauncher launcher;
    auto store = embeddedStoreOpener();
    ApplicationShell shell({
        run.executablePath,
        run.workingDirectory,
        config,
        *processes,
        launcher,
        prompts,
        *store,
        {},
    });
    if (!shell.construct() || !shell.show())
        return 0;

    ProgrammeListWindow mainWindow(shell.settings(), *shell.database(), prompts);
    prompts.setParentWidget(&mainWindow);
    // Closing the main window ends the application, whatever else is open.
    mainWindow.setCloseHandler([&] {
        shell.close();
        QCoreApplication::exit(0);
    });
    ServiceRefreshController refresh(shell.settings(), *shell.database(), mainWindow, prompts,
                                     shell.executablePath(), {pumpQtEvents, localeShortDate});
    mainWindow.setRefreshController(&refresh);
    // The store is open, so the engine's own signal handlers are in place and
    // these replace them: a termination signal closes the window instead.
    TerminationSignals termination([&](int) { mainWindow.closeOnTermination(); });
    FirstPaint firstPaint([&] { run.onShown(mainWindow); });
    if (run.onShown)
        mainWindow.installEventFilter(&firstPaint);
    mainWindow.start();
    mainWindow.show();
    int result = QCoreApplication::exec();
    prompts.setParentWidget(nullptr);
    shell.close();
    return result;
}

}  // namespace mirvaly
