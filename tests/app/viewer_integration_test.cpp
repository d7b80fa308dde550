// The main window wired to the real viewer and the export as main() wires
// them, under the offscreen platform over a real store: "Просмотреть
// программу" opens the viewer modally on the programme under the cursor and
// the list shows "Просмотрен." at the same position once it has closed;
// "Склейка по дням" shows the gluing view, which a single programme replaces;
// the export of the marked rows writes the files in the format of the
// settings menu and the list shows "Выгружен в файл.".

#include <QAction>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "app/list_viewer_host.h"
#include "app/marked_export_controller.h"
#include "app/programme_list_window.h"
#include "app/viewer_window_launcher.h"
#include "common/codec.h"
#include "common/qt_text.h"
#include "store/schema.h"
#include "tests/support/platform_fakes.h"
#include "tests/support/programme_inserters.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_children.h"
#include "viewer/document_grid_view.h"
#include "viewer/viewer_window.h"

using namespace mirvaly;
using namespace mirvaly::test;

namespace {

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// What the modal viewer showed, taken while it was open, then closed.
struct ViewerSeen {
    bool shown = false, modal = false, gluingPanel = false;
    QString title;
    QString firstTime;  // grid row 1, column "Время"
};

}  // namespace

class ViewerIntegrationTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempFolder> m_folder;
    std::unique_ptr<Database> m_db;
    AppSettings m_settings;
    ScriptedPrompts m_prompts;
    RecordingKeyboardLayout m_layout;
    std::unique_ptr<ProgrammeListWindow> m_list;
    std::unique_ptr<ListViewerHost> m_host;
    std::unique_ptr<ViewerWindow> m_viewer;
    std::unique_ptr<ViewerWindowLauncher> m_launcher;
    std::unique_ptr<MarkedExportController> m_export;

    QTableView* grid() { return m_list->grid(); }
    int rowOfKey(int64_t key) { return m_list->programmeList().rowOfKey(key); }
    QString statusShown(int64_t key) {
        return grid()->model()->index(rowOfKey(key), 1).data().toString();
    }
    void putCursorOn(int64_t key) {
        grid()->setCurrentIndex(grid()->model()->index(rowOfKey(key), 2));
    }
    // Marks exactly these rows, as Ctrl+click does; the cursor stays.
    void markRows(std::initializer_list<int64_t> keys) {
        QItemSelectionModel* selection = grid()->selectionModel();
        selection->clearSelection();
        for (int64_t key : keys)
            selection->select(grid()->model()->index(rowOfKey(key), 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // Button4 on the programme, the viewer looked at and closed once it shows.
    ViewerSeen openThroughTheButton(int64_t key) {
        putCursorOn(key);
        ViewerSeen seen;
        QTimer::singleShot(0, this, [&] {
            seen.shown = m_viewer->isVisible();
            seen.modal = m_viewer->isModal();
            seen.gluingPanel = m_viewer->gluingPanel()->isVisible();
            seen.title = m_viewer->windowTitle();
            seen.firstTime = m_viewer->grid()->model()->index(0, 1).data().toString();
            m_viewer->close();
        });
        child<QPushButton>(m_list.get(), "Button4")->click();
        return seen;
    }

private slots:
    void init() {
        m_folder = std::make_unique<TempFolder>();
        m_db = createStore(*m_folder / "OSL.gdb");
        const Date day{2024, 3, 15};
        addProgramme(*m_db,
                     ProgrammeRow(300).withDate(day).withChannel("Первый канал").withShift(2));
        addItems(*m_db, 300,
                 {{{2024, 3, 15}, "9.30", "Новости", "Инфо", "Новости"},
                  {{2024, 3, 15}, "10.00", "Кино", "Фильм", "Кино"}});
        addProgramme(*m_db, ProgrammeRow(310)
                                .withDate(day)
                                .withChannel("Анонсы")
                                .withVariant("A")
                                .withTypes("TXT")
                                .withText(cp("Анонс недели")));
        addProgramme(*m_db, ProgrammeRow(330)
                                .withDate(day)
                                .withChannel("Вложение")
                                .withTypes("FIL")
                                .withText("%PDF")
                                .withFileName("week.pdf"));
        addProgramme(
            *m_db, ProgrammeRow(340).withDate(day).withChannel("Ещё нет").withStatus(std::nullopt));
        m_db->commit();
        m_settings = AppSettings();
        m_prompts = ScriptedPrompts();
        m_list = std::make_unique<ProgrammeListWindow>(m_settings, *m_db, m_prompts);
        m_host = std::make_unique<ListViewerHost>(*m_list, m_settings, false);
        m_viewer =
            std::make_unique<ViewerWindow>(*m_db, m_prompts, m_layout, *m_host, m_list.get());
        m_launcher = std::make_unique<ViewerWindowLauncher>(*m_viewer);
        m_list->setViewerLauncher(m_launcher.get());
        m_export = std::make_unique<MarkedExportController>(*m_list, *m_db, m_settings, m_prompts,
                                                            m_folder->path());
        m_list->setExportController(m_export.get());
        m_list->start();
        m_list->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
    }

    void cleanup() {
        m_list->setViewerLauncher(nullptr);
        m_list->setExportController(nullptr);
        m_export.reset();
        m_launcher.reset();
        m_viewer.reset();
        m_host.reset();
        m_list.reset();
        m_db->close();
        m_db.reset();
        m_folder.reset();
    }

    void cleanupTestCase() { shutdownDatabaseEngine(); }

    void openingFromTheListShowsTheProgrammeAndThenItsStatus() {
        const int row = rowOfKey(300);
        QVERIFY(row > 0);  // not the first row, so that keeping the position shows
        QCOMPARE(statusShown(300), u("Новая загрузка!"));
        const ViewerSeen seen = openThroughTheButton(300);
        QVERIFY(seen.shown);
        QVERIFY(seen.modal);
        QVERIFY(!seen.gluingPanel);
        QCOMPARE(seen.title, u("(R) Первый канал"));
        QCOMPARE(seen.firstTime, u("11.30"));  // SHIFTTIME 2 with ShiftTime ticked
        QVERIFY(!m_viewer->isVisible());
        QCOMPARE(statusShown(300), u("Просмотрен."));
        QCOMPARE(grid()->currentIndex().row(), row);
        QCOMPARE(m_layout.active, std::string("00000409"));

        // The menu's ShiftTime reaches the viewer.
        test::action(m_list.get(), "ShiftTime")->trigger();
        QCOMPARE(openThroughTheButton(300).firstTime, u("9.30"));
        QVERIFY(m_prompts.recorded.empty());
    }

    void openingRefusesWhatCannotBeShown() {
        struct Case {
            int64_t key;
            const char* text;
            const char* caption;
        };
        const Case cases[] = {
            {340, "Программа еще не загружена с сервера.", "Просмотреть файл нельзя."},
            {330,
             "Программа вложена файлом (сохраните на диск и откройте соответствующей "
             "программой).",
             "Просмотреть файл нельзя!"},
        };
        for (const Case& c : cases) {
            m_prompts.recorded.clear();
            putCursorOn(c.key);
            child<QPushButton>(m_list.get(), "Button4")->click();
            QVERIFY(!m_viewer->isVisible());
            QCOMPARE(m_prompts.recorded.size(), size_t(1));
            QCOMPARE(m_prompts.recorded[0].text, cp(c.text));
            QCOMPARE(m_prompts.recorded[0].caption, cp(c.caption));
        }
        QCOMPARE(statusShown(330), u("Новая загрузка!"));
    }

    // The gluing view is modeless; opening a programme meanwhile closes it
    // (its close step re-reads the list) and shows the programme modally.
    void gluingFromTheMenuThenAProgramme() {
        test::action(m_list.get(), "N1")->trigger();
        QVERIFY(m_viewer->isVisible());
        QVERIFY(!m_viewer->isModal());
        QVERIFY(m_viewer->gluingPanel()->isVisible());
        QCOMPARE(m_viewer->windowTitle(), u("Склейка 15.03.2024"));
        QVERIFY(m_viewer->document().gluingMode());
        QCOMPARE(m_viewer->document().glueKeys(),
                 (std::vector<int64_t>{300, 340}));  // the "TAB" ones

        const ViewerSeen seen = openThroughTheButton(300);
        QVERIFY(seen.modal);
        QVERIFY(!seen.gluingPanel);
        QCOMPARE(seen.title, u("(R) Первый канал"));
        QVERIFY(!m_viewer->isVisible());
        QCOMPARE(statusShown(300), u("Просмотрен."));
    }

    // N5 with two rows marked, in the format chosen in the settings menu:
    // the first marked row (the attached file) gets the dialog, the other
    // goes into the folder chosen there under its own name.
    void exportOfTheMarkedRows() {
        test::action(m_list.get(), "RTF1")->trigger();
        putCursorOn(310);
        const int row = rowOfKey(310);
        markRows({300, 330});
        const std::string chosen = *m_folder / "chosen";
        std::filesystem::create_directory(chosen);
        m_prompts.savePaths.push_back(chosen + "/first.pdf");
        test::action(m_list.get(), "N5")->trigger();

        QCOMPARE(m_prompts.recorded.size(), size_t(1));
        QCOMPARE(m_prompts.recorded[0].suggestedName, std::string("week.pdf"));
        QCOMPARE(m_prompts.recorded[0].folder, m_folder->path());
        QCOMPARE(readFile(chosen + "/first.pdf"), std::string("%PDF"));
        QVERIFY(readFile(chosen + "/Первый канал_R.rtf").rfind("{\\rtf1\\ansi\\ansicpg1251", 0) ==
                0);
        QCOMPARE(statusShown(300), u("Выгружен в файл."));
        QCOMPARE(statusShown(330), u("Выгружен в файл."));
        QCOMPARE(statusShown(310), u("Новая загрузка!"));
        QCOMPARE(grid()->currentIndex().row(), row);

        // A file that cannot be written: told, the list re-read and usable.
        // The next export's dialog opens where the last one chose.
        m_prompts = ScriptedPrompts();
        std::filesystem::create_directory(chosen + "/taken");
        markRows({310});
        m_prompts.savePaths.push_back(chosen + "/taken");
        test::action(m_list.get(), "N5")->trigger();
        QCOMPARE(m_prompts.recorded.size(), size_t(2));
        QCOMPARE(m_prompts.recorded[0].folder, chosen);
        QCOMPARE(m_prompts.recorded[1].icon, PromptIcon::Error);
        QCOMPARE(statusShown(310), u("Новая загрузка!"));
        QCOMPARE(m_list->programmeList().rowCount(), 4);
        QCOMPARE(grid()->currentIndex().row(), row);
    }
};

QTEST_MAIN(ViewerIntegrationTest)
#include "viewer_integration_test.moc"
