#pragma once

// What a host-name lookup found: the name that was looked up and its IPv4
// addresses (network byte order), first one first. A dotted address "looks
// up" to itself.

#include <cstdint>
#include <string>
#include <vector>

namespace mirvaly {

struct HostLookup {
    std::string name;
    std::vector<uint32_t> addresses;
};

}  // namespace mirvaly
