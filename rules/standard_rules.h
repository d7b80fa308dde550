#pragma once

// The standard abbreviation rules from the service: the request "sokr" on the
// program's connection record, and its reply script executed all or nothing.
//
// Contract:
// - One exchange with RequestName "sokr" and an empty DKey. A failed exchange
//   changes nothing in the store.
// - A reply that is not empty runs as a reply script (sync/reply_script.h)
//   under a savepoint: when the database rejects one of its statements,
//   everything the script did is undone and nothing is committed. Otherwise
//   the application transaction is committed and a new one started (the full
//   commit the service's scripts end with).
// - An empty reply changes nothing.
// - Database failures outside the script (the savepoint, the commit) throw
//   DatabaseError. The exchange pumps events while it waits, so the caller
//   must not rely on a window's state across the call.

#include <functional>
#include <string>

#include "service/connect_http.h"
#include "store/database.h"

namespace mirvaly {

// The service as the program reaches it: its one connection record and an
// exchange on it (-1 failed, 1 a reply arrived).
struct ServiceLink {
    TConnectHTTP& connection;
    std::function<int(TConnectHTTP&)> exchange;
};

struct StandardRulesResult {
    enum class Outcome { Replaced, EmptyReply, NoConnection, ScriptRejected };
    Outcome outcome = Outcome::NoConnection;
    std::string error;  // the database's message (ScriptRejected)
};

StandardRulesResult replaceByStandardRules(Database& database, ServiceLink& service);

}  // namespace mirvaly
