#pragma once

// ProgramLauncher through QProcess::startDetached: the program runs on after
// this one ends. Paths are bytes as the file system takes them.

#include "common/program_launcher.h"

namespace mirvaly {

class QProcessProgramLauncher : public ProgramLauncher {
public:
    bool start(const std::string& program, const std::string& workingDirectory) override;
};

}  // namespace mirvaly
