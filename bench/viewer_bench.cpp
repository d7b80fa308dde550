// The viewer on a document the size of a glued week of 100 channels: 28,000
// grid rows, in the real window under the offscreen platform, and mirvaly-doc
// on the same programme; then the gluing of such a week itself.
//
//   viewer_bench [--items N] [--channels N] [--screenshots DIR]
//
// Builds a store with one "TAB" programme of N items (28,000 by default) in a
// temporary folder through mirvaly-db, in a child process, so that this
// process's resident memory is the viewer's. Then times, each in wall-clock
// seconds: mirvaly-doc opening the programme and printing it as text (a
// separate process, output to /dev/null); the window's show up to its first
// paint; "Текст " up to the text's first paint; "Таблица " back; scrolling
// the grid from top to bottom, once as a jump and once page by page with
// every page painted; then the rewriting commands over the whole document:
// a replacement category of 50 rules in the table (full title and short
// title) and in the text, the abbreviation by 150 rules with 10 "SOKR"
// replacements, "Сокращенка ", and "Заменить все", each up to its first
// paint, and mirvaly-doc running the abbreviation and a replacement. The same
// store holds, for the programme date 11.08.2025, a week of 100 channels
// (--channels) of 40 items a day: timed are mirvaly-doc gluing them all and
// printing the text, and in the window the panel's filling on show and
// "Показать." up to the first paint. Prints "name: value" lines and the peak
// resident memory. With --screenshots, saves the window in both modes, after
// the rewriting commands, with the find dialog, the gluing panel and the
// glued week as PNG files.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/codec.h"
#include "common/keyboard_layout.h"
#include "rewriting_rules.h"
#include "store/database.h"
#include "tests/support/scripted_prompts.h"
#include "textproc/find_replace_dialog.h"
#include "viewer/document_grid_view.h"
#include "viewer/viewer_session.h"
#include "viewer/viewer_window.h"

using namespace mirvaly;

namespace {

constexpr int64_t kKey = 1754300000;
// The replacement category the benchmark applies (bench::makeCategory); its
// first ten rules are also the "SOKR" category.
const char* const kCategory = "Автозамена";
constexpr size_t kSokrReplacements = 10;

class BenchHost : public ViewerHost {
public:
    bool shiftTimeChecked() const override { return true; }
    std::string listDateText() const override { return dateText; }
    void refreshListKeepingPosition() override {}
    std::string dateText = "04.08.2025";
};

constexpr const char* kGluingPeriod = "11.08.2025";

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs a program with its standard output to /dev/null; returns its exit
// status and fills its peak resident memory in kB.
int runQuietly(const std::vector<std::string>& args, long& maxRssKb) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout))
            _exit(127);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    maxRssKb = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
}

// The 150 abbreviation rules, the 50-rule category and the "SOKR" rules.
std::string ruleScript() {
    std::string sql;
    const SokrRules sokr = bench::makeSokrRules();
    for (size_t i = 0; i < sokr.size(); ++i)
        sql += "INSERT INTO SOKR (FIND_TYPE, SP_TYPE, PRIOR, DEYSTVIE, ZONE_FIND) VALUES (" +
               quoted(sokr[i].findType) + ", " + quoted(sokr[i].spType) + ", " +
               std::to_string(i + 1) + ", " + quoted(sokr[i].deystvie) + ", '" +
               std::to_string(sokr[i].zoneFind) + "');\n";
    const ReplacementRules category = bench::makeCategory();
    for (size_t i = 0; i < category.size(); ++i) {
        const std::string values = quoted(category[i].pattern) + ", " +
                                   quoted(category[i].replacement) + ", " + std::to_string(i + 1);
        sql += "INSERT INTO REPL (NAME, TEXT, REPL, NUM) VALUES (" + quoted(cp(kCategory)) + ", " +
               values + ");\n";
        if (i < kSokrReplacements)
            sql += "INSERT INTO REPL (NAME, TEXT, REPL, NUM) VALUES ('SOKR', " + values + ");\n";
    }
    return sql;
}

// Titles of a printed guide's length, a few long enough to wrap and to grow
// their rows; times every few minutes over seven days.
std::string itemScript(int items) {
    std::string sql =
        cp("INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, STATUS, TYPES, SHIFTTIME) "
           "VALUES (" +
           std::to_string(kKey) +
           ", '04.08.2025', 'Первый канал', 'R', 'Новая загрузка!', 'TAB', 2);\n");
    const char* titles[] = {
        "Новости",
        "Доброе утро",
        "Х/ф \"Война и мир\". 1-я серия",
        "Т/с \"След\". \"Новое дело\" (16+)",
        "Время покажет. Общественно-политическое ток-шоу с участием экспертов, политиков и "
        "журналистов, которые обсуждают главные события дня в стране и в мире",
        "Понедельник начинается в субботу"};
    for (int i = 0; i < items; ++i) {
        const int day = 4 + i * 7 / items;
        const int minutes = (i * 7 % 1440);
        char time[16];
        std::snprintf(time, sizeof time, "%d.%02d", minutes / 60, minutes % 60);
        sql += cp("INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (" +
                  std::to_string(kKey) + ", '" + std::to_string(day) + ".08.2025', '" + time +
                  "', '" + titles[i % 6] + " " + std::to_string(i) + "', 'Инфо', 'Название " +
                  std::to_string(i) + "', '');\n");
    }
    sql += ruleScript();
    sql += "COMMIT;\n";
    return sql;
}

// A week from 11 August of `channels` table programmes of 40 items a day,
// every fifth channel two hours ahead of Moscow.
std::string gluingScript(int channels) {
    std::string sql;
    const char* titles[] = {"Новости",       "Т/с \"След\" (16+)", "Х/ф \"Война и мир\". 1-я серия",
                            "Время покажет", "Доброе утро",        "Футбол. Чемпионат России"};
    for (int c = 0; c < channels; ++c) {
        const std::string key = std::to_string(kKey + 1000 + c);
        sql +=
            cp("INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, STATUS, TYPES, "
               "SHIFTTIME, KATEGORY, NUM) VALUES (" +
               key + ", '11.08.2025', 'Канал " + std::to_string(c + 1) +
               "', 'R', 'Новая загрузка!', 'TAB', " + (c % 5 == 4 ? "2" : "0") + ", 'Эфир', " +
               std::to_string(c + 1) + ");\n");
        for (int day = 0; day < 7; ++day) {
            for (int i = 0; i < 40; ++i) {
                const int minutes = 6 * 60 + i * 29;
                char time[16];
                std::snprintf(time, sizeof time, "%d.%02d", minutes / 60 % 24, minutes % 60);
                sql +=
                    cp("INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) "
                       "VALUES (" +
                       key + ", '" + std::to_string(11 + day) + ".08.2025', '" + time + "', '" +
                       titles[(i + c) % 6] + "', 'Инфо', 'Название " + std::to_string(i) +
                       "', '');\n");
            }
        }
    }
    return sql + "COMMIT;\n";
}

void paint(QWidget* widget) {
    QCoreApplication::processEvents();
    widget->repaint();
    QCoreApplication::processEvents();
}

// The rewriting commands over the whole document, each timed up to the
// first paint of the view it leaves.
void timeRewriting(ViewerWindow& window, const std::function<void(const char*, QWidget*)>& shoot) {
    const auto screenshot = [&](const char* name) { shoot(name, &window); };
    ProgrammeDocument& document = window.document();
    // Chosen in ComboBox1, as the person does.
    QComboBox* chooser = window.categoryChooser();
    const int chosen = chooser->findText(QString::fromUtf8(kCategory));
    if (chosen < 0) {
        std::fprintf(stderr, "the category is not in the store\n");
        return;
    }
    chooser->setCurrentIndex(chosen);
    emit chooser->activated(chosen);
    QWidget* gridView = window.grid()->viewport();
    QWidget* textView = window.textView()->viewport();
    const auto report = [](const char* name, double t) { std::printf("%s: %.3f s\n", name, t); };

    window.n12Click();
    for (const int column : {kColFullTitle, kColShortTitle}) {
        document.setCurrentCell({1, column});
        report(column == kColFullTitle ? "replacement, 50 rules, table, full title"
                                       : "replacement, 50 rules, table, short title",
               seconds([&] {
                   window.speedButton2Click();
                   paint(gridView);
               }));
    }
    screenshot("viewer-replaced-table.png");
    window.n7Click();
    paint(textView);
    report("replacement, 50 rules, text (clean-up and rules)", seconds([&] {
               window.speedButton2Click();
               paint(textView);
           }));
    std::printf("text lines after the replacement: %zu\n", document.textLines().size());
    screenshot("viewer-replaced-text.png");

    window.n12Click();
    paint(gridView);
    report("abbreviation, 150 rules and 10 SOKR replacements", seconds([&] {
               window.sokrStartClick();
               paint(gridView);
           }));
    screenshot("viewer-abbreviated.png");
    report("\"Сокращенка \"", seconds([&] {
               window.n13Click();
               paint(textView);
           }));
    screenshot("viewer-short.png");

    // "Заменить все" through the dialog, as the button runs it.
    window.n12Click();
    document.setCurrentCell({2, kColFullTitle});
    paint(gridView);
    FindReplaceDialog* dialog = window.findReplaceDialog();
    dialog->setTexts(QString::fromUtf8("Фильм"), QString::fromUtf8("Кино"));
    report("find and replace, \"Заменить все\", full title", seconds([&] {
               QTimer::singleShot(0, dialog, [dialog] {
                   dialog->findChild<QPushButton*>(QStringLiteral("BitBtn3"))->click();
               });
               window.speedButton1Click();
               paint(gridView);
           }));
    const auto rewritten =
        std::count_if(document.rows().begin(), document.rows().end(), [](const GridRow& row) {
            return row[kColFullTitle].find(cp("Кино")) != std::string::npos;
        });
    std::printf("full titles rewritten by find and replace: %td\n", rewritten);
    dialog->setTexts(QString::fromUtf8("Х/ф ^~."), QString::fromUtf8("Фильм ^1."));
    dialog->show();
    paint(dialog);
    shoot("viewer-find.png", dialog);
    dialog->hide();
}

}  // namespace

int main(int argc, char** argv) {
    int items = 28000;
    int channels = 100;
    std::string screenshots;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--items") == 0 && i + 1 < argc)
            items = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--channels") == 0 && i + 1 < argc)
            channels = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--screenshots") == 0 && i + 1 < argc)
            screenshots = argv[++i];
        else {
            std::fprintf(stderr,
                         "usage: viewer_bench [--items N] [--channels N] [--screenshots DIR]\n");
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    char folderTemplate[] = "/tmp/mirvaly-viewer-bench-XXXXXX";
    const std::string folder = mkdtemp(folderTemplate);
    const std::string store = folder + "/OSL.gdb";
    const std::string script = folder + "/items.sql";
    std::ofstream(script, std::ios::binary) << itemScript(items) << gluingScript(channels);
    long rss = 0;
    if (runQuietly({MIRVALY_DB_TOOL, "create", store}, rss) != 0 ||
        runQuietly({MIRVALY_DB_TOOL, "run", store, script}, rss) != 0) {
        std::fprintf(stderr, "cannot build the store in %s\n", folder.c_str());
        return 1;
    }
    std::printf("items: %d\n", items);

    long docRss = 0;
    int docStatus = 0;
    const double docTime = seconds([&] {
        docStatus = runQuietly(
            {MIRVALY_DOC_TOOL, "--no-shift", store, "open", std::to_string(kKey), "text", "print"},
            docRss);
    });
    std::printf("mirvaly-doc open + text + print: %.3f s (exit %d, peak %ld MB)\n", docTime,
                docStatus, docRss / 1024);
    const double glueTime = seconds([&] {
        docStatus = runQuietly(
            {MIRVALY_DOC_TOOL, store, "glue", kGluingPeriod, "all", "all", "text", "print"},
            docRss);
    });
    std::printf("gluing: %d channels x 7 days x 40 items\n", channels);
    std::printf("mirvaly-doc glue + text + print: %.3f s (exit %d, peak %ld MB)\n", glueTime,
                docStatus, docRss / 1024);

    for (const char* steps : {"abbreviate short", "cell 1 3 replace"}) {
        std::vector<std::string> args = {MIRVALY_DOC_TOOL, "--no-shift", store, "open",
                                         std::to_string(kKey)};
        for (const char* word = steps; *word;) {
            const char* end = std::strchr(word, ' ');
            const size_t length = end ? static_cast<size_t>(end - word) : std::strlen(word);
            args.emplace_back(word, length);
            word += end ? length + 1 : length;
        }
        if (args.back() == "replace")
            args.emplace_back(kCategory);
        args.emplace_back("print");
        long rss = 0;
        int status = 0;
        const double t = seconds([&] { status = runQuietly(args, rss); });
        std::printf("mirvaly-doc open + %s + print: %.3f s (exit %d, peak %ld MB)\n", steps, t,
                    status, rss / 1024);
    }

    QApplication app(argc, argv);
    auto database = Database::open(store);
    test::ScriptedPrompts prompts;  // nothing is asked; errors are recorded
    auto layout = systemKeyboardLayout();
    BenchHost host;
    ViewerWindow window(*database, prompts, *layout, host);
    window.resize(1200, 800);

    double load = 0;
    const double show = seconds([&] {
        load = seconds([&] { window.openProgramme(kKey, ViewerWindow::Modality::Modeless); });
        paint(&window);
        window.grid()->applySizeRequests();
        paint(window.grid()->viewport());
    });
    std::printf("show (open, load, first paint): %.3f s (of which opening and loading %.3f s)\n",
                show, load);
    std::printf("grid rows: %d\n", window.document().rowCount() - 1);
    // The window, or another widget of it.
    const auto shoot = [&](const char* name, QWidget* widget) {
        if (!screenshots.empty())
            widget->grab().save(QString::fromStdString(screenshots + "/" + name));
    };
    const auto screenshot = [&](const char* name) { shoot(name, &window); };
    screenshot("viewer-table.png");

    const double text = seconds([&] {
        window.n7Click();
        paint(window.textView()->viewport());
    });
    std::printf("\"Текст \" (rebuild, first paint): %.3f s\n", text);
    std::printf("text lines: %zu\n", window.document().textLines().size());
    screenshot("viewer-text.png");

    const double table = seconds([&] {
        window.n12Click();
        paint(window.grid()->viewport());
    });
    std::printf("\"Таблица \" (back, first paint): %.3f s\n", table);

    QScrollBar* bar = window.grid()->verticalScrollBar();
    const double jump = seconds([&] {
        bar->setValue(bar->maximum());
        window.grid()->applySizeRequests();
        paint(window.grid()->viewport());
    });
    std::printf("scroll top to bottom, one jump: %.3f s\n", jump);

    bar->setValue(0);
    paint(window.grid()->viewport());
    int pages = 0;
    const double paged = seconds([&] {
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            window.grid()->applySizeRequests();
            window.grid()->viewport()->repaint();
            ++pages;
        }
        QCoreApplication::processEvents();
    });
    std::printf("scroll top to bottom, every page painted: %.3f s (%d pages)\n", paged, pages);
    screenshot("viewer-bottom.png");

    timeRewriting(window, shoot);

    window.close();
    database->rollback();

    host.dateText = kGluingPeriod;
    const double fill = seconds([&] {
        window.showGluing(cp("Склейка ") + kGluingPeriod);
        paint(&window);
    });
    std::printf("gluing view shown, panel filled (first paint): %.3f s (%zu channel lines)\n", fill,
                window.session().gluingPanel().channelLines().size());
    screenshot("viewer-gluing-panel.png");
    window.checkBox3Click(true);
    const double glue = seconds([&] {
        window.speedButton3Click();
        paint(&window);
        window.grid()->applySizeRequests();
        paint(window.grid()->viewport());
    });
    std::printf("\"Показать.\" (glue, first paint): %.3f s (%d grid rows)\n", glue,
                window.document().rowCount() - 1);
    screenshot("viewer-glued-week.png");
    window.n7Click();
    paint(window.textView()->viewport());
    screenshot("viewer-glued-text.png");
    window.close();
    database->rollback();
    {
        ViewerSession bare(*database, *layout, host);
        const double loadOnly = seconds([&] { bare.show({kKey, false, "bench"}); });
        std::printf("load into the document again, no window: %.3f s\n", loadOnly);
    }
    for (const test::RecordedPrompt& prompt : prompts.recorded)
        std::fprintf(stderr, "prompt: %s\n", cp1251ToUtf8(prompt.text).c_str());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory: %ld MB\n", usage.ru_maxrss / 1024);

    database->close();
    database.reset();
    shutdownDatabaseEngine();
    std::filesystem::remove_all(folder);
    return 0;
}
