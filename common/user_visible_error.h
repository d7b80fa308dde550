#pragma once

// An error whose message is Windows-1251 text meant for the person at the
// screen, ready to be shown as it is. The layer that raises it converts its
// text once (the store converts the engine's messages, for example); nobody
// above converts it again.

#include <stdexcept>
#include <string>

namespace mirvaly {

class UserVisibleError : public std::runtime_error {
public:
    explicit UserVisibleError(const std::string& cp1251Message)
        : std::runtime_error(cp1251Message) {}
};

}  // namespace mirvaly
