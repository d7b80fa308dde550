#include "textproc/abbreviation.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "common/text.h"

namespace mirvaly {
namespace {

constexpr char kQuote = '"';
constexpr int kSlotCount = 5;  // the fifth collects every later name, never shown
constexpr int kLastSlot = kSlotCount - 1;

// A quote closes a name at the end of the title or before one of these.
bool isClosingQuote(std::string_view title, size_t pos) {
    if (pos + 1 == title.size())
        return true;
    const char next = title[pos + 1];
    return next == ' ' || next == '.' || next == ',' || next == ')' || next == ':' || next == ';';
}

// A name written in capitals: 6 bytes or more, at most one small letter
// (Latin a-z or Russian 0xE0..0xFF; "ё" does not count).
bool isCapitalisedName(std::string_view piece) {
    if (piece.size() < 6)
        return false;
    const auto small = std::count_if(piece.begin(), piece.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= 'a' && u <= 'z') || u >= 0xE0;
    });
    return small <= 1;
}

std::string joinAdjacentNames(std::string text) {
    for (size_t pos = text.find("\"\""); pos != std::string::npos; pos = text.find("\"\"", pos + 4))
        text.replace(pos, 2, "\". \"");
    return text;
}

struct QuotedNames {
    std::string outside;     // the title without its quoted names
    std::string shortTitle;  // the names taken, joined and trimmed
    int taken = 0;           // how many slots went into the short title
};

// Stage A.
class NameCutter {
public:
    explicit NameCutter(std::string_view fullTitle) : m_title(fullTitle) {}

    QuotedNames cut() {
        const auto total = static_cast<size_t>(std::count(m_title.begin(), m_title.end(), kQuote));
        QuotedNames names;
        if (total < 2) {
            names.outside = trimmed(m_title);
            return names;
        }
        // Each pass that closes a name deletes every quote it met, and a pass
        // that closes none has met them all, so the passes end.
        while (m_seen < total && pass()) {
        }
        names.outside = m_prefix + std::string(trimmed(m_title));
        std::string joined;
        for (int k = 0; k < m_slot; ++k) {
            if (m_anyCapitals && !m_capitals[k])
                continue;
            joined += m_slots[k];
            ++names.taken;
        }
        names.shortTitle = trimmed(joinAdjacentNames(std::move(joined)));
        return names;
    }

private:
    // One pass over the current title; false when it closed no name.
    bool pass() {
        std::optional<size_t> opening, closing;
        for (size_t i = 0; i < m_title.size(); ++i) {
            if (m_title[i] != kQuote)
                continue;
            ++m_seen;
            if (!opening)
                opening = i;
            if (isClosingQuote(m_title, i)) {
                closing = i;
                break;
            }
            if (m_seen == 1 && i > 0) {
                // The text before the row's first quote is the prefix.
                m_prefix = trimmed(std::string_view(m_title).substr(0, i));
                m_title.erase(0, i);
                opening = i = 0;
            }
        }
        std::string piece;
        if (closing) {
            size_t from = *opening;
            if (*closing == *opening) {
                // A closing quote first: the rest of the previous name.
                from = 0;
                m_slot = std::max(m_slot - 1, 0);
            }
            piece = m_title.substr(from, *closing + 1 - from);
            m_title.erase(from, piece.size());
        }
        m_slots[m_slot] += piece;
        m_capitals[m_slot] = isCapitalisedName(m_slots[m_slot]);
        m_anyCapitals = m_anyCapitals || m_capitals[m_slot];
        m_slot = std::min(m_slot + 1, kLastSlot);
        return closing.has_value();
    }

    std::string m_title;
    std::string m_prefix;
    std::array<std::string, kSlotCount> m_slots;
    std::array<bool, kSlotCount> m_capitals{};
    bool m_anyCapitals = false;
    int m_slot = 0;
    size_t m_seen = 0;
};

// The short title with its lower-case form, kept in step.
class ShortTitle {
public:
    explicit ShortTitle(std::string& cell) : m_cell(cell), m_lower(toLower1251(cell)) {}
    const std::string& lower() const { return m_lower; }
    void clear() { set(""); }
    // Deletes the first occurrence of `text` (any case), then trims.
    void deleteFirst(std::string_view text) {
        std::string cell = m_cell;
        const size_t pos = m_lower.find(toLower1251(text));
        if (pos != std::string::npos)
            cell.erase(pos, text.size());
        set(std::string(trimmed(cell)));
    }

private:
    void set(std::string text) {
        m_cell = std::move(text);
        m_lower = toLower1251(m_cell);
    }
    std::string& m_cell;
    std::string m_lower;
};

bool endsWithQuoteAndColon(std::string_view s) {
    return s.size() >= 2 && s[s.size() - 2] == kQuote && s.back() == ':';
}

// A rule with its find text lower-cased once for all rows; rules that can
// never match are left out.
struct PreparedRule {
    const SokrRule* rule;
    std::string lowerFind;
};

std::vector<PreparedRule> prepare(const SokrRules& rules) {
    std::vector<PreparedRule> prepared;
    for (const SokrRule& rule : rules) {
        if (!rule.findType.empty() && rule.zoneFind >= 0 && rule.zoneFind <= 2)
            prepared.push_back({&rule, toLower1251(rule.findType)});
    }
    return prepared;
}

// Stage B; returns whether a rule asked for the quotes to go.
bool applySokrRules(GridRow& row, const std::string& outside,
                    const std::vector<PreparedRule>& rules) {
    const std::string lowerOutside = toLower1251(outside);
    const std::string lowerFull = toLower1251(row[kColFullTitle]);
    ShortTitle shortTitle(row[kColShortTitle]);
    bool removeQuotes = false;
    for (const auto& [rule, lowerFind] : rules) {
        const int zone = rule->zoneFind;
        const std::string& searched = zone == 0   ? lowerOutside
                                      : zone == 1 ? shortTitle.lower()
                                                  : lowerFull;
        if (searched.find(lowerFind) == std::string::npos)
            continue;
        const std::string& find = rule->findType;
        if (rule->deystvie == "N")
            shortTitle.clear();
        else if (rule->deystvie == "\"")
            removeQuotes = true;
        else if (rule->deystvie == "D" && zone == 1)
            shortTitle.deleteFirst(find);
        else if (rule->deystvie == "D" && zone == 2 && endsWithQuoteAndColon(find))
            shortTitle.deleteFirst(find.substr(0, find.size() - 1) + ".");
        if (!rule->spType.empty())
            row[kColType] = rule->spType;
    }
    if (trimmed(row[kColType]).empty())
        row[kColShortTitle] = row[kColFullTitle];
    return removeQuotes;
}

// Stages A to D.
void abbreviate(GridRow& row, const std::vector<PreparedRule>& rules) {
    const QuotedNames names = NameCutter(row[kColFullTitle]).cut();
    row[kColShortTitle] = names.shortTitle;
    const bool removeQuotes = applySokrRules(row, names.outside, rules);
    if (!appendClosingPeriod(row[kColShortTitle]) && row[kColShortTitle].empty())
        appendClosingPeriod(row[kColType]);
    if (removeQuotes || (names.taken == 1 && names.outside.empty()))
        std::erase(row[kColShortTitle], kQuote);
}

}  // namespace

int sokrZoneFromText(std::string_view zoneFind) {
    std::string_view text = trimmed(zoneFind);
    if (text.size() > 1 && text[0] == '+' && isDigit(text[1]))
        text.remove_prefix(1);
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end ? value : 0;
}

void abbreviateRow(GridRow& row, const SokrRules& rules) {
    abbreviate(row, prepare(rules));
}

void abbreviateRows(GridRows& rows, const SokrRules& rules,
                    const ReplacementRules& sokrReplacements) {
    const std::vector<PreparedRule> prepared = prepare(rules);
    for (GridRow& row : rows)
        abbreviate(row, prepared);
    applyRulesToColumn(rows, kColShortTitle, sokrReplacements);
}

std::string abbreviatedLine(const GridRow& row) {
    std::string line;
    if (!row[kColTime].empty()) {
        line += trimmed(row[kColTime]);
        line += ' ';
    }
    if (!row[kColType].empty()) {
        line += trimmed(row[kColType]);
        line += ' ';
    }
    line += trimmed(row[kColShortTitle]);
    return line;
}

std::vector<std::string> abbreviatedLines(const GridRows& rows) {
    std::vector<std::string> lines;
    lines.reserve(rows.size());
    for (const GridRow& row : rows)
        lines.push_back(abbreviatedLine(row));
    return lines;
}

}  // namespace mirvaly
