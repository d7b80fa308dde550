#pragma once

// A calendar date and its one written form, "dd.mm.yyyy": how dates appear in
// the date list, in status lines, in headings and inside SQL literals, with
// dots whatever the locale.

#include <string>

namespace mirvaly {

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const Date&, const Date&) = default;
    friend auto operator<=>(const Date&, const Date&) = default;
};

// Two-digit day and month and four-digit year, with leading zeros; a number
// wider than its field is written in full.
std::string formatDate(const Date& date);

}  // namespace mirvaly
