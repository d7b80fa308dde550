#pragma once

// Executing a script the service sent: the reply taken as text up to its first
// zero byte, split into lines and handed to the store's script runner, in the
// application transaction of `database`. Nothing is committed here; the
// caller commits as the step it belongs to requires.
//
// The runner's rules apply (see store/script_runner.h) with one exception: a
// CREATE DATABASE statement ends the script as an unrecognised statement
// does. A service reply must never make a file or move the program to another
// attachment.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"
#include "store/script_runner.h"

namespace mirvaly {

// How a reply script run all or nothing ended.
struct ReplyScriptResult {
    enum class End {
        Completed,  // every statement ran (remarks after the last one included)
        Stopped,    // a statement the runner does not know, before the end
        Rejected,   // the database refused a statement, or the script ended the
                    // transaction itself with nothing after it
    };
    End end = End::Completed;
    // Why, in the program's words (Windows-1251): the database's text for a
    // rejected statement; for a stop, the line and the start of the statement.
    std::string reason;
    // The script ended the application transaction itself (a COMMIT or
    // ROLLBACK with no data statement after it): every query open in it is
    // closed, and the run counts as rejected.
    bool transactionEnded = false;

    bool completed() const { return end == End::Completed; }
    // The text of the error box for a script that did not complete.
    std::string errorText() const;
};

// The reply as text: the bytes before its first zero byte.
std::string_view replyText(std::string_view reply);

// Whether running the reply would end the application transaction itself:
// a COMMIT or ROLLBACK among the statements it runs.
bool replyEndsTransaction(std::string_view reply);

// Runs the reply against `database`, which stays the program's attachment
// whatever the script holds. Database failures of a statement come back as a
// Rejected outcome, not as an exception.
ScriptOutcome executeReplyScript(Database& database, std::string_view reply);

// Runs `before` (the caller's own statements that belong with the script,
// such as removing the items the script replaces) and then the reply, all or
// nothing: under a savepoint of the application transaction, undone when the
// script does not complete, so the tables are as they were before. Nothing is
// committed here. A script that commits or rolls back itself cannot be taken
// back past its own COMMIT; so that it takes none of the caller's pending work
// with it, that work is committed (retaining) before such a script runs.
// Failures of `before` and of the savepoint itself propagate as DatabaseError,
// after the undo.
ReplyScriptResult runReplyScriptWhole(Database& database, std::string_view reply,
                                      const std::function<void()>& before = {});

}  // namespace mirvaly
