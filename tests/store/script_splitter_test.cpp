/*
 * Checks how splitScript cuts a script into statements, and how classifyStatement,
 * holdsOnlyComments, setTermArgument, firstWords and scriptLines read statement text. Two tables
 * of cases drive parameterised tests. SplitCase rows compare each returned statement's text,
 * starting line and kind, in order. ClassifyCase rows compare the kind picked from a statement's
 * first words. Plain tests cover what a row can't hold: the terminator a statement ended with
 * after SET TERM, and the line where a never-closed string opens.
 */
#include "store/script_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvaly {
namespace {

// One statement splitScript should return: its text without the terminator, the 1-based line where
// that text starts, and its kind.
struct Piece {
    std::string text;
    int line;
    StatementKind kind;
};

// name labels the case in failure output and becomes the test's name suffix, so GoogleTest needs
// each name to be unique and made only of letters, digits and underscores.
struct SplitCase {
    const char* name;
    std::string script;
    std::vector<Piece> expected;
};

using K = StatementKind;

// A string literal with every byte, zero bytes included.
template <size_t N>
std::string bytes(const char (&literal)[N]) {
    // N counts the literal's closing zero, so N - 1 is its length; building from that length keeps
    // embedded zero bytes that a plain char pointer would stop at. For example, bytes("a\0b") has
    // N = 4 and gives three bytes.
    return std::string(literal, N - 1);
}

// GoogleTest prints a failing parameter with this instead of dumping the struct's bytes.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, GivesStatementsWithTheirLines) {
    const SplitCase& c = GetParam();
    std::vector<ScriptStatement> got = splitScript(c.script);
    // ASSERT stops the test on a count mismatch, so the loop never indexes past either vector; the
    // trace below tags each failure with its statement index.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string(got[i].text), c.expected[i].text);
        EXPECT_EQ(got[i].line, c.expected[i].line);
        EXPECT_EQ(got[i].kind, c.expected[i].kind);
    }
}

// A terminator inside single or double quotes, including after a doubled quote, does not end a
// statement. Block comments in front are dropped, while -- is split like any other text. A
// statement's line is where its first kept character stands, so CommentInFrontIsSkipped gives 3.
// Empty statements and blanks vanish. A string left open swallows the rest, terminators included,
// while an unclosed comment drops the rest. CR LF is one line break.
INSTANTIATE_TEST_SUITE_P(
    Rules, SplitTest,
    ::testing::Values(
        SplitCase{"Plain",
                  "INSERT INTO A VALUES (1);\nDELETE FROM A;",
                  {{"INSERT INTO A VALUES (1)", 1, K::Data}, {"DELETE FROM A", 2, K::Data}}},
        SplitCase{"TerminatorInSingleQuotes",
                  "INSERT INTO A VALUES ('a;b');",
                  {{"INSERT INTO A VALUES ('a;b')", 1, K::Data}}},
        SplitCase{"DoubledQuoteStaysInString",
                  "INSERT INTO A VALUES ('it''s; fine');COMMIT;",
                  {{"INSERT INTO A VALUES ('it''s; fine')", 1, K::Data}, {"COMMIT", 1, K::Commit}}},
        SplitCase{"TerminatorInDoubleQuotes",
                  "SELECT 1 AS \"x;y\" FROM RDB$DATABASE;",
                  {{"SELECT 1 AS \"x;y\" FROM RDB$DATABASE", 1, K::Data}}},
        SplitCase{"OtherQuoteInsideString",
                  "INSERT INTO A VALUES ('say \"hi;\"');\nINSERT INTO A VALUES (\"it's;\");",
                  {{"INSERT INTO A VALUES ('say \"hi;\"')", 1, K::Data},
                   {"INSERT INTO A VALUES (\"it's;\")", 2, K::Data}}},
        SplitCase{"StringOverLines",
                  "INSERT INTO A VALUES ('one\ntwo;');\nCOMMIT;",
                  {{"INSERT INTO A VALUES ('one\ntwo;')", 1, K::Data}, {"COMMIT", 3, K::Commit}}},
        SplitCase{"CommentInFrontIsSkipped",
                  "/* header; with terminator */\n\n  /* second */ INSERT INTO A VALUES (1);",
                  {{"INSERT INTO A VALUES (1)", 3, K::Data}}},
        SplitCase{"CommentInsideStatementKeepsIt",
                  "INSERT /* ; */ INTO A VALUES (1);",
                  {{"INSERT /* ; */ INTO A VALUES (1)", 1, K::Data}}},
        SplitCase{"LineCommentIsNotAComment",
                  "-- note; here\nINSERT INTO A VALUES (1);",
                  {{"-- note", 1, K::Unrecognised},
                   {"here\nINSERT INTO A VALUES (1)", 1, K::Unrecognised}}},
        SplitCase{"SetTermSwitchesAndBack",
                  "SET TERM ^ ;\nCREATE TRIGGER T FOR A AS BEGIN X = 1; END^\nSET TERM ; ^\n"
                  "COMMIT WORK;",
                  {{"SET TERM ^", 1, K::SetTerm},
                   {"CREATE TRIGGER T FOR A AS BEGIN X = 1; END", 2, K::Definition},
                   {"SET TERM ;", 3, K::SetTerm},
                   {"COMMIT WORK", 4, K::Commit}}},
        SplitCase{"LongTerminator",
                  "set term !! ;\nEXECUTE BLOCK AS BEGIN END!!\nSELECT 1 FROM RDB$DATABASE!!",
                  {{"set term !!", 1, K::SetTerm},
                   {"EXECUTE BLOCK AS BEGIN END", 2, K::Data},
                   {"SELECT 1 FROM RDB$DATABASE", 3, K::Data}}},
        SplitCase{"EmptyStatementsSkipped",
                  " ;; \n ; INSERT INTO A VALUES (1);;",
                  {{"INSERT INTO A VALUES (1)", 2, K::Data}}},
        SplitCase{"LastStatementWithoutTerminator",
                  "COMMIT;\nINSERT INTO A VALUES (1)\n\n",
                  {{"COMMIT", 1, K::Commit}, {"INSERT INTO A VALUES (1)", 2, K::Data}}},
        SplitCase{"TrailingCommentOnly", "COMMIT; /* end */ \n", {{"COMMIT", 1, K::Commit}}},
        SplitCase{"UnclosedCommentSwallowsRest",
                  "COMMIT; /* INSERT INTO A VALUES (1);",
                  {{"COMMIT", 1, K::Commit}}},
        SplitCase{"UnclosedStringRunsToEnd",
                  "INSERT INTO A VALUES ('x);\nCOMMIT;",
                  {{"INSERT INTO A VALUES ('x);\nCOMMIT;", 1, K::Data}}},
        SplitCase{"ZeroAndHighBytesInStrings",
                  bytes("INSERT INTO A VALUES ('\xC0\0;\xFF');"),
                  {{bytes("INSERT INTO A VALUES ('\xC0\0;\xFF')"), 1, K::Data}}},
        SplitCase{"CrLfLines",
                  "COMMIT;\r\nROLLBACK;\r\n",
                  {{"COMMIT", 1, K::Commit}, {"ROLLBACK", 2, K::Rollback}}},
        SplitCase{"Empty", "", {}}, SplitCase{"BlanksOnly", " \n\t ", {}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// After SET TERM ^, a ; is plain text: "A; B" ends at ^, and "C;" runs to the end of the script
// with its ; kept.
TEST(ScriptSplitter, TerminatorChangeAppliesOnlyAfterSetTerm) {
    // The old terminator no longer ends statements once SET TERM ran.
    std::vector<ScriptStatement> got = splitScript("SET TERM ^ ;\nA; B^C;");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].text, "A; B");
    // terminator holds the string that ended the statement, here the one set by SET TERM.
    EXPECT_EQ(got[1].terminator, "^");
    EXPECT_EQ(got[2].text, "C;");
    // Empty because the script ran out before another ^ came.
    EXPECT_EQ(got[2].terminator, "");
}

struct ClassifyCase {
    const char* text;
    StatementKind kind;
};

void PrintTo(const ClassifyCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ClassifyTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyTest, ByFirstWords) {
    EXPECT_EQ(classifyStatement(GetParam().text), GetParam().kind) << GetParam().text;
}

// Classification reads whole words, ignoring case and the blanks or line breaks between them:
// INSERTS is not INSERT, and SELECT*FROM still reads SELECT because words stop at symbols. CREATE
// SCHEMA counts as CREATE DATABASE. SET GENERATOR is a Definition, while the other SET options
// shown are Option. SET TERM with no argument and SET SQL without DIALECT are Unrecognised, as is
// text that opens with --, a parenthesis, or nothing.
INSTANTIATE_TEST_SUITE_P(
    Words, ClassifyTest,
    ::testing::Values(
        ClassifyCase{"CREATE DATABASE 'x.gdb'", K::CreateDatabase},
        ClassifyCase{"create\n  database 'x.gdb'", K::CreateDatabase},
        ClassifyCase{"CREATE SCHEMA 'x.gdb'", K::CreateDatabase},
        ClassifyCase{"CREATE TABLE T (A INTEGER)", K::Definition},
        ClassifyCase{"CREATE GENERATOR G", K::Definition},
        ClassifyCase{"ALTER TABLE T ADD B INTEGER", K::Definition},
        ClassifyCase{"DROP TABLE T", K::Definition},
        ClassifyCase{"DECLARE EXTERNAL FUNCTION F", K::Definition},
        ClassifyCase{"GRANT ALL ON T TO PUBLIC", K::Definition},
        ClassifyCase{"REVOKE ALL ON T FROM PUBLIC", K::Definition},
        ClassifyCase{"SET GENERATOR GEN_P_ID TO 0", K::Definition},
        ClassifyCase{"insert into P values (1)", K::Data},
        ClassifyCase{"UPDATE P SET A = 1", K::Data}, ClassifyCase{"DELETE FROM PROGRAM", K::Data},
        ClassifyCase{"SELECT*FROM P", K::Data}, ClassifyCase{"EXECUTE PROCEDURE X", K::Data},
        ClassifyCase{"EXECUTE BLOCK AS BEGIN END", K::Data}, ClassifyCase{"COMMIT", K::Commit},
        ClassifyCase{"COMMIT WORK", K::Commit}, ClassifyCase{"ROLLBACK WORK", K::Rollback},
        ClassifyCase{"SET SQL DIALECT 3", K::SetDialect}, ClassifyCase{"SET AUTODDL ON", K::Option},
        ClassifyCase{"SET NAMES WIN1251", K::Option},
        ClassifyCase{"SET STATISTICS INDEX P_IDX1", K::Option},
        ClassifyCase{"SET TERM ^", K::SetTerm}, ClassifyCase{"SET TERM", K::Unrecognised},
        ClassifyCase{"SET TRANSACTION", K::Unrecognised}, ClassifyCase{"SET SQL", K::Unrecognised},
        ClassifyCase{"-- comment", K::Unrecognised},
        ClassifyCase{"--INSERT INTO P VALUES (1)", K::Unrecognised},
        ClassifyCase{"INSERTS INTO P", K::Unrecognised},
        ClassifyCase{"MERGE INTO P", K::Unrecognised},
        ClassifyCase{"RECREATE TABLE T (A INTEGER)", K::Unrecognised},
        ClassifyCase{"(SELECT 1 FROM RDB$DATABASE)", K::Unrecognised},
        ClassifyCase{"", K::Unrecognised}));

// A string that is never closed runs to the end; the statement says where
// the string starts, so that the runner can report it in its own words.
TEST(ScriptSplitter, NamesTheLineOfAStringThatIsNeverClosed) {
    std::vector<ScriptStatement> got = splitScript(
        "INSERT INTO A VALUES ('ok');\n\nINSERT INTO A\n  VALUES ('it''s',\n 'open);\nCOMMIT;");
    ASSERT_EQ(got.size(), 2u);
    // 0 marks a statement whose strings all closed.
    EXPECT_EQ(got[0].openStringLine, 0);
    EXPECT_EQ(got[1].line, 3);
    EXPECT_EQ(got[1].openStringLine, 5);
    // An unclosed double quote counts the same way.
    got = splitScript("SELECT \"x FROM A;");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].openStringLine, 1);
}

// Unlike splitScript, this treats -- up to the line end as a remark. Blanks and the given
// terminator count as nothing, and an unclosed block comment hides everything after it. A ; is
// skipped only when it is the terminator passed in.
TEST(HoldsOnlyComments, RemarksBlanksAndTerminators) {
    struct Case {
        const char* text;
        bool onlyComments;
    } cases[] = {
        {"", true},
        {" \r\n\t", true},
        {"-- the end; really\r\n-- that's all", true},
        {"/* bye */ ; -- x\n;;", true},
        {"/* never closed INSERT INTO A VALUES (1);", true},
        {"-- note\nINSERT INTO A VALUES (1);", false},
        {"-- note; here\nCOMMIT", false},
        {"- not a comment", false},
        {"INSRT INTO A VALUES (1);", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(holdsOnlyComments(c.text, ";"), c.onlyComments) << c.text;
    EXPECT_TRUE(holdsOnlyComments("-- x\n^ ^", "^"));
    EXPECT_FALSE(holdsOnlyComments("-- x\n;", "^"));
}

// The argument is whatever follows SET TERM, trimmed of blanks and line breaks, with no blank
// needed before it; nothing after it gives an empty string.
TEST(SetTermArgument, IsTheRestWithoutBlanks) {
    EXPECT_EQ(setTermArgument("SET TERM ^ "), "^");
    EXPECT_EQ(setTermArgument("set term\n!!"), "!!");
    EXPECT_EQ(setTermArgument("SET TERM^"), "^");
    EXPECT_EQ(setTermArgument("SET TERM  "), "");
}

// Gives at most the asked number of words, upper-cased, stopping at a symbol: "select*from x"
// asked for 3 gives only SELECT, and "-- x" gives none.
TEST(FirstWords, UpperCasedAndStopAtSymbols) {
    EXPECT_EQ(firstWords("set sql dialect 3", 4),
              (std::vector<std::string>{"SET", "SQL", "DIALECT", "3"}));
    EXPECT_EQ(firstWords("select*from x", 3), (std::vector<std::string>{"SELECT"}));
    EXPECT_TRUE(firstWords("-- x", 2).empty());
}

}  // namespace
}  // namespace mirvaly

namespace mirvaly {
namespace {

// CR LF, a lone LF and a lone CR each end a line, with no regard for quotes. A final break adds no
// empty line, so "\n\r\n\r" gives three empty lines, and empty input gives none.
TEST(ScriptLines, EndAtCrLfOrCrLf) {
    using L = std::vector<std::string>;
    EXPECT_EQ(scriptLines("a;\r\nb 'x\r\ny';\nc\rd\r\n"), (L{"a;", "b 'x", "y';", "c", "d"}));
    EXPECT_EQ(scriptLines("\n\r\n\r"), (L{"", "", ""}));
    EXPECT_EQ(scriptLines("last"), (L{"last"}));
    EXPECT_TRUE(scriptLines("").empty());
}

}  // namespace
}  // namespace mirvaly
