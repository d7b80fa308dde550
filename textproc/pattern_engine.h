#pragma once

// The pattern language of the replacement rules and the routine that applies
// one rule to one subject.
//
// A pattern is a sequence of elements: a literal byte (case-sensitive), or one
// of the escapes "^*" (a byte above 32), "^S" (0xC0..0xDF), "^s" (0xE0..0xFF),
// "^#" (a digit), "^p" (CR or LF), "^t" (TAB) and "^~" (everything up to the
// line end, never the subject's last byte). "^*", "^S", "^s", "^#" and "^~"
// capture what they consume into slots 1 to 9 in pattern order. Matching goes
// element by element without backtracking. A pattern holding "^" followed by
// anything else, or ending in a lone "^", never matches; an empty pattern
// leaves every subject unchanged.
//
// In the replacement "^p" becomes LF, "^t" TAB, "^1".."^9" the slot's contents
// and "^0" nothing; the scan goes on one byte after the start of what was
// inserted, and what follows an expanded escape is kept to 255 bytes. An
// expansion giving exactly "Del" empties the subject; "No" leaves the match
// as it is.
//
// Every call terminates and takes time linear in the subject's length for a
// given rule. Any byte value is accepted everywhere.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirvaly {

// Receives a text piece by piece, in order.
class TextSink {
public:
    virtual ~TextSink() = default;
    virtual void write(std::string_view piece) = 0;
};

// One rule compiled once, to be applied to many subjects. Holds copies of the
// pattern and replacement; apply() is const and keeps no state between calls.
class PatternRule {
public:
    PatternRule(std::string_view pattern, std::string_view replacement);

    // Rewrites `subject` in place by the rule.
    void apply(std::string& subject) const;

    // The same rewrite without touching `subject`: returns false when the rule
    // changes nothing (then `out` is left alone), else true with the new text
    // in `out` (whose storage is reused). `subject` must not refer into `out`.
    bool rewrite(std::string_view subject, std::string& out) const;

    // The same rewrite handed to `sink`, whole, whether or not the rule
    // changes anything: in pieces of a few hundred kilobytes at most, or
    // longer stretches of `subject` as they are, so that a long text needs no
    // second copy of itself in memory. A rule whose replacement may expand to
    // "Del" holds the whole result back until the end.
    void rewriteTo(std::string_view subject, TextSink& sink) const;

    // True when the pattern can match anything at all.
    bool canMatch() const { return m_canMatch; }

private:
    // How an element is searched for: by the one byte it accepts, its one
    // range of bytes, its two bytes (rangeLow and rangeHigh), or its table.
    enum class Search { Byte, Range, Pair, Table };
    struct Element {
        bool isSpan = false;  // "^~"
        int slot = 0;         // 1..9 when the element's capture is recorded
        Search search = Search::Table;
        unsigned char rangeLow = 0, rangeHigh = 0;
        int accepted = 0;        // how many byte values the element accepts
        bool accepts[256] = {};  // for one-byte elements
    };
    // A piece of the replacement's precomputed expansion: literal bytes, or
    // the contents of slot `slot` (1..9).
    struct Piece {
        int slot = 0;
        std::string text;
    };
    struct Match;
    struct Scratch;
    struct Writer;
    struct Scanner;

    static size_t parseElement(std::string_view pattern, size_t j, Element& el);
    static void classify(Element& el);
    bool compilePattern(std::string_view pattern);
    void chooseAnchor();
    std::vector<int> templateTokens() const;
    void compileTemplate();
    void chooseFilter();
    size_t findCandidate(std::string_view s, size_t from) const;
    uint64_t candidateMask(const unsigned char* at) const;
    bool matchBytes(std::string_view s, size_t p, Match& m) const;
    bool matchAt(std::string_view s, size_t p, Match& m, Scratch& scratch) const;
    bool run(std::string_view s, Writer& out) const;
    std::string_view expand(std::string_view s, const Match& m, Writer& out,
                            Scratch& scratch) const;
    std::string_view expandPieces(std::string_view s, const Match& m, Writer& out) const;
    std::string_view expandLiterally(std::string_view s, const Match& m, Scratch& scratch) const;

    std::string m_replacement;
    std::vector<Element> m_elements;
    bool m_canMatch = false;
    bool m_hasSpan = false;
    // The element searched for to find where an attempt may start: one
    // before any "^~", so at a fixed distance (its index) from the start;
    // a "^~" when the pattern begins with one (every position a candidate).
    size_t m_anchor = 0;
    // Elements before any "^~" (their indices are their distances) checked
    // for a block of 64 positions at once, the fewest-accepting first: a
    // position is a candidate only when each of them accepts its byte.
    std::vector<size_t> m_filter;
    // The expansion worked out once from the replacement alone. It holds
    // whenever every "^~" slot it inserts (bits of m_templateSpans) is
    // non-empty and free of "^"; other matches take the general path.
    std::vector<Piece> m_template;
    unsigned m_templateSpans = 0;
    // No "^~" slot in the template: every expansion is the recipe, one byte
    // for each entry, a byte value or kSlotToken + the one-byte slot it comes
    // from.
    bool m_templateFixed = false;
    std::vector<int> m_recipe;
    // Whether an expansion can be "Del", which takes back all written so far.
    bool m_mayDelete = true;
    unsigned m_spanSlots = 0;  // bit n: slot n is filled by a "^~"
    int m_captureCount = 0;
};

// Applies the rule (pattern, replacement) to `subject`, rewriting it in place.
void ReplaceByPattern(std::string& subject, std::string_view pattern, std::string_view replacement);

}  // namespace mirvaly
