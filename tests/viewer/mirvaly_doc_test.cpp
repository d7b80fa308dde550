// mirvaly-doc run as a separate process on a real store: the steps and what
// print writes, the refusals of opening, the errors and exit statuses, and
// what is committed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/codec.h"
#include "doc_tool.h"
#include "server/catalogue.h"
#include "server/generator.h"
#include "tests/support/temp_database.h"
#include "tests/support/xmltv_reading.h"
#include "viewer_fixtures.h"

namespace mirvaly {
namespace {

using namespace test;
using test::XmltvChannel;

// Five programmes: 100 is shifted by 2 hours, with titles holding XML-special characters and outer
// spaces, one timeless row and a late row on Tuesday; 200 is a text programme shifted by -1; 300
// has no status, 400 is attached as a file, and 500 is already exported.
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

    // run passes its arguments exactly as given, for options and for bad or absent stores; doc
    // goes through runDoc with this store's path.
    ProcessRun run(const std::vector<std::string>& args) {
        return runProcess(MIRVALY_DOC_TOOL, args);
    }
    ProcessRun doc(std::vector<std::string> steps) { return runDoc(store.path(), steps); }
    std::optional<std::string> status(int64_t key) { return storedStatus(store.path(), key); }

    TempDatabase store;
};

// One run prints the grid, the text, the grid again after returning to table, and the XML packet;
// the 2-hour shift turns "6:00" into "8.00" and Tuesday's "23.30" into "1.30", still dated
// 05.08.2025.
TEST_F(MirvalyDoc, TableTextAndXmlOfAShiftedProgramme) {
    const ProcessRun r =
        doc({"open", "100", "print", "text", "print", "table", "print", "xml", "print"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string table =
        cp("1\t04.08.2025\t8.00\t Новости <дня> \tИнфо\tНовости\tПервый\n"
           "2\t04.08.2025\t\tПогода & \"ветер\"\t\t\tПервый\n"
           "3\t05.08.2025\t1.30\tКино 'Ночь'\tФильм\tНочь\tПервый\n"
           "\t\t\t\t\t\t\n");
    // Text mode trims " Новости <дня> " to "Новости <дня>" and separates the days with empty
    // lines.
    const std::string text =
        cp("\n8.00 Новости <дня>\nПогода & \"ветер\"\n\n1.30 Кино 'Ночь'\n\n\n");
    // The XML keeps the outer spaces, escapes <, >, &, " and ', names Windows-1251 as its
    // encoding, and ends with an all-empty ROW for the grid's empty last row.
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

// --no-shift keeps "6:00" as stored. For the text programme shifted by -1, "07.00" prints as
// "6.00" and "12:30" as "11.30", while --no-shift leaves both as stored.
TEST_F(MirvalyDoc, NoShiftAndUtf8AndTheTextProgramme) {
    ProcessRun r = run({"--no-shift", "--utf8", store.path(), "open", "100", "print"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              "1\t04.08.2025\t6:00\t Новости <дня> \tИнфо\tНовости\tПервый");

    r = run({"--utf8", store.path(), "open", "200", "print", "text", "print"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "6.00 Утро\n11.30 День\n\n");
    r = run({"--utf8", "--no-shift", store.path(), "open", "200", "print"});
    EXPECT_EQ(r.out, "07.00 Утро\n12:30 День\n");
}

// Each run opens 100 and then a key that must be refused; the refusal ends the run with exit 1
// before print, and the status from the first open is not committed.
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
        const ProcessRun r = run({"--utf8", store.path(), "open", "100", "open", c.key, "print"});
        EXPECT_EQ(r.exitCode, 1) << c.key;
        EXPECT_EQ(r.err, c.message) << c.key;
        EXPECT_EQ(r.out, "") << c.key;
    }
    // The first open of each run was not committed either.
    EXPECT_EQ(status(100), "Новая загрузка!");
    EXPECT_EQ(status(300), std::nullopt);
    // Opening an already exported programme leaves its status as it was.
    EXPECT_EQ(doc({"open", "500"}).exitCode, 0);
    EXPECT_EQ(status(500), "Выгружен в файл.");
}

// Exit 2 covers command-line mistakes: an unknown step or option, a wrong argument count, or a
// number or date that does not parse. Exit 1 covers what the store refuses: an unknown key, a
// store that does not exist, a cell outside the four-row grid, a key not in the list, or a day not
// in the choice.
TEST_F(MirvalyDoc, ErrorsGiveOneLineAndAStatus) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;  // the start of the one line
    };
    // A store path that does not exist; the run must fail without creating it.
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
        {{store.path(), "glue", "04.08", "all", "all"},
         2,
         "mirvaly-doc: DATE is not a date dd.mm.yyyy: 04.08"},
        {{store.path(), "glue", "04.08.2025", "monday", "all"},
         2,
         "mirvaly-doc: DAY is not a date dd.mm.yyyy: monday"},
        {{store.path(), "glue", "04.08.2025", "all", "100,x"},
         2,
         "mirvaly-doc: KEYS item is not a whole number: x"},
        {{store.path(), "glue", "04.08.2025", "all", "100,200"},
         1,
         "mirvaly-doc: the programme 200 is not in the channel list of 04.08.2025"},
        {{store.path(), "glue", "04.08.2025", "06.08.2025", "all"},
         1,
         "mirvaly-doc: no broadcast day 06.08.2025 in the date choice of 04.08.2025"},
        {{store.path(), "glue", "04.08.2025", "all", "all", "xmltv"},
         2,
         "mirvaly-doc: the step xmltv takes 1 argument"},
        {{}, 2, "mirvaly-doc: no store given"},
    };
    for (const Case& c : cases) {
        const ProcessRun r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.message;
        // rfind at position 0 checks that standard error begins with the message, and the newline
        // count checks that it is a single line.
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
    // None of the error cases commits 100's status.
    EXPECT_EQ(status(100), "Новая загрузка!");
}

TEST_F(MirvalyDoc, HelpListsTheSteps) {
    // The usage text must name every step and both options.
    const ProcessRun r = run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* step : {"open KEY", "text", "table", "xml", "cell ROW COL", "print",
                             "glue DATE DAY KEYS", "xmltv FILE", "--no-shift", "--utf8"})
        EXPECT_NE(r.out.find(step), std::string::npos) << step;
}

// ---- gluing and XMLTV

std::string lines(const std::vector<std::string>& utf8Lines) {
    // Converts each UTF-8 line to Windows-1251 and ends it with "\n", giving the bytes a run
    // without --utf8 prints.
    std::string out;
    for (const std::string& line : utf8Lines)
        out += cp(line) + "\n";
    return out;
}

// Reads the whole file as bytes.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The programme 100 of the fixture as a channel of the gluing, and a second
// channel beside it.
class MirvalyDocGlue : public MirvalyDoc {
protected:
    // The base SetUp closed the store, so it is reopened here. 100 gets category "Эфир" and number
    // 1 so it joins the gluing, and 600 adds "НТВ" number 2 with one item per day, while the text
    // programme 200, also "НТВ", stays out of the list.
    void SetUp() override {
        MirvalyDoc::SetUp();
        store.reopen();
        Database& db = store.db();
        db.execute(cp("update PROGRAM set KATEGORY = 'Эфир', NUM = 1 where DATEKEY = 100"));
        addProgramme(db, ProgrammeRow(600).withChannel("НТВ").withNum(2).withCategory("Эфир"));
        addItems(db, 600,
                 {{{2025, 8, 4}, "7.00", "Сегодня", "Инфо", "Сегодня"},
                  {{2025, 8, 5}, "8.00", "Утро", "", "Утро"}});
        store.close();
    }
    // Paths for written files in the store's folder.
    std::string file(const char* name) { return store.folder() + "/" + name; }
};

// Glues the week of 04.08.2025 with every listed key: each day and each channel block opens with
// an empty row and a heading, and 100's rows are shifted by 2 hours. 100 and 600 are marked; 500
// and 300 keep their statuses.
TEST_F(MirvalyDocGlue, GlueTicksTheKeysChoosesTheDayAndMarksTheProgrammes) {
    ProcessRun r = doc({"glue", "04.08.2025", "all", "all", "print"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, lines({
                         "\t\t\t\t\t\t",
                         "\t04.08.2025\t\tПонедельник, 4 августа\t\t\t",
                         "\t\t\t\t\t\t",
                         "\t04.08.2025\t\tПервый\t\t\t",
                         "5\t04.08.2025\t8.00\t Новости <дня> \tИнфо\tНовости\tПервый",
                         "6\t04.08.2025\t\tПогода & \"ветер\"\t\t\tПервый",
                         "\t\t\t\t\t\t",
                         "\t04.08.2025\t\tНТВ\t\t\t",
                         "9\t04.08.2025\t7.00\tСегодня\tИнфо\tСегодня\tНТВ",
                         "\t\t\t\t\t\t",
                         "\t05.08.2025\t\tВторник, 5 августа\t\t\t",
                         "\t\t\t\t\t\t",
                         "\t05.08.2025\t\tПервый\t\t\t",
                         "14\t05.08.2025\t1.30\tКино 'Ночь'\tФильм\tНочь\tПервый",
                         "\t\t\t\t\t\t",
                         "\t05.08.2025\t\tНТВ\t\t\t",
                         "17\t05.08.2025\t8.00\tУтро\t\tУтро\tНТВ",
                         "\t\t\t\t\t\t",
                     }));
    EXPECT_EQ(status(100), "Просм. в склейке");
    EXPECT_EQ(status(600), "Просм. в склейке");
    EXPECT_EQ(status(500), "Выгружен в файл.");
    EXPECT_EQ(status(300), std::nullopt);

    // Keys in any order are ticked in the list's order; one day; as text,
    // without date separators of its own; the period as the list may write it.
    r = doc({"glue", "4.8.2025", "05.08.2025", "600,100", "text", "print"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, lines({"", "Вторник, 5 августа", "", "Первый", "1.30 Кино 'Ночь'", "", "НТВ",
                            "8.00 Утро", ""}));
}

// Each start states its zone: "+0300" for the unshifted channel and "+0500" for 100, shifted by 2
// hours. Tuesday's 23.30, shifted to 1.30, starts on 06.08 in XMLTV even though the grid dates it
// 05.08.2025.
TEST_F(MirvalyDocGlue, XmltvOfAShiftedProgrammeAndOfAGluedWeekValidate) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        std::vector<std::string> starts;  // of the programmes, in file order
        std::vector<std::string> channels;
    };
    const std::vector<Case> cases = {
        {"a single programme shifted by 2 hours states +0500",
         {"open", "100"},
         {"20250804080000 +0500", "20250806013000 +0500"},
         {"pervyy.ru"}},
        {"a glued week: each channel in its own zone, as glued",
         {"glue", "04.08.2025", "all", "all"},
         {"20250804080000 +0500", "20250804070000 +0300", "20250806013000 +0500",
          "20250805080000 +0300"},
         {"pervyy.ru", "ntv.ru"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.steps;
        // The xmltv step comes after the open or glue steps and writes the file from the document
        // they built.
        args.insert(args.end(), {"xmltv", file("week.xml")});
        const ProcessRun r = doc(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The timeless row of the programme is left out, and said so.
        EXPECT_EQ(r.err,
                  cp("Пропущено строк, в которых не удалось прочитать дату или время: 1.\n"));
        const std::string xml = readFile(file("week.xml"));
        // The file is checked as XMLTV first, then readXmltv yields its programmes and channels in
        // file order.
        EXPECT_VALID_XMLTV(xml);
        const XmltvFile read = readXmltv(xml);
        std::vector<std::string> starts, channels;
        for (const XmltvProgramme& p : read.programmes)
            starts.push_back(p.start);
        for (const XmltvChannel& channel : read.channels)
            channels.push_back(channel.id);
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(channels, c.channels);
    }
}

// Opening the text programme 200, or gluing 500 alone, leaves no programme with a date and time,
// so the run exits with 1 and writes no file; a file in a folder that does not exist also fails
// with exit 1.
TEST_F(MirvalyDocGlue, XmltvOfADocumentWithoutProgrammesWritesNothing) {
    for (const std::vector<std::string>& steps :
         {std::vector<std::string>{"open", "200"}, {"glue", "04.08.2025", "all", "500"}}) {
        std::vector<std::string> args = steps;
        // --utf8 and the store path go before the steps, because run passes the arguments
        // unchanged.
        args.insert(args.begin(), "--utf8");
        args.insert(args.begin() + 1, store.path());
        args.insert(args.end(), {"xmltv", file("none.xml")});
        const ProcessRun r = run(args);
        EXPECT_EQ(r.exitCode, 1) << steps[0];
        EXPECT_EQ(r.err, "В документе нет передач с датой и временем: выгружать в XMLTV нечего.\n");
        EXPECT_FALSE(std::filesystem::exists(file("none.xml")));
    }
    const ProcessRun r = doc({"open", "100", "xmltv", store.folder() + "/no/such/folder.xml"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(cp("Не удалось записать файл XMLTV")), std::string::npos) << r.err;
}

// A generated week of listings in the client's store, glued and written by
// mirvaly-doc, then turned into a catalogue by the reference service's
// import: every channel's items come back as stored, Moscow times included
// for the channels whose times the gluing shifted.
class MirvalyDocRoundTrip : public MirvalyDoc {
protected:
    // Writes a generated week directly into PROGRAM and P, with status 'x', a missing shift stored
    // as 0, and time, title and name as blobs; the generated catalogue stays in week for
    // comparison.
    void SetUp() override {
        reference::GeneratorOptions options;
        options.channels = 5;  // channels 3 and 4 run 2 and 4 hours ahead
        options.itemsPerDay = 12;
        options.extras = false;
        options.startYear = 2025, options.startMonth = 8, options.startDay = 4;
        week = reference::generateCatalogue(options);
        Database& db = store.db();
        for (const reference::CatalogueProgramme& p : week.programmes) {
            db.execute(
                "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, KATEGORY, NUM, "
                "SHIFTTIME, STATUS, TYPES) values (?, ?, ?, ?, ?, ?, ?, 'x', ?)",
                {Value::integer(p.key), Value::text(p.date), Value::text(p.channel),
                 Value::text(p.variant), Value::text(p.category), Value::integer(p.num.value()),
                 Value::integer(p.shiftTime.value_or(0)), Value::text(p.types)});
            for (const reference::CatalogueItem& i : p.items)
                db.execute(
                    "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) "
                    "values (?, ?, ?, ?, ?, ?, '')",
                    {Value::integer(p.key), Value::text(i.date), Value::blob(i.time),
                     Value::blob(i.title), Value::text(i.type), Value::blob(i.name)});
        }
        store.close();
    }
    reference::Catalogue week;
};

// "9:05", "09.05" and "9.05" are one time.
std::string hoursMinutes(const std::string& time) {
    // The hour is read as a number, which drops a leading zero, and the two characters after the
    // first '.' or ':' are the minutes, so "09:05" gives "9.05"; the time must contain a
    // separator.
    const size_t separator = time.find_first_of(".:");
    return std::to_string(std::stoi(time.substr(0, separator))) + "." +
           time.substr(separator + 1, 2);
}

// Glues the whole week to XMLTV, imports it with the reference service from 04.08.2025, and finds
// each generated channel's programme by name. Each must have the same date and the same items in
// order, with times equal once written as hours.minutes.
TEST_F(MirvalyDocRoundTrip, GluedWeekThroughXmltvImportsToTheSameItems) {
    const std::string xml = store.folder() + "/week.xml";
    const std::string catalogue = store.folder() + "/catalogue";
    const ProcessRun r = doc({"glue", "04.08.2025", "all", "all", "xmltv", xml});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const ProcessRun import =
        runProcess(MIRVALY_SERVICE_TOOL, {"import-xmltv", xml, catalogue, "--start", "04.08.2025"});
    ASSERT_EQ(import.exitCode, 0) << import.err;

    const reference::Catalogue back = reference::loadCatalogue(catalogue);
    ASSERT_EQ(back.programmes.size(), week.programmes.size());
    for (const reference::CatalogueProgramme& stored : week.programmes) {
        SCOPED_TRACE(cp1251ToUtf8(stored.channel));
        const auto imported =
            std::find_if(back.programmes.begin(), back.programmes.end(),
                         [&](const auto& p) { return p.channel == stored.channel; });
        ASSERT_NE(imported, back.programmes.end());
        EXPECT_EQ(imported->date, stored.date);
        ASSERT_EQ(imported->items.size(), stored.items.size());
        for (size_t i = 0; i < stored.items.size(); ++i) {
            const reference::CatalogueItem &a = imported->items[i], &b = stored.items[i];
            EXPECT_EQ(a.date, b.date) << i;
            EXPECT_EQ(a.time, hoursMinutes(b.time)) << i;
            EXPECT_EQ(std::tie(a.title, a.type, a.name), std::tie(b.title, b.type, b.name)) << i;
        }
    }
}

}  // namespace
}  // namespace mirvaly
