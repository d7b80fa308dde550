// mirvaly-doc's rewriting steps run as a separate process on a real store:
// replace, abbreviate, short and find, with UTF-8 texts on the command line,
// and their refusals.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/codec.h"
#include "doc_tool.h"
#include "tests/support/temp_database.h"
#include "viewer_fixtures.h"

namespace mirvaly {
namespace {

using namespace test;

// Every test runs the tool on this store, which holds one grid programme, one text programme, four
// replacement categories and one abbreviation.
class MirvalyDocRewriting : public ::testing::Test {
protected:
    void SetUp() override {
        Database& db = store.db();
        // Three items of 04.08.2025: a film with quotes in its title, a news item, and an item
        // with no type or name.
        addProgramme(db, ProgrammeRow(100).withChannel("Первый"));
        addItems(db, 100,
                 {{{2025, 8, 4}, "6.00", "Х/ф \"Война и мир\"", "Фильм", "Война"},
                  {{2025, 8, 4}, "7.00", "Новости", "Инфо", "Новости"},
                  {{2025, 8, 4}, "8.00", "Реклама", "", ""}});
        // A text programme whose lines carry times in "06:00" form, with one line "А" that has no
        // time and one advert line.
        addProgramme(db, ProgrammeRow(200).withTypes("TXT").withText(
                             cp("06:00 Новости\r\nА\r\n07:30 Реклама\r\n08:00 Х/ф\r\n")));
        // Each rule gives a category, the text it looks for and its replacement. "Удалить"
        // replaces with "Del", which in text mode deletes the matching line, and "Д'Артаньян" has
        // an apostrophe in its name.
        addRule(db, "Кино", 1, "Х/ф", "Фильм");
        addRule(db, "Удалить", 1, "Реклама", "Del");
        addRule(db, "Д'Артаньян", 1, "Новости", "Вести");
        addRule(db, "SOKR", 1, "мир", "МИР");
        // The abbreviation of "х/ф" to "Худ. фильм" that the abbreviate step applies.
        addSokr(db, 1, "х/ф", "Худ. фильм", "0", "0");
        store.close();  // the engine lets one process at a time hold the file
    }

    // Every run passes --utf8, so the steps and expected outputs are written in UTF-8 without
    // cp().
    ProcessRun doc(std::vector<std::string> steps) {
        return runDoc(store.path(), steps, {"--utf8"});
    }

    TempDatabase store;
};

// Each case opens 100, runs its steps and prints; a grid prints as tab-separated rows that end
// with one empty row, and a text prints as plain lines.
TEST_F(MirvalyDocRewriting, StepsRewriteTheDocument) {
    struct Case {
        std::vector<std::string> steps;
        std::string out;  // UTF-8
    };
    // The channel cell that ends every item row.
    const std::string channel = "\tПервый\n";
    // The printed empty last row of the grid: seven empty cells.
    const std::string trailing = "\t\t\t\t\t\t\n";
    // The outputs show, for example, find with "^~" and "Del" emptying the type cell of every row,
    // and "abbreviate" then "short" printing "7.00 Инфо. " with a blank left by the emptied name.
    const Case cases[] = {
        // The current cell starts in column 1: the full title, with periods.
        {{"replace", "Кино"},
         "1\t04.08.2025\t6.00\tФильм \"Война и мир\".\tФильм\tВойна" + channel +
             "2\t04.08.2025\t7.00\tНовости.\tИнфо\tНовости" + channel +
             "3\t04.08.2025\t8.00\tРеклама.\t\t" + channel + trailing},
        // The current cell in the short title: that column, no periods.
        {{"cell", "2", "5", "replace", "Д'Артаньян"},
         "1\t04.08.2025\t6.00\tХ/ф \"Война и мир\"\tФильм\tВойна" + channel +
             "2\t04.08.2025\t7.00\tНовости\tИнфо\tВести" + channel +
             "3\t04.08.2025\t8.00\tРеклама\t\t" + channel + trailing},
        {{"cell", "1", "3", "find", "Х/ф ^~\"", "Кино ^1\""},
         "1\t04.08.2025\t6.00\tКино \"Война и мир\"\tФильм\tВойна" + channel +
             "2\t04.08.2025\t7.00\tНовости\tИнфо\tНовости" + channel +
             "3\t04.08.2025\t8.00\tРеклама\t\t" + channel + trailing},
        {{"cell", "3", "4", "find", "^~", "Del"},
         "1\t04.08.2025\t6.00\tХ/ф \"Война и мир\"\t\tВойна" + channel +
             "2\t04.08.2025\t7.00\tНовости\t\tНовости" + channel +
             "3\t04.08.2025\t8.00\tРеклама\t\t" + channel + trailing},
        {{"abbreviate"},
         "1\t04.08.2025\t6.00\tХ/ф \"Война и мир\"\tХуд. фильм\t\"Война и МИР\"." + channel +
             "2\t04.08.2025\t7.00\tНовости\tИнфо.\t" + channel +
             "3\t04.08.2025\t8.00\tРеклама\t\tРеклама." + channel + trailing},
        {{"abbreviate", "short"},
         "6.00 Худ. фильм \"Война и МИР\".\n7.00 Инфо. \n8.00 Реклама.\n\n"},
        // "Сокращенка " without the abbreviation: the delivered types and names.
        {{"short"}, "6.00 Фильм Война\n7.00 Инфо Новости\n8.00 \n\n"},
        // In text mode: the text procedure; find does nothing.
        {{"text", "replace", "Удалить"}, "6.00 Х/ф \"Война и мир\"\n7.00 Новости\n"},
        {{"text", "find", "Х/ф", "Фильм"},
         "\n6.00 Х/ф \"Война и мир\"\n7.00 Новости\n8.00 Реклама\n\n\n"},
    };
    // Builds "open 100", then the case's steps, then "print"; the trace names the first two steps
    // because several cases share a first step.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"open", "100"};
        args.insert(args.end(), c.steps.begin(), c.steps.end());
        args.push_back("print");
        const ProcessRun r = doc(args);
        SCOPED_TRACE(c.steps[0] + " " + (c.steps.size() > 1 ? c.steps[1] : ""));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.out);
    }
    // A text programme: clean-up, then "Del" takes the matching line only.
    const ProcessRun text = doc({"open", "200", "replace", "Удалить", "print"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out, "6.00 Новости\n8.00 Х/ф\n");
}

// Exit 1 is expected for an unknown category or for a step given before open. Exit 2 is for a text
// that is not UTF-8 or that Windows-1251 cannot hold: cp("Фильм") is already Windows-1251 bytes,
// and "\xE2\x80" is a cut UTF-8 sequence.
TEST_F(MirvalyDocRewriting, RefusalsAndBadTexts) {
    struct Case {
        std::vector<std::string> steps;
        int exitCode;
        std::string err;  // UTF-8
    };
    const Case cases[] = {
        {{"open", "100", "replace", "Нет"}, 1, "mirvaly-doc: no replacement category Нет\n"},
        {{"replace", "Кино"}, 1, "mirvaly-doc: replace needs a document: open a programme first\n"},
        {{"abbreviate"}, 1, "mirvaly-doc: abbreviate needs a document: open a programme first\n"},
        // Refused before anything runs.
        {{"open", "100", "find", "中", "x"},
         2,
         "mirvaly-doc: PATTERN is not UTF-8 text that Windows-1251 can hold (see mirvaly-doc "
         "--help)\n"},
        {{"open", "100", "find", "x", cp("Фильм")},
         2,
         "mirvaly-doc: REPLACEMENT is not UTF-8 text that Windows-1251 can hold (see mirvaly-doc "
         "--help)\n"},
        {{"open", "100", "replace", "Кино\xE2\x80"},
         2,
         "mirvaly-doc: CATEGORY is not UTF-8 text that Windows-1251 can hold (see mirvaly-doc "
         "--help)\n"},
    };
    for (const Case& c : cases) {
        // print is appended so that an empty standard output shows the run stopped before reaching
        // it.
        std::vector<std::string> args = c.steps;
        args.push_back("print");
        const ProcessRun r = doc(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

// With every REPL row deleted, replace gives exit 1 and a message without the tool's prefix; the
// inner block closes its connection before the tool opens the file.
TEST_F(MirvalyDocRewriting, NoCategoryAtAllIsTold) {
    {
        auto db = Database::open(store.path());
        db->execute("delete from REPL");
        db->close();
    }
    const ProcessRun r = doc({"open", "100", "replace", "Кино", "print"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Сначала создайте хотябы одну категорию в редакторе автозамены слов!\n");
    EXPECT_EQ(r.out, "");
}

// Runs the tool's binary directly with no store, since --help needs none.
TEST_F(MirvalyDocRewriting, HelpListsTheSteps) {
    const ProcessRun r = runProcess(MIRVALY_DOC_TOOL, {"--help"});
    for (const char* step : {"replace CATEGORY", "abbreviate", "short", "find PATTERN REPLACEMENT"})
        EXPECT_NE(r.out.find(step), std::string::npos) << step;
}

}  // namespace
}  // namespace mirvaly
