#pragma once

// How the programme list shows its rows: only those whose channel name
// contains the typed text (case-insensitive, Cyrillic and Latin alike), in
// the order of one column, ascending or descending. Display only: the rows
// stay as the list query delivered them (newest key first), and so does that
// order while no column is chosen, and among rows that sort equal.
//
// Texts are Windows-1251 bytes.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/value.h"

namespace mirvaly {

class ListDisplay {
public:
    // A field of a row as the list holds it.
    using FieldOf = std::function<const Value&(int row, std::string_view field)>;

    // The typed text; empty shows every row.
    const std::string& channelFilter() const { return m_filter; }
    void setChannelFilter(std::string text) { m_filter = std::move(text); }

    // Sorts by `field`: ascending, or the other way round when it already
    // sorts by it. Empty: the query's order again.
    void sortBy(const std::string& field);
    const std::string& sortField() const { return m_sortField; }
    bool ascending() const { return m_ascending; }

    // The shown rows of `count` rows, in display order.
    std::vector<int> arrange(int count, const FieldOf& field) const;

    // Orders two values as the sort does: NULL first, numbers and dates by
    // value, texts by letter regardless of case ("Ё" after "Е").
    static int compare(const Value& a, const Value& b);
    // True when `channel` contains `filter`, regardless of case.
    static bool channelMatches(std::string_view channel, std::string_view filter);

private:
    std::string m_filter;
    std::string m_sortField;
    bool m_ascending = true;
};

}  // namespace mirvaly
