/*
 * Checks that sqlTextLiteral wraps text in single quotes, doubling each quote inside and keeping
 * every other byte. It also checks that the sql_words scanner reads such literals back:
 * sqlQuotedEnd gives the index just past the closing quote, or npos when none comes.
 */
#include "store/sql_text.h"

#include <gtest/gtest.h>

#include <string>

#include "store/sql_words.h"

namespace mirvaly {
namespace {

TEST(SqlTextLiteral, DoublesQuotesAndKeepsEveryOtherByte) {
    EXPECT_EQ(sqlTextLiteral("it's"), "'it''s'");
    EXPECT_EQ(sqlTextLiteral(""), "''");
    EXPECT_EQ(sqlTextLiteral("\"a;b\""), "'\"a;b\"'");
    // Quotes inside stay data: each is doubled, so the result is still a single literal.
    EXPECT_EQ(sqlTextLiteral("15.03.2024' or ''='"), "'15.03.2024'' or ''''='''");
    EXPECT_EQ(sqlTextLiteral(std::string("a\0\xFF", 3)), std::string("'a\0\xFF'", 5));
}

// The quoted text read back is the text written, whatever it holds.
TEST(SqlTextLiteral, ReadsBackThroughTheScanner) {
    for (const std::string text : {"", "'", "''", "a'b''c", "x\"y", "end'"}) {
        SCOPED_TRACE(text);
        const std::string literal = sqlTextLiteral(text);
        // The end equals the size only when the scanner takes the literal's last quote as the
        // closing one.
        EXPECT_EQ(sqlQuotedEnd(literal, 0), literal.size());
        EXPECT_EQ(sqlQuotedContent(literal, 0), text);
    }
}

TEST(SqlWords, QuotedTextThatIsNotClosedRunsToTheEnd) {
    struct Case {
        std::string text;
        size_t end;
        std::string content;
    };
    const Case cases[] = {
        {"'abc", std::string::npos, "abc"},
        {"'ab''", std::string::npos, "ab'"},
        {"\"id\" rest", 4, "id"},
        {"'a\"b' x", 5, "a\"b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sqlQuotedEnd(c.text, 0), c.end);
        EXPECT_EQ(sqlQuotedContent(c.text, 0), c.content);
    }
}

TEST(SqlWords, KeywordsIgnoreAsciiCaseOnly) {
    EXPECT_TRUE(isSqlKeyword("vAlUeS", "VALUES"));
    EXPECT_FALSE(isSqlKeyword("VALUE", "VALUES"));
    EXPECT_EQ(sqlUpper("insert_$1"), "INSERT_$1");
    EXPECT_EQ(sqlWordEnd("SET TERM ^", 0), 3u);
    // A word ending at its start index is empty: ( is not a word character.
    EXPECT_EQ(sqlWordEnd("(x", 0), 0u);
}

}  // namespace
}  // namespace mirvaly
