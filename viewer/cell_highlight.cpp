/*
 * Picks a row's highlight from its full title and number cells, and grows a row toward its
 * measured text height up to a fixed cap.
 */
#include "viewer/cell_highlight.h"

#include <algorithm>

namespace mirvaly {

RowHighlight rowHighlight(const GridRow& row, const std::array<std::string, 8>& dayNames) {
    const std::string& title = row[kColFullTitle];
    for (size_t day = 1; day < dayNames.size(); ++day) {
        if (!dayNames[day].empty() && title.find(dayNames[day]) != std::string::npos)
            return RowHighlight::Yellow;
    }
    return row[kColNumber].empty() ? RowHighlight::Green : RowHighlight::None;
}

int grownRowHeight(int currentHeight, int textHeight) {
    if (textHeight <= currentHeight)
        return currentHeight;
    // Example: current 18, text 350 gives min(350, 200) = 200; text 40 gives 40.
    return std::max(currentHeight, std::min(textHeight, kMaxRowHeight));
}

}  // namespace mirvaly
