#pragma once

// The self-update, without windows: when the service announces a new
// version, the refresh hands over to this flow, which downloads the new
// program in sections into "new.exe" beside the running one, starts it and
// asks the application to end. The started copy installs itself under the
// program's own name (the hand-off of the application shell).
//
//   SelfUpdateFlow update({database, connection, exchange, prompts, listHost,
//                          launcher, files, executablePath, endApplication, pump});
//   update.run();
//
// Contract:
// - The store is closed first (committing what is pending) and the list with
//   it; a leftover "new.exe" is deleted; then up to 30 "newversion"
//   exchanges, each with the bytes received so far as its dkey, append their
//   sections to the file, each with a progress line in the status box and a
//   pump of the window's events after it.
// - Only a complete download is started: one that ended with an empty
//   section, of at least one byte, written whole, whose header says it is a
//   program of the running program's kind (executable_header.h), and whose
//   execute permission could be set. It is started from the program's folder
//   (which is its working folder) and the application is asked to end.
// - Anything else (the file cannot be made or written, a lost connection, a
//   response that is not a section, no empty section within 30, an empty or
//   foreign file, a program that does not start) deletes the file, tells the
//   person why through UserPrompts, reopens the store, re-reads the list and
//   returns; the program goes on as before.
// - A database failure while closing or reopening the store propagates as
//   DatabaseError (the store reopened first where it can be).
// - The collaborators must outlive the flow; texts are Windows-1251, paths
//   bytes as the file system takes them.

#include <functional>
#include <optional>
#include <string>

#include "common/program_launcher.h"
#include "common/user_prompts.h"
#include "programmes/programme_list_host.h"
#include "service/connect_http.h"
#include "store/database.h"
#include "sync/update_files.h"

namespace mirvaly {

struct SelfUpdateContext {
    Database& database;
    TConnectHTTP& connection;  // Host and the proxy fields set; the flow sets the rest
    // Runs one exchange on the record: -1 failed, 1 a response arrived.
    std::function<int(TConnectHTTP&)> exchange;
    UserPrompts& prompts;
    // The main window's list and status box.
    ProgrammeListHost& list;
    ProgramLauncher& launcher;
    UpdateFiles& files;
    // The running program's file: its folder receives "new.exe", its header
    // says what kind of program runs here.
    std::string executablePath;
    // Asks the application to end once the flow has returned.
    std::function<void()> endApplication;
    // Dispatches the window's pending messages; may be empty.
    std::function<void()> pump = {};
};

class SelfUpdateFlow {
public:
    enum class Outcome {
        Started,         // the new program runs; the application was asked to end
        CannotCreate,    // "new.exe" could not be made
        LostConnection,  // an exchange failed
        NotASection,     // a response without a framed section (an error page, a notice)
        NoEnd,           // 30 sections and no empty one
        EmptyDownload,   // the first section was already empty
        WriteFailed,     // a section could not be written whole
        NotExecutable,   // not a program of this system
        CannotStart,     // the execute permission or the start was refused
    };

    static constexpr int kMaxSections = 30;

    explicit SelfUpdateFlow(SelfUpdateContext context);

    Outcome run();

    // The program's folder + "new.exe".
    const std::string& downloadPath() const { return m_downloadPath; }

private:
    // Nothing when the download ended with an empty section.
    std::optional<Outcome> download(DownloadFile& file);
    bool isSection() const;
    std::optional<Outcome> check();
    void closeStore();
    void keepRunning();
    void refuse(Outcome outcome);
    void pump();

    SelfUpdateContext m_ctx;
    std::string m_folder;  // with its trailing separator
    std::string m_downloadPath;
};

}  // namespace mirvaly
