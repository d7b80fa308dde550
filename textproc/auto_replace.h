#pragma once

// Automatic replacement: a whole category of replacement rules applied in
// one step, to one column of the document grid or to the text view's lines.
// Each rule goes through the pattern engine (textproc/pattern_engine.h); the
// rules run strictly one after another, each seeing what the previous one
// left. The caller reads the category's rules from the store (in NUM order)
// and takes the undo copy; these routines only rewrite what they are given.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/grid_row.h"

namespace mirvaly {

// One replacement rule: REPL.TEXT and REPL.REPL (NULL read as empty).
struct ReplacementRule {
    std::string pattern;
    std::string replacement;
};
using ReplacementRules = std::vector<ReplacementRule>;  // in NUM order

// Appends "." to a cell that is not empty and does not end with ".", "!",
// "?" or a space. Returns whether it did.
bool appendClosingPeriod(std::string& cell);

// Every rule, in order, over the cell of `column` in every row. Rows are
// whatever the caller passes (the grid's rows below the header, the trailing
// empty row included). No periods are added. A column outside 0..6 is left
// alone.
void applyRulesToColumn(GridRows& rows, int column, const ReplacementRules& rules);

// The column the table procedure rewrites: the current cell's column, but
// never one left of the full title (kColFullTitle); a column outside 0..6
// also gives the full title.
int autoReplaceTargetColumn(int currentColumn);

// The table procedure. For each rule in order and within it for each row:
// the target column's cell is rewritten, and when the target is the full
// title, a closing period is appended to it (appendClosingPeriod), whether
// or not the rule matched. With no rules nothing changes, not even periods.
void autoReplaceTable(GridRows& rows, int currentColumn, const ReplacementRules& rules);

// What the clean-up pass of the text procedure does to each line it keeps;
// the viewer passes CleanAndShiftText(line, 0, 1, '.'). It lives in output/,
// above this library, so it comes in as a parameter.
using LineCleanup = std::function<std::string(std::string_view line)>;

// The clean-up pass: lines shorter than 2 bytes are deleted, every other
// line is replaced by `cleanUp` of it (an empty `cleanUp` keeps it). A line
// that the clean-up shortens is not tested again.
std::vector<std::string> cleanLinesForReplacement(const std::vector<std::string>& lines,
                                                  const LineCleanup& cleanUp);

// The lines as one subject: every line followed by CR LF.
std::string joinLinesCrLf(const std::vector<std::string>& lines);

// The subject back as lines: CR LF, a lone CR and a lone LF each end a line,
// as the text view takes them. A line end at the very end starts no further
// line; an empty text gives no lines.
std::vector<std::string> splitTextLines(std::string_view text);

// The text procedure: the clean-up pass, then every rule in order over the
// whole text as one subject (joinLinesCrLf), then the subject back as lines
// (splitTextLines), so a "^p" replacement starts a new line.
//
// A rule whose replacement is "Del" (exactly that once expanded, whatever
// the match captured) deletes only the lines in which its pattern matches,
// not the whole text: each line, with its line end, is tried as a subject of
// its own, so a pattern with "^p" matches the line's own end and a match
// would have to lie within one line. Every other rule, "No" included, runs
// over the whole text as the pattern engine defines it.
std::vector<std::string> autoReplaceText(const std::vector<std::string>& lines,
                                         const ReplacementRules& rules, const LineCleanup& cleanUp);

}  // namespace mirvaly
