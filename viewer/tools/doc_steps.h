#pragma once

// The steps of mirvaly-doc: each runs one viewer command on the one document
// of the run, in the order given. A step is a row of the table in
// doc_steps.cpp: its name, its arguments, a line of help, an argument check
// made before anything runs, and the work itself. Adding a step is adding a
// row and its function.

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/printer.h"
#include "common/user_prompts.h"
#include "store/database.h"
#include "viewer/viewer_host.h"
#include "viewer/viewer_session.h"

namespace mirvaly::doc {

// Exit statuses of the tool.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;      // a step was refused or failed, the store said no
inline constexpr int kExitBadCommand = 2;  // unknown option or step, bad arguments

// The options before STORE.
struct Options {
    bool shiftTime = true;  // --no-shift unticks ShiftTime
    bool utf8 = false;      // --utf8: standard output and messages in UTF-8
    bool force = false;     // --force: export replaces files that exist
};

// A step that cannot go on: `message` (one line, may be empty when a prompt
// already said why) goes to standard error, the run ends with `exitCode`.
// Nothing is committed, unless `keepWork`: the step changed files outside
// the store, and the store is to say so (an export stopped by a file that
// could not be written keeps the statuses of the files written before).
struct StepError : std::runtime_error {
    StepError(int exitCode, const std::string& message, bool keepWork = false)
        : std::runtime_error(message), exitCode(exitCode), keepWork(keepWork) {}
    int exitCode;
    bool keepWork;
};

// What the tool's viewer knows of its main window: the ShiftTime option and
// the date list text, which a step may set.
class DocHost : public ViewerHost {
public:
    explicit DocHost(bool shiftTime) : m_shiftTime(shiftTime) {}
    bool shiftTimeChecked() const override { return m_shiftTime; }
    std::string listDateText() const override { return m_dateText; }
    void refreshListKeepingPosition() override {}
    void setListDateText(std::string text) { m_dateText = std::move(text); }

private:
    bool m_shiftTime;
    std::string m_dateText;
};

// Messages go to standard error, one a line; questions are answered No (and
// Cancel), file choices cancelled: nobody is there to answer.
class StderrPrompts : public UserPrompts {
public:
    explicit StderrPrompts(bool utf8) : m_utf8(utf8) {}
    void inform(const std::string& text, const std::string& caption, PromptIcon icon,
                bool topmost) override;
    bool askYesNo(const std::string& text, const std::string& caption) override;
    PromptAnswer askYesNoCancel(const std::string& text, const std::string& caption) override;
    using UserPrompts::chooseSaveFile;
    std::optional<std::string> chooseSaveFile(const std::string& title,
                                              const std::string& suggestedName,
                                              const std::string& filter,
                                              const std::string& startFolder) override;
    std::optional<std::string> chooseFolder(const std::string& title,
                                            const std::string& startFolder) override;
    void showError(const std::string& text) override;

private:
    void line(const std::string& text);
    bool m_utf8;
};

// Everything a step works with.
struct Context {
    Database& database;
    ViewerSession& session;
    DocHost& host;
    UserPrompts& prompts;
    const Options& options;
    std::FILE* out;    // standard output
    Printer& printer;  // for the PDF
    // A failure that lets the run go on, and only ends it with this status
    // once every step has run and the store is committed (an export that left
    // a file that exists alone).
    int deferredExit = kExitDone;

    ProgrammeDocument& document() { return session.document(); }
    // Writes Windows-1251 bytes to `out`, as UTF-8 with --utf8.
    void write(const std::string& bytes);
    // A line on standard error, "mirvaly-doc: " first.
    void warn(const std::string& line);
};

using Arguments = std::vector<std::string>;

struct Step {
    const char* name;
    const char* arguments;  // as the help shows them, e.g. "ROW COL"
    int argumentCount;
    const char* help;
    // Throws StepError(kExitBadCommand, ...) for arguments it cannot take;
    // may be empty.
    std::function<void(const Arguments&)> check;
    std::function<void(Context&, const Arguments&)> run;
};

const std::vector<Step>& steps();
const Step* findStep(const std::string& name);

}  // namespace mirvaly::doc
