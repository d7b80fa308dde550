// The display of the programme list: the channel filter and the sort by a
// column, on their own and in a ProgrammeList over a real store, where the
// cursor, the marks and the saved position must keep naming the rows shown.

#include "programmes/list_display.h"

#include <gtest/gtest.h>

#include "common/codec.h"
#include "programmes/programme_list.h"
#include "store/schema.h"
#include "tests/support/programme_inserters.h"
#include "tests/support/temp_folder.h"

namespace mirvaly::test {
namespace {

TEST(ListDisplay, ChannelFilterIgnoresTheCaseOfCyrillicAndLatinLetters) {
    struct Case {
        const char* channel;
        const char* filter;
        bool matches;
    };
    const Case cases[] = {
        {"Первый канал", "КАНАЛ", true},
        {"ПЕРВЫЙ КАНАЛ", "пер", true},
        {"TV1000 Кино", "tv1000 к", true},
        {"Ёлки ТВ", "ёлки", true},
        {"Елки ТВ", "ёлки", false},
        {"Россия 1", "россия 2", false},
        {"Культура", "", true},
        {"", "а", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(ListDisplay::channelMatches(cp(c.channel), cp(c.filter)), c.matches);
    }
}

TEST(ListDisplay, ValuesSortByKindThenByValueAndTextsByLetter) {
    struct Case {
        Value a, b;
        int order;  // the sign of compare(a, b)
    };
    const Case cases[] = {
        {Value::text(cp("первый")), Value::text(cp("ПЕРВЫЙ")), 0},
        {Value::text(cp("Анонсы")), Value::text(cp("Правки")), -1},
        {Value::text(cp("Ёлки")), Value::text(cp("Ежи")), 1},    // Ё after Е
        {Value::text(cp("Ёлки")), Value::text(cp("Жара")), -1},  // ... and before Ж
        {Value::text("TV1000"), Value::text(cp("Анонсы")), -1},  // Latin before Cyrillic
        {Value::text(cp("Кино")), Value::text(cp("Кинопоказ")), -1},
        {Value::null(), Value::text(""), -1},  // NULL first
        {Value::integer(-2), Value::integer(10), -1},
        {Value::integer(7), Value::integer(7), 0},
        {Value::date({2026, 12, 7}), Value::date({2026, 11, 30}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.asText() + " / " + c.b.asText());
        const int order = ListDisplay::compare(c.a, c.b);
        EXPECT_EQ((order > 0) - (order < 0), c.order);
        const int back = ListDisplay::compare(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.order);
    }
}

class ListDisplayInListTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = createStore(folder / "OSL.gdb");
        const Date day{2026, 12, 7};
        const auto row = [&](int64_t key, const char* channel, const char* variant,
                             std::optional<std::string> status) {
            return ProgrammeRow(key)
                .withDate(day)
                .withChannel(channel)
                .withVariant(variant)
                .withStatus(std::move(status));
        };
        // Newest key first is the query's order: 60, 50, ... 10.
        for (const ProgrammeRow& p : {
                 row(10, "Первый канал", "R", "Просмотрен."),
                 row(20, "Россия 1", "R", std::nullopt),
                 row(30, "первый канал", "A", "Новая загрузка!"),
                 row(40, "TV1000", "R", "Новая загрузка!"),
                 row(50, "Анонсы канала", "A", std::nullopt),
                 row(60, "Культура", "P", "Выгружен в файл."),
             })
            addProgramme(*db, p);
        db->commit();
        list = std::make_unique<ProgrammeList>(*db);
        list->filter();
    }

    std::vector<int64_t> shownKeys() const {
        std::vector<int64_t> keys;
        for (int row : list->shownRows())
            keys.push_back(list->key(row));
        return keys;
    }
    int rowOf(int64_t key) const { return list->rowOfKey(key); }
    int column(const char* title) const {
        const auto& columns = list->rows().columns();
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].title == cp(title))
                return static_cast<int>(i);
        return -1;
    }

    TempFolder folder;
    std::unique_ptr<Database> db;
    std::unique_ptr<ProgrammeList> list;
};

TEST_F(ListDisplayInListTest, FilterAndSortChangeOnlyWhatIsShown) {
    EXPECT_EQ(shownKeys(), (std::vector<int64_t>{60, 50, 40, 30, 20, 10}));
    list->setChannelFilter(cp("КАНАЛ"));
    EXPECT_EQ(shownKeys(), (std::vector<int64_t>{50, 30, 10}));
    // The rows themselves stay as the query gave them.
    EXPECT_EQ(list->rowCount(), 6);
    EXPECT_EQ(list->key(0), 60);
    EXPECT_EQ(list->shownPosition(rowOf(60)), -1);
    EXPECT_EQ(list->shownPosition(rowOf(30)), 1);

    // By channel: the two "первый канал" rows sort equal and keep the
    // query's order (newest first) both ways.
    list->sortByColumn(column("Канал"));
    EXPECT_EQ(list->sortColumn(), column("Канал"));
    EXPECT_TRUE(list->sortAscending());
    EXPECT_EQ(shownKeys(), (std::vector<int64_t>{50, 30, 10}));
    list->sortByColumn(column("Канал"));
    EXPECT_FALSE(list->sortAscending());
    EXPECT_EQ(shownKeys(), (std::vector<int64_t>{30, 10, 50}));

    // The saved date sorts by the moment, the key, not by its text.
    list->setChannelFilter("");
    list->sortByColumn(column("Дата сохранения"));
    EXPECT_EQ(list->sortColumn(), column("Дата сохранения"));
    EXPECT_EQ(shownKeys(), (std::vector<int64_t>{10, 20, 30, 40, 50, 60}));
    // NULL statuses first.
    list->sortByColumn(column("Последнее действие"));
    EXPECT_EQ(shownKeys(), (std::vector<int64_t>{50, 20, 60, 40, 30, 10}));

    // The filter stays over a re-read of the list (as a refresh does it).
    list->setChannelFilter("tv");
    list->filter();
    EXPECT_EQ(shownKeys(), (std::vector<int64_t>{40}));
    EXPECT_EQ(list->currentRow(), rowOf(40));
}

TEST_F(ListDisplayInListTest, CursorMarksAndSavedPositionFollowTheRowsShown) {
    list->setChannelFilter(cp("канал"));
    // The first shown row has the cursor; a hidden one loses it.
    EXPECT_EQ(list->currentRow(), rowOf(50));
    list->setCurrentRow(rowOf(10));
    list->setMarkedRows({rowOf(30), rowOf(10)});
    list->sortByColumn(column("Канал"));
    EXPECT_EQ(list->currentRow(), rowOf(10));
    EXPECT_EQ(list->currentProgramme()->key, 10);
    list->setChannelFilter(cp("первый"));
    EXPECT_EQ(list->currentRow(), rowOf(10));
    list->setChannelFilter(cp("россия"));
    EXPECT_EQ(list->currentRow(), rowOf(20));
    EXPECT_TRUE(list->markedRows().empty());
    list->setChannelFilter(cp("нет такого"));
    EXPECT_EQ(list->currentRow(), -1);
    EXPECT_FALSE(list->currentProgramme());

    // The saved position counts shown rows: the third shown row before the
    // re-read is the third shown row after it.
    list->setChannelFilter(cp("канал"));  // sorted by channel: 50, 30, 10
    list->setCurrentRow(rowOf(10));
    list->savePosition();
    EXPECT_EQ(list->savedPosition(), 2);
    list->filter();
    list->restorePosition();
    EXPECT_EQ(list->currentProgramme()->key, 10);
    // Past the last shown row it stops there.
    list->setSavedPosition(7);
    list->restorePosition();
    EXPECT_EQ(list->currentProgramme()->key, 10);
}

}  // namespace
}  // namespace mirvaly::test
