/*
 * Writes a Date as dd.mm.yyyy; the 40-byte buffer holds even three full-width int fields.
 */
#include "common/date.h"

#include <cstdio>

namespace mirvaly {

std::string formatDate(const Date& date) {
    char text[40];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", date.day, date.month, date.year);
    return text;
}

}  // namespace mirvaly
