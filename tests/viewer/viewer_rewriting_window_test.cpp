// The viewer window's rewriting commands under the offscreen platform over a
// real store: automatic replacement with the category chosen in ComboBox1 in
// both views, the abbreviation and "Сокращенка ", and find and replace through
// the dialog, with the grid following the row asked about.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "common/codec.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/temp_database.h"
#include "tests/support/window_children.h"
#include "textproc/find_replace_dialog.h"
#include "viewer/document_grid_view.h"
#include "viewer/viewer_window.h"
#include "viewer_fixtures.h"

using namespace mirvaly;
using namespace mirvaly::test;

namespace {

// Lets the expected cells and texts be written as UTF-8 literals and compared with the QString
// data the model and the views return.
QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Scripted answers, and a look at the window whenever a question comes.
class WatchingPrompts : public ScriptedPrompts {
public:
    // Runs before the scripted answer is taken, so a test can look at the grid and the cell editor
    // at the very moment each question is asked.
    std::function<void()> onQuestion;
    PromptAnswer askYesNoCancel(const std::string& text, const std::string& caption) override {
        if (onQuestion)
            onQuestion();
        return ScriptedPrompts::askYesNoCancel(text, caption);
    }
};

}  // namespace

// Qt Test calls init before each private slot and cleanup after it, so every case gets its own
// store, window and fakes; cleanupTestCase runs once, after the last case.
class ViewerRewritingWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempDatabase> m_store;
    FakeViewerHost m_host;
    RecordingKeyboardLayout m_layout;
    WatchingPrompts m_prompts;
    std::unique_ptr<ViewerWindow> m_window;

    QAction* action(const char* name) { return test::action(m_window.get(), name); }
    QPlainTextEdit* richMemo() { return m_window->textView(); }
    FindReplaceDialog* dialog() { return m_window->findReplaceDialog(); }
    QPushButton* dialogButton(const char* name) { return child<QPushButton>(dialog(), name); }
    QLineEdit* dialogEdit(const char* name) { return child<QLineEdit>(dialog(), name); }
    // Tests count rows and columns from 1 and the model counts from 0, so cellRect(2, 3) is the
    // rectangle of model index (1, 2).
    QRect cellRect(int gridRow, int column) {
        return m_window->grid()->visualRect(
            m_window->grid()->model()->index(gridRow - 1, column - 1));
    }
    // The grid as shown: one column, rows 1 .. last.
    QStringList shownColumn(int column) {
        // Walks every model row, so the trailing empty row is read too; that is why four items
        // give five entries in the expected lists.
        QStringList cells;
        const QAbstractItemModel* model = m_window->grid()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            cells << model->data(model->index(r, column - 1)).toString();
        return cells;
    }
    // The text view's lines; each ends in a line feed, the last one too.
    QStringList shownText() {
        // Without the chop, the final line feed would make split add one more empty entry at the
        // end.
        QString text = richMemo()->toPlainText();
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        return text.split(QLatin1Char('\n'));
    }
    void openTable() {
        // 100 is the programme added in init, and "(R) Первый" is the title text passed to the
        // window.
        m_window->showProgramme(100, cp("(R) Первый"), ViewerWindow::Modality::Modeless);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void chooseCategory(const char* name) {
        QComboBox* combo = m_window->categoryChooser();
        const int index = combo->findText(u(name));
        QVERIFY(index >= 0);
        combo->setCurrentIndex(index);
        // setCurrentIndex does not send activated, which Qt emits only when the person picks an
        // entry, so the signal is sent here so the window takes the choice.
        emit combo->activated(index);
    }
    // Runs `act` on the find dialog once the window has shown it; false when
    // it did not show it.
    bool withDialog(const std::function<void()>& trigger, const std::function<void()>& act) {
        // The zero-delay timer is queued before the trigger. A modal dialog runs its own event
        // loop, so the timer fires while the dialog is visible. If no dialog shows, processEvents
        // fires it later, with the dialog hidden, and shown stays false.
        bool shown = false;
        QTimer::singleShot(0, this, [&] {
            if (dialog()->isVisible()) {
                shown = true;
                act();
            }
        });
        trigger();
        QCoreApplication::processEvents();
        return shown;
    }

private slots:
    void init() {
        // Each case starts from a new store: one programme with four items on one date, rules in
        // three categories and one abbreviation.
        m_store = std::make_unique<TempDatabase>();
        m_host = FakeViewerHost();
        m_layout = RecordingKeyboardLayout();
        m_prompts.recorded.clear();
        m_prompts.answers.clear();
        m_prompts.onQuestion = nullptr;
        Database& db = m_store->db();
        addProgramme(db, ProgrammeRow(100).withChannel("Первый"));
        addItems(db, 100,
                 {{{2025, 8, 4}, "6.00", "Х/ф \"Война\"", "Фильм", "Война"},
                  {{2025, 8, 4}, "7.00", "Новости", "Инфо", "Новости"},
                  {{2025, 8, 4}, "8.00", "Х/ф \"Мир\"", "", ""},
                  {{2025, 8, 4}, "9.00", "Реклама", "", ""}});
        addRule(db, "Кино", 1, "Х/ф", "Фильм");
        addRule(db, "Удалить", 1, "Реклама", "Del");
        addRule(db, "SOKR", 1, "Мир", "МИР");
        addSokr(db, 1, "х/ф", "Худ. фильм", "0", "0");
        m_window = std::make_unique<ViewerWindow>(db, m_prompts, m_layout, m_host);
    }

    // The window is reset before the store, so the window never outlives the database it was built
    // on.
    void cleanup() {
        m_window.reset();
        m_store.reset();
    }

    void cleanupTestCase() { shutdownDatabaseEngine(); }

    void replacementInTheTableWithTheChosenCategory() {
        openTable();
        // The three rules each have their own category, so the chooser lists three entries.
        QCOMPARE(m_window->categoryChooser()->count(), 3);
        chooseCategory("Удалить");
        // With the "Удалить" category, the "Реклама" title becomes empty and the other titles only
        // gain a period. SpeedButton9 then brings back the grid snapshot taken before the
        // replacement.
        action("SpeedButton2")->trigger();
        // The current cell is in column 1: the full title, with periods.
        QCOMPARE(shownColumn(3), (QStringList{u("Х/ф \"Война\"."), u("Новости."), u("Х/ф \"Мир\"."),
                                              QString(), QString()}));
        QCOMPARE(m_window->cellEditor()->toPlainText(), u("04.08.2025"));
        action("SpeedButton9")->trigger();  // undo: SGUndo back
        QCOMPARE(shownColumn(3), (QStringList{u("Х/ф \"Война\""), u("Новости"), u("Х/ф \"Мир\""),
                                              u("Реклама"), QString()}));
        QVERIFY(m_prompts.recorded.empty());
    }

    void replacementInTheTextTakesTheTypedText() {
        openTable();
        // N7 switches to the text view built from the grid.
        action("N7")->trigger();
        QTextCursor cursor(richMemo()->document());
        // The line goes into the view's document only, so the replacement has to read the text
        // from the view. It trims the typed line, drops the empty line after it, and removes "9.00
        // Реклама". Undo brings both the typed line and the empty line back.
        cursor.insertText(u("  Кино дня\n"));  // typed: not yet in the document
        chooseCategory("Удалить");
        action("SpeedButton2")->trigger();
        QCOMPARE(shownText(), (QStringList{u("Кино дня"), u("6.00 Х/ф \"Война\""),
                                           u("7.00 Новости"), u("8.00 Х/ф \"Мир\"")}));
        QVERIFY(richMemo()->isVisible());
        action("SpeedButton9")->trigger();  // undo: TextUndo, with the typed line
        QCOMPARE(shownText().mid(0, 3),
                 (QStringList{u("  Кино дня"), QString(), u("6.00 Х/ф \"Война\"")}));
    }

    void replacementWithoutACategoryTellsSo() {
        // With no rows in REPL the chooser is empty, so the command only tells the person to
        // create a category and leaves the grid as it was.
        m_store->db().execute("delete from REPL");
        openTable();
        QCOMPARE(m_window->categoryChooser()->count(), 0);
        action("SpeedButton2")->trigger();
        QCOMPARE(m_prompts.recorded.size(), size_t(1));
        QCOMPARE(
            cp1251ToUtf8(m_prompts.recorded[0].text),
            std::string("Сначала создайте хотябы одну категорию в редакторе автозамены слов!"));
        QCOMPARE(shownColumn(3)[0], u("Х/ф \"Война\""));
    }

    void abbreviationThenTheAbbreviatedText() {
        openTable();
        // Abbreviation matches "х/ф" against "Х/ф", puts "Худ. фильм" in column 4 and the rest of
        // the title, with a period, in column 5. The SOKR category also turns "Мир" into "МИР".
        action("SokrStart")->trigger();
        QCOMPARE(shownColumn(4),
                 (QStringList{u("Худ. фильм"), u("Инфо."), u("Худ. фильм"), QString(), QString()}));
        QCOMPARE(shownColumn(5), (QStringList{u("\"Война\"."), QString(), u("\"МИР\"."),
                                              u("Реклама."), QString()}));
        // N13 shows the abbreviated rows as text. The grid, the cell editor and the SokrStart
        // action are hidden; the item without a name gives "7.00 Инфо. ".
        action("N13")->trigger();
        QVERIFY(richMemo()->isVisible());
        QVERIFY(!m_window->grid()->isVisible());
        QVERIFY(!m_window->cellEditor()->isVisible());
        QVERIFY(!action("SokrStart")->isVisible());
        QCOMPARE(shownText(),
                 (QStringList{u("6.00 Худ. фильм \"Война\"."), u("7.00 Инфо. "),
                              u("8.00 Худ. фильм \"МИР\"."), u("9.00 Реклама."), QString()}));
    }

    void findAndReplaceAsksWithTheRowInSight() {
        openTable();
        // Clicks row 2, column 3, so the search starts from there.
        QTest::mouseClick(m_window->grid()->viewport(), Qt::LeftButton, {},
                          cellRect(2, 3).center());
        QList<int> askedAt;
        // At each question, the current row must be the one asked about, with the cell editor
        // lying over its column 3. Processing events first lets the grid finish moving, as the
        // question box's loop would allow.
        m_prompts.onQuestion = [&] {
            QCoreApplication::processEvents();  // as the question box's own loop does
            const int row = m_window->grid()->currentIndex().row() + 1;
            askedAt << row;
            QVERIFY(m_window->cellEditor()->isVisible());
            QCOMPARE(m_window->cellEditor()->geometry(), cellRect(row, 3));
        };
        // Yes replaces in row 1 and No keeps row 3. Row 2 holds no match and is never asked about,
        // which gives askedAt {1, 3}.
        m_prompts.answers = {PromptAnswer::Yes, PromptAnswer::No};
        QVERIFY(withDialog([&] { action("SpeedButton1")->trigger(); },
                           [&] {
                               dialogEdit("Edit1")->setText(u("Х/ф"));
                               dialogEdit("Edit2")->setText(u("Фильм"));
                               QTest::mouseClick(dialogButton("BitBtn1"), Qt::LeftButton);
                           }));
        QCOMPARE(askedAt, (QList<int>{1, 3}));
        QCOMPARE(shownColumn(3), (QStringList{u("Фильм \"Война\""), u("Новости"), u("Х/ф \"Мир\""),
                                              u("Реклама"), QString()}));
        // After the search the current cell goes back to row 2, where it began, and the editor
        // moves back with it.
        QCOMPARE(m_window->grid()->currentIndex().row(), 1);  // row 2 again
        QCOMPARE(m_window->cellEditor()->geometry(), cellRect(2, 3));

        // Ctrl+H shows the texts of the last use; the close box changes nothing.
        m_window->activateWindow();
        QTRY_VERIFY(QApplication::activeWindow() == m_window.get());
        m_window->grid()->setFocus();
        QString offered;
        QVERIFY(withDialog(
            [&] { QTest::keySequence(m_window->grid(), QKeySequence(Qt::CTRL | Qt::Key_H)); },
            [&] {
                offered = dialogEdit("Edit1")->text();
                // Closing the dialog by its close box replaces nothing, so row 3 keeps "Х/ф".
                dialog()->close();
            }));
        QCOMPARE(offered, u("Х/ф"));
        QCOMPARE(shownColumn(3)[2], u("Х/ф \"Мир\""));

        // "Заменить все": no questions.
        QVERIFY(withDialog([&] { action("SpeedButton1")->trigger(); },
                           [&] { dialogButton("BitBtn3")->click(); }));
        QCOMPARE(shownColumn(3)[2], u("Фильм \"Мир\""));
        QCOMPARE(m_prompts.recorded.size(), size_t(2));
    }

    void findAndReplaceIsNotForTheText() {
        openTable();
        action("N7")->trigger();
        const QString text = richMemo()->toPlainText();
        // In the text view the find command does not show the dialog, so withDialog returns false
        // and the text is unchanged.
        QVERIFY(!withDialog([&] { action("SpeedButton1")->trigger(); },
                            [&] { dialogButton("BitBtn3")->click(); }));
        QCOMPARE(richMemo()->toPlainText(), text);
    }
};

// QTEST_MAIN creates the QApplication and runs the private slots in order. The moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(ViewerRewritingWindowTest)
#include "viewer_rewriting_window_test.moc"
