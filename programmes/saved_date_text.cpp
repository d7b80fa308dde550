/*
 * Turns a date key, read as seconds since 1970, into local-time text in a fixed day, month, time
 * and year layout, then keeps only its first 20 characters. Each platform uses its own reentrant
 * localtime variant, and a failed conversion returns an empty string.
 */
#include "programmes/saved_date_text.h"

#include <cstdio>
#include <ctime>

namespace mirvaly {

std::string savedDateText(int64_t dateKey) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t moment = static_cast<std::time_t>(dateKey);
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &moment) != 0)
        return {};
#else
    if (!localtime_r(&moment, &local))
        return {};
#endif
    char text[64];
    // The % 7 and % 12 keep both table indexes inside their arrays. The prefix is 3+1+3+1+2+1+8+1
    // = 20 characters, so the cut at 20 ends just after the space before the four-digit year.
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %04d\n", days[local.tm_wday % 7],
                  months[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec, local.tm_year + 1900);
    return std::string(text).substr(0, 20);
}

}  // namespace mirvaly
