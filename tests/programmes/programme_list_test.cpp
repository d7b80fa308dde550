// The programme list without its window, over a real store filled with
// programmes on three dates.

#include "programmes/programme_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "common/codec.h"
#include "programmes/list_query.h"
#include "programmes/saved_date_text.h"
#include "programmes/status_highlight.h"
#include "store/schema.h"
#include "tests/support/programme_inserters.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/temp_folder.h"

namespace mirvaly::test {
namespace {

// Three dates a week apart. The fixture puts programmes on each of them, so every list built over
// it offers three dates, and the newest one is selected until a test picks another.
const Date kOldest{2024, 3, 1}, kMiddle{2024, 3, 8}, kNewest{2024, 3, 15};

// Each test gets a fresh store in its own temporary folder. It holds one programme on the oldest
// date, two on the middle date and five on the newest, and the keys rise with the date. Programme
// 300 also has three items, so the list's join must still yield one row for it.
class ProgrammeListTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = createStore(folder / "OSL.gdb");
        // Fields left unset keep the inserter's defaults. For 300, the tests below show these as
        // channel "Первый" and status "Новая загрузка!". The explicit statuses cover every case
        // the list must show: NULL for 210, an empty string for 340, exported for 310 and viewed
        // for 100.
        const ProgrammeRow rows[] = {
            ProgrammeRow(100).withDate(kOldest).withStatus("Просмотрен."),
            ProgrammeRow(200).withDate(kMiddle).withChannel("Второй").withVariant("S"),
            ProgrammeRow(210)
                .withDate(kMiddle)
                .withChannel("Правки 2")
                .withVariant("P")
                .withStatus(std::nullopt),
            ProgrammeRow(300).withDate(kNewest),
            ProgrammeRow(310).withDate(kNewest).withChannel("Анонс").withVariant("A").withStatus(
                "Выгружен в файл."),
            ProgrammeRow(320)
                .withDate(kNewest)
                .withChannel("Правки 1")
                .withVariant("P")
                .withTypes("TXT"),
            ProgrammeRow(330)
                .withDate(kNewest)
                .withChannel("Вложение")
                .withVariant("P")
                .withTypes("FIL"),
            ProgrammeRow(340).withDate(kNewest).withChannel("Пусто").withVariant("S").withStatus(
                ""),
        };
        // Each row is taken by value, so withText and withShift change only the copy. The text
        // comes from the channel, so 300 gets "text of " + cp("Первый"). The shift of 0 gives the
        // in-place edit test a stored value to change to 3.
        for (ProgrammeRow row : rows)
            addProgramme(*db, row.withText("text of " + cp(row.channel)).withShift(0));
        // The three items exist only to check that the DISTINCT join in listQuery does not repeat
        // programme 300.
        addItems(*db, 300, std::vector<ItemRow>(3));
        // The fixture commits its rows, so a later rollback in a test returns to exactly this data
        // and no further.
        db->commit();
    }

    // Collects the keys of all rows in the order the query gave them, so each expectation reads as
    // keys rather than row numbers.
    std::vector<int64_t> keys(const ProgrammeList& list) {
        std::vector<int64_t> out;
        for (int i = 0; i < list.rowCount(); ++i)
            out.push_back(list.key(i));
        return out;
    }

    TempFolder folder;
    std::unique_ptr<Database> db;
};

TEST_F(ProgrammeListTest, DatesNewestFirstNewestSelectedAndVariantKeepsTheDate) {
    ProgrammeList list(*db);
    list.filter();
    EXPECT_EQ(list.dates(), (std::vector<std::string>{"15.03.2024", "08.03.2024", "01.03.2024"}));
    EXPECT_EQ(list.selectedDate(), "15.03.2024");
    EXPECT_EQ(list.selectedDateIndex(), 0);
    // One row per programme, also for the one with three items; newest key first.
    EXPECT_EQ(keys(list), (std::vector<int64_t>{340, 330, 320, 310, 300}));
    EXPECT_EQ(list.currentRow(), 0);

    struct Case {
        int variant;
        std::vector<int64_t> keys;
    };
    // Variant index 1 keeps R or S (340 is S, 300 passes by default), 2 keeps P, 3 keeps A, and 0
    // adds no clause. These are the clauses checked in ListQuery.ClausesOfTheFilter.
    const Case cases[] = {
        {2, {330, 320}}, {1, {340, 300}}, {3, {310}}, {0, {340, 330, 320, 310, 300}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        list.setVariantIndex(c.variant);
        list.filter();
        // Changing the variant and reading the list again must not move the date back to the
        // newest one.
        EXPECT_EQ(list.selectedDate(), "15.03.2024");
        EXPECT_EQ(keys(list), c.keys);
        // The loop runs only for variant 2 and confirms that every row the P filter lets through
        // really holds P.
        for (int i = 0; c.variant == 2 && i < list.rowCount(); ++i) {
            EXPECT_EQ(list.field(i, "VARIANT").asText(), "P");
        }
    }

    // On the middle date, variant 2 leaves only 210, because 200 is S.
    list.selectDate("08.03.2024");
    list.setVariantIndex(2);
    list.filter();
    EXPECT_EQ(list.selectedDate(), "08.03.2024");
    EXPECT_EQ(keys(list), (std::vector<int64_t>{210}));
    // The two spaces before "and" and before "order" come from the trailing space of dateClause
    // and the leading space of variantClause.
    EXPECT_NE(list.query().find("PROGRAM.DATEPROG = '08.03.2024'  and PROGRAM.VARIANT='P'  order "
                                "by PROGRAM.DATEKEY DESC"),
              std::string::npos)
        << list.query();
}

TEST_F(ProgrammeListTest, ANewerDateKeepsTheSelectedOneAndAVanishedDateFallsBackToTheNewest) {
    ProgrammeList list(*db);
    list.selectDate("01.03.2024");
    list.filter();
    EXPECT_EQ(list.selectedDate(), "01.03.2024");
    // A newer date appears after the first filter. It must join the date list without taking the
    // selection.
    addProgramme(
        *db,
        ProgrammeRow(400).withDate({2024, 3, 22}).withChannel("Новый").withStatus(std::nullopt));
    list.filter();
    EXPECT_EQ(list.dates().front(), "22.03.2024");
    EXPECT_EQ(list.selectedDate(), "01.03.2024");
    EXPECT_EQ(keys(list), (std::vector<int64_t>{100}));

    // Every programme on the selected date is deleted. The next filter cannot keep that date, so
    // it selects the newest one, 22.03.2024, which holds only 400.
    db->execute("delete from PROGRAM where DATEPROG = '01.03.2024'");
    list.filter();
    EXPECT_EQ(list.selectedDate(), "22.03.2024");
    EXPECT_EQ(keys(list), (std::vector<int64_t>{400}));
}

TEST_F(ProgrammeListTest, AnEmptyStoreGivesAnEmptyDateListAndAnEmptyList) {
    db->execute("delete from PROGRAM");
    ProgrammeList list(*db);
    list.filter();
    EXPECT_TRUE(list.dates().empty());
    EXPECT_EQ(list.selectedDate(), "");
    // An empty selected date becomes the placeholder '01.01.0001', which matches no programme, so
    // the list is empty rather than unfiltered.
    EXPECT_NE(list.query().find("where PROGRAM.DATEPROG = '01.01.0001' "), std::string::npos);
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(list.currentRow(), -1);
}

TEST_F(ProgrammeListTest, OnlyTheTimeZoneIsStoredOfTheInPlaceEdits) {
    ProgrammeList list(*db);
    list.filter();
    // Row 4 is key 300, because the five rows of the newest date come as 340, 330, 320, 310, 300.
    ASSERT_EQ(list.key(4), 300);
    EXPECT_TRUE(list.editCell(4, "SHIFTTIME", "3"));
    EXPECT_TRUE(list.editCell(4, "CHENELID", cp("Другой канал")));
    EXPECT_TRUE(list.editCell(4, "STATUS", cp("Просмотрен.")));
    EXPECT_EQ(list.displayText(4, "CHENELID"), cp("Другой канал"));
    EXPECT_EQ(list.displayText(4, "SHIFTTIME"), "3");

    // Refused: not a whole number of the column's range; nothing changes.
    for (const char* bad : {"x", "1.5", "40000", "3h"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(list.editCell(4, "SHIFTTIME", bad));
        EXPECT_EQ(list.displayText(4, "SHIFTTIME"), "3");
    }
    EXPECT_FALSE(list.editCell(4, kDateField, "x"));

    // A re-read drops the channel and status edits, which were only shown, and keeps the stored
    // time zone.
    list.filter();
    EXPECT_EQ(list.displayText(4, "SHIFTTIME"), "3");
    EXPECT_EQ(list.displayText(4, "CHENELID"), cp("Первый"));
    EXPECT_EQ(list.displayText(4, "STATUS"), cp("Новая загрузка!"));
    // The text went back unchanged with it.
    EXPECT_EQ(list.field(4, "TEXT").asText(), "text of " + cp("Первый"));

    // An empty text is accepted and stored as NULL rather than refused.
    EXPECT_TRUE(list.editCell(4, "SHIFTTIME", ""));
    list.filter();
    EXPECT_TRUE(list.field(4, "SHIFTTIME").isNull());
}

TEST_F(ProgrammeListTest, PostWritesTextAndTimeZoneUnderTheOldKeyAndIsNotCommitted) {
    ProgrammeList list(*db);
    list.filter();
    // Committing first means the rollback at the end undoes only what post wrote.
    db->commit();
    // The two-argument string keeps the embedded NUL, so all 9 bytes must reach the store
    // unchanged.
    list.setField(0, "TEXT", Value::blob(std::string("new\0bytes", 9)));
    list.setField(0, "STATUS", Value::text(cp("Повторно загружено!")));
    // The key is changed in the row, but post still writes under 340, the key the row was read
    // with.
    list.setField(0, "DATEKEY", Value::integer(999));
    list.post(0);
    EXPECT_EQ(list.displayText(0, "STATUS"), cp("Повторно загружено!"));
    QueryResult stored = db->query("select TEXT, STATUS from PROGRAM where DATEKEY = 340");
    ASSERT_EQ(stored.rows.size(), 1u);
    EXPECT_EQ(stored.rows[0][0].asText(), std::string("new\0bytes", 9));
    // The status is not written: 340 keeps its stored empty status while the row shows the new
    // one.
    EXPECT_EQ(stored.rows[0][1].asText(), "");
    // After the rollback the original text is back, which proves that post did not commit.
    db->rollback();
    EXPECT_EQ(db->query("select TEXT from PROGRAM where DATEKEY = 340").rows[0][0].asText(),
              "text of " + cp("Пусто"));
}

// The writes of flows that ran an exchange meanwhile name the programme by
// its key: through its row when it is listed, straight into the store when
// the list shows another date now.
TEST_F(ProgrammeListTest, WritesByKeyFindTheProgrammeWhereverItIsListed) {
    ProgrammeList list(*db);
    list.filter();  // 15.03.2024: 340, 330, 320, 310, 300
    // For a listed programme, the time-zone edit is stored under 320; the stored row reads 2
    // below.
    list.editCell(list.rowOfKey(320), "SHIFTTIME", "2");
    list.storeText(320, std::string("new\0text", 8));
    list.showStatus(320, cp("Повторно загружено!"));
    // 200 lies on the middle date and is not listed, so its text goes straight into the store.
    list.storeText(200, "not listed");  // 08.03.2024
    // For a programme that is not listed, showing a status leaves nothing behind: the stored
    // status of 200 keeps its default.
    list.showStatus(200, cp("Ошибка загрузки!"));
    EXPECT_EQ(list.rowOfKey(200), -1);
    const int row = list.rowOfKey(320);
    EXPECT_EQ(list.displayText(row, "STATUS"), cp("Повторно загружено!"));
    EXPECT_EQ(list.field(row, "TEXT").asText(), std::string("new\0text", 8));
    const QueryResult stored = db->query(
        "select DATEKEY, TEXT, SHIFTTIME, STATUS from PROGRAM where DATEKEY in (200, "
        "320) order by DATEKEY");
    ASSERT_EQ(stored.rows.size(), 2u);
    EXPECT_EQ(stored.rows[0][1].asText(), "not listed");
    EXPECT_EQ(stored.rows[0][3].asText(), cp("Новая загрузка!"));
    EXPECT_EQ(stored.rows[1][1].asText(), std::string("new\0text", 8));
    EXPECT_EQ(stored.rows[1][2], Value::integer(2));
    EXPECT_EQ(stored.rows[1][3].asText(), cp("Новая загрузка!"));  // a status is only shown
}

TEST_F(ProgrammeListTest, MarkedRowsAreListedRowsInOrderUntilTheNextFilter) {
    ProgrammeList list(*db);
    list.filter();
    // 3 appears twice, and 9 and -1 are not rows. Only 1 and 3 remain, once each and in ascending
    // order.
    list.setMarkedRows({3, 1, 3, 9, -1});
    EXPECT_EQ(list.markedRows(), (std::vector<int>{1, 3}));
    list.setCurrentRow(2);
    ASSERT_TRUE(list.currentProgramme().has_value());
    EXPECT_EQ(list.currentProgramme()->key, 320);
    EXPECT_EQ(list.currentProgramme()->channel, cp("Правки 1"));
    EXPECT_EQ(list.currentProgramme()->types, "TXT");
    // Reading the list again clears the marks, because the row numbers may now name other
    // programmes.
    list.filter();
    EXPECT_TRUE(list.markedRows().empty());
    list.close();
    EXPECT_FALSE(list.currentProgramme().has_value());
}

TEST_F(ProgrammeListTest, SavedPositionPutsTheCursorBackOnTheSameRowNumber) {
    ProgrammeList list(*db);
    list.filter();
    list.setCurrentRow(3);
    list.savePosition();
    EXPECT_EQ(list.savedPosition(), 3);
    // A filter puts the cursor on row 0 but keeps the saved number, so restoring returns to row 3.
    list.filter();
    EXPECT_EQ(list.currentRow(), 0);
    list.restorePosition();
    EXPECT_EQ(list.currentRow(), 3);

    // Fewer rows now: the cursor stops at the last one.
    list.setVariantIndex(2);
    list.filter();
    list.restorePosition();
    EXPECT_EQ(list.currentRow(), 1);

    list.close();
    EXPECT_FALSE(list.isOpen());
    // On a closed list there is no row to restore to, and the cursor stays at -1.
    list.restorePosition();
    EXPECT_EQ(list.currentRow(), -1);
}

// Sets TZ for the lifetime of the object and calls tzset so that local-time conversion uses it.
// The destructor puts back the earlier value, or unsets TZ if there was none.
class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        // The earlier value is copied into a string before setenv runs, because setenv may replace
        // the storage getenv returned.
        const char* old = std::getenv("TZ");
        if (old)
            m_old = old;
        // Kept apart from m_old, so that an unset TZ is unset again rather than set to an empty
        // string.
        m_had = old != nullptr;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZone() {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string m_old;
    bool m_had = false;
};

// The key is read as seconds since the epoch and shown in local time. For MSK-3 (three hours east
// of UTC), 1709294400, which is 12:00 UTC, becomes 15:00; under EST5 it becomes 07:00. The text
// has a fixed width of 20 characters with a trailing space and no year.
TEST(SavedDateText, LocalWeekdayMonthDayAndTimeWithoutTheYear) {
    struct Case {
        const char* tz;
        int64_t key;
        const char* text;
    };
    const Case cases[] = {
        {"UTC0", 0, "Thu Jan 01 00:00:00 "},
        {"MSK-3", 0, "Thu Jan 01 03:00:00 "},
        {"MSK-3", 1709294400, "Fri Mar 01 15:00:00 "},  // 2024-03-01 12:00 UTC
        {"EST5", 1709294400, "Fri Mar 01 07:00:00 "},
        {"MSK-3", 1735678799, "Tue Dec 31 23:59:59 "},  // 2024-12-31 20:59:59 UTC
        {"MSK-3", 1735678800, "Wed Jan 01 00:00:00 "},  // the year turns, not shown
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1719835200, "Mon Jul 01 14:00:00 "},  // summer time
        {"UTC0", -86400, "Wed Dec 31 00:00:00 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + std::to_string(c.key));
        // The zone is created inside the loop, so each case sets its own TZ and its destructor
        // restores the old one before the next case runs.
        TimeZone zone(c.tz);
        std::string text = savedDateText(c.key);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(text.size(), 20u);
    }
}

TEST(StatusHighlight, NewDownloadRedExportedGreenEverythingElseUsual) {
    const CellHighlight red = statusHighlight(cp("Новая загрузка!"));
    EXPECT_TRUE(red.highlighted);
    EXPECT_EQ(red.background, (Rgb{255, 0, 0}));
    EXPECT_EQ(red.text, (Rgb{0, 0, 0}));
    const CellHighlight green = statusHighlight(cp("Выгружен в файл."));
    EXPECT_TRUE(green.highlighted);
    EXPECT_EQ(green.background, (Rgb{0, 128, 0}));
    EXPECT_EQ(green.text, (Rgb{0, 0, 0}));
    // Only the exact texts are highlighted. The same words without "!", or with a trailing space,
    // fall back to the usual colours.
    for (const std::string& usual :
         {cp("Просмотрен."), cp("Просм. в склейке"), std::string(), cp("Новая загрузка"),
          cp("Новая загрузка! "), cp("Повторно загружено!"), std::string("New")}) {
        // cp converts the literals into the stored encoding, and the trace converts them back so a
        // failure prints readable text.
        SCOPED_TRACE(cp1251ToUtf8(usual));
        EXPECT_FALSE(statusHighlight(usual).highlighted);
    }
}

TEST(ListQuery, ClausesOfTheFilter) {
    EXPECT_EQ(variantClause(0), "");
    EXPECT_EQ(variantClause(1), " and (PROGRAM.VARIANT='R' or PROGRAM.VARIANT='S') ");
    EXPECT_EQ(variantClause(2), " and PROGRAM.VARIANT='P' ");
    EXPECT_EQ(variantClause(3), " and PROGRAM.VARIANT='A' ");
    EXPECT_EQ(dateClause(""), "PROGRAM.DATEPROG = '01.01.0001' ");
    // A date not in dd.mm.yyyy form falls back to the same placeholder as an empty one.
    EXPECT_EQ(dateClause("1.1.24"), "PROGRAM.DATEPROG = '01.01.0001' ");
    EXPECT_EQ(dateClause("15.03.2024"), "PROGRAM.DATEPROG = '15.03.2024' ");
    // Each quote in the input is doubled, so the whole input stays inside one SQL string literal.
    EXPECT_EQ(dateClause("15.03.2024' or ''='"), "PROGRAM.DATEPROG = '15.03.2024'' or ''''=''' ");
    // DISTINCT with the left join on P gives one row per programme, even though it has several
    // rows in P.
    EXPECT_EQ(listQuery("15.03.2024", 3),
              "select DISTINCT P.DATEKEY as P_DATEKEY, PROGRAM.* from PROGRAM left outer join P "
              "on PROGRAM.DATEKEY = P.DATEKEY where PROGRAM.DATEPROG = '15.03.2024'  and "
              "PROGRAM.VARIANT='A'  order by PROGRAM.DATEKEY DESC");
    EXPECT_EQ(formatDate({2024, 3, 5}), "05.03.2024");
}

}  // namespace
}  // namespace mirvaly::test
