// The replacement rule editor's behaviour on a real store: loading, the grid
// edits that saving stores or drops, the refusals, the new category, the
// deletion of the last rule, and saves that the columns or the database
// refuse, which must leave the category as it was.

#include <gtest/gtest.h>

#include <functional>

#include "common/codec.h"
#include "rules/replacement_rule_editor.h"
#include "tests/rules/rule_fixtures.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/temp_database.h"
#include "tests/viewer/viewer_fixtures.h"

namespace mirvaly {
namespace {

using test::RecordedPrompt;
using Strings = std::vector<std::string>;

class ReplacementRuleEditorTest : public ::testing::Test {
protected:
    ReplacementRuleEditorTest() {
        // Three rules in Кино, numbered 1 to 3, and one in Анонс; Анонс sorts first, so show()
        // loads it before any category is chosen.
        test::addRule(db.db(), "Кино", 1, "Х/ф", "Худ. фильм");
        test::addRule(db.db(), "Кино", 2, "Т/с", "Сериал");
        test::addRule(db.db(), "Кино", 3, "М/ф", "Мультфильм");
        test::addRule(db.db(), "Анонс", 1, "^p^p", " ");
    }

    // The grid holds cp1251; these helpers convert both ways so tests read and write UTF-8.
    std::string cell(int row, int column) { return cp1251ToUtf8(editor.cell(row, column)); }
    void setCell(int row, int column, const std::string& utf8) {
        editor.setCell(row, column, cp(utf8));
    }
    Strings gridColumn(int column) {
        Strings cells;
        for (int row = 0; row < editor.rowCount(); ++row)
            cells.push_back(cell(row, column));
        return cells;
    }
    Strings stored(const std::string& category) { return test::storedRepl(db.db(), category); }
    // show loads the first category, then the text change loads the named one, as typing into the
    // combo would.
    void showCategory(const std::string& name) {
        editor.show();
        editor.changeCategoryText(cp(name));
    }
    const RecordedPrompt& lastPrompt() { return prompts.recorded.back(); }

    test::TempDatabase db;
    test::ScriptedPrompts prompts;
    ReplacementRuleEditor editor{db.db(), prompts};
};

TEST_F(ReplacementRuleEditorTest, ShowListsTheCategoriesAndLoadsTheFirst) {
    editor.show();
    // Categories come sorted, and the combo text starts at the first of them.
    EXPECT_EQ(editor.categories(), (Strings{cp("Анонс"), cp("Кино")}));
    EXPECT_EQ(editor.categoryText(), cp("Анонс"));
    EXPECT_EQ(gridColumn(kReplPattern), Strings{"^p^p"});

    editor.changeCategoryText(cp("Кино"));
    EXPECT_EQ(gridColumn(kReplNumber), (Strings{"1", "2", "3"}));
    EXPECT_EQ(gridColumn(kReplCategory), (Strings{"Кино", "Кино", "Кино"}));
    EXPECT_EQ(gridColumn(kReplPattern), (Strings{"Х/ф", "Т/с", "М/ф"}));
    EXPECT_EQ(gridColumn(kReplReplacement), (Strings{"Худ. фильм", "Сериал", "Мультфильм"}));
}

TEST_F(ReplacementRuleEditorTest, ShowDoesNothingForTheDownloadedUpdate) {
    // show(true) loads no categories and leaves the grid with its single row.
    editor.show(true);
    EXPECT_TRUE(editor.categories().empty());
    EXPECT_EQ(editor.rowCount(), 1);
}

// Each keystroke loads the category of the text typed so far; names without
// rules leave the grid showing the last category that had some.
TEST_F(ReplacementRuleEditorTest, TypingANewNameKeepsTheGridAndSavingIsRefused) {
    showCategory("Кино");
    // None of these names has rules, so each load leaves the Кино rows in the grid.
    for (const char* typed : {"Н", "Но", "Нов"})
        editor.changeCategoryText(cp(typed));
    EXPECT_EQ(gridColumn(kReplPattern), (Strings{"Х/ф", "Т/с", "М/ф"}));

    // The grid rows still name Кино while the combo holds "Нов", so save refuses with a topmost
    // notice, asks nothing and writes nothing.
    EXPECT_FALSE(editor.save());
    ASSERT_EQ(prompts.recorded.size(), 1u);
    EXPECT_EQ(lastPrompt().kind, RecordedPrompt::Kind::Inform);
    EXPECT_EQ(lastPrompt().text,
              cp("Название категории в таблице и выпадающем списке должны совпадать!"));
    EXPECT_EQ(lastPrompt().caption, cp("Ошибка сохранения!"));
    EXPECT_TRUE(lastPrompt().topmost);
    EXPECT_TRUE(stored("Нов").empty());
    EXPECT_EQ(stored("Кино").size(), 3u);
}

// What the grid holds when "Сохранить" is answered Yes, and what is stored:
// the rows of the category with a pattern, numbered by their grid row.
struct SaveCase {
    // The name labels the case in the trace, edit changes the grid of a loaded Кино, and stored is
    // what Кино must hold after saving.
    const char* name;
    std::function<void(ReplacementRuleEditor&)> edit;
    Strings stored;
};

TEST_F(ReplacementRuleEditorTest, SavingStoresTheGridRowsInTheirOrder) {
    // Builds an edit that sets one cell, converting the UTF-8 text on the way.
    const auto put = [](int row, int column, const char* utf8) {
        return [=](ReplacementRuleEditor& e) { e.setCell(row, column, cp(utf8)); };
    };
    const SaveCase cases[] = {
        {"unchanged",
         [](ReplacementRuleEditor&) {},
         {"1|Х/ф|Худ. фильм", "2|Т/с|Сериал", "3|М/ф|Мультфильм"}},
        {"a renamed row is dropped, not moved",
         put(1, kReplCategory, "Анонс"),
         {"1|Х/ф|Худ. фильм", "3|М/ф|Мультфильм"}},
        {"an empty pattern drops the row",
         put(1, kReplPattern, ""),
         {"1|Х/ф|Худ. фильм", "3|М/ф|Мультфильм"}},
        {"an empty replacement is stored as none",
         put(2, kReplReplacement, ""),
         {"1|Х/ф|Худ. фильм", "2|Т/с|Сериал", "3|М/ф|~"}},
        {"a dragged row changes the order",
         [](ReplacementRuleEditor& e) { e.moveRow(2, 0); },
         {"1|М/ф|Мультфильм", "2|Х/ф|Худ. фильм", "3|Т/с|Сериал"}},
        {"an added row goes after the current one",
         [](ReplacementRuleEditor& e) {
             // Row 0 is made current, so addRow puts the new row at 1 and makes it current; its
             // pattern is set and its replacement left empty, which is stored as "~".
             e.setCurrent(0, kReplCategory);
             e.addRow();
             e.setCell(e.currentRow(), kReplPattern, cp("Д/ф"));
         },
         {"1|Х/ф|Худ. фильм", "2|Д/ф|~", "3|Т/с|Сериал", "4|М/ф|Мультфильм"}},
        {"a grid row deleted before saving",
         [](ReplacementRuleEditor& e) {
             // Deleting grid row 1 removes it before numbering, so the rule after it is stored as
             // 2; a row dropped at saving keeps its place instead, which gives 1 and 3 in the
             // cases above.
             e.setCurrent(1, kReplPattern);
             e.deleteRow();
         },
         {"1|Х/ф|Худ. фильм", "2|М/ф|Мультфильм"}},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own store, prompts and editor, so one case's save cannot leak into
        // the next.
        test::TempDatabase store;
        test::addRule(store.db(), "Кино", 1, "Х/ф", "Худ. фильм");
        test::addRule(store.db(), "Кино", 2, "Т/с", "Сериал");
        test::addRule(store.db(), "Кино", 3, "М/ф", "Мультфильм");
        test::addRule(store.db(), "Анонс", 1, "^p^p", " ");
        test::ScriptedPrompts answers;
        // One Yes answers the single save question.
        answers.answers = {PromptAnswer::Yes};
        ReplacementRuleEditor e(store.db(), answers);
        e.show();
        e.changeCategoryText(cp("Кино"));
        c.edit(e);
        EXPECT_TRUE(e.save());
        EXPECT_EQ(test::storedRepl(store.db(), "Кино"), c.stored);
        // Анонс keeps only its own rule even in the renamed case, so a changed category cell never
        // moves a rule into another category.
        EXPECT_EQ(test::storedRepl(store.db(), "Анонс"), Strings{"1|^p^p| "});
        // Loaded again: renumbered 1, 2, ... in the stored order.
        ASSERT_EQ(e.rowCount(), static_cast<int>(c.stored.size()));
        EXPECT_EQ(e.cell(e.rowCount() - 1, kReplNumber), std::to_string(c.stored.size()));
        ASSERT_EQ(answers.recorded.size(), 1u);
        EXPECT_EQ(answers.recorded[0].kind, RecordedPrompt::Kind::YesNo);
        EXPECT_EQ(answers.recorded[0].text, cp("Сохранить внесенные Вами изменения."));
        EXPECT_EQ(answers.recorded[0].caption, cp("Продолжить действие ?"));
    }
}

TEST_F(ReplacementRuleEditorTest, SavingAnsweredNoChangesNothing) {
    showCategory("Кино");
    setCell(0, kReplPattern, "");
    // A No answer makes save return false and leaves both the store and the grid edit.
    prompts.answers = {PromptAnswer::No};
    EXPECT_FALSE(editor.save());
    EXPECT_EQ(stored("Кино").size(), 3u);
    EXPECT_EQ(cell(0, kReplPattern), "");  // the grid keeps the edit
}

TEST_F(ReplacementRuleEditorTest, AddedRowTakesTheComboTextAndBecomesCurrentAtThePattern) {
    showCategory("Кино");
    editor.setCurrent(1, kReplReplacement);
    // The new row goes after the current row 1, takes the combo's category, has no number yet and
    // becomes current at the pattern column; nothing is written.
    editor.addRow();
    EXPECT_EQ(editor.rowCount(), 4);
    EXPECT_EQ(editor.currentRow(), 2);
    EXPECT_EQ(editor.currentColumn(), kReplPattern);
    EXPECT_EQ(cell(2, kReplNumber), "");
    EXPECT_EQ(cell(2, kReplCategory), "Кино");
    EXPECT_EQ(cell(2, kReplPattern), "");
    EXPECT_EQ(cell(3, kReplPattern), "М/ф");
    EXPECT_EQ(stored("Кино").size(), 3u);  // nothing written yet
}

TEST_F(ReplacementRuleEditorTest, DeletingRowsLeavesTheStoreUntilTheLastRuleGoesAtOnce) {
    showCategory("Кино");
    editor.setCurrent(0, kReplPattern);
    // With row 0 current, two deletions remove the first two rows from the grid only; the store
    // keeps all three rules until a save.
    editor.deleteRow();
    editor.deleteRow();
    EXPECT_EQ(gridColumn(kReplPattern), Strings{"М/ф"});
    EXPECT_EQ(stored("Кино").size(), 3u);

    // The only rule left: the category goes from the store without a
    // question, and the editor shows the first category that remains.
    editor.deleteRow();
    EXPECT_TRUE(stored("Кино").empty());
    EXPECT_TRUE(prompts.recorded.empty());
    EXPECT_EQ(editor.categories(), Strings{cp("Анонс")});
    EXPECT_EQ(editor.categoryText(), cp("Анонс"));
    EXPECT_EQ(gridColumn(kReplPattern), Strings{"^p^p"});
}

TEST_F(ReplacementRuleEditorTest, NewCategoryIsRefusedWithoutANewName) {
    // Each refusal is checked on a cleared record and must give exactly one topmost notice.
    const auto refused = [&](const char* name) {
        SCOPED_TRACE(name);
        prompts.recorded.clear();
        EXPECT_FALSE(editor.newCategory());
        ASSERT_EQ(prompts.recorded.size(), 1u);
        EXPECT_EQ(lastPrompt().text, cp("Сначала введите название создаваемой категории и "
                                        "потом нажмите клавишу [Нов. кат.]"));
        EXPECT_EQ(lastPrompt().caption, cp("Ошибка создания новой категории!"));
        EXPECT_TRUE(lastPrompt().topmost);
    };
    showCategory("Кино");
    // The combo text equals the current row's category, Кино, so it does not count as a new name.
    refused("the current row's category");
    // An empty name is refused too, and neither refusal writes anything.
    editor.changeCategoryText("");
    refused("an empty name");
    EXPECT_EQ(stored("Кино").size(), 3u);
    EXPECT_TRUE(stored("").empty());
}

TEST_F(ReplacementRuleEditorTest, NewCategoryHoldsThePlaceholderUntilSaved) {
    showCategory("Кино");
    editor.changeCategoryText(cp("Новости"));
    // The placeholder rule is stored at once, without a number until the save gives it 1, and the
    // new name joins the sorted list and becomes current.
    ASSERT_TRUE(editor.newCategory());
    EXPECT_EQ(stored("Новости"),
              Strings{"-|Введите фразу для поиска|Введите чем заменить найденную фразу"});
    EXPECT_EQ(editor.categories(), (Strings{cp("Анонс"), cp("Кино"), cp("Новости")}));
    EXPECT_EQ(editor.categoryText(), cp("Новости"));
    EXPECT_EQ(gridColumn(kReplPattern), Strings{"Введите фразу для поиска"});

    prompts.answers = {PromptAnswer::Yes};
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(stored("Новости"),
              Strings{"1|Введите фразу для поиска|Введите чем заменить найденную фразу"});
}

// An existing name is not refused: it receives one more placeholder rule.
TEST_F(ReplacementRuleEditorTest, NewCategoryWithAnExistingNameAddsAPlaceholder) {
    showCategory("Кино");
    // Switching to Анонс loads its one rule; its category cell is then set to Кино, so the current
    // row no longer matches the combo text.
    editor.changeCategoryText(cp("Анонс"));  // loads Анонс, whose row 1 is then Анонс
    editor.setCurrent(0, kReplCategory);
    setCell(0, kReplCategory, "Кино");  // the current row names another category
    // The check compares the combo text only with the current row's category, so an existing name
    // is accepted; that category receives a second placeholder, and the grid reloads with both
    // rows.
    ASSERT_TRUE(editor.newCategory());
    EXPECT_EQ(stored("Анонс").size(), 2u);
    EXPECT_EQ(editor.rowCount(), 2);
}

TEST_F(ReplacementRuleEditorTest, NamesWithAQuoteWorkEverywhere) {
    showCategory("Кино");
    // A quote in the name and in a pattern has to pass through the store, the sorted list and the
    // deletion.
    editor.changeCategoryText(cp("Д'Артаньян"));
    ASSERT_TRUE(editor.newCategory());
    // The new name sorts after Анонс, which stays first.
    EXPECT_EQ(editor.categories().front(), cp("Анонс"));
    setCell(0, kReplPattern, "мушкетёр'ы");
    editor.addRow();
    setCell(1, kReplPattern, "шпага");
    prompts.answers = {PromptAnswer::Yes};
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(stored("Д'Артаньян"),
              (Strings{"1|мушкетёр'ы|Введите чем заменить найденную фразу", "2|шпага|~"}));
    // After the save both rules are in the grid; the second deletion removes the last of them,
    // which deletes the whole category from the store while Кино is untouched.
    editor.deleteRow();
    editor.deleteRow();
    EXPECT_TRUE(stored("Д'Артаньян").empty());
    EXPECT_EQ(stored("Кино").size(), 3u);
}

// Lengths are checked before anything is deleted; the message names the row
// and the column.
TEST_F(ReplacementRuleEditorTest, TooLongAValueIsRefusedBeforeTheCategoryIsTouched) {
    // Row and column are grid positions; the message counts rows from 1, so row 1 appears as
    // "Строка 2".
    struct Case {
        int row, column;
        size_t length;
        const char* message;
    };
    const Case cases[] = {
        {1, kReplPattern, 251,
         "Строка 2, столбец \"Найти\": допускается не более 250 символов, а введено 251. "
         "Категория не сохранена."},
        {2, kReplReplacement, 300,
         "Строка 3, столбец \"Заменить\": допускается не более 250 символов, а введено 300. "
         "Категория не сохранена."},
    };
    showCategory("Кино");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        prompts.recorded.clear();
        // The value is measured before any of the category's rows are deleted, so the refusal
        // leaves all three stored rules in place.
        editor.setCell(c.row, c.column, std::string(c.length, 'x'));
        EXPECT_FALSE(editor.save());
        ASSERT_EQ(prompts.recorded.size(), 1u);
        EXPECT_EQ(lastPrompt().text, cp(c.message));
        EXPECT_EQ(lastPrompt().caption, cp("Ошибка сохранения!"));
        EXPECT_EQ(stored("Кино"),
                  (Strings{"1|Х/ф|Худ. фильм", "2|Т/с|Сериал", "3|М/ф|Мультфильм"}));
        // Reset to exactly 250 so the next case and the final save stay within the limit.
        editor.setCell(c.row, c.column, std::string(250, 'x'));
    }
    // Exactly at the limit is fine; a row that is dropped is not measured.
    editor.setCell(0, kReplCategory, cp("Кино"));
    // The added row has an empty pattern, so the save drops it: its 400-character replacement is
    // never measured, and Кино keeps three rules, two of them now at the 250 limit.
    editor.addRow();
    editor.setCell(editor.currentRow(), kReplReplacement, std::string(400, 'y'));
    prompts.answers = {PromptAnswer::Yes};
    EXPECT_TRUE(editor.save());
    EXPECT_EQ(stored("Кино").size(), 3u);
}

TEST_F(ReplacementRuleEditorTest, TooLongANewNameIsRefused) {
    showCategory("Кино");
    // 21 characters is one more than the 20 allowed for a name, and the refusal writes nothing, as
    // the query for names starting with NNN shows.
    editor.changeCategoryText(std::string(21, 'N'));
    EXPECT_FALSE(editor.newCategory());
    EXPECT_EQ(lastPrompt().text, cp("Название категории не может быть длиннее 20 символов."));
    EXPECT_TRUE(db->query("select * from REPL where NAME starting with 'NNN'").rows.empty());
}

// An insertion the database refuses halfway through the category undoes the
// deletion too: the category stays as it was stored.
TEST_F(ReplacementRuleEditorTest, ASaveTheDatabaseRefusesLeavesTheCategoryIntact) {
    // The check makes the store refuse a rule whose TEXT is "x", which the second row carries, so
    // the save fails partway, after the category's stored rows were deleted.
    db->executeDefinition("ALTER TABLE REPL ADD CONSTRAINT REPL_NOT_REFUSED CHECK (TEXT <> 'x')");
    showCategory("Кино");
    setCell(0, kReplPattern, "новое");
    setCell(1, kReplPattern, "x");
    prompts.answers = {PromptAnswer::Yes};
    // The failure comes out of save as DatabaseError, and everything the save did to Кино is
    // undone.
    EXPECT_THROW(editor.save(), DatabaseError);
    EXPECT_EQ(stored("Кино"), (Strings{"1|Х/ф|Худ. фильм", "2|Т/с|Сериал", "3|М/ф|Мультфильм"}));
    EXPECT_EQ(cell(1, kReplPattern), "x");  // the grid keeps the edits for another try
    // With the refused text replaced, the same grid saves, including the first row's change.
    setCell(1, kReplPattern, "y");
    prompts.answers = {PromptAnswer::Yes};
    EXPECT_TRUE(editor.save());
    EXPECT_EQ(stored("Кино"), (Strings{"1|новое|Худ. фильм", "2|y|Сериал", "3|М/ф|Мультфильм"}));
}

}  // namespace
}  // namespace mirvaly
