#pragma once

// The rows a query read, with the names of its columns.

#include <string>
#include <string_view>
#include <vector>

#include "store/value.h"

namespace mirvaly {

struct QueryResult {
    std::vector<std::string> columns;  // column aliases in upper case as the engine names them
    std::vector<Row> rows;

    // Index of a column by name (case-sensitive, as in `columns`); -1 when absent.
    int column(std::string_view name) const;
};

}  // namespace mirvaly
