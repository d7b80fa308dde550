/*
 * Builds the viewer's abbreviation rule cache from SOKR and the list of replacement categories
 * from REPL, and turns ZONE_FIND texts into numbers. The cache is sized by the larger of the count
 * query and the rows the rule query returns, so its four arrays all end up with SokrCount entries.
 */
#include "viewer/sokr_rule_cache.h"

#include <algorithm>
#include <charconv>

#include "store/database.h"

namespace mirvaly {

int zoneFindValue(const std::string& text) {
    std::string_view digits = text;
    // Only a '+' is stripped here; from_chars takes a leading '-' itself, so "+7" gives 7 and "-7"
    // gives -7.
    if (!digits.empty() && digits[0] == '+')
        digits.remove_prefix(1);
    int value = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    // The empty test catches a lone "+"; ptr != end rejects trailing bytes, so "12a" and "12 "
    // both give 0.
    if (digits.empty() || ec != std::errc() || ptr != end)
        return 0;
    return value;
}

SokrRuleCache loadSokrRuleCache(Database& database) {
    SokrRuleCache cache;
    const QueryResult count = database.query("select count(ID) COUNT_OF_ID from SOKR ");
    const int countColumn = count.column("COUNT_OF_ID");
    // A count result with no row, or a negative column index, leaves SokrCount at 0, and the rule
    // rows alone then decide the size.
    if (!count.rows.empty() && countColumn >= 0)
        cache.SokrCount = static_cast<int>(count.rows[0][countColumn].asInteger());
    const QueryResult rules = database.query("select *  from SOKR order by PRIOR ");
    const size_t entries =
        std::max<size_t>(static_cast<size_t>(cache.SokrCount), rules.rows.size());
    cache.SokrCount = static_cast<int>(entries);
    cache.SokrSpType.resize(entries);
    cache.SokrFindType.resize(entries);
    cache.SokrDeystvie.resize(entries);
    cache.SokrZoneFind.resize(entries);
    const int spType = rules.column("SP_TYPE");
    const int findType = rules.column("FIND_TYPE");
    const int deystvie = rules.column("DEYSTVIE");
    const int zoneFind = rules.column("ZONE_FIND");
    for (size_t k = 0; k < rules.rows.size(); ++k) {
        const Row& row = rules.rows[k];
        cache.SokrSpType[k] = row.at(spType).asText();
        cache.SokrFindType[k] = row.at(findType).asText();
        cache.SokrDeystvie[k] = row.at(deystvie).asText();
        cache.SokrZoneFind[k] = zoneFindValue(row.at(zoneFind).asText());
    }
    return cache;
}

std::vector<std::string> loadReplacementCategories(Database& database) {
    std::vector<std::string> names;
    const QueryResult result = database.query("select DISTINCT NAME from REPL order by NAME");
    names.reserve(result.rows.size());
    for (const Row& row : result.rows)
        names.push_back(row.at(0).asText());
    return names;
}

}  // namespace mirvaly
