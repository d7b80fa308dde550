/*
 * Checks that formatDate pads the day and month to two digits and the year to at least four,
 * keeping zero and five-digit years as they are, and that Date orders by year, then month, then
 * day.
 */
#include "common/date.h"

#include <gtest/gtest.h>

namespace mirvaly {
namespace {

TEST(FormatDate, DayMonthAndFourDigitYearWithDots) {
    struct Case {
        Date date;
        const char* text;
    };
    const Case cases[] = {
        {{2024, 3, 5}, "05.03.2024"}, {{2026, 12, 31}, "31.12.2026"}, {{1, 1, 1}, "01.01.0001"},
        {{0, 0, 0}, "00.00.0000"},    {{12345, 1, 2}, "02.01.12345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatDate(c.date), c.text);
    }
}

TEST(DateOrder, YearThenMonthThenDay) {
    EXPECT_LT((Date{2023, 12, 31}), (Date{2024, 1, 1}));
    EXPECT_LT((Date{2024, 1, 31}), (Date{2024, 2, 1}));
    EXPECT_EQ((Date{2024, 2, 29}), (Date{2024, 2, 29}));
}

}  // namespace
}  // namespace mirvaly
