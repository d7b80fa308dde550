#pragma once

// How the grid draws a row: the highlight of separator and heading rows, and
// the limit of a row's height.

#include <array>
#include <string>

#include "common/grid_row.h"

namespace mirvaly {

enum class RowHighlight {
    None,    // black text, word-wrapped, on white
    Green,   // column 0 empty: separator, channel heading or empty row
    Yellow,  // the full title holds a day name: day heading (or a title naming a day)
};

// Yellow when column 3 contains one of dayNames[1..7] (case-sensitive, as
// held), else green when column 0 is empty, else none. Index 0 of the table
// is not used; an empty name matches nothing.
RowHighlight rowHighlight(const GridRow& row, const std::array<std::string, 8>& dayNames);

// A row grows to the height of its tallest wrapped cell text, never past this.
inline constexpr int kMaxRowHeight = 200;
inline constexpr int kDefaultRowHeight = 18;

// The height a row is to have after a cell of it measured `textHeight`
// pixels: the current height when the text fits, else the text's height up
// to kMaxRowHeight. Rows never shrink here.
int grownRowHeight(int currentHeight, int textHeight);

}  // namespace mirvaly
