#pragma once

// Physical settings of a new store file; the defaults are those of the store.

#include <string>

namespace mirvaly {

struct CreateOptions {
    int sqlDialect = 3;
    int pageSize = 0;            // 0: the engine's default
    std::string defaultCharset;  // empty: none declared (the store's way)
};

}  // namespace mirvaly
