/*
 * Tests abbreviateRow, abbreviateRows, sokrZoneFromText and abbreviatedLines. Each test builds
 * grid rows and rule tables from UTF-8 literals, runs the abbreviation, and compares the type and
 * short-title cells. The helpers pass every text through cp and fill the fixed cells, so a case
 * only names what it varies. The main table covers quoted-name extraction, rule zones and actions,
 * and checks that the other columns stay as they were. The later tests cover a second run over the
 * same row, replacements applied after the stages, zone parsing, and how finished rows are joined
 * into lines.
 */
#include "textproc/abbreviation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/codec.h"

namespace mirvaly {
namespace {

// One abbreviation rule as a test writes it: the text to find, the type it sets, the zone as text
// and the action. The zone is parsed by sokrZoneFromText, so "" and malformed text become zone 0.
struct Rule {
    const char* find;
    const char* type;
    const char* zone;
    const char* action;
};

// Keeps the rules in their given order, which matters because the last matching rule's type wins.
SokrRules sokrRules(const std::vector<Rule>& rules) {
    SokrRules out;
    for (const Rule& r : rules)
        out.push_back({cp(r.find), cp(r.type), sokrZoneFromText(r.zone), cp(r.action)});
    return out;
}

// Number, date and channel are fixed so the main test can prove that abbreviation leaves them
// alone. Only time, full title, type and short title vary from case to case.
GridRow itemRow(const char* time, const char* full, const char* type, const char* shortTitle) {
    GridRow row;
    row[kColNumber] = "1";
    row[kColDate] = "01.02.2024";
    row[kColTime] = cp(time);
    row[kColFullTitle] = cp(full);
    row[kColType] = cp(type);
    row[kColShortTitle] = cp(shortTitle);
    row[kColChannel] = "K";
    return row;
}

// One zone-0 rule with action "0". Matching is case-insensitive, so the lower-case find text still
// hits the capitalised prefix in the titles below.
const std::vector<Rule> kFilm = {{"х/ф", "Худ. фильм", "0", "0"}};

// Traced from the cases, whenever the short title comes out empty the period moves onto the type
// instead. For example, "N with a type" gives type "Новости." and an empty short title. An
// unmatched or absent type leaves the full title, with a period, as the short title.
TEST(Abbreviation, StagesAToD) {
    struct Case {
        const char* name;
        const char* full;
        const char* type;  // delivered
        std::vector<Rule> rules;
        const char* expectedType;
        const char* expectedShort;
    };
    const Case cases[] = {
        // Quoted names.
        {"one name after a prefix", "Х/ф \"Война и мир\". 1-я серия", "", kFilm, "Худ. фильм",
         "\"Война и мир\"."},
        {"outside text is the prefix joined to the rest",
         "Х/ф \"Война и мир\". 1-я серия",
         "",
         {{"х/ф. 1-я", "Outside", "0", "0"}},
         "Outside",
         "\"Война и мир\"."},
        {"nothing but one name: quotes go", "\"ВРЕМЯ\"", "", {}, "", "ВРЕМЯ."},
        {"nothing but one name, with a type", "\"ВРЕМЯ\"", "Новости", {}, "Новости", "ВРЕМЯ."},
        {"two names joined",
         "Сериал \"Улицы\" \"Тайны\"",
         "Т/с",
         {},
         "Т/с",
         "\"Улицы\". \"Тайны\"."},
        {"only the capitalised name", "Т/с \"СЛЕД\" \"Новое дело\"", "Т/с", {}, "Т/с", "\"СЛЕД\"."},
        {"capitals spoiled later: no name taken", "\"ВРЕМЯ\" ночное\" шоу", "Шоу", {}, "Шоу.", ""},
        {"five bytes with the quotes are not capitals",
         "\"ВРЕ\" \"Новое дело\"",
         "Т/с",
         {},
         "Т/с",
         "\"ВРЕ\". \"Новое дело\"."},
        {"one small letter still capitals; one name taken, nothing outside: quotes go",
         "\"НОВОСТИ дНЯ\" \"Кино\"",
         "x",
         {},
         "x",
         "НОВОСТИ дНЯ."},
        {"six names: the first four",
         "\"Один\" \"Два\" \"Три\" \"Четыре\" \"Пять\" \"Шесть\"",
         "x",
         {},
         "x",
         "\"Один\". \"Два\". \"Три\". \"Четыре\"."},
        {"quote before a comma closes",
         "\"Кино\", \"Театр\"",
         "x",
         {},
         "x",
         "\"Кино\". \"Театр\"."},
        {"quote inside a word does not close",
         "Шоу \"Кто\"хочет\" сегодня",
         "x",
         {},
         "x",
         "\"Кто\"хочет\"."},
        {"no closing quote: no name", "Кино \"без\"конца", "x", {}, "x.", ""},
        {"one quote: no name", "Кино 5\" дюймов", "", {}, "", "Кино 5\" дюймов."},
        // No type: the full title.
        {"no quotes, no rule, no type", "Просто передача", "", {}, "", "Просто передача."},
        {"blank type counts as none", "Кино \"Мир\"", "  ", {}, "  ", "Кино \"Мир\"."},
        {"full title ending in ! keeps it", "Ура!", "", {}, "", "Ура!"},
        // Rules.
        {"N with a type",
         "Новости \"Вести\"",
         "",
         {{"новости", "Новости", "2", "N"}},
         "Новости.",
         ""},
        {"the last matching type wins",
         "Х/ф Кино",
         "",
         {{"х/ф", "Первый", "0", "0"}, {"кино", "Второй", "0", "0"}, {"театр", "Третий", "0", "0"}},
         "Второй.",
         ""},
        {"a rule without a type keeps the delivered one",
         "Кино \"Мир\"",
         "Т/с",
         {{"кино", "", "0", "0"}},
         "Т/с",
         "\"Мир\"."},
        {"empty zone is zone 0",
         "Х/ф \"Мир\"",
         "",
         {{"х/ф", "Фильм", "", "0"}},
         "Фильм",
         "\"Мир\"."},
        {"zone 3 never matches",
         "Х/ф \"Мир\"",
         "",
         {{"х/ф", "Фильм", "3", "0"}},
         "",
         "Х/ф \"Мир\"."},
        {"empty find text never matches",
         "Х/ф \"Мир\"",
         "",
         {{"", "Фильм", "2", "0"}},
         "",
         "Х/ф \"Мир\"."},
        {"zone 0 does not see the names", "Кино \"Х/ф\"", "", kFilm, "", "Кино \"Х/ф\"."},
        {"zone 1 sees only the names",
         "Х/ф \"Мир\"",
         "",
         {{"х/ф", "Фильм", "1", "0"}},
         "",
         "Х/ф \"Мир\"."},
        {"zone 2 sees the whole title",
         "Кино \"Х/ф\"",
         "",
         {{"х/ф", "Фильм", "2", "0"}},
         "Фильм",
         "\"Х/ф\"."},
        {"case-insensitive, Ё included",
         "ЁЛКА \"Мир\"",
         "",
         {{"ёлка", "Праздник", "0", "0"}},
         "Праздник",
         "\"Мир\"."},
        {"quote action",
         "Ток-шоу \"Пусть говорят\"",
         "",
         {{"ток-шоу", "Ток-шоу", "0", "\""}},
         "Ток-шоу",
         "Пусть говорят."},
        {"D in zone 1 deletes from the names",
         "Д/ф \"Жизнь. Часть 2\"",
         "Д/ф",
         {{". часть 2", "", "1", "D"}},
         "Д/ф",
         "\"Жизнь\"."},
        {"D in zone 0 deletes nothing",
         "Д/ф \"Жизнь\"",
         "",
         {{"д/ф", "Д/ф", "0", "D"}},
         "Д/ф",
         "\"Жизнь\"."},
        {"D in zone 2 with quote and colon",
         "\"Улицы разбитых фонарей\": \"Дело\"",
         "",
         {{"\"Улицы разбитых фонарей\":", "Т/с", "2", "D"}},
         "Т/с",
         "\"Дело\"."},
        {"D in zone 2 without the colon deletes nothing",
         "\"Улицы фонарей\" \"Дело\"",
         "",
         {{"\"Улицы фонарей\"", "Т/с", "2", "D"}},
         "Т/с",
         "\"Улицы фонарей\". \"Дело\"."},
        {"zone 1 sees the name the rules left",
         "Кино \"Мир\"",
         "",
         {{"кино", "Фильм", "0", "N"}, {"мир", "Мир", "1", "0"}},
         "Фильм.",
         ""},
        // The trailing empty row.
        {"empty row stays empty", "", "", kFilm, "", ""},
    };
    // Every case starts from the short title "delivered", and every expectation differs from it,
    // even the empty row's. So the stage always rewrites that cell rather than keeping what was
    // delivered.
    for (const Case& c : cases) {
        GridRow row = itemRow("10:00", c.full, c.type, "delivered");
        // The copy taken before the call lets the loop check that only the type and short-title
        // columns were written.
        const GridRow before = row;
        abbreviateRow(row, sokrRules(c.rules));
        EXPECT_EQ(row[kColType], cp(c.expectedType)) << c.name;
        EXPECT_EQ(row[kColShortTitle], cp(c.expectedShort)) << c.name;
        for (int col : {kColNumber, kColDate, kColTime, kColFullTitle, kColChannel})
            EXPECT_EQ(row[col], before[col]) << c.name << ", column " << col;
    }
}

// Action N depends on the type present when it runs. On the first run the row has no type, so the
// full title becomes the short title with a period ("Кино."). Once a type is set, the same rule
// puts the period on the type and empties the short title.
TEST(Abbreviation, RunTwiceSeesTheTypesOfTheFirstRun) {
    GridRow row = itemRow("", "Кино", "", "");
    abbreviateRow(row, sokrRules({{"кино", "", "0", "N"}}));
    EXPECT_EQ(row[kColShortTitle], cp("Кино."));
    row[kColType] = cp("Фильм");
    abbreviateRow(row, sokrRules({{"кино", "", "0", "N"}}));
    EXPECT_EQ(row[kColType], cp("Фильм."));
    EXPECT_EQ(row[kColShortTitle], "");
}

// Replacements touch only short titles: the type "Худ. фильм" keeps its inner period. The film
// row's short title becomes "\"Мир\"." and then "." turns into "!".
TEST(Abbreviation, SokrReplacementsRunOnShortTitlesAfterTheStages) {
    GridRows rows = {itemRow("10:00", "Х/ф \"Мир\"", "", ""), itemRow("", "Новости", "", ""),
                     GridRow{}};
    const ReplacementRules replacements = {{".", "!"}, {cp("Х/ф"), "Del"}};
    abbreviateRows(rows, sokrRules(kFilm), replacements);
    EXPECT_EQ(rows[0][kColType], cp("Худ. фильм"));
    EXPECT_EQ(rows[0][kColShortTitle], cp("\"Мир\"!"));
    // The full title copied into the short title is rewritten too; no period
    // comes back after a rule.
    EXPECT_EQ(rows[1][kColShortTitle], cp("Новости!"));
    // A wholly empty row passes through both the stages and the replacements unchanged.
    EXPECT_EQ(rows[2], GridRow{});
    // With no abbreviation rules the short title becomes "Х/ф."; the first replacement makes it
    // "Х/ф!", and the second then matches "Х/ф" and empties the cell through Del.
    GridRows film = {itemRow("", "Х/ф", "", "")};
    abbreviateRows(film, {}, replacements);
    EXPECT_EQ(film[0][kColShortTitle], "");
}

// The zone text is trimmed and may carry one sign. Trailing junk, a doubled sign or a number too
// large for an int yields 0. Values outside 0 to 2, such as 3 and -1, pass through; the main test
// shows that zone 3 then never matches.
TEST(Abbreviation, ZoneFromText) {
    const std::pair<const char*, int> cases[] = {
        {"", 0},  {"0", 0}, {"1", 1},  {"2", 2},           {" 2 ", 2}, {"+1", 1},  {"-1", -1},
        {"3", 3}, {"x", 0}, {"1x", 0}, {"99999999999", 0}, {"--1", 0}, {"+-1", 0},
    };
    for (const auto& [text, zone] : cases)
        EXPECT_EQ(sokrZoneFromText(text), zone) << text;
}

// The rows cover padded cells, a missing time, a missing type, a missing short title, all-blank
// cells and an empty row.
TEST(Abbreviation, AbbreviatedLines) {
    const GridRows rows = {
        itemRow(" 10:00 ", "x", " Х/ф ", " \"Мир\". "),
        itemRow("", "x", "Т/с", "Дело."),
        itemRow("9.00", "x", "", "Новости."),
        itemRow("9.00", "x", "Новости.", ""),
        itemRow(" ", "x", " ", " "),
        GridRow{},
    };
    // Read off the rows above: the padded row comes out trimmed, and an empty time or type adds no
    // separating space. An empty short title still leaves a space after the type, the row of
    // single spaces gives two spaces, and the empty row gives an empty line.
    const std::vector<std::string> expected = {
        cp("10:00 Х/ф \"Мир\"."),
        cp("Т/с Дело."),
        cp("9.00 Новости."),
        cp("9.00 Новости. "),
        "  ",
        "",
    };
    EXPECT_EQ(abbreviatedLines(rows), expected);
}

}  // namespace
}  // namespace mirvaly
