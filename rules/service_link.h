#pragma once

// The service as the rule editors reach it: the program's one connection
// record and an exchange on it (-1 failed, 1 a reply arrived). The program
// hands in the refresh's record, whose exchange refuses while a refresh runs.

#include <functional>

#include "service/connect_http.h"

namespace mirvaly {

struct ServiceLink {
    TConnectHTTP& connection;
    std::function<int(TConnectHTTP&)> exchange;
};

}  // namespace mirvaly
