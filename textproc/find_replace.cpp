/*
 * Builds one PatternRule from the typed texts and walks the column row by row. Each cell's rewrite
 * is computed into a reused buffer first, and in Confirm mode the person is asked before the
 * buffer is swapped into the cell.
 */
#include "textproc/find_replace.h"

#include <string>

#include "common/codec.h"
#include "textproc/pattern_engine.h"

namespace mirvaly {

FindReplaceResult findAndReplaceInColumn(GridRows& rows, int column, size_t currentRow,
                                         std::string_view findText, std::string_view replaceText,
                                         ReplaceMode mode, UserPrompts& prompts,
                                         const std::function<void(size_t row)>& setCurrentRow) {
    FindReplaceResult result;
    // This returns before any setCurrentRow call, so the current row never moves.
    if (mode == ReplaceMode::Closed || column < 0 || column >= kGridColumnCount)
        return result;
    const PatternRule rule(findText, replaceText);
    const auto makeCurrent = [&](size_t row) {
        if (setCurrentRow)
            setCurrentRow(row);
    };
    std::string rewritten;
    for (size_t row = 0; row < rows.size(); ++row) {
        std::string& cell = rows[row][column];
        // A rewrite equal to the cell, for example from "No", counts as no change, so nobody is
        // asked about it.
        const bool changes = rule.rewrite(cell, rewritten) && rewritten != cell;
        makeCurrent(row);
        if (!changes)
            continue;
        if (mode == ReplaceMode::Confirm) {
            const PromptAnswer answer =
                prompts.askYesNoCancel(cp("Подтвердите замену."), cp("Заменить ?"));
            if (answer == PromptAnswer::Cancel) {
                result.cancelled = true;
                break;
            }
            if (answer == PromptAnswer::No)
                continue;
        }
        // The swap moves the new text into the cell. The old text left in `rewritten` is
        // overwritten by the next rewrite.
        cell.swap(rewritten);
        ++result.cellsChanged;
    }
    makeCurrent(currentRow);
    return result;
}

}  // namespace mirvaly
