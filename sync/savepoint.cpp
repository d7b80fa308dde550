/*
 * Sets a named savepoint at construction and goes back to it on undo, falling back to a full
 * rollback when no transaction is open or the rollback-to fails.
 */
#include "sync/savepoint.h"

namespace mirvaly {

Savepoint::Savepoint(Database& database, std::string name)
    : m_database(database), m_name(std::move(name)) {
    m_database.execute("SAVEPOINT " + m_name);
}

bool Savepoint::undo() {
    if (m_database.inTransaction()) {
        try {
            m_database.execute("ROLLBACK TO SAVEPOINT " + m_name);
            return true;
        } catch (const DatabaseError&) {
        }
    }
    try {
        m_database.rollback();
    } catch (const DatabaseError&) {
    }
    return false;
}

}  // namespace mirvaly
