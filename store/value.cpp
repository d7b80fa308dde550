/*
 * Builds Value objects through named factories, each of which sets the kind and one payload field
 * on a default (NULL) value. The readers convert back and fall back to a default whenever the kind
 * does not match. Because equality compares every field, a timestamp at midnight equals a plain
 * date of the same day.
 */
#include "store/value.h"

#include <cstdio>

namespace mirvaly {

Value Value::integer(int64_t v) {
    Value r;
    r.m_kind = Kind::Integer;
    r.m_integer = v;
    return r;
}

Value Value::text(std::string bytes) {
    Value r;
    r.m_kind = Kind::Text;
    r.m_bytes = std::move(bytes);
    return r;
}

Value Value::date(Date d) {
    Value r;
    r.m_kind = Kind::Date;
    r.m_date = d;
    return r;
}

// Built on date(), so the kind stays Date and only the time field is added.
Value Value::timestamp(Date d, int timeOfDayMs) {
    Value r = date(d);
    r.m_timeMs = timeOfDayMs;
    return r;
}

Value Value::blob(std::string bytes) {
    Value r;
    r.m_kind = Kind::Blob;
    r.m_bytes = std::move(bytes);
    return r;
}

// Any non-integer kind reads as `orElse`, not only NULL.
int64_t Value::asInteger(int64_t orElse) const {
    return m_kind == Kind::Integer ? m_integer : orElse;
}

std::string Value::asText() const {
    switch (m_kind) {
        case Kind::Null:
            return {};
        case Kind::Integer:
            return std::to_string(m_integer);
        case Kind::Date: {
            std::string s = formatDate(m_date);
            if (m_timeMs != 0) {  // a date-time shows no time at midnight
                char buf[40];
                // Seconds are truncated and the hour is not padded. For example, 45296000 ms gives
                // t = 45296 and shows " 12:34:56", while 500 ms gives " 0:00:00".
                int t = m_timeMs / 1000;
                std::snprintf(buf, sizeof buf, " %d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
                s += buf;
            }
            return s;
        }
        case Kind::Text:
        case Kind::Blob:
            return m_bytes;
    }
    // Not reached for the five listed kinds; it only gives every path a return value.
    return {};
}

Date Value::asDate() const {
    return m_kind == Kind::Date ? m_date : Date{};
}

}  // namespace mirvaly
