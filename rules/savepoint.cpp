/*
 * Wraps SQL SAVEPOINT, RELEASE and ROLLBACK TO under one name. m_open makes keep and undo
 * one-shot, and both skip their statement once the database is no longer in a transaction.
 */
#include "rules/savepoint.h"

namespace mirvaly {

Savepoint::Savepoint(Database& database, std::string name)
    : m_database(database), m_name(std::move(name)) {
    m_database.execute("SAVEPOINT " + m_name);
}

Savepoint::~Savepoint() {
    undo();
}

void Savepoint::keep() {
    if (!m_open)
        return;
    m_open = false;
    if (m_database.inTransaction())
        m_database.execute("RELEASE SAVEPOINT " + m_name);
}

void Savepoint::undo() {
    if (!m_open)
        return;
    m_open = false;
    if (!m_database.inTransaction())
        return;
    // Errors are swallowed because the destructor calls undo and must not throw.
    try {
        m_database.execute("ROLLBACK TO SAVEPOINT " + m_name);
    } catch (const DatabaseError&) {
    }
}

}  // namespace mirvaly
