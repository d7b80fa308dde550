// Opening and showing programmes from a real store: the refusals and the
// status step of opening, the loading of "TAB" and "TXT" programmes with and
// without the time shift, the rule cache and the categories, the keyboard
// layout and the list refresh of the close step.

#include "viewer/viewer_session.h"

#include <gtest/gtest.h>

#include "common/codec.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/temp_database.h"
#include "viewer/open_programme.h"
#include "viewer_fixtures.h"

namespace mirvaly {
namespace {

using namespace test;

// Converts each stored line from cp1251 to UTF-8, so that expected lines can be written as plain
// UTF-8 literals and compared as a vector.
std::vector<std::string> utf8(const TextLines& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        out.push_back(cp1251ToUtf8(line));
    return out;
}

// Each test gets a fresh temporary store and fresh fakes. The session is declared last because
// members are built in declaration order, so the store, layout and host it is handed already
// exist.
class ViewerSessionTest : public ::testing::Test {
protected:
    // Every document shown through this helper gets the same name, and gluing is off unless a test
    // asks for it.
    void show(int64_t key, bool gluing = false) { session.show({key, gluing, "name"}); }
    ProgrammeDocument& doc() { return session.document(); }
    // Cells are held in cp1251, so they are converted before being compared with UTF-8 literals.
    std::string cell(int row, int column) { return cp1251ToUtf8(doc().cell(row, column)); }

    TempDatabase store;
    FakeViewerHost host;
    RecordingKeyboardLayout layout;
    ScriptedPrompts prompts;
    ViewerSession session{store.db(), layout, host};
};

// Columns are date, time, full title, type and short title. The second item has no time and no
// short title. The first title keeps its padding spaces, and the third title has quotes and a
// "21:15" time inside it.
const std::vector<ItemRow> kThreeItems = {
    {{2025, 8, 4}, "6:00", " Новости ", "Инфо", "Новости"},
    {{2025, 8, 4}, "", "Погода", "Инфо", ""},
    {{2025, 8, 5}, "23.30", "Фильм \"Ночь\" в 21:15", "Фильм", "Ночь 21.15"},
};

// The document counts one row before the items and one empty row after them, so three items give 3
// + 2 = 5 rows. The rows are numbered 1 to 3 in the number column, and row 4 is an empty GridRow.
TEST_F(ViewerSessionTest, TableProgrammeOfThreeItemsGivesRowCountFive) {
    addProgramme(store.db(), ProgrammeRow(100).withChannel("Первый канал"));
    addItems(store.db(), 100, kThreeItems);
    show(100);
    EXPECT_EQ(doc().mode(), ViewMode::Table);
    ASSERT_EQ(doc().rowCount(), 5);
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(doc().cell(r, kColNumber), std::to_string(r));
    EXPECT_EQ(doc().row(4), GridRow{});
    EXPECT_EQ(cell(1, kColDate), "04.08.2025");
    EXPECT_EQ(cell(3, kColDate), "05.08.2025");
    EXPECT_EQ(cell(1, kColTime), "6:00");  // SHIFTTIME NULL: as stored
    EXPECT_EQ(cell(1, kColFullTitle), " Новости ");
    EXPECT_EQ(cell(2, kColType), "Инфо");
    EXPECT_EQ(cell(3, kColShortTitle), "Ночь 21.15");
    EXPECT_EQ(cell(2, kColChannel), "Первый канал");
    // The hidden text lines of loading, untrimmed.
    EXPECT_EQ(utf8(doc().textLines()), (std::vector<std::string>{"6:00  Новости ", "Погода",
                                                                 "23.30 Фильм \"Ночь\" в 21:15"}));
    // After a load, both the current cell and the editor's cell are the first item's date cell.
    EXPECT_EQ(doc().currentCell(), (GridCell{1, 1}));
    EXPECT_EQ(doc().editorCell(), (GridCell{1, 1}));
    EXPECT_EQ(doc().programmeKey(), 100);
    EXPECT_EQ(doc().appliedShift(), 0);
}

// Worked cases: a shift of 2 turns "6.00" into "8.00" and "21:15" inside the titles into "23.15".
// A shift of -3 wraps "1:30" back to "22.30". Shifted times always come out with ".", while
// unshifted ones keep their ":".
TEST_F(ViewerSessionTest, ShiftAppliesToTimeAndTitlesWhenTickedAndNotZero) {
    struct Case {
        std::optional<int> shift;
        bool ticked;
        const char* time;  // stored
        const char* shownTime;
        const char* shownTitle;
        const char* shownName;
    };
    const char* title = "Фильм \"Ночь\" в 21:15";
    const std::vector<Case> cases = {
        {2, true, "6.00", "8.00", "Фильм \"Ночь\" в 23.15", "Ночь 23.15"},
        {-3, true, "1:30", "22.30", "Фильм \"Ночь\" в 18.15", "Ночь 18.15"},
        {2, false, "6.00", "6.00", title, "Ночь 21.15"},
        {0, true, "6:00", "6:00", title, "Ночь 21.15"},
        {std::nullopt, true, "6:00", "6:00", title, "Ночь 21.15"},
    };
    // Each case adds a new programme under its own key, since earlier rows stay in the store.
    int64_t key = 200;
    for (const Case& c : cases) {
        addProgramme(store.db(), ProgrammeRow(key).withShift(c.shift));
        addItems(store.db(), key, {{{2025, 8, 4}, c.time, title, "Фильм 21.15", "Ночь 21.15"}});
        // The host's tick decides whether a stored shift is used at all.
        host.shiftTime = c.ticked;
        show(key);
        SCOPED_TRACE(std::to_string(c.shift.value_or(0)) + (c.ticked ? " ticked" : " unticked"));
        EXPECT_EQ(cell(1, kColTime), c.shownTime);
        EXPECT_EQ(cell(1, kColFullTitle), c.shownTitle);
        EXPECT_EQ(cell(1, kColShortTitle), c.shownName);
        EXPECT_EQ(cell(1, kColType), "Фильм 21.15");  // the type is never shifted
        EXPECT_EQ(cell(1, kColDate), "04.08.2025");
        // An unticked shift is reported as 0, even when the programme has one stored.
        EXPECT_EQ(doc().appliedShift(), c.ticked ? c.shift.value_or(0) : 0);
        ++key;
    }
}

// A "TXT" programme keeps its stored text as lines. With a shift of 3, "06:00" becomes "9.00",
// with the leading zero dropped, and "21.30" wraps to "0.30". The blank line and the line with no
// time pass unchanged.
TEST_F(ViewerSessionTest, TextProgrammeWithAndWithoutTheShift) {
    const std::string text = cp("06:00 Новости\r\n21.30 Кино «Ночь»\r\n\r\nконец");
    addProgramme(store.db(), ProgrammeRow(300).withTypes("TXT").withShift(3).withText(text));
    show(300);
    EXPECT_EQ(doc().mode(), ViewMode::Text);
    // In text mode the grid is left at two rows: no items are loaded into it.
    EXPECT_EQ(doc().rowCount(), 2);
    // Times shifted with "." between hours and minutes; no clean-up, so the
    // typographic quotes stay.
    EXPECT_EQ(utf8(doc().textLines()),
              (std::vector<std::string>{"9.00 Новости", "0.30 Кино «Ночь»", "", "конец"}));

    // With the tick cleared, the same programme shows its stored text byte for byte.
    host.shiftTime = false;
    show(300);
    EXPECT_EQ(utf8(doc().textLines()),
              (std::vector<std::string>{"06:00 Новости", "21.30 Кино «Ночь»", "", "конец"}));
    // "Текст " rebuilds the text from the empty grid.
    doc().showText();
    EXPECT_EQ(doc().textLines(), (TextLines{""}));
}

// A programme of any other type loads nothing, even when it has items. Keys 0, -5 and 999 have no
// row at all, and give the same empty text view.
TEST_F(ViewerSessionTest, OtherTypesAndMissingKeysLoadNothingGluingLoadsNothing) {
    addProgramme(store.db(), ProgrammeRow(400).withTypes("XYZ").withText("ignored"));
    addItems(store.db(), 400, kThreeItems);
    for (int64_t key : {int64_t{400}, int64_t{0}, int64_t{-5}, int64_t{999}}) {
        show(key);
        EXPECT_EQ(doc().mode(), ViewMode::Text) << key;
        EXPECT_EQ(doc().rowCount(), 2) << key;
        EXPECT_TRUE(doc().textLines().empty()) << key;
    }
    addProgramme(store.db(), ProgrammeRow(401));
    addItems(store.db(), 401, kThreeItems);
    // The left-over text shows that a gluing show clears the text lines rather than loading
    // programme 401's items.
    doc().setText("left over");
    session.show({401, true, cp("Склейка 04.08.2025")});
    EXPECT_TRUE(doc().gluingMode());
    EXPECT_EQ(doc().mode(), ViewMode::Table);
    EXPECT_EQ(doc().rowCount(), 2);
    EXPECT_TRUE(doc().textLines().empty());
    // The name handed to show is kept as given, in cp1251.
    EXPECT_EQ(doc().name(), cp("Склейка 04.08.2025"));
}

// Markers, glue keys, the current cell and the mode are all reset by a second show. The grid and
// text undo snapshots survive it.
TEST_F(ViewerSessionTest, ShowingAgainKeepsOnlyTheUndoBuffers) {
    addProgramme(store.db(), ProgrammeRow(500));
    addItems(store.db(), 500, kThreeItems);
    show(500);
    doc().saveGridUndo();
    doc().showText();
    doc().saveTextUndo();
    doc().setMarkersShown(true);
    doc().glueKeys().push_back(7);
    doc().setCurrentCell({3, 4});
    show(500);
    EXPECT_FALSE(doc().markersShown());
    EXPECT_TRUE(doc().glueKeys().empty());
    EXPECT_EQ(doc().currentCell(), (GridCell{1, 1}));
    EXPECT_TRUE(doc().gridUndo().has_value());
    EXPECT_FALSE(doc().textUndo().empty());
    EXPECT_EQ(doc().mode(), ViewMode::Table);
}

// Every refusal shows exactly one prompt and leaves the stored status as it was. A NULL status, an
// empty status and a missing row share the "not fetched" text and the caption ending in ".". A
// "FIL" programme gets the attached-file text and the caption ending in "!".
TEST_F(ViewerSessionTest, OpeningRefusesWhatCannotBeShownAndChangesNothing) {
    struct Case {
        const char* name;
        ProgrammeRow programme;
        bool insert;
        const char* text;
        const char* caption;
    };
    const char* notFetched = "Программа еще не загружена с сервера.";
    const char* attached =
        "Программа вложена файлом (сохраните на диск и откройте соответствующей программой).";
    const std::vector<Case> cases = {
        {"status NULL", ProgrammeRow(1).withStatus(std::nullopt), true, notFetched,
         "Просмотреть файл нельзя."},
        {"status empty", ProgrammeRow(2).withStatus(""), true, notFetched,
         "Просмотреть файл нельзя."},
        {"no such key", ProgrammeRow(3), false, notFetched, "Просмотреть файл нельзя."},
        {"attached file", ProgrammeRow(4).withTypes("FIL"), true, attached,
         "Просмотреть файл нельзя!"},
    };
    for (const Case& c : cases) {
        if (c.insert)
            addProgramme(store.db(), c.programme);
        // The prompts are cleared per case, so the size check counts only this case's prompt.
        prompts.recorded.clear();
        const OpeningResult result = prepareProgrammeOpening(store.db(), prompts, c.programme.key);
        EXPECT_FALSE(result.opened) << c.name;
        ASSERT_EQ(prompts.recorded.size(), 1u) << c.name;
        EXPECT_EQ(prompts.recorded[0].text, cp(c.text)) << c.name;
        EXPECT_EQ(prompts.recorded[0].caption, cp(c.caption)) << c.name;
        // The status is checked only for inserted rows, since the missing key has no status to
        // compare.
        if (c.insert) {
            EXPECT_EQ(statusOf(store.db(), c.programme.key), c.programme.status) << c.name;
        }
    }
}

// Channel "НТВ" with variant "S" gives the document name "(S) НТВ". The refresh callback reads the
// status at the moment of the refresh, so the "Просмотрен." it records was already written when
// the list was told to refresh.
TEST_F(ViewerSessionTest, ViewedStatusShowsInTheListAfterCloseExportedStaysExported) {
    addProgramme(store.db(), ProgrammeRow(600).withChannel("НТВ").withVariant("S"));
    addProgramme(store.db(), ProgrammeRow(601).withStatus("Выгружен в файл."));
    std::optional<std::string> listed;
    // The lambda captures `listed` by reference, so whatever it reads at refresh time is still
    // available after close returns.
    host.onRefresh = [&] { listed = statusOf(store.db(), 600); };

    const OpeningResult opening = prepareProgrammeOpening(store.db(), prompts, 600);
    ASSERT_TRUE(opening.opened);
    EXPECT_EQ(opening.documentName, cp("(S) НТВ"));
    session.show({600, false, opening.documentName});
    EXPECT_EQ(doc().name(), cp("(S) НТВ"));
    session.close();
    EXPECT_EQ(host.refreshes, 1);
    EXPECT_EQ(listed, "Просмотрен.");
    session.close();  // a second close does nothing
    EXPECT_EQ(host.refreshes, 1);

    // The status "Выгружен в файл." opens without a prompt and is not replaced by the viewed
    // status.
    ASSERT_TRUE(prepareProgrammeOpening(store.db(), prompts, 601).opened);
    EXPECT_EQ(statusOf(store.db(), 601), "Выгружен в файл.");
    EXPECT_TRUE(prompts.recorded.empty());

    // The opening commits nothing: a rollback takes the new status back.
    store.db().rollback();
    // The transaction is started again so the store can still be used, now showing the rolled-back
    // state.
    store.db().startTransaction();
    EXPECT_EQ(statusOf(store.db(), 600), std::nullopt);
}

// A show with key 0 loads nothing but still switches the layout. The fake's starting layout,
// "00000409", is saved as the one to give back.
TEST_F(ViewerSessionTest, KeyboardLayoutIsRussianWhileShownAndRestoredAfter) {
    show(0);
    EXPECT_EQ(layout.active, kRussianLayout);
    EXPECT_EQ(session.savedLayoutName(), "00000409");
    show(0);  // shown again before closing: the first saved layout is kept
    session.close();
    EXPECT_EQ(layout.active, "00000409");
}

// The SOKR rows are inserted with PRIOR 20, 10, 30 and read back as 10, 20, 30. A NULL SP_TYPE
// becomes "", and ZONE_FIND values '1', NULL and 'z' become 1, 0 and 0. The two 'Кино' rows of
// REPL give a single category, with "SOKR" listed before it.
TEST_F(ViewerSessionTest, RuleCacheAndCategoriesReadOnShowFreedOnClose) {
    Database& db = store.db();
    for (const char* sql :
         {"insert into SOKR (FIND_TYPE, SP_TYPE, PRIOR, DEYSTVIE, ZONE_FIND) values "
          "('x/ф', 'Худ. фильм', 20, 'D', '1')",
          "insert into SOKR (FIND_TYPE, SP_TYPE, PRIOR, DEYSTVIE, ZONE_FIND) values "
          "('т/с', NULL, 10, '0', NULL)",
          "insert into SOKR (FIND_TYPE, SP_TYPE, PRIOR, DEYSTVIE, ZONE_FIND) values "
          "('м/ф', 'Мульт', 30, '\"', 'z')",
          "insert into REPL (NAME, TEXT, REPL, NUM) values ('Кино', 'a', 'b', 1)",
          "insert into REPL (NAME, TEXT, REPL, NUM) values ('SOKR', 'a', 'b', 1)",
          "insert into REPL (NAME, TEXT, REPL, NUM) values ('Кино', 'c', 'd', 2)"})
        db.execute(cp(sql));
    show(0);
    const SokrRuleCache& cache = doc().sokrCache();
    ASSERT_EQ(cache.SokrCount, 3);
    EXPECT_EQ(cache.SokrFindType, (std::vector<std::string>{cp("т/с"), cp("x/ф"), cp("м/ф")}));
    EXPECT_EQ(cache.SokrSpType, (std::vector<std::string>{"", cp("Худ. фильм"), cp("Мульт")}));
    EXPECT_EQ(cache.SokrDeystvie, (std::vector<std::string>{"0", "D", "\""}));
    EXPECT_EQ(cache.SokrZoneFind, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(doc().categories(), (std::vector<std::string>{"SOKR", cp("Кино")}));
    EXPECT_EQ(doc().selectedCategory(), 0);
    // Closing empties the cache but leaves the document object in place, so it can still be read.
    session.close();
    EXPECT_EQ(doc().sokrCache().SokrCount, 0);
    EXPECT_TRUE(doc().sokrCache().SokrFindType.empty());
}

// Only a whole string that is an integer counts. A leading sign is accepted ("-1" gives -1, "+2"
// gives 2). A leading space, trailing letters, an empty string or a value too large
// ("99999999999") each give 0.
TEST(ZoneFind, OnlyWholeNumbersCount) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"0", 0},  {"1", 1},   {"2", 2},  {"3", 3},  {"", 0},           {"a", 0},
        {" 1", 0}, {"-1", -1}, {"+2", 2}, {"1x", 0}, {"99999999999", 0}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(zoneFindValue(text), value) << text;
}

// When the host takes over, the session is not shown, the document keeps its empty two rows, and
// the keyboard layout is never touched.
TEST_F(ViewerSessionTest, HandOffShowsNothing) {
    host.handOff = true;
    addProgramme(store.db(), ProgrammeRow(700));
    addItems(store.db(), 700, kThreeItems);
    show(700);
    EXPECT_FALSE(session.isShown());
    EXPECT_EQ(doc().rowCount(), 2);
    EXPECT_TRUE(layout.calls.empty());
}

}  // namespace
}  // namespace mirvaly
