#pragma once

// The programme list's query, built from the filter as the list window has
// always built it: the date list's text and the radio item of the variant.

#include <string>

namespace mirvaly {

inline constexpr int kVariantAll = 0;

// The variant clause of radio item `index` (0 all, 1 schedule, 2 edits,
// 3 announcements); other indexes give the empty clause.
std::string variantClause(int index);
// The date clause for the date list's text; a text shorter than 8
// characters selects the date no programme has, 01.01.0001.
std::string dateClause(const std::string& dateText);
// The list query for a date and a variant: one row per programme, newest
// key first.
std::string listQuery(const std::string& dateText, int variantIndex);

}  // namespace mirvaly
