#pragma once

// The standard abbreviation rules from the service: the request "sokr" and the
// execution of its reply, all or nothing. The refresh asks for them while SOKR
// holds fewer than 3 rules; the rule editor's "Восстановить" asks for them on
// the person's word.
//
//   StandardRulesResult r = restoreStandardRules(database, connection, exchange);
//   switch (r.outcome) { ... }
//
// Contract:
// - One exchange through `exchange` (-1 failed, 1 a reply arrived) on
//   `connection`, whose RequestName and DKey it sets ("sokr", empty); the host
//   is the caller's business (the refresh may try its other host).
// - A reply script is executed under a savepoint (sync/reply_script.h): when
//   it does not complete, SOKR and every other table are as they were before
//   it, and nothing is committed. When it completes, the application
//   transaction is committed in full and a new one started: every query open
//   in it is closed, and the caller reopens what it shows.
// - Nothing is shown to the person here: the caller tells them, by the
//   outcome. Database failures other than the script's own propagate as
//   DatabaseError, the tables as they were.

#include <functional>
#include <string>

#include "service/connect_http.h"
#include "store/database.h"
#include "sync/reply_script.h"

namespace mirvaly {

struct StandardRulesResult {
    enum class Outcome {
        Restored,      // the script ran and was committed
        EmptyReply,    // the service sent no script: nothing changed
        NoConnection,  // the exchange failed (see fault); nothing changed
        Cancelled,     // the exchange was cancelled; nothing changed
        DamagedReply,  // cut short, too long or unframed (see fault); nothing changed
        Rejected,      // the script did not complete (see script); nothing changed
    };
    Outcome outcome = Outcome::EmptyReply;
    ExchangeFault fault = ExchangeFault::None;
    ReplyScriptResult script;
};

StandardRulesResult restoreStandardRules(Database& database, TConnectHTTP& connection,
                                         const std::function<int(TConnectHTTP&)>& exchange);

}  // namespace mirvaly
