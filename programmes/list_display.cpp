/*
 * Orders and filters the programme list's rows for display without changing them. arrange keeps
 * the rows whose CHENELID contains the filter text. When a sort field is set, it then stable-sorts
 * those rows with compare, which ignores case in texts through letterWeight. sortBy only records
 * the field and the direction, and each arrange call applies them anew.
 */
#include "programmes/list_display.h"

#include <algorithm>

#include "common/text.h"

namespace mirvaly {
namespace {

constexpr unsigned char kCapitalYo = 0xA8;  // "Ё"
constexpr unsigned char kCapitalYe = 0xC5;  // "Е"

// A letter's place in the alphabet regardless of case: "Ё" right after "Е"
// (the code page keeps it apart from the other letters).
int letterWeight(char c) {
    // Weights are doubled so that the odd slot after "Е" (394) holds "Ё" (395), below the next
    // code, 0xC6, at 396.
    const auto upper = static_cast<unsigned char>(toUpper1251(c));
    return upper == kCapitalYo ? kCapitalYe * 2 + 1 : upper * 2;
}

// Compares byte by byte by letter weight; when one text is a prefix of the other, the shorter
// comes first, so "AB" precedes "ABC".
int compareTexts(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const int d = letterWeight(a[i]) - letterWeight(b[i]);
        if (d != 0)
            return d < 0 ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <typename T>
int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

void ListDisplay::sortBy(const std::string& field) {
    // A new field starts ascending, and the same field again flips the direction: "A", "A", "A"
    // gives ascending, descending, ascending.
    m_ascending = field != m_sortField || !m_ascending;
    m_sortField = field;
}

int ListDisplay::compare(const Value& a, const Value& b) {
    // Values of different kinds order by their Kind enumerator, before their contents are looked
    // at.
    if (a.kind() != b.kind())
        return threeWay(static_cast<int>(a.kind()), static_cast<int>(b.kind()));
    switch (a.kind()) {
        case Value::Kind::Null:
            return 0;
        case Value::Kind::Integer:
            return threeWay(a.asInteger(), b.asInteger());
        case Value::Kind::Date: {
            const int byDay = threeWay(a.asDate(), b.asDate());
            return byDay != 0 ? byDay : threeWay(a.timeOfDayMs(), b.timeOfDayMs());
        }
        case Value::Kind::Text:
        case Value::Kind::Blob:
            break;
    }
    // Text and Blob both compare through asText, letter by letter.
    return compareTexts(a.asText(), b.asText());
}

bool ListDisplay::channelMatches(std::string_view channel, std::string_view filter) {
    return toUpper1251(channel).find(toUpper1251(filter)) != std::string::npos;
}

std::vector<int> ListDisplay::arrange(int count, const FieldOf& field) const {
    std::vector<int> shown;
    shown.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int row = 0; row < count; ++row)
        if (m_filter.empty() || channelMatches(field(row, "CHENELID").asText(), m_filter))
            shown.push_back(row);
    if (m_sortField.empty())
        return shown;
    // Stable, so rows that sort equal keep the query's order either way.
    std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) {
        const int order = compare(field(a, m_sortField), field(b, m_sortField));
        return m_ascending ? order < 0 : order > 0;
    });
    return shown;
}

}  // namespace mirvaly
