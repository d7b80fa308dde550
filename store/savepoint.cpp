#include "store/savepoint.h"

namespace mirvaly {

Savepoint::Savepoint(Database& database, std::string name)
    : m_database(database), m_name(std::move(name)) {
    m_database.execute("SAVEPOINT " + m_name);
}

Savepoint::~Savepoint() {
    undo();
}

// Releasing only frees the engine's bookkeeping early; a savepoint that a
// script's own COMMIT already ended needs no release, so a failure is no
// concern of the caller's.
void Savepoint::keep() {
    if (!m_open)
        return;
    m_open = false;
    if (!m_database.inTransaction())
        return;
    try {
        m_database.execute("RELEASE SAVEPOINT " + m_name);
    } catch (const DatabaseError&) {
    }
}

bool Savepoint::undo() {
    if (!m_open)
        return true;
    m_open = false;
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
