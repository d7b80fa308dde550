// The main window under the offscreen platform, over a real store filled with
// programmes: layout and names, the filter through the controls, the status
// colours as drawn, in-place edits, opening, the menu settings and the hooks.

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>
#include <cmath>
#include <map>

#include "app/programme_list_window.h"
#include "app/status_box_window.h"
#include "common/codec.h"
#include "common/message_box_prompts_window.h"
#include "common/qt_text.h"
#include "store/schema.h"
#include "tests/support/programme_inserters.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_children.h"

using namespace mirvaly;
using namespace mirvaly::test;

namespace {

// Builds a QString from UTF-8 bytes, so the Cyrillic literals below compare directly with widget
// text, titles and model data.
QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Stands in for the refresh hooks and counts each call per hook, so a test can tell which control
// reached which hook; busy is what isBusy reports, and tests flip it to hold back a close.
struct CountingRefresh : RefreshController {
    int refreshes = 0, prompts = 0, checks = 0, refetches = 0, resets = 0;
    bool busy = false;
    bool isBusy() const override { return busy; }
    void refresh() override { ++refreshes; }
    void startupPrompt() override { ++prompts; }
    void autoCheck() override { ++checks; }
    void refetchCurrent() override { ++refetches; }
    void resetStore() override { ++resets; }
};

// Records each opened key and each gluing name in call order, so tests compare the whole vector
// and catch both extra and missing openings.
struct RecordingViewer : ViewerLauncher {
    std::vector<int64_t> programmes;
    std::vector<std::string> gluings;
    void openProgramme(int64_t key) override { programmes.push_back(key); }
    void showGluing(const std::string& name) override { gluings.push_back(name); }
};

// Key presses carrying the text, as a keyboard in any layout sends them.
void typeInto(QWidget* widget, const QString& typed) {
    // Each character goes out as a press and a release with key code 0 and the character as the
    // event text, so the line edit inserts text the way it does for any layout, not by key code.
    for (QChar c : typed) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// The contrast ratio of two colours (WCAG): 1 to 21.
double contrast(QRgb a, QRgb b) {
    // Relative luminance: each channel is turned into linear light, then weighted by how bright
    // the eye finds red, green and blue.
    auto luminance = [](QRgb c) {
        auto channel = [](int v) {
            const double s = v / 255.0;
            // Below the 0.03928 threshold the curve is linear, above it a 2.4 power; a value of 0
            // gives 0 and 255 gives 1.
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    // Lighter over darker, each plus 0.05, so argument order does not matter: white on black gives
    // 1.05 / 0.05 = 21, and any colour with itself gives 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

// QtTest runs init before and cleanup after every slot, so each test gets a fresh folder, store,
// settings, prompts and window and can change any of them freely.
class ProgrammeListWindowTest : public QObject {
    Q_OBJECT

private:
    // Declared first and reset last, so the store file lives until the database is closed.
    std::unique_ptr<TempFolder> m_folder;
    std::unique_ptr<Database> m_db;
    // The window is built over this object and tests read it after triggering menu items, so the
    // window's setting changes show up here.
    AppSettings m_settings;
    // Collects every prompt the window raises; tests assert on its list or on its being empty.
    ScriptedPrompts m_prompts;
    std::unique_ptr<ProgrammeListWindow> m_window;

    // Finds a descendant of the window by object name and type; returns null when missing, which
    // the QVERIFY calls check.
    template <typename T>
    T* child(const char* name) {
        return test::child<T>(m_window.get(), name);
    }
    QAction* action(const char* name) { return test::action(m_window.get(), name); }
    // Linear scan over the list's rows; gives -1 when the key is not shown, e.g. after a filter or
    // a date change.
    int rowOfKey(int64_t key) {
        ProgrammeList& list = m_window->programmeList();
        for (int i = 0; i < list.rowCount(); ++i)
            if (list.key(i) == key)
                return i;
        return -1;
    }
    // Samples a pixel fromRight pixels in from the cell's right edge at its vertical centre, away
    // from left-aligned text. The cell rect is in viewport coordinates, the grab is of the whole
    // grid, so the point is mapped to the grid and then scaled: with a device pixel ratio of 2,
    // grid point (100, 20) reads image pixel (200, 40).
    QColor pixelInCell(const QImage& image, int row, int column, int fromRight) {
        QTableView* grid = m_window->grid();
        QRect cell = grid->visualRect(grid->model()->index(row, column));
        QPoint at =
            grid->viewport()->mapTo(grid, QPoint(cell.right() - fromRight, cell.center().y()));
        return image.pixelColor(at * image.devicePixelRatio());
    }

private slots:
    // Builds a store with two dates: 1 March holds only programme 100, 15 March holds 300 to 340,
    // one per variant case (none, A, P twice, S) and status case, including a null status.
    void init() {
        m_folder = std::make_unique<TempFolder>();
        m_db = createStore(*m_folder / "OSL.gdb");
        // Shared by five rows so the date list has exactly two entries, newest first.
        const Date day{2024, 3, 15};
        const ProgrammeRow rows[] = {
            ProgrammeRow(100).withDate({2024, 3, 1}).withStatus("Просмотрен."),
            ProgrammeRow(300).withDate(day).withChannel("Первый канал"),
            ProgrammeRow(310)
                .withDate(day)
                .withChannel("Анонсы канала")
                .withVariant("A")
                .withStatus("Выгружен в файл."),
            ProgrammeRow(320)
                .withDate(day)
                .withChannel("Правки канала")
                .withVariant("P")
                .withStatus("Просмотрен."),
            ProgrammeRow(330)
                .withDate(day)
                .withChannel("Вложение")
                .withVariant("P")
                .withTypes("FIL"),
            ProgrammeRow(340)
                .withDate(day)
                .withChannel("Ещё не получен")
                .withVariant("S")
                .withStatus(std::nullopt),
        };
        // The row is taken by copy, so withShift(0) does not change the table; every programme
        // starts with a time zone shift of 0, which the edit test changes.
        for (ProgrammeRow row : rows)
            addProgramme(*m_db, row.withShift(0));
        // Programme 300 gets two item rows of default values.
        addItems(*m_db, 300, std::vector<ItemRow>(2));
        // The fixture is committed before a new transaction opens; later tests use execute and
        // commit on the same connection.
        m_db->commit();
        m_db->startTransaction();
        // Fresh defaults each time, so one test's toggles cannot leak into the next test's window.
        m_settings = AppSettings();
        // Prompts from an earlier test would otherwise break the emptiness checks.
        m_prompts.recorded.clear();
        // Built after the settings reset, since the constructor reads them: ticked menu items and
        // the timer state follow the settings.
        m_window = std::make_unique<ProgrammeListWindow>(m_settings, *m_db, m_prompts);
    }

    // Order matters: the window goes while the store is still open, and the store is closed before
    // its folder is removed.
    void cleanup() {
        m_window.reset();
        if (m_db)
            m_db->close();
        m_db.reset();
        m_folder.reset();
    }

    // Runs once after all tests, after every init/cleanup pair has closed its store.
    void cleanupTestCase() { shutdownDatabaseEngine(); }

    // Checks object names and captions the code addresses, and sizes as lower bounds only, because
    // the layout may grow controls to fit the font.
    void layoutNamesAndCaptions() {
        QCOMPARE(m_window->objectName(), u("TForm1"));
        QCOMPARE(m_window->windowTitle(), u("Телепрограммы v. 17.0 |"));
        // The design's sizes are where the window and its controls start;
        // they grow where the font needs more.
        QVERIFY(m_window->width() >= 884 && m_window->height() >= 502);
        auto* refresh = child<QToolButton>("SpeedButton1");
        QVERIFY(refresh);
        QCOMPARE(refresh->text(), u("Обновить"));
        QVERIFY(refresh->width() >= 81 && refresh->height() >= 27);
        auto* open = child<QPushButton>("Button4");
        QVERIFY(open);
        QCOMPARE(open->text(), u("Просмотреть программу"));
        QVERIFY(open->width() >= 137);
        auto* group = child<QGroupBox>("RadioGroup1");
        QVERIFY(group);
        QCOMPARE(group->title(), u("Показывать"));
        QVERIFY(group->width() >= 449 && group->height() >= 32);
        QStringList items;
        for (auto* item : group->findChildren<QRadioButton*>())
            items << item->text();
        QCOMPARE(items,
                 (QStringList{u("Все программы"), u("Расписание"), u("Правки"), u("Анонсы")}));
        // The first button, "Все программы", is the starting choice.
        QVERIFY(group->findChildren<QRadioButton*>().first()->isChecked());
        auto* dates = child<QComboBox>("ComboBox1");
        QVERIFY(dates);
        QVERIFY(dates->width() >= 145);
        QVERIFY(!dates->isEditable());
        QVERIFY(child<QTableView>("DBGrid1"));
        auto* status = child<StatusBox>("StatusBox");
        QVERIFY(status);
        QVERIFY(status->font().bold());
        QCOMPARE(status->maxVisibleItems(), 15);

        // Object name to caption; the "|" entries are menu-bar items whose caption is a bar
        // character, not separators.
        const std::pair<const char*, const char*> actions[] = {
            {"N5", "Выгрузить отмеченные программы в файлы"},
            {"N7", "|"},
            {"N1", "Склейка по дням"},
            {"N8", "|"},
            {"TXT1", "в формате TXT"},
            {"RTF1", "в формате RTF"},
            {"DOS1", "в формате DOS"},
            {"FindNewTv", "Проверять новые программы каждые 5 минут"},
            {"ShiftTime", "Автоматически адаптировать часовой пояс"},
            {"N4", "Параметры подключения..."},
            {"Reset1", "Удалить все программы. (Reset!)"},
            {"N6", "Перечитать эту программу"},
        };
        for (const auto& [name, caption] : actions) {
            QAction* a = action(name);
            QVERIFY2(a, name);
            QCOMPARE(a->text(), u(caption));
        }
        // N9 is a real separator action, unlike the "|" items.
        QVERIFY(action("N9") && action("N9")->isSeparator());
        auto* settings = child<QMenu>("N2");
        QVERIFY(settings);
        QCOMPARE(settings->title(), u("Настройки"));
        QCOMPARE(child<QMenu>("N3")->title(), u("Формат сохранения документов"));
        QStringList bar;
        for (QAction* a : m_window->menuBar()->actions())
            bar << a->text();
        // The bar holds exactly these five entries in this order; the format and timer items live
        // under "Настройки".
        QCOMPARE(bar, (QStringList{u("Выгрузить отмеченные программы в файлы"), u("|"),
                                   u("Склейка по дням"), u("|"), u("Настройки")}));
        // Defaults of a fresh AppSettings: TXT format, automatic time zone on, new-programme
        // checks off.
        QVERIFY(action("TXT1")->isChecked());
        QVERIFY(action("ShiftTime")->isChecked());
        QVERIFY(!action("FindNewTv")->isChecked());

        QTableView* grid = m_window->grid();
        const QString hint =
            u("Нажав на ПРОГРАММЕ другую клавишу мышки, Вы сможете ее переполучить (если программа "
              "загружена не полностью).");
        QCOMPARE(grid->toolTip(), hint);
        // Resting on a cell shows the hint too.
        m_window->start();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QRect cell = grid->visualRect(grid->model()->index(0, 2));
        // A help event carries both the local and the global position, as Qt sends when the mouse
        // rests; it goes to the viewport, where cells receive mouse events.
        QHelpEvent rest(QEvent::ToolTip, cell.center(),
                        grid->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(grid->viewport(), &rest);
        // The tool tip appears through the event loop, so the check retries until it is visible.
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), hint);
        // Hidden so the tip cannot cover the grid in later tests.
        QToolTip::hideText();
        QCOMPARE(grid->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(!grid->verticalHeader()->isHidden());
        // Title and minimum width per column, in model column order; exactly eight columns are
        // expected.
        const std::pair<const char*, int> columns[] = {{"Дата сохранения", 104},
                                                       {"Последнее действие", 124},
                                                       {"Канал", 265},
                                                       {"Вариант", 52},
                                                       {"Тип", 70},
                                                       {"Для", 160},
                                                       {"Пояс", 33},
                                                       {"Вложенный файл", 136}};
        QCOMPARE(grid->model()->columnCount(), 8);
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(grid->model()->headerData(i, Qt::Horizontal).toString(), u(columns[i].first));
            QVERIFY(grid->columnWidth(i) >= columns[i].second);
        }
    }

    // After start the date list runs newest first and the grid shows the five programmes of 15
    // March with the cursor on row 0, which is 340; the startup timer fires once after 1 s and the
    // auto check interval is 300000 ms, the five minutes of its menu caption.
    void startFillsTheListAndArmsTheTimers() {
        m_window->start();
        auto* dates = child<QComboBox>("ComboBox1");
        QCOMPARE(dates->count(), 2);
        QCOMPARE(dates->itemText(0), u("15.03.2024"));
        QCOMPARE(dates->itemText(1), u("01.03.2024"));
        QCOMPARE(dates->currentText(), u("15.03.2024"));
        QTableView* grid = m_window->grid();
        QCOMPARE(grid->model()->rowCount(), 5);
        QCOMPARE(grid->currentIndex().row(), 0);
        QCOMPARE(grid->model()->index(0, 2).data().toString(), u("Ещё не получен"));
        QVERIFY(m_window->startupTimer()->isActive());
        QVERIFY(m_window->startupTimer()->isSingleShot());
        QCOMPARE(m_window->startupTimer()->interval(), 1000);
        // Idle because findNewTv is false in the default settings.
        QVERIFY(!m_window->autoCheckTimer()->isActive());
        QCOMPARE(m_window->autoCheckTimer()->interval(), 300000);

        // "Правки" keeps the date and shows only the edits.
        auto* group = child<QGroupBox>("RadioGroup1");
        // Index 2 is "Правки"; of the five rows only 320 and 330 have variant P, hence two rows.
        group->findChildren<QRadioButton*>().at(2)->click();
        QCOMPARE(dates->currentText(), u("15.03.2024"));
        QCOMPARE(grid->model()->rowCount(), 2);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(grid->model()->index(i, 3).data().toString(), u("P"));

        // Another date through the date list.
        group->findChildren<QRadioButton*>().at(0)->click();
        // setCurrentIndex does not emit activated, so the signal is sent by hand as a user's
        // choice would send it.
        dates->setCurrentIndex(1);
        emit dates->activated(1);
        // 1 March holds only programme 100.
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(m_window->programmeList().key(0), 100);
        QCOMPARE(dates->currentText(), u("01.03.2024"));
    }

    // Checks that the auto check timer follows the FindNewTv setting, both at start and when
    // toggled.
    void autoCheckTimerRunsWhenTicked() {
        m_settings.findNewTv = true;
        // Rebuilt after the setting changes, because the window reads it only when built.
        m_window = std::make_unique<ProgrammeListWindow>(m_settings, *m_db, m_prompts);
        QVERIFY(action("FindNewTv")->isChecked());
        m_window->start();
        QVERIFY(m_window->autoCheckTimer()->isActive());

        // Each trigger toggles the checkable item, the setting and the timer together and raises
        // one confirmation, two in all.
        action("FindNewTv")->trigger();
        QVERIFY(!m_settings.findNewTv);
        QVERIFY(!m_window->autoCheckTimer()->isActive());
        action("FindNewTv")->trigger();
        QVERIFY(m_settings.findNewTv);
        QVERIFY(m_window->autoCheckTimer()->isActive());
        QCOMPARE(m_prompts.recorded.size(), size_t(2));
        QCOMPARE(m_prompts.recorded[0].text, cp("Автообновление отключено."));
        QCOMPARE(m_prompts.recorded[1].text, cp("Автообновление включено."));
        QCOMPARE(m_prompts.recorded[1].caption, std::string("Mirvaly"));
        // Plain confirmations, not the topmost boxes of the service client.
        QVERIFY(!m_prompts.recorded[0].topmost && !m_prompts.recorded[1].topmost);
    }

    // Checks the status column's colours in a grab of the grid: rows 300 and 330 red, 310 dark
    // green at (0, 128, 0), 320 the usual colour.
    void statusColoursAsDrawn() {
        m_window->start();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QImage image = m_window->grid()->grab().toImage();
        const int statusColumn = 1;
        QCOMPARE(pixelInCell(image, rowOfKey(300), statusColumn, 4), QColor(255, 0, 0));
        QCOMPARE(pixelInCell(image, rowOfKey(310), statusColumn, 4), QColor(0, 128, 0));
        QCOMPARE(pixelInCell(image, rowOfKey(330), statusColumn, 4), QColor(255, 0, 0));
        // The same row's other cells and other statuses keep the usual colours.
        const QColor usual = pixelInCell(image, rowOfKey(320), statusColumn, 4);
        QVERIFY(usual != QColor(255, 0, 0) && usual != QColor(0, 128, 0));
        // The red does not spread: row 300's channel cell matches the reference.
        QCOMPARE(pixelInCell(image, rowOfKey(300), 2, 4), usual);
        // Black text on the red: some pixel of the cell's left part is black.
        QTableView* grid = m_window->grid();
        QRect cell = grid->visualRect(grid->model()->index(rowOfKey(300), statusColumn));
        bool black = false;
        // Scans the left 60 pixels of the red cell, inside its top and bottom, and stops at the
        // first dark pixel (lightness below 60), which can only be text.
        for (int x = cell.left() + 2; x < cell.left() + 60 && !black; ++x)
            for (int y = cell.top() + 1; y < cell.bottom() && !black; ++y) {
                QPoint at = grid->viewport()->mapTo(grid, QPoint(x, y));
                black = image.pixelColor(at * image.devicePixelRatio()).lightness() < 60;
            }
        QVERIFY(black);
    }

    // Only column 6, "Пояс", is editable: a number there is kept, a text like "два" is refused,
    // and a channel name is accepted by setData but gone after the list is re-read.
    void onlyTheTimeZoneEditIsStored() {
        m_window->start();
        QAbstractItemModel* model = m_window->grid()->model();
        const int row = rowOfKey(300);
        QVERIFY(model->flags(model->index(row, 6)) & Qt::ItemIsEditable);
        QVERIFY(!(model->flags(model->index(row, 0)) & Qt::ItemIsEditable));
        // Both edits report success; the re-read below tells what was written.
        QVERIFY(model->setData(model->index(row, 6), u("-2"), Qt::EditRole));
        QVERIFY(model->setData(model->index(row, 2), u("Новое имя"), Qt::EditRole));
        QVERIFY(!model->setData(model->index(row, 6), u("два"), Qt::EditRole));
        QCOMPARE(model->index(row, 2).data().toString(), u("Новое имя"));
        // Re-reads the rows from the store, dropping values held only in the model.
        m_window->refilter();
        QCOMPARE(model->index(row, 6).data().toString(), u("-2"));
        QCOMPARE(model->index(row, 2).data().toString(), u("Первый канал"));
        // Neither the stored edit nor the refused one raises a prompt.
        QVERIFY(m_prompts.recorded.empty());

        // Typed into the cell as a person does: a key opens the editor,
        // Return posts the row.
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTableView* grid = m_window->grid();
        m_window->activateWindow();
        // Key clicks reach the grid only when its window is active.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        grid->setFocus();
        grid->setCurrentIndex(model->index(row, 6));
        // Any key on an editable current cell opens an editor seeded with that key's text, so the
        // editor holds "5".
        QTest::keyClick(grid, Qt::Key_5);
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), u("5"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits on the next turn of the event loop.
        QTRY_COMPARE(model->index(row, 6).data().toString(), u("5"));
        m_window->refilter();
        QCOMPARE(model->index(row, 6).data().toString(), u("5"));
        // Read back through SQL to prove the value reached the PROGRAM table as an integer, not
        // just the model.
        QCOMPARE(m_db->query("select SHIFTTIME from PROGRAM where DATEKEY = 300").rows.at(0).at(0),
                 Value::integer(5));
    }

    // The viewer gets the programme under the cursor by its key (the
    // refusals are the viewer's opening, tested with the real viewer in
    // viewer_integration_test.cpp); an empty list hands over no programme.
    void openingHandsTheCurrentKeyToTheViewer() {
        // Captures openings instead of starting the real viewer.
        RecordingViewer viewer;
        m_window->setViewerLauncher(&viewer);
        m_window->start();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTableView* grid = m_window->grid();
        // Programme 340 becomes current, so the button opens 340.
        grid->setCurrentIndex(grid->model()->index(rowOfKey(340), 2));
        child<QPushButton>("Button4")->click();
        // A double click opens as the button does.
        QRect cell = grid->visualRect(grid->model()->index(rowOfKey(310), 2));
        // The single click moves the cursor to 310; the double click then opens it, which gives
        // exactly one more opening.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(viewer.programmes, (std::vector<int64_t>{340, 310}));
        QVERIFY(m_prompts.recorded.empty());

        // "Склейка по дням" hands the viewer a gluing name built from the selected date.
        action("N1")->trigger();
        QCOMPARE(viewer.gluings, (std::vector<std::string>{cp("Склейка 15.03.2024")}));

        // With every programme deleted the re-read leaves no dates and no rows.
        m_db->execute("delete from PROGRAM");
        m_window->refilter();
        QCOMPARE(child<QComboBox>("ComboBox1")->count(), 0);
        // With no current programme the viewer still gets a call, with key 0.
        m_window->openCurrentProgramme();
        QCOMPARE(viewer.programmes.back(), int64_t(0));
    }

    // TXT1, RTF1 and DOS1 set the format code to 0, 1 and 2 and tick only one item at a time;
    // ShiftTime turns off from its default on.
    void formatItemsSetTheSetting() {
        action("RTF1")->trigger();
        QCOMPARE(m_settings.fileFormat, 1);
        QVERIFY(action("RTF1")->isChecked() && !action("TXT1")->isChecked());
        action("DOS1")->trigger();
        QCOMPARE(m_settings.fileFormat, 2);
        QVERIFY(!action("RTF1")->isChecked());
        action("TXT1")->trigger();
        QCOMPARE(m_settings.fileFormat, 0);
        action("ShiftTime")->trigger();
        QVERIFY(!m_settings.shiftTimeAuto);

        // A number outside the three keeps TXT1 ticked and stays the setting.
        for (int code : {2, 7}) {
            m_settings.fileFormat = code;
            m_window = std::make_unique<ProgrammeListWindow>(m_settings, *m_db, m_prompts);
            QCOMPARE(action("DOS1")->isChecked(), code == 2);
            QCOMPARE(action("TXT1")->isChecked(), code == 7);
            QCOMPARE(m_settings.fileFormat, code);
        }
    }

    // Marks come back as sorted list rows whatever the selection order, and a saved position
    // survives a re-read; status lines land in the box, whose current text is the latest line.
    void marksPositionAndStatusBox() {
        m_window->start();
        QTableView* grid = m_window->grid();
        QItemSelectionModel* selection = grid->selectionModel();
        selection->select(grid->model()->index(3, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->select(grid->model()->index(1, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(m_window->programmeList().markedRows(), (std::vector<int>{1, 3}));

        grid->setCurrentIndex(grid->model()->index(4, 0));
        m_window->programmeList().savePosition();
        m_window->refilter();
        // The re-read puts the cursor back on row 0, so the restore below is what moves it.
        QCOMPARE(grid->currentIndex().row(), 0);
        m_window->restoreListPosition();
        QCOMPARE(grid->currentIndex().row(), 4);
        QCOMPARE(m_window->programmeList().currentRow(), 4);

        auto* box = child<StatusBox>("StatusBox");
        m_window->statusLog().addLine(cp("Запрос списка новых поступлений."));
        m_window->statusLog().addLine(cp("Всего загружено: 0 новых программ."));
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->currentText(), u("Всего загружено: 0 новых программ."));
    }

    // SpeedButton1 calls refresh, N6 refetchCurrent, Reset1 resetStore, and the startup timer
    // calls startupPrompt once after 1 s, hence the wait of up to 3 s.
    void hooksAreCalledByTheirControls() {
        CountingRefresh refresh;
        m_window->setRefreshController(&refresh);
        m_window->start();
        child<QToolButton>("SpeedButton1")->click();
        action("N6")->trigger();
        action("Reset1")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(refresh.prompts, 1, 3000);
        QCOMPARE(refresh.refreshes, 1);
        QCOMPARE(refresh.refetches, 1);
        QCOMPARE(refresh.resets, 1);
        // Without hooks the controls do nothing and show nothing.
        m_window->setRefreshController(nullptr);
        child<QToolButton>("SpeedButton1")->click();
        action("N5")->trigger();
        action("N4")->trigger();
        QVERIFY(m_prompts.recorded.empty());
    }

    // While the refresh reports busy, a close is refused and the window stays; once busy clears,
    // it closes on its own, runs the close handler once and stops the startup timer.
    void closingWaitsForARunningRefresh() {
        CountingRefresh refresh;
        int closeSteps = 0;
        m_window->setRefreshController(&refresh);
        m_window->setCloseHandler([&] { ++closeSteps; });
        m_window->start();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        refresh.busy = true;
        // close() returns false because the close event was refused.
        QVERIFY(!m_window->close());
        // Time for any retry to run while still busy.
        QTest::qWait(300);
        QVERIFY(m_window->isVisible());
        QCOMPARE(closeSteps, 0);
        refresh.busy = false;
        QTRY_VERIFY(!m_window->isVisible());
        QCOMPARE(closeSteps, 1);
        QVERIFY(!m_window->startupTimer()->isActive());
    }

    // Runs inside an event loop of its own, as the program's main loop, so
    // that the question's loop is a nested one as in the program.
    void terminationAnswersOpenQuestionsNoThenCloses() {
        // Real message boxes parented to the window, so the question is an actual modal dialog.
        MessageBoxPrompts boxes(m_window.get());
        QEventLoop mainLoop;
        int closeSteps = 0, closeStepsWhenAnswered = -1;
        bool answer = true;
        m_window->setCloseHandler([&] {
            ++closeSteps;
            mainLoop.quit();
        });
        m_window->start();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Asked from inside mainLoop, so the box's own loop is nested in it;
        // closeStepsWhenAnswered records how many close steps had run when askYesNo returned.
        QTimer::singleShot(0, m_window.get(), [&] {
            answer = boxes.askYesNo(cp("Обновить?"), cp("Обновление данных."));
            closeStepsWhenAnswered = closeSteps;
        });
        // The request comes while the question is open.
        QTimer watch;
        watch.setInterval(20);
        // Polls every 20 ms for the open dialog and sends the termination request just once, while
        // it is up.
        connect(&watch, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget()) {
                watch.stop();
                m_window->closeOnTermination();
            }
        });
        watch.start();
        // Should nothing close, the test ends after ten seconds and fails.
        QTimer::singleShot(10000, &mainLoop, [&] {
            if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                box->done(QMessageBox::Yes);
            mainLoop.quit();
        });
        // Ends when the close handler quits it, or by the fallback.
        mainLoop.exec();
        // The open question was answered No by the termination.
        QVERIFY(!answer);
        // The question's operation went on before the close step ran.
        QCOMPARE(closeStepsWhenAnswered, 0);
        QCOMPARE(closeSteps, 1);
        QVERIFY(!m_window->isVisible());
    }

    // With a font wider than the design's, every control and column title
    // grows to its text: no caption, title or saved date is cut or elided,
    // and nothing leaves the window.
    void noTextIsElidedWithAWideFont_data() {
        // Three fonts, each larger, bolder or more spaced than the design's, each run separately.
        QTest::addColumn<QFont>("font");
        QTest::newRow("DejaVu Sans 8 pt") << QFont(QStringLiteral("DejaVu Sans"), 8);
        QTest::newRow("DejaVu Sans 14 pt") << QFont(QStringLiteral("DejaVu Sans"), 14);
        QFont wideBold(QStringLiteral("DejaVu Sans"), 11);
        wideBold.setBold(true);
        wideBold.setLetterSpacing(QFont::PercentageSpacing, 120);
        QTest::newRow("DejaVu Sans 11 pt bold, spaced") << wideBold;
    }

    void noTextIsElidedWithAWideFont() {
        QFETCH(QFont, font);
        // Sets the application font for this run and restores it on leaving, even when a QVERIFY
        // returns early.
        struct AppFont {
            QFont saved = QApplication::font();
            explicit AppFont(const QFont& f) { QApplication::setFont(f); }
            ~AppFont() { QApplication::setFont(saved); }
        } appFont(font);
        // Rebuilt after the font change so the layout is computed with it.
        m_window = std::make_unique<ProgrammeListWindow>(m_settings, *m_db, m_prompts);
        m_window->start();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        const QRect inside = m_window->rect();
        // The widget's rectangle in window coordinates, comparable with inside.
        auto placeIn = [&](QWidget* w) {
            return QRect(w->mapTo(m_window.get(), QPoint()), w->size());
        };

        // Buttons without text or hidden ones have nothing to cut, so they are skipped.
        for (QAbstractButton* button : m_window->findChildren<QAbstractButton*>()) {
            if (button->text().isEmpty() || !button->isVisible())
                continue;
            const QByteArray name = button->text().toUtf8();
            QVERIFY2(button->width() >= button->sizeHint().width(), name.constData());
            QVERIFY2(button->height() >= button->sizeHint().height(), name.constData());
            QVERIFY2(inside.contains(placeIn(button)), name.constData());
        }
        auto* group = child<QGroupBox>("RadioGroup1");
        // The group must fit its title plus 20 pixels of room around it.
        QVERIFY(group->width() >= group->fontMetrics().horizontalAdvance(group->title()) + 20);
        for (QRadioButton* item : group->findChildren<QRadioButton*>())
            QVERIFY(group->contentsRect().contains(item->geometry()));
        for (QLabel* label : m_window->findChildren<QLabel*>())
            if (label->isVisible())
                QVERIFY(label->width() >= label->sizeHint().width());
        // The top row's controls stand side by side, not over one another.
        const char* const row[] = {"SpeedButton1", "Button4", "RadioGroup1", "ComboBox1"};
        // Each control's right edge lies left of the next one's left edge, so the four stand in
        // this order without overlap.
        for (int i = 1; i < 4; ++i)
            QVERIFY(placeIn(child<QWidget>(row[i - 1])).right() <
                    placeIn(child<QWidget>(row[i])).left());
        QVERIFY(inside.contains(placeIn(child<QWidget>("ComboBox1"))));

        // Column titles, measured in the room the style leaves them beside
        // a sort mark, which any column may show.
        QTableView* grid = m_window->grid();
        QHeaderView* header = grid->horizontalHeader();
        // The label rectangle is asked of the style with a sort arrow set, so the room measured is
        // what is left beside the arrow.
        for (int i = 0; i < header->count(); ++i) {
            QStyleOptionHeader option;
            option.initFrom(header);
            option.state |= QStyle::State_Horizontal;
            option.orientation = Qt::Horizontal;
            option.rect = QRect(0, 0, header->sectionSize(i), header->height());
            option.section = i;
            option.text = grid->model()->headerData(i, Qt::Horizontal).toString();
            option.sortIndicator = QStyleOptionHeader::SortUp;
            const QRect label =
                header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
            QVERIFY2(header->fontMetrics().horizontalAdvance(option.text) <= label.width(),
                     option.text.toUtf8().constData());
        }
        // The saved date keeps its seconds.
        const int margin =
            grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QString date = grid->model()->index(row, 0).data().toString();
            QVERIFY2(
                grid->fontMetrics().horizontalAdvance(date) + 2 * margin <= grid->columnWidth(0),
                date.toUtf8().constData());
        }
    }

    // Dropped down, the status box's current line reads at a contrast of at
    // least 4.5:1 between its text and its background.
    void droppedDownStatusBoxCurrentLineIsReadable() {
        // The current line is the second one added, since the box shows the latest line.
        m_window->start();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        for (const char* line :
             {"Запрос списка новых поступлений.", "Всего загружено: 2 новых программ."})
            m_window->statusLog().addLine(cp(line));
        auto* box = child<StatusBox>("StatusBox");
        // Shown for real; the view becomes visible only after the event loop runs.
        box->showPopup();
        QAbstractItemView* view = box->view();
        QTRY_VERIFY(view->isVisible());
        const QRect current = view->visualRect(view->currentIndex());
        QVERIFY(current.isValid());
        const QImage image = view->viewport()->grab(current).toImage();
        // The background is the commonest colour; the text, the one farthest from it.
        std::map<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y)];
        const QRgb background =
            std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                return a.second < b.second;
            })->first;
        // Starts at 1, the contrast of a colour with itself; anti-aliased edges score lower, so
        // the maximum comes from the text's darkest or lightest pixels.
        double best = 1;
        for (const auto& [colour, n] : counts)
            best = std::max(best, contrast(colour, background));
        box->hidePopup();
        QVERIFY2(best >= 4.5, QByteArray::number(best).constData());
    }

    // "Канал:" filters the rows shown as the person types, Ctrl+F reaches it;
    // a click on a column title sorts, a second one reverses. The cursor,
    // the marks, the opening and the saved position go on naming the
    // programme the person sees.
    void channelFilterAndSortKeepTheCursorOnItsProgramme() {
        // Two more 15 March programmes: one with a Latin name, one whose name differs from "Первый
        // канал" only in case and a suffix, to test matching and sorting that ignore case.
        addProgramme(*m_db, ProgrammeRow(350)
                                .withDate({2024, 3, 15})
                                .withChannel("TV1000")
                                .withStatus("Просмотрен."));
        addProgramme(*m_db, ProgrammeRow(360)
                                .withDate({2024, 3, 15})
                                .withChannel("первый КАНАЛ +2")
                                .withStatus("Просмотрен."));
        m_db->commit();
        m_db->startTransaction();
        RecordingViewer viewer;
        m_window->setViewerLauncher(&viewer);
        m_window->start();
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTableView* grid = m_window->grid();
        auto shownChannels = [&] {
            QStringList channels;
            for (int row = 0; row < grid->model()->rowCount(); ++row)
                channels << grid->model()->index(row, 2).data().toString();
            return channels;
        };
        auto currentKey = [&] { return m_window->programmeList().currentProgramme()->key; };
        auto* filter = child<QLineEdit>("ChannelFilter");
        QVERIFY(filter);

        grid->setFocus();
        // Ctrl+F from the grid must put keyboard focus in the filter.
        QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), filter);
        typeInto(filter, u("КАНАЛ"));
        // "КАНАЛ" matches four names in either case; 360 comes first and is made current.
        QCOMPARE(shownChannels(), (QStringList{u("первый КАНАЛ +2"), u("Правки канала"),
                                               u("Анонсы канала"), u("Первый канал")}));
        QCOMPARE(currentKey(), 360);
        filter->clear();
        // Lower-case "tv" matches "TV1000": case is ignored for Latin letters too.
        typeInto(filter, QStringLiteral("tv"));
        QCOMPARE(shownChannels(), QStringList{QStringLiteral("TV1000")});
        filter->setText(u("канал"));

        // Sorting by "Канал", regardless of case.
        QHeaderView* header = grid->horizontalHeader();
        auto clickTitle = [&](int column) {
            QTest::mouseClick(
                header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        };
        // Row 3 of the filtered view holds key 300.
        grid->setCurrentIndex(grid->model()->index(3, 2));  // "Первый канал", key 300
        // Ascending without regard to case, so "Первый канал" sorts before "первый КАНАЛ +2" as
        // its prefix; the cursor follows key 300 to row 1.
        clickTitle(2);
        QCOMPARE(shownChannels(), (QStringList{u("Анонсы канала"), u("Первый канал"),
                                               u("первый КАНАЛ +2"), u("Правки канала")}));
        QCOMPARE(header->sortIndicatorSection(), 2);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(currentKey(), 300);
        QCOMPARE(grid->currentIndex().row(), 1);
        // The second click reverses the order, and key 300 moves to row 2.
        clickTitle(2);
        QCOMPARE(shownChannels(), (QStringList{u("Правки канала"), u("первый КАНАЛ +2"),
                                               u("Первый канал"), u("Анонсы канала")}));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(grid->currentIndex().row(), 2);

        // What the person sees under the cursor is what opens.
        m_window->openCurrentProgramme();
        QCOMPARE(viewer.programmes.size(), size_t(1));
        QCOMPARE(viewer.programmes[0], int64_t(300));  // "(R) Первый канал"
        // Marks name the programmes shown.
        grid->selectionModel()->select(
            grid->model()->index(0, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // markedRows gives list rows, not view rows: view row 0 of the descending sort maps to key
        // 320.
        const std::vector<int> marked = m_window->programmeList().markedRows();
        QCOMPARE(marked.size(), size_t(1));
        QCOMPARE(m_window->programmeList().key(marked[0]), 320);

        // The refresh saves the position and puts it back after re-reading
        // the list: the same shown row, with the filter and the sort kept.
        m_window->programmeList().savePosition();
        m_window->refilter();
        m_window->restoreListPosition();
        QCOMPARE(filter->text(), u("канал"));
        QCOMPARE(shownChannels().size(), 4);
        QCOMPARE(grid->currentIndex().row(), 2);
        QCOMPARE(currentKey(), 300);

        // A filter that hides the cursor's row puts it on the first shown row.
        filter->setText(u("Правки"));
        QCOMPARE(currentKey(), 320);
        QCOMPARE(grid->currentIndex().row(), 0);
        filter->clear();
        // All seven programmes of 15 March, the five from init and the two added here.
        QCOMPARE(grid->model()->rowCount(), 7);
    }

    // A termination request during a busy refresh waits like a close: the window stays up, then
    // closes once and calls the handler once when busy clears.
    void terminationWaitsForARunningRefresh() {
        CountingRefresh refresh;
        int closeSteps = 0;
        m_window->setRefreshController(&refresh);
        m_window->setCloseHandler([&] { ++closeSteps; });
        m_window->start();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        refresh.busy = true;
        m_window->closeOnTermination();
        QTest::qWait(400);
        QVERIFY(m_window->isVisible());
        QCOMPARE(closeSteps, 0);
        refresh.busy = false;
        QTRY_VERIFY(!m_window->isVisible());
        QCOMPARE(closeSteps, 1);
    }
};

// Creates the application object the widgets need and runs every private slot; the moc include
// supplies the Q_OBJECT code for a class declared in this file.
QTEST_MAIN(ProgrammeListWindowTest)
#include "programme_list_window_test.moc"
