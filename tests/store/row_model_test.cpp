// The grid's row model over a real store: what cells read, what typed text
// becomes, and what post, append and remove write back.

#include "store/row_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/codec.h"
#include "tests/support/temp_database.h"

namespace mirvaly {
namespace {

// Records every notification as a string, so a test can compare the exact order of resets and
// single-row changes against an expected list.
struct RecordingListener : RowModel::Listener {
    std::vector<std::string> heard;
    void rowsAboutToReset() override { heard.push_back("about to reset"); }
    void rowsReset() override { heard.push_back("reset"); }
    void rowChanged(int row) override { heard.push_back("row " + std::to_string(row)); }
};

class RowModelTest : public ::testing::Test {
protected:
    // Commits the two rows before loading so the model's own statements see them. Row K=1 is
    // filled; row K=2 has NULL in every other column. The listener is attached before load, and
    // what it heard is cleared afterwards, so each test sees only the notifications it caused.
    RowModelTest() {
        db->executeDefinition(
            "CREATE TABLE R (K INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), D DATE, N "
            "SMALLINT)");
        db->execute("INSERT INTO R VALUES (1, 'one', '05.03.2024', 7)");
        db->execute("INSERT INTO R VALUES (2, NULL, NULL, NULL)");
        db->commit();
        rows.setListener(&listener);
        rows.load(db->query("SELECT K, NAME, D, N FROM R ORDER BY K"));
        listener.heard.clear();
    }

    // Display order is NAME, D, the calculated Twice, N, K. Twice and K carry a trailing false,
    // and the edit test shows both refuse typed text. Twice reads K through field, so row 0 (K=1)
    // shows "2" and row 1 (K=2) shows "4".
    static std::vector<RowColumn> columns() {
        RowColumn twice{"", "Twice", 40, false};
        twice.text = [](const RowModel& m, int row) {
            return std::to_string(2 * m.field(row, "K").asInteger());
        };
        RowColumn number{"N", "N", 30};
        // Only non-empty all-digit text is taken: "12" becomes integer 12, while "x", "" or "-3"
        // give nullopt, which refuses the edit.
        number.parse = [](const std::string& text) -> std::optional<Value> {
            if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
                return std::nullopt;
            return Value::integer(std::stoi(text));
        };
        return {{"NAME", cp("Имя"), 100}, {"D", "D", 80}, twice, number, {"K", "K", 20, false}};
    }

    // Reads R directly, past the model, so a test sees what the write-back statements really
    // stored.
    std::vector<Row> stored() { return db->query("SELECT K, NAME, D, N FROM R ORDER BY K").rows; }

    test::TempDatabase db;
    RecordingListener listener;
    // The update binds NAME, N and OLD_K, the key as read, so it never writes K itself. The insert
    // binds only K and NAME. The delete finds its row by OLD_K.
    RowModel rows{db.db(), columns(),
                  RowWriteBack{{"UPDATE R SET NAME = ?, N = ? WHERE K = ?", {"NAME", "N", "OLD_K"}},
                               {"INSERT INTO R (K, NAME) VALUES (?, ?)", {"K", "NAME"}},
                               {"DELETE FROM R WHERE K = ?", {"OLD_K"}}}};
};

// NULL cells read as empty text, the date column shows day.month.year, and Twice doubles K. A row
// or column past the end, a negative row or an unknown field name give empty text or NULL rather
// than failing. findRow returns the row index, or -1 when no row matches.
TEST_F(RowModelTest, CellsReadAsTextDatesAndCalculations) {
    ASSERT_TRUE(rows.isLoaded());
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.columnCount(), 5);
    const std::vector<std::vector<std::string>> expected = {{"one", "05.03.2024", "2", "7", "1"},
                                                            {"", "", "4", "", "2"}};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 5; ++column) {
            SCOPED_TRACE(std::to_string(row) + "/" + std::to_string(column));
            EXPECT_EQ(rows.cellText(row, column), expected[row][column]);
        }
    EXPECT_EQ(rows.cellText(2, 0), "");
    EXPECT_EQ(rows.cellText(0, 5), "");
    EXPECT_TRUE(rows.field(0, "MISSING").isNull());
    EXPECT_TRUE(rows.field(-1, "K").isNull());
    EXPECT_EQ(rows.findRow("K", Value::integer(2)), 1);
    EXPECT_EQ(rows.findRow("K", Value::integer(3)), -1);
}

// Typed text is taken or refused per column; what is taken is written back
// at once through the update statement, found by the key as read.
TEST_F(RowModelTest, EditsAreWrittenBackByTheKeyAsRead) {
    struct Case {
        const char* what;
        int row, column;
        std::string text;
        bool taken;
    };
    // Text and empty text are taken, the empty text being stored as NULL. "12" passes N's parser
    // and "x" fails it. The key and calculated columns refuse any text, and row 5 lies past the
    // two loaded rows.
    const Case cases[] = {
        {"text", 0, 0, cp("первый"), true},  {"empty text is NULL", 1, 0, "", true},
        {"parsed number", 1, 3, "12", true}, {"refused number", 0, 3, "x", false},
        {"read-only key", 0, 4, "9", false}, {"calculated", 0, 2, "9", false},
        {"no such row", 5, 0, "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rows.editCell(c.row, c.column, c.text), c.taken);
    }
    // A changed key shows in the model; the row is still found by the old one.
    rows.setField(0, "K", Value::integer(99));
    rows.setField(0, "NAME", Value::text("renamed"));
    rows.post(0);
    EXPECT_EQ(rows.cellText(0, 4), "99");
    db->commit();
    // Row 1 keeps N=7 because "x" was refused, and its key stays 1 because the update never writes
    // K. Row 2 has NAME NULL from the empty text and N=12.
    const std::vector<Row> expected = {
        {Value::integer(1), Value::text("renamed"), Value::date({2024, 3, 5}), Value::integer(7)},
        {Value::integer(2), Value(), Value(), Value::integer(12)}};
    EXPECT_EQ(stored(), expected);
    // The three taken edits notify rows 0, 1 and 1, and refused edits notify nothing. The last two
    // "row 0" notices come from the setField and post calls on row 0.
    EXPECT_EQ(listener.heard,
              (std::vector<std::string>{"row 0", "row 1", "row 1", "row 0", "row 0"}));
}

TEST_F(RowModelTest, AppendAndRemoveRunTheirStatements) {
    // The new row goes to index 2, after the two loaded rows. Columns the insert does not bind,
    // such as D, read as NULL.
    const int added = rows.appendRow({Value::integer(3), Value::text("three")});
    EXPECT_EQ(added, 2);
    EXPECT_EQ(rows.cellText(2, 0), "three");
    EXPECT_TRUE(rows.field(2, "D").isNull());
    // The appended row is found by the key it was inserted with.
    rows.setField(2, "K", Value::integer(30));
    // Each remove is announced as a full reset, as is the append. The setField before them shows
    // as "row 2".
    rows.removeRow(2);
    rows.removeRow(0);
    EXPECT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.field(0, "K"), Value::integer(2));
    db->commit();
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0][0], Value::integer(2));
    EXPECT_EQ(listener.heard,
              (std::vector<std::string>{"about to reset", "reset", "row 2", "about to reset",
                                        "reset", "about to reset", "reset"}));
}

// A statement the database refuses leaves the rows as they were.
TEST_F(RowModelTest, RefusedStatementsChangeNoRow) {
    db->commit();  // the table is in use while the application transaction runs
    // CHILD now refers to K=1. Deleting row 0 breaks that reference, and appending another K=1
    // repeats the primary key, so both statements throw. The model keeps its two rows and notifies
    // nothing.
    db->executeDefinition("CREATE TABLE CHILD (K INTEGER REFERENCES R (K))");
    db->execute("INSERT INTO CHILD VALUES (1)");
    EXPECT_THROW(rows.appendRow({Value::integer(1), Value::text("twin")}), DatabaseError);
    EXPECT_EQ(rows.rowCount(), 2);
    EXPECT_THROW(rows.removeRow(0), DatabaseError);
    EXPECT_EQ(rows.rowCount(), 2);
    EXPECT_TRUE(listener.heard.empty());
}

TEST_F(RowModelTest, ClearDropsTheRowsUntilTheNextLoad) {
    // clear sends one reset pair and leaves the model unloaded. post on a row that no longer
    // exists writes nothing. A later load with its own query makes the model loaded again, here
    // with the single row K=2.
    rows.clear();
    EXPECT_FALSE(rows.isLoaded());
    EXPECT_EQ(rows.rowCount(), 0);
    rows.post(0);  // nothing to write
    rows.clear();  // already clear: nobody is told
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"about to reset", "reset"}));
    rows.load(db->query("SELECT K, NAME, D, N FROM R WHERE K = 2"));
    EXPECT_TRUE(rows.isLoaded());
    EXPECT_EQ(rows.rowCount(), 1);
}

}  // namespace
}  // namespace mirvaly
