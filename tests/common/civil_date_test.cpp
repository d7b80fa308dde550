/*
 * Checks the day-number date helpers. parseDateText accepts only day.month.four-digit-year, with a
 * day and month of one or two digits, and rejects impossible dates, other separators and
 * surrounding blanks; it counts days from 01.01.1970 as zero. dateText writes a day back with day
 * and month padded to two digits, and dayOfWeek numbers the days so that Sunday is 7.
 */
#include "common/civil_date.h"

#include <gtest/gtest.h>

namespace mirvaly {
namespace {

TEST(CivilDate, DateTexts) {
    const std::pair<const char*, const char*> cases[] = {
        {"07.12.2026", "07.12.2026"}, {"7.12.2026", "07.12.2026"},
        {"1.1.1970", "01.01.1970"},   {"29.02.2028", "29.02.2028"},
        {"29.02.2000", "29.02.2000"}, {"31.12.2099", "31.12.2099"},
        {"29.02.2027", nullptr},      {"29.02.2100", nullptr},
        {"31.04.2026", nullptr},      {"00.12.2026", nullptr},
        {"07.13.2026", nullptr},      {"07.12.26", nullptr},
        {"07.12.20266", nullptr},     {"07-12-2026", nullptr},
        {" 07.12.2026", nullptr},     {"", nullptr},
        {"123.12.2026", nullptr},
    };
    // A text must parse exactly when it has a normal form, and the parsed day must print as that
    // form, so "7.12.2026" comes back as "07.12.2026".
    for (const auto& [text, normal] : cases) {
        const auto days = parseDateText(text);
        ASSERT_EQ(days.has_value(), normal != nullptr) << text;
        if (days) {
            EXPECT_EQ(dateText(*days), normal) << text;
        }
    }
    EXPECT_EQ(parseDateText("01.01.1970"), 0);
    // Days before the epoch are negative: the day before 01.01.1970 is -1.
    EXPECT_EQ(parseDateText("31.12.1969"), -1);
}

TEST(CivilDate, DaysOfTheWeek) {
    EXPECT_EQ(dayOfWeek(0), 4);  // a Thursday
    EXPECT_EQ(dayOfWeek(*parseDateText("07.12.2026")), 1);
    EXPECT_EQ(dayOfWeek(*parseDateText("13.12.2026")), 7);
    // 29.12.1969 is day -3, so the weekday arithmetic must hold for negative numbers too:
    // Thursday's 4 less 3 gives 1.
    EXPECT_EQ(dayOfWeek(*parseDateText("29.12.1969")), 1);
}

}  // namespace
}  // namespace mirvaly
