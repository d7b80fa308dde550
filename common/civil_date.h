#pragma once

// Calendar dates as a count of days since 1 January 1970 (proleptic
// Gregorian), and the "dd.mm.yyyy" text in which the program and the service
// write them. Pure functions, total over the dates they accept.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirvaly {

struct CivilDate {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
};

int64_t daysFromCivil(const CivilDate& date);
CivilDate civilFromDays(int64_t days);

// Day of the week, Monday = 1 .. Sunday = 7.
int dayOfWeek(int64_t days);

// "dd.mm.yyyy" (one or two digits for day and month, four for the year, a real
// calendar day); nothing for any other text.
std::optional<int64_t> parseDateText(std::string_view text);
// "dd.mm.yyyy" with leading zeros.
std::string dateText(int64_t days);

}  // namespace mirvaly
