// The abbreviation rule editor's behaviour on a real store: the list and its
// search, rows edited one at a time, the insertion after a rule, the move and
// its choice by double clicks, delete, cancel, refresh and "Упорядочить".

#include <gtest/gtest.h>

#include "common/codec.h"
#include "rules/abbreviation_rule_editor.h"
#include "tests/rules/rule_fixtures.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/temp_database.h"
#include "tests/viewer/viewer_fixtures.h"

namespace mirvaly {
namespace {

using test::RecordedPrompt;
using Strings = std::vector<std::string>;
using State = AbbreviationRuleEditor::RowState;

// Reads an item of the editor's field list by position; at() throws std::out_of_range if the list
// has fewer items, and since the constants below are set at static initialization, that would end
// the test program before any test runs.
const std::string& field(int index) {
    return AbbreviationRuleEditor::fieldItems().at(index);
}
// Items 0, 1 and 2 serve both as the field a search looks in and as the sort order, because
// setSearch takes each of them in either role.
const std::string kByFindType = field(0);
const std::string kBySpType = field(1);
const std::string kByPrior = field(2);

class AbbreviationRuleEditorTest : public ::testing::Test {
protected:
    // Rules 1 to 10: "правило N", type "тип N", zone N mod 3, action "0".
    AbbreviationRuleEditorTest() {
        // Zone i % 3 gives rule 3 zone 0 and rule 10 zone 1; rule() below rebuilds the same
        // values, so its expected lines match these rows.
        for (int i = 1; i <= 10; ++i)
            test::addSokr(db.db(), i, "правило " + std::to_string(i), "тип " + std::to_string(i),
                          std::to_string(i % 3), "0");
        editor.show();
    }

    // Cells come out of the grid in cp1251 and are turned into UTF-8 so they compare with the
    // literals here; the default column gives the FIND_TYPE text.
    Strings listed(int column = kSokrFindType) {
        Strings cells;
        for (int row = 0; row < editor.rows().rowCount(); ++row)
            cells.push_back(cp1251ToUtf8(editor.rows().cellText(row, column)));
        return cells;
    }
    Strings stored() { return test::storedSokr(db.db()); }
    // The stored line of rule N as fixed by the constructor, numbered `prior`.
    static std::string rule(int n, int prior) {
        // For example, rule(2, 8) gives "8|правило 2|тип 2|2|0", the stored line of rule 2 after a
        // move has renumbered it 8.
        return std::to_string(prior) + "|правило " + std::to_string(n) + "|тип " +
               std::to_string(n) + "|" + std::to_string(n % 3) + "|0";
    }
    // Right after loading, sorted by PRIOR, rule N sits at row N - 1, but tests that insert,
    // delete or renumber must look rows up by number rather than count on that.
    int rowOf(int prior) { return editor.rows().findRow("PRIOR", Value::integer(prior)); }
    const RecordedPrompt& lastPrompt() { return prompts.recorded.back(); }
    // The ASSERT here ends only this helper, not the calling test, so the EXPECTs that follow are
    // skipped when no prompt was recorded.
    void expectNotice(const char* utf8) {
        ASSERT_FALSE(prompts.recorded.empty());
        EXPECT_EQ(lastPrompt().kind, RecordedPrompt::Kind::Inform);
        EXPECT_EQ(lastPrompt().text, cp(utf8));
        EXPECT_EQ(lastPrompt().caption, "Mirvaly");
    }

    test::TempDatabase db;
    test::ScriptedPrompts prompts;
    TConnectHTTP record;
    // The connection member is declared before the editor, so it is already constructed when the
    // editor receives it; members are built in declaration order.
    AbbreviationRuleEditor editor{
        {db.db(), prompts, {record, [](TConnectHTTP&) { return -1; }}, {}}};
};

TEST_F(AbbreviationRuleEditorTest, ShowListsEveryRuleInPriorOrder) {
    // The search text is bound as a parameter and compared with LIKE under a backslash escape,
    // which is why the later cases can search for % and _ literally.
    EXPECT_EQ(editor.listStatement(),
              "select * from SOKR where FIND_TYPE LIKE cast(? as varchar(514)) ESCAPE '\\'  order "
              "by PRIOR ");
    // "10" comes last, so the order is numeric, not by text.
    EXPECT_EQ(listed(kSokrPrior), (Strings{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    EXPECT_EQ(editor.currentRow(), 0);
    const auto& columns = editor.rows().columns();
    ASSERT_EQ(columns.size(), 5u);
    const Strings titles = {"Номер", "Найти текст.", "Присвоить тип.", "Зона поиска",
                            "Другое действие"};
    for (size_t i = 0; i < columns.size(); ++i)
        EXPECT_EQ(cp1251ToUtf8(columns[i].title), titles[i]);
}

TEST_F(AbbreviationRuleEditorTest, SearchFiltersAndSortsWithTheTextTakenLiterally) {
    test::addSokr(db.db(), 11, "скидка 50%", "", "0", "0");
    test::addSokr(db.db(), 12, "скидка 500", "Реклама", "0", "0");
    test::addSokr(db.db(), 13, "a_b", "Д'Артаньян", "0", "0");
    test::addSokr(db.db(), 14, "axb", "", "0", "0");
    // Rules 11 and 14 get a NULL type here; LIKE on NULL is never true, so the empty type search
    // at the end leaves them out while "скидка 500" and "a_b" stay.
    db->execute("update SOKR set SP_TYPE = NULL where PRIOR in (11, 14)");
    struct Case {
        const char* text;
        const std::string& field;
        const std::string& sort;
        Strings found;
    };
    // "1" searched by number matches 1, 10 and 11 to 14, so the number is matched as text anywhere
    // in it; "50%" does not find "скидка 500" because % is matched literally, and for the same
    // reason with _, "a_b" does not find "axb".
    const Case cases[] = {
        {"50%", kByFindType, kByPrior, {"скидка 50%"}},
        {"a_b", kByFindType, kByPrior, {"a_b"}},
        {"ПРАВИЛО 1", kByFindType, kByPrior, {}},  // LIKE is case-sensitive
        {"Д'Арт", kBySpType, kByPrior, {"a_b"}},
        {"1",
         kByPrior,
         kByPrior,
         {"правило 1", "правило 10", "скидка 50%", "скидка 500", "a_b", "axb"}},
        {"12", kByPrior, kByFindType, {"скидка 500"}},
        {"скидка", kByFindType, kBySpType, {"скидка 50%", "скидка 500"}},
        // Rules without a type are not listed by an empty type search.
        {"",
         kBySpType,
         kByPrior,
         {"правило 1", "правило 2", "правило 3", "правило 4", "правило 5", "правило 6", "правило 7",
          "правило 8", "правило 9", "правило 10", "скидка 500", "a_b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        editor.setSearch(cp(c.text), c.field, c.sort);
        EXPECT_EQ(listed(), c.found);
    }
    // A field text that is not an item keeps the clauses as they were, the
    // text they were built with included.
    editor.setSearch(cp("скидка"), kByFindType, kByFindType);
    // Neither "Всему" nor "Ничему" is an item, so the list keeps the "скидка" search made just
    // before, even though the text passed is now "правило".
    editor.setSearch(cp("правило"), cp("Всему"), cp("Ничему"));
    EXPECT_EQ(listed(), (Strings{"скидка 50%", "скидка 500"}));
    // A text longer than any rule's finds nothing.
    editor.setSearch(std::string(300, '%'), kByFindType, kByPrior);
    EXPECT_EQ(listed(), Strings{});
    editor.setSearch(std::string(300, 'x'), kBySpType, kByPrior);
    EXPECT_EQ(listed(), Strings{});
}

TEST_F(AbbreviationRuleEditorTest, AnEditIsWrittenWhenTheCursorLeavesTheRow) {
    editor.moveTo(2);
    // Edits stay in the grid only; the row is written once moveTo leaves it, not on each cell.
    ASSERT_TRUE(editor.editCell(2, kSokrFindType, cp("третье")));
    ASSERT_TRUE(editor.editCell(2, kSokrDeystvie, "D"));
    EXPECT_EQ(editor.state(), State::Edit);
    EXPECT_EQ(stored()[2], rule(3, 3));  // not yet
    editor.moveTo(5);
    EXPECT_EQ(editor.state(), State::Browse);
    EXPECT_EQ(stored()[2], "3|третье|тип 3|0|D");
    EXPECT_EQ(editor.currentRow(), 5);
    EXPECT_EQ(stored().size(), 10u);
}

TEST_F(AbbreviationRuleEditorTest, EditsAreCheckedAndCanBeCancelled) {
    editor.moveTo(1);
    // A non-number and an eleven-digit number are refused, and so is a cell outside the current
    // row.
    EXPECT_FALSE(editor.editCell(1, kSokrPrior, "два"));
    EXPECT_FALSE(editor.editCell(1, kSokrPrior, "99999999999"));
    EXPECT_FALSE(editor.editCell(4, kSokrFindType, "x"));             // not the current row
    // Setting a cell to the value it already holds succeeds but leaves the state Browse, so no
    // write will follow.
    EXPECT_TRUE(editor.editCell(1, kSokrFindType, cp("правило 2")));  // unchanged
    EXPECT_EQ(editor.state(), State::Browse);
    // Spaces around the number are trimmed: " 42 " is shown as "42".
    ASSERT_TRUE(editor.editCell(1, kSokrPrior, " 42 "));
    ASSERT_TRUE(editor.editCell(1, kSokrSpType, ""));
    EXPECT_EQ(editor.rows().cellText(1, kSokrPrior), "42");
    // cancel puts back both changed cells as they were before the edit, and the later move away
    // writes nothing.
    editor.cancel();
    EXPECT_EQ(editor.state(), State::Browse);
    EXPECT_EQ(editor.rows().cellText(1, kSokrPrior), "2");
    EXPECT_EQ(cp1251ToUtf8(editor.rows().cellText(1, kSokrSpType)), "тип 2");
    editor.moveTo(3);
    EXPECT_EQ(stored()[1], rule(2, 2));
}

// The refresh refuses while a row is pending and otherwise ends one row
// further on.
TEST_F(AbbreviationRuleEditorTest, RefreshRefusesDuringAnEditAndOtherwiseStepsOn) {
    editor.moveTo(3);
    ASSERT_TRUE(editor.editCell(3, kSokrSpType, cp("другой")));
    // While a row is pending, refresh only shows the notice and keeps the edit.
    editor.refresh();
    expectNotice("Данные находятся в режиме редактирования (Операция невозможна) !!!");
    EXPECT_EQ(editor.state(), State::Edit);
    editor.cancel();

    // The deletion goes straight to the store, so the grid still shows ten rows until the refresh
    // reads them again.
    db->execute("delete from SOKR where PRIOR = 1");  // seen only by the re-read
    // From row 3 the refresh ends on row 4 of the nine rows read; from row 8, the last of nine,
    // stepping on would pass the end, so the cursor stays at 8.
    editor.refresh();
    EXPECT_EQ(editor.rememberedPosition(), 4);
    EXPECT_EQ(editor.rows().rowCount(), 9);
    EXPECT_EQ(editor.currentRow(), 4);
    editor.moveTo(8);
    editor.refresh();
    EXPECT_EQ(editor.currentRow(), 8);  // the last row stays the last
}

TEST_F(AbbreviationRuleEditorTest, InsertingAfterRuleFiveRenumbersTheRest) {
    // Rule 5 is on row 4; the new row comes at row 5 with number 6, and the grid already shows old
    // rule 6 numbered 7.
    editor.moveTo(rowOf(5));
    editor.insertRule();
    EXPECT_EQ(editor.state(), State::Insert);
    EXPECT_EQ(editor.currentRow(), 5);
    EXPECT_EQ(editor.rows().cellText(5, kSokrPrior), "6");
    EXPECT_EQ(editor.rows().cellText(6, kSokrPrior), "7");
    EXPECT_EQ(editor.rows().cellText(6, kSokrFindType), cp("правило 6"));
    ASSERT_TRUE(editor.editCell(5, kSokrFindType, cp("новое")));
    ASSERT_TRUE(editor.editCell(5, kSokrZoneFind, "2"));
    // Post writes the new rule as 6, and rules 6 to 10 end up as 7 to 11; columns left empty show
    // as "~" in the stored lines.
    editor.post();
    EXPECT_EQ(stored(),
              (Strings{rule(1, 1), rule(2, 2), rule(3, 3), rule(4, 4), rule(5, 5), "6|новое|~|2|~",
                       rule(6, 7), rule(7, 8), rule(8, 9), rule(9, 10), rule(10, 11)}));
    EXPECT_EQ(editor.currentRow(), 0);  // the list read again after the post
}

// A pending edit is posted first, and the new rule still follows the rule
// the person was on, not the first listed one.
TEST_F(AbbreviationRuleEditorTest, InsertingDuringAnEditFollowsTheEditedRule) {
    editor.moveTo(rowOf(3));
    ASSERT_TRUE(editor.editCell(editor.currentRow(), kSokrFindType, cp("третье")));
    editor.insertRule();
    // insertRule has already written the pending edit and shifted rule 4 and the rest by one in
    // the store, before the new row is posted.
    EXPECT_EQ(stored()[2], "3|третье|тип 3|0|0");
    EXPECT_EQ(stored()[3], rule(4, 5));
    EXPECT_EQ(editor.currentRow(), 3);
    EXPECT_EQ(editor.rows().cellText(3, kSokrPrior), "4");
    EXPECT_EQ(editor.rows().cellText(2, kSokrFindType), cp("третье"));

    // Another insertion while this one is pending (and complete) posts it
    // first and follows it.
    ASSERT_TRUE(editor.editCell(3, kSokrFindType, cp("вставка")));
    // The second insertion posts "вставка" as 4, shifts the rules after it once more and opens row
    // 4 with number 5.
    editor.insertRule();
    EXPECT_EQ(editor.rows().cellText(4, kSokrPrior), "5");
    EXPECT_EQ(editor.currentRow(), 4);
    // cancel drops only the unwritten row; the shift made when that row was opened stays in the
    // store, so rule 4 is stored as 6.
    editor.cancel();
    EXPECT_EQ(stored(), (Strings{rule(1, 1), rule(2, 2), "3|третье|тип 3|0|0", "4|вставка|~|~|~",
                                 rule(4, 6), rule(5, 7), rule(6, 8), rule(7, 9), rule(8, 10),
                                 rule(9, 11), rule(10, 12)}));
}

TEST_F(AbbreviationRuleEditorTest, ANewRowTheDatabaseRefusesStaysPending) {
    // Rule 10 is last, so the new row takes 11 and nothing needs shifting.
    editor.moveTo(rowOf(10));
    editor.insertRule();
    // The refused post leaves the row in Insert with the grid kept, so filling in FIND_TYPE and
    // posting again succeeds.
    EXPECT_THROW(editor.post(), DatabaseError);  // FIND_TYPE is required
    EXPECT_EQ(editor.state(), State::Insert);
    EXPECT_EQ(stored().size(), 10u);
    ASSERT_TRUE(editor.editCell(editor.currentRow(), kSokrFindType, cp("последнее")));
    editor.post();
    EXPECT_EQ(stored().back(), "11|последнее|~|~|~");
}

TEST_F(AbbreviationRuleEditorTest, InsertingIntoAnEmptyListStartsAtOne) {
    // With every rule deleted and the list refreshed, the grid is empty and the first rule
    // inserted is numbered 1.
    db->execute("delete from SOKR");
    editor.refresh();
    editor.insertRule();
    ASSERT_TRUE(editor.editCell(0, kSokrFindType, cp("первое")));
    editor.post();
    EXPECT_EQ(stored(), Strings{"1|первое|~|~|~"});
}

// Double clicks choose the rule to move and the rule it is to follow.
TEST_F(AbbreviationRuleEditorTest, DoubleClicksChooseTheMove) {
    // The first pick sets the rule to move, the second sets the rule it follows, and a third
    // clears both without a notice.
    editor.pickForMove(rowOf(2));
    EXPECT_EQ(editor.moveNumberText(), "2");
    EXPECT_EQ(editor.afterNumberText(), "");
    editor.pickForMove(rowOf(7));
    EXPECT_EQ(editor.afterNumberText(), "7");
    editor.pickForMove(rowOf(4));  // both chosen: a third click clears both
    EXPECT_EQ(editor.moveNumberText(), "");
    EXPECT_EQ(editor.afterNumberText(), "");
    EXPECT_TRUE(prompts.recorded.empty());

    // Picking the same rule twice shows a notice and clears both numbers.
    editor.pickForMove(rowOf(3));
    editor.pickForMove(rowOf(3));
    expectNotice("Номера не могут совпадать !!!");
    EXPECT_EQ(editor.moveNumberText(), "");
    EXPECT_EQ(editor.afterNumberText(), "");

    editor.pickForMove(rowOf(3));
    // With only the number to move chosen, move shows a notice and writes nothing.
    editor.move();
    expectNotice("Не все номера указаны !");
    EXPECT_EQ(stored().size(), 10u);
}

TEST_F(AbbreviationRuleEditorTest, MovingTwoAfterSeven) {
    // The ID is read before the move to show afterwards that the moved rule is stored under a new
    // key.
    const int64_t oldKey = editor.rows().field(rowOf(2), "ID").asInteger();
    editor.moveTo(4);
    editor.pickForMove(rowOf(2));
    editor.pickForMove(rowOf(7));
    // Moving 2 after 7 gives it 8: rules 8 to 10 step up to 9 to 11, rules 3 to 7 keep their
    // numbers, and 2 is left unused.
    editor.move();
    EXPECT_EQ(stored(), (Strings{rule(1, 1), rule(3, 3), rule(4, 4), rule(5, 5), rule(6, 6),
                                 rule(7, 7), rule(2, 8), rule(8, 9), rule(9, 10), rule(10, 11)}));
    EXPECT_TRUE(db->query("select * from SOKR where PRIOR = 2").rows.empty());
    const QueryResult moved = db->query("select ID from SOKR where PRIOR = 8");
    EXPECT_NE(moved.rows.at(0).at(0).asInteger(), oldKey);
    EXPECT_EQ(editor.moveNumberText(), "");
    EXPECT_EQ(editor.afterNumberText(), "");
    EXPECT_EQ(editor.state(), State::Browse);
}

TEST_F(AbbreviationRuleEditorTest, MovingANumberTwoRulesShareKeepsOnlyTheChosenOne) {
    // A second rule is given number 2, so two rows share it.
    test::addSokr(db.db(), 2, "двойник", "тип Д", "1", "N");
    editor.refresh();
    editor.pickForMove(editor.rows().findRow("FIND_TYPE", Value::text(cp("двойник"))));
    editor.pickForMove(rowOf(5));
    // "двойник" moves after 5 as 6, and "правило 2", which shared its number, is no longer stored
    // at all.
    editor.move();
    EXPECT_EQ(stored(),
              (Strings{rule(1, 1), rule(3, 3), rule(4, 4), rule(5, 5), "6|двойник|тип Д|1|N",
                       rule(6, 7), rule(7, 8), rule(8, 9), rule(9, 10), rule(10, 11)}));
}

// A move the database refuses halfway leaves every rule where it was.
TEST_F(AbbreviationRuleEditorTest, AMoveTheDatabaseRefusesChangesNothing) {
    // The check keeps every PRIOR below 100; moving 3 after 99 would need 100, so the move fails
    // partway.
    db->executeDefinition("ALTER TABLE SOKR ADD CONSTRAINT SOKR_BELOW_100 CHECK (PRIOR < 100)");
    db->execute("update SOKR set PRIOR = 99 where PRIOR = 10");
    editor.refresh();
    editor.pickForMove(rowOf(3));
    editor.pickForMove(rowOf(99));
    // Every step of the move is undone: the rules stay 1 to 9 and 99, the state is Browse, and the
    // grid still has ten rows.
    EXPECT_THROW(editor.move(), DatabaseError);
    Strings expected;
    for (int i = 1; i <= 9; ++i)
        expected.push_back(rule(i, i));
    expected.push_back(rule(10, 99));
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(editor.state(), State::Browse);
    EXPECT_EQ(editor.rows().rowCount(), 10);
}

TEST_F(AbbreviationRuleEditorTest, DeleteRemovesTheCurrentRuleAtOnce) {
    editor.moveTo(rowOf(4));
    // This edit is pending when deleteCurrent is called, and it is not written.
    ASSERT_TRUE(editor.editCell(3, kSokrFindType, cp("не сохранится")));
    // The rule is deleted from the store at once and without a question; the cursor stays on row
    // 3, which now holds rule 5.
    editor.deleteCurrent();
    EXPECT_EQ(editor.state(), State::Browse);
    EXPECT_EQ(stored().size(), 9u);
    EXPECT_TRUE(db->query("select * from SOKR where PRIOR = 4").rows.empty());
    EXPECT_EQ(editor.currentRow(), 3);
    EXPECT_EQ(editor.rows().cellText(3, kSokrPrior), "5");
    EXPECT_TRUE(prompts.recorded.empty());

    // A new row that was never written only goes away.
    editor.insertRule();
    editor.deleteCurrent();
    EXPECT_EQ(editor.state(), State::Browse);
    EXPECT_EQ(stored().size(), 9u);
}

TEST_F(AbbreviationRuleEditorTest, OrderChangesNothing) {
    // The numbers become 10, 20 and so on up to 100; order only shows its notice and leaves them
    // as they are.
    db->execute("update SOKR set PRIOR = PRIOR * 10");
    const Strings before = stored();
    editor.order();
    expectNotice("Функция не поддерживается !");
    EXPECT_EQ(stored(), before);
}

TEST_F(AbbreviationRuleEditorTest, ClosingPostsThePendingRow) {
    editor.moveTo(rowOf(1));
    ASSERT_TRUE(editor.editCell(0, kSokrSpType, cp("первый")));
    // close posts the pending edit before emptying the grid.
    editor.close();
    EXPECT_EQ(stored()[0], "1|правило 1|первый|1|0");
    EXPECT_EQ(editor.rows().rowCount(), 0);
}

TEST_F(AbbreviationRuleEditorTest, ShowDoesNothingForTheDownloadedUpdate) {
    // Built on its own so that show(true) is seen on an editor that has loaded nothing; it stays
    // unloaded.
    AbbreviationRuleEditor fresh{{db.db(), prompts, {record, [](TConnectHTTP&) { return -1; }}}};
    fresh.show(true);
    EXPECT_FALSE(fresh.rows().isLoaded());
}

}  // namespace
}  // namespace mirvaly
