/*
 * Drives findAndReplaceInColumn over a small grid whose type column is filled from literal cells
 * and whose other columns hold their own index, then checks the rewritten rows, the returned
 * counters, the rows passed to the current-row callback and the questions ScriptedPrompts
 * recorded. Each case queues exactly the answers it expects to be asked for, and the recorded
 * count must equal that number. The three tests cover how Yes, No and Cancel act per cell, the
 * pattern language as applied to cells, and which column numbers are accepted.
 */
#include "textproc/find_replace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/codec.h"
#include "tests/support/scripted_prompts.h"

namespace mirvaly {
namespace {

using test::RecordedPrompt;
using test::ScriptedPrompts;

// Rows whose type column holds `cells`; the other columns hold their number.
GridRows typeColumn(const std::vector<const char*>& cells) {
    // Every cell other than the type cell holds its column index as text, so a stray write to
    // another column shows up when whole rows are compared.
    GridRows rows;
    for (const char* cell : cells) {
        GridRow& row = rows.emplace_back();
        for (int c = 0; c < kGridColumnCount; ++c)
            row[c] = std::to_string(c);
        // The type cell goes through cp, as do the find and replacement texts handed to
        // findAndReplaceInColumn.
        row[kColType] = cp(cell);
    }
    return rows;
}

TEST(FindReplace, AnswersDecidePerChangedCell) {
    using A = PromptAnswer;
    struct Case {
        const char* name;
        ReplaceMode mode;
        std::vector<A> answers;
        std::vector<const char*> expected;
        size_t changed;
        bool cancelled;
        std::vector<size_t> rowsMadeCurrent;  // the remembered row 1 comes last
    };
    // Rows 0, 2 and 3 hold the find text; row 1 does not, row 4 is the
    // trailing empty row.
    const std::vector<const char*> cells = {"Х/ф Война", "Кино", "Х/ф Мир", "Т/с и Х/ф", ""};
    // Each row is made current as the scan reaches it, including row 1, which has no match, and
    // the empty row 4; after the scan, row 1, the remembered row, is made current again. Questions
    // come only for rows 0, 2 and 3, so Yes, No, Yes leaves row 2 alone. With Yes then Cancel the
    // scan stops at row 2, giving 0, 1, 2, then 1. With Closed no row is made current at all.
    const Case cases[] = {
        {"all: no questions",
         ReplaceMode::All,
         {},
         {"Фильм Война", "Кино", "Фильм Мир", "Т/с и Фильм", ""},
         3,
         false,
         {0, 1, 2, 3, 4, 1}},
        {"Yes to every question",
         ReplaceMode::Confirm,
         {A::Yes, A::Yes, A::Yes},
         {"Фильм Война", "Кино", "Фильм Мир", "Т/с и Фильм", ""},
         3,
         false,
         {0, 1, 2, 3, 4, 1}},
        {"No keeps that cell and goes on",
         ReplaceMode::Confirm,
         {A::Yes, A::No, A::Yes},
         {"Фильм Война", "Кино", "Х/ф Мир", "Т/с и Фильм", ""},
         2,
         false,
         {0, 1, 2, 3, 4, 1}},
        {"Cancel keeps that cell and the rest",
         ReplaceMode::Confirm,
         {A::Yes, A::Cancel},
         {"Фильм Война", "Кино", "Х/ф Мир", "Т/с и Х/ф", ""},
         1,
         true,
         {0, 1, 2, 1}},
        {"Cancel at once",
         ReplaceMode::Confirm,
         {A::Cancel},
         {"Х/ф Война", "Кино", "Х/ф Мир", "Т/с и Х/ф", ""},
         0,
         true,
         {0, 1}},
        {"closed: nothing",
         ReplaceMode::Closed,
         {},
         {"Х/ф Война", "Кино", "Х/ф Мир", "Т/с и Х/ф", ""},
         0,
         false,
         {}},
    };
    for (const Case& c : cases) {
        GridRows rows = typeColumn(cells);
        ScriptedPrompts prompts;
        prompts.answers.assign(c.answers.begin(), c.answers.end());
        std::vector<size_t> current;
        // The fourth argument, 1, is the remembered row that is made current again at the end; the
        // callback collects every row made current.
        const FindReplaceResult result =
            findAndReplaceInColumn(rows, kColType, 1, cp("Х/ф"), cp("Фильм"), c.mode, prompts,
                                   [&](size_t row) { current.push_back(row); });
        EXPECT_EQ(rows, typeColumn(c.expected)) << c.name;
        EXPECT_EQ(result.cellsChanged, c.changed) << c.name;
        EXPECT_EQ(result.cancelled, c.cancelled) << c.name;
        EXPECT_EQ(current, c.rowsMadeCurrent) << c.name;
        // One question per cell that would change, so the All and Closed cases must ask none.
        EXPECT_EQ(prompts.recorded.size(), c.answers.size()) << c.name;
        // Every question is a yes/no/cancel box with the same text and caption.
        for (const RecordedPrompt& p : prompts.recorded) {
            EXPECT_EQ(p.kind, RecordedPrompt::Kind::YesNoCancel) << c.name;
            EXPECT_EQ(p.text, cp("Подтвердите замену.")) << c.name;
            EXPECT_EQ(p.caption, cp("Заменить ?")) << c.name;
        }
    }
}

TEST(FindReplace, WholePatternLanguage) {
    struct Case {
        const char* name;
        ReplaceMode mode;
        const char* find;
        const char* replacement;
        std::vector<const char*> expected;
        size_t questions;
    };
    const std::vector<const char*> cells = {"10:30 Кино", "Реклама пива", "Театр"};
    // Del empties the whole cell and not just the match. Every cell holds a small letter, so "^s"
    // asks about all three and empties them. "No" and a replacement giving the same text leave
    // cells unchanged, so no question is asked.
    const Case cases[] = {
        {"wildcards",
         ReplaceMode::All,
         "^#^#:^#^#",
         "^1^2.^3^4",
         {"10.30 Кино", "Реклама пива", "Театр"},
         0},
        {"Del empties the cells that hold the text",
         ReplaceMode::All,
         "Реклама",
         "Del",
         {"10:30 Кино", "", "Театр"},
         0},
        {"Del asked per cell", ReplaceMode::Confirm, "^s", "Del", {"", "", ""}, 3},
        {"No changes nothing and asks nothing",
         ReplaceMode::Confirm,
         "^~",
         "No",
         {"10:30 Кино", "Реклама пива", "Театр"},
         0},
        {"a replacement giving the same text asks nothing",
         ReplaceMode::Confirm,
         "Кино",
         "Кино",
         {"10:30 Кино", "Реклама пива", "Театр"},
         0},
        {"empty find text changes nothing",
         ReplaceMode::All,
         "",
         "x",
         {"10:30 Кино", "Реклама пива", "Театр"},
         0},
    };
    for (const Case& c : cases) {
        GridRows rows = typeColumn(cells);
        ScriptedPrompts prompts;
        // Exactly as many Yes answers are queued as questions are expected; the recorded count
        // then shows that no extra question was asked.
        prompts.answers.assign(c.questions, PromptAnswer::Yes);
        // Remembered row 0, and an empty callback, since no case here checks rows made current.
        findAndReplaceInColumn(rows, kColType, 0, cp(c.find), cp(c.replacement), c.mode, prompts,
                               {});
        EXPECT_EQ(rows, typeColumn(c.expected)) << c.name;
        EXPECT_EQ(prompts.recorded.size(), c.questions) << c.name;
    }
}

TEST(FindReplace, AnyColumnButNoneOutsideTheGrid) {
    GridRows rows = typeColumn({"a"});
    ScriptedPrompts prompts;
    // typeColumn puts each column's index in its cell, and replacing "0" by "zero" gives "zero",
    // so this also shows that kColNumber is column 0.
    findAndReplaceInColumn(rows, kColNumber, 0, "0", "zero", ReplaceMode::All, prompts, {});
    EXPECT_EQ(rows[0][kColNumber], "zero");
    const GridRows before = rows;
    // -1 and kGridColumnCount lie just outside 0 to kGridColumnCount - 1; "^*" with Del would
    // empty any non-empty cell, so an unchanged grid shows that no column was touched.
    for (int column : {-1, kGridColumnCount})
        findAndReplaceInColumn(rows, column, 0, "^*", "Del", ReplaceMode::All, prompts, {});
    EXPECT_EQ(rows, before);
}

}  // namespace
}  // namespace mirvaly
