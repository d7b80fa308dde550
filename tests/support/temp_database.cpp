/*
 * Builds a fresh store in its own temporary folder, closes it on destruction and reattaches it on
 * request.
 */
#include "tests/support/temp_database.h"

#include "store/schema.h"

namespace mirvaly::test {

// m_folder is declared before m_path, so the folder exists when the path is built.
TempDatabase::TempDatabase() : m_path(m_folder / "OSL.gdb"), m_db(createStore(m_path)) {}

TempDatabase::~TempDatabase() {
    try {
        close();
    } catch (...) {
        // The folder goes anyway.
    }
}

void TempDatabase::reopen() {
    close();
    m_db = Database::open(m_path);
}

void TempDatabase::close() {
    if (m_db)
        m_db->close();
    m_db.reset();
}

}  // namespace mirvaly::test
