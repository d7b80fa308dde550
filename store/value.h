#pragma once

// One parameter or column value of the store: NULL, an integer, text bytes, a
// date (or a timestamp) or blob bytes. NULL is distinct from the empty text.

#include <cstdint>
#include <string>
#include <vector>

#include "common/date.h"

namespace mirvaly {

class Value {
public:
    enum class Kind { Null, Integer, Text, Date, Blob };

    Value() = default;  // NULL
    static Value null() { return Value(); }
    static Value integer(int64_t v);
    static Value text(std::string bytes);
    static Value date(Date d);
    // A TIMESTAMP: kind Date, with the time of day in milliseconds after
    // midnight. TIMESTAMP columns read this way; a DATE has time 0.
    static Value timestamp(Date d, int timeOfDayMs);
    static Value blob(std::string bytes);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    // Integer columns (SMALLINT, INTEGER, BIGINT); a NULL reads as `orElse`.
    int64_t asInteger(int64_t orElse = 0) const;
    // Text and blob bytes; a NULL reads as "". Integers and dates as decimal
    // text ("dd.mm.yyyy" for dates, see common/date.h).
    std::string asText() const;
    // The bytes of a Text or Blob value, without a copy; empty for the others.
    const std::string& bytes() const { return m_bytes; }
    Date asDate() const;                          // a NULL or non-date reads as {0, 0, 0}
    int timeOfDayMs() const { return m_timeMs; }  // 0 unless a TIMESTAMP with a time

    friend bool operator==(const Value&, const Value&) = default;

private:
    Kind m_kind = Kind::Null;
    int64_t m_integer = 0;
    std::string m_bytes;
    Date m_date;
    int m_timeMs = 0;
};

using Row = std::vector<Value>;

}  // namespace mirvaly
