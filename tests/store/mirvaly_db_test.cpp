// The mirvaly-db tool as a separate process, and the state its runner leaves
// beside the state isql-fb leaves for the same script.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/codec.h"
#include "store/database.h"
#include "store/schema.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_database.h"

namespace mirvaly {
namespace {

using test::ProcessRun;
using test::runProcess;

// Runs the binary named by MIRVALY_DB_TOOL and captures its exit code and output.
ProcessRun tool(const std::vector<std::string>& args) {
    return runProcess(MIRVALY_DB_TOOL, args);
}

void writeFile(const std::string& path, const std::string& bytes) {
    // Writes the bytes in binary mode, so CR LF line ends reach the script unchanged.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every row of every table of the store (blobs as bytes), and the generators.
std::vector<std::string> stateOf(const std::string& path) {
    auto db = Database::open(path);
    std::vector<std::string> state;
    for (const char* sql :
         {"SELECT * FROM PROGRAM ORDER BY DATEKEY", "SELECT * FROM P ORDER BY ID",
          "SELECT * FROM REPL ORDER BY NAME, NUM", "SELECT * FROM SOKR ORDER BY ID",
          "SELECT GEN_ID(GEN_P_ID, 0), GEN_ID(GEN_SOKR_ID, 0) FROM RDB$DATABASE"}) {
        // Each query's text goes in before its rows, so a mismatch shows which table differs.
        state.push_back(sql);
        for (const Row& row : db->query(sql).rows) {
            std::string line;
            for (const Value& v : row)
                line += (v.isNull() ? std::string("<null>") : "[" + v.asText() + "]") + " ";
            state.push_back(line);
        }
    }
    db->close();
    return state;
}

class Tool : public ::testing::Test {
protected:
    // Each test gets its own temporary folder, removed with everything in it afterwards.
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string file(const std::string& name) const { return folder + "/" + name; }

    std::string folder = test::makeTempFolder();
};

TEST_F(Tool, BadArgumentsGiveUsage) {
    // Missing, surplus or unknown arguments each give exit code 2 and the usage line.
    const std::vector<std::string> bad[] = {
        {}, {"create"}, {"run", "x"}, {"create", "a", "b"}, {"drop", "x"}, {"run", "a", "b", "c"}};
    for (const std::vector<std::string>& args : bad) {
        ProcessRun r = tool(args);
        EXPECT_EQ(r.exitCode, 2) << args.size();
        EXPECT_NE(r.output().find("usage: mirvaly-db create PATH"), std::string::npos)
            << r.output();
    }
}

TEST_F(Tool, CreateBuildsTheProgramsSchema) {
    ProcessRun r = tool({"create", file("tool.gdb")});
    ASSERT_EQ(r.exitCode, 0) << r.output();
    createStore(file("lib.gdb"))->close();
    // Lists every user column with its type, length, null flag and default, ordered by table and
    // position. The tool's store must give 31 such rows, identical to those of the store
    // createStore builds.
    const char* schema =
        "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, "
        "F.RDB$FIELD_LENGTH, RF.RDB$NULL_FLAG, RF.RDB$DEFAULT_SOURCE FROM RDB$RELATION_FIELDS RF "
        "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "WHERE COALESCE(RF.RDB$SYSTEM_FLAG, 0) = 0 "
        "ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION";
    auto a = Database::open(file("tool.gdb"));
    auto b = Database::open(file("lib.gdb"));
    QueryResult ra = a->query(schema);
    EXPECT_EQ(ra.rows.size(), 31u);
    EXPECT_EQ(ra.rows, b->query(schema).rows);

    r = tool({"create", file("tool.gdb")});  // exists: refused with the engine's text
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output().find("tool.gdb"), std::string::npos) << r.output();
}

// The engine reads file names in the locale's encoding; the tool takes the
// environment's, as a desktop session gives it.
TEST_F(Tool, CreateTakesAFolderNamedInCyrillic) {
    const std::string cyrillic = folder + "/" + std::string("Архив");
    std::filesystem::create_directory(cyrillic);
    // LC_ALL=C.UTF-8 makes UTF-8 the encoding of the tool's environment.
    ProcessRun r =
        runProcess(MIRVALY_DB_TOOL, {"create", cyrillic + "/OSL.gdb"}, {"LC_ALL=C.UTF-8"});
    ASSERT_EQ(r.exitCode, 0) << r.output();
    EXPECT_EQ(Database::open(cyrillic + "/OSL.gdb")
                  ->query("select count(*) from PROGRAM")
                  .rows.at(0)
                  .at(0),
              Value::integer(0));
}

TEST_F(Tool, RunReportsTheOutcomeAndCommits) {
    // The cases run in order on the same store and each one's rows stay, so rowsAfter accumulates.
    // It goes 2, then 3 because 'c' is committed before the stop, then 4, then 5 with 'f' kept
    // ahead of the rejected statement, then 6.
    createStore(file("s.gdb"))->close();
    struct Case {
        std::string script;
        int exitCode;
        std::vector<std::string> shown;
        int rowsAfter;
    } cases[] = {
        {"INSERT INTO REPL (NAME) VALUES ('a');\nINSERT INTO REPL (NAME) VALUES ('b');\n",
         0,
         {"statements executed: 2", "outcome: completed"},
         2},
        {"INSERT INTO REPL (NAME) VALUES ('c');\n-- stop here\nINSERT INTO REPL (NAME) VALUES "
         "('d');",
         1,
         {"statements executed: 1", "stopped at line 2, statement not recognised",
          "statement: -- stop here"},
         3},
        // Remarks after the last statement are the script's end.
        {"INSERT INTO REPL (NAME) VALUES ('c2');\n-- that's all\n", 0, {"outcome: completed"}, 4},
        // The splitter knows a string is never closed and says where, in the
        // program's words; the engine's parser would give a made-up position.
        {"INSERT INTO REPL (NAME) VALUES ('f');\nINSERT INTO REPL (NAME)\n  VALUES ('g);\n",
         1,
         {"stopped at line 2, statement rejected",
          "error: Строка в кавычках, начатая в строке 3, не закрыта до конца сценария; оператор "
          "начинается в строке 2."},
         5},
        {"INSERT INTO REPL (NAME) VALUES ('e');\n\nINSERT INTO NOWHERE VALUES (1);\n",
         1,
         {"statements executed: 1", "stopped at line 3, statement rejected",
          "error: Dynamic SQL Error", "NOWHERE"},
         6},
    };
    // The exit code is 1 whenever the script stops and 0 when it completes.
    for (const Case& c : cases) {
        writeFile(file("script.sql"), c.script);
        ProcessRun r = tool({"run", file("s.gdb"), file("script.sql")});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output();
        for (const std::string& s : c.shown)
            EXPECT_NE(r.output().find(s), std::string::npos) << s << "\n" << r.output();
        auto db = Database::open(file("s.gdb"));
        EXPECT_EQ(db->query("SELECT COUNT(*) FROM REPL").rows.at(0).at(0),
                  Value::integer(c.rowsAfter))
            << c.script;
    }
    // A script that cannot be read gives "cannot read" and exit code 1.
    ProcessRun r = tool({"run", file("s.gdb"), file("missing.sql")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output().find("cannot read"), std::string::npos) << r.output();
}

TEST_F(Tool, RunRefusesAStoreThatDoesNotExist) {
    writeFile(file("script.sql"), "SET SQL DIALECT 3;\nINSERT INTO REPL (NAME) VALUES ('a');\n");
    ProcessRun r = tool({"run", file("none.gdb"), file("script.sql")});
    EXPECT_EQ(r.exitCode, 1) << r.output();
    EXPECT_NE(r.output().find("stopped at line 2, statement rejected"), std::string::npos)
        << r.output();
    writeFile(file("script.sql"), "SET SQL DIALECT 3;\n");
    r = tool({"run", file("none.gdb"), file("script.sql")});
    EXPECT_EQ(r.exitCode, 1) << r.output();
    EXPECT_NE(r.output().find("mirvaly-db: no store at"), std::string::npos) << r.output();
    EXPECT_FALSE(std::filesystem::exists(file("none.gdb")));
}

TEST_F(Tool, RunRefusesAFileAnotherProcessHolds) {
    // TempDatabase keeps the store attached in this process, so the tool's run fails with exit
    // code 1 and its prefix.
    test::TempDatabase held;
    writeFile(file("script.sql"), "INSERT INTO REPL (NAME) VALUES ('a');");
    ProcessRun r = tool({"run", held.path(), file("script.sql")});
    EXPECT_EQ(r.exitCode, 1) << r.output();
    EXPECT_NE(r.output().find("mirvaly-db: "), std::string::npos) << r.output();
}

TEST_F(Tool, RunCreatesTheFileItsScriptNames) {
    // A CREATE DATABASE statement creates the file at its path, and the statements after it run
    // against that file.
    writeFile(file("script.sql"), "CREATE DATABASE '" + file("new.gdb") +
                                      "' USER 'SYSDBA' PASSWORD 'wintercap';\n"
                                      "CREATE TABLE T (A INTEGER);\nINSERT INTO T VALUES (5);\n");
    ProcessRun r = tool({"run", file("new.gdb"), file("script.sql")});
    ASSERT_EQ(r.exitCode, 0) << r.output();
    auto db = Database::open(file("new.gdb"));
    EXPECT_EQ(db->query("SELECT A FROM T").rows, (std::vector<Row>{{Value::integer(5)}}));
}

// A reply-like script that isql-fb accepts as well: both must leave the same
// rows, byte for byte, with either kind of line end (a CR LF inside a string
// arrives as a line break of the runner's, as isql-fb stores it too).
TEST_F(Tool, LeavesTheStateIsqlLeaves) {
    // Skipped when isql-fb is not at that path.
    if (!std::filesystem::exists("/usr/bin/isql-fb"))
        GTEST_SKIP() << "isql-fb is not installed";
    // The script mixes what a reply may hold: semicolons and quotes inside strings, a doubled
    // quote, converted Cyrillic and high bytes, a line break inside a string, COMMIT and ROLLBACK,
    // a SET TERM block, and a generator read and reset.
    const std::string script =
        "/* reply */\n"
        "SET SQL DIALECT 3;\n"
        "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TEXT, STATUS, SHIFTTIME) "
        "VALUES (1700000000, '05.03.2024', '" +
        cp("Первый канал") +
        "', 'R', 'a;b''c', NULL, 2);\n"
        "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, STATUS) VALUES "
        "(1700000001, '06.03.2024', 'x\"y;', 'S', '');\n"
        "INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES "
        "(1700000000, '05.03.2024', '06:00', '" +
        cp("Новости «сегодня» ёЁ") + "\x01\xFF" + "', 'News', '" + cp("Новости") +
        "', '');\n"
        "INSERT INTO P (ID, DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES "
        "(40, 1700000000, '05.03.2024', '', 'two\nlines', 'T', 'n', 'a');\n"
        "COMMIT WORK;\n"
        "INSERT INTO REPL (NAME, TEXT, REPL, NUM) VALUES ('SOKR', 'x', 'Del', 1);\n"
        "ROLLBACK;\n"
        "SET TERM ^ ;\n"
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 3) DO BEGIN "
        "INSERT INTO SOKR (FIND_TYPE, PRIOR, DEYSTVIE) VALUES ('f' || :I, :I, 'D'); I = I + 1; "
        "END END^\n"
        "SET TERM ; ^\n"
        "UPDATE PROGRAM SET STATUS = '" +
        cp("Новая загрузка!") +
        "' WHERE DATEKEY = 1700000000;\n"
        "DELETE FROM SOKR WHERE PRIOR = 1;\n"
        "SELECT GEN_ID(GEN_P_ID, 5) FROM RDB$DATABASE;\n"
        "SET GENERATOR GEN_SOKR_ID TO 10;\n"
        "INSERT INTO SOKR (FIND_TYPE, PRIOR) VALUES ('last', 9);\n"
        "COMMIT;\n";
    // Each line end is tried on fresh stores. The replacement also turns the line break inside the
    // 'two lines' string into CR LF.
    for (const std::string lineEnd : {"\n", "\r\n"}) {
        SCOPED_TRACE(lineEnd == "\n" ? "LF" : "CR LF");
        std::string text;
        for (char c : script)
            text += c == '\n' ? lineEnd : std::string(1, c);
        writeFile(file("reply.sql"), text);
        std::filesystem::remove(file("ours.gdb"));
        std::filesystem::remove(file("isql.gdb"));
        createStore(file("ours.gdb"))->close();
        createStore(file("isql.gdb"))->close();
        ProcessRun ours = tool({"run", file("ours.gdb"), file("reply.sql")});
        ASSERT_EQ(ours.exitCode, 0) << ours.output();
        // 17 is one per statement of the script, the SET commands included.
        EXPECT_NE(ours.output().find("statements executed: 17"), std::string::npos)
            << ours.output();
        // -bail makes isql-fb stop at the first error, so a zero exit means every statement ran.
        ProcessRun isql = runProcess("/usr/bin/isql-fb",
                                     {"-q", "-bail", "-i", file("reply.sql"), file("isql.gdb")});
        ASSERT_EQ(isql.exitCode, 0) << isql.output();
        std::vector<std::string> a = stateOf(file("ours.gdb"));
        std::vector<std::string> b = stateOf(file("isql.gdb"));
        // Both stores must hold the same rows and generator values. Requiring more than ten lines
        // guards against both being empty.
        EXPECT_EQ(a, b);
        EXPECT_GT(a.size(), 10u);
    }
}

}  // namespace
}  // namespace mirvaly
