/*
 * Converts between calendar dates and day counts from 1 January 1970, and reads and writes their
 * dd.mm.yyyy text. parseDateText scans digits with digitsAt, checks the day against daysInMonth,
 * then converts with daysFromCivil; dateText goes back through civilFromDays. Both converters
 * count in 400-year eras of 146097 days, with years starting in March so the leap day ends a year.
 */
#include "common/civil_date.h"

#include <cstdio>

namespace mirvaly {
namespace {

bool isLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1..12; parseDateText checks that before calling.
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

// The value of one to `maxDigits` digits at `at`, moving `at` past them.
std::optional<int> digitsAt(std::string_view text, size_t& at, size_t minDigits, size_t maxDigits) {
    int value = 0;
    size_t count = 0;
    while (at < text.size() && count < maxDigits && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at++] - '0');
        ++count;
    }
    // Fewer than minDigits digits fails; digits past maxDigits are left in place, so "123.01.2000"
    // reads day 12, then fails because '3' is not a dot.
    if (count < minDigits)
        return std::nullopt;
    return value;
}

}  // namespace

int64_t daysFromCivil(const CivilDate& date) {
    // January and February count in the previous year, so each year runs March to February; e.g. 1
    // March 1970 gives doy 0 and returns 59.
    const int y = date.year - (date.month <= 2);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civilFromDays(int64_t days) {
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    CivilDate date;
    date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    date.year = static_cast<int>(yoe + era * 400 + (date.month <= 2));
    return date;
}

int dayOfWeek(int64_t days) {
    // 1 January 1970 was a Thursday.
    const int64_t fromMonday = ((days + 3) % 7 + 7) % 7;
    return static_cast<int>(fromMonday) + 1;
}

std::optional<int64_t> parseDateText(std::string_view text) {
    size_t at = 0;
    const auto day = digitsAt(text, at, 1, 2);
    if (!day || at >= text.size() || text[at++] != '.')
        return std::nullopt;
    const auto month = digitsAt(text, at, 1, 2);
    if (!month || at >= text.size() || text[at++] != '.')
        return std::nullopt;
    const auto year = digitsAt(text, at, 4, 4);
    // at must reach the end, so any trailing text fails the parse.
    if (!year || at != text.size() || *month < 1 || *month > 12 || *day < 1 ||
        *day > daysInMonth(*year, *month)) {
        return std::nullopt;
    }
    return daysFromCivil({*year, *month, *day});
}

std::string dateText(int64_t days) {
    const CivilDate date = civilFromDays(days);
    char text[24];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", date.day, date.month, date.year);
    return text;
}

}  // namespace mirvaly
