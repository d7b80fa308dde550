#pragma once

// The list's calculated column "Дата сохранения".

#include <cstdint>
#include <string>

namespace mirvaly {

// The key as seconds since 1970 UTC, in local time, as "Www Mmm dd hh:mm:ss "
// (the first 20 characters of the full text, which goes on with the year and
// a line end); "" when the moment cannot be converted.
std::string savedDateText(int64_t dateKey);

}  // namespace mirvaly
