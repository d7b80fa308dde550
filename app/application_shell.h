#pragma once

// The application's start-up and shutdown, without windows: the one-time work
// of the main window's construction (hand-off after an update, the store's
// presence, the choice of the service host, the configuration), the show step
// (single-instance check, opening the store) and the close step (closing the
// store, writing the configuration).
//
// Every message goes through UserPrompts. construct() and show() return false
// when the application is to end; the caller then shows no window (the
// messages have been shown already). The shell owns the store from a
// successful show() until it is destroyed; close() ends the attachment
// (committing) and leaves a closed Database in place.
//
// The hand-off: when the running executable's path contains "new.exe", it is
// the downloaded update, started from the program's folder. construct() then
// renames "new.exe" in the executable's folder over the program's own file
// (kExecutableFileName), starts that from the same folder and returns false;
// none of the rest of the start-up runs. A rename that fails leaves the old
// program file as it was and says so.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/store_opener.h"
#include "common/app_settings.h"
#include "common/config_store.h"
#include "common/process_list.h"
#include "common/program_files.h"
#include "common/program_launcher.h"
#include "common/user_prompts.h"
#include "store/database.h"

namespace mirvaly {

struct ShellEnvironment {
    std::string executablePath;  // full path of the running executable
    ConfigStore& config;
    ProcessList& processes;
    ProgramLauncher& launcher;
    UserPrompts& prompts;
    StoreOpener& store;
    // Draws 0 or 1 for the choice of the service host; empty: a generator
    // seeded with the current time.
    std::function<int()> coin;
    // Waits between two looks at the running processes when another copy
    // seems to run; empty: the thread sleeps.
    std::function<void(std::chrono::milliseconds)> wait = {};
};

// Reads "FileFormat": an empty or non-decimal text gives 0.
int parseFileFormat(const std::string& text);

class ApplicationShell {
public:
    explicit ApplicationShell(ShellEnvironment env);
    ~ApplicationShell();

    bool construct();
    bool show();
    void close();

    // True when the running executable is the downloaded update ("new.exe"
    // anywhere in its path, case-sensitive).
    bool isHandOff() const { return m_handOff; }
    bool endRequested() const { return m_endRequested; }
    // The process's exit status when construct() or show() ended the
    // application: 0 as designed (a new store was created, the update handed
    // over), 1 when the store could not be opened or created or another copy
    // of the program runs.
    int exitCode() const { return m_exitCode; }

    AppSettings& settings() { return m_settings; }
    const AppSettings& settings() const { return m_settings; }
    const std::string& databasePath() const { return m_databasePath; }
    const std::string& executablePath() const { return m_env.executablePath; }
    Database* database() { return m_database.get(); }
    // The configuration store, for the connection settings dialog, which
    // writes the proxy values itself.
    ConfigStore& config() { return m_env.config; }

    // The window title: "Телепрограммы v. 17.0 |" (Windows-1251).
    std::string windowTitle() const;

private:
    void installUpdate();
    bool anotherCopyRuns();
    bool checkStorePresence();
    void readConfiguration();
    void writeConfiguration();
    void chooseHost();

    ShellEnvironment m_env;
    AppSettings m_settings;
    std::string m_executableDir;  // with its trailing separator
    std::string m_databasePath;
    std::unique_ptr<Database> m_database;
    bool m_handOff = false;
    bool m_endRequested = false;
    bool m_closed = false;
    int m_exitCode = 0;
};

}  // namespace mirvaly
