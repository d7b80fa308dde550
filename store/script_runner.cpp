/*
 * Executes a script one statement at a time: the lines are joined, a ScriptSplitter cuts and
 * classifies statements, and runStatement sends each kind to the attached Database or creates one
 * for CREATE DATABASE. The caller's unique_ptr is held by reference, so an attachment created
 * mid-script replaces the caller's and stays after the run. A dialect value, taken from the
 * attachment or 3, follows SET SQL DIALECT and is handed to a later CREATE DATABASE. The first
 * unrecognised, unclosed or rejected statement ends the run, recorded in the ScriptOutcome with
 * its text and line.
 */
#include "store/script_runner.h"

#include <charconv>

#include "common/codec.h"
#include "store/create_database_statement.h"
#include "store/script_splitter.h"

namespace mirvaly {

namespace {

// Reserves one byte per line plus one per break, the last line's extra byte being slack. Example:
// {"a", "bc"} reserves 5 and yields "a\nbc".
std::string joinLines(const std::vector<std::string>& lines) {
    size_t size = 0;
    for (const std::string& l : lines)
        size += l.size() + 1;
    std::string script;
    script.reserve(size);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            script += '\n';
        script += lines[i];
    }
    return script;
}

// Data, definition, COMMIT and ROLLBACK statements all pass through here, so before any CREATE
// DATABASE they throw, and the run reports them as Rejected.
Database& attached(std::unique_ptr<Database>& db) {
    if (!db || !db->isOpen())
        throw DatabaseError("No database is attached: the script must begin with CREATE DATABASE.");
    return *db;
}

// The path, user, password and options come from the statement's text; the dialect in effect then
// overrides the options' own.
void createDatabase(std::unique_ptr<Database>& db, std::string_view text, int dialect) {
    CreateDatabaseStatement st;
    std::string error;
    if (!parseCreateDatabase(text, st, error))
        throw DatabaseError(error);
    st.options.sqlDialect = dialect;
    // The new file replaces the attachment the runner worked with once it
    // exists; closing the old one commits what it had pending, as closing the
    // connection does.
    std::unique_ptr<Database> created = Database::create(st.path, st.user, st.password, st.options);
    // Database::create has already returned here, so when it throws the old attachment stays open
    // and untouched.
    if (db)
        db->close();
    db = std::move(created);
    // A collation clause is applied afterwards, as a definition on the new attachment's default
    // character set; without one nothing is altered.
    if (!st.collation.empty())
        db->executeDefinition("ALTER CHARACTER SET " + st.options.defaultCharset +
                              " SET DEFAULT COLLATION " + st.collation);
}

// Reads the fourth word, as in "SET SQL DIALECT 3". When it is missing or holds no digits,
// from_chars leaves 0; that and any value outside 1 to 3, such as 5, throw.
int dialectOf(std::string_view text) {
    std::vector<std::string> w = firstWords(text, 4);
    int dialect = 0;
    if (w.size() == 4)
        std::from_chars(w[3].data(), w[3].data() + w[3].size(), dialect);
    if (dialect < 1 || dialect > 3)
        throw DatabaseError("SET SQL DIALECT takes 1, 2 or 3.");
    return dialect;
}

// The engine's parser would report the string's end with a position it
// makes up; the splitter knows where things stand.
std::string unclosedStringText(const ScriptStatement& st) {
    // The first number is the line where the string opens, the second the line where the statement
    // starts, both from the splitter.
    return cp("Строка в кавычках, начатая в строке ") + std::to_string(st.openStringLine) +
           cp(", не закрыта до конца сценария; оператор начинается в строке ") +
           std::to_string(st.line) + ".";
}

}  // namespace

ScriptRunner::ScriptRunner(std::unique_ptr<Database>& database) : m_database(database) {}

ScriptOutcome ScriptRunner::run(const std::vector<std::string>& lines) {
    return run(joinLines(lines));
}

ScriptOutcome ScriptRunner::run(const std::string& script) {
    ScriptOutcome outcome;
    ScriptSplitter splitter(script);
    ScriptStatement st;
    // With no attachment yet, dialect 3 holds until a SET SQL DIALECT says otherwise.
    int dialect = m_database ? m_database->sqlDialect() : 3;
    while (splitter.next(st)) {
        // A CREATE DATABASE that is not allowed stops the run just as an unknown statement does.
        if (st.kind == StatementKind::Unrecognised ||
            (st.kind == StatementKind::CreateDatabase && !m_allowCreateDatabase)) {
            // Remarks after the last statement lose nothing: the script ends there.
            const size_t from = static_cast<size_t>(st.text.data() - script.data());
            if (!holdsOnlyComments(std::string_view(script).substr(from), splitter.terminator()))
                stopAt(outcome, ScriptOutcome::End::Unrecognised, st);
            return outcome;
        }
        // Checked before running, so the engine never sees text that runs to the script's end
        // inside a string.
        if (st.openStringLine != 0) {
            stopAt(outcome, ScriptOutcome::End::Rejected, st);
            outcome.error = unclosedStringText(st);
            return outcome;
        }
        // Only DatabaseError is caught; anything else leaves run. Either way the statements that
        // ran before stay done and uncommitted data stays pending.
        try {
            runStatement(st, dialect);
        } catch (const DatabaseError& e) {
            stopAt(outcome, ScriptOutcome::End::Rejected, st);
            outcome.error = e.what();
            return outcome;
        }
        // Counts every statement that ran, SET TERM and options included.
        ++outcome.executed;
    }
    return outcome;
}

void ScriptRunner::stopAt(ScriptOutcome& outcome, ScriptOutcome::End end,
                          const ScriptStatement& st) {
    outcome.end = end;
    outcome.stopStatement = std::string(st.text);
    outcome.stopLine = st.line;
}

// `dialect` is a reference, so a SET SQL DIALECT changes it for the rest of the run.
void ScriptRunner::runStatement(const ScriptStatement& st, int& dialect) {
    switch (st.kind) {
        case StatementKind::Data:
            if (m_bindLiterals)
                attached(m_database).executeScriptData(st.text);
            else
                attached(m_database).execute(st.text);
            break;
        case StatementKind::Definition:
            attached(m_database).executeDefinition(st.text);
            break;
        case StatementKind::CreateDatabase:
            createDatabase(m_database, st.text, dialect);
            break;
        case StatementKind::Commit:
            // Definitions are committed as they run; only the application
            // transaction can have anything pending.
            attached(m_database).commit();
            break;
        case StatementKind::Rollback:
            attached(m_database).rollback();
            break;
        case StatementKind::SetDialect:
            dialect = dialectOf(st.text);
            // Without an attachment the dialect is only remembered, for a later CREATE DATABASE.
            if (m_database)
                m_database->setSqlDialect(dialect);
            break;
        // Unrecognised never gets here, since run returns first; the case only makes the switch
        // cover every kind.
        case StatementKind::SetTerm:  // applied by the splitter
        case StatementKind::Option:   // AUTODDL, NAMES, STATISTICS: nothing to do here
        case StatementKind::Unrecognised:
            break;
    }
}

}  // namespace mirvaly
