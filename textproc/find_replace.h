#pragma once

// Find and replace over one column of the document grid: one ad-hoc rule of
// the pattern language (textproc/pattern_engine.h) typed by the user, so
// wildcards, "Del" and "No" work as in any rule.
//
// The run goes over every row in order (the grid's rows below the header, the
// trailing empty row included). Each row becomes the current one while it is
// examined (`setCurrentRow` with its index in `rows`). In Confirm mode a cell
// the rule would change is written only after the person answers Yes to
// "Подтвердите замену." ("Заменить ?"); No keeps that cell and goes on,
// Cancel keeps it and ends the run. In All mode every changed cell is written
// without a question. At the end, after a Cancel too, the row that was
// current before the run is made current again. Closed (the dialog was
// closed without a choice) does nothing at all, and so does a column outside
// 0..6.
//
// Nothing else is touched; no undo copy is taken.

#include <cstddef>
#include <functional>
#include <string_view>

#include "common/grid_row.h"
#include "common/user_prompts.h"

namespace mirvaly {

// The dialog's replace mode: -1 closed, 0 replace with confirmation, 1 all.
enum class ReplaceMode { Closed = -1, Confirm = 0, All = 1 };

struct FindReplaceResult {
    size_t cellsChanged = 0;
    bool cancelled = false;  // Cancel ended the run early
};

// `currentRow` is the index in `rows` of the row current before the run;
// `setCurrentRow` may be empty when nobody follows the run.
FindReplaceResult findAndReplaceInColumn(GridRows& rows, int column, size_t currentRow,
                                         std::string_view findText, std::string_view replaceText,
                                         ReplaceMode mode, UserPrompts& prompts,
                                         const std::function<void(size_t row)>& setCurrentRow);

}  // namespace mirvaly
