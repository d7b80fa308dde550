/*
 * Exercises the Database wrapper against a real engine store made by TempDatabase. It covers how
 * each Value kind is bound as a parameter and read back, and how nulls, blobs, scaled numbers and
 * engine conversions come out. It also covers what DatabaseError carries and the transaction
 * rules: a write starts the application transaction, commitRetaining keeps it open, close commits,
 * executeDefinition commits on its own, and COMMIT or ROLLBACK statements act on that same
 * transaction. The last tests fill a small tmpfs to check the wording of a full-disk error, and
 * check Value's text forms and equality.
 */
#include "store/database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/codec.h"
#include "store/schema.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/temp_database.h"

namespace mirvaly {
namespace {

using test::TempDatabase;

// Returns each of the 256 byte values once, in order, so a blob round trip covers zero and high
// bytes.
std::string allBytes() {
    std::string s;
    for (int i = 0; i < 256; ++i)
        s += static_cast<char>(i);
    return s;
}

// A table with one column of every type the store meets.
class TypedTable : public ::testing::Test {
protected:
    // Each test starts from a fresh TempDatabase with T added. BL has an 80-byte segment size, so
    // large blobs span many segments.
    void SetUp() override {
        db->executeDefinition(
            "CREATE TABLE T (K INTEGER, S SMALLINT, B BIGINT, V VARCHAR(300), C CHAR(5), D DATE, "
            "TS TIMESTAMP, BL BLOB SUB_TYPE 0 SEGMENT SIZE 80, N NUMERIC(9,2), F DOUBLE "
            "PRECISION)");
    }

    // Runs a query that should yield exactly one row, records a failure otherwise, and returns an
    // empty Row when there is none.
    Row one(const std::string& sql, const std::vector<Value>& params = {}) {
        QueryResult r = db->query(sql, params);
        EXPECT_EQ(r.rows.size(), 1u) << sql;
        return r.rows.empty() ? Row{} : r.rows[0];
    }

    TempDatabase db;
};

TEST_F(TypedTable, ParametersOfEveryKindReadBackAsGiven) {
    const std::string cyr = cp("Новая загрузка!");
    const std::string withZero("a\0b\xFF", 4);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so an exact read-back shows this
    // BIGINT kept its low bit. 86399999 ms is 23:59:59.999, and the text form drops the
    // milliseconds.
    db->execute("INSERT INTO T (K, S, B, V, C, D, TS, BL) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                {Value::integer(-7), Value::integer(32767), Value::integer(9007199254740993LL),
                 Value::text(cyr + withZero), Value::text("ab"), Value::date({2024, 2, 29}),
                 Value::timestamp({1999, 12, 31}, 86399999), Value::blob(allBytes())});
    QueryResult r = db->query("SELECT K, S, B, V, C, D, TS, BL FROM T");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.columns, (std::vector<std::string>{"K", "S", "B", "V", "C", "D", "TS", "BL"}));
    const Row& row = r.rows[0];
    EXPECT_EQ(row[0], Value::integer(-7));
    EXPECT_EQ(row[1], Value::integer(32767));
    EXPECT_EQ(row[2], Value::integer(9007199254740993LL));
    EXPECT_EQ(row[3], Value::text(cyr + withZero));
    EXPECT_EQ(row[4], Value::text("ab   "));  // CHAR keeps its padding
    EXPECT_EQ(row[5], Value::date({2024, 2, 29}));
    EXPECT_EQ(row[5].asText(), "29.02.2024");
    EXPECT_EQ(row[6], Value::timestamp({1999, 12, 31}, 86399999));
    EXPECT_EQ(row[6].asText(), "31.12.1999 23:59:59");
    EXPECT_EQ(row[7], Value::blob(allBytes()));
}

TEST_F(TypedTable, NullIsNotTheEmptyString) {
    // Empty text and an empty blob must stay non-null, distinct from the NULLs inserted in the
    // second row.
    db->execute("INSERT INTO T (K, V, BL) VALUES (1, ?, ?)", {Value::text(""), Value::blob("")});
    db->execute("INSERT INTO T (K, V, BL) VALUES (2, ?, ?)", {Value::null(), Value::null()});
    QueryResult r = db->query("SELECT V, BL, V IS NULL, BL IS NULL FROM T ORDER BY K");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0][0], Value::text(""));
    EXPECT_EQ(r.rows[0][1], Value::blob(""));
    // Results of IS NULL read back as the text "TRUE" or "FALSE".
    EXPECT_EQ(r.rows[0][2].asText(), "FALSE");
    EXPECT_EQ(r.rows[0][3].asText(), "FALSE");
    EXPECT_TRUE(r.rows[1][0].isNull());
    EXPECT_TRUE(r.rows[1][1].isNull());
    EXPECT_EQ(r.rows[1][2].asText(), "TRUE");
    // Every column of a row inserted with nothing but a key reads as NULL.
    for (const Value& v : one("SELECT S, B, C, D, TS, N, F FROM T WHERE K = 2"))
        EXPECT_TRUE(v.isNull());
}

TEST_F(TypedTable, BlobsOfManySegmentsAndTextBoundToBlobs) {
    // 200000 bytes of (i × 7) mod 256 cover every byte value, because 7 and 256 share no factor,
    // and they span far more than one 80-byte segment.
    std::string big;
    for (int i = 0; i < 200000; ++i)
        big += static_cast<char>((i * 7) % 256);
    db->execute("INSERT INTO T (K, BL) VALUES (1, ?)", {Value::blob(big)});
    // Text bound to a blob column is stored as its bytes, trailing zero included. An integer bound
    // to a blob is stored as its decimal text "42".
    db->execute("INSERT INTO T (K, BL) VALUES (2, ?)", {Value::text(cp("Тест") + '\0')});
    db->execute("INSERT INTO T (K, BL) VALUES (3, ?)", {Value::integer(42)});
    EXPECT_EQ(one("SELECT BL FROM T WHERE K = 1")[0].asText(), big);
    EXPECT_EQ(one("SELECT BL FROM T WHERE K = 2")[0].asText(), cp("Тест") + '\0');
    EXPECT_EQ(one("SELECT BL FROM T WHERE K = 3")[0].asText(), "42");
    // A blob value bound to a VARCHAR parameter travels as text.
    EXPECT_EQ(one("SELECT K FROM T WHERE K = ?", {Value::blob("2")})[0], Value::integer(2));
}

TEST_F(TypedTable, TheEngineConvertsBetweenParameterAndColumnTypes) {
    // The engine converts "12" into INTEGER, 34 into VARCHAR, "01.02.2024" into DATE and 5 into
    // NUMERIC(9,2).
    db->execute(
        "INSERT INTO T (K, V, D, N) VALUES (?, ?, ?, ?)",
        {Value::text("12"), Value::integer(34), Value::text("01.02.2024"), Value::integer(5)});
    Row row = one("SELECT K, V, D, N, CAST(1.5 AS DOUBLE PRECISION) FROM T");
    EXPECT_EQ(row[0], Value::integer(12));
    EXPECT_EQ(row[1], Value::text("34"));
    EXPECT_EQ(row[2], Value::date({2024, 2, 1}));
    EXPECT_EQ(row[3], Value::text("5.00"));  // scaled numbers read as the engine writes them
    // A DOUBLE PRECISION result comes back as text, so the check parses it rather than comparing
    // strings.
    EXPECT_EQ(row[4].kind(), Value::Kind::Text);
    EXPECT_EQ(std::stod(row[4].asText()), 1.5);
}

TEST_F(TypedTable, RefusedParametersSayWhy) {
    // Both a placeholder with no value and a surplus value throw DatabaseError.
    EXPECT_THROW(db->execute("INSERT INTO T (K) VALUES (?)"), DatabaseError);
    EXPECT_THROW(
        db->execute("INSERT INTO T (K) VALUES (?)", {Value::integer(1), Value::integer(2)}),
        DatabaseError);
    try {
        db->execute("INSERT INTO T (K) VALUES (?)", {Value::text("abc")});
        FAIL() << "a text that is no number went into an INTEGER";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("conversion error"), std::string::npos) << e.what();
    }
    try {
        // 301 characters exceed VARCHAR(300) by one, and the engine's truncation text must reach
        // the message.
        db->execute("INSERT INTO T (K, V) VALUES (1, ?)", {Value::text(std::string(301, 'x'))});
        FAIL() << "a text longer than the column was taken";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("truncation"), std::string::npos) << e.what();
    }
}

TEST_F(TypedTable, ExecuteCountsChangedRowsAndFetchesSelects) {
    // execute returns the number of rows changed: 1 per insert, 2 for the update of both rows, and
    // 0 when nothing matches.
    EXPECT_EQ(db->execute("INSERT INTO T (K) VALUES (1)"), 1);
    EXPECT_EQ(db->execute("INSERT INTO T (K) VALUES (2)"), 1);
    EXPECT_EQ(db->execute("UPDATE T SET S = 1"), 2);
    EXPECT_EQ(db->execute("DELETE FROM T WHERE K = 5"), 0);
    // A SELECT run as a statement is fetched: its GEN_ID calls happen.
    db->execute("SELECT GEN_ID(GEN_SOKR_ID, 1) FROM T");
    // Two rows in T mean two increments, so reading with step 0 gives 2.
    EXPECT_EQ(one("SELECT GEN_ID(GEN_SOKR_ID, 0) FROM RDB$DATABASE")[0], Value::integer(2));
    // EXECUTE BLOCK with output rows, as a query.
    QueryResult r =
        db->query("EXECUTE BLOCK RETURNS (X INTEGER) AS BEGIN X = 1; SUSPEND; X = 2; SUSPEND; END");
    ASSERT_EQ(r.rows.size(), 2u);
    // column() returns a column's index by name, and −1 when the name is absent.
    EXPECT_EQ(r.column("X"), 0);
    EXPECT_EQ(r.column("Y"), -1);
    EXPECT_EQ(r.rows[1][0], Value::integer(2));
}

TEST(Database, ErrorsCarryTheEnginesText) {
    TempDatabase db;
    try {
        // The foreign key FK_P_2 refuses this row. Both the engine's text and a negative SQL code
        // must survive into the DatabaseError.
        db->execute(
            "INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) "
            "VALUES (1, '01.01.2024', '', '', '', '', '')");
        FAIL() << "an item without its programme was stored";
    } catch (const DatabaseError& e) {
        std::string text = e.what();
        EXPECT_NE(text.find("FOREIGN KEY"), std::string::npos) << text;
        EXPECT_NE(text.find("FK_P_2"), std::string::npos) << text;
        EXPECT_LT(e.sqlCode(), 0);
    }
    try {
        db->query("SELEC 1 FROM RDB$DATABASE");
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("Token unknown"), std::string::npos) << e.what();
    }
    // PROGRAM already exists in the store TempDatabase creates, so defining it again throws.
    EXPECT_THROW(db->executeDefinition("CREATE TABLE PROGRAM (A INTEGER)"), DatabaseError);
}

TEST(Database, OpenAndCreateRefuseWithTheEnginesText) {
    TempDatabase db;
    try {
        // The message names the missing file.
        Database::open(db.folder() + "/missing.gdb");
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("missing.gdb"), std::string::npos) << e.what();
    }
    // A path the file system holds in UTF-8 reaches the message as
    // Windows-1251, like every other text shown to the person.
    const std::string folder = db.folder() + "/" + std::string("Папка");
    std::filesystem::create_directory(folder);
    try {
        Database::open(folder + "/missing.gdb");
        FAIL();
    } catch (const DatabaseError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find(cp("Папка") + "/missing.gdb"), std::string::npos) << text;
        // The UTF-8 spelling must be absent, showing that the path was converted rather than
        // copied.
        EXPECT_EQ(text.find("Папка"), std::string::npos) << text;
    }
    // The store is closed before create, so the refusal is about the existing file. It must still
    // open afterwards.
    db.close();
    try {
        Database::create(db.path());
        FAIL() << "an existing store was overwritten";
    } catch (const DatabaseError& e) {
        EXPECT_FALSE(std::string(e.what()).empty());
    }
    EXPECT_NO_THROW(Database::open(db.path())->close());
}

TEST(Database, CommitRollbackAndCommitRetaining) {
    TempDatabase db;
    // Reads the row count, with −1 if the value is not an integer.
    auto count = [&] {
        return db->query("SELECT COUNT(*) FROM REPL").rows.at(0).at(0).asInteger(-1);
    };
    // No transaction exists until the first statement starts one.
    EXPECT_FALSE(db->inTransaction());
    db->execute("INSERT INTO REPL (NAME) VALUES ('a')");
    EXPECT_TRUE(db->inTransaction());
    db->rollback();
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(count(), 0);

    db->execute("INSERT INTO REPL (NAME) VALUES ('b')");
    // commitRetaining makes 'b' durable and keeps a transaction open, so the later rollback
    // removes only 'c'.
    db->commitRetaining();
    EXPECT_TRUE(db->inTransaction());
    db->execute("INSERT INTO REPL (NAME) VALUES ('c')");
    db->rollback();  // takes 'c' only
    EXPECT_EQ(count(), 1);

    db->execute("INSERT INTO REPL (NAME) VALUES ('d')");
    db->commit();
    EXPECT_FALSE(db->inTransaction());
    db->commit();  // nothing active: nothing to do
    db->rollback();
    // Reopening shows that 'b' and 'd' were committed: 2 rows.
    db.reopen();
    EXPECT_EQ(count(), 2);
}

TEST(Database, CloseCommitsThePendingWork) {
    TempDatabase db;
    db->execute("INSERT INTO REPL (NAME, TEXT) VALUES (?, ?)",
                {Value::text("x"), Value::text(cp("ёЁ"))});
    // close commits the pending insert. Afterwards execute throws rather than attaching again.
    db->close();
    EXPECT_FALSE(db->isOpen());
    EXPECT_THROW(db->execute("SELECT 1 FROM RDB$DATABASE"), DatabaseError);
    db.reopen();
    QueryResult r = db->query("SELECT TEXT FROM REPL WHERE NAME = 'x'");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].asText(), "\xB8\xA8");
}

// The same object attaches again: whoever holds it goes on with it.
TEST(Database, ReopenAttachesTheSameObjectAgain) {
    TempDatabase db;
    db->execute("INSERT INTO REPL (NAME) VALUES ('kept')");
    db->reopen();  // attached: nothing happens, the work stays pending
    EXPECT_TRUE(db->inTransaction());
    db->close();
    db->reopen();
    EXPECT_TRUE(db->isOpen());
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM REPL WHERE NAME = 'kept'").rows[0][0],
              Value::integer(1));
    db->close();
    // With the file moved away, reopen throws and the object stays closed. The file is then
    // renamed back to the fixture's path.
    std::filesystem::rename(db.path(), db.path() + ".moved");
    EXPECT_THROW(db->reopen(), DatabaseError);
    EXPECT_FALSE(db->isOpen());
    std::filesystem::rename(db.path() + ".moved", db.path());
}

TEST(Database, DefinitionsAreCommittedOnTheirOwn) {
    TempDatabase db;
    db->execute("INSERT INTO REPL (NAME) VALUES ('pending')");
    // executeDefinition commits its own work, so the table survives while the earlier insert is
    // rolled back.
    db->executeDefinition("CREATE TABLE EXTRA (A INTEGER)");
    db->rollback();  // the data goes, the table stays
    db.reopen();
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM REPL").rows[0][0], Value::integer(0));
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM EXTRA").rows[0][0], Value::integer(0));
}

TEST(Database, StatementsOfTransactionControlActOnTheApplicationTransaction) {
    TempDatabase db;
    db->execute("INSERT INTO REPL (NAME) VALUES ('a')");
    // ROLLBACK and COMMIT sent as statements end the application transaction, leaving only 'b'
    // after the final rollback.
    db->execute("ROLLBACK");
    EXPECT_FALSE(db->inTransaction());
    db->execute("INSERT INTO REPL (NAME) VALUES ('b')");
    db->execute("COMMIT");
    EXPECT_FALSE(db->inTransaction());
    db->execute("INSERT INTO REPL (NAME) VALUES ('c')");
    db->rollback();
    EXPECT_EQ(db->query("SELECT NAME FROM REPL").rows, (std::vector<Row>{{Value::text("b")}}));
}

// The engine reports a full disk as an I/O error on the statement that
// needed a page, or as a transaction "marked invalid" on a commit; either is
// said as what it is, in the program's words.
TEST(Database, FullDiskIsSaidAsSuch) {
    // A 3 MB tmpfs fills quickly. If it cannot be mounted, the test is skipped with the reason.
    test::SmallTmpfs disk("3m");
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    const std::string path = disk.path() + "/OSL.gdb";
    std::unique_ptr<Database> db = createStore(path);
    const std::string expected = cp("Недостаточно места на диске для базы данных ") + path +
                                 cp(". Последние изменения не сохранены");
    std::string failure;
    // Up to 4999 inserts of a 4000-byte blob, about 20 MB, far exceed the 3 MB disk. The loop also
    // commits every 100 rows and stops at the first error.
    for (int key = 1; key < 5000 && failure.empty(); ++key) {
        try {
            db->execute(
                "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TEXT) values (?, "
                "'07.12.2026', 'c', 'R', ?)",
                {Value::integer(key), Value::blob(std::string(4000, 'x'))});
            if (key % 100 == 0)
                db->commitRetaining();
        } catch (const DatabaseError& e) {
            failure = e.what();
        }
    }
    ASSERT_FALSE(failure.empty()) << "the disk never filled";
    // rfind(expected, 0) == 0 checks that the message starts with the expected text, which may be
    // followed by more. The failure is shown as UTF-8 for reading.
    EXPECT_EQ(failure.rfind(expected, 0), 0u) << cp1251ToUtf8(failure);
    // The engine may still commit what went in before (the failed statement
    // undid itself) or find the transaction spoilt; either way no other text.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            db->commit();
        } catch (const DatabaseError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << cp1251ToUtf8(e.what());
        }
    }
    // Close may also meet the full disk, and if it throws, the same opening text is required.
    try {
        db->close();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << cp1251ToUtf8(e.what());
    }
}

TEST(Value, TextForms) {
    // A default Value is null, reading as the text "" and the integer 0.
    EXPECT_EQ(Value().asText(), "");
    EXPECT_EQ(Value::integer(-12).asText(), "-12");
    EXPECT_EQ(Value::date({2024, 3, 5}).asText(), "05.03.2024");
    EXPECT_EQ(Value::timestamp({2024, 3, 5}, 3723000).asText(), "05.03.2024 1:02:03");
    // asInteger returns its argument when the text is no number.
    EXPECT_EQ(Value::text("x").asInteger(9), 9);
    EXPECT_EQ(Value().asInteger(), 0);
    EXPECT_EQ(Value::text("x").asDate(), Date{});
    // Equality includes the kind: empty text differs from null, and text differs from a blob of
    // the same bytes.
    EXPECT_NE(Value::text(""), Value());
    EXPECT_NE(Value::text("a"), Value::blob("a"));
}

}  // namespace
}  // namespace mirvaly
