// The find and replace dialog under the offscreen platform: its names and
// texts, the mode each way of closing it leaves, and the texts kept from one
// use to the next.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "tests/support/window_children.h"
#include "textproc/find_replace_dialog.h"

using namespace mirvaly;

namespace {

// Reads the literal's bytes as UTF-8, so each Cyrillic expectation below compares as the
// characters written in this source.
QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

// QTEST_MAIN runs each private slot as its own test, and each builds a fresh dialog, except
// eachWayOfClosingGivesItsMode, which reuses one on purpose.
class FindReplaceDialogTest : public QObject {
    Q_OBJECT

private:
    // Shows the dialog modally and runs `act` on it once it is up; returns the
    // mode it was closed with.
    ReplaceMode askWith(FindReplaceDialog& dialog, const std::function<void()>& act) {
        // If ask() returns without the timer ever acting, only a warning is logged; the test's own
        // comparisons then decide whether it fails.
        bool acted = false;
        // A zero-delay single shot can only fire from an event loop after this call returns, so
        // act can run only while ask() below is running; it first waits for the window to be
        // exposed and checks that it is modal.
        QTimer::singleShot(0, &dialog, [&] {
            if (QTest::qWaitForWindowExposed(&dialog) && dialog.isModal()) {
                acted = true;
                act();
            }
        });
        // Whatever act does to close the dialog decides the mode returned here.
        const ReplaceMode mode = dialog.ask();
        if (!acted)
            qWarning("the dialog was not shown");
        return mode;
    }
    // Buttons are found by object name, the names that namesAndTexts pins down.
    static QPushButton* button(FindReplaceDialog& dialog, const char* name) {
        return mirvaly::test::child<QPushButton>(&dialog, name);
    }

private slots:
    void namesAndTexts() {
        FindReplaceDialog dialog;
        // The object names are asserted exactly because every other test, and the button helper,
        // find the widgets by these names.
        QCOMPARE(dialog.objectName(), u("TReplaceForm"));
        QCOMPARE(dialog.windowTitle(), u("Найти и заменить"));
        QCOMPARE(dialog.findChild<QGroupBox*>()->title(), u("Найти и заменить"));
        QStringList labels;
        // The comparison depends on the order in which findChildren yields the labels: the find
        // label must come before the replacement label.
        for (QLabel* label : dialog.findChildren<QLabel*>())
            labels << label->text();
        QCOMPARE(labels, (QStringList{u("Найти:"), u("Заменить на:")}));
        QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("Edit1")));
        QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("Edit2")));
        QCOMPARE(button(dialog, "BitBtn1")->text(), u("Заменить"));
        QCOMPARE(button(dialog, "BitBtn3")->text(), u("Заменить все"));
        QCOMPARE(button(dialog, "BitBtn2")->text(), u("Закрыть"));
        // A dialog that was never shown reports Closed.
        QCOMPARE(dialog.replaceMode(), ReplaceMode::Closed);
    }

    void eachWayOfClosingGivesItsMode() {
        struct Case {
            const char* name;
            std::function<void(FindReplaceDialog&)> close;
            ReplaceMode mode;
        };
        const auto click = [](const char* name) {
            return [name](FindReplaceDialog& d) {
                QTest::mouseClick(button(d, name), Qt::LeftButton);
            };
        };
        // Clicking Replace gives Confirm and Replace all gives All, while Close, Esc and the close
        // box give Closed; Return in the find field is expected to give Confirm, like Replace.
        const std::vector<Case> cases = {
            {"Заменить", click("BitBtn1"), ReplaceMode::Confirm},
            {"Заменить все", click("BitBtn3"), ReplaceMode::All},
            {"Закрыть", click("BitBtn2"), ReplaceMode::Closed},
            {"Esc", [](FindReplaceDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
             ReplaceMode::Closed},
            {"the close box", [](FindReplaceDialog& d) { d.close(); }, ReplaceMode::Closed},
            {"Enter in the find field",
             [](FindReplaceDialog& d) {
                 QTest::keyClick(d.findChild<QLineEdit*>(QStringLiteral("Edit1")), Qt::Key_Return);
             },
             ReplaceMode::Confirm},
        };
        // One dialog serves every case, so each case also shows that it can be shown again after
        // any way of closing.
        FindReplaceDialog dialog;
        for (const Case& c : cases) {
            // A previous choice does not carry over: showing sets Closed.
            askWith(dialog, [&] { button(dialog, "BitBtn3")->click(); });
            // The mode that ask() returns and replaceMode() afterwards must agree, and the dialog
            // must be hidden; the case name labels a visibility failure.
            QCOMPARE(askWith(dialog, [&] { c.close(dialog); }), c.mode);
            QCOMPARE(dialog.replaceMode(), c.mode);
            QVERIFY2(!dialog.isVisible(), c.name);
        }
    }

    void textsAreKeptBetweenUses() {
        FindReplaceDialog dialog;
        // The first use fills both fields and leaves through the close box, a Closed exit, yet the
        // texts must still survive it.
        askWith(dialog, [&] {
            // The field is empty on first show, so insert puts in exactly this text.
            dialog.findChild<QLineEdit*>(QStringLiteral("Edit1"))->insert(u("Х/ф ^~"));
            dialog.findChild<QLineEdit*>(QStringLiteral("Edit2"))->insert(u("Фильм ^1"));
            dialog.close();
        });
        QString shownFind, shownReplacement;
        // The second use reads what the fields show before picking Replace all, so both the
        // display and the accessors after closing are checked.
        const ReplaceMode mode = askWith(dialog, [&] {
            shownFind = dialog.findChild<QLineEdit*>(QStringLiteral("Edit1"))->text();
            shownReplacement = dialog.findChild<QLineEdit*>(QStringLiteral("Edit2"))->text();
            button(dialog, "BitBtn3")->click();
        });
        QCOMPARE(mode, ReplaceMode::All);
        QCOMPARE(shownFind, u("Х/ф ^~"));
        QCOMPARE(shownReplacement, u("Фильм ^1"));
        QCOMPARE(dialog.findText(), u("Х/ф ^~"));
        QCOMPARE(dialog.replaceText(), u("Фильм ^1"));
    }
};

QTEST_MAIN(FindReplaceDialogTest)
#include "find_replace_dialog_test.moc"
