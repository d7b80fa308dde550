#pragma once

// What a fuzz target checks: a broken promise ends the run at once, so that
// libFuzzer keeps the input that broke it.

#include <cstdlib>

namespace mirvaly::fuzz {

inline void require(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace mirvaly::fuzz
