#pragma once

// A savepoint in the application transaction: the work done after it is kept
// or undone as one unit (a fetched programme, a reply script, a saved rule
// category, a moved rule).
//
// Contract:
// - The constructor sets the savepoint and throws DatabaseError when it
//   cannot.
// - keep() keeps the work. undo() undoes it; when the savepoint is gone (a
//   script ended the transaction itself) the transaction is rolled back
//   instead and undo() says so by returning false. Neither throws.
// - A savepoint neither kept nor undone is undone when it goes out of scope,
//   so an exception thrown in between leaves the tables as they were.

#include <string>

#include "store/database.h"

namespace mirvaly {

class Savepoint {
public:
    Savepoint(Database& database, std::string name);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    void keep();
    bool undo();

private:
    Database& m_database;
    std::string m_name;
    bool m_open = true;
};

}  // namespace mirvaly
