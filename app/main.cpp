// Mirvaly: the entry point. Builds the platform layers, runs the start-up,
// creates the main window and runs the message loop until it closes.

#include <QApplication>
#include <QDir>
#include <QFile>

#include "app/application_run.h"
#include "common/design_font.h"
#include "common/error_text.h"
#include "common/message_box_prompts_window.h"
#include "common/qt_platform.h"
#include "common/user_prompts.h"
#include "store/database.h"

using namespace mirvaly;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    useProgramLocale();
    useDesignFont();
    MessageBoxPrompts prompts;
    int result = 1;
    try {
        result = runApplication(
            prompts, {QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString(),
                      QFile::encodeName(QDir::currentPath()).toStdString()});
    } catch (const std::exception& e) {
        prompts.showError(errorText(e));
    }
    shutdownDatabaseEngine();
    return result;
}
