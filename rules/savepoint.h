#pragma once

// A savepoint of the application transaction for work that must happen all or
// nothing: everything done after it is undone when the object goes without
// keep() having been called (an exception on its way, or a refusal that the
// caller returns). Undoing never throws: when the transaction ended meanwhile
// (a script that committed itself) there is nothing left to undo.

#include <string>

#include "store/database.h"

namespace mirvaly {

class Savepoint {
public:
    // Sets the savepoint; throws DatabaseError when it cannot.
    Savepoint(Database& database, std::string name);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    // The work stays; the savepoint is released.
    void keep();
    // The work is undone now.
    void undo();

private:
    Database& m_database;
    std::string m_name;
    bool m_open = true;
};

}  // namespace mirvaly
