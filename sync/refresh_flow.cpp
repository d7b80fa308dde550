/*
 * Runs the exchanges that keep the programme store current with the service. A full refresh logs
 * in with the keys already held, runs the login reply as a script, and restores the abbreviation
 * rules when that table is nearly empty. It then fetches every programme whose status is null, one
 * at a time. refresh, refetchCurrent, reset and startupPrompt are refused while one of them runs,
 * guarded by Busy. cancel() sets a flag that exchangeOnce checks before each request. Requests go
 * through ask and exchangeWithFailover, and commits through commitRetaining or commitAndRestart,
 * which also add to m_timings.
 */
#include "sync/refresh_flow.h"

#include <chrono>

#include "common/codec.h"
#include "store/savepoint.h"
#include "sync/standard_rules.h"
#include "sync/sync_texts.h"

namespace mirvaly {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Only rows with a null STATUS are selected. Storing a programme sets its STATUS, so a stored
// programme is not fetched again at the next refresh.
const char* const kFetchQuery =
    "select PROGRAM.DATEKEY, PROGRAM.DATEPROG, PROGRAM.CHENELID, PROGRAM.FILENAME, "
    "PROGRAM.VARIANT, PROGRAM.TEXT, PROGRAM.TYPES, PROGRAM.COUNTS from PROGRAM where "
    "PROGRAM.STATUS is NULL";
const char* const kSavepoint = "FETCHED_PROGRAMME";

// Failures that belong to one host: the other one may well answer.
bool otherHostMayAnswer(ExchangeFault fault) {
    // Cancellation and damaged replies are not retried on the other host.
    return fault == ExchangeFault::Unreachable || fault == ExchangeFault::DeadlinePassed;
}

// Hides the progress figure however the loop ends.
class ProgressShown {
public:
    ProgressShown(StatusLog& status, int total) : m_status(status) {
        m_status.setProgress(0, total);
    }
    ~ProgressShown() { m_status.setProgress(0, 0); }

private:
    StatusLog& m_status;
};

}  // namespace

class RefreshFlow::Busy {
public:
    // The destructor clears both flags on every return or exception, so a cancel that arrives late
    // cannot stop the next operation.
    Busy(RefreshFlow& flow, bool failover) : m_flow(flow) {
        m_flow.m_running = true;
        m_flow.m_cancelled = false;
        m_flow.m_failover = failover;
    }
    ~Busy() {
        m_flow.m_running = false;
        m_flow.m_cancelled = false;
    }

private:
    RefreshFlow& m_flow;
};

RefreshFlow::RefreshFlow(RefreshContext context) : m_ctx(std::move(context)) {}

RefreshFlow::Outcome RefreshFlow::refuse() {
    status().addLine(cp("Обновление уже выполняется."));
    return Outcome::Refused;
}

bool RefreshFlow::cancel() {
    // With nothing running the request is not remembered. cancelExchange, when set, interrupts an
    // exchange already in progress.
    if (!m_running)
        return false;
    m_cancelled = true;
    if (m_ctx.cancelExchange)
        m_ctx.cancelExchange();
    return true;
}

RefreshFlow::Outcome RefreshFlow::refresh() {
    if (m_running)
        return refuse();
    // Only the full refresh may fail over to the other host.
    Busy busy(*this, true);
    m_timings = {};
    // Each refresh starts on the other host. If Host is the primary it becomes the alternate; any
    // other value, an empty one included, becomes the primary.
    switchHost();
    // Restored by restoreListPosition at the end of fetchLoop or endCancelled.
    m_ctx.list.programmeList().savePosition();
    status().addLine(cp("Запрос списка новых поступлений."));
    pump();

    if (!ask("login", loginKeys()))
        return endWithoutAnswer();
    // Only the exchange can have changed RequestName since ask set it to "login"; when it reads
    // "newversion", the self-update replaces the rest of the refresh.
    if (m_ctx.connection.RequestName == "newversion") {
        if (m_ctx.selfUpdate)
            m_ctx.selfUpdate();
        return Outcome::NewVersion;
    }
    Outcome outcome = Outcome::Completed;
    // The rules are checked only after the login script has succeeded.
    if (!runLoginScript(outcome) || !restoreRulesIfFew(outcome))
        return outcome;
    return fetchLoop();
}

// The other service host, named in the title.
void RefreshFlow::switchHost() {
    TConnectHTTP& c = m_ctx.connection;
    c.Host = c.Host == m_ctx.hosts.primary ? m_ctx.hosts.alternate : m_ctx.hosts.primary;
    m_ctx.list.setWindowTitle1251(cp("Телепрограммы v. ") + c.ProgVersion +
                                  cp(".0 | Используется сервер: ") + c.Host + cp(" порт 80."));
}

std::string RefreshFlow::loginKeys() {
    // Keys are joined in ascending order: keys 5 and 12 give "5,12", and an empty table gives "".
    QueryResult keys = m_ctx.database.query("select DATEKEY from PROGRAM order by DATEKEY");
    std::string dkey;
    for (const Row& row : keys.rows) {
        if (!dkey.empty())
            dkey += ',';
        dkey += std::to_string(row.at(0).asInteger());
    }
    return dkey;
}

// The login reply: the new programmes, committed in full. False when the
// refresh is to end, with `outcome` saying why.
bool RefreshFlow::runLoginScript(Outcome& outcome) {
    const TConnectHTTP& c = m_ctx.connection;
    // A damaged login reply is only reported; the refresh goes on to the rules and the fetch.
    if (isDamagedReply(c.Fault)) {
        status().addLine(cp("Список новых поступлений не получен: ") + damagedReplyText(c.Fault) +
                         ".");
        return true;
    }
    if (c.Reply.empty())
        return true;
    const ReplyScriptResult script = runScript(c.Reply, {});
    if (!script.completed()) {
        outcome = endRefused(script);
        return false;
    }
    // The login programmes are committed in full, and the list's query is closed with them.
    commitAndRestart();
    return true;
}

// The standard abbreviation rules while SOKR is nearly empty. False when the
// refresh is to end, with `outcome` saying why.
bool RefreshFlow::restoreRulesIfFew(Outcome& outcome) {
    QueryResult count = m_ctx.database.query("select count(ID) COUNT_OF_ID from SOKR");
    // A count below 3, or no row at all, triggers the restore. For example, a count of 2 restores.
    if (!count.rows.empty() && count.rows[0].at(0).asInteger() >= 3)
        return true;
    pump();
    using Rules = StandardRulesResult::Outcome;
    const StandardRulesResult rules =
        restoreStandardRules(m_ctx.database, m_ctx.connection,
                             [this](TConnectHTTP&) { return exchangeWithFailover() ? 1 : -1; });
    switch (rules.outcome) {
        case Rules::NoConnection:
        case Rules::Cancelled:
            outcome = endWithoutAnswer();
            return false;
        case Rules::Rejected:
            outcome = endRefused(rules.script);
            return false;
        case Rules::DamagedReply:
            status().addLine(cp("Стандартные макросы сокращенного варианта не получены: ") +
                             damagedReplyText(rules.fault) + ".");
            return true;
        case Rules::Restored:
            // Its full commit closed the list.
            m_ctx.list.programmeList().close();
            break;
        case Rules::EmptyReply:
            break;
    }
    // Reached only for Restored and EmptyReply.
    m_ctx.prompts.inform(cp("Созданы макросы в редакторе сокращенного варианта."),
                         cp("Восстановлена пустая таблица данных!"), PromptIcon::None, true);
    return true;
}

RefreshFlow::Outcome RefreshFlow::fetchLoop() {
    const QueryResult rows = m_ctx.database.query(kFetchQuery);
    const int total = static_cast<int>(rows.rows.size());
    int fetched = 0;
    bool wasCancelled = false;
    // The commit interval counts from the start of the loop.
    m_lastCommit = Clock::now();
    try {
        ProgressShown progress(status(), total);
        for (int i = 0; i < total; ++i) {
            // Skipped programmes still advance the progress: with total 10 and the third skipped,
            // progress shows 3/10 while fetched stays at 2.
            const Fetch result = fetchOne(rows, rows.rows[i], fetched + 1);
            if (result == Fetch::Lost)
                break;
            if (result == Fetch::Cancelled) {
                wasCancelled = true;
                break;
            }
            if (result == Fetch::Rejected)
                return Outcome::ScriptRejected;
            if (result == Fetch::Stored) {
                ++fetched;
                // Commits at most once per commitInterval rather than after every programme.
                if (Clock::now() - m_lastCommit >= m_ctx.commitInterval)
                    commitRetaining();
                pump();
            }
            status().setProgress(i + 1, total);
        }
    } catch (...) {
        // The programmes fetched before the failure are kept, as the lost
        // line and the rejected script keep them, before the error shows.
        try {
            // A failure of this commit is swallowed so that the original exception is the one
            // rethrown.
            commitRetaining();
        } catch (const DatabaseError&) {
        }
        throw;
    }
    // Also covers the cancelled and lost cases, after fetchOne's own commit.
    commitRetaining();
    status().addLine(cp("Всего загружено: ") + std::to_string(fetched) + cp(" новых программ."));
    m_ctx.list.refilter();
    m_ctx.list.restoreListPosition();
    return wasCancelled ? Outcome::Cancelled : Outcome::Completed;
}

RefreshFlow::Fetch RefreshFlow::fetchOne(const QueryResult& rows, const Row& row, int number) {
    const int64_t key = row.at(rows.column("DATEKEY")).asInteger();
    const TConnectHTTP& c = m_ctx.connection;
    // Committed first, so the programmes stored so far survive the lost connection or the cancel.
    if (!ask("getprogram", std::to_string(key))) {
        commitRetaining();
        if (cancelled())
            return Fetch::Cancelled;
        tellNoConnection();
        return Fetch::Lost;
    }
    if (isDamagedReply(c.Fault)) {
        status().addLine(describe(rows, row) + cp(" не загружена: ") + damagedReplyText(c.Fault) +
                         ".");
        return Fetch::Skipped;
    }
    // An empty reply leaves STATUS null without a message, so the next refresh asks again.
    if (c.Reply.empty())
        return Fetch::Skipped;
    const size_t size = c.Reply.size();
    const Fetch stored = storeFetched(rows, row);
    if (stored != Fetch::Stored)
        return stored;
    status().addLine(std::to_string(number) + cp(") Загружено - эфир с: ") +
                     shortDate(row.at(rows.column("DATEPROG")).asDate()) + cp(" Программа: ") +
                     row.at(rows.column("CHENELID")).asText() + cp(" вариант - ") +
                     row.at(rows.column("VARIANT")).asText() + cp(" Размер: ") +
                     std::to_string(size));
    return Fetch::Stored;
}

// "Программа <channel> вариант - <variant> (эфир с <date>)", for status lines.
std::string RefreshFlow::describe(const QueryResult& rows, const Row& row) const {
    return cp("Программа ") + row.at(rows.column("CHENELID")).asText() + cp(" вариант - ") +
           row.at(rows.column("VARIANT")).asText() + cp(" (эфир с ") +
           shortDate(row.at(rows.column("DATEPROG")).asDate()) + ")";
}

// The programme's status and its content as one unit: when either fails the
// programme keeps its null status and the next refresh fetches it again.
RefreshFlow::Fetch RefreshFlow::storeFetched(const QueryResult& rows, const Row& row) {
    // "TAB" programmes arrive as a script of items; all others are stored as a text blob.
    if (row.at(rows.column("TYPES")).asText() == "TAB")
        return storeItems(rows, row);
    Database& db = m_ctx.database;
    const int64_t key = row.at(rows.column("DATEKEY")).asInteger();
    // On an exception the savepoint is undone before rethrowing; only a run with no exception
    // keeps both updates.
    Savepoint unit(db, kSavepoint);
    try {
        // The key as a parameter: the same statements for every programme
        // stay prepared in the store.
        db.execute(cp("update PROGRAM set STATUS = 'Новая загрузка!' where DATEKEY = ?"),
                   {Value::integer(key)});
        db.execute("update PROGRAM set TEXT = ? where DATEKEY = ?",
                   {Value::blob(m_ctx.connection.Reply), Value::integer(key)});
    } catch (...) {
        unit.undo();
        throw;
    }
    unit.keep();
    return Fetch::Stored;
}

// The status, the removal of the old items and the new items as one unit.
RefreshFlow::Fetch RefreshFlow::storeItems(const QueryResult& rows, const Row& row) {
    Database& db = m_ctx.database;
    const Value key = Value::integer(row.at(rows.column("DATEKEY")).asInteger());
    // The callback runs inside the whole-script unit, so the status change and the removal of the
    // old P rows stand or fall with the new items.
    const ReplyScriptResult script = runScript(m_ctx.connection.Reply, [&] {
        db.execute(cp("update PROGRAM set STATUS = 'Новая загрузка!' where DATEKEY = ?"), {key});
        db.execute("delete from P where DATEKEY = ?", {key});
    });
    if (script.completed())
        return Fetch::Stored;
    // A stopped script is reported and the programme skipped; any other incomplete end commits
    // what came before, shows the error and stops the loop.
    if (script.end == ReplyScriptResult::End::Stopped) {
        status().addLine(describe(rows, row) + cp(" не загружена: ") + script.reason + ".");
        return Fetch::Skipped;
    }
    // The programmes fetched before this one are kept.
    commitRetaining();
    endRefused(script);
    return Fetch::Rejected;
}

RefreshFlow::Outcome RefreshFlow::startupPrompt(std::string_view executablePath) {
    // A path containing "new.exe" is never asked about.
    if (executablePath.find("new.exe") != std::string_view::npos)
        return Outcome::NothingToDo;
    if (m_running)
        return refuse();
    const bool yes = m_ctx.prompts.askYesNo(
        cp("Проверить наличие и загрузить все новые поступления\n(процедура займет больше "
           "времени при низкоскоростном Интернет) ?"),
        cp("Обновление данных."));
    return yes ? refresh() : Outcome::NothingToDo;
}

// The exchange pumps events: the programme is named by its key from here on,
// not by the list's cursor, which the person may have moved meanwhile.
RefreshFlow::Outcome RefreshFlow::refetchCurrent() {
    if (m_running)
        return refuse();
    Busy busy(*this, false);
    const std::optional<ListedProgramme> programme = m_ctx.list.programmeList().currentProgramme();
    if (!programme)
        return Outcome::NothingToDo;
    if (!ask("getprogram", std::to_string(programme->key))) {
        if (cancelled())
            return Outcome::Cancelled;
        tellNoConnection();
        return Outcome::NoConnection;
    }
    ProgrammeList& list = m_ctx.list.programmeList();
    const TConnectHTTP& c = m_ctx.connection;
    // Damaged and empty replies both mark the programme in the list, but only a damaged one adds a
    // status line.
    if (isDamagedReply(c.Fault) || c.Reply.empty()) {
        list.showStatus(programme->key, cp("Ошибка загрузки!"));
        if (isDamagedReply(c.Fault))
            status().addLine(cp("Программа ") + programme->channel + cp(" вариант - ") +
                             programme->variant + cp(" не загружена повторно: ") +
                             damagedReplyText(c.Fault) + ".");
    } else {
        if (programme->types == "TAB") {
            // A failed item replacement returns here, without the success mark and without this
            // function's commit.
            const Outcome items = refetchItems(*programme);
            if (items != Outcome::Completed)
                return items;
        }
        list.showStatus(programme->key, cp("Повторно загружено!"));
        status().addLine(cp("Повторно загружено: ") + programme->channel + cp(" вариант - ") +
                         programme->variant + cp(" Размер: ") + std::to_string(c.Reply.size()));
        if (programme->types != "TAB")
            list.storeText(programme->key, c.Reply);
    }
    // Commits the error mark as well as a successful refetch.
    commitRetaining();
    return Outcome::Completed;
}

// The programme's items replaced by those of the reply, all or nothing: a
// script that does not complete leaves the programme as it was and says so
// in the list.
RefreshFlow::Outcome RefreshFlow::refetchItems(const ListedProgramme& programme) {
    const ReplyScriptResult script = runScript(m_ctx.connection.Reply, [&] {
        m_ctx.database.execute("delete from P where DATEKEY = " + std::to_string(programme.key));
    });
    if (script.completed())
        return Outcome::Completed;
    m_ctx.list.programmeList().showStatus(programme.key, cp("Ошибка загрузки!"));
    if (script.end == ReplyScriptResult::End::Stopped) {
        status().addLine(cp("Программа ") + programme.channel + cp(" вариант - ") +
                         programme.variant + cp(" не загружена повторно: ") + script.reason + ".");
        // A stopped script returns without the error dialog; every other end goes through
        // endRefused, which shows it.
        return Outcome::ScriptRejected;
    }
    return endRefused(script);
}

RefreshFlow::Outcome RefreshFlow::reset() {
    if (m_running)
        return refuse();
    Busy busy(*this, false);
    m_ctx.database.execute("delete from program");
    // Reset together with the deletion, so new ids start over; commitAndRestart closes the list
    // and refilter shows the empty store.
    m_ctx.database.execute("SET GENERATOR GEN_P_ID TO 0");
    commitAndRestart();
    m_ctx.list.refilter();
    return Outcome::Completed;
}

bool RefreshFlow::ask(const std::string& requestName, const std::string& dkey) {
    // Both go into the shared connection record, which is what m_ctx.exchange reads.
    m_ctx.connection.RequestName = requestName;
    m_ctx.connection.DKey = dkey;
    return exchangeWithFailover();
}

// The request already in the record, on the current host and, when that one
// does not answer and the operation allows it, once on the other.
bool RefreshFlow::exchangeWithFailover() {
    TConnectHTTP& c = m_ctx.connection;
    // The first exchange may leave another RequestName in the record, so the retry sends the
    // original one.
    const std::string requestName = c.RequestName;
    if (exchangeOnce())
        return true;
    // No retry when failover is off, when cancelled, or when the fault is not tied to one host.
    if (!m_failover || cancelled() || !otherHostMayAnswer(c.Fault))
        return false;
    switchHost();
    c.RequestName = requestName;
    return exchangeOnce();
}

bool RefreshFlow::exchangeOnce() {
    TConnectHTTP& c = m_ctx.connection;
    // A cancel before the request skips the exchange and sets the fault to Cancelled, so
    // cancelled() and the callers see it.
    if (m_cancelled) {
        c.Reply.clear();
        c.Fault = ExchangeFault::Cancelled;
        return false;
    }
    const auto start = Clock::now();
    const int result = m_ctx.exchange(c);
    m_timings.exchangeSeconds += secondsSince(start);
    ++m_timings.exchanges;
    // Only a result of 1 counts as an answer.
    return result == 1;
}

bool RefreshFlow::cancelled() const {
    // The fault also catches a cancellation that the exchange itself reported.
    return m_cancelled || m_ctx.connection.Fault == ExchangeFault::Cancelled;
}

// A refresh whose exchange brought nothing: cancelled, or no host answered.
RefreshFlow::Outcome RefreshFlow::endWithoutAnswer() {
    if (cancelled())
        return endCancelled();
    tellNoConnection();
    return Outcome::NoConnection;
}

// What was fetched stays, the list shows the store as it now is.
RefreshFlow::Outcome RefreshFlow::endCancelled() {
    commitRetaining();
    m_ctx.list.refilter();
    m_ctx.list.restoreListPosition();
    return Outcome::Cancelled;
}

RefreshFlow::Outcome RefreshFlow::endRefused(const ReplyScriptResult& script) {
    // When the script's failure ended the transaction, the list's query went with it.
    if (script.transactionEnded)
        m_ctx.list.programmeList().close();
    m_ctx.prompts.showError(script.errorText());
    return Outcome::ScriptRejected;
}

void RefreshFlow::tellNoConnection() {
    m_ctx.prompts.inform(noConnectionText(m_ctx.connection.Host), noConnectionCaption(),
                         PromptIcon::None, true);
}

ReplyScriptResult RefreshFlow::runScript(const std::string& reply,
                                         const std::function<void()>& before) {
    const auto start = Clock::now();
    ReplyScriptResult result = runReplyScriptWhole(m_ctx.database, reply, before);
    m_timings.scriptSeconds += secondsSince(start);
    return result;
}

// A full commit: it closes every query of the application transaction, the
// list's among them.
void RefreshFlow::commitAndRestart() {
    const auto start = Clock::now();
    // A new transaction is started at once, so later statements have one to run in.
    m_ctx.database.commit();
    m_ctx.database.startTransaction();
    m_timings.commitSeconds += secondsSince(start);
    ++m_timings.commits;
    m_ctx.list.programmeList().close();
}

void RefreshFlow::commitRetaining() {
    const auto start = Clock::now();
    m_ctx.database.commitRetaining();
    // Resets the interval that fetchLoop checks.
    m_lastCommit = Clock::now();
    m_timings.commitSeconds += secondsSince(start);
    ++m_timings.commits;
}

std::string RefreshFlow::shortDate(const Date& date) const {
    // Without the callback, the date uses formatDate's default form.
    if (m_ctx.shortDate)
        return m_ctx.shortDate(date);
    return formatDate(date);
}

void RefreshFlow::pump() {
    // Lets pending events run between steps when the callback is set.
    if (m_ctx.pump)
        m_ctx.pump();
}

}  // namespace mirvaly
