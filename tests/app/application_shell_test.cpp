// Start-up and shutdown with a fake process list, a configuration file in a
// temporary folder and the real embedded store beside a pretend executable.

#include "app/application_shell.h"

#include <gtest/gtest.h>

#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "common/codec.h"
#include "common/program_files.h"
#include "common/qprocess_program_launcher.h"
#include "common/qsettings_config_store.h"
#include "store/schema.h"
#include "tests/support/platform_fakes.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/temp_folder.h"

namespace mirvaly::test {
namespace {

namespace fs = std::filesystem;
using Kind = RecordedPrompt::Kind;

// Reads the whole file as bytes; a file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream truncates any existing file and closes at the end of the statement, so the
// bytes are on disk before the next line.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// One start of the program in `folder`, with its own collaborators; a
// recording launcher unless the test gives another.
struct Start {
    // shell is declared last, so config, processes, launcher, prompts and store are all built
    // before the shell takes references to them. The coin and wait callbacks capture this, so a
    // test can set coin or onWait after construction and the shell sees the new values. Without a
    // realLauncher the recording launcher is used.
    explicit Start(const TempFolder& folder, std::string exeName = kExecutableFileName,
                   ProgramLauncher* realLauncher = nullptr)
        : config(QString::fromStdString(folder / "config/Ostrelo.conf")),
          shell({folder / exeName, config, processes, realLauncher ? *realLauncher : launcher,
                 prompts, *store, [this] { return coin; },
                 [this](std::chrono::milliseconds) {
                     // Each wait the shell asks for is counted first, and then onWait runs, which
                     // lets a test change the process list between two looks.
                     ++waits;
                     if (onWait)
                         onWait();
                 }}) {
        // By default the list holds one copy of the program and an unrelated process, so the
        // single-instance check passes.
        processes.names = std::vector<std::string>{kExecutableFileName, "bash"};
    }

    QSettingsConfigStore config;
    FakeProcessList processes;
    FakeLauncher launcher;
    ScriptedPrompts prompts;
    std::unique_ptr<StoreOpener> store = embeddedStoreOpener();
    int coin = 1;
    int waits = 0;                 // looks at the processes waited for
    std::function<void()> onWait;  // what happens meanwhile
    ApplicationShell shell;
};

TEST(ApplicationShell, FirstStartCreatesTheStoreAndEndsThenTheSecondStartOpensIt) {
    TempFolder folder;
    {
        // Scoped so that this shell and its store connection are gone before the second start
        // opens the same file.
        Start first(folder);
        // With no store yet, construct creates it and then ends the start, asking for another
        // start. exitCode 0 marks this as a planned end, not a failure.
        EXPECT_FALSE(first.shell.construct());
        EXPECT_TRUE(first.shell.endRequested());
        ASSERT_EQ(first.prompts.recorded.size(), 1u);
        EXPECT_EQ(first.prompts.recorded[0].kind, Kind::Inform);
        EXPECT_EQ(first.prompts.recorded[0].text, cp("Запустите программу еще раз!"));
        EXPECT_EQ(first.prompts.recorded[0].caption, cp("Создание базы данных."));
        EXPECT_TRUE(first.prompts.recorded[0].topmost);
        EXPECT_FALSE(first.shell.show());
        EXPECT_EQ(first.shell.exitCode(), 0);  // ended as designed
    }
    EXPECT_TRUE(fs::exists(folder / "OSL.gdb"));

    Start second(folder);
    ASSERT_TRUE(second.shell.construct());
    ASSERT_TRUE(second.shell.show());
    EXPECT_TRUE(second.prompts.recorded.empty());
    ASSERT_NE(second.shell.database(), nullptr);
    EXPECT_EQ(second.shell.databasePath(), folder / "OSL.gdb");
    // After show the shell holds an open transaction, which CloseCommitsWhatIsPending relies on.
    EXPECT_TRUE(second.shell.database()->inTransaction());
    // The schema is there: the list query's tables answer.
    EXPECT_EQ(second.shell.database()->query("select count(*) from PROGRAM").rows.at(0).at(0),
              Value::integer(0));
    second.shell.close();
}

TEST(ApplicationShell, FailedCreationShowsTheDatabaseErrorAndEnds) {
    TempFolder folder;
    // The executable's folder does not exist: the engine cannot make the file.
    Start start(folder, std::string("gone/") + kExecutableFileName);
    EXPECT_FALSE(start.shell.construct());
    // The request to start again is recorded before the engine fails; the Error with the engine's
    // message follows it.
    ASSERT_EQ(start.prompts.recorded.size(), 2u);
    EXPECT_EQ(start.prompts.recorded[0].text, cp("Запустите программу еще раз!"));
    EXPECT_EQ(start.prompts.recorded[1].kind, Kind::Error);
    EXPECT_FALSE(start.prompts.recorded[1].text.empty());
    EXPECT_FALSE(start.shell.show());
    EXPECT_EQ(start.shell.exitCode(), 1);
    // The failed creation leaves no folder behind.
    EXPECT_FALSE(fs::exists(folder / "gone"));
}

TEST(ApplicationShell, SingleInstanceCheckCountsEveryNameThatContainsTheOwnOne) {
    struct Case {
        const char* what;
        std::optional<std::vector<std::string>> names;
        bool refused;
    };
    const std::string own = kExecutableFileName;
    // The own entry is always in the list, so a refusal needs a second match. A missing snapshot
    // is treated as no other copy, and the last two names do not count as copies.
    const Case cases[] = {
        {"only itself", std::vector<std::string>{own, "bash"}, false},
        {"no snapshot", std::nullopt, false},
        {"a second copy", std::vector<std::string>{own, own}, true},
        {"a name with a prefix", std::vector<std::string>{own, "old" + own}, true},
        {"another case", std::vector<std::string>{own, "MIRVALY"}, true},
        {"a name it does not contain", std::vector<std::string>{own, "Mirval"}, false},
        {"a tool named after the program", std::vector<std::string>{own, "mirvaly-service"}, false},
    };
    TempFolder folder;
    // The store exists beforehand, so construct succeeds in every case and show gives the verdict.
    createStore(folder / "OSL.gdb")->close();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start start(folder);
        start.processes.names = c.names;
        ASSERT_TRUE(start.shell.construct());
        EXPECT_EQ(start.shell.show(), !c.refused);
        EXPECT_EQ(start.shell.exitCode(), c.refused ? 1 : 0);
        if (c.refused) {
            ASSERT_EQ(start.prompts.recorded.size(), 1u);
            EXPECT_EQ(start.prompts.recorded[0].text,
                      cp("Программа уже ОТКРЫТА !!! (Нельзя одновременно загружать более однго "
                         "процесса)."));
            EXPECT_EQ(start.prompts.recorded[0].caption, cp("Ошибка загрузки."));
            EXPECT_EQ(start.shell.database(), nullptr);
        } else {
            EXPECT_TRUE(start.prompts.recorded.empty());
        }
        // A refused start has looked 9 times with the copy still present, while a lone start never
        // waits.
        EXPECT_EQ(start.waits, c.refused ? 9 : 0);  // a second copy must stay a second
        start.shell.close();
    }
}

// The program the update starts may still see the update's process under the
// program's name for a moment; it is no second copy once it has ended.
TEST(ApplicationShell, ACopyThatEndsWithinASecondIsNoSecondCopy) {
    TempFolder folder;
    createStore(folder / "OSL.gdb")->close();
    Start start(folder);
    const std::string own = kExecutableFileName;
    start.processes.names = std::vector<std::string>{own, own};
    // On the third look the second copy is gone, so the check stops waiting there and accepts the
    // start.
    start.onWait = [&] {
        if (start.waits == 3)
            start.processes.names = std::vector<std::string>{own, "bash"};
    };
    ASSERT_TRUE(start.shell.construct());
    EXPECT_TRUE(start.shell.show());
    EXPECT_EQ(start.waits, 3);
    EXPECT_TRUE(start.prompts.recorded.empty());
    start.shell.close();
}

TEST(PlatformLayers, CopiesOfTheProgramByNameWithAndWithoutExtension) {
    struct Case {
        const char* process;
        const char* own;
        bool same;
    };
    // The own name may appear anywhere in the process name, in any case, as "old" before it or
    // ".1" after it shows. A hyphenated tool name does not match, and neither does a name that
    // lacks the own name's extension.
    const Case cases[] = {
        {"Mirvaly.exe", "Mirvaly.exe", true},
        {"OldMirvaly.exe", "Mirvaly.exe", true},
        {"mirvaly.exe.1", "Mirvaly.exe", true},
        {"mirvaly-service.exe", "Mirvaly.exe", false},
        {"Mirvaly", "Mirvaly", true},
        {"oldmirvaly", "Mirvaly", true},
        {"mirvaly-service", "Mirvaly", false},
        {"mirvaly-db", "Mirvaly", false},
        {"", "Mirvaly", false},
        {"Mirvaly", "Mirvaly.exe", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.process) + " / " + c.own);
        EXPECT_EQ(isSameProgram(c.process, c.own), c.same);
    }
}

// With no configuration file every setting takes its default, and close writes the file so the
// next start finds it.
TEST(ApplicationShell, AbsentConfigurationGivesTheDefaultsAndIsWrittenAtClose) {
    TempFolder folder;
    createStore(folder / "OSL.gdb")->close();
    {
        Start start(folder);
        ASSERT_TRUE(start.shell.construct());
        const AppSettings& s = start.shell.settings();
        EXPECT_TRUE(s.shiftTimeAuto);
        EXPECT_FALSE(s.findNewTv);
        EXPECT_EQ(s.fileFormat, 0);
        EXPECT_EQ(s.connection.progVersion, "17");
        EXPECT_EQ(s.connection.proxyHost, "");
        EXPECT_EQ(s.connection.proxyPort, "");
        EXPECT_EQ(s.connection.subscriberId, "");
        EXPECT_EQ(s.primaryHost, kDefaultServiceHost1);
        EXPECT_EQ(s.alternateHost, kDefaultServiceHost2);
        // The title carries progVersion, so "17" appears as 17.0.
        EXPECT_EQ(start.shell.windowTitle(), cp("Телепрограммы v. 17.0 |"));
        ASSERT_TRUE(start.shell.show());
        start.shell.close();
    }
    // The file is read back through a fresh store on the same path, after the shell has been
    // destroyed.
    QSettingsConfigStore written(QString::fromStdString(folder / "config/Ostrelo.conf"));
    EXPECT_EQ(written.readString("FileFormat"), "0");
    EXPECT_EQ(written.readInteger("ShiftTimeAuto"), 1);
    EXPECT_EQ(written.readInteger("FindNewTv"), 0);
}

TEST(ApplicationShell, StoredValuesAreReadAndTheSettingsWrittenBack) {
    TempFolder folder;
    createStore(folder / "OSL.gdb")->close();
    {
        // The values are written and flushed in their own scope, so the shell reads them from the
        // file and not from a live object.
        QSettingsConfigStore config(QString::fromStdString(folder / "config/Ostrelo.conf"));
        config.writeString("FileFormat", "7");
        config.writeInteger("ShiftTimeAuto", 0);
        config.writeInteger("FindNewTv", 1);
        config.writeString("ProksyHost", "proxy.local");
        config.writeString("ProksyPort", "3128");
        config.writeString("ProksyUser", cp("пользователь"));
        config.writeString("ProksyPassword", "secret");
        config.writeString("SubscriberId", "12345");
        config.writeString("ServiceHost1", "localhost:8080");
        config.writeString("ServiceHost2", "127.0.0.1:8081");
        config.flush();
    }
    Start start(folder);
    // The coin decides which of the two hosts the connection starts on.
    start.coin = 0;
    ASSERT_TRUE(start.shell.construct());
    AppSettings& s = start.shell.settings();
    EXPECT_EQ(s.fileFormat, 7);
    EXPECT_FALSE(s.shiftTimeAuto);
    EXPECT_TRUE(s.findNewTv);
    EXPECT_EQ(s.connection.proxyHost, "proxy.local");
    EXPECT_EQ(s.connection.proxyPort, "3128");
    EXPECT_EQ(s.connection.proxyUser, cp("пользователь"));
    EXPECT_EQ(s.connection.proxyPassword, "secret");
    EXPECT_EQ(s.connection.subscriberId, "12345");
    EXPECT_EQ(s.primaryHost, "localhost:8080");
    EXPECT_EQ(s.alternateHost, "127.0.0.1:8081");
    // The coin gave 0: the alternate host; the refresh's switch goes to the primary.
    EXPECT_EQ(s.connection.host, "127.0.0.1:8081");
    EXPECT_EQ(s.otherHost(), "localhost:8080");
    ASSERT_TRUE(start.shell.show());
    // Changed after show, so the file must hold the values current at close, not the ones read at
    // start.
    s.shiftTimeAuto = true;
    s.findNewTv = false;
    start.shell.close();

    QSettingsConfigStore written(QString::fromStdString(folder / "config/Ostrelo.conf"));
    EXPECT_EQ(written.readString("FileFormat"), "7");
    EXPECT_EQ(written.readInteger("ShiftTimeAuto"), 1);
    EXPECT_EQ(written.readInteger("FindNewTv"), 0);
    // The proxy values belong to the connection settings dialog: untouched.
    EXPECT_EQ(written.readString("ProksyUser"), cp("пользователь"));
}

TEST(ApplicationShell, FileFormatThatIsNotADecimalNumberReadsAsZeroAndTheStartGoesOn) {
    struct Case {
        const char* text;
        int value;
    };
    // parseFileFormat accepts surrounding spaces and a sign. Trailing text, hex, a fraction and
    // out-of-range numbers each give 0; e.g. "99999999999" exceeds int and reads as 0.
    const Case cases[] = {{"", 0},    {"1", 1},           {"2", 2},   {" 2 ", 2},
                          {"+1", 1},  {"-3", -3},         {"abc", 0}, {"1x", 0},
                          {"0x1", 0}, {"99999999999", 0}, {"1.5", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseFileFormat(c.text), c.value);
    }
    TempFolder folder;
    createStore(folder / "OSL.gdb")->close();
    {
        QSettingsConfigStore config(QString::fromStdString(folder / "config/Ostrelo.conf"));
        // A word where a number belongs must not stop the start: it reads as 0 and no prompt is
        // recorded.
        config.writeString("FileFormat", "RTF");
        config.flush();
    }
    Start start(folder);
    ASSERT_TRUE(start.shell.construct());
    EXPECT_EQ(start.shell.settings().fileFormat, 0);
    EXPECT_TRUE(start.shell.show());
    EXPECT_TRUE(start.prompts.recorded.empty());
    start.shell.close();
}

TEST(ApplicationShell, ExistingStoreThatCannotBeOpenedIsNeverRecreated) {
    TempFolder folder;
    // The file holds bytes that are not a store; the last check proves that no start overwrote or
    // removed it.
    const std::string damaged = "this is not a database, but it is somebody's file";
    writeFile(folder / "OSL.gdb", damaged);

    {
        // Alone: the database's own reason is shown.
        Start alone(folder);
        EXPECT_FALSE(alone.shell.construct());
        EXPECT_EQ(alone.shell.exitCode(), 1);
        ASSERT_EQ(alone.prompts.recorded.size(), 1u);
        const RecordedPrompt& shown = alone.prompts.recorded[0];
        EXPECT_EQ(shown.caption, cp("Ошибка загрузки."));
        // rfind at position 0 checks that the text starts with the prefix.
        EXPECT_EQ(shown.text.rfind(cp("Не удалось открыть базу данных "), 0), 0u) << shown.text;
        EXPECT_NE(shown.text.find("OSL.gdb"), std::string::npos);
        // The text must be longer than prefix and path plus a few characters, so the engine's own
        // reason follows the path.
        EXPECT_GT(shown.text.size(),
                  cp("Не удалось открыть базу данных ").size() + (folder / "OSL.gdb").size() + 3);
    }
    {
        // With another copy running: that is the reason given.
        Start withCopy(folder);
        // A second copy takes precedence: only the copy message is shown, not the store error.
        withCopy.processes.names =
            std::vector<std::string>{kExecutableFileName, kExecutableFileName};
        EXPECT_FALSE(withCopy.shell.construct());
        EXPECT_EQ(withCopy.shell.exitCode(), 1);
        ASSERT_EQ(withCopy.prompts.recorded.size(), 1u);
        EXPECT_EQ(withCopy.prompts.recorded[0].caption, cp("Ошибка загрузки."));
        EXPECT_EQ(withCopy.prompts.recorded[0].text.rfind(cp("Программа уже ОТКРЫТА !!!"), 0), 0u);
    }
    EXPECT_TRUE(readFile(folder / "OSL.gdb") == damaged);
}

// Another process holds the store (the embedded engine locks the file): the
// start says so and leaves the store as it is, its rows included.
TEST(ApplicationShell, StoreHeldByAnotherProcessIsReportedAndLeftAlone) {
    // Skips when the engine's command-line client is not installed.
    if (std::system("command -v isql-fb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no isql-fb";
    TempFolder folder;
    const std::string path = folder / "OSL.gdb";
    {
        auto db = createStore(path);
        db->execute(
            "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT) values (7, '01.02.2024', "
            "'X', 'R')");
        db->close();
    }
    // isql-fb attaches soon after it starts; a probe of ours that meets it
    // half-way can keep it out, so a start that never holds the file is retried.
    FILE* holder = nullptr;
    bool held = false;
    // Up to 5 starts of the holder, each probed 20 times at 150 ms, about 3 s per start. A probe
    // that throws DatabaseError means the file is held.
    for (int attempt = 0; attempt < 5 && !held; ++attempt) {
        // A holder that never held the file is closed before the next one starts.
        if (holder)
            pclose(holder);
        holder = popen(
            ("isql-fb -q -user SYSDBA -password wintercap '" + path + "' >/dev/null 2>&1").c_str(),
            "w");
        ASSERT_NE(holder, nullptr);
        for (int probe = 0; probe < 20 && !held; ++probe) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            try {
                Database::open(path)->close();
            } catch (const DatabaseError&) {
                held = true;
            }
        }
    }
    // The shell is started only once the file is held; otherwise the assertion after clean-up
    // fails the test.
    if (held) {
        Start start(folder);
        start.processes.names = std::vector<std::string>{kExecutableFileName};
        EXPECT_FALSE(start.shell.construct());
        ASSERT_EQ(start.prompts.recorded.size(), 1u);
        const std::string& text = start.prompts.recorded[0].text;
        EXPECT_EQ(text.rfind(cp("Не удалось открыть базу данных "), 0), 0u);
        // The engine's reason for refusing a held file is expected to mention its lock.
        EXPECT_NE(text.find("lock"), std::string::npos) << text;
    }
    // "quit;" ends the client's session, so pclose returns and the file is released even when it
    // was never held.
    fputs("quit;\n", holder);
    pclose(holder);
    ASSERT_TRUE(held) << "isql-fb did not attach";
    // Reopening after the release shows that the row inserted beforehand survived the refused
    // start.
    auto db = Database::open(path);
    EXPECT_EQ(db->query("select count(*) from PROGRAM where DATEKEY = 7").rows.at(0).at(0),
              Value::integer(1));
}

// The downloaded program is a real one; it installs itself under the
// program's name, over the old file, and runs from the program's folder.
TEST(ApplicationShell, HandOffInstallsTheDownloadedProgramAndStartsIt) {
    TempFolder folder;
    writeFile(folder / kExecutableFileName, "old program");
    // The copied probe is the download; when run, it is expected to write its own path and working
    // folder into started.txt.
    fs::copy_file(HANDOFF_PROBE, folder / "new.exe");
    const std::string downloaded = readFile(folder / "new.exe");
    QProcessProgramLauncher launcher;

    // Started under the name new.exe with a real launcher, which makes this start the hand-off.
    Start start(folder, "new.exe", &launcher);
    EXPECT_FALSE(start.shell.construct());
    EXPECT_TRUE(start.shell.isHandOff());
    EXPECT_TRUE(start.shell.endRequested());
    ASSERT_EQ(start.prompts.recorded.size(), 1u);
    EXPECT_EQ(start.prompts.recorded[0].text, cp("Программа исталлирована."));
    EXPECT_EQ(start.prompts.recorded[0].caption, cp("Обновление."));
    EXPECT_TRUE(start.prompts.recorded[0].topmost);
    // The program's file now holds the downloaded bytes, and new.exe is gone.
    EXPECT_TRUE(readFile(folder / kExecutableFileName) == downloaded);
    EXPECT_FALSE(fs::exists(folder / "new.exe"));

    const std::string started = folder / "started.txt";
    // Waits up to 200 × 50 ms, 10 s, for the started program to write its file.
    for (int i = 0; i < 200 && !fs::exists(started); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The new program ran from the program's own path with the folder as its working directory.
    EXPECT_EQ(readFile(started), folder / kExecutableFileName + "\n" + folder.path() + "\n");
    // Nothing else of the start-up ran: no store, no configuration.
    EXPECT_FALSE(fs::exists(folder / "OSL.gdb"));
    EXPECT_FALSE(start.shell.show());
    EXPECT_EQ(start.shell.exitCode(), 0);
    // show adds no prompt after the hand-off.
    EXPECT_EQ(start.prompts.recorded.size(), 1u);
}

TEST(ApplicationShell, AHandOffThatCannotInstallLeavesTheOldProgramAndSaysSo) {
    struct Case {
        const char* what;
        std::string exeName;
        std::string downloaded;  // written as new.exe beside it; empty: none
    };
    // In the first case new.exe appears only as a folder name and no downloaded file exists. In
    // the second a non-empty folder occupies the program's name, so the download cannot be moved
    // over it.
    const std::string inFolder = std::string("new.exe.d/") + kExecutableFileName;
    const Case cases[] = {
        {"new.exe only in the folder's name, none beside it", inFolder, ""},
        {"the program's name taken by a folder", "new.exe", "new program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string dir = folderWithSeparator(folder / c.exeName);
        fs::create_directories(dir);
        if (c.exeName == inFolder)
            writeFile(folder / inFolder, "old program");
        else
            fs::create_directories(dir + kExecutableFileName + "/inside");
        if (!c.downloaded.empty())
            writeFile(dir + "new.exe", c.downloaded);

        Start start(folder, c.exeName);
        EXPECT_FALSE(start.shell.construct());
        // The install message is recorded first, then the failure, which names the old version as
        // still in place.
        ASSERT_EQ(start.prompts.recorded.size(), 2u);
        EXPECT_EQ(start.prompts.recorded[0].text, cp("Программа исталлирована."));
        const std::string& told = start.prompts.recorded[1].text;
        EXPECT_EQ(told.rfind(cp("Установить новую версию программы не удалось: "), 0), 0u);
        EXPECT_NE(told.find(cp("Прежняя версия программы осталась на месте.")), std::string::npos);
        // Nothing is launched when the install fails.
        EXPECT_TRUE(start.launcher.started.empty());
        if (c.exeName == inFolder) {
            EXPECT_EQ(readFile(folder / inFolder), "old program");
        } else {
            EXPECT_TRUE(fs::is_directory(dir + kExecutableFileName + "/inside"));
        }
        // The downloaded file is left untouched when it could not be installed.
        if (!c.downloaded.empty()) {
            EXPECT_EQ(readFile(dir + "new.exe"), c.downloaded);
        }
    }
}

TEST(ApplicationShell, HandOffIsRecognisedAnywhereInThePathAndOnlyInItsOwnCase) {
    TempFolder folder;
    fs::create_directories(folder / "new.exe.d");
    createStore(folder / "OSL.gdb")->close();
    // new.exe as part of a folder name in the path still makes the start a hand-off.
    Start inFolderName(folder, std::string("new.exe.d/") + kExecutableFileName);
    // Only the recognition is tested here; construct's result is not checked.
    inFolderName.shell.construct();
    EXPECT_TRUE(inFolderName.shell.isHandOff());

    // "NEW.EXE" differs only in case, so this is an ordinary start: construct opens the store and
    // nothing is launched.
    Start otherCase(folder, "NEW.EXE");
    EXPECT_TRUE(otherCase.shell.construct());
    EXPECT_FALSE(otherCase.shell.isHandOff());
    EXPECT_TRUE(otherCase.launcher.started.empty());
}

TEST(ApplicationShell, CloseCommitsWhatIsPending) {
    TempFolder folder;
    createStore(folder / "OSL.gdb")->close();
    {
        Start start(folder);
        ASSERT_TRUE(start.shell.construct());
        ASSERT_TRUE(start.shell.show());
        start.shell.database()->execute(
            "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT) values (5, "
            "'01.02.2024', 'X', 'R')");
        // close commits the pending insert and closes the connection but keeps the object, so a
        // later query throws DatabaseError.
        start.shell.close();
        ASSERT_NE(start.shell.database(), nullptr);
        EXPECT_FALSE(start.shell.database()->isOpen());
        EXPECT_THROW(start.shell.database()->query("select count(*) from PROGRAM"), DatabaseError);
    }
    // A new connection sees the row, which shows that close committed it.
    auto db = Database::open(folder / "OSL.gdb");
    EXPECT_EQ(db->query("select count(*) from PROGRAM").rows.at(0).at(0), Value::integer(1));
}

TEST(PlatformLayers, ConfigurationLivesInOstreloConfUnderTheUsersConfigurationFolder) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    ASSERT_TRUE(xdg || home);
    // An empty XDG_CONFIG_HOME counts as unset, so the folder falls back to HOME/.config.
    const std::string folder = xdg && *xdg ? std::string(xdg) : std::string(home) + "/.config";
    QSettingsConfigStore store;
    EXPECT_EQ(store.location().toStdString(), folder + "/Ostrelo.conf");
}

TEST(PlatformLayers, ProcessListFindsThisProcess) {
    auto processes = systemProcessList();
    auto names = processes->executableNames();
    ASSERT_TRUE(names.has_value());
    // The running test binary's name, read from /proc/self/exe, must be counted at least once; an
    // invented name is never counted.
    const std::string own = fs::read_symlink("/proc/self/exe").filename().string();
    EXPECT_GE(countInstances(*processes, own), 1);
    EXPECT_EQ(countInstances(*processes, own + "-which-does-not-run"), 0);
}

TEST(ApplicationShell, NameTablesStartOnMondayAndJanuary) {
    // Both tables are indexed from 1: days run from 1, Monday, to 7, Sunday, and months from 1 to
    // 12.
    EXPECT_EQ(DayNames()[1], cp("Понедельник"));
    EXPECT_EQ(DayNames()[7], cp("Воскресенье"));
    EXPECT_EQ(MonthNames()[1], cp("января"));
    EXPECT_EQ(MonthNames()[5], cp("мая"));
    EXPECT_EQ(MonthNames()[12], cp("декабря"));
}

}  // namespace
}  // namespace mirvaly::test
