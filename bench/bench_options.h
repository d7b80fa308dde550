#pragma once

// The command-line options of the benchmark programs: "--name value" pairs
// and "--name" flags, in any order.

#include <cstring>

namespace mirvaly::bench {

// The value after `name`; null when the option is not given.
inline const char* option(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    return nullptr;
}

inline bool flag(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

}  // namespace mirvaly::bench
