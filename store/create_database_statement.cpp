/*
 * Turns the text of a CREATE DATABASE (or CREATE SCHEMA) statement into a CreateDatabaseStatement.
 * tokenize splits the text into upper-cased words, unquoted strings and one-character symbols, and
 * Reader walks those tokens; each accessor consumes a token only when it matches.
 * parseCreateDatabase needs the opening words and a quoted file name, then reads clauses until the
 * tokens run out. On failure it names the token where reading stopped, and fields already filled
 * stay filled.
 */
#include "store/create_database_statement.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "common/text.h"
#include "store/sql_words.h"

namespace mirvaly {

namespace {

// `text` is what matching compares against; `raw` is what values and error messages carry.
struct Token {
    enum class Kind { Word, Quoted, Symbol } kind;
    std::string text;  // words in upper case, quoted strings without quotes
    std::string raw;   // words as written
};

std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (isBlank(c)) {
            ++i;
        } else if (c == '\'' || c == '"') {
            std::string value = sqlQuotedContent(s, i);
            const size_t end = sqlQuotedEnd(s, i);
            // An unclosed quote takes the rest of the text, so reading ends there.
            i = end == std::string_view::npos ? s.size() : end;
            tokens.push_back({Token::Kind::Quoted, value, value});
        } else if (isSqlWordChar(c)) {
            const size_t end = sqlWordEnd(s, i);
            std::string raw(s.substr(i, end - i));
            i = end;
            tokens.push_back({Token::Kind::Word, sqlUpper(raw), raw});
        } else {
            // Any other character stands alone; a trailing ";" in "CREATE DATABASE 'a.fdb';"
            // becomes a symbol that no clause accepts, so the parse fails at ";".
            tokens.push_back({Token::Kind::Symbol, std::string(1, c), std::string(1, c)});
            ++i;
        }
    }
    return tokens;
}

class Reader {
public:
    explicit Reader(std::vector<Token> t) : m_tokens(std::move(t)) {}
    bool atEnd() const { return m_pos >= m_tokens.size(); }
    bool word(std::string_view w) {
        if (atEnd() || m_tokens[m_pos].kind != Token::Kind::Word || m_tokens[m_pos].text != w)
            return false;
        ++m_pos;
        return true;
    }
    bool symbol(char c) {
        if (atEnd() || m_tokens[m_pos].kind != Token::Kind::Symbol || m_tokens[m_pos].text[0] != c)
            return false;
        ++m_pos;
        return true;
    }
    std::optional<std::string> quoted() {
        if (atEnd() || m_tokens[m_pos].kind != Token::Kind::Quoted)
            return std::nullopt;
        return m_tokens[m_pos++].text;
    }
    // Returns `raw`, so a user or charset written as a bare word keeps its case as written.
    std::optional<std::string> quotedOrWord() {
        if (atEnd() || m_tokens[m_pos].kind == Token::Kind::Symbol)
            return std::nullopt;
        return m_tokens[m_pos++].raw;
    }
    std::optional<int> number() {
        if (atEnd() || m_tokens[m_pos].kind != Token::Kind::Word)
            return std::nullopt;
        const std::string& t = m_tokens[m_pos].text;
        int v = 0;
        // The whole token must be digits: "4096" gives 4096, while "4K" fails and stays
        // unconsumed.
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (ec != std::errc() || p != t.data() + t.size())
            return std::nullopt;
        ++m_pos;
        return v;
    }
    // Empty once every token is used, e.g. after a trailing "USER" with no value.
    std::string rest() const { return atEnd() ? std::string() : m_tokens[m_pos].raw; }

private:
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
};

// DEFAULT CHARACTER SET charset [COLLATION name], after DEFAULT.
bool readDefaultCharacterSet(Reader& r, CreateDatabaseStatement& out) {
    std::optional<std::string> value;
    if (!r.word("CHARACTER") || !r.word("SET") || !(value = r.quotedOrWord()))
        return false;
    out.options.defaultCharset = *value;
    // COLLATION is optional; without it the clause ends after the charset.
    if (!r.word("COLLATION"))
        return true;
    if (!(value = r.quotedOrWord()))
        return false;
    out.collation = *value;
    return true;
}

// One clause after the file name into `out`; false when it is unknown or
// breaks off.
bool readClause(Reader& r, CreateDatabaseStatement& out) {
    std::optional<std::string> value;
    if (r.word("USER")) {
        if (!(value = r.quotedOrWord()))
            return false;
        out.user = *value;
    } else if (r.word("PASSWORD")) {
        if (!(value = r.quotedOrWord()))
            return false;
        out.password = *value;
    } else if (r.word("ROLE")) {
        // The role is read so that the clause parses, and is then dropped.
        return r.quotedOrWord().has_value();
    } else if (r.word("PAGE_SIZE")) {
        // The "=" is optional, so "PAGE_SIZE 8192" and "PAGE_SIZE = 8192" both set 8192.
        r.symbol('=');
        const std::optional<int> n = r.number();
        if (!n)
            return false;
        out.options.pageSize = *n;
    } else if (r.word("LENGTH")) {
        r.symbol('=');
        // The length must be a number but is not kept; PAGES or PAGE may follow it.
        if (!r.number())
            return false;
        if (!r.word("PAGES"))
            r.word("PAGE");
    } else if (r.word("SET")) {
        // The SET NAMES value is read and then ignored.
        return r.word("NAMES") && r.quotedOrWord();
    } else if (r.word("DEFAULT")) {
        return readDefaultCharacterSet(r, out);
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool parseCreateDatabase(std::string_view text, CreateDatabaseStatement& out, std::string& error) {
    Reader r(tokenize(text));
    if (!r.word("CREATE") || !(r.word("DATABASE") || r.word("SCHEMA"))) {
        error = "Not a CREATE DATABASE statement.";
        return false;
    }
    // A file name written as a bare word is refused.
    auto path = r.quoted();
    if (!path) {
        error = "CREATE DATABASE needs the file name in quotes.";
        return false;
    }
    out.path = *path;
    bool complete = true;  // false when a clause breaks off or is unknown
    // Stops at the first clause that fails, leaving the reader on the token where that clause
    // stopped.
    while (!r.atEnd() && complete)
        complete = readClause(r, out);
    if (!complete || !r.atEnd()) {
        error = "Unsupported clause in CREATE DATABASE at \"" + r.rest() + "\".";
        return false;
    }
    return true;
}

}  // namespace mirvaly
