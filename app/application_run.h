#pragma once

// The program's run, from the start-up to the end of its message loop: the
// shell's construction and show step, the main window with the refresh, the
// viewer, the export, the connection settings and the rule editors wired in,
// the termination signals, the loop and the close step. main() runs it
// for the running executable; the start-up benchmark runs it for a store in a
// folder of its own.

#include <functional>
#include <string>

#include "app/programme_list_window.h"
#include "common/message_box_prompts_window.h"

namespace mirvaly {

struct ApplicationRun {
    std::string executablePath;    // the store is OSL.gdb beside it
    std::string workingDirectory;  // where a downloaded update is looked for
    // Called once, from the message loop, after the main window was first
    // painted; empty: nothing is called.
    std::function<void(ProgrammeListWindow&)> onShown = {};
};

// Returns the application's exit code; when the start-up ended it before any
// window was shown (its messages have been shown then), the start-up's code.
int runApplication(MessageBoxPrompts& prompts, const ApplicationRun& run);

}  // namespace mirvaly
