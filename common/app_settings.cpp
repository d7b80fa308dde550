/*
 * Builds the viewer's day and month name tables once, on first call, as Windows-1251 bytes
 * converted from UTF-8 literals; later calls return the same static arrays.
 */
#include "common/app_settings.h"

#include "common/codec.h"

namespace mirvaly {

const std::array<std::string, 8>& DayNames() {
    // The empty first entry lets dayOfWeek's result, 1 to 7, index this table directly.
    static const std::array<std::string, 8> names = {
        "",
        cp("Понедельник"),
        cp("Вторник"),
        cp("Среда"),
        cp("Четверг"),
        cp("Пятница"),
        cp("Суббота"),
        cp("Воскресенье"),
    };
    return names;
}

const std::array<std::string, 13>& MonthNames() {
    static const std::array<std::string, 13> names = {
        "",
        cp("января"),
        cp("февраля"),
        cp("марта"),
        cp("апреля"),
        cp("мая"),
        cp("июня"),
        cp("июля"),
        cp("августа"),
        cp("сентября"),
        cp("октября"),
        cp("ноября"),
        cp("декабря"),
    };
    return names;
}

}  // namespace mirvaly
