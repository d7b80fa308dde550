/*
 * Asks the service for the standard rules with one exchange and turns what comes back into an
 * outcome. A failed exchange becomes Cancelled or NoConnection according to its fault, and a
 * damaged reply is refused before any script runs. A complete script is committed, and a fresh
 * transaction is started after it.
 */
#include "sync/standard_rules.h"

#include "sync/sync_texts.h"

namespace mirvaly {

StandardRulesResult restoreStandardRules(Database& database, TConnectHTTP& connection,
                                         const std::function<int(TConnectHTTP&)>& exchange) {
    using Outcome = StandardRulesResult::Outcome;
    StandardRulesResult result;
    connection.RequestName = "sokr";
    connection.DKey.clear();
    const bool answered = exchange(connection) == 1;
    result.fault = connection.Fault;
    if (!answered) {
        result.outcome =
            result.fault == ExchangeFault::Cancelled ? Outcome::Cancelled : Outcome::NoConnection;
        return result;
    }
    if (isDamagedReply(result.fault)) {
        result.outcome = Outcome::DamagedReply;
        return result;
    }
    // A whole but empty reply leaves the outcome at its default, EmptyReply, with nothing
    // executed.
    if (connection.Reply.empty())
        return result;
    result.script = runReplyScriptWhole(database, connection.Reply);
    if (!result.script.completed()) {
        result.outcome = Outcome::Rejected;
        return result;
    }
    database.commit();
    database.startTransaction();
    result.outcome = Outcome::Restored;
    return result;
}

}  // namespace mirvaly
