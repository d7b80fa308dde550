/*
 * Finds a column's position by exact, case-sensitive name, taking the first match.
 */
#include "store/query_result.h"

#include <algorithm>

namespace mirvaly {

int QueryResult::column(std::string_view name) const {
    auto it = std::find(columns.begin(), columns.end(), name);
    return it == columns.end() ? -1 : static_cast<int>(it - columns.begin());
}

}  // namespace mirvaly
