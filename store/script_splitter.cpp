/*
 * Cuts a script's text into statements with ScriptSplitter, which keeps a read position, a 1-based
 * line counter and the current terminator across calls to next(). Each call skips leading blanks
 * and block comments, scans to the terminator while stepping over quoted strings and block
 * comments, classifies the text by its first words, and applies SET TERM at once so later
 * statements are cut with the new terminator. Statements are views into the original script, not
 * copies. The free functions read first words and SET TERM arguments, split text into lines and
 * tell whether a script's tail holds only remarks.
 */
#include "store/script_splitter.h"

#include <algorithm>

#include "common/text.h"
#include "store/sql_words.h"

namespace mirvaly {

// Example: "set sql dialect 3" with count 4 gives SET, SQL, DIALECT, 3. The callback returns false
// once `count` words are held, which ends the walk.
std::vector<std::string> firstWords(std::string_view text, size_t count) {
    std::vector<std::string> words;
    if (count == 0)
        return words;
    forEachLeadingWord(text, [&](std::string_view w, size_t) {
        words.push_back(sqlUpper(w));
        return words.size() < count;
    });
    return words;
}

StatementKind classifyStatement(std::string_view text) {
    // The first three words as they stand, compared without regard to case:
    // a script's thousands of INSERTs are classified without a copy.
    std::string_view w[3];
    size_t count = 0;
    // The callback returns false when the third word is stored, so `w` never takes a fourth.
    // Example: "insert into T values" keeps insert, into and T.
    forEachLeadingWord(text, [&](std::string_view word, size_t) {
        w[count++] = word;
        return count < 3;
    });
    auto is = [&](size_t i, std::string_view keyword) {
        return i < count && isSqlKeyword(w[i], keyword);
    };
    // Every other CREATE, such as TABLE, INDEX, GENERATOR or TRIGGER, is a definition.
    if (is(0, "CREATE"))
        return (is(1, "DATABASE") || is(1, "SCHEMA")) ? StatementKind::CreateDatabase
                                                      : StatementKind::Definition;
    if (is(0, "INSERT") || is(0, "UPDATE") || is(0, "DELETE") || is(0, "SELECT") ||
        is(0, "EXECUTE"))
        return StatementKind::Data;
    if (is(0, "ALTER") || is(0, "DROP") || is(0, "DECLARE") || is(0, "GRANT") || is(0, "REVOKE"))
        return StatementKind::Definition;
    if (is(0, "COMMIT"))
        return StatementKind::Commit;
    if (is(0, "ROLLBACK"))
        return StatementKind::Rollback;
    if (is(0, "SET")) {
        if (is(1, "GENERATOR"))
            return StatementKind::Definition;
        // A SET TERM with nothing after it counts as unrecognised, so an empty terminator is never
        // set and the runner stops there.
        if (is(1, "TERM"))
            return setTermArgument(text).empty() ? StatementKind::Unrecognised
                                                 : StatementKind::SetTerm;
        if (is(1, "SQL") && is(2, "DIALECT"))
            return StatementKind::SetDialect;
        if (is(1, "AUTODDL") || is(1, "NAMES") || is(1, "STATISTICS"))
            return StatementKind::Option;
    }
    return StatementKind::Unrecognised;
}

// The walk stops at the second word, TERM, and records where it ends; the rest, trimmed, is the
// new terminator. Example: "SET TERM ^ " gives "^". "SET" alone leaves afterTerm at npos and gives
// an empty view.
std::string_view setTermArgument(std::string_view text) {
    size_t afterTerm = std::string_view::npos;
    int n = 0;
    forEachLeadingWord(text, [&](std::string_view, size_t end) {
        if (++n < 2)
            return true;
        afterTerm = end;
        return false;
    });
    if (afterTerm == std::string_view::npos)
        return {};
    return trimmed(text.substr(afterTerm));
}

ScriptSplitter::ScriptSplitter(std::string_view script) : m_script(script) {}

// Counts the line breaks over the stretch skipped, so m_line keeps pace with m_pos; `to` must not
// lie before m_pos.
void ScriptSplitter::advance(size_t to) {
    m_line += static_cast<int>(std::count(m_script.begin() + m_pos, m_script.begin() + to, '\n'));
    m_pos = to;
}

void ScriptSplitter::skipBlanksAndComments() {
    // Loops because comments may follow one another; an unclosed block comment swallows the rest
    // of the script.
    for (;;) {
        size_t i = m_pos;
        while (i < m_script.size() && isBlank(m_script[i]))
            ++i;
        if (m_script.compare(i, 2, "/*") == 0) {
            size_t close = m_script.find("*/", i + 2);
            advance(close == std::string_view::npos ? m_script.size() : close + 2);
            continue;
        }
        advance(i);
        return;
    }
}

bool ScriptSplitter::next(ScriptStatement& out) {
    for (;;) {
        skipBlanksAndComments();
        if (m_pos >= m_script.size())
            return false;
        const size_t start = m_pos;
        // A view of m_terminator, which changes only at the end of this call, after the statement
        // is cut.
        const std::string_view term = m_terminator;
        size_t i = start;
        // Both stay at the script's end when no terminator is met: the rest of the text is one
        // last statement.
        size_t end = m_script.size();  // where the statement's text ends
        size_t resume = end;           // where the next one is looked for
        size_t openString = std::string_view::npos;
        while (i < m_script.size()) {
            char c = m_script[i];
            // An unclosed quote records where it opened and jumps to the end, so no terminator
            // after it is seen.
            if (c == '\'' || c == '"') {
                const size_t close = sqlQuotedEnd(m_script, i);
                if (close == std::string_view::npos)
                    openString = i;
                i = close == std::string_view::npos ? m_script.size() : close;
            } else if (c == '/' && i + 1 < m_script.size() && m_script[i + 1] == '*') {
                size_t close = m_script.find("*/", i + 2);
                i = close == std::string_view::npos ? m_script.size() : close + 2;
            } else if (c == term[0] && m_script.compare(i, term.size(), term) == 0) {
                end = i;
                resume = i + term.size();
                break;
            } else {
                ++i;
            }
        }
        const bool terminated = end != m_script.size();
        std::string_view text = m_script.substr(start, end - start);
        // Only trailing blanks need cutting; leading ones were skipped before `start`.
        while (!text.empty() && isBlank(text.back()))
            text.remove_suffix(1);
        out.line = m_line;
        out.openStringLine =
            openString == std::string_view::npos
                ? 0
                : m_line + static_cast<int>(std::count(m_script.begin() + start,
                                                       m_script.begin() + openString, '\n'));
        // An empty terminator marks a statement ended by the script's end.
        out.terminator = terminated ? m_terminator : std::string();
        // Moves past the terminator before the emptiness check, so ";;" consumes both terminators
        // and skips the empty statement between them.
        advance(resume);
        if (text.empty())
            continue;  // an empty statement: two terminators in a row
        out.text = text;
        out.kind = classifyStatement(text);
        // Applied now, so the very next call cuts with the new terminator.
        if (out.kind == StatementKind::SetTerm)
            m_terminator = std::string(setTermArgument(text));
        return true;
    }
}

// Example: "-- done\n;" with terminator ";" gives true; "-- done\nX" gives false. A line comment
// ends at CR or LF. An empty terminator is never compared, since an empty match would not move `i`
// forward.
bool holdsOnlyComments(std::string_view text, std::string_view terminator) {
    size_t i = 0;
    while (i < text.size()) {
        if (isBlank(text[i])) {
            ++i;
        } else if (text.compare(i, 2, "/*") == 0) {
            const size_t close = text.find("*/", i + 2);
            i = close == std::string_view::npos ? text.size() : close + 2;
        } else if (text.compare(i, 2, "--") == 0) {
            const size_t lineEnd = text.find_first_of("\r\n", i);
            i = lineEnd == std::string_view::npos ? text.size() : lineEnd;
        } else if (!terminator.empty() && text.compare(i, terminator.size(), terminator) == 0) {
            i += terminator.size();
        } else {
            return false;
        }
    }
    return true;
}

// Example: "a\r\nb\rc\n" gives a, b and c; a trailing break adds no empty line, while "a\n\nb"
// keeps the empty middle one. Empty text gives no lines.
std::vector<std::string> scriptLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        lines.emplace_back(text.substr(start, end - start));
        if (end == text.size())
            break;
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

// Each statement is copied, but its text still points into `script`, which must outlive the
// vector.
std::vector<ScriptStatement> splitScript(std::string_view script) {
    std::vector<ScriptStatement> all;
    ScriptSplitter splitter(script);
    ScriptStatement st;
    while (splitter.next(st))
        all.push_back(st);
    return all;
}

}  // namespace mirvaly
