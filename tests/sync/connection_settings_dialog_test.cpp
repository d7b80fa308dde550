// The connection settings dialog offscreen, over the real configuration file
// in a temporary folder: what it shows, what "Ок" stores and says, that any
// close ends the program and stores nothing else, and that every control is
// shown whole.

#include "sync/connection_settings_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include "common/codec.h"
#include "common/qsettings_config_store.h"
#include "common/qt_text.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/temp_folder.h"

namespace mirvaly {
namespace {

// The configuration names in the order of Edit2 to Edit8; the Ok test pairs them with the typed
// texts by index, so this order must match the edits.
const char* const kStoredNames[] = {"ProksyHost",   "ProksyPort",   "ProksyUser",  "ProksyPassword",
                                    "SubscriberId", "ServiceHost1", "ServiceHost2"};

class ConnectionSettingsDialogTest : public ::testing::Test {
protected:
    // One QApplication serves the whole suite and is made only if none exists yet; argc and argv
    // are static because QApplication keeps a reference to argc for its lifetime.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "connection_settings_dialog_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }

    // The settings in use before any dialog opens; every test compares the edits or the stored
    // file against these.
    ConnectionSettingsDialogTest() {
        ConnectionSettings& c = settings.connection;
        c.proxyHost = "10.0.0.1";
        c.proxyPort = "3128";
        c.proxyUser = cp("Иванов");
        c.proxyPassword = "secret";
        c.subscriberId = "demo";
        settings.primaryHost = "tv1.example.ru";
        settings.alternateHost = "tv2.example.ru:8080";
    }

    // The configuration file inside the temporary folder; config and every stored() call share it.
    std::string iniFile() const { return folder / "Ostrelo.conf"; }
    // The configuration as the next start reads it.
    std::optional<std::string> stored(const char* name) {
        // A separate store over the same file, opened as the next start would open it, so only
        // what config wrote to the file is seen.
        QSettingsConfigStore next(QString::fromStdString(iniFile()));
        return next.readString(name);
    }
    // Design names run from Edit2 to Edit8; an unknown number gives null.
    QLineEdit* edit(int number) {
        return dialog.findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(number));
    }
    QPushButton* button(const char* name) {
        return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // Members are built in declaration order: the folder before config, which needs its path,
    // settings and endRequests before flow, and flow before dialog.
    test::TempFolder folder;
    QSettingsConfigStore config{QString::fromStdString(iniFile())};
    test::ScriptedPrompts prompts;
    AppSettings settings;
    int endRequests = 0;
    // The last argument counts the requests to end the program instead of ending it, so a test can
    // see that each close asks exactly once.
    ConnectionSettingsFlow flow{{settings, config, prompts, [this] { ++endRequests; }}};
    ConnectionSettingsDialog dialog{flow};
};

TEST_F(ConnectionSettingsDialogTest, ShowsTheValuesInUseUnderTheirDesignNames) {
    dialog.show();
    const char* expected[] = {
        "10.0.0.1", "3128", "Иванов", "secret", "demo", "tv1.example.ru", "tv2.example.ru:8080"};
    // expected[i] belongs to Edit(i + 2); the trace names that edit number when a check fails.
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i + 2);
        ASSERT_NE(edit(i + 2), nullptr);
        EXPECT_EQ(edit(i + 2)->text(), QString::fromUtf8(expected[i]));
    }
    EXPECT_EQ(edit(5)->echoMode(), QLineEdit::Password);
    // The password character is asked of the edit's own style, the one that draws it.
    EXPECT_EQ(edit(5)->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit(5)),
              '*');
    EXPECT_EQ(edit(3)->toolTip(), QString::fromUtf8("Например: 8080"));
    EXPECT_TRUE(edit(2)->toolTip().contains(QStringLiteral("192.168.0.1")));
    const std::pair<const char*, const char*> labels[] = {
        {"Label2", "Адрес прокси:"}, {"Label3", "Порт:"},           {"Label4", "Пользователь:"},
        {"Label5", "Пароль:"},       {"Label6", "Код подписчика:"},
    };
    for (const auto& [name, caption] : labels) {
        auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), QString::fromUtf8(caption));
    }
    auto* proxy = dialog.findChild<QGroupBox*>(QStringLiteral("GroupBox1"));
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->title(),
              QString::fromUtf8("Введите только если в вашей организации используется "
                                "прокси-сервер"));
    // The password edit Edit5 must sit inside the proxy box, and the two server edits inside the
    // server box.
    EXPECT_TRUE(proxy->isAncestorOf(edit(5)));
    auto* service = dialog.findChild<QGroupBox*>(QStringLiteral("GroupBox2"));
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->title(), QString::fromUtf8("Сервер"));
    EXPECT_TRUE(service->isAncestorOf(edit(6)) && service->isAncestorOf(edit(8)));
    EXPECT_EQ(button("SpeedButton1")->text(), QString::fromUtf8("Ок"));
    EXPECT_EQ(button("SpeedButton2")->text(), QString::fromUtf8("Закрыть"));
    // The Ok button lies to the left of the close button.
    EXPECT_LT(button("SpeedButton1")->x(), button("SpeedButton2")->x());
}

TEST_F(ConnectionSettingsDialogTest, NothingIsCutOff) {
    dialog.show();
    // Lets the shown dialog lay itself out before any size is read.
    QApplication::processEvents();
    const QRect inside = dialog.rect();
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        // Only visible labels, buttons, group boxes and edits are checked; other children are
        // skipped.
        if (!w->isVisible() || !(qobject_cast<QLabel*>(w) || qobject_cast<QPushButton*>(w) ||
                                 qobject_cast<QGroupBox*>(w) || qobject_cast<QLineEdit*>(w)))
            continue;
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_GE(w->width(), w->minimumSizeHint().width());
        EXPECT_GE(w->height(), w->minimumSizeHint().height());
        // Labels and buttons must also reach their preferred width, so that no caption is
        // shortened.
        if (qobject_cast<QLabel*>(w) || qobject_cast<QPushButton*>(w)) {
            EXPECT_GE(w->width(), w->sizeHint().width());
        }
        // Each widget's rectangle, mapped into dialog coordinates, must lie wholly within the
        // dialog.
        EXPECT_TRUE(inside.contains(QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size())));
    }
}

// "Ок" stores every field as typed, the empty ones as empty texts, and says
// the program will close.
TEST_F(ConnectionSettingsDialogTest, OkStoresWhatWasTypedAndEndsTheProgram) {
    struct Case {
        const char* what;
        std::vector<std::string> typed;  // Edit2..Edit8, UTF-8
    };
    // Two cases: texts with spaces and Cyrillic kept exactly as typed, and every field cleared,
    // which must store empty texts rather than leave keys out.
    const Case cases[] = {
        {"new values, spaces and all",
         {" proxy.firma.ru ", "80x", "Петров", "пароль 1", "код-7", "a.example.ru",
          "b.example.ru:81"}},
        {"every field emptied", {"", "", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty record and counter and a new dialog over the same flow
        // and settings.
        prompts.recorded.clear();
        endRequests = 0;
        ConnectionSettingsDialog shown(flow);
        shown.show();
        for (int i = 0; i < 7; ++i) {
            auto* field = shown.findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(i + 2));
            // selectAll then insert replaces the whole text, as typing over a selection would.
            field->selectAll();
            field->insert(QString::fromStdString(c.typed[i]));  // as typed, Cyrillic too
        }
        shown.findChild<QPushButton*>(QStringLiteral("SpeedButton1"))->click();

        EXPECT_FALSE(shown.isVisible());
        EXPECT_EQ(endRequests, 1);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(stored(kStoredNames[i]), cp(c.typed[i])) << kStoredNames[i];
        // The settings in memory change too, not only the file.
        EXPECT_EQ(settings.connection.proxyHost, cp(c.typed[0]));
        EXPECT_EQ(settings.connection.proxyPort, cp(c.typed[1]));
        // Exactly one prompt follows, the closing notice, and it is topmost.
        ASSERT_EQ(prompts.recorded.size(), 1u);
        EXPECT_EQ(prompts.recorded[0].text,
                  cp("Сейчас программа будет закрыта, откройте ее снова.\nЕсли данные введенные "
                     "Вами были коректны тогда программа подключится к серверу."));
        EXPECT_TRUE(prompts.recorded[0].topmost);
    }
}

TEST_F(ConnectionSettingsDialogTest, AnyOtherCloseStoresNothingAndEndsTheProgram) {
    struct Case {
        const char* what;
        // Each case closes the dialog in one way: the close button, close(), or the Escape key.
        std::function<void(ConnectionSettingsDialog&)> close;
    };
    const Case cases[] = {
        {"Закрыть",
         [](ConnectionSettingsDialog& d) {
             d.findChild<QPushButton*>(QStringLiteral("SpeedButton2"))->click();
         }},
        {"the close box", [](ConnectionSettingsDialog& d) { d.close(); }},
        {"Escape", [](ConnectionSettingsDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        endRequests = 0;
        ConnectionSettingsDialog shown(flow);
        shown.show();
        auto* host = shown.findChild<QLineEdit*>(QStringLiteral("Edit2"));
        host->clear();
        // Types into Edit2 with real key events, so each case checks that text typed but never
        // confirmed is dropped.
        QTest::keyClicks(host, QStringLiteral("typed.but.not.kept"));
        c.close(shown);

        EXPECT_FALSE(shown.isVisible());
        EXPECT_EQ(endRequests, 1);
        // nullopt: no key is written at all, not even an empty one.
        for (const char* name : kStoredNames)
            EXPECT_EQ(stored(name), std::nullopt) << name;
        // The settings in memory keep the value set in the fixture.
        EXPECT_EQ(settings.connection.proxyHost, "10.0.0.1");
        // Closing without Ok shows no notice.
        EXPECT_TRUE(prompts.recorded.empty());
    }
}

}  // namespace
}  // namespace mirvaly
