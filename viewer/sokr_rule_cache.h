#pragma once

// The abbreviation rules as the viewer holds them in memory: the rows of
// SOKR in ascending PRIOR, as four parallel arrays of SokrCount entries.
// Loaded on every show of the viewer and after the abbreviation rule editor
// closes; freed when the viewer closes.

#include <string>
#include <vector>

namespace mirvaly {

class Database;

struct SokrRuleCache {
    int SokrCount = 0;
    std::vector<std::string> SokrSpType;    // SOKR.SP_TYPE ("Присвоить тип.")
    std::vector<std::string> SokrFindType;  // SOKR.FIND_TYPE ("Найти текст.")
    std::vector<std::string> SokrDeystvie;  // SOKR.DEYSTVIE ("Другое действие")
    std::vector<int> SokrZoneFind;          // SOKR.ZONE_FIND as a number, 0 when not one

    void clear() { *this = SokrRuleCache(); }
};

// Reads the cache: "select count(ID) COUNT_OF_ID from SOKR " gives the count,
// "select *  from SOKR order by PRIOR " the entries, entry k - 1 from the
// k-th row. A NULL column reads as "". Should the second query return more
// rows than the count (rules added in between), the arrays take them all and
// the count follows. Database errors throw DatabaseError.
SokrRuleCache loadSokrRuleCache(Database& database);

// The integer value of a ZONE_FIND text: an optional sign and decimal digits
// and nothing else; 0 for anything that is not such a number (empty, NULL,
// letters, blanks, out of range).
int zoneFindValue(const std::string& text);

// The replacement categories for ComboBox1: "select DISTINCT NAME from REPL
// order by NAME", one entry per row, in that order.
std::vector<std::string> loadReplacementCategories(Database& database);

}  // namespace mirvaly
