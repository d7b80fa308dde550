/*
 * Applies a list of replacement rules, one PatternRule per rule, either to the cells of one grid
 * column or to the text view's lines joined into one CR LF subject. The table path picks the
 * column with autoReplaceTargetColumn and runs rules in the outer loop and rows in the inner one,
 * so every row sees rule one before any row sees rule two. The text path runs the clean-up pass,
 * joins the lines, applies each rule to the joined subject, and splits the result back into lines.
 * A rule that only ever deletes is applied line by line instead.
 */
#include "textproc/auto_replace.h"

#include "textproc/pattern_engine.h"

namespace mirvaly {
namespace {

bool isColumn(int column) {
    return column >= 0 && column < kGridColumnCount;
}

// Length of the line end at `pos` (CR LF, CR or LF), 0 when there is none.
size_t lineEndAt(std::string_view text, size_t pos) {
    if (text[pos] == '\n')
        return 1;
    if (text[pos] != '\r')
        return 0;
    // At pos 1 of "a\r\nb" this gives 2. A CR that is the last byte gives 1, without reading past
    // the end.
    return pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
}

// True when the replacement expands to "Del" for every match: it refers to
// no capture slot, and the engine, given a match, empties the subject.
bool deletesWholeSubject(const ReplacementRule& rule) {
    const std::string& r = rule.replacement;
    // A slot escape "^1" to "^9" puts captured text into the expansion, so the result can differ
    // from match to match. Such a rule is never treated as a line deleter.
    for (size_t i = 0; i + 1 < r.size(); ++i)
        if (r[i] == '^' && r[i + 1] >= '1' && r[i + 1] <= '9')
            return false;
    // The probe has one match, "x", followed by "y". An expansion of "Del" empties the whole
    // output, while any other expansion, "No" included, leaves at least "y" behind.
    std::string probe = "xy";
    ReplaceByPattern(probe, "x", r);
    return probe.empty();
}

// A "Del" rule in the text: each line with its line end is a subject of its
// own, and the lines the rule empties go.
void deleteMatchingLines(std::string& subject, const PatternRule& rule) {
    std::string kept;
    kept.reserve(subject.size());
    std::string scratch;
    const std::string_view text = subject;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = begin;
        while (end < text.size() && lineEndAt(text, end) == 0)
            ++end;
        // The line end stays with its line, so a kept line goes back unchanged and a "^p" pattern
        // can match it. A last line without a line end gets none.
        if (end < text.size())
            end += lineEndAt(text, end);
        const std::string_view line = text.substr(begin, end - begin);
        // A line is dropped only when the rule matched it and left nothing. For example, with
        // "ab\r\n" and "cd\r\n", pattern "a" and "Del", only "cd\r\n" is kept.
        if (!rule.rewrite(line, scratch) || !scratch.empty())
            kept += line;
        begin = end;
    }
    subject = std::move(kept);
}

}  // namespace

bool appendClosingPeriod(std::string& cell) {
    if (cell.empty())
        return false;
    const char last = cell.back();
    if (last == '.' || last == '!' || last == '?' || last == ' ')
        return false;
    cell += '.';
    return true;
}

void applyRulesToColumn(GridRows& rows, int column, const ReplacementRules& rules) {
    if (!isColumn(column))
        return;
    for (const ReplacementRule& r : rules) {
        // The rule is compiled once and reused for every row.
        const PatternRule rule(r.pattern, r.replacement);
        for (GridRow& row : rows)
            rule.apply(row[column]);
    }
}

int autoReplaceTargetColumn(int currentColumn) {
    // A column left of the full title, or an invalid one such as -1, gives kColFullTitle. Only
    // columns to the right of the full title are kept.
    return isColumn(currentColumn) && currentColumn > kColFullTitle ? currentColumn : kColFullTitle;
}

void autoReplaceTable(GridRows& rows, int currentColumn, const ReplacementRules& rules) {
    const int column = autoReplaceTargetColumn(currentColumn);
    // Other target columns go through applyRulesToColumn, so they never get periods.
    if (column != kColFullTitle) {
        applyRulesToColumn(rows, column, rules);
        return;
    }
    for (const ReplacementRule& r : rules) {
        const PatternRule rule(r.pattern, r.replacement);
        for (GridRow& row : rows) {
            rule.apply(row[column]);
            // The period is added after each rule rather than once at the end, so the next rule
            // sees it. appendClosingPeriod refuses a cell that already ends in '.', so consecutive
            // passes add no second period.
            appendClosingPeriod(row[column]);
        }
    }
}

std::vector<std::string> cleanLinesForReplacement(const std::vector<std::string>& lines,
                                                  const LineCleanup& cleanUp) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const std::string& line : lines) {
        // Lines of 0 or 1 bytes are dropped on their original length, before cleanUp runs.
        if (line.size() < 2)
            continue;
        out.push_back(cleanUp ? cleanUp(line) : line);
    }
    return out;
}

std::string joinLinesCrLf(const std::vector<std::string>& lines) {
    size_t size = 0;
    // The 2 counts the CR LF appended to each line, so the reserve is exact.
    for (const std::string& line : lines)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::vector<std::string> splitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t begin = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t end = lineEndAt(text, i);
        if (end == 0) {
            ++i;
            continue;
        }
        // The line end is left out of the line. "a\r\r\nb" gives "a", "" and "b".
        lines.emplace_back(text.substr(begin, i - begin));
        i += end;
        begin = i;
    }
    if (begin < text.size())
        lines.emplace_back(text.substr(begin));
    return lines;
}

std::vector<std::string> autoReplaceText(const std::vector<std::string>& lines,
                                         const ReplacementRules& rules,
                                         const LineCleanup& cleanUp) {
    // Every line, the last one too, ends with CR LF, so "^p" can match after the final line.
    std::string subject = joinLinesCrLf(cleanLinesForReplacement(lines, cleanUp));
    for (const ReplacementRule& r : rules) {
        const PatternRule rule(r.pattern, r.replacement);
        if (deletesWholeSubject(r))
            deleteMatchingLines(subject, rule);
        else
            rule.apply(subject);
    }
    return splitTextLines(subject);
}

}  // namespace mirvaly
