// mirvaly-doc run as a separate process on a real store: the steps and what
// print writes, the refusals of opening, the errors and exit statuses, and
// what is committed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/codec.h"
#include "doc_tool_run.h"
#include "tests/support/temp_database.h"
#include "viewer_fixtures.h"

namespace mirvaly {
namespace {

using namespace test;

class MirvalyDoc : public ::testing::Test {
protected:
    void SetUp() override {
        addProgramme(store.db(), ProgrammeRow(100).withChannel("Первый").withShift(2));
        addItems(store.db(), 100,
                 {{{2025, 8, 4}, "6:00", " Новости <дня> ", "Инфо", "Новости"},
                  {{2025, 8, 4}, "", "Погода & \"ветер\"", "", ""},
                  {{2025, 8, 5}, "23.30", "Кино 'Ночь'", "Фильм", "Ночь"}});
        addProgramme(store.db(),
                     ProgrammeRow(200).withChannel("НТВ").withTypes("TXT").withShift(-1).withText(
                         cp("07.00 Утро\r\n12:30 День\r\n")));
        addProgramme(store.db(), ProgrammeRow(300).withStatus(std::nullopt));
        addProgramme(store.db(), ProgrammeRow(400).withTypes("FIL").withText("%PDF"));
        addProgramme(store.db(), ProgrammeRow(500).withStatus("Выгружен в файл."));
        store.close();  // the engine lets one process at a time hold the file
    }

    DocRun run(const std::vector<std::string>& args) {
        return runDocTool(args, store.folder() + "/stderr");
    }
    DocRun doc(std::vector<std::string> args) {
        args.insert(args.begin(), store.path());
        return run(args);
    }
    std::optional<std::string> status(int64_t key) {
        auto db = Database::open(store.path());
        auto s = statusOf(*db, key);
        db->close();
        return s;
    }

    TempDatabase store;
};

TEST_F(MirvalyDoc, TableTextAndXmlOfAShiftedProgramme) {
    const DocRun r =
        doc({"open", "100", "print", "text", "print", "table", "print", "xml", "print"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string table =
        cp("1\t04.08.2025\t8.00\t Новости <дня> \tИнфо\tНовости\tПервый\n"
           "2\t04.08.2025\t\tПогода & \"ветер\"\t\t\tПервый\n"
           "3\t05.08.2025\t1.30\tКино 'Ночь'\tФильм\tНочь\tПервый\n"
           "\t\t\t\t\t\t\n");
    const std::string text =
        cp("\n8.00 Новости <дня>\nПогода & \"ветер\"\n\n1.30 Кино 'Ночь'\n\n\n");
    const std::string xml =
        cp("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n"
           "<DATAPACKET Version=\"2.0\">\n"
           "<ROWDATA>\n"
           "<ROW CHENELNAME=\"Первый\" EFIRDATE=\"04.08.2025\" EFIRTIME=\"8.00\" TEXT=\" Новости "
           "&lt;дня&gt; \" TYPE=\"Инфо\" NAME=\"Новости\" />\n"
           "<ROW CHENELNAME=\"Первый\" EFIRDATE=\"04.08.2025\" EFIRTIME=\"\" TEXT=\"Погода &amp; "
           "&quot;ветер&quot;\" TYPE=\"\" NAME=\"\" />\n"
           "<ROW CHENELNAME=\"Первый\" EFIRDATE=\"05.08.2025\" EFIRTIME=\"1.30\" TEXT=\"Кино "
           "&apos;Ночь&apos;\" TYPE=\"Фильм\" NAME=\"Ночь\" />\n"
           "<ROW CHENELNAME=\"\" EFIRDATE=\"\" EFIRTIME=\"\" TEXT=\"\" TYPE=\"\" NAME=\"\" />\n"
           "</ROWDATA>\n"
           "</DATAPACKET>\n");
    EXPECT_EQ(r.out, table + text + table + xml);
    EXPECT_EQ(status(100), "Просмотрен.");  // committed at the end
}

TEST_F(MirvalyDoc, NoShiftAndUtf8AndTheTextProgramme) {
    DocRun r = run({"--no-shift", "--utf8", store.path(), "open", "100", "print"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              "1\t04.08.2025\t6:00\t Новости <дня> \tИнфо\tНовости\tПервый");

    r = run({"--utf8", store.path(), "open", "200", "print", "text", "print"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "6.00 Утро\n11.30 День\n\n");
    r = run({"--utf8", "--no-shift", store.path(), "open", "200", "print"});
    EXPECT_EQ(r.out, "07.00 Утро\n12:30 День\n");
}

TEST_F(MirvalyDoc, RefusalsGoToStandardErrorAndChangeNothing) {
    struct Case {
        const char* key;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"300", "Программа еще не загружена с сервера.\n"},
        {"400",
         "Программа вложена файлом (сохраните на диск и откройте соответствующей "
         "программой).\n"},
    };
    for (const Case& c : cases) {
        const DocRun r = run({"--utf8", store.path(), "open", "100", "open", c.key, "print"});
        EXPECT_EQ(r.exitCode, 1) << c.key;
        EXPECT_EQ(r.err, c.message) << c.key;
        EXPECT_EQ(r.out, "") << c.key;
    }
    // The first open of each run was not committed either.
    EXPECT_EQ(status(100), "Новая загрузка!");
    EXPECT_EQ(status(300), std::nullopt);
    EXPECT_EQ(doc({"open", "500"}).exitCode, 0);
    EXPECT_EQ(status(500), "Выгружен в файл.");
}

TEST_F(MirvalyDoc, ErrorsGiveOneLineAndAStatus) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;  // the start of the one line
    };
    const std::string missing = store.folder() + "/none.gdb";
    const std::vector<Case> cases = {
        {{store.path(), "open", "999"}, 1, "mirvaly-doc: no programme with the key 999"},
        {{missing, "print"}, 1, "mirvaly-doc: cannot open the store "},
        {{store.path(), "open", "100", "frobnicate"}, 2, "mirvaly-doc: unknown step: frobnicate"},
        {{store.path(), "open"}, 2, "mirvaly-doc: the step open takes 1 argument"},
        {{store.path(), "open", "12x"}, 2, "mirvaly-doc: KEY is not a whole number: 12x"},
        {{store.path(), "cell", "1"}, 2, "mirvaly-doc: the step cell takes 2 argument"},
        {{store.path(), "open", "100", "cell", "5", "1"}, 1, "mirvaly-doc: no cell 5 1"},
        {{store.path(), "open", "100", "cell", "1", "0"}, 1, "mirvaly-doc: no cell 1 0"},
        {{"--frob", store.path(), "print"}, 2, "mirvaly-doc: unknown option: --frob"},
        {{store.path()}, 2, "mirvaly-doc: no step given"},
        {{}, 2, "mirvaly-doc: no store given"},
    };
    for (const Case& c : cases) {
        const DocRun r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.message;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(status(100), "Новая загрузка!");
}

TEST_F(MirvalyDoc, HelpListsTheSteps) {
    const DocRun r = run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* step :
         {"open KEY", "text", "table", "xml", "cell ROW COL", "print", "--no-shift", "--utf8"})
        EXPECT_NE(r.out.find(step), std::string::npos) << step;
}

}  // namespace
}  // namespace mirvaly
