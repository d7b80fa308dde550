/*
 * Starts a program detached through QProcess, turning both paths from file-system bytes into
 * QString with QFile::decodeName; no arguments are passed.
 */
#include "common/qprocess_program_launcher.h"

#include <QFile>
#include <QProcess>

namespace mirvaly {

bool QProcessProgramLauncher::start(const std::string& program,
                                    const std::string& workingDirectory) {
    return QProcess::startDetached(QFile::decodeName(QByteArray::fromStdString(program)), {},
                                   QFile::decodeName(QByteArray::fromStdString(workingDirectory)));
}

}  // namespace mirvaly
