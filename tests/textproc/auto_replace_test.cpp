/*
 * Tests the auto-replace helpers: picking the target column, applying replacement rules and
 * periods to a grid column, splitting and joining text lines, filtering lines before clean-up, and
 * replacing across a whole text with the viewer's clean-up. The helpers build rules and lines from
 * UTF-8 literals through cp. They also build rows whose cells carry their own column number, so
 * any stray edit shows up. The table tests check that only the target column changes, and the text
 * tests check the Del and No replacements and the caret tokens as the expectations show them.
 */
#include "textproc/auto_replace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/codec.h"
#include "output/clean_and_shift.h"

namespace mirvaly {
namespace {

using Lines = std::vector<std::string>;

// Converts each literal, keeping line order.
Lines cpLines(const std::vector<const char*>& utf8) {
    Lines lines;
    for (const char* line : utf8)
        lines.push_back(cp(line));
    return lines;
}

// Keeps the pairs in order, since each rule runs on what the previous one left.
ReplacementRules cpRules(const std::vector<std::pair<const char*, const char*>>& utf8) {
    ReplacementRules rules;
    for (const auto& [pattern, replacement] : utf8)
        rules.push_back({cp(pattern), cp(replacement)});
    return rules;
}

// Rows whose every cell holds `values[row]` with the column number appended,
// so a test sees which cells changed.
GridRows rowsOf(const std::vector<const char*>& values) {
    // A non-empty value yields cells like "a0", "a1" and so on, so the full-title cell of "a"
    // reads "a3", as the column test checks. An empty value yields a row of empty cells.
    GridRows rows;
    for (const char* v : values) {
        GridRow& row = rows.emplace_back();
        for (int c = 0; c < kGridColumnCount; ++c)
            row[c] = *v ? cp(v) + std::to_string(c) : "";
    }
    return rows;
}

// Gathers one column across all rows, so whole columns can be compared in a single expectation.
std::vector<std::string> column(const GridRows& rows, int c) {
    std::vector<std::string> cells;
    for (const GridRow& row : rows)
        cells.push_back(row[c]);
    return cells;
}

// Columns 0 to 3, and the out-of-range values -1 and 7, all map to 3; columns 4, 5 and 6 map to
// themselves.
TEST(AutoReplaceTable, TargetColumnIsNeverLeftOfTheFullTitle) {
    const int cases[][2] = {{0, 3}, {1, 3}, {2, 3},  {3, 3}, {4, 4},
                            {5, 5}, {6, 6}, {-1, 3}, {7, 3}};
    for (const auto& [current, target] : cases)
        EXPECT_EQ(autoReplaceTargetColumn(current), target) << current;
}

// From the cases: after each rule, every non-empty full-title cell gets a period unless it already
// ends in ".", "?", "!" or a space. The short-title column (5) gets none, an emptied Del cell gets
// none, and an empty rule list adds none at all.
TEST(AutoReplaceTable, RulesAndPeriods) {
    struct Case {
        const char* name;
        int currentColumn;
        ReplacementRules rules;
        std::vector<const char*> cells;     // of the target column, before
        std::vector<const char*> expected;  // and after
    };
    const Case cases[] = {
        {"full title from column 1: every non-empty cell gets its period",
         1,
         cpRules({{"Х/ф", "Фильм"}}),
         {"Х/ф Война", "Кино.", "Что?", "Ура!", "Пробел ", "Х/ф", ""},
         {"Фильм Война.", "Кино.", "Что?", "Ура!", "Пробел ", "Фильм.", ""}},
        {"short title: no periods",
         5,
         cpRules({{"Х/ф", "Фильм"}}),
         {"Х/ф Война", "Кино", ""},
         {"Фильм Война", "Кино", ""}},
        {"Del empties the cell and no period follows",
         3,
         cpRules({{"Реклама", "Del"}}),
         {"Реклама пива", "Новости"},
         {"", "Новости."}},
        {"No keeps the cells but the periods",
         2,
         cpRules({{"^~", "No"}}),
         {"Кино", "Театр."},
         {"Кино.", "Театр."}},
        {"no rules: no periods either", 3, {}, {"Кино", ""}, {"Кино", ""}},
        {"the period comes after each rule, before the next",
         3,
         cpRules({{"Кино", "Фильм"}, {".", "!"}}),
         {"Кино", "Театр"},
         {"Фильм!", "Театр!"}},
        {"each rule sees what the previous left",
         4,
         cpRules({{"a", "b"}, {"b", "c"}}),
         {"ab"},
         {"cc"}},
    };
    for (const Case& c : cases) {
        const int target = autoReplaceTargetColumn(c.currentColumn);
        GridRows rows;
        for (const char* cell : c.cells) {
            GridRow& row = rows.emplace_back();
            // Every non-target cell holds a fixed one-letter value, so the later loop can show
            // that those columns were untouched.
            row = {"1", "d", "t", "f", "y", "s", "c"};
            row[target] = cp(cell);
        }
        const GridRows before = rows;
        autoReplaceTable(rows, c.currentColumn, c.rules);
        std::vector<std::string> expected;
        for (const char* cell : c.expected)
            expected.push_back(cp(cell));
        EXPECT_EQ(column(rows, target), expected) << c.name;
        for (int col = 0; col < kGridColumnCount; ++col) {
            if (col == target)
                continue;
            EXPECT_EQ(column(rows, col), column(before, col)) << c.name << ", column " << col;
        }
    }
}

// Only the short-title column changes: "a" becomes "x" and "^#" then adds the trailing ".", while
// the empty cell stays empty. Columns kGridColumnCount and -1 lie outside the row, so even a rule
// that deletes anything leaves the rows equal.
TEST(AutoReplaceTable, ApplyRulesToColumnTouchesThatColumnOnly) {
    GridRows rows = rowsOf({"a", "", "ba"});
    applyRulesToColumn(rows, kColShortTitle, {{"a", "x"}, {"^#", "."}});
    EXPECT_EQ(column(rows, kColShortTitle), (std::vector<std::string>{"x.", "", "bx."}));
    EXPECT_EQ(column(rows, kColFullTitle), (std::vector<std::string>{"a3", "", "ba3"}));
    GridRows same = rows;
    applyRulesToColumn(same, kGridColumnCount, {{"^*", "Del"}});
    applyRulesToColumn(same, -1, {{"^*", "Del"}});
    EXPECT_EQ(same, rows);
}

// CR LF, a lone LF and a lone CR each end a line, and LF followed by CR counts as two ends. A
// final end adds no empty line, and an empty text gives no lines. Joining puts CR LF after every
// line, including the last.
TEST(AutoReplaceText, SplitAndJoin) {
    struct Case {
        const char* name;
        std::string text;
        Lines lines;
    };
    const Case cases[] = {
        {"empty text", "", {}},
        {"one line end", "\r\n", {""}},
        {"CR LF ends", "a\r\nb\r\n", {"a", "b"}},
        {"last line without its end", "a\r\nb", {"a", "b"}},
        {"lone LF and lone CR end lines", "a\nb\rc", {"a", "b", "c"}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
        {"empty lines kept", "a\r\n\r\n\r\nb\r\n", {"a", "", "", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitTextLines(c.text), c.lines) << c.name;
    EXPECT_EQ(joinLinesCrLf({"a", "", "b"}), "a\r\n\r\nb\r\n");
    EXPECT_EQ(joinLinesCrLf({}), "");
}

// Lines shorter than two bytes are dropped before the clean-up runs, so of six lines only "ab" and
// "abc" reach it, and calls ends at 2.
TEST(AutoReplaceText, CleanUpPass) {
    int calls = 0;
    const LineCleanup mark = [&](std::string_view line) {
        ++calls;
        return "<" + std::string(line) + ">";
    };
    EXPECT_EQ(cleanLinesForReplacement({"", "a", "ab", " ", "abc", "x"}, mark),
              (Lines{"<ab>", "<abc>"}));
    EXPECT_EQ(calls, 2);
    // A line the clean-up shortens stays.
    const LineCleanup empty = [](std::string_view) { return std::string(); };
    // A line the clean-up empties is still kept. A blank, two-byte line counts as long enough to
    // reach the clean-up.
    EXPECT_EQ(cleanLinesForReplacement({"  ", "ab"}, empty), (Lines{"", ""}));
    // With no clean-up function the surviving lines pass through unchanged.
    EXPECT_EQ(cleanLinesForReplacement({"a", "ab"}, {}), (Lines{"ab"}));
}

// The clean-up the viewer passes.
std::string viewerCleanUp(std::string_view line) {
    // Judged by the results below, this clean-up squeezes double spaces, turns "06:00" into
    // "6.00", replaces guillemets with straight quotes and trims trailing spaces.
    return CleanAndShiftText(line, 0, 1, '.');
}

// Short lines are dropped and cleaned before any rule, and the rules run in order over the joined
// text. In "rules in order", "ab" becomes "bb", Del then removes that line, and the last rule
// finds nothing. Del removes whole lines holding a match, but a match that spans two lines is
// ignored.
TEST(AutoReplaceText, RulesOverTheWholeText) {
    struct Case {
        const char* name;
        std::vector<const char*> lines;
        ReplacementRules rules;
        std::vector<const char*> expected;
    };
    const Case cases[] = {
        {"short lines go even without a matching rule",
         {"", "a", "06:00  Новости", "", "Кино"},
         cpRules({{"нет такого", "x"}}),
         {"6.00 Новости", "Кино"}},
        {"no rules: the clean-up alone", {"x", "«Время»  "}, {}, {"\"Время\""}},
        {"^p^p joins every line",
         {"Кино", "Театр", "Цирк"},
         cpRules({{"^p^p", " "}}),
         {"Кино Театр Цирк "}},
        {"^p in the replacement starts a line",
         {"Кино. Театр"},
         cpRules({{". ", ".^p"}}),
         {"Кино.", "Театр"}},
        {"^~ stops at the line end",
         {"Х/ф Война", "Х/ф Мир"},
         cpRules({{"Х/ф ^~", "[^1]"}}),
         {"[Война]", "[Мир]"}},
        {"No changes nothing", {"Кино", "Театр"}, cpRules({{"^~", "No"}}), {"Кино", "Театр"}},
        {"Del deletes the lines that hold a match",
         {"06.00 Реклама", "07.00 Новости", "08.00 Реклама дня", "09.00 Кино"},
         cpRules({{"Реклама", "Del"}}),
         {"7.00 Новости", "9.00 Кино"}},
        {"Del matching everywhere leaves no line", {"Кино", "Театр"}, cpRules({{"^p", "Del"}}), {}},
        {"Del with ^p matches the line's own end",
         {"Кино x", "Театр", "Цирк x"},
         cpRules({{"x^p^p", "Del"}}),
         {"Театр"}},
        {"Del after a rule that joined lines",
         {"Кино", "Реклама", "Театр"},
         cpRules({{"^p^p", " "}, {"Реклама", "Del"}}),
         {}},
        {"Del that does not match keeps everything",
         {"Кино", "Театр"},
         cpRules({{"Реклама", "Del"}}),
         {"Кино", "Театр"}},
        {"a match spanning two lines is no match for Del",
         {"Кино", "Театр"},
         cpRules({{"о^p^pТ", "Del"}}),
         {"Кино", "Театр"}},
        {"rules in order", {"ab"}, cpRules({{"a", "b"}, {"bb", "Del"}, {"b", "c"}}), {}},
    };
    // Input lines and expectations both go through cp, so they compare in the same encoding as the
    // rules.
    for (const Case& c : cases)
        EXPECT_EQ(autoReplaceText(cpLines(c.lines), c.rules, viewerCleanUp), cpLines(c.expected))
            << c.name;
}

}  // namespace
}  // namespace mirvaly
