/*
 * Runs a service reply as a SQL script in the program's own attachment and turns the runner's
 * outcome into the result the sync flows show. executeReplyScript hands the text before the first
 * zero byte to the store's ScriptRunner through a forwarding wrapper, with CREATE DATABASE
 * disallowed. runReplyScriptWhole puts that run and an optional caller step under one savepoint.
 * It keeps the savepoint only when resultOf reports completion.
 */
#include "sync/reply_script.h"

#include <memory>

#include "common/codec.h"
#include "store/savepoint.h"
#include "store/script_splitter.h"

namespace mirvaly {
namespace {

// The program's attachment lent to the script runner, which wants an owner it
// could replace; this one forwards every call and never ends the attachment.
class BorrowedDatabase : public Database {
public:
    explicit BorrowedDatabase(Database& target) : m_target(target) {}

    const std::string& path() const override { return m_target.path(); }
    bool inTransaction() const override { return m_target.inTransaction(); }
    void startTransaction() override { m_target.startTransaction(); }
    void commit() override { m_target.commit(); }
    void commitRetaining() override { m_target.commitRetaining(); }
    void rollback() override { m_target.rollback(); }
    int64_t execute(std::string_view sql, const std::vector<Value>& params) override {
        return m_target.execute(sql, params);
    }
    QueryResult query(std::string_view sql, const std::vector<Value>& params) override {
        return m_target.query(sql, params);
    }
    void executeScriptData(std::string_view sql) override { m_target.executeScriptData(sql); }
    void executeDefinition(std::string_view sql) override { m_target.executeDefinition(sql); }
    void setSqlDialect(int dialect) override { m_target.setSqlDialect(dialect); }
    int sqlDialect() const override { return m_target.sqlDialect(); }
    // The one call not forwarded: a script statement that would close the store fails instead, and
    // the program keeps its attachment.
    void close() override {
        throw DatabaseError("A reply script cannot close the program's database.");
    }
    bool isOpen() const override { return m_target.isOpen(); }
    void reopen() override { m_target.reopen(); }

private:
    Database& m_target;
};

const char* const kReplySavepoint = "REPLY_SCRIPT";
constexpr size_t kShownStatement = 60;

// The first line of a statement, shortened, for a message.
std::string statementStart(const std::string& statement) {
    // Example: "INSERT INTO T\r\nVALUES (1)" gives "INSERT INTO T"; a 75-character first line
    // becomes its first 60 characters plus "...".
    std::string shown = statement.substr(0, statement.find_first_of("\r\n"));
    if (shown.size() > kShownStatement)
        shown = shown.substr(0, kShownStatement) + "...";
    return shown;
}

// Precedence: a rejected statement keeps the database's own text, then an unrecognised statement
// gives a line-and-start reason, and only a run that otherwise finished is rejected for having
// ended the transaction; transactionEnded is recorded in every case.
ReplyScriptResult resultOf(const ScriptOutcome& outcome, bool transactionEnded) {
    ReplyScriptResult result;
    result.transactionEnded = transactionEnded;
    if (outcome.end == ScriptOutcome::End::Rejected) {
        result.end = ReplyScriptResult::End::Rejected;
        result.reason = outcome.error;
    } else if (outcome.end == ScriptOutcome::End::Unrecognised) {
        result.end = ReplyScriptResult::End::Stopped;
        result.reason = cp("оператор в строке ") + std::to_string(outcome.stopLine) +
                        cp(" не распознан: ") + statementStart(outcome.stopStatement);
    } else if (transactionEnded) {
        // Nothing is left for the commit that belongs to the step.
        result.end = ReplyScriptResult::End::Rejected;
        result.reason =
            cp("Сценарий ответа сервера сам завершил транзакцию: подтверждать нечего. "
               "Обновление прервано.");
    }
    return result;
}

}  // namespace

// Mirrors the run: an unrecognised statement or CREATE DATABASE stops the runner, so a COMMIT
// after it never executes and is not counted.
bool replyEndsTransaction(std::string_view reply) {
    ScriptSplitter splitter(replyText(reply));
    ScriptStatement st;
    while (splitter.next(st)) {
        if (st.kind == StatementKind::Unrecognised || st.kind == StatementKind::CreateDatabase)
            return false;  // the run ends here
        if (st.kind == StatementKind::Commit || st.kind == StatementKind::Rollback)
            return true;
    }
    return false;
}

std::string_view replyText(std::string_view reply) {
    // Without a zero byte find returns npos, and substr then keeps the whole reply.
    return reply.substr(0, reply.find('\0'));
}

ScriptOutcome executeReplyScript(Database& database, std::string_view reply) {
    // The runner owns what it is given through unique_ptr, so it gets the forwarding wrapper to
    // destroy, never the program's attachment.
    std::unique_ptr<Database> lent = std::make_unique<BorrowedDatabase>(database);
    ScriptRunner runner(lent);
    runner.setAllowCreateDatabase(false);
    return runner.run(scriptLines(replyText(reply)));
}

}  // namespace mirvaly

namespace mirvaly {

std::string ReplyScriptResult::errorText() const {
    // Only a stop gets the framing sentence; a rejection's reason is already a whole message.
    if (end == End::Stopped)
        return cp("Сценарий ответа сервера не выполнен: ") + reason + ".";
    return reason;
}

ReplyScriptResult runReplyScriptWhole(Database& database, std::string_view reply,
                                      const std::function<void()>& before) {
    // Scanned before the savepoint is set, so the caller's pending work is committed before a
    // script whose own COMMIT would otherwise take it along.
    const bool endsTransaction = replyEndsTransaction(reply);
    if (endsTransaction)
        database.commitRetaining();
    Savepoint unit(database, kReplySavepoint);
    ScriptOutcome outcome;
    try {
        if (before)
            before();
        outcome = executeReplyScript(database, reply);
    } catch (...) {
        // Failures of before() or of the run undo the step and propagate unchanged.
        unit.undo();
        throw;
    }
    // A COMMIT or ROLLBACK with no data statement after it.
    const bool transactionEnded = !database.inTransaction();
    ReplyScriptResult result = resultOf(outcome, transactionEnded);
    // A completed run leaves its work pending for the caller's commit; otherwise undo returns to
    // the savepoint, or rolls back the new transaction when the script's COMMIT removed it.
    if (result.completed())
        unit.keep();
    else
        unit.undo();
    return result;
}

}  // namespace mirvaly
