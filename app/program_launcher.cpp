/*
 * Starts another program as a detached process through QProcess, and systemProgramLauncher hands
 * out that launcher.
 */
#include "common/program_launcher.h"

#include <QProcess>
#include <QString>

namespace mirvaly {
namespace {

class DetachedProcessLauncher : public ProgramLauncher {
public:
    bool start(const std::string& program, const std::string& workingDirectory) override {
        // Paths arrive in the local 8-bit encoding; the program gets no arguments.
        return QProcess::startDetached(QString::fromLocal8Bit(program), {},
                                       QString::fromLocal8Bit(workingDirectory));
    }
};

}  // namespace

std::unique_ptr<ProgramLauncher> systemProgramLauncher() {
    return std::make_unique<DetachedProcessLauncher>();
}

}  // namespace mirvaly
