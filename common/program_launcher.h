#pragma once

// Starting another program, for the hand-off after an update. The
// implementation on the window side is common/qprocess_program_launcher.h.

#include <string>

namespace mirvaly {

class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // Starts `program` detached, with `workingDirectory` as its working folder;
    // false when it could not be started.
    virtual bool start(const std::string& program, const std::string& workingDirectory) = 0;
};

}  // namespace mirvaly
