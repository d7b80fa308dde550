#include "app/application_run.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <utility>

#include "app/application_shell.h"
#include "app/list_viewer_host.h"
#include "app/marked_export_controller.h"
#include "app/service_refresh_controller.h"
#include "app/termination_signals.h"
#include "app/viewer_window_launcher.h"
#include "common/keyboard_layout.h"
#include "common/qprocess_program_launcher.h"
#include "common/qsettings_config_store.h"
#include "common/qt_platform.h"
#include "rules/rule_editor_windows.h"
#include "store/database.h"
#include "sync/connection_settings_dialog.h"
#include "sync/connection_settings_flow.h"
#include "viewer/viewer_window.h"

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

// N4: the connection settings dialog, modal.
class ModalDialogOpener : public ConnectionSettingsLauncher {
public:
    explicit ModalDialogOpener(QDialog& dialog) : m_dialog(dialog) {}
    void showConnectionSettings() override { m_dialog.exec(); }

private:
    QDialog& m_dialog;
};

}  // namespace

int runApplication(MessageBoxPrompts& prompts, const ApplicationRun& run) {
    QSettingsConfigStore config;
    auto processes = systemProcessList();
    QProcessProgramLauncher launcher;
    auto store = embeddedStoreOpener();
    ApplicationShell shell({
        run.executablePath,
        config,
        *processes,
        launcher,
        prompts,
        *store,
        {},
    });
    if (!shell.construct() || !shell.show())
        return shell.exitCode();

    Database& database = *shell.database();
    ProgrammeListWindow mainWindow(shell.settings(), database, prompts);
    prompts.setParentWidget(&mainWindow);

    // The viewer lives as long as the main window; it reads the list's date,
    // the ShiftTime tick and the format, and re-reads the list when it closes.
    auto layout = systemKeyboardLayout();
    ListViewerHost viewerHost(mainWindow, shell.settings(), shell.isHandOff());
    ViewerWindow viewer(database, prompts, *layout, viewerHost, &mainWindow);
    ViewerWindowLauncher viewerLauncher(viewer);
    mainWindow.setViewerLauncher(&viewerLauncher);
    MarkedExportController exporter(mainWindow, database, shell.settings(), prompts,
                                    run.workingDirectory);
    mainWindow.setExportController(&exporter);

    // Closing the main window ends the application, whatever else is open:
    // a gluing view open beside it goes through its own close step first.
    mainWindow.setCloseHandler([&] {
        if (viewer.isVisible())
            viewer.close();
        shell.close();
        QCoreApplication::exit(0);
    });
    // The self-update and the connection settings end the application by
    // closing the main window as the person would, once the handler that
    // asked for it has returned.
    auto endApplication = [&mainWindow] {
        QTimer::singleShot(0, &mainWindow, [&mainWindow] { mainWindow.close(); });
    };
    ServiceRefreshController refresh(shell.settings(), database, mainWindow, prompts,
                                     shell.executablePath(),
                                     {pumpQtEvents, localeShortDate, &launcher, endApplication});
    mainWindow.setRefreshController(&refresh);
    ConnectionSettingsFlow connectionSettings(
        {shell.settings(), shell.config(), prompts, endApplication});
    ConnectionSettingsDialog connectionDialog(connectionSettings, &mainWindow);
    ModalDialogOpener openConnectionSettings(connectionDialog);
    mainWindow.setConnectionSettingsLauncher(&openConnectionSettings);
    // The rule editors, opened from the viewer's menu through
    // ViewerWindow::setRuleEditorLauncher; "sokr" goes over the refresh's
    // connection record.
    RuleEditorWindows ruleEditors(
        database, prompts,
        {refresh.connection(),
         [&refresh](TConnectHTTP& c) { return refresh.exchangeOutsideRefresh(c); }},
        pumpQtEvents, shell.isHandOff());
    viewer.setRuleEditorLauncher(&ruleEditors);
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
