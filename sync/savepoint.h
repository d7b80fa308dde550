#pragma once

// A savepoint in the application transaction, for work that must happen all
// or nothing: the constructor sets it and undo() goes back to it. Work that
// is not undone stays; the savepoint itself goes with the next one of the
// same name or with the commit, so keeping costs no statement.
//
//   Savepoint unit(database, "FETCHED_PROGRAMME");
//   database.execute(...);
//   if (failed) unit.undo();
//
// A script that ended the transaction took the savepoint with it: undo() then
// rolls back what the new transaction holds (the statements after the
// script's own COMMIT), and says so by returning false.

#include <string>

#include "store/database.h"

namespace mirvaly {

class Savepoint {
public:
    // Throws DatabaseError when the savepoint cannot be set.
    Savepoint(Database& database, std::string name);
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    // Undoes everything since the savepoint; false when the savepoint was gone
    // and the transaction was rolled back instead. Never throws.
    bool undo();

private:
    Database& m_database;
    std::string m_name;
};

}  // namespace mirvaly
