/*
 * Turns an INSERT whose top-level VALUES list holds plain literals into a shape with a "?" for
 * each literal, plus the literals as values. Statements differing only in literals then share one
 * shape. bindInsertLiterals refuses comments and existing markers, finds the list with
 * openingOfValues, splits it with splitList and tries literalValue on each element. Elements that
 * are no literal stay in the shape as written.
 */
#include "store/literal_binding.h"

#include <charconv>

#include "common/text.h"
#include "store/sql_words.h"

namespace mirvaly {

namespace {

constexpr size_t kMaxTextLiteral = 32765;  // what a VARCHAR parameter holds
// Eighteen digits stay below BIGINT's largest value, so any such digit string converts without
// overflow.
constexpr size_t kMaxDigits = 18;          // fits a BIGINT

// Where the top-level VALUES list opens: the "(" after the word VALUES.
size_t openingOfValues(std::string_view s) {
    size_t i = 0;
    int depth = 0;
    while (i < s.size()) {
        char c = s[i];
        // Quoted texts and identifiers are skipped whole, so a word or parenthesis inside them is
        // not seen. An unclosed quote means no list.
        if (c == '\'' || c == '"') {
            i = sqlQuotedEnd(s, i);
            if (i == std::string_view::npos)
                return i;
        } else if (c == '(' || c == ')') {
            depth += c == '(' ? 1 : -1;
            ++i;
        } else if (isSqlWordChar(c)) {
            const size_t start = i;
            i = sqlWordEnd(s, i);
            // Only a VALUES outside any parentheses counts, and only when "(" is the next
            // non-blank character.
            if (depth == 0 && isSqlKeyword(s.substr(start, i - start), "VALUES")) {
                while (i < s.size() && isBlank(s[i]))
                    ++i;
                return i < s.size() && s[i] == '(' ? i : std::string_view::npos;
            }
        } else {
            ++i;
        }
    }
    return std::string_view::npos;
}

struct Element {
    size_t begin, end;  // trimmed span in the statement
};

// Splits the list whose "(" is at `open` into its elements; false when the
// list is not closed or anything but blanks follows it.
bool splitList(std::string_view s, size_t open, std::vector<Element>& elements) {
    size_t i = open + 1, start = i;
    int depth = 0;
    auto add = [&](size_t end) {
        size_t b = start, e = end;
        while (b < e && isBlank(s[b]))
            ++b;
        while (e > b && isBlank(s[e - 1]))
            --e;
        elements.push_back({b, e});
    };
    while (i < s.size()) {
        char c = s[i];
        if (c == '\'' || c == '"') {
            i = sqlQuotedEnd(s, i);
            if (i == std::string_view::npos)
                return false;
            continue;
        }
        if (c == '(') {
            ++depth;
        } else if (c == ')' && depth > 0) {
            --depth;
        } else if (c == ')') {
            add(i);
            return trimmed(s.substr(i + 1)).empty();
        } else if (c == ',' && depth == 0) {
            add(i);
            start = i + 1;
        }
        ++i;
    }
    return false;
}

std::optional<Value> literalValue(std::string_view e) {
    // A quoted literal must span the whole element, so 'a' || 'b' is not taken; its text must fit
    // a VARCHAR parameter.
    if (e.size() >= 2 && e.front() == '\'' && sqlQuotedEnd(e, 0) == e.size()) {
        std::string text = sqlQuotedContent(e, 0);
        if (text.size() > kMaxTextLiteral)
            return std::nullopt;
        return Value::text(std::move(text));
    }
    // Only unsigned digit strings are integers: -5, 1.5 or 1e3 stay in the shape as written.
    if (!e.empty() && e.size() <= kMaxDigits) {
        for (char c : e)
            if (!isDigit(c))
                return std::nullopt;
        int64_t n = 0;
        std::from_chars(e.data(), e.data() + e.size(), n);
        return Value::integer(n);
    }
    return std::nullopt;
}

// A comment, or a parameter marker of its own, outside strings.
bool hasCommentOrMarker(std::string_view s) {
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] == '\'' || s[i] == '"') {
            size_t end = sqlQuotedEnd(s, i);
            if (end == std::string_view::npos)
                return false;
            i = end - 1;
        } else if ((s[i] == '/' && s[i + 1] == '*') || (s[i] == '-' && s[i + 1] == '-') ||
                   s[i] == '?') {
            return true;
        }
    }
    // The loop stops one character short, so a "?" at the very end is checked here.
    return !s.empty() && s.back() == '?';
}

}  // namespace

std::optional<BoundStatement> bindInsertLiterals(std::string_view statement) {
    const size_t firstWordEnd = sqlWordEnd(statement, 0);
    if (!isSqlKeyword(statement.substr(0, firstWordEnd), "INSERT") || hasCommentOrMarker(statement))
        return std::nullopt;
    size_t open = openingOfValues(statement);
    if (open == std::string_view::npos)
        return std::nullopt;
    std::vector<Element> elements;
    if (!splitList(statement, open, elements))
        return std::nullopt;
    BoundStatement bound;
    size_t copied = 0;
    for (const Element& e : elements) {
        std::optional<Value> v = literalValue(statement.substr(e.begin, e.end - e.begin));
        // An element that is no literal, such as NULL or an expression, is left in place.
        if (!v)
            continue;
        // The text between literals is copied unchanged: "INSERT INTO t VALUES (1, 'x')" becomes
        // "INSERT INTO t VALUES (?, ?)" with the values 1 and 'x'.
        bound.shape.append(statement.substr(copied, e.begin - copied));
        bound.shape += '?';
        copied = e.end;
        bound.values.push_back(std::move(*v));
    }
    // A list with no literal gains nothing from binding and is refused.
    if (bound.values.empty())
        return std::nullopt;
    bound.shape.append(statement.substr(copied));
    return bound;
}

}  // namespace mirvaly
