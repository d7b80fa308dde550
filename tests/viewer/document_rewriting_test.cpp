// The viewer's rewriting by rules on a real store: automatic replacement in
// the table (target column, periods, "Del", "No", NUM order, a quoted
// category name, SGUndo) and in the text (clean-up, "^p", "Del" by lines,
// TextUndo), the abbreviated variant by SOKR rules and the "SOKR"
// replacements, "Сокращенка ", and find and replace with its answers.

#include "viewer/document_rewriting.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/codec.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/temp_database.h"
#include "viewer/viewer_session.h"
#include "viewer_fixtures.h"

namespace mirvaly {
namespace {

using namespace test;
using Texts = std::vector<std::string>;  // UTF-8

Texts column(const ProgrammeDocument& document, int col) {
    Texts cells;
    for (const GridRow& row : document.rows())
        cells.push_back(cp1251ToUtf8(row[col]));
    return cells;
}

Texts lines(const TextLines& cp1251Lines) {
    Texts out;
    for (const std::string& line : cp1251Lines)
        out.push_back(cp1251ToUtf8(line));
    return out;
}

class DocumentRewriting : public ::testing::Test {
protected:
    void SetUp() override {
        addProgramme(db(), ProgrammeRow(100));
        addItems(db(), 100,
                 {{{2025, 8, 4}, "6.00", "Х/ф Война", "Фильм", "Х/ф Война"},
                  {{2025, 8, 4}, "7.00", "Новости!", "Инфо", "Новости"},
                  {{2025, 8, 4}, "8.00", "Кино ", "", "Кино"},
                  {{2025, 8, 4}, "9.00", "Реклама Х/ф", "", "Реклама"}});
        addProgramme(db(), ProgrammeRow(200).withTypes("TXT").withText(
                               cp("06:00  Новости\r\nА\r\n\r\n07:30 Х/ф Война\r\nРеклама\r\n"
                                  "08:00 «Время»\r\n")));
    }

    Database& db() { return store.db(); }
    ProgrammeDocument& open(int64_t key) {
        session = std::make_unique<ViewerSession>(db(), layout, host);
        session->show({key, false, cp("(R) Первый")});
        return session->document();
    }
    void choose(ProgrammeDocument& document, const std::string& category) {
        const std::vector<std::string>& names = document.categories();
        const auto found = std::find(names.begin(), names.end(), cp(category));
        ASSERT_NE(found, names.end()) << category;
        document.selectCategory(static_cast<int>(found - names.begin()));
    }

    TempDatabase store;
    FakeViewerHost host;
    RecordingKeyboardLayout layout;
    ScriptedPrompts prompts;
    std::unique_ptr<ViewerSession> session;
};

TEST_F(DocumentRewriting, AutoReplaceInTheTableRewritesOneColumn) {
    // Stored out of NUM order: NUM 1 runs first, so "Фильм" is not rewritten
    // again into "Кинофильм" in the full title.
    addRule(db(), "Кино", 2, "Х/ф", "Фильм");
    addRule(db(), "Кино", 1, "Фильм", "Кинофильм");
    addRule(db(), "Удалить", 1, "Реклама", "Del");
    addRule(db(), "Оставить", 1, "Х/ф", "No");
    addRule(db(), "Д'Артаньян", 1, "Война", "Мир");
    struct Case {
        const char* category;
        int currentColumn;
        Texts fullTitle, type, shortTitle;  // rows 1..4 and the trailing row
    };
    const Texts titles = {"Х/ф Война", "Новости!", "Кино ", "Реклама Х/ф", "Х/ф Мир"};
    const Texts types = {"Фильм", "Инфо", "", "", "Фильм"};
    const Texts names = {"Х/ф Война", "Новости", "Кино", "Реклама", "Х/ф Мир"};
    const Case cases[] = {
        {"Кино",
         1,
         {"Фильм Война.", "Новости!", "Кино ", "Реклама Фильм.", "Фильм Мир."},
         types,
         names},
        {"Кино",
         2,
         {"Фильм Война.", "Новости!", "Кино ", "Реклама Фильм.", "Фильм Мир."},
         types,
         names},
        {"Кино", 4, titles, {"Кинофильм", "Инфо", "", "", "Кинофильм"}, names},
        {"Кино", 5, titles, types, {"Фильм Война", "Новости", "Кино", "Реклама", "Фильм Мир"}},
        {"Удалить", 3, {"Х/ф Война.", "Новости!", "Кино ", "", "Х/ф Мир."}, types, names},
        {"Удалить", 5, titles, types, {"Х/ф Война", "Новости", "Кино", "", "Х/ф Мир"}},
        {"Оставить",
         3,
         {"Х/ф Война.", "Новости!", "Кино ", "Реклама Х/ф.", "Х/ф Мир."},
         types,
         names},
        {"Оставить", 5, titles, types, names},
        {"Д'Артаньян",
         3,
         {"Х/ф Мир.", "Новости!", "Кино ", "Реклама Х/ф.", "Х/ф Мир."},
         types,
         names},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.category) + " column " + std::to_string(c.currentColumn));
        ProgrammeDocument& document = open(100);
        // Typed into the trailing row, which the rules reach as well.
        document.setCell(5, kColFullTitle, cp("Х/ф Мир"));
        document.setCell(5, kColType, cp("Фильм"));
        document.setCell(5, kColShortTitle, cp("Х/ф Мир"));
        const GridRows before = document.rows();
        choose(document, c.category);
        document.setCurrentCell({2, c.currentColumn});

        EXPECT_EQ(autoReplaceDocument(document, db(), prompts), AutoReplaceOutcome::Table);
        EXPECT_EQ(column(document, kColFullTitle), c.fullTitle);
        EXPECT_EQ(column(document, kColType), c.type);
        EXPECT_EQ(column(document, kColShortTitle), c.shortTitle);
        EXPECT_EQ(document.gridUndo(), before);
        EXPECT_EQ(document.mode(), ViewMode::Table);
    }
    EXPECT_TRUE(prompts.recorded.empty());
}

TEST_F(DocumentRewriting, AutoReplaceInTheTextCleansUpThenRewritesTheWholeText) {
    addRule(db(), "Оставить", 1, "Х/ф", "No");
    addRule(db(), "Склеить", 1, "^p^p", " ");
    addRule(db(), "Удалить", 1, "Реклама", "Del");
    addRule(db(), "Удалить", 2, "Война", "Мир");
    addRule(db(), "Разбить", 1, " Х/ф ", "^pХ/ф ");
    struct Case {
        const char* category;
        Texts lines;
    };
    const Case cases[] = {
        // The clean-up alone: short lines gone, blanks and times tidied.
        {"Оставить", {"6.00 Новости", "7.30 Х/ф Война", "Реклама", "8.00 \"Время\""}},
        {"Склеить", {"6.00 Новости 7.30 Х/ф Война Реклама 8.00 \"Время\" "}},
        // "Del" takes the line that holds the match, not the whole text.
        {"Удалить", {"6.00 Новости", "7.30 Х/ф Мир", "8.00 \"Время\""}},
        // A lone LF from "^p" starts a line of its own.
        {"Разбить", {"6.00 Новости", "7.30", "Х/ф Война", "Реклама", "8.00 \"Время\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        ProgrammeDocument& document = open(200);
        ASSERT_EQ(document.mode(), ViewMode::Text);
        const std::string before = document.text();
        document.setWrapped(true);
        choose(document, c.category);

        EXPECT_EQ(autoReplaceDocument(document, db(), prompts), AutoReplaceOutcome::Text);
        EXPECT_EQ(lines(document.textLines()), c.lines);
        EXPECT_EQ(document.textUndo(), before);
        EXPECT_EQ(cp1251ToUtf8(before),
                  "06:00  Новости\r\nА\r\n\r\n07:30 Х/ф Война\r\nРеклама\r\n08:00 «Время»\r\n");
        EXPECT_TRUE(document.wrapped());
        EXPECT_FALSE(document.gridUndo());
    }
}

TEST_F(DocumentRewriting, AutoReplaceWithoutACategoryOnlyTellsSo) {
    ProgrammeDocument& document = open(100);
    const GridRows before = document.rows();
    EXPECT_EQ(autoReplaceDocument(document, db(), prompts), AutoReplaceOutcome::NoCategory);
    ASSERT_EQ(prompts.recorded.size(), 1u);
    EXPECT_EQ(prompts.recorded[0].kind, RecordedPrompt::Kind::Inform);
    EXPECT_EQ(cp1251ToUtf8(prompts.recorded[0].text),
              "Сначала создайте хотябы одну категорию в редакторе автозамены слов!");
    EXPECT_EQ(prompts.recorded[0].caption, "Mirvaly");
    EXPECT_EQ(document.rows(), before);
    EXPECT_FALSE(document.gridUndo());
}

TEST_F(DocumentRewriting, AbbreviationBySokrRulesThenTheSokrReplacements) {
    addProgramme(db(), ProgrammeRow(300));
    struct Case {
        const char *title, *type, *name;  // as delivered
        const char *expectedType, *expectedName;
    };
    const Case cases[] = {
        // One quoted name with text outside it; a zone-0 rule gives the type.
        // The "SOKR" rule sees the closing period.
        {"Х/ф \"Война и мир\". 1-я серия", "Фильм", "Война", "Худ. фильм", "\"Война и мир\"!"},
        // Nothing but one quoted name: period added, quotes removed.
        {"\"ВРЕМЯ\"", "", "Время", "", "ВРЕМЯ."},
        // Two names joined; neither is in capitals.
        {"Сериал \"Улицы\" \"Тайны\"", "Т/с", "", "Т/с", "\"Улицы\". \"Тайны\"."},
        // Only the name in capitals is taken.
        {"Т/с \"СЛЕД\" \"Новое дело\"", "Т/с", "", "Т/с", "\"СЛЕД\"."},
        // No quotes, no rule, no type: the full title with a period.
        {"Концерт", "", "Концерт", "", "Концерт."},
        // Action "N": the name goes, the type takes the period.
        {"Новости дня", "Инфо", "Новости", "Новости.", ""},
        // Two matching rules with types: the larger PRIOR wins.
        {"Кино \"Дом\"", "", "", "Фильм", "\"Дом\"."},
        // An empty zone is zone 0.
        {"Погода", "", "", "Погода.", ""},
        // Zone 3 never matches.
        {"Спорт", "", "", "", "Спорт."},
        // Six names: the first four.
        {"М/ф \"Один\" \"Два\" \"Три\" \"Четыре\" \"Пять\" \"Шесть\"", "М/ф", "", "М/ф",
         "\"Один\". \"Два\". \"Три\". \"Четыре\"."},
        // The quote action removes the quotes.
        {"Ток-шоу \"Пусть говорят\"", "", "", "Ток-шоу", "Пусть говорят."},
    };
    std::vector<ItemRow> items;
    for (const Case& c : cases)
        items.push_back({{2025, 8, 4}, "10.00", c.title, c.type, c.name});
    addItems(db(), 300, items);
    addSokr(db(), 1, "х/ф", "Худ. фильм", "0", "0");
    addSokr(db(), 2, "новости", "Новости", "2", "N");
    addSokr(db(), 6, "кино", "Фильм", "0", "0");
    addSokr(db(), 5, "кино", "Кино", "0", "0");
    addSokr(db(), 7, "погода", "Погода", std::nullopt, "0");
    addSokr(db(), 8, "спорт", "Спорт", "3", "0");
    addSokr(db(), 9, "", "Пусто", "2", "0");  // an empty find text matches nothing
    addSokr(db(), 10, "ток-шоу", "Ток-шоу", "0", "\"");
    addRule(db(), "SOKR", 1, "мир\".", "мир\"!");
    addRule(db(), "SOKR", 2, "Т/с", "Сериал");  // the type column is not theirs
    addRule(db(), "Кино", 1, "Дом", "Хата");    // nor are other categories' rules

    ProgrammeDocument& document = open(300);
    const GridRows before = document.rows();
    abbreviateDocument(document, db());

    Texts types, names;
    for (const Case& c : cases) {
        types.push_back(c.expectedType);
        names.push_back(c.expectedName);
    }
    types.push_back("");  // the trailing row stays empty
    names.push_back("");
    EXPECT_EQ(column(document, kColType), types);
    EXPECT_EQ(column(document, kColShortTitle), names);
    for (int col : {kColNumber, kColDate, kColTime, kColFullTitle, kColChannel})
        for (size_t r = 0; r < before.size(); ++r)
            EXPECT_EQ(document.rows()[r][col], before[r][col]) << "row " << r << " col " << col;
    EXPECT_EQ(document.mode(), ViewMode::Table);
    EXPECT_FALSE(document.gridUndo());

    // "Сокращенка ": time, type and name per row; the trailing row gives the
    // name alone, an empty line.
    showAbbreviatedText(document);
    EXPECT_EQ(document.mode(), ViewMode::Text);
    const Texts shown = lines(document.textLines());
    ASSERT_EQ(shown.size(), std::size(cases) + 1);
    EXPECT_EQ(shown[0], "10.00 Худ. фильм \"Война и мир\"!");
    EXPECT_EQ(shown[1], "10.00 ВРЕМЯ.");
    EXPECT_EQ(shown[5], "10.00 Новости. ");
    EXPECT_EQ(shown.back(), "");
}

// Prompts that also note which row was current when each question came.
class RowNotingPrompts : public ScriptedPrompts {
public:
    explicit RowNotingPrompts(const ProgrammeDocument& document) : m_document(document) {}
    std::vector<int> askedAt;
    PromptAnswer askYesNoCancel(const std::string& text, const std::string& caption) override {
        askedAt.push_back(m_document.currentCell().row);
        return ScriptedPrompts::askYesNoCancel(text, caption);
    }

private:
    const ProgrammeDocument& m_document;
};

class CurrentRowTrail : public DocumentListener {
public:
    explicit CurrentRowTrail(const ProgrammeDocument& document) : m_document(document) {}
    std::vector<int> rows;
    void currentCellChanged() override { rows.push_back(m_document.currentCell().row); }

private:
    const ProgrammeDocument& m_document;
};

TEST_F(DocumentRewriting, FindAndReplaceFollowsTheRowsAndTheAnswers) {
    using A = PromptAnswer;
    struct Case {
        const char* name;
        ReplaceMode mode;
        const char* replacement;
        std::vector<A> answers;
        Texts fullTitle;
        std::vector<int> askedAt;
        std::vector<int> trail;  // current rows as the run went
    };
    const std::vector<int> everyRow = {1, 2, 3, 4, 5, 2};
    const Case cases[] = {
        {"Заменить все",
         ReplaceMode::All,
         "Фильм",
         {},
         {"Фильм Война", "Новости!", "Кино ", "Реклама Фильм", ""},
         {},
         everyRow},
        {"No, then Yes",
         ReplaceMode::Confirm,
         "Фильм",
         {A::No, A::Yes},
         {"Х/ф Война", "Новости!", "Кино ", "Реклама Фильм", ""},
         {1, 4},
         everyRow},
        {"Cancel keeps the rest",
         ReplaceMode::Confirm,
         "Фильм",
         {A::Cancel},
         {"Х/ф Война", "Новости!", "Кино ", "Реклама Х/ф", ""},
         {1},
         {1, 2}},
        {"Del asked per cell",
         ReplaceMode::Confirm,
         "Del",
         {A::Yes, A::Yes},
         {"", "Новости!", "Кино ", "", ""},
         {1, 4},
         everyRow},
        {"the close box",
         ReplaceMode::Closed,
         "Фильм",
         {},
         {"Х/ф Война", "Новости!", "Кино ", "Реклама Х/ф", ""},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgrammeDocument& document = open(100);
        document.setCurrentCell({2, kColFullTitle});
        RowNotingPrompts asked(document);
        asked.answers.assign(c.answers.begin(), c.answers.end());
        CurrentRowTrail trail(document);
        document.setListener(&trail);

        findAndReplaceInDocument(document, cp("Х/ф"), cp(c.replacement), c.mode, asked);
        document.setListener(nullptr);
        EXPECT_EQ(column(document, kColFullTitle), c.fullTitle);
        EXPECT_EQ(asked.askedAt, c.askedAt);
        EXPECT_EQ(trail.rows, c.trail);
        EXPECT_EQ(document.currentCell(), (GridCell{2, kColFullTitle}));
        EXPECT_TRUE(asked.answers.empty());
        for (const RecordedPrompt& p : asked.recorded) {
            EXPECT_EQ(cp1251ToUtf8(p.text), "Подтвердите замену.");
            EXPECT_EQ(cp1251ToUtf8(p.caption), "Заменить ?");
        }
        // Only the current column changes; no undo copy is taken.
        EXPECT_EQ(column(document, kColShortTitle)[0], "Х/ф Война");
        EXPECT_FALSE(document.gridUndo());
    }
}

TEST_F(DocumentRewriting, FindAndReplaceDoesNothingInTheText) {
    ProgrammeDocument& document = open(100);
    document.showText();
    const TextLines text = document.textLines();
    const GridRows rows = document.rows();
    findAndReplaceInDocument(document, cp("Х/ф"), cp("Фильм"), ReplaceMode::All, prompts);
    EXPECT_EQ(document.textLines(), text);
    EXPECT_EQ(document.rows(), rows);
}

}  // namespace
}  // namespace mirvaly
