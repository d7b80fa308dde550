// The Qt implementations of the prompts and the platform interfaces, under
// the offscreen platform: message boxes and file dialogs as the person sees
// them, the clipboard, and a print to a PDF file read back by pdftotext and
// pdfinfo.

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "common/codec.h"
#include "common/message_box_prompts_window.h"
#include "common/qt_clipboard.h"
#include "common/qt_platform.h"
#include "common/qt_printer.h"

using namespace mirvaly;

namespace {

// Builds a QString from UTF-8 literals, the form in which the expected on-screen text is written.
QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Runs `check` on the modal widget once it is up, from the event loop the
// prompt runs.
void whenModal(std::function<void(QWidget*)> check) {
    // The timer is set before the prompt is called, and the prompt's own modal loop delivers it,
    // so the check runs while the dialog is open. If no modal widget is up after 50 ms, nothing
    // runs and the captured values keep their defaults, which makes the later comparisons fail.
    QTimer::singleShot(50, [check] {
        if (QWidget* modal = QApplication::activeModalWidget())
            check(modal);
    });
}

// Returns the tool's standard output decoded as UTF-8. It returns an empty string when the tool
// does not finish within 20 seconds, and waitForFinished also reports a process that failed to
// start as not finished.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

// Each private slot is one test run by QTEST_MAIN. The prompts open real modal dialogs, so every
// case schedules its answer through whenModal before it calls the prompt.
class QtPlatformTest : public QObject {
    Q_OBJECT

private slots:
    void messageBoxesShowTheirTextCaptionAndButtons() {
        MessageBoxPrompts prompts;
        QString text, caption;
        bool topmost = false;
        QMessageBox::StandardButtons buttons;
        QStringList buttonTexts;
        // Schedules one reply: it records what the box shows and sorts the button labels so that
        // layout order does not matter, then clicks the given button to end the modal loop. It
        // covers only the next prompt, so it is set up again before each one.
        auto answer = [&](QMessageBox::StandardButton button) {
            whenModal([&, button](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                if (!box)
                    return;
                text = box->text();
                caption = box->windowTitle();
                // The two inform calls differ only in their last argument, true and then false,
                // and this flag follows it.
                topmost = box->windowFlags() & Qt::WindowStaysOnTopHint;
                buttons = box->standardButtons();
                buttonTexts.clear();
                for (auto* b : box->buttons())
                    buttonTexts << b->text();
                buttonTexts.sort();
                box->button(button)->click();
            });
        };
        answer(QMessageBox::Ok);
        // The prompts take their arguments through cp, while the expected on-screen text is built
        // through u, so these comparisons check what the box shows against the UTF-8 spelling.
        prompts.inform(cp("Запустите программу еще раз!"), cp("Создание базы данных."),
                       PromptIcon::None, true);
        QCOMPARE(text, u("Запустите программу еще раз!"));
        QCOMPARE(caption, u("Создание базы данных."));
        QVERIFY(topmost);
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

        answer(QMessageBox::Ok);
        prompts.inform(cp("Автообновление включено."), kApplicationTitle, PromptIcon::None, false);
        // Only topmost is compared for this box; the other captured values are updated but not
        // checked.
        QVERIFY(!topmost);

        answer(QMessageBox::No);
        QVERIFY(!prompts.askYesNo(cp("Вопрос?"), cp("Обновление данных.")));
        QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
        // The labels must be the Russian words, not Qt's English defaults.
        QCOMPARE(buttonTexts, (QStringList{u("Да"), u("Нет")}));

        answer(QMessageBox::Cancel);
        QCOMPARE(prompts.askYesNoCancel(cp("Сохранить?"), cp("Mirvaly")), PromptAnswer::Cancel);
        QCOMPARE(buttonTexts, (QStringList{u("Да"), u("Нет"), u("Отмена")}));

        answer(QMessageBox::Ok);
        // showError takes no caption, and the box uses "Mirvaly"; ASCII text shows unchanged.
        prompts.showError("lock time-out on wait transaction");
        QCOMPARE(caption, u("Mirvaly"));
        QCOMPARE(text, u("lock time-out on wait transaction"));
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    // A question whose Yes throws work away has No as its default: Return
    // answers No.
    void aQuestionWithNoAsDefaultAnswersNoOnReturn() {
        MessageBoxPrompts prompts;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString defaultButton;
        whenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box)
                return;
            icon = box->icon();
            if (box->defaultButton())
                defaultButton = box->defaultButton()->text();
            // Return presses the default button, so the false answer below shows that No was the
            // default.
            QTest::keyClick(box, Qt::Key_Return);
        });
        QVERIFY(!prompts.askYesNoDefaultNo(cp("Удалить все программы из базы?"),
                                           cp("Удаление всех программ.")));
        QCOMPARE(icon, QMessageBox::Question);
        QCOMPARE(defaultButton, u("Нет"));
    }

    // A box is as wide as its caption needs beside the title bar's icon and
    // buttons, also when its text is short: the caption is not cut.
    void aShortBoxIsWideEnoughForItsCaption() {
        MessageBoxPrompts prompts;
        int boxWidth = 0, captionWidth = 0;
        whenModal([&](QWidget* modal) {
            QFont bold = modal->font();
            bold.setBold(true);
            // The width the caption needs in a bold version of the box's font; the 60 pixels added
            // in the check leave room for the title bar's icon and buttons.
            captionWidth = QFontMetrics(bold).horizontalAdvance(modal->windowTitle());
            boxWidth = modal->width();
            // Accepting closes the box, so inform returns and the widths can be compared.
            static_cast<QDialog*>(modal)->accept();
        });
        prompts.inform(cp("Да!"),
                       cp("Создание базы данных. Запустите программу еще раз, пожалуйста."),
                       PromptIcon::None, true);
        QVERIFY(captionWidth > 0);
        QVERIFY2(boxWidth >= captionWidth + 60,
                 qPrintable(QStringLiteral("%1 < %2 + 60").arg(boxWidth).arg(captionWidth)));
    }

    // Dates that follow the locale read as a Russian reader writes them,
    // whatever locale the environment names.
    void theProgramLocaleWritesRussianDates() {
        // An English default first makes localeShortDate give "12/7/26", so the next result proves
        // useProgramLocale replaced the locale rather than finding it Russian already.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(QString::fromStdString(localeShortDate({2026, 12, 7})), u("12/7/26"));
        useProgramLocale();
        QCOMPARE(QString::fromStdString(localeShortDate({2026, 12, 7})), u("07.12.2026"));
        QCOMPARE(QString::fromStdString(localeShortDate({2027, 1, 31})), u("31.01.2027"));
    }

    // The save dialog opens in the starting folder with the suggested name;
    // the path comes back as the file system takes it.
    void saveDialogStartsInTheFolderWithTheSuggestedName() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        MessageBoxPrompts prompts;
        QString title, directory, name;
        QStringList filters;
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog)
                return;
            title = dialog->windowTitle();
            directory = dialog->directory().absolutePath();
            filters = dialog->nameFilters();
            // The name is read from the dialog's line edit, looked up by its object name; if that
            // edit is not found, name stays empty and the comparison below fails.
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name = edit->text();
            static_cast<QDialog*>(dialog)->accept();
        });
        const std::optional<std::string> chosen =
            prompts.chooseSaveFile(cp("Сохранить как"), cp("(R) Первый канал"), cp("Текст (*.txt)"),
                                   folder.path().toStdString());
        QCOMPARE(title, u("Сохранить как"));
        QCOMPARE(directory, QDir(folder.path()).absolutePath());
        QCOMPARE(name, u("(R) Первый канал"));
        QCOMPARE(filters, QStringList{u("Текст (*.txt)")});
        QVERIFY(chosen.has_value());
        // Accepting keeps the suggested name, so the returned path is the starting folder joined
        // with that name.
        QCOMPARE(QString::fromStdString(*chosen), folder.filePath(u("(R) Первый канал")));

        whenModal([](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal))
                dialog->reject();
        });
        // A rejected dialog yields no value rather than a path.
        QVERIFY(!prompts.chooseSaveFile("x", "y", "", folder.path().toStdString()).has_value());
    }

    void folderDialogStartsInTheFolderAndGivesItBack() {
        QTemporaryDir folder;
        // A Cyrillic folder name checks that the path survives the trip through std::string in
        // both directions.
        QVERIFY(QDir(folder.path()).mkdir(u("Выгрузка")));
        const QString start = folder.filePath(u("Выгрузка"));
        MessageBoxPrompts prompts;
        QString title;
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog)
                return;
            title = dialog->windowTitle();
            static_cast<QDialog*>(dialog)->accept();
        });
        const std::optional<std::string> chosen =
            prompts.chooseFolder(cp("Папка для файлов"), start.toStdString());
        QCOMPARE(title, u("Папка для файлов"));
        QVERIFY(chosen.has_value());
        QCOMPARE(QDir(QString::fromStdString(*chosen)).absolutePath(), QDir(start).absolutePath());
    }

    void clipboardHoldsTheTextInUnicode() {
        QtClipboard clipboard;
        const std::string text = cp("9.30 Новости\r\n10.00 Погода");
        clipboard.setText(text);
        // The system clipboard holds the Unicode letters for other programs, while text() gives
        // back the same bytes that were set.
        QCOMPARE(QGuiApplication::clipboard()->text(), u("9.30 Новости\r\n10.00 Погода"));
        QCOMPARE(clipboard.text(), text);
        clipboard.setText("");
        // Setting an empty text leaves the clipboard reading back as an empty string.
        QCOMPARE(clipboard.text(), std::string());
    }

    // What was printed, read back by real readers: the lines and the job's
    // title.
    void printToFileHoldsTheLinesAndTheJobTitle() {
        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("job.pdf"));
        QtPrinter printer(QApplication::font());
        // The body mixes a CR LF and a bare LF line end, and the three lines are then found
        // separately below.
        QCOMPARE(printer.printTextToPdf(cp("Печать телепрограммы."),
                                        cp("07.12.2026 Понедельник\r\n9.30 Новости\n10.00 Погода"),
                                        QFile::encodeName(pdf).toStdString()),
                 PrintResult::Printed);
        // Fails with a message, rather than passing without reading anything, when the reader is
        // not installed.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext (poppler-utils) is missing");
        const QString text = run(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, "-"});
        QVERIFY2(text.contains(u("07.12.2026 Понедельник")), qPrintable(text));
        QVERIFY2(text.contains(u("9.30 Новости")), qPrintable(text));
        QVERIFY2(text.contains(u("10.00 Погода")), qPrintable(text));
        // The lines must appear in the order they were given, not only somewhere in the file.
        QVERIFY(text.indexOf(u("Новости")) < text.indexOf(u("Погода")));
        const QString info =
            run(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf});
        // pdfinfo prints the document information, and the job title must appear there.
        QVERIFY2(info.contains(u("Печать телепрограммы.")), qPrintable(info));

        // A file that cannot be made is a failed job, not a silent success.
        const std::string unwritable =
            QFile::encodeName(folder.filePath(QStringLiteral("no/such/folder/job.pdf")))
                .toStdString();
        // The folder does not exist, so the PDF cannot be created.
        QCOMPARE(printer.printTextToPdf("x", "y", unwritable), PrintResult::Failed);
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot in turn. The moc
// include supplies the Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(QtPlatformTest)
#include "qt_platform_test.moc"
