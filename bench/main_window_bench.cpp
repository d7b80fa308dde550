// The main window on a store in a folder of the benchmark's choosing,
// offscreen: how long the program takes from its start to the main window's
// first paint, then the list filter as the person uses it: choosing another
// date in the date list, then choosing "Правки". The run is the program's own
// (app/application_run.h); bench/large_store.sh runs it on a store of a year.
//
//   main_window_bench --folder DIR [--launched-at SECONDS] [--date-index N]
//
// --folder       holds the store, OSL.gdb
// --launched-at  the moment (seconds since 1970, with fractions) just before
//                the process was started, to count its loading too
// --date-index   the entry of the date list to choose (default 1: the second
//                newest date)
//
// Prints "name: value" lines. The configuration is read and written where
// XDG_CONFIG_HOME points, as the program does: give it a folder of its own.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QRadioButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/application_run.h"
#include "bench/bench_options.h"
#include "common/error_text.h"
#include "store/database.h"

using namespace mirvaly;
using bench::option;

namespace {

double secondsSinceEpoch() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

template <typename Action>
double millisecondsOf(ProgrammeListWindow& window, Action&& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    window.repaint();  // the grid drawn with the new rows
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void measureFilter(ProgrammeListWindow& window, int dateIndex) {
    // The start-up prompt would ask a question nobody answers.
    window.startupTimer()->stop();
    auto* dates = window.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    if (dates && dateIndex < dates->count()) {
        const double ms = millisecondsOf(window, [&] {
            dates->setCurrentIndex(dateIndex);
            emit dates->activated(dateIndex);
        });
        std::printf("filter, choosing the date %s: %.1f ms (%d programmes)\n",
                    dates->currentText().toUtf8().constData(), ms,
                    window.programmeList().rowCount());
    }
    for (QRadioButton* button : window.findChildren<QRadioButton*>()) {
        if (button->text() != QString::fromUtf8("Правки"))
            continue;
        const double ms = millisecondsOf(window, [&] { button->click(); });
        std::printf("filter, choosing Правки: %.1f ms (%d programmes)\n", ms,
                    window.programmeList().rowCount());
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    const auto mainEntered = std::chrono::steady_clock::now();
    const char* folder = option(argc, argv, "--folder");
    const char* launchedAt = option(argc, argv, "--launched-at");
    const char* dateIndex = option(argc, argv, "--date-index");
    if (!folder) {
        std::fprintf(stderr,
                     "usage: main_window_bench --folder DIR [--launched-at SECONDS] "
                     "[--date-index N]\n");
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    MessageBoxPrompts prompts;
    bool shown = false;
    ApplicationRun run{
        QDir(QString::fromLocal8Bit(folder)).absoluteFilePath("Mirvaly").toStdString(),
        QDir::currentPath().toStdString()};
    run.onShown = [&](ProgrammeListWindow& window) {
        shown = true;
        const double sinceMain = std::chrono::duration<double, std::milli>(
                                     std::chrono::steady_clock::now() - mainEntered)
                                     .count();
        if (launchedAt)
            std::printf("main window shown: %.1f ms after the start\n",
                        (secondsSinceEpoch() - std::atof(launchedAt)) * 1000);
        std::printf("main window shown: %.1f ms after main() (%d programmes listed)\n", sinceMain,
                    window.programmeList().rowCount());
        measureFilter(window, dateIndex ? std::atoi(dateIndex) : 1);
        std::fflush(stdout);
        window.close();
    };
    int result = 1;
    try {
        result = runApplication(prompts, run);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "main_window_bench: %s\n", errorText(e).c_str());
    }
    shutdownDatabaseEngine();
    return shown && result == 0 ? 0 : 1;
}
