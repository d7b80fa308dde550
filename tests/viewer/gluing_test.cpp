// Gluing by days on a real store: the panel filled on show, and the glued
// documents of "Показать." with the statuses they leave, over one week of
// channels that holds the cases that matter (a timeless row before a channel
// block and one inside it, a guide, a programme of no category, two
// programmes of one channel, an exported programme, a shifted channel, a
// programme of another period and a text programme).

#include "viewer/gluing.h"

#include <gtest/gtest.h>

#include <map>

#include "common/codec.h"
#include "common/text.h"
#include "tests/support/temp_database.h"
#include "viewer/viewer_session.h"
#include "viewer_fixtures.h"

namespace mirvaly {
namespace {

using namespace test;

// The two broadcast days of the period that the date text "04.08.2025" opens; the glued day
// headings name them "Понедельник, 4 августа" and "Вторник, 5 августа".
constexpr Date kMonday{2025, 8, 4};
constexpr Date kTuesday{2025, 8, 5};

// A programme row with a channel name, a number and the category "Эфир", which every glued
// programme here starts from; SetUp overrides the category where a case needs a guide or no
// category.
ProgrammeRow channel(int64_t key, const char* name, int num) {
    return ProgrammeRow(key).withChannel(name).withNum(num).withCategory("Эфир");
}

// A grid row as one line: "-" for an empty row, "# date text" for a heading,
// else the seven cells joined by "|".
std::string render(const GridRow& row) {
    // A row equal to a default GridRow has every cell empty: the separator rows the gluing puts
    // before each day and channel block and at the very end.
    if (row == GridRow{})
        return "-";
    // Headings carry no number, so day and channel headings keep only the date and the title cell,
    // e.g. "# 04.08.2025 НТВ"; the date cell needs no conversion as it holds only digits and dots.
    if (row[kColNumber].empty())
        return "# " + row[kColDate] + " " + cp1251ToUtf8(row[kColFullTitle]);
    std::string line;
    // Every cell from the number to the channel, converted from Windows-1251, e.g.
    // "5|04.08.2025|6.00|Новости|Инфо|Новости|Первый"; empty cells leave adjacent bars, as in
    // "10|04.08.2025||Погода|||НТВ".
    for (int column = 0; column < kGridColumnCount; ++column)
        line += (column ? "|" : "") + cp1251ToUtf8(row[column]);
    return line;
}

// One string per grid row, in order, so a whole glued grid compares with a case's expected vector
// and a failure shows the differing lines.
std::vector<std::string> render(const GridRows& rows) {
    std::vector<std::string> out;
    for (const GridRow& row : rows)
        out.push_back(render(row));
    return out;
}

// A store holding one week of channels, a fake host whose date text and time-shift flag drive the
// session, and the session under test built on both.
class GluingTest : public ::testing::Test {
protected:
    // Each key covers one case: 100 and 500 are two programmes of "Первый" number 1; 200 is
    // shifted by 2 hours and has a timeless row before its timed rows and one after; 300 is a
    // guide, 400 has no category, 600 is already exported, 700 falls in the next week and 800 is a
    // text programme.
    void SetUp() override {
        Database& db = store.db();
        addProgramme(db, channel(100, "Первый", 1));
        addItems(db, 100,
                 {{kMonday, "6.00", "Новости", "Инфо", "Новости"},
                  {kMonday, "9.30", "Х/ф \"Ночь\"", "Фильм", "Ночь"},
                  {kTuesday, "6.00", "Доброе утро", "Шоу", "Утро"}});
        // With the time shift on, "7.00" becomes "9.00", the "7:00" in the title becomes "9.00",
        // and Tuesday's "23.30" becomes "1.30" while staying under Tuesday's heading.
        addProgramme(db, channel(200, "НТВ", 2).withShift(2));
        addItems(db, 200,
                 {{kMonday, "", "Анонс дня", "", ""},
                  {kMonday, "7.00", "Сегодня в 7:00", "Инфо", "Сегодня"},
                  {kMonday, "", "Погода", "", ""},
                  {kTuesday, "23.30", "Кино", "Фильм", "Кино"}});
        addProgramme(db, channel(300, "Телегид", 3).withCategory("Гиды"));
        addItems(db, 300, {{kMonday, "20:00", "Выбор дня", "Гид", "Выбор"}});
        addProgramme(db, channel(400, "Культура", 4).withCategory(std::nullopt));
        addItems(db, 400, {{kMonday, "8.00", "Новости культуры", "Инфо", "Новости"}});
        // It has the same channel name and number as 100 but variant "S", so the panel lists it as
        // "Первый (S) Будни"; when glued with 100, its rows join the single "Первый" block.
        addProgramme(db, channel(500, "Первый", 1).withVariant("S").withSubvariant("Будни"));
        addItems(db, 500,
                 {{kMonday, "12.00", "Будни", "Шоу", "Будни"},
                  {kTuesday, "12.00", "Будни 2", "Шоу", "Будни"}});
        addProgramme(db, channel(600, "СТС", 5).withStatus("Выгружен в файл."));
        addItems(db, 600, {{kTuesday, "10.00", "Ералаш", "Детям", "Ералаш"}});
        // Dated a week later, it is listed only when the date text is "11.08.2025" and is never
        // marked by a glue of the first week.
        addProgramme(db, channel(700, "Первый", 1).withDate({2025, 8, 11}));
        addItems(db, 700, {{{2025, 8, 11}, "6.00", "Новости", "Инфо", "Новости"}});
        // A text programme: it gets no line in the panel, as the key list of the period shows.
        addProgramme(db, channel(800, "Звезда", 6).withTypes("TXT").withText("6.00"));
        // The committed fixture is the state each glue case rolls back to.
        db.commit();
        // The panel reads its period from this date text, both on show and on glue; tests change
        // it to reach other periods.
        host.dateText = "04.08.2025";
    }

    ProgrammeDocument& doc() { return session.document(); }
    GluingPanel& panel() { return session.gluingPanel(); }

    // Opens the gluing view the way the host does, with a caption built in Windows-1251 from
    // "Склейка " and the current date text.
    void showGluing() { session.show({0, true, cp("Склейка ") + host.dateText}); }

    // Unticks every line, then ticks each key at its position in the panel's key list, so the
    // ticks follow the list's order whatever order the keys come in; an unknown key fails the test
    // and ends only this call.
    void tick(const std::vector<int64_t>& keys) {
        panel().selectAll(false);
        for (int64_t key : keys) {
            const auto& all = doc().glueKeys();
            const auto at = std::find(all.begin(), all.end(), key);
            ASSERT_NE(at, all.end()) << key;
            panel().setChecked(static_cast<size_t>(at - all.begin()), true);
        }
    }

    // The date choice is one-based, with 0 for the whole week ("Вся неделя"): "05.08.2025" at
    // index 1 of dates() gives item 2, and an empty date keeps 0.
    void chooseDay(const std::string& date) {
        int item = 0;
        for (size_t i = 0; i < panel().dates().size(); ++i) {
            if (panel().dates()[i] == date)
                item = static_cast<int>(i) + 1;
        }
        // A date that is not in the list fails the test rather than quietly choosing the whole
        // week.
        ASSERT_TRUE(date.empty() || item > 0) << date;
        panel().chooseDate(item);
    }

    // Declared before session so that the store, host and layout exist when session is built from
    // them, since members are initialised in declaration order.
    TempDatabase store;
    FakeViewerHost host;
    RecordingKeyboardLayout layout;
    ViewerSession session{store.db(), layout, host};
};

// On show the document enters gluing and table mode; the panel lists the six table programmes of
// the period, here in the order of their channel numbers 1, 1, 2, 3, 4, 5, and leaves out 700
// (next week) and 800 (text).
TEST_F(GluingTest, PanelListsTheTableProgrammesAndDatesOfThePeriod) {
    showGluing();
    EXPECT_TRUE(doc().gluingMode());
    EXPECT_EQ(doc().mode(), ViewMode::Table);
    EXPECT_EQ(doc().rowCount(), 2);
    EXPECT_EQ(doc().glueKeys(), (std::vector<int64_t>{100, 500, 200, 300, 400, 600}));
    std::vector<std::string> lines;
    for (const std::string& line : panel().channelLines())
        lines.push_back(cp1251ToUtf8(line));
    EXPECT_EQ(lines, (std::vector<std::string>{"Первый (R) ", "Первый (S) Будни", "НТВ (R) ",
                                               "Телегид (R) ", "Культура (R) ", "СТС (R) "}));
    EXPECT_EQ(panel().dates(), (std::vector<std::string>{"04.08.2025", "05.08.2025"}));
    // Nothing is chosen or ticked yet, and item 0 stands for the whole week.
    EXPECT_EQ(panel().chosenDate(), 0);
    EXPECT_EQ(panel().checkedCount(), 0u);
    EXPECT_FALSE(panel().allSelected());

    // "Выбрать / Убрать ВСЕ КАНАЛЫ" on ticks every line, off unticks every line.
    panel().setChecked(2, true);
    // Ticks all six lines, even though one was already ticked.
    panel().selectAll(true);
    EXPECT_EQ(panel().checkedCount(), 6u);
    panel().setChecked(0, false);
    panel().selectAll(false);
    EXPECT_EQ(panel().checkedCount(), 0u);

    // Another period, a date text too short to be one, or no date at all.
    for (const char* text : {"11.08.2025", "4.8.25", "", "31.02.2025"}) {
        host.dateText = text;
        showGluing();
        EXPECT_EQ(panel().channelLines().size(), std::string(text) == "11.08.2025" ? 1u : 0u)
            << text;
        EXPECT_EQ(panel().dates().size(), panel().channelLines().size()) << text;
        EXPECT_EQ(doc().glueKeys().size(), panel().channelLines().size()) << text;
    }
}

// Each case ticks keys, chooses a day, sets the shift flag and glues on the one panel shown before
// the loop. Row numbers count every grid row from 1, so the first item of a day, after its empty
// row, day heading, empty row and channel heading, is row 5.
TEST_F(GluingTest, GluedDocumentsAndTheStatusesTheyLeave) {
    struct Case {
        const char* name;
        std::vector<int64_t> ticked;
        std::string day;  // "" for "Вся неделя"
        bool shiftTime;
        std::vector<std::string> rows;
        std::map<int64_t, std::string> statuses;  // afterwards; "" for unchanged
        std::map<std::string, int> channelShifts;
    };
    // fresh is the status a programme keeps when a glue leaves it alone; glued is written on the
    // programmes a case marks, and in the fifth case only 100 of the two "Первый" programmes gets
    // it.
    const std::string fresh = "Новая загрузка!", glued = "Просм. в склейке";
    // With one channel, Tuesday's item follows its day heading directly (row 9); with two
    // channels, each day repeats both channel headings. 200's "Анонс дня" before its first timed
    // row is dropped while "Погода" after it stays.
    const std::vector<Case> cases = {
        {"one channel over two days: no second channel heading",
         {100},
         "",
         true,
         {"-", "# 04.08.2025 Понедельник, 4 августа", "-", "# 04.08.2025 Первый",
          "5|04.08.2025|6.00|Новости|Инфо|Новости|Первый",
          "6|04.08.2025|9.30|Х/ф \"Ночь\"|Фильм|Ночь|Первый", "-",
          "# 05.08.2025 Вторник, 5 августа", "9|05.08.2025|6.00|Доброе утро|Шоу|Утро|Первый", "-"},
         {{100, glued}, {200, fresh}},
         {{"Первый", 0}}},
        {"two channels over two days; timeless rows dropped before a block, kept inside",
         {200, 100},
         "",
         true,
         {"-", "# 04.08.2025 Понедельник, 4 августа", "-", "# 04.08.2025 Первый",
          "5|04.08.2025|6.00|Новости|Инфо|Новости|Первый",
          "6|04.08.2025|9.30|Х/ф \"Ночь\"|Фильм|Ночь|Первый", "-", "# 04.08.2025 НТВ",
          "9|04.08.2025|9.00|Сегодня в 9.00|Инфо|Сегодня|НТВ", "10|04.08.2025||Погода|||НТВ", "-",
          "# 05.08.2025 Вторник, 5 августа", "-", "# 05.08.2025 Первый",
          "15|05.08.2025|6.00|Доброе утро|Шоу|Утро|Первый", "-", "# 05.08.2025 НТВ",
          "18|05.08.2025|1.30|Кино|Фильм|Кино|НТВ", "-"},
         {{100, glued}, {200, glued}},
         {{"Первый", 0}, {"НТВ", 2}}},
        {"ShiftTime unticked: times and titles as stored",
         {200},
         "",
         false,
         {"-", "# 04.08.2025 Понедельник, 4 августа", "-", "# 04.08.2025 НТВ",
          "5|04.08.2025|7.00|Сегодня в 7:00|Инфо|Сегодня|НТВ", "6|04.08.2025||Погода|||НТВ", "-",
          "# 05.08.2025 Вторник, 5 августа", "9|05.08.2025|23.30|Кино|Фильм|Кино|НТВ", "-"},
         {{200, glued}},
         {{"НТВ", 0}}},
        {"a guide and a programme of no category are left out though ticked",
         {100, 300, 400},
         "04.08.2025",
         true,
         {"-", "# 04.08.2025 Понедельник, 4 августа", "-", "# 04.08.2025 Первый",
          "5|04.08.2025|6.00|Новости|Инфо|Новости|Первый",
          "6|04.08.2025|9.30|Х/ф \"Ночь\"|Фильм|Ночь|Первый", "-"},
         {{100, glued}, {300, fresh}, {400, fresh}},
         {{"Первый", 0}}},
        {"two programmes of one channel form one block; the second is not marked",
         {100, 500},
         "",
         true,
         {"-", "# 04.08.2025 Понедельник, 4 августа", "-", "# 04.08.2025 Первый",
          "5|04.08.2025|6.00|Новости|Инфо|Новости|Первый",
          "6|04.08.2025|9.30|Х/ф \"Ночь\"|Фильм|Ночь|Первый",
          "7|04.08.2025|12.00|Будни|Шоу|Будни|Первый", "-", "# 05.08.2025 Вторник, 5 августа",
          "10|05.08.2025|6.00|Доброе утро|Шоу|Утро|Первый",
          "11|05.08.2025|12.00|Будни 2|Шоу|Будни|Первый", "-"},
         {{100, glued}, {500, fresh}},
         {{"Первый", 0}}},
        {"one date chosen; an exported programme keeps its status",
         {600, 200},
         "05.08.2025",
         true,
         {"-", "# 05.08.2025 Вторник, 5 августа", "-", "# 05.08.2025 НТВ",
          "5|05.08.2025|1.30|Кино|Фильм|Кино|НТВ", "-", "# 05.08.2025 СТС",
          "8|05.08.2025|10.00|Ералаш|Детям|Ералаш|СТС", "-"},
         {{200, glued}, {600, "Выгружен в файл."}},
         {{"НТВ", 2}, {"СТС", 0}}},
    };
    // Shown only once: tick() clears the previous case's ticks and chooseDay sets the day, so all
    // the cases share one panel.
    showGluing();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tick(c.ticked);
        chooseDay(c.day);
        host.shiftTime = c.shiftTime;
        // The returned count is the number of item rows, which are the rendered rows that begin
        // with a number.
        const int items = session.showGlued();
        EXPECT_EQ(render(doc().rows()), c.rows);
        EXPECT_EQ(items, std::count_if(c.rows.begin(), c.rows.end(),
                                       [](const std::string& r) { return isDigit(r[0]); }));
        EXPECT_EQ(doc().mode(), ViewMode::Table);
        std::map<std::string, int> shifts;
        for (const auto& [name, hours] : doc().channelShifts())
            shifts[cp1251ToUtf8(name)] = hours;
        EXPECT_EQ(shifts, c.channelShifts);
        for (const auto& [key, status] : c.statuses)
            EXPECT_EQ(statusOf(store.db(), key), status) << key;
        store.db().rollback();  // the statuses as stored, for the next case
    }
}

// Glues 100 and 200 over the week (19 rows as in the second case above, with rowCount() 20), then
// checks that a glue finding nothing empties every row and the text but keeps that count.
TEST_F(GluingTest, NothingFoundEmptiesTheGridAndKeepsItsRowCount) {
    showGluing();
    tick({100, 200});
    session.showGlued();
    doc().showText();
    ASSERT_EQ(doc().rowCount(), 20);
    // In gluing mode the text has no date separators of its own.
    EXPECT_EQ(cp1251ToUtf8(doc().textLines()[1]), "Понедельник, 4 августа");
    EXPECT_EQ(cp1251ToUtf8(doc().textLines()[4]), "6.00 Новости");

    // An empty result means showGlued returns 0, every row becomes empty with the count kept, the
    // text is cleared, table mode returns and no channel shifts remain.
    const auto expectEmpty = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(session.showGlued(), 0);
        EXPECT_EQ(doc().rowCount(), 20);
        EXPECT_EQ(render(doc().rows()), std::vector<std::string>(19, "-"));
        EXPECT_TRUE(doc().textLines().empty());
        EXPECT_EQ(doc().mode(), ViewMode::Table);
        EXPECT_TRUE(doc().channelShifts().empty());
    };
    tick({});
    expectEmpty("no channel ticked");
    // Another date chosen in the list meanwhile: the new period with the
    // old period's keys finds nothing.
    tick({100});
    host.dateText = "11.08.2025";
    expectEmpty("another period");
    EXPECT_EQ(statusOf(store.db(), 700), "Новая загрузка!");
}

}  // namespace
}  // namespace mirvaly
