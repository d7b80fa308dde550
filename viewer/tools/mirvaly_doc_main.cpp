// mirvaly-doc: the viewer's work on one programme document without a
// window, step after step, so that it can be scripted and checked.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "common/keyboard_layout.h"
#include "common/qt_printer.h"
#include "store/database.h"
#include "viewer/tools/doc_steps.h"
#include "viewer/viewer_session.h"

namespace {

using namespace mirvaly;
using namespace mirvaly::doc;

// One long option: the exact word matched on the command line, its line of help, and a function
// that sets its field of Options.
struct OptionSpec {
    const char* name;
    const char* help;
    void (*set)(Options&);
};

// Help lists the options in this order; giving an option twice just sets the same field again.
const OptionSpec kOptions[] = {
    {"--no-shift", "the option ShiftTime unticked: times are loaded as stored",
     [](Options& o) { o.shiftTime = false; }},
    {"--utf8", "standard output and messages in UTF-8 instead of Windows-1251",
     [](Options& o) { o.utf8 = true; }},
    {"--force", "export replaces files that exist instead of keeping them",
     [](Options& o) { o.force = true; }},
};

// The option and step lists are printed from kOptions and steps(), so adding a row to either table
// shows up here with no other change.
void printHelp(std::FILE* to) {
    std::fputs(
        "usage: mirvaly-doc [OPTION ...] STORE STEP [STEP ...]\n"
        "       mirvaly-doc --help\n"
        "\n"
        "Runs the viewer's commands, in the order given, on one document over the\n"
        "store STORE (an OSL.gdb), then commits and closes the store. A step that is\n"
        "refused or fails ends the run, and nothing is committed; but an export that\n"
        "a file it cannot write stops keeps the statuses of the files it wrote.\n"
        "\n"
        "Options:\n",
        to);
    // Option names are padded to 12 columns so that their help lines up.
    for (const OptionSpec& option : kOptions)
        std::fprintf(to, "  %-12s %s\n", option.name, option.help);
    std::fputs("\nSteps:\n", to);
    // The help column starts at column 17 (two spaces, a 14-wide head, one space), so each newline
    // in a step's help is followed by 17 spaces. For example, a head of 8 characters shares its
    // line with the help, while a 15-character head gets a line of its own and the help starts
    // under column 17.
    for (const Step& step : steps()) {
        std::string head = std::string(step.name) + " " + step.arguments;
        std::string help = step.help;
        std::string indented;
        for (char c : help) {
            indented += c;
            if (c == '\n')
                indented += std::string(17, ' ');
        }
        // A head too long for its column goes on a line of its own.
        if (head.size() > 14)
            std::fprintf(to, "  %s\n%17s%s\n", head.c_str(), "", indented.c_str());
        else
            std::fprintf(to, "  %-14s %s\n", head.c_str(), indented.c_str());
    }
    std::fputs(
        "\n"
        "CATEGORY, PATTERN and REPLACEMENT are UTF-8 and are converted to\n"
        "Windows-1251; a character that Windows-1251 lacks is a bad command line.\n"
        "Output and messages are Windows-1251 as held, unless --utf8 is given.\n"
        "Exit status: 0 done; 1 a step was refused or failed, the store could not be\n"
        "opened, or an export kept a file that exists; 2 a bad command line.\n",
        to);
}

// The engine's messages run over several lines; the tool's errors are one.
std::string oneLine(const std::string& message) {
    // Drops CR and turns each LF into "; ", so "a\r\nb" becomes "a; b".
    std::string line;
    for (char c : message) {
        if (c == '\n')
            line += "; ";
        else if (c != '\r')
            line += c;
    }
    return line;
}

// Every command-line error ends with status 2 and points to --help.
int badCommand(const std::string& message) {
    std::fprintf(stderr, "mirvaly-doc: %s (see mirvaly-doc --help)\n", message.c_str());
    return kExitBadCommand;
}

// step points into the table returned by steps(); args holds exactly argumentCount words.
struct PlannedStep {
    const Step* step;
    Arguments args;
};

// Reads the steps and checks their arguments before anything runs.
std::vector<PlannedStep> planSteps(const std::vector<std::string>& words) {
    std::vector<PlannedStep> plan;
    // Each step takes its name and then exactly argumentCount words, whatever those words are. For
    // words {"s","1","2","t"}, where s takes 2, s gets {"1","2"} and i moves to 3, so t is read
    // next.
    for (size_t i = 0; i < words.size();) {
        const Step* step = findStep(words[i]);
        if (!step)
            throw StepError(kExitBadCommand, "unknown step: " + words[i]);
        const size_t count = static_cast<size_t>(step->argumentCount);
        if (i + 1 + count > words.size())
            throw StepError(kExitBadCommand, "the step " + words[i] + " takes " +
                                                 std::to_string(count) +
                                                 " argument(s): " + step->arguments);
        Arguments args(words.begin() + static_cast<long>(i) + 1,
                       words.begin() + static_cast<long>(i + 1 + count));
        // Checking at plan time means a bad argument in a later step stops the run before the
        // store is even opened.
        if (step->check)
            step->check(args);
        plan.push_back({step, std::move(args)});
        i += 1 + count;
    }
    return plan;
}

// The PDF is laid out by Qt's printing, which wants a GUI application; the
// tool makes one only when a pdf step runs, on the offscreen platform, so
// that it needs no display. It prints nothing on paper.
class PdfPrinter : public Printer {
public:
    // No printing on paper: every paper job answers NoPrinter.
    PrintResult printText(const std::string&, const std::string&) override {
        return PrintResult::NoPrinter;
    }
    PrintResult printTextToPdf(const std::string& jobTitle, const std::string& text,
                               const std::string& path) override {
        // The application is created on the first PDF only; m_app owns it until this printer is
        // destroyed at the end of runPlan.
        if (!QGuiApplication::instance())
            m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
        return QtPrinter().printTextToPdf(jobTitle, text, path);
    }

private:
    // Qt requires argc and argv to stay valid as long as the application exists, so they are
    // members rather than locals. Each array holds its string plus the terminator, for example 11
    // characters plus one for "mirvaly-doc".
    int m_argc = 3;
    char m_name[12] = "mirvaly-doc";
    char m_option[10] = "-platform";
    char m_platform[10] = "offscreen";
    char* m_argv[4] = {m_name, m_option, m_platform, nullptr};
    std::unique_ptr<QGuiApplication> m_app;
};

// Ends a run whose work is to be kept although it failed: committed, then
// `status`.
int committed(Database& database, int status) {
    // Closing without a rollback commits the work. A failing commit prints its own message and
    // turns the result into 1, whatever status was asked for.
    try {
        database.close();
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "mirvaly-doc: %s\n", oneLine(e.what()).c_str());
        return kExitFailed;
    }
    return status;
}

int runPlan(const std::string& storePath, const std::vector<PlannedStep>& plan,
            const Options& options) {
    // A store that cannot be opened ends the run with status 1 before any step runs.
    std::unique_ptr<Database> database;
    try {
        database = Database::open(storePath);
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "mirvaly-doc: cannot open the store %s: %s\n", storePath.c_str(),
                     oneLine(e.what()).c_str());
        return kExitFailed;
    }
    std::unique_ptr<KeyboardLayout> layout = systemKeyboardLayout();
    DocHost host(options.shiftTime);
    StderrPrompts prompts(options.utf8);
    // The session keeps references to the database, layout and host, which are declared before it
    // and therefore outlive it.
    ViewerSession session(*database, *layout, host);
    PdfPrinter printer;
    Context context{*database, session, host, prompts, options, stdout, printer};
    int status = kExitDone;
    try {
        for (const PlannedStep& planned : plan)
            planned.step->run(context, planned.args);
        // Output that could not be written counts as a failed step, so nothing is committed.
        if (std::fflush(stdout) != 0)
            throw StepError(kExitFailed, "cannot write the output");
        database->close();
        // Reached only after a successful commit; this is 1 when a step deferred its failure, for
        // example an export that kept an existing file.
        return context.deferredExit;
    } catch (const StepError& e) {
        // An empty message means a prompt has already explained the failure.
        if (*e.what())
            std::fprintf(stderr, "mirvaly-doc: %s\n", e.what());
        status = e.exitCode;
        // The step changed files outside the store, so its statuses are committed rather than
        // rolled back.
        if (e.keepWork)
            return committed(*database, status);
    } catch (const DatabaseError& e) {
        // Covers database failures both from steps and from the commit at the end of the try
        // block; both lead to the rollback below.
        std::fprintf(stderr, "mirvaly-doc: %s\n", oneLine(e.what()).c_str());
        status = kExitFailed;
    }
    try {
        database->rollback();
        database->close();
    } catch (const DatabaseError&) {
        // The run has failed already; its message is the one to see.
    }
    return status;
}

int run(int argc, char** argv) {
    Options options;
    int i = 1;
    // Every word starting with "--" before the store is taken as an option, so a store path cannot
    // start with "--". --help wins even when it follows other options.
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            printHelp(stdout);
            return kExitDone;
        }
        const OptionSpec* found = nullptr;
        for (const OptionSpec& option : kOptions) {
            if (std::strcmp(argv[i], option.name) == 0)
                found = &option;
        }
        if (!found)
            return badCommand(std::string("unknown option: ") + argv[i]);
        found->set(options);
    }
    if (i >= argc)
        return badCommand("no store given");
    const std::string storePath = argv[i++];
    if (i >= argc)
        return badCommand("no step given");
    std::vector<PlannedStep> plan;
    try {
        // Any error while planning becomes status 2, whatever exit code the step's check threw
        // with.
        plan = planSteps(std::vector<std::string>(argv + i, argv + argc));
    } catch (const StepError& e) {
        return badCommand(e.what());
    }
    return runPlan(storePath, plan, options);
}

}  // namespace

// The engine is shut down only after run has returned, by which time runPlan has closed and
// destroyed its Database.
int main(int argc, char** argv) {
    const int status = run(argc, argv);
    shutdownDatabaseEngine();
    return status;
}
