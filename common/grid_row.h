#pragma once

// One row of the viewer's document grid: seven Windows-1251 cells, in the
// grid's column order. Every part that reads or rewrites the document (the
// viewer, the rewriting rules, the writers) speaks in these rows.

#include <array>
#include <string>
#include <vector>

namespace mirvaly {

enum GridColumn {
    kColNumber = 0,      // "№": running number; empty for separator and heading rows
    kColDate = 1,        // "Дата": broadcast date "dd.mm.yyyy"
    kColTime = 2,        // "Время": broadcast time as text
    kColFullTitle = 3,   // "Полное название"
    kColType = 4,        // "Тип"
    kColShortTitle = 5,  // "Название"
    kColChannel = 6,     // "Канал"
};
inline constexpr int kGridColumnCount = 7;

using GridRow = std::array<std::string, kGridColumnCount>;
using GridRows = std::vector<GridRow>;

}  // namespace mirvaly
