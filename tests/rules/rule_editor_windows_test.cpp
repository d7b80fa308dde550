// The two rule editor windows under the offscreen platform over a real store:
// names, captions, tool bars and help lines, nothing clipped; the grids'
// in-place editing, row dragging and cursor; the buttons through their
// controls; the restore keeping the window painted while it waits; and the
// viewer's N15 and N14 opening them modally and reading their result back.
//
// With MIRVALY_SCREENSHOTS set to a folder, the windows are saved there as
// PNG files.

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "common/codec.h"
#include "common/qt_platform.h"
#include "rules/abbreviation_rule_editor_window.h"
#include "rules/replacement_rule_editor_window.h"
#include "rules/rule_editor_windows.h"
#include "service/exchange.h"
#include "service/posix_transport.h"
#include "tests/rules/rule_fixtures.h"
#include "tests/support/platform_fakes.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/temp_database.h"
#include "tests/sync/sync_fixtures.h"
#include "tests/viewer/viewer_fixtures.h"
#include "viewer/document_grid_view.h"
#include "viewer/viewer_window.h"

using namespace mirvaly;
using namespace mirvaly::test;
using Strings = std::vector<std::string>;

namespace {

// Every Russian caption in this file is compared through here, with the literal read as UTF-8
// bytes rather than in the locale's encoding.
QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Searches all descendants by object name. A missing widget only produces a warning and a null
// result, so callers that need the widget check it with QVERIFY before using it.
template <typename T>
T* child(QWidget* window, const char* name) {
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

// Types text the way a keyboard does, one key event per character (Qt
// Test's own typing knows Latin letters only).
void typeText(QWidget* widget, const QString& text) {
    // Key code 0 carries no key, so the widget acts on the event's text alone. Each character is
    // sent as its own press and release through sendEvent, which is synchronous, so the widget has
    // handled all of the text when the call returns.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Hidden labels are included too, so a test can check that a caption exists without knowing which
// label holds it.
QStringList labelTexts(QWidget* window) {
    QStringList texts;
    for (QLabel* label : window->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// Every visible label and button of the window has at least the room its
// text asks for, and every tool bar shows all of its actions.
void checkNothingClipped(QWidget* window) {
    // Only visible widgets are measured, because a hidden widget has no laid-out size to compare.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        // Labels and buttons are held to their minimum size hint, which covers their text. Other
        // widgets are not measured.
        if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) {
            if (w->width() < w->minimumSizeHint().width() ||
                w->height() < w->minimumSizeHint().height())
                QFAIL(qPrintable(QStringLiteral("clipped: ") + w->objectName() + " " +
                                 w->property("text").toString()));
        }
    }
    // A tool bar that runs short of room hides the widgets of the actions that do not fit and
    // moves them to its extension menu. A hidden action widget therefore means the bar is too
    // narrow. Actions with no widget are skipped.
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (QWidget* w = bar->widgetForAction(action); w && !w->isVisible())
                QFAIL(qPrintable(QStringLiteral("hidden in the tool bar: ") + action->objectName() +
                                 " " + action->text()));
}

// Does nothing unless MIRVALY_SCREENSHOTS names a folder.
void screenshot(QWidget* window, const char* name) {
    const QByteArray folder = qgetenv("MIRVALY_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    // Pending layout and paint events are handled first, so the grab shows the window as the
    // checks just saw it.
    QCoreApplication::processEvents();
    // Fails the test if the PNG cannot be written, for example when the folder does not exist.
    QVERIFY(window->grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png"));
}

// A record and an exchange of the program's kind, for the restore.
struct ServiceSide {
    // Builds the transport, exchange and connection record that the abbreviation window's restore
    // uses. The exchange pumps Qt events while it waits, and that is what lets the window paint
    // during a restore. The timeouts bound how long a test can hang on a host that does not
    // answer. The default Host is the one the no-service test expects a no-connection prompt
    // about. Tests that need a service replace Host.
    ServiceSide(UserPrompts& prompts) : exchange(transport, prompts, pumpQtEvents) {
        transport.setConnectTimeout(std::chrono::seconds(5));
        transport.setReceiveTimeout(std::chrono::seconds(10));
        record.ProgVersion = "17";
        record.SubscriberId = "demo";
        record.Host = "127.0.0.1:1";
    }
    // The lambda captures this, so a link must not be used after this ServiceSide is destroyed.
    // cleanup resets m_service before the store, and init builds a new one for each test.
    ServiceLink link() {
        return {record, [this](TConnectHTTP& c) { return exchange(c); }};
    }
    // transport must stay declared before exchange. Members are built in declaration order, and
    // exchange is handed transport in the constructor.
    PosixTransport transport;
    Exchange exchange;
    TConnectHTTP record;
};

}  // namespace

// Each test runs between init and cleanup on a fresh temporary database seeded with two REPL
// categories and six SOKR rules, with fresh scripted prompts and a fresh service side. Windows are
// unique_ptrs local to the test.
class RuleEditorWindowsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempDatabase> m_store;
    // Tests set answers before pressing a button that asks something. Afterwards they read
    // recorded to count and inspect the prompts that were shown.
    ScriptedPrompts m_prompts;
    std::unique_ptr<ServiceSide> m_service;

    Database& db() { return m_store->db(); }

    // The window is shown and waited for until exposed, so clicks, focus and sizes behave as on
    // screen. A window that never gets exposed only produces a warning, and the later checks then
    // fail.
    std::unique_ptr<ReplacementRuleEditorWindow> replacementWindow() {
        auto window = std::make_unique<ReplacementRuleEditorWindow>(db(), m_prompts);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("not exposed");
        return window;
    }
    // The link comes from m_service at this point, so a test that points m_service->record.Host at
    // its own service does so before calling this.
    std::unique_ptr<AbbreviationRuleEditorWindow> abbreviationWindow() {
        auto window = std::make_unique<AbbreviationRuleEditorWindow>(
            AbbreviationEditorContext{db(), m_prompts, m_service->link(), pumpQtEvents});
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("not exposed");
        return window;
    }
    // Reads the display data of the model, not the text an open editor holds.
    static QString cellText(QTableView* grid, int row, int column) {
        return grid->model()->index(row, column).data().toString();
    }
    // Clicks the centre of the cell's visual rect, so the cell must be in view for the click to
    // land on it.
    static void clickCell(QTableView* grid, int row, int column) {
        const QRect rect = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // The first click makes the cell current before the double click reaches it.
    static void doubleClickCell(QTableView* grid, int row, int column) {
        const QRect rect = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // The open cell editor; closed ones linger until their deletion.
    static QLineEdit* openCellEditor(QTableView* grid) {
        for (QLineEdit* editor : grid->viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    }
    // Opens the in-place editor on the cell and types `text` over its content.
    static void typeIntoCell(QTableView* grid, int row, int column, const QString& text) {
        const QModelIndex index = grid->model()->index(row, column);
        grid->setCurrentIndex(index);
        grid->edit(index);
        QLineEdit* editor = openCellEditor(grid);
        QVERIFY(editor);
        editor->selectAll();
        typeText(editor, text);
    }
    // Enter in the open cell editor: the delegate hands the text over once
    // events are processed.
    static void finishCellEdit(QTableView* grid) {
        QLineEdit* editor = openCellEditor(grid);
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // QAbstractButton::click does nothing on a disabled button. Checking isEnabled first makes a
    // disabled button fail the test instead of silently doing nothing.
    static void press(QWidget* window, const char* name) {
        auto* button = child<QAbstractButton>(window, name);
        QVERIFY(button);
        QVERIFY(button->isEnabled());
        button->click();
    }

private slots:
    // Seeds category Кино with rules numbered 1 to 3 and category Анонс with one rule. It also
    // seeds SOKR rules 1 to 6, each with "правило N", "тип N", zone 0 and action 0. The rows,
    // PRIORs and counts that the tests expect all come from this data.
    void init() {
        m_store = std::make_unique<TempDatabase>();
        // m_prompts gets a fresh value by assignment rather than being rebuilt. Its address
        // therefore stays the same for anything that is handed it by reference.
        m_prompts = ScriptedPrompts();
        m_service = std::make_unique<ServiceSide>(m_prompts);
        addRule(db(), "Кино", 1, "Х/ф", "Худ. фильм");
        addRule(db(), "Кино", 2, "Т/с", "Сериал");
        addRule(db(), "Кино", 3, "М/ф", "Мультфильм");
        addRule(db(), "Анонс", 1, "^p^p", " ");
        for (int i = 1; i <= 6; ++i)
            addSokr(db(), i, "правило " + std::to_string(i), "тип " + std::to_string(i), "0", "0");
    }

    // The service side goes first, then the database. Each test's windows are already gone by this
    // point.
    void cleanup() {
        m_service.reset();
        m_store.reset();
    }

    // Runs once after the last test, when no temporary database is open any more.
    void cleanupTestCase() { shutdownDatabaseEngine(); }

    // ---- TAutoReplace

    void replacementLayoutAndNames() {
        auto w = replacementWindow();
        QCOMPARE(w->objectName(), u("TAutoReplace"));
        QCOMPARE(w->windowTitle(), u("Редактор автозамены ."));
        auto* bar = child<QToolBar>(w.get(), "ToolBar1");
        QVERIFY(bar);
        QStringList tools;
        for (QAction* a : bar->actions())
            if (!a->isSeparator())
                tools << (a->objectName().isEmpty() ? QStringLiteral("(widget)")
                                                    : a->objectName() + "=" + a->text());
        // Separators are skipped, and actions with no object name appear as "(widget)". The
        // expected list therefore fixes both the names and the order of everything on the bar.
        QCOMPARE(tools, (QStringList{u("SaveButton=Сохранить"), u("(widget)"), u("(widget)"),
                                     u("SpeedButton1=Нов. кат."), u("BitBtn3=Доб. строку"),
                                     u("BitBtn2=Удалить"), u("BitBtn1=Закрыть")}));
        QCOMPARE(child<QToolButton>(w.get(), "SaveButton")->toolTip(), u("Обновить"));
        QCOMPARE(child<QToolButton>(w.get(), "SpeedButton1")->toolTip(),
                 u("Добавить новую категорию."));
        auto* combo = child<QComboBox>(w.get(), "ComboBox1");
        QVERIFY(combo->isEditable());
        // Two categories are seeded, and the window opens on item 0, Анонс.
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), u("Анонс"));
        QCOMPARE(combo->currentText(), u("Анонс"));
        QVERIFY(labelTexts(w.get()).contains(u(" Категория ")));

        auto* grid = child<DocumentGridView>(w.get(), "StringGrid1");
        QVERIFY(grid);
        QCOMPARE(grid->model()->columnCount(), 3);
        QStringList titles;
        for (int c = 0; c < 3; ++c)
            titles << grid->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{u("Категория"), u("Найти"), u("Заменить")}));
        QCOMPARE(grid->verticalHeader()->width(), 43);
        QCOMPARE(grid->columnWidth(0), 146);
        QCOMPARE(grid->columnWidth(1), 304);
        // Movable vertical sections are what the row-dragging test relies on.
        QVERIFY(grid->verticalHeader()->sectionsMovable());

        const QStringList labels = labelTexts(w.get());
        for (const char* line :
             {"^* - любой символ;    ^S - любая заглавная Русская буква;    ^s - любая строчная "
              "Русская буква;    ^# - любая цифра",
              "^p - перевод строки;    ^t - знак табуляции;    ^~ - любое кол-во символов до "
              "конца строки",
              "Del - удалить всю строку;    No - оставить как есть"})
            QVERIFY2(labels.contains(u(line)), line);
        checkNothingClipped(w.get());
        screenshot(w.get(), "replacement_rule_editor");
    }

    void replacementTypingLoadsAndTheGridEditsInPlace() {
        auto w = replacementWindow();
        auto* combo = child<QComboBox>(w.get(), "ComboBox1");
        // Selecting the text first makes the typed name replace Анонс. The category is loaded from
        // the typing alone, with no Enter pressed.
        combo->lineEdit()->selectAll();
        typeText(combo->lineEdit(), u("Кино"));
        auto* grid = w->grid();
        QCOMPARE(grid->model()->rowCount(), 3);
        QCOMPARE(cellText(grid, 2, 1), u("М/ф"));
        QCOMPARE(grid->model()->headerData(2, Qt::Vertical).toString(), u("3"));

        typeIntoCell(grid, 1, 2, u("Телесериал"));
        finishCellEdit(grid);
        // The editor keeps Windows-1251 text, the same form the fixtures convert when reading the
        // database, so the expected value goes through cp.
        QCOMPARE(w->editor().cell(1, kReplReplacement), cp("Телесериал"));
        // An editor still open when "Сохранить" is pressed counts as typed.
        typeIntoCell(grid, 0, 1, u("Фильм"));
        // Saving asks for one confirmation. The scripted Yes lets it go ahead, and recorded counts
        // it.
        m_prompts.answers = {PromptAnswer::Yes};
        press(w.get(), "SaveButton");
        // Both edits are stored: Найти of row 0, taken from the editor still open, and Заменить of
        // row 1.
        QCOMPARE(storedRepl(db(), "Кино"),
                 (Strings{"1|Фильм|Худ. фильм", "2|Т/с|Телесериал", "3|М/ф|Мультфильм"}));
        QCOMPARE(m_prompts.recorded.size(), size_t(1));
    }

    // A row dragged by its number moves in the grid; the header itself shows
    // rows in the grid's order again.
    void replacementRowsAreDraggedByTheirNumber() {
        auto w = replacementWindow();
        w->comboBox1Change(u("Кино"));
        QHeaderView* numbers = w->grid()->verticalHeader();
        // Moving section 0 to visual position 2 is what dragging the first row's number to the
        // bottom does. The window then moves the row in the model and puts the header back, so
        // visual index 0 is logical 0 again.
        numbers->moveSection(0, 2);
        QCOMPARE(numbers->visualIndex(0), 0);
        QCOMPARE(cellText(w->grid(), 0, 1), u("Т/с"));
        QCOMPARE(cellText(w->grid(), 2, 1), u("Х/ф"));
        // The cursor follows the moved row to its new place.
        QCOMPARE(w->grid()->currentIndex().row(), 2);
        m_prompts.answers = {PromptAnswer::Yes};
        press(w.get(), "SaveButton");
        // Saving renumbers NUM by row order. Х/ф, first before the move, is stored as 3, and the
        // others move up to 1 and 2.
        QCOMPARE(storedRepl(db(), "Кино"),
                 (Strings{"1|Т/с|Сериал", "2|М/ф|Мультфильм", "3|Х/ф|Худ. фильм"}));
    }

    void replacementButtons() {
        auto w = replacementWindow();
        w->comboBox1Change(u("Кино"));
        auto* grid = w->grid();
        clickCell(grid, 0, 2);
        // With row 0 current, BitBtn3 inserts row 1 below it, fills in the shown category, puts
        // the cursor in its Найти column and focuses the grid for typing.
        press(w.get(), "BitBtn3");
        QCOMPARE(grid->model()->rowCount(), 4);
        QCOMPARE(grid->currentIndex(), grid->model()->index(1, 1));
        QCOMPARE(cellText(grid, 1, 0), u("Кино"));
        QVERIFY(grid->hasFocus());

        // BitBtn2 deletes the current row, which is the one just added, leaving the three saved
        // rules.
        press(w.get(), "BitBtn2");
        QCOMPARE(grid->model()->rowCount(), 3);

        // A new name typed, then "Нов. кат.": the placeholder rule shows.
        auto* combo = child<QComboBox>(w.get(), "ComboBox1");
        // setEditText only puts the name in the edit field. SpeedButton1 then makes it a third
        // category, shown with one placeholder rule.
        combo->setEditText(u("Спорт"));
        press(w.get(), "SpeedButton1");
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->currentText(), u("Спорт"));
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(cellText(grid, 0, 1), u("Введите фразу для поиска"));

        // The only rule deleted: the category goes, the first one shows.
        press(w.get(), "BitBtn2");
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->currentText(), u("Анонс"));
        QCOMPARE(cellText(grid, 0, 1), u("^p^p"));
        QVERIFY(storedRepl(db(), "Спорт").empty());

        // BitBtn1 hides the window, while the unique_ptr still owns it.
        press(w.get(), "BitBtn1");
        QVERIFY(!w->isVisible());
    }

    // ---- TSokrTable

    void abbreviationLayoutAndNames() {
        auto w = abbreviationWindow();
        QCOMPARE(w->objectName(), u("TSokrTable"));
        QCOMPARE(w->windowTitle(), u("Данные для сокращенного варианта."));
        auto* bar = child<QToolBar>(w.get(), "ToolBar1");
        QVERIFY(bar);
        auto* refresh = child<QToolButton>(w.get(), "SpeedButton1");
        // In this window SpeedButton1 is an icon-only button, unlike the text button of the same
        // name in the replacement window.
        QVERIFY(!refresh->icon().isNull());
        QVERIFY(refresh->text().isEmpty());
        QVERIFY(child<QLineEdit>(w.get(), "SqlFind"));
        const QStringList items = {u("Типу передачи"), u("Присваиваему типу"), u("Приоритету")};
        // The two combos list the same three fields in the same order but open on different ones.
        for (const char* name : {"ComboBox1", "SortCombo"}) {
            auto* combo = child<QComboBox>(w.get(), name);
            QStringList texts;
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
            QCOMPARE(texts, items);
        }
        QCOMPARE(child<QComboBox>(w.get(), "ComboBox1")->currentText(), u("Типу передачи"));
        QCOMPARE(child<QComboBox>(w.get(), "SortCombo")->currentText(), u("Приоритету"));
        QCOMPARE(child<QToolButton>(w.get(), "SpeedButton2")->text(), u("Упорядочить"));
        for (const char* text :
             {"Поиск : ", "  по ", "Сортировать по :", "Переместить №", "После №"})
            QVERIFY2(labelTexts(w.get()).contains(u(text)), text);

        struct Button {
            const char* name;
            const char* text;
        };
        for (const Button& b :
             {Button{"InsertButton", "Вставить строку"}, Button{"BitBtn1", "Выполнить"},
              Button{"DeleteButton", "Удалить"}, Button{"CancelButton", "Отменить"},
              Button{"SpeedButton3", "Восстановить"}})
            QCOMPARE(child<QAbstractButton>(w.get(), b.name)->text(), u(b.text));
        auto* restore = child<QToolButton>(w.get(), "SpeedButton3");
        QCOMPARE(restore->toolTip(),
                 u("Загружается стандартная база макросов сокращенного варианта."));
        QCOMPARE(restore->palette().color(QPalette::ButtonText), QColor(Qt::red));
        // Edit1 and Edit2 are filled by double clicks on the grid, never by typing, as the move
        // test shows.
        for (const char* name : {"Edit1", "Edit2"})
            QVERIFY(child<QLineEdit>(w.get(), name)->isReadOnly());

        auto* grid = child<QTableView>(w.get(), "DBGrid1");
        QStringList titles;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            titles << grid->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{u("Номер"), u("Найти текст."), u("Присвоить тип."),
                                      u("Зона поиска"), u("Другое действие")}));
        // There are six seeded rules. The cursor starts on row 0, whose vertical header shows the
        // ▶ marker instead of a number.
        QCOMPARE(grid->model()->rowCount(), 6);
        QCOMPARE(grid->currentIndex().row(), 0);
        QCOMPARE(grid->model()->headerData(0, Qt::Vertical).toString(), u("\u25B6"));

        const QStringList labels = labelTexts(w.get());
        QVERIFY(
            labels.contains(u("Зона поиска:  (0) - Текст вне кавычек;   (1) - Только в "
                              "кавычках;   (2) - во всей строке.")));
        QVERIFY(
            labels.contains(u("Действия:  (D) - найти и удалить;  (N) - оставить только тип "
                              "передачи;  (\") - удалить кавычки из названия")));
        checkNothingClipped(w.get());
        screenshot(w.get(), "abbreviation_rule_editor");
    }

    void abbreviationSearchAndRowByRowEditing() {
        // A seventh rule whose FIND_TYPE contains "Мульт". None of the six seeded rules does, so
        // the search below leaves exactly one row.
        addSokr(db(), 7, "Мультфильм", "М/ф", "0", "0");
        auto w = abbreviationWindow();
        auto* grid = w->grid();
        // The search filters as each character is typed. Clearing the field brings all seven rows
        // back.
        typeText(child<QLineEdit>(w.get(), "SqlFind"), u("Мульт"));
        QCOMPARE(grid->model()->rowCount(), 1);
        child<QLineEdit>(w.get(), "SqlFind")->clear();
        QCOMPARE(grid->model()->rowCount(), 7);

        // A typed cell is written when the cursor leaves its row, and the
        // cursor then goes where it was sent.
        typeIntoCell(grid, 1, 2, u("новый тип"));
        finishCellEdit(grid);
        // After Enter the row is in Edit state. Index 1 of storedSokr, PRIOR 2, still has the old
        // SP_TYPE.
        QCOMPARE(w->editor().state(), AbbreviationRuleEditor::RowState::Edit);
        QCOMPARE(storedSokr(db())[1], std::string("2|правило 2|тип 2|0|0"));
        clickCell(grid, 4, 1);
        QCOMPARE(storedSokr(db())[1], std::string("2|правило 2|новый тип|0|0"));
        QCOMPARE(grid->currentIndex(), grid->model()->index(4, 1));
        QCOMPARE(grid->model()->headerData(4, Qt::Vertical).toString(), u("\u25B6"));

        // A number that is not one is refused by the cell.
        typeIntoCell(grid, 4, 0, u("пять"));
        finishCellEdit(grid);
        // The refused text leaves PRIOR 5 in the cell, and the row returns to Browse with nothing
        // waiting to be written.
        QCOMPARE(cellText(grid, 4, 0), u("5"));
        QCOMPARE(w->editor().state(), AbbreviationRuleEditor::RowState::Browse);
    }

    void abbreviationMoveByDoubleClicks() {
        auto w = abbreviationWindow();
        auto* grid = w->grid();
        // The first double click picks the row to move and puts its PRIOR 2 in Edit1. The second
        // picks the row it is to follow and puts 5 in Edit2. Neither double click opens a cell
        // editor.
        doubleClickCell(grid, 1, 1);
        doubleClickCell(grid, 4, 1);

        QCOMPARE(child<QLineEdit>(w.get(), "Edit1")->text(), u("2"));
        QCOMPARE(child<QLineEdit>(w.get(), "Edit2")->text(), u("5"));
        QVERIFY(!openCellEditor(grid));
        // BitBtn1 performs the move and clears both fields. Rule 2 now follows rule 5 at PRIOR 6,
        // the old rule 6 is pushed to 7, and PRIOR 2 is left unused.
        press(w.get(), "BitBtn1");
        QCOMPARE(child<QLineEdit>(w.get(), "Edit1")->text(), QString());
        QCOMPARE(child<QLineEdit>(w.get(), "Edit2")->text(), QString());
        QCOMPARE(storedSokr(db()), (Strings{"1|правило 1|тип 1|0|0", "3|правило 3|тип 3|0|0",
                                            "4|правило 4|тип 4|0|0", "5|правило 5|тип 5|0|0",
                                            "6|правило 2|тип 2|0|0", "7|правило 6|тип 6|0|0"}));
    }

    // "Вставить строку" with a cell still being typed: the text is posted,
    // and the new rule follows that rule.
    void abbreviationInsertWhileTyping() {
        auto w = abbreviationWindow();
        auto* grid = w->grid();
        // The click makes row 2 current before its editor opens.
        clickCell(grid, 2, 1);
        typeIntoCell(grid, 2, 1, u("третье"));
        press(w.get(), "InsertButton");
        // Index 2 is PRIOR 3, the typed row, and it is written before the insert.
        QCOMPARE(storedSokr(db())[2], std::string("3|третье|тип 3|0|0"));
        // The new row is row 3 with PRIOR 4. The old PRIOR 4 rule below it now shows 5.
        QCOMPARE(grid->currentIndex().row(), 3);
        QCOMPARE(cellText(grid, 3, 0), u("4"));
        QCOMPARE(cellText(grid, 4, 0), u("5"));
        QVERIFY(grid->hasFocus());
        typeIntoCell(grid, 3, 1, u("вставка"));
        // Cancel drops the unsaved new row and its typed text. Both the grid and the database are
        // back to six rules.
        press(w.get(), "CancelButton");
        QCOMPARE(grid->model()->rowCount(), 6);
        QCOMPARE(storedSokr(db()).size(), size_t(6));
    }

    // While the service is asked the window keeps painting and its controls
    // are disabled; afterwards the list shows the service's rules.
    void abbreviationRestoreKeepsTheWindowAlive() {
        ScriptedService service;
        // The scripted service answers sokr only after 400 ms, with a script that empties SOKR and
        // inserts one rule. The columns the script leaves out come back as ~ (NULL) for ZONE_FIND
        // and 0 for DEYSTVIE.
        service.set("sokr", Answer(cp("\r\nDELETE FROM SOKR;\r\nINSERT INTO SOKR (FIND_TYPE, "
                                      "SP_TYPE, PRIOR) VALUES ('стандарт', 'тип', 1);\r\n"),
                                   "", false, std::chrono::milliseconds(400)));
        // Set before the window is built, because the window takes its link when it is created.
        m_service->record.Host = service.primary();
        auto w = abbreviationWindow();
        int ticks = 0;
        bool disabledMeanwhile = true;
        QTimer timer;
        // Ticks happen only while events are pumped during the wait. Each tick also checks that
        // the grid stays disabled and forces an immediate repaint of it.
        connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            disabledMeanwhile =
                disabledMeanwhile && !child<QWidget>(w.get(), "DBGrid1")->isEnabled();
            w->grid()->viewport()->repaint();
        });
        m_prompts.answers = {PromptAnswer::Yes};
        // The zero-delay single shot is run by the processEvents call below, so the timer is
        // already running when the press begins waiting.
        QTimer::singleShot(0, [&] { timer.start(50); });
        QCoreApplication::processEvents();
        // press returns only after the restore has finished. With 50 ms ticks over a 400 ms wait,
        // at least three ticks are expected.
        press(w.get(), "SpeedButton3");
        timer.stop();
        QVERIFY(ticks >= 3);
        QVERIFY(disabledMeanwhile);
        QVERIFY(w->grid()->isEnabled());
        // The six old rules are gone, so the script's DELETE ran, followed by its one INSERT.
        QCOMPARE(storedSokr(db()), Strings{"1|стандарт|тип|~|0"});
        QCOMPARE(w->grid()->model()->rowCount(), 1);
        QCOMPARE(m_prompts.recorded.size(), size_t(1));
    }

    void abbreviationRestoreWithoutAService() {
        auto w = abbreviationWindow();
        m_prompts.answers = {PromptAnswer::Yes};
        press(w.get(), "SpeedButton3");
        // Two prompts appear: the confirmation answered Yes, then the no-connection error naming
        // the default host. The six rules are left untouched.
        QCOMPARE(m_prompts.recorded.size(), size_t(2));
        QCOMPARE(m_prompts.recorded[1].text, noConnectionText("127.0.0.1:1"));
        QCOMPARE(storedSokr(db()).size(), size_t(6));
    }

    // Closing posts the row being typed; a row the database refuses keeps
    // the window open.
    void abbreviationClosingPostsThePendingRow() {
        auto w = abbreviationWindow();
        auto* grid = w->grid();
        typeIntoCell(grid, 0, 2, u("первый"));
        // Closing writes the open editor's text to the row and the row to the database, then hides
        // the window.
        w->close();
        QVERIFY(!w->isVisible());
        QCOMPARE(storedSokr(db())[0], std::string("1|правило 1|первый|0|0"));

        // Shown again, the window still lists six rows, so the earlier close added none.
        w->show();
        QCOMPARE(w->grid()->model()->rowCount(), 6);
        press(w.get(), "InsertButton");  // a new row without its required text
        // The database refuses the new row. An error prompt appears and the close is cancelled.
        w->close();
        QVERIFY(w->isVisible());
        QCOMPARE(m_prompts.recorded.back().kind, RecordedPrompt::Kind::Error);
        // Cancel drops the refused row, after which close succeeds.
        press(w.get(), "CancelButton");
        w->close();
        QVERIFY(!w->isVisible());
    }

    // ---- the viewer's menu

    void viewerOpensTheEditorsAndReadsTheirResult() {
        FakeViewerHost host;
        test::RecordingKeyboardLayout layout;
        // Programme 100 with one item gives the viewer a document to show.
        addProgramme(db(), ProgrammeRow(100));
        addItems(db(), 100, {{{2025, 8, 4}, "6.00", "Х/ф \"Тест\"", "", ""}});
        ViewerWindow viewer(db(), m_prompts, layout, host);
        auto* n15 = child<QAction>(&viewer, "N15");
        auto* n14 = child<QAction>(&viewer, "N14");
        // N15 is disabled until a rule editor launcher is set.
        QVERIFY(!n15->isEnabled());
        RuleEditorWindows editors(db(), m_prompts, m_service->link(), pumpQtEvents, false);
        viewer.setRuleEditorLauncher(&editors);
        QVERIFY(n15->isEnabled());
        QVERIFY(n14->isEnabled());
        viewer.showProgramme(100, cp("(R) Первый"), ViewerWindow::Modality::Modeless);
        QCOMPARE(viewer.categoryChooser()->count(), 2);

        // N15: the editor is modal; a new category made there shows in the
        // viewer's list afterwards, its first item chosen.
        bool shown = false;
        // The menu opens the editor modally, so trigger does not return until the editor closes.
        // The steps inside the editor are therefore queued beforehand and run from the editor's
        // modal loop.
        QTimer::singleShot(0, [&] {
            ReplacementRuleEditorWindow& e = editors.replacementWindow();
            shown = e.isVisible() && e.isModal();
            child<QComboBox>(&e, "ComboBox1")->setEditText(u("Афиша"));
            press(&e, "SpeedButton1");
            // Makes the new category Афиша and closes, both through the editor's own buttons.
            press(&e, "BitBtn1");
        });
        n15->trigger();
        QVERIFY(shown);
        QCOMPARE(viewer.categoryChooser()->count(), 3);
        QCOMPARE(viewer.categoryChooser()->currentText(), u("Анонс"));

        // N14: a rule added there is in the viewer's rule cache afterwards.
        shown = false;
        QTimer::singleShot(0, [&] {
            AbbreviationRuleEditorWindow& e = editors.abbreviationWindow();
            shown = e.isVisible();
            // Row 5 is the sixth rule. The insert after it makes row 6, whose FIND_TYPE is set to
            // х/ф and then written by close.
            e.editor().moveTo(5);
            e.insertButtonClick();
            e.editor().editCell(6, kSokrFindType, cp("х/ф"));
            e.close();
        });
        n14->trigger();
        QVERIFY(shown);
        // The viewer's cache now holds seven SOKR rules, with the new one last.
        QCOMPARE(viewer.document().sokrCache().SokrCount, 7);
        QCOMPARE(viewer.document().sokrCache().SokrFindType.back(), cp("х/ф"));
        viewer.close();
    }
};

QTEST_MAIN(RuleEditorWindowsTest)
#include "rule_editor_windows_test.moc"
