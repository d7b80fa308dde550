#pragma once

// TForm1, the main window: the programme list of one date and variant with
// its status colours, the refresh button, the settings menu and the status
// box. The behaviour lives in ProgrammeList and in the parts that plug in
// through main_window_hooks.h; the window reads its controls, calls them and
// shows the result. Closing it ends the application.
//
// The handlers are named for what they do; each control's objectName is its
// design name (SpeedButton1, RadioGroup1, N6 ...).

#include <QMainWindow>
#include <QSize>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/main_window_hooks.h"
#include "common/app_settings.h"
#include "common/user_prompts.h"
#include "programmes/programme_list.h"
#include "programmes/programme_list_host.h"
#include "store/database.h"

class QAction;
class QActionGroup;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTimer;
class QToolButton;

namespace mirvaly {

class RowTableModel;
class StatusBox;
class StatusBoxLog;

class ProgrammeListWindow : public QMainWindow, public ProgrammeListHost {
    Q_OBJECT
public:
    // `settings`, `database` and `prompts` outlive the window. The format
    // item and the two check marks are set from `settings`; the menu keeps
    // `settings` up to date from then on.
    ProgrammeListWindow(AppSettings& settings, Database& database, UserPrompts& prompts,
                        QWidget* parent = nullptr);
    ~ProgrammeListWindow() override;

    // The show step's list work: the first filter, the start-up prompt timer
    // and, when FindNewTv is ticked, the auto-check timer.
    void start();

    void setRefreshController(RefreshController* controller) { m_refresh = controller; }
    void setViewerLauncher(ViewerLauncher* viewer) { m_viewer = viewer; }
    void setExportController(ExportController* exporter) { m_export = exporter; }
    void setConnectionSettingsLauncher(ConnectionSettingsLauncher* launcher) {
        m_connectionSettings = launcher;
    }
    // Called once when the window closes (the application's close step).
    void setCloseHandler(std::function<void()> handler) { m_onClose = std::move(handler); }
    // Closes the window as the person would, for a request from outside (a
    // termination signal): a running refresh is cancelled, open message boxes
    // and dialogs are dismissed (No, Cancel) until the main event loop runs on
    // its own, then the close step runs; boxes that open after that (a commit
    // that fails in the close step) are dismissed as well.
    void closeOnTermination();

    // ProgrammeListHost
    ProgrammeList& programmeList() override { return m_list; }
    void refilter() override { filterList(); }
    void restoreListPosition() override;
    StatusLog& statusLog() override;
    void setWindowTitle1251(const std::string& title) override;

    QTableView* grid() const { return m_grid; }
    QTimer* startupTimer() const { return m_startupTimer; }
    QTimer* autoCheckTimer() const { return m_autoCheckTimer; }

    // The handlers, public so that the parts that plug in and the tests call
    // them as the controls do.
    void filterList();            // RadioGroup1Click, ComboBox1Change
    void openCurrentProgramme();  // Button4Click, a double click on DBGrid1
    void openGluing();            // N1Click
    void switchAutoCheck();       // FindNewTvClick

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildTopRow(QWidget* parent, QHBoxLayout* row);
    void buildChannelFilter(QWidget* parent, QHBoxLayout* row);
    void buildBusyRow(QWidget* parent, QHBoxLayout* row);
    void cancelRefresh();
    QGroupBox* buildVariantGroup(QWidget* parent);
    QComboBox* buildDateList(QWidget* parent);
    void buildGrid();
    void buildGridMenu();
    void fitGridToFont();
    void keepDesignSize(QWidget* control, QSize design);
    void fitControlsToFont();
    void buildMenus();
    void buildSettingsMenu(QMenu* settings);
    void buildFormatMenu(QMenu* formats);
    void buildTimers();
    void applySettingsToMenu();
    void showListState();
    void moveGridCursor(int row);
    template <typename Change>
    void rearrange(Change&& change);
    void filterChannels(const QString& typed);
    void sortByColumn(int column);
    void markSelectedRows();
    void continueTermination();
    bool answerOpenBox();
    template <typename Work>
    void guarded(Work&& work);

    AppSettings& m_settings;
    UserPrompts& m_prompts;
    ProgrammeList m_list;
    std::unique_ptr<RowTableModel> m_model;
    std::unique_ptr<StatusBoxLog> m_statusLog;

    QToolButton* m_refreshButton = nullptr;  // SpeedButton1
    QPushButton* m_openButton = nullptr;     // Button4
    QGroupBox* m_variantGroup = nullptr;     // RadioGroup1
    QButtonGroup* m_variantButtons = nullptr;
    QComboBox* m_dateList = nullptr;           // ComboBox1
    QLineEdit* m_channelFilter = nullptr;      // "Канал:"
    QSortFilterProxyModel* m_proxy = nullptr;  // the list's display order
    QTableView* m_grid = nullptr;              // DBGrid1
    StatusBox* m_statusBox = nullptr;          // StatusBox
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancelButton = nullptr;  // "Прервать", beside the progress
    QMenu* m_gridMenu = nullptr;            // PopupMenu1 with N6
    QAction* m_txtFormat = nullptr;         // TXT1
    QAction* m_rtfFormat = nullptr;         // RTF1
    QAction* m_dosFormat = nullptr;         // DOS1
    QAction* m_findNewTv = nullptr;         // FindNewTv
    QAction* m_shiftTime = nullptr;         // ShiftTime
    QTimer* m_startupTimer = nullptr;       // Timer1
    QTimer* m_autoCheckTimer = nullptr;     // FindNewTvTimer1

    std::vector<std::pair<QWidget*, QSize>> m_designSizes;  // the top row's controls

    RefreshController* m_refresh = nullptr;
    ViewerLauncher* m_viewer = nullptr;
    ExportController* m_export = nullptr;
    ConnectionSettingsLauncher* m_connectionSettings = nullptr;
    std::function<void()> m_onClose;
    bool m_updatingControls = false;
    bool m_arranging = false;  // the list is rearranging its display
    bool m_terminating = false;
};

}  // namespace mirvaly
