// The viewer window under the offscreen platform over a real store: layout
// and names, the two views and the mode, the in-place editor, the cell
// drawing, the commands through their controls, opening and closing.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "common/app_settings.h"
#include "common/codec.h"
#include "common/qt_text.h"
#include "tests/support/process_run.h"
#include "tests/support/rtf_reading.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/temp_database.h"
#include "tests/support/window_children.h"
#include "viewer/document_grid_view.h"
#include "viewer/grid_cell_delegate.h"
#include "viewer/viewer_window.h"
#include "viewer_fixtures.h"

using namespace mirvaly;
using namespace mirvaly::test;

namespace {

// Builds a QString from a UTF-8 literal, for comparisons with widget text.
QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Converts a stored cp1251 string to UTF-8, so that QCOMPARE failures print readable text.
std::string utf8(const std::string& cp1251) {
    return cp1251ToUtf8(cp1251);
}

}  // namespace

// Qt Test runs init before and cleanup after every private slot, so each test gets a fresh store,
// fresh fakes and a new window.
class ViewerWindowTest : public QObject {
    Q_OBJECT

private:
    // The store is held by pointer so that init can build a new temporary database for each test,
    // and cleanup can drop it after the window.
    std::unique_ptr<TempDatabase> m_store;
    FakeViewerHost m_host;
    RecordingKeyboardLayout m_layout;
    ScriptedPrompts m_prompts;
    // Also held by pointer: cleanup must destroy the window, which uses the store's database,
    // before the store itself.
    std::unique_ptr<ViewerWindow> m_window;

    template <typename T>
    T* child(const char* name) {
        return test::child<T>(m_window.get(), name);
    }
    QAction* action(const char* name) { return test::action(m_window.get(), name); }
    ProgrammeDocument& doc() { return m_window->document(); }
    DocumentGridView* grid() { return m_window->grid(); }
    QPlainTextEdit* memo() { return m_window->cellEditor(); }
    QPlainTextEdit* richMemo() { return m_window->textView(); }
    // Document rows and columns count from 1, with row 0 and column 0 shown as the view's headers.
    // Document cell (2, 3) is therefore model index (1, 2).
    QRect cellRect(int gridRow, int column) {
        return grid()->visualRect(grid()->model()->index(gridRow - 1, column - 1));
    }
    // Clicks the centre of the cell, so the click lands inside it whatever the column width.
    void clickCell(int gridRow, int column) {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                          cellRect(gridRow, column).center());
    }
    // Paints the grid and applies the sizes its cells asked for.
    void paintGrid() {
        // Repeated three times: a size applied in one round changes the layout, and the next paint
        // can ask for more.
        for (int i = 0; i < 3; ++i) {
            grid()->viewport()->grab();
            grid()->applySizeRequests();
            QCoreApplication::processEvents();
        }
    }
    // Shows modelessly, so the call returns, then waits until the window is on screen before
    // anything is clicked.
    void openTable(int64_t key = 100) {
        m_window->showProgramme(key, cp("(R) Первый"), ViewerWindow::Modality::Modeless);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

private slots:
    void init() {
        m_store = std::make_unique<TempDatabase>();
        // The fakes are plain members that outlive each test, so they are reset to a fresh state
        // here.
        m_host = FakeViewerHost();
        m_layout = RecordingKeyboardLayout();
        m_prompts = ScriptedPrompts();
        Database& db = m_store->db();
        addProgramme(db, ProgrammeRow(100).withChannel("Первый"));
        addItems(db, 100,
                 {{{2025, 8, 4}, "6.00", "Новости", "Инфо", "Новости"},
                  {{2025, 8, 4}, "7.00", "Доброе утро", "Шоу", "Утро"},
                  {{2025, 8, 5},
                   "9.00",
                   "Х/ф \"Понедельник начинается в субботу\"",
                   "Фильм",
                   "Понедельник"}});
        // A "TXT" programme with two CR LF lines, used by the text-mode tests.
        addProgramme(db, ProgrammeRow(200).withChannel("НТВ").withTypes("TXT").withText(
                             cp("первая строка\r\nвторая строка")));
        // A NULL status makes programme 300 one that opening refuses.
        addProgramme(db, ProgrammeRow(300).withStatus(std::nullopt));
        // Two REPL names give the category chooser its two entries, with "Афиша" ending up first.
        db.execute(cp("insert into REPL (NAME, TEXT, REPL, NUM) values ('Кино', 'a', 'b', 1)"));
        db.execute(cp("insert into REPL (NAME, TEXT, REPL, NUM) values ('Афиша', 'a', 'b', 1)"));
        // The window is built last, after the data it reads on show is in the store.
        m_window = std::make_unique<ViewerWindow>(m_store->db(), m_prompts, m_layout, m_host);
    }

    // The window goes first, since it holds a reference to the store's database.
    void cleanup() {
        m_window.reset();
        m_store.reset();
    }

    // Runs once after the last test, once every store has been dropped.
    void cleanupTestCase() { shutdownDatabaseEngine(); }

    void layoutAndNames() {
        QCOMPARE(m_window->objectName(), u("TChenelTab"));
        QCOMPARE(m_window->windowTitle(), u("Телепрограммы"));
        QCOMPARE(child<QGroupBox>("GroupBox1")->title(), u(" Текст программы "));
        QCOMPARE(child<QWidget>("Panel1")->minimumHeight(), 135);
        QVERIFY(child<QToolBar>("TextBar"));
        QVERIFY(child<QWidget>("StringGrid1"));
        QVERIFY(child<QPlainTextEdit>("Memo1"));
        QVERIFY(child<QPlainTextEdit>("RichMemo"));
        QVERIFY(child<QComboBox>("ComboBox1"));

        // The tool bar left to right, with hints.
        struct Tool {
            const char* name;
            const char* hint;
            bool enabled;
        };
        const std::vector<Tool> tools = {
            {"SpeedButton7", "Сохранить склейку по дням", true},
            {"SpeedButton6", "Печать", true},
            {"PrintPreview1", "Предварительный просмотр", true},
            {"SavePdf1", "Сохранить в PDF", true},
            {"SpeedButton9", "Undo", true},
            {"SpeedButton10", "Delete", true},
            {"SpeedButton1", "Найти и заменить", true},
            {"SpeedButton8", "Отобразить текст в зоне видимости", true},
            {"SysButton", "¶ ¬", true},
            {"SpeedButton2", "Выполнить автозамену", true},
            {"SokrStart", "Сократить программу", true},
        };
        QStringList order;
        // Only named actions are counted, so separators and unnamed entries don't change the order
        // compared.
        for (QAction* a : child<QToolBar>("TextBar")->actions())
            if (!a->objectName().isEmpty())
                order << a->objectName();
        QStringList expected;
        for (const Tool& t : tools) {
            expected << QString::fromLatin1(t.name);
            QAction* a = action(t.name);
            QVERIFY(a);
            QCOMPARE(a->toolTip(), u(t.hint));
            QCOMPARE(a->isEnabled(), t.enabled);
            QVERIFY(child<QToolButton>(t.name));
        }
        QCOMPARE(order, expected);
        QCOMPARE(action("SpeedButton7")->text(), u("Сохранить"));
        QCOMPARE(action("SpeedButton9")->statusTip(), u("Reverts the last action"));
        QCOMPARE(action("SpeedButton10")->statusTip(), u("Erases the selection"));
        QVERIFY(action("SpeedButton8")->isCheckable());
        QVERIFY(action("SysButton")->isCheckable());

        QStringList menu;
        for (QAction* a : m_window->menuBar()->actions())
            menu << a->text();
        QCOMPARE(menu,
                 (QStringList{u("Текст "), u("Таблица "), u("Сокращенка "),
                              u("XML - вариант программы"), u("Экспорт в XMLTV..."), u("Печать"),
                              u("Редактор автозамен слов"), u("Редактор сокращенного варианта")}));
        QStringList printing;
        for (QAction* a : child<QMenu>("PrintMenu1")->actions())
            printing << a->objectName();
        QCOMPARE(printing, (QStringList{u("SpeedButton6"), u("PrintPreview1"), u("SavePdf1")}));
        // N13 starts enabled, while N14 and N15 start disabled.
        QVERIFY(action("N13")->isEnabled());
        QVERIFY(!action("N14")->isEnabled());
        QVERIFY(!action("N15")->isEnabled());

        QStringList popup;
        // Separators are skipped, and each entry is compared as objectName=text.
        for (QAction* a : child<QMenu>("PopupMenu1")->actions())
            if (!a->isSeparator())
                popup << a->objectName() + "=" + a->text();
        QCOMPARE(popup, (QStringList{u("N8=Копировать"), u("N4=Выделить ВСЕ"),
                                     u("N10=Вставить строку"), u("N11=Удалить строку"),
                                     u("N1=Как в предложениях."), u("N2=все строчные"),
                                     u("N3=ВСЕ ПРОПИСНЫЕ"), u("N5=Все Слова С Заглавных")}));
        QVERIFY(action("N8")->isEnabled());
        QCOMPARE(action("N8")->shortcut(), QKeySequence(QKeySequence::Copy));
        QCOMPARE(action("N4")->shortcut(), QKeySequence(QKeySequence::SelectAll));
        QCOMPARE(action("SpeedButton9")->shortcut(), QKeySequence(QKeySequence::Undo));
        QCOMPARE(action("SpeedButton7")->shortcut(), QKeySequence(QKeySequence::Save));
        QCOMPARE(action("SpeedButton6")->shortcut(), QKeySequence(QKeySequence::Print));
    }

    // Key 100 has three items, so the model shows four rows: the items and the empty row. The
    // number column becomes the vertical header, "3" for the third item and empty for the last
    // row.
    void tableProgrammeShowsInTheGridWithTheEditorOnTheFirstCell() {
        openTable();
        QCOMPARE(m_window->windowTitle(), u("(R) Первый"));
        QVERIFY(child<QWidget>("Panel1")->isHidden());
        QVERIFY(grid()->isVisible());
        QVERIFY(!richMemo()->isVisible());
        QVERIFY(action("SokrStart")->isVisible());
        QCOMPARE(grid()->model()->rowCount(), 4);  // three items and the empty row
        QCOMPARE(grid()->model()->headerData(2, Qt::Vertical).toString(), u("3"));
        QCOMPARE(grid()->model()->headerData(3, Qt::Vertical).toString(), QString());
        QCOMPARE(grid()->model()->headerData(2, Qt::Horizontal).toString(), u("Полное название"));
        QCOMPARE(grid()->model()->data(grid()->model()->index(1, 2)).toString(), u("Доброе утро"));
        QVERIFY(memo()->isVisible());
        // The cell editor sits exactly over cell (1, 1) and shows its date, with a green base and
        // no frame.
        QCOMPARE(memo()->geometry(), cellRect(1, 1));
        QCOMPARE(memo()->toPlainText(), u("04.08.2025"));
        QCOMPARE(memo()->palette().color(QPalette::Base), QColor(0xC0, 0xDC, 0xC0));
        QCOMPARE(memo()->frameShape(), QFrame::NoFrame);
        QCOMPARE(m_window->categoryChooser()->count(), 2);
        // Two REPL names give two categories, and "Афиша" is the one selected.
        QCOMPARE(m_window->categoryChooser()->currentText(), u("Афиша"));
        QCOMPARE(m_layout.active, std::string(kRussianLayout));
    }

    // An edit is written back only when the editor moves on: typing "!" in (2, 3) and then
    // clicking (3, 5) stores "Доброе утро!" in (2, 3) and loads (3, 5) into the editor.
    void inPlaceEditLandsInTheCellItCameFrom() {
        openTable();
        clickCell(2, 3);
        QCOMPARE(memo()->toPlainText(), u("Доброе утро"));
        QCOMPARE(memo()->geometry(), cellRect(2, 3));
        memo()->setFocus();
        memo()->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo(), u("!"));
        clickCell(3, 5);  // another cell: the edit goes to (2, 3), the editor moves
        QCOMPARE(utf8(doc().cell(2, 3)), std::string("Доброе утро!"));
        QCOMPARE(utf8(doc().cell(3, 5)), std::string("Понедельник"));
        QCOMPARE(doc().currentCell(), (GridCell{3, 5}));
        QCOMPARE(memo()->geometry(), cellRect(3, 5));
        QCOMPARE(memo()->toPlainText(), u("Понедельник"));

        // An unmodified editor writes nothing back, even when its cell has
        // changed meanwhile.
        doc().changeRows([](GridRows& rows) { rows[2][5] = "changed"; });
        clickCell(1, 5);
        QCOMPARE(doc().cell(3, 5), std::string("changed"));

        // A typed line break is held as CR LF in the cell.
        memo()->setFocus();
        QTest::keyClick(memo(), Qt::Key_Return);
        QTest::keyClicks(memo(), u("x"));
        // Switching to text mode also writes the pending edit. The cursor was at the start, so the
        // break and "x" come before "Новости".
        m_window->n7Click();
        QCOMPARE(doc().cell(1, 5), cp("\r\nxНовости"));
    }

    void scrollingHidesTheEditorAndClickingBringsItBack() {
        // Rows set before the show are replaced, because the show loads from the store.
        doc().setRows({});  // no effect before the show; the show loads
        GridRows rows(300);
        for (int i = 0; i < 300; ++i)
            rows[i] = {std::to_string(i + 1), "04.08.2025", "6.00", "item", "", "", ""};
        openTable();
        // 300 rows make the grid tall enough to scroll by 100.
        doc().setRows(rows);
        m_window->stringGrid1Click();
        QVERIFY(memo()->isVisible());
        memo()->setFocus();
        QTest::keyClicks(memo(), u("typed "));
        grid()->verticalScrollBar()->setValue(100);
        QVERIFY(!memo()->isVisible());
        // Scrolling hides the editor and writes its typed text, which went in at the cursor's
        // start, into (1, 1).
        QCOMPARE(doc().cell(1, 1), std::string("typed 04.08.2025"));  // kept on the way
        m_window->stringGrid1Click();
        QVERIFY(memo()->isVisible());
    }

    // N7 hides the grid, the editor and the SokrStart tool, and builds the text view from the grid
    // rows, blank lines included. N12 brings the table and editor back, and XML1 shows the
    // document as an XML packet of ten blocks.
    void textModeAndBack() {
        openTable();
        action("N7")->trigger();
        QVERIFY(richMemo()->isVisible());
        QVERIFY(!grid()->isVisible());
        QVERIFY(!memo()->isVisible());
        QVERIFY(!action("SokrStart")->isVisible());
        QCOMPARE(richMemo()->toPlainText(),
                 u("\n6.00 Новости\n7.00 Доброе утро\n\n9.00 Х/ф \"Понедельник начинается в "
                   "субботу\"\n\n\n"));
        action("N12")->trigger();
        QVERIFY(grid()->isVisible());
        QVERIFY(memo()->isVisible());
        QVERIFY(!richMemo()->isVisible());
        action("XML1")->trigger();
        QVERIFY(richMemo()->isVisible());
        QVERIFY(richMemo()->toPlainText().startsWith(
            u("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n<DATAPACKET")));
        QCOMPARE(richMemo()->document()->blockCount(), 3 + 4 + 2 + 1);
    }

    // A "TXT" programme opens straight in text mode. Its CR LF lines become "\n", and the text
    // ends with a line break.
    void textProgrammeOpensInTextMode() {
        m_window->showProgramme(200, cp("(R) НТВ"), ViewerWindow::Modality::Modeless);
        QVERIFY(richMemo()->isVisible());
        QVERIFY(!grid()->isVisible());
        QCOMPARE(richMemo()->toPlainText(), u("первая строка\nвторая строка\n"));
    }

    // Only one case change is kept in TextUndo. After N3 and then N5, the first undo restores the
    // uppercase text and empties the buffer. The next undo, with TextUndo empty, falls through to
    // the text view's own undo and removes the typed "X", with no prompt.
    void caseChangeInTheTextViewAndUndoTwice() {
        m_window->showProgramme(200, cp("(R) НТВ"), ViewerWindow::Modality::Modeless);
        QTextCursor cursor = richMemo()->textCursor();
        cursor.setPosition(0);
        cursor.setPosition(13, QTextCursor::KeepAnchor);  // "первая строка"
        richMemo()->setTextCursor(cursor);
        action("N3")->trigger();
        QCOMPARE(richMemo()->toPlainText(), u("ПЕРВАЯ СТРОКА\nвторая строка\n"));
        action("N5")->trigger();
        QCOMPARE(richMemo()->toPlainText(), u("Первая Строка\nвторая строка\n"));
        QCOMPARE(richMemo()->textCursor().selectedText(), u("Первая Строка"));
        // The first undo gives back the text before the last case change...
        action("SpeedButton9")->trigger();
        QCOMPARE(richMemo()->toPlainText(), u("ПЕРВАЯ СТРОКА\nвторая строка\n"));
        QVERIFY(doc().textUndo().empty());
        // ... the second is the text view's own.
        QTest::keyClicks(richMemo(), u("X"));
        action("SpeedButton9")->trigger();
        QCOMPARE(richMemo()->toPlainText(), u("ПЕРВАЯ СТРОКА\nвторая строка\n"));
        QVERIFY(m_prompts.recorded.empty());

        // Ctrl+Z in the text view is the viewer's undo, which knows TextUndo.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        richMemo()->setFocus();
        richMemo()->selectAll();
        // N2 lowercases the selection and saves the text before the change into TextUndo, which
        // the shortcut then uses up.
        action("N2")->trigger();
        QVERIFY(!doc().textUndo().empty());
        QTest::keySequence(richMemo(), QKeySequence::Undo);
        QVERIFY(doc().textUndo().empty());
        QCOMPARE(richMemo()->toPlainText(), u("ПЕРВАЯ СТРОКА\nвторая строка\n"));
    }

    // N2 acts on the cell editor's selection, and the result reaches the cell only when another
    // cell is clicked. The text view's text is still saved into TextUndo.
    void caseChangeInTheCellEditorReachesTheCell() {
        openTable();
        clickCell(2, 3);
        memo()->selectAll();
        action("N2")->trigger();
        QCOMPARE(memo()->toPlainText(), u("доброе утро"));
        QVERIFY(!doc().textUndo().empty());  // the text view's text was saved
        clickCell(1, 1);
        QCOMPARE(utf8(doc().cell(2, 3)), std::string("доброе утро"));
    }

    // With no grid snapshot, undo shows the "Буфер пустой!" prompt. With one, a single undo takes
    // back both the changed cell and the deleted row, and no second prompt appears.
    void tableUndoWithAndWithoutSnapshot() {
        openTable();
        action("SpeedButton9")->trigger();
        QCOMPARE(m_prompts.recorded.size(), size_t(1));
        QCOMPARE(utf8(m_prompts.recorded[0].text), std::string("Буфер пустой!"));
        doc().saveGridUndo();
        doc().setCell(1, 3, "x");
        action("N11")->trigger();
        action("SpeedButton9")->trigger();
        QCOMPARE(grid()->model()->rowCount(), 4);
        QCOMPARE(utf8(doc().cell(1, 3)), std::string("Новости"));
        QCOMPARE(m_prompts.recorded.size(), size_t(1));
    }

    // Inserting at the trailing empty row adds a model row, and the current cell and editor move
    // to (5, 2). Deleting row 1 keeps the numbers as they were, so the first row's header reads
    // "2". In text mode N10 changes nothing, and the document keeps 6 - 1 = 5 rows.
    void insertAndDeleteRowsMoveTheEditor() {
        openTable();
        clickCell(4, 4);  // the trailing empty row
        action("N10")->trigger();
        QCOMPARE(grid()->model()->rowCount(), 5);
        QCOMPARE(doc().currentCell(), (GridCell{5, 2}));
        QCOMPARE(grid()->currentIndex(), grid()->model()->index(4, 1));
        QVERIFY(memo()->isVisible());
        QCOMPARE(memo()->geometry(), cellRect(5, 2));
        clickCell(1, 3);
        action("N11")->trigger();
        QCOMPARE(grid()->model()->rowCount(), 4);
        QCOMPARE(memo()->toPlainText(), u("Доброе утро"));
        QCOMPARE(grid()->model()->headerData(0, Qt::Vertical).toString(), u("2"));
        action("N7")->trigger();
        action("N10")->trigger();  // nothing in text mode
        QCOMPARE(doc().rowCount(), 5);
    }

    // Dragging a header section moves the row's data rather than just the view: the first item's
    // cells end up in row 3, and its number "1" goes with them. The header is put back into
    // document order.
    void rowsDraggedByTheFixedColumnTakeTheirData() {
        openTable();
        grid()->verticalHeader()->moveSection(0, 2);
        QCOMPARE(grid()->verticalHeader()->visualIndex(0), 0);  // shown in document order
        QCOMPARE(utf8(doc().cell(3, 3)), std::string("Новости"));
        QCOMPARE(utf8(doc().cell(1, 3)), std::string("Доброе утро"));
        QCOMPARE(grid()->model()->headerData(2, Qt::Vertical).toString(), u("1"));
    }

    // With SysButton on, spaces show as "·", line ends as "¶" and the tab as "¬". Turning it off
    // gives back the real text. SpeedButton8 switches between wrapping to the widget's width, with
    // no horizontal scroll bar, and no wrapping.
    void markersAndWrapToggles() {
        m_window->showProgramme(200, cp("(R) НТВ"), ViewerWindow::Modality::Modeless);
        richMemo()->moveCursor(QTextCursor::End);
        richMemo()->insertPlainText(u("\tконец"));
        action("SysButton")->trigger();
        QVERIFY(action("SysButton")->isChecked());
        QCOMPARE(richMemo()->toPlainText(), u("первая·строка¶\nвторая·строка¶\n¬конец¶\n"));
        action("SysButton")->trigger();
        QCOMPARE(richMemo()->toPlainText(), u("первая строка\nвторая строка\n\tконец\n"));

        action("SpeedButton8")->trigger();
        QCOMPARE(richMemo()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(richMemo()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        action("SpeedButton8")->trigger();
        QCOMPARE(richMemo()->lineWrapMode(), QPlainTextEdit::NoWrap);

        // Showing again releases "¶ ¬" without touching the new text.
        action("SysButton")->trigger();
        // Showing the programme again turns the marker mode off and reloads the stored text,
        // without the typed "\tконец".
        m_window->close();
        m_window->showProgramme(200, cp("(R) НТВ"), ViewerWindow::Modality::Modeless);
        QVERIFY(!action("SysButton")->isChecked());
        QCOMPARE(richMemo()->toPlainText(), u("первая строка\nвторая строка\n"));
    }

    // N4 selects the whole text view. SpeedButton10 in table mode empties the cells but keeps the
    // four model rows, and also empties the text view and the editor.
    void selectAllAndClear() {
        openTable();
        action("N7")->trigger();
        action("N4")->trigger();
        QCOMPARE(richMemo()->textCursor().selectedText().size(), richMemo()->toPlainText().size());
        action("N12")->trigger();
        action("SpeedButton10")->trigger();
        QCOMPARE(grid()->model()->rowCount(), 4);
        QCOMPARE(grid()->model()->data(grid()->model()->index(0, 2)).toString(), QString());
        QCOMPARE(richMemo()->toPlainText(), QString());
        QCOMPARE(memo()->toPlainText(), QString());
    }

    void cellDrawingHighlightsAndGrows() {
        openTable();
        // 600 copies of 'w' form one unbroken word, so the column must widen rather than wrap it.
        const std::string longText(600, 'w');  // one word wider than any column
        std::string manyLines;
        for (int i = 0; i < 40; ++i)
            manyLines += "строка ";
        // Row 1 is a numbered item (white), row 2 has all cells empty (green), and row 3 has a
        // date but no number (yellow). Row 4's long full title makes the row grow, up to 200. Row
        // 5 puts the long word in document column 5, which is model column 4.
        doc().setRows({
            {"1", "04.08.2025", "6.00", cp("Новости"), "", "", ""},
            {"", "", "", "", "", "", ""},
            {"", "04.08.2025", "", cp("Понедельник, 4 августа"), "", "", ""},
            {"2", "04.08.2025", "7.00", cp(manyLines + manyLines + manyLines + manyLines), "", "",
             ""},
            {"3", "04.08.2025", "8.00", "x", "", longText, ""},
            {},
        });
        const int widthBefore = grid()->columnWidth(4);
        paintGrid();
        const QImage image = grid()->viewport()->grab().toImage();
        // Pixels are sampled 3 pixels inside the bottom-right corner, away from the grid lines.
        const auto colourAt = [&](int row, int column) {
            return image.pixelColor(cellRect(row, column).bottomRight() - QPoint(3, 3));
        };
        QCOMPARE(colourAt(1, 3), QColor(Qt::white));
        QCOMPARE(colourAt(2, 3), GridCellDelegate::green());
        QCOMPARE(colourAt(3, 3), GridCellDelegate::yellow());
        QCOMPARE(grid()->rowHeight(0), grid()->verticalHeader()->defaultSectionSize());
        QCOMPARE(grid()->rowHeight(3), 200);  // capped
        QVERIFY(grid()->columnWidth(4) > widthBefore);
        QVERIFY(grid()->columnWidth(4) >=
                grid()->fontMetrics().horizontalAdvance(QString(600, QLatin1Char('w'))));
    }

    // Every byte value from 1 to 255 is converted the same way by the QString helpers and by the
    // codec, in both directions. The editor helpers turn CR LF and a lone CR into "\n", and "\n"
    // back into CR LF.
    void textCrossesTheEdgeAsTheCodecConvertsIt() {
        std::string all;
        for (int i = 1; i < 256; ++i)
            all += static_cast<char>(i);
        const std::string utf8Text = cp1251ToUtf8(all);
        QCOMPARE(toQString(all), QString::fromUtf8(utf8Text.data(), utf8Text.size()));
        QCOMPARE(fromQString(toQString(all)), utf8ToCp1251(utf8Text));
        QCOMPARE(toEditorText(cp("a\r\nб\rв")), u("a\nб\nв"));
        QCOMPARE(fromEditorText(u("a\nб")), cp("a\r\nб"));
    }

    // Escape on the grid closes the window. Closing refreshes the list once, with the viewed
    // status already stored, gives back the saved layout and empties the rule cache.
    void closingRestoresTheLayoutAndRefreshesTheList() {
        std::optional<std::string> listed;
        m_host.onRefresh = [&] { listed = statusOf(m_store->db(), 100); };
        QVERIFY(m_window->openProgramme(100, ViewerWindow::Modality::Modeless));
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_layout.active, std::string(kRussianLayout));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTest::keyClick(m_window->grid(), Qt::Key_Escape);
        QVERIFY(!m_window->isVisible());
        QCOMPARE(m_host.refreshes, 1);
        QCOMPARE(listed, std::optional<std::string>("Просмотрен."));
        QCOMPARE(m_layout.active, std::string("00000409"));
        QCOMPARE(doc().sokrCache().SokrCount, 0);
    }

    // Programme 300's NULL status is refused: one prompt, no window and no refresh.
    void openingRefusedShowsNothing() {
        QVERIFY(!m_window->openProgramme(300));
        QVERIFY(!m_window->isVisible());
        QCOMPARE(m_prompts.recorded.size(), size_t(1));
        QCOMPARE(utf8(m_prompts.recorded[0].text),
                 std::string("Программа еще не загружена с сервера."));
        QCOMPARE(m_host.refreshes, 0);
    }

    // Without a modality argument, openProgramme returns only once the window closes. The
    // zero-time timer therefore runs inside that wait, checks that the window is modal and
    // visible, and closes it.
    void modalShowReturnsWhenClosed() {
        bool wasModal = false;
        QTimer::singleShot(0, this, [&] {
            wasModal = m_window->isModal() && m_window->isVisible();
            m_window->close();
        });
        QVERIFY(m_window->openProgramme(100));
        QVERIFY(wasModal);
        QVERIFY(!m_window->isVisible());
        QCOMPARE(m_host.refreshes, 1);
    }

    // A second showGluing only renames the window, so no close step runs and nothing is refreshed.
    // Opening a single programme first runs the gluing view's close step, which is the one
    // refresh, then hides Panel1 and loads programme 100.
    void singleProgrammeWhileGluingClosesTheGluingFirst() {
        m_window->showGluing(cp("Склейка 04.08.2025"));
        QVERIFY(m_window->isVisible());
        QVERIFY(child<QWidget>("Panel1")->isVisible());
        QCOMPARE(m_window->windowTitle(), u("Склейка 04.08.2025"));
        QVERIFY(!m_window->isModal());
        m_window->showGluing(cp("Склейка 05.08.2025"));  // renamed only
        QCOMPARE(m_window->windowTitle(), u("Склейка 05.08.2025"));
        QCOMPARE(m_host.refreshes, 0);

        QVERIFY(m_window->openProgramme(100, ViewerWindow::Modality::Modeless));
        QCOMPARE(m_host.refreshes, 1);  // the gluing view's close step ran
        QVERIFY(child<QWidget>("Panel1")->isHidden());
        QVERIFY(!doc().gluingMode());
        QCOMPARE(m_window->windowTitle(), u("(R) Первый"));
        QCOMPARE(doc().rowCount(), 5);
        QCOMPARE(m_layout.active, std::string(kRussianLayout));
        m_window->close();
        QCOMPARE(m_layout.active, std::string("00000409"));
    }

    // The gluing panel filled on show, its controls laid out whole, ticked
    // through its controls, and "Показать." building the glued document.
    void gluingPanelFillsTicksAndGlues() {
        Database& db = m_store->db();
        // Programmes 100 and 600 share the category "Эфир", with NUM 1 and NUM 2.
        db.execute(cp("update PROGRAM set KATEGORY = 'Эфир', NUM = 1 where DATEKEY = 100"));
        addProgramme(db, ProgrammeRow(600).withChannel("НТВ").withNum(2).withCategory("Эфир"));
        addItems(db, 600, {{{2025, 8, 5}, "8.00", "Утро", "Инфо", "Утро"}});
        // A row grown by the document shown before goes back to the default
        // height when another document is shown, and again when one is glued.
        const int defaultHeight = grid()->verticalHeader()->defaultSectionSize();
        // Forces row 0 to three times the default height. It is used to check that both a new show
        // and a glue put the height back.
        const auto growFirstRow = [&] {
            grid()->requestRowHeight(0, 3 * defaultHeight);
            grid()->applySizeRequests();
            QCOMPARE(grid()->rowHeight(0), 3 * defaultHeight);
        };
        openTable();
        growFirstRow();
        m_window->close();
        m_host.dateText = "04.08.2025";
        m_window->showGluing(cp("Склейка 04.08.2025"));
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QCOMPARE(grid()->rowHeight(0), defaultHeight);
        growFirstRow();

        auto* list = child<QListWidget>("CheckListBox1");
        auto* all = child<QCheckBox>("CheckBox3");
        auto* dates = child<QGroupBox>("RadioGroup1");
        auto* show = child<QToolButton>("SpeedButton3");
        QVERIFY(list && all && dates && show);
        QCOMPARE(show->text(), u("Показать."));
        QCOMPARE(all->text(), u("Выбрать / Убрать ВСЕ КАНАЛЫ"));
        QCOMPARE(dates->title(), u("Выбор даты"));
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        // NUM NULL sorts first.
        QCOMPARE(lines, (QStringList{u("Первый (R) "), u("Первый (R) "), u("НТВ (R) ")}));
        // The glue keys follow the list order: 300, with NUM NULL, first, then 100 and 600.
        QCOMPARE(doc().glueKeys(), (std::vector<int64_t>{300, 100, 600}));
        // Four columns filled top to bottom, none of them cutting its line.
        QCOMPARE(list->gridSize().width(), list->viewport()->width() / 4);
        QCOMPARE(list->visualItemRect(list->item(1)).left(),
                 list->visualItemRect(list->item(0)).left());
        QVERIFY(list->visualItemRect(list->item(1)).top() >
                list->visualItemRect(list->item(0)).top());
        for (int i = 0; i < list->count(); ++i)
            QVERIFY(list->sizeHintForRow(i) <= list->gridSize().height());
        // Two columns of dates, the first one full first.
        const QList<QRadioButton*> radios = dates->findChildren<QRadioButton*>();
        QCOMPARE(radios.size(), 3);
        QCOMPARE(radios[0]->text(), u("Вся неделя"));
        QVERIFY(radios[0]->isChecked());
        QCOMPARE(radios[1]->text(), u("04.08.2025"));
        QCOMPARE(radios[1]->x(), radios[0]->x());
        QVERIFY(radios[2]->x() > radios[0]->x());
        // Every control must be at least its size hint, so no text is cut.
        for (QWidget* w :
             std::initializer_list<QWidget*>{show, all, radios[0], radios[1], radios[2]})
            QVERIFY2(w->width() >= w->sizeHint().width() && w->height() >= w->sizeHint().height(),
                     qPrintable(w->objectName() + w->property("text").toString()));

        // The select-all box ticks and unticks every line.
        QTest::mouseClick(all, Qt::LeftButton);
        QCOMPARE(m_window->session().gluingPanel().checkedCount(), 3u);
        for (int i = 0; i < list->count(); ++i)
            QCOMPARE(list->item(i)->checkState(), Qt::Checked);
        QTest::mouseClick(all, Qt::LeftButton);
        QCOMPARE(m_window->session().gluingPanel().checkedCount(), 0u);

        // Ticks 100 and 600 and picks the third date option. Only these two are glued, so
        // programme 300's status stays empty.
        list->item(1)->setCheckState(Qt::Checked);
        list->item(2)->setCheckState(Qt::Checked);
        QTest::mouseClick(radios[2], Qt::LeftButton);
        QCOMPARE(m_window->session().gluingPanel().chosenDate(), 2);
        m_window->n7Click();  // "Показать." goes back to the table
        QTest::mouseClick(show, Qt::LeftButton);
        paintGrid();
        QCOMPARE(grid()->rowHeight(0), defaultHeight);
        QCOMPARE(doc().mode(), ViewMode::Table);
        QVERIFY(grid()->isVisible());
        QVERIFY(!memo()->isVisible());
        // The glued document has 10 rows, shown as 9 model rows, with the day heading "Вторник, 5
        // августа" in model row 1 and the channel "НТВ" in column 5.
        QCOMPARE(doc().rowCount(), 10);
        QCOMPARE(grid()->model()->rowCount(), 9);
        QCOMPARE(grid()->model()->index(1, 2).data().toString(), u("Вторник, 5 августа"));
        QCOMPARE(grid()->model()->index(4, 1).data().toString(), u("9.00"));
        QCOMPARE(grid()->model()->index(7, 5).data().toString(), u("НТВ"));
        QCOMPARE(statusOf(db, 100), std::string("Просм. в склейке"));
        QCOMPARE(statusOf(db, 300), std::optional<std::string>());
        m_window->close();
    }

    // "Экспорт в XMLTV..." asks where, writes there, and says when there is
    // nothing to write.
    void xmltvExportFromTheMenu() {
        openTable();
        const std::string path = m_store->folder() + "/first.xml";
        // A nullopt path answers the save question as cancelled, so no file is written.
        m_prompts.savePaths.push_back(std::nullopt);
        action("XMLTV1")->trigger();
        QVERIFY(!std::filesystem::exists(path));
        m_prompts.savePaths.push_back(path);
        action("XMLTV1")->trigger();
        std::ifstream in(path, std::ios::binary);
        const std::string xml((std::istreambuf_iterator<char>(in)), {});
        int programmes = 0;
        // Counts every "<programme " occurrence; the step past each match keeps the search moving
        // forward.
        for (size_t at = 0; (at = xml.find("<programme ", at)) != std::string::npos; ++at)
            ++programmes;
        QCOMPARE(programmes, 3);
        QCOMPARE(m_prompts.recorded.size(), size_t(2));
        QCOMPARE(utf8(m_prompts.recorded[1].text), std::string("Экспорт в XMLTV"));
        m_window->close();

        m_prompts.recorded.clear();
        // Programme 200 is text only, with no dated items, so the export shows one message and
        // writes nothing.
        m_window->showProgramme(200, cp("(R) НТВ"), ViewerWindow::Modality::Modeless);
        action("XMLTV1")->trigger();
        QCOMPARE(m_prompts.recorded.size(), size_t(1));
        QCOMPARE(utf8(m_prompts.recorded[0].text),
                 std::string("В документе нет передач с датой и временем: выгружать в XMLTV "
                             "нечего."));
    }

    // Save, print and copy through their shortcuts and the pop-up menu: the
    // grid's lines on the side of the current column, the format of the
    // host's FileFormat, the keyboard layout switched for printing and
    // copying and given back.
    void outputCommandsThroughTheirControls() {
        // The recording printer and clipboard catch output that would otherwise go to the system.
        RecordingPrinter printer;
        RecordingClipboard clipboard;
        m_window->setPrinter(printer);
        m_window->setClipboard(clipboard);
        // FileFormat 1 makes the save write base + ".rtf", and format 0 later writes base +
        // ".txt".
        m_host.format = 1;
        openTable();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        clickCell(2, 5);
        grid()->setFocus();
        // Cleared so that only the calls made by these commands are compared.
        m_layout.calls.clear();

        const std::string base = m_store->folder() + "/week.txt";
        m_prompts.savePaths.push_back(base);
        QTest::keyClick(grid(), Qt::Key_S, Qt::ControlModifier);
        const std::string rtf = [&] {
            std::ifstream in(base + ".rtf", std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), {});
        }();
        // With column 5 current, each line is time, type and short title, so the first item gives
        // "6.00 Инфо Новости". The suggested name is the document's name.
        QCOMPARE(readRtf(rtf).lines, (std::vector<std::string>{"6.00 Инфо Новости", "7.00 Шоу Утро",
                                                               "9.00 Фильм Понедельник", ""}));
        QCOMPARE(m_prompts.recorded.back().suggestedName, cp("(R) Первый"));

        QTest::keyClick(grid(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(printer.jobs.size(), size_t(1));
        QCOMPARE(utf8(printer.jobs[0].text),
                 std::string("6.00 Инфо Новости\n7.00 Шоу Утро\n9.00 Фильм Понедельник"));
        QCOMPARE(utf8(printer.jobs[0].title), std::string("Печать телепрограммы."));

        QTest::keyClick(grid(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard.copies.size(), size_t(1));
        QCOMPARE(utf8(clipboard.copies[0]),
                 std::string("6.00 Инфо Новости\n7.00 Шоу Утро\n9.00 Фильм Понедельник\n"));
        // Printing and copying each add a read and two activations. Saving adds no layout calls.
        QCOMPARE(m_layout.calls,
                 (std::vector<std::string>{"read", "activate 00000419", "activate 00000419", "read",
                                           "activate 00000419", "activate 00000419"}));

        // Text mode: the selection goes, and what was typed is saved.
        action("N7")->trigger();
        QTextCursor cursor = richMemo()->document()->find(u("Доброе утро"));
        richMemo()->setTextCursor(cursor);
        // In text mode N8 copies just the selection and then drops it.
        action("N8")->trigger();
        QCOMPARE(utf8(clipboard.copies.back()), std::string("Доброе утро"));
        QVERIFY(!richMemo()->textCursor().hasSelection());
        richMemo()->moveCursor(QTextCursor::End);
        // insertPlainText is used because QTest::keyClicks can't type Cyrillic.
        richMemo()->insertPlainText(u("Конец"));  // typed (keyClicks takes Latin-1 only)
        m_host.format = 0;
        m_prompts.savePaths.push_back(base);
        action("SpeedButton7")->trigger();
        std::ifstream txt(base + ".txt", std::ios::binary);
        const std::string saved((std::istreambuf_iterator<char>(txt)), {});
        // The saved text uses CR LF and includes what was typed, while the text view keeps its own
        // text unchanged.
        QVERIFY2(utf8(saved).find("7.00 Доброе утро\r\n") != std::string::npos, saved.c_str());
        QVERIFY2(utf8(saved).find("Конец\r\n") != std::string::npos, saved.c_str());
        QCOMPARE(richMemo()->toPlainText().endsWith(u("Конец")), true);
        m_window->close();
    }

    // The print preview shows the printed pages; "Сохранить в PDF" writes
    // them, read back by pdftotext.
    void printPreviewAndPdf() {
        openTable();
        int pages = 0;
        QString title;
        // The preview dialog is modal, so the zero-time timer runs inside its event loop: it reads
        // the title and page count, then rejects the dialog so trigger can return.
        QTimer::singleShot(0, this, [&] {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            if (!preview)
                return;
            title = preview->windowTitle();
            if (auto* widget = preview->findChild<QPrintPreviewWidget*>())
                pages = widget->pageCount();
            preview->reject();
        });
        action("PrintPreview1")->trigger();
        QCOMPARE(title, u("Предварительный просмотр"));
        QCOMPARE(pages, 1);

        const std::string pdf = m_store->folder() + "/week.pdf";
        m_prompts.savePaths.push_back(pdf);
        action("SavePdf1")->trigger();
        // The suggested PDF name is the document name with ".pdf" added.
        QCOMPARE(m_prompts.recorded.back().suggestedName, cp("(R) Первый.pdf"));
        // The test needs pdftotext on the PATH to read the written PDF back as UTF-8 text on
        // standard output.
        const ProcessRun text = runProcess("pdftotext", {"-enc", "UTF-8", pdf, "-"});
        QCOMPARE(text.exitCode, 0);
        QVERIFY2(text.out.find("6.00 Новости") != std::string::npos, text.out.c_str());
        QVERIFY2(
            text.out.find("9.00 Х/ф \"Понедельник начинается в субботу\"") != std::string::npos,
            text.out.c_str());
        m_window->close();
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(ViewerWindowTest)
#include "viewer_window_test.moc"
