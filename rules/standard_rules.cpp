/*
 * Asks the service for the standard rules and runs the reply script inside a savepoint, so a
 * rejected script leaves the store as it was before the call.
 */
#include "rules/standard_rules.h"

#include "rules/savepoint.h"
#include "sync/reply_script.h"

namespace mirvaly {

StandardRulesResult replaceByStandardRules(Database& database, ServiceLink& service) {
    using Outcome = StandardRulesResult::Outcome;
    TConnectHTTP& c = service.connection;
    c.RequestName = "sokr";
    c.DKey.clear();
    if (service.exchange(c) != 1)
        return {Outcome::NoConnection, {}};
    if (c.Reply.empty())
        return {Outcome::EmptyReply, {}};
    Savepoint savepoint(database, "STANDARD_RULES");
    const ScriptOutcome run = executeReplyScript(database, c.Reply);
    // Returning here destroys the savepoint without keep(), which rolls back everything the script
    // did.
    if (run.end == ScriptOutcome::End::Rejected)
        return {Outcome::ScriptRejected, run.error};
    savepoint.keep();
    database.commit();
    database.startTransaction();
    return {Outcome::Replaced, {}};
}

}  // namespace mirvaly
