/*
 * Checks ReplaceByPattern and PatternRule against the slow reference rendering from
 * naive_pattern.h. Each table case runs its subject through both and expects both to give the
 * written result, so one entry fixes the behaviour of both. Random rules compare the one-pass
 * rewrite, done in place and streamed to a TextSink, with the reference. A long subject checks
 * that the streamed pieces join into the text apply() produces. The tables cover literals, the
 * escape classes, the span to the line end, patterns that can never match, the Del and No
 * replacements, and how the replacement expands.
 */
#include "textproc/pattern_engine.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/codec.h"
#include "tests/textproc/naive_pattern.h"

using namespace std::string_literals;

namespace mirvaly {
namespace {

// One table row; the name labels failures.
struct Case {
    const char* name;
    std::string subject;
    std::string pattern;
    std::string replacement;
    std::string expected;
};

// Works on a copy, so the case's subject stays intact for the reference run.
std::string applied(const Case& c) {
    std::string s = c.subject;
    ReplaceByPattern(s, c.pattern, c.replacement);
    return s;
}

void expectAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(applied(c), c.expected) << c.name;
        // The slow literal rendering agrees on every case as well.
        std::string slow = c.subject;
        test::naiveReplaceByPattern(slow, c.pattern, c.replacement);
        EXPECT_EQ(slow, c.expected) << c.name << " (literal rendering)";
    }
}

TEST(PatternEngine, LiteralsAndWhereTheNextAttemptStarts) {
    // After a replacement the search resumes past the inserted text: "aaa" with "a" to "aa" gives
    // six a's instead of looping. In "aab", the attempt at 0 fails "ab", so the next starts at 1,
    // where "ab" becomes "a", giving "aa".
    expectAll({
        {"empty subject", "", "a", "b", ""},
        {"pair replaced twice", "abab", "ab", "X", "XX"},
        {"inserted text not searched again", "aaa", "a", "aa", "aaaaaa"},
        {"search goes on after the insert", "ab", "b", "bb", "abb"},
        {"match at the last byte", "xa", "a", "Y", "xY"},
        {"pattern longer than the rest", "ab", "abc", "X", "ab"},
        {"case-sensitive", cp("х/ф"), cp("Х/ф"), "X", cp("х/ф")},
        {"zero bytes are ordinary", "a\0b\0"s, "\0"s, "Z", "aZbZ"},
        {"no match leaves the subject", "abc", "x", "Y", "abc"},
        {"a failed start moves on by one", "aab", "ab", "a", "aa"},
    });
}

TEST(PatternEngine, EscapesAndTheirClasses) {
    // Going by the cases: "^#" is a digit, "^S" a capital letter, "^s" a small letter, "^*" any
    // byte above 32, "^p" one CR or LF, and "^t" a TAB. Only class escapes other than ^p and ^t
    // fill the numbered slots, so "^p^t^*" puts "x" in slot 1. Ten "^*" need ten such bytes; slot
    // 10 is never stored, so with "abcdefghij", ^9 is "i" and ^1 is "a".
    expectAll({
        {"times", cp("с 10:30 до 12:00"), "^#^#:^#^#", "^1^2.^3^4", cp("с 10.30 до 12.00")},
        {"capital then small swapped", cp("Война и Мир"), "^S^s", "^2^1", cp("оВйна и иМр")},
        {"^* never a space", "a b", "^*^*", "X", "a b"},
        {"^* one by one", "a b", "^*", "X", "X X"},
        {"^* above 32 only", "\x00\x20\x21\x7f\xff"s, "^*", "X", "\x00\x20XXX"s},
        {"Yo is in neither letter class", cp("ЁжёЖ"), "^S", "X", cp("ЁжёX")},
        {"small Yo is not small", cp("ёж"), "^s", "X", cp("ёX")},
        {"^p matches CR and LF apart", "a\r\nb", "^p", "X", "aXXb"},
        {"^p^p matches the pair", "a\r\nb", "^p^p", "X", "aXb"},
        {"^p and ^t capture nothing", "\n\tx", "^p^t^*", "[^1]", "[x]"},
        {"tenth capture must match", "abcdefghi ", "^*^*^*^*^*^*^*^*^*^*", "X", "abcdefghi "},
        {"tenth capture is not recorded", "abcdefghij", "^*^*^*^*^*^*^*^*^*^*", "[^9^1]", "[ia]"},
        {"slot beyond the captures is empty", "ab12", "^#^#", "[^5]", "ab[]"},
    });
}

TEST(PatternEngine, SpanToTheLineEnd) {
    // "^~" spans up to a CR or LF, or, with neither ahead, stops one byte before the end: "Х/ф
    // Война" captures "Войн" and keeps "а". An empty match is replaced and the search then steps
    // past its byte, so "a" gives "Xa".
    expectAll({
        {"cell: stops before the last byte", cp("Х/ф Война"), cp("Х/ф ^~"), "[^1]", cp("[Войн]а")},
        {"text: stops before CR", cp("Х/ф Война\r\nМир"), cp("Х/ф ^~"), "[^1]",
         cp("[Война]\r\nМир")},
        {"stops before a lone LF", "x ab\ncd", "x ^~", "[^1]", "[ab]\ncd"},
        {"period at the end of a cell", cp("Конец фильма."), "^~.", "[^1]", cp("[Конец фильма]")},
        {"spans the rest but the last byte", "x1 x2", "x^~", "y", "y2"},
        {"element after the end fails", "ab", "b^~", "X", "ab"},
        {"span may be empty before CR", "a\r\n", "a^~^p", "[^1]", "[]\n"},
        {"empty match steps past its byte", "a", "^~", "X", "Xa"},
        {"empty matches at each line end", "ab\r\ncd", "^~", "X", "XX\rX\nXXd"},
        {"empty expansion of an empty match", "abc", "^~", "", "c"},
    });
}

TEST(PatternEngine, PatternsThatNeverMatch) {
    // A single bad element makes the whole pattern fail, even when the rest would match ("a^qb" on
    // "ab").
    expectAll({
        {"empty pattern", "abc", "", "X", "abc"},
        {"unknown escape letter", "a^xb", "^x", "Y", "a^xb"},
        {"double caret", "a^^b", "^^", "Y", "a^^b"},
        {"double caret after a literal", "ab", "a^^", "Y", "ab"},
        {"bad pair anywhere", "ab", "a^qb", "Y", "ab"},
        {"lone caret at the end", "a^", "a^", "X", "a^"},
        {"lone caret alone", "^", "^", "X", "^"},
    });
}

TEST(PatternEngine, SpecialValues) {
    // When the expanded replacement is exactly "Del", the whole subject is emptied, even when
    // "Del" is assembled from ^1 = "D". When it is "No", the match is left: for "Mab", ^* on "M"
    // gives "Mo", which is kept, while "a" and "b" become "ao" and "bo".
    expectAll({
        {"Del empties on any match", "abc", "b", "Del", ""},
        {"Del without a match", "abc", "x", "Del", "abc"},
        {"Del built by the expansion", "Dx", "^*x", "^1el", ""},
        {"Del after an empty escape", "abc", "b", "D^0el", ""},
        {"almost Del", "Ax", "^*x", "^1el", "Ael"},
        {"Del is case-sensitive", "abc", "b", "del", "adelc"},
        {"No leaves the match", "abcabc", "b", "No", "abcabc"},
        // After "No" the next attempt is two bytes on, so the "a" is never tried.
        {"No skips the next byte", "NaN", "^*", "^1o", "NaN"},
        {"No only for some matches", "Mab", "^*", "^1o", "Moaobo"},
    });
}

TEST(PatternEngine, ReplacementExpansion) {
    const std::string a300(300, 'a');
    // The byte after an empty expansion is copied as it is and never starts an escape, so "^0^t"
    // gives "^t". A captured text is expanded again from its second byte: in "Z[a^1]", ^2 is
    // "a^1", which expands to "aZ". After an escape, the tail is kept to 255 bytes: the 300 a's
    // after "^1" lose 45.
    expectAll({
        {"^p is a lone LF", "a;b", ";", "^p", "a\nb"},
        {"^t is a TAB", "a;b", ";", "^t", "a\tb"},
        {"^0 is nothing", "a;b", ";", "[^0]", "a[]b"},
        {"trailing caret stays", "x", "x", "a^", "a^"},
        {"unknown escape stays", "x", "x", "^q", "^q"},
        {"double caret stays, next escape expands", "x", "x", "^^p", "^\n"},
        {"after an empty expansion one byte is skipped", "x", "^*", "^0^1", "^1"},
        {"skipped byte is not an escape start", "x", "x", "^0^t", "^t"},
        {"plain bytes after an empty expansion", "x", "x", "a^0bc", "abc"},
        {"capture scanned from its second byte", "[a^t]", "[^~]", "<^1>", "<a\t>"},
        {"capture's first byte is not examined", "[^tx]", "[^~]", "^1", "^tx"},
        {"capture naming another slot", "Z[a^1]", "^*[^~]", "^2", "aZ"},
        {"single-byte capture of a caret", "^t", "^*", "^1", "^t"},
        {"tail after an escape cut to 255", "x", "^*", "^1" + a300, "x" + a300.substr(45)},
        {"no escape, nothing cut", "x", "x", a300, a300},
        {"short tail after a late escape", "x", "^*", a300 + "^1bb", a300 + "xbb"},
    });
}

// A capture that names its own slot would expand without end; the expansion
// stops inserting slots after 256 insertions and keeps the rest as written.
TEST(PatternEngine, SelfReferringCaptureTerminates) {
    // Each insertion of "x^1" adds one x, so 256 insertions leave 256 x's followed by the
    // unexpanded "^1".
    expectAll({{"x^1 in its own slot", "[x^1]", "[^~]", "^1", std::string(256, 'x') + "^1"}});
}

// Collects what a rewrite hands on, piece by piece.
struct CollectingSink : TextSink {
    std::string text;
    // Counting pieces lets the streaming test show that the output went out in more than one
    // write.
    int pieces = 0;
    void write(std::string_view piece) override {
        text += piece;
        ++pieces;
    }
};

// The one-pass rewrite, into a string and to a sink, against the
// rebuild-per-match rendering over random rules and subjects from a small
// alphabet that makes matches frequent.
void expectAgreementOnRandomRules(unsigned seed, int rounds, size_t maxLength) {
    std::mt19937 rng(seed);
    // The alphabet holds caret, digits, CR, LF, TAB, space, period, colon and four high bytes, so
    // the escape classes both match and fail often.
    const std::string subjectBytes = "ab^1\r\n \t.:09\xC0\xE0\xA8\xB8";
    // "^~" appears twice, so it is drawn twice as often as any other element.
    const std::vector<std::string> elements = {"a",  "b",  ".",  "^*", "^S", "^s", "^#",
                                               "^p", "^t", "^~", "^~", "\r", " "};
    const std::vector<std::string> pieces = {"a",  "^1", "^2", "^3",  "^0", "^p",
                                             "^t", "^",  "No", "Del", "^9", "x"};
    // Uniform over 0 to n-1; every list here is non-empty, so n is never 0, and a subject is 0 to
    // maxLength-1 bytes long.
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    for (int round = 0; round < rounds; ++round) {
        std::string subject, pattern, replacement;
        for (size_t i = pick(maxLength); i > 0; --i)
            subject += subjectBytes[pick(subjectBytes.size())];
        // A pattern has 1 to 4 elements and so is never empty; a replacement has 0 to 3 pieces and
        // may be empty.
        for (size_t i = 1 + pick(4); i > 0; --i)
            pattern += elements[pick(elements.size())];
        for (size_t i = pick(4); i > 0; --i)
            replacement += pieces[pick(pieces.size())];
        std::string fast = subject, slow = subject;
        ReplaceByPattern(fast, pattern, replacement);
        test::naiveReplaceByPattern(slow, pattern, replacement);
        ASSERT_EQ(fast, slow) << "subject '" << subject << "' pattern '" << pattern
                              << "' replacement '" << replacement << "'";
        CollectingSink sink;
        PatternRule(pattern, replacement).rewriteTo(subject, sink);
        ASSERT_EQ(sink.text, slow) << "to a sink: subject '" << subject << "' pattern '" << pattern
                                   << "' replacement '" << replacement << "'";
    }
}

TEST(PatternEngine, OnePassAgreesWithRebuildingPerMatch) {
    // A fixed seed makes any failure repeat; subjects stay under 40 bytes.
    expectAgreementOnRandomRules(20261211, 20000, 40);
}

// Long enough subjects are searched a block of 64 positions at a time, and a
// byte a line or more away through memchr: matches then sit on the blocks'
// edges and in the last bytes, which are searched one by one.
TEST(PatternEngine, BlockSearchAgreesWithRebuildingPerMatch) {
    // Subjects of up to 399 bytes are long enough to reach the block search.
    expectAgreementOnRandomRules(3101, 4000, 400);
}

// Handed to a sink, a long rewrite goes out in pieces; joined they give the
// text apply() gives: with matches on both sides of every piece's edge, with
// a stretch without matches longer than a piece, with no match at all, and
// with a "Del" at the very end that takes back all before it.
TEST(PatternEngine, RewriteToASinkGivesTheSameText) {
    std::string listing;
    // 40000 nine-byte lines with hours 10 to 23 and minutes 10 to 59, so every line holds one
    // time.
    for (int i = 0; i < 40000; ++i)
        listing += std::to_string(10 + i % 14) + ":" + std::to_string(10 + i % 50) + " x\r\n";
    // The 300000 'y' bytes form a stretch without matches longer than a piece, and the final "Z"
    // is the only match for the Del rule.
    const std::string subject = listing + std::string(300000, 'y') + listing + "Z";
    const std::vector<std::pair<std::string, std::string>> rules = {
        {"^#^#:^#^#", "^1^2.^3^4"}, {"^#^#:^#^#", "[^1^2^3^4^4]"}, {"q", "r"}, {"Z", "Del"}};
    for (const auto& [pattern, replacement] : rules) {
        const PatternRule rule(pattern, replacement);
        std::string expected = subject;
        rule.apply(expected);
        CollectingSink sink;
        rule.rewriteTo(subject, sink);
        EXPECT_EQ(sink.text, expected) << pattern << " -> " << replacement;
    }
    CollectingSink sink;
    PatternRule("^#^#:^#^#", "^1^2.^3^4").rewriteTo(subject, sink);
    // More than four pieces shows that the rewrite really streams rather than writing once at the
    // end.
    EXPECT_GT(sink.pieces, 4);
}

TEST(PatternEngine, CompiledRuleAppliesToManySubjects) {
    const PatternRule rule("^#^#:^#^#", "^1^2.^3^4");
    EXPECT_TRUE(rule.canMatch());
    std::string a = "07:15", b = "x 23:59 y", c = "none";
    rule.apply(a);
    rule.apply(b);
    rule.apply(c);
    EXPECT_EQ(a, "07.15");
    EXPECT_EQ(b, "x 23.59 y");
    EXPECT_EQ(c, "none");
    // A trailing caret or an empty pattern gives a rule that can never match, as in
    // PatternsThatNeverMatch.
    EXPECT_FALSE(PatternRule("a^", "x").canMatch());
    EXPECT_FALSE(PatternRule("", "x").canMatch());
}

}  // namespace
}  // namespace mirvaly
