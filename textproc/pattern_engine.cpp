#include "textproc/pattern_engine.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace mirvaly {
namespace {

constexpr size_t kCarryOver = 255;  // bytes kept after an expanded escape
// A capture holding "^1" would be expanded again and again for ever; past this
// many slot insertions in one expansion, slot escapes stay as written. An
// expansion of the replacement alone never needs more than 128.
constexpr int kSlotInsertions = 256;
constexpr int kSlotToken = 256;  // template token for slot n: kSlotToken + n
// Written to a sink, the result goes out from a buffer of this size, which
// stays in the processor's cache.
constexpr size_t kChunk = 256 * 1024;
constexpr size_t kBlock = 64;  // candidate positions found at once

bool isReplacementEscape(int c) {
    return c == 'p' || c == 't' || (c >= '0' && c <= '9');
}

#ifdef __SSE2__
__m128i load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
#endif

// Position of the first `c` at or after `from`, or s.size().
size_t findByte(std::string_view s, size_t from, char c) {
#ifdef __SSE2__
    // The next one is mostly a line away or less: look there before paying
    // for a call.
    const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
    const __m128i vc = _mm_set1_epi8(c);
    for (const size_t end = std::min(s.size(), from + 64); from + 16 <= end; from += 16) {
        if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(load(bytes + from), vc)))
            return from + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    const void* hit = std::memchr(s.data() + from, c, s.size() - from);
    return hit ? static_cast<const char*>(hit) - s.data() : s.size();
}

// Position of the first byte at or after `from` within lo..hi, or n.
size_t findInRange(const unsigned char* b, size_t from, size_t n, unsigned char lo,
                   unsigned char hi) {
    const unsigned char span = hi - lo;
#ifdef __SSE2__
    const __m128i vlo = _mm_set1_epi8(static_cast<char>(lo));
    const __m128i vspan = _mm_set1_epi8(static_cast<char>(span));
    for (; from + 16 <= n; from += 16) {
        const __m128i v = _mm_sub_epi8(load(b + from), vlo);
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, vspan), v));
        if (mask)
            return from + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    for (; from < n; ++from) {
        const unsigned char offset = b[from] - lo;
        if (offset <= span)
            break;
    }
    return from;
}

#ifdef __SSE2__

// Bit k set when at[k] is c, for k below 64.
uint64_t byteMask(const unsigned char* at, unsigned char c) {
    const __m128i vc = _mm_set1_epi8(static_cast<char>(c));
    uint64_t mask = 0;
    for (size_t q = 0; q < kBlock; q += 16)
        mask |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(at + q), vc)))}
                << q;
    return mask;
}

// Bit k set when at[k] lies within lo..hi, for k below 64.
uint64_t rangeMask(const unsigned char* at, unsigned char lo, unsigned char hi) {
    const __m128i vlo = _mm_set1_epi8(static_cast<char>(lo));
    const __m128i span = _mm_set1_epi8(static_cast<char>(hi - lo));
    uint64_t mask = 0;
    for (size_t q = 0; q < kBlock; q += 16) {
        const __m128i offset = _mm_sub_epi8(load(at + q), vlo);
        const __m128i in = _mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset);
        mask |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(in))} << q;
    }
    return mask;
}
#endif

}  // namespace

struct PatternRule::Match {
    size_t begin[10] = {};
    size_t length[10] = {};
    size_t end = 0;
    std::string_view slot(std::string_view s, int n) const { return s.substr(begin[n], length[n]); }
};

// The result as it grows: written through a pointer into `buf`. Without a
// sink all of it stays there; with one, `buf` is handed on whenever it is
// full, and long stretches pass straight through.
struct PatternRule::Writer {
    TextSink* sink = nullptr;
    std::string buf;
    size_t size = 0;

    void start(size_t n) {
        const size_t whole = n + n / 8 + 64;
        if (buf.size() < whole)
            buf.resize(sink ? std::min(whole, kChunk) : whole);
    }
    char* room(size_t k) {
        if (size + k > buf.size())
            makeRoom(k);
        return buf.data() + size;
    }
    void makeRoom(size_t k) {
        if (sink) {
            flush();
            if (k <= buf.size())
                return;
        }
        buf.resize(std::max(buf.size() * 2, size + k));
    }
    void flush() {
        if (size)
            sink->write(std::string_view(buf.data(), size));
        size = 0;
    }
    void put(std::string_view bytes) {
        if (sink && bytes.size() >= buf.size()) {
            flush();
            sink->write(bytes);
            return;
        }
        std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
        size += bytes.size();
    }
    // Takes an expansion written in place at the end (see expand) or elsewhere.
    void commit(std::string_view x) {
        if (x.data() == buf.data() + size)
            size += x.size();
        else
            put(x);
    }
};

struct PatternRule::Scratch {
    // Per "^~" element, the next LF and the next CR found and where each
    // search began: no such byte lies between the two. An element's start
    // never moves back from one attempt to the next, so each stretch of the
    // subject is searched once per element, however far the next break is.
    struct Breaks {
        size_t lfFrom = 1, lfAt = 0;  // from > at: nothing known yet
        size_t crFrom = 1, crAt = 0;
    };
    std::vector<Breaks> breaks;
    std::string text;
    std::string tail;

    size_t lineEnd(std::string_view s, size_t j, size_t k) {
        Breaks& b = breaks[j];
        if (!(b.lfFrom <= k && k <= b.lfAt))
            b.lfFrom = k, b.lfAt = findByte(s, k, '\n');
        if (!(b.crFrom <= k && k <= b.crAt))
            b.crFrom = k, b.crAt = findByte(s, k, '\r');
        return std::min(b.lfAt, b.crAt);
    }
};

PatternRule::PatternRule(std::string_view pattern, std::string_view replacement)
    : m_replacement(replacement) {
    m_canMatch = compilePattern(pattern);
    if (m_canMatch) {
        chooseAnchor();
        chooseFilter();
    }
    compileTemplate();
}

// The element that begins at pattern[j]: a literal byte, or an escape with
// the bytes it accepts. Returns the pattern bytes it takes, or 0 when the
// pattern holds no element there (a lone "^" at the end, "^" and a byte
// that is no escape letter).
size_t PatternRule::parseElement(std::string_view pattern, size_t j, Element& el) {
    auto accept = [&el](int lo, int hi) {
        for (int c = lo; c <= hi; ++c)
            el.accepts[c] = true;
    };
    if (pattern[j] != '^') {
        el.accepts[static_cast<unsigned char>(pattern[j])] = true;
        return 1;
    }
    if (j + 1 == pattern.size())
        return 0;
    switch (pattern[j + 1]) {
        case '*':
            accept(33, 255);
            break;
        case 'S':
            accept(0xC0, 0xDF);
            break;
        case 's':
            accept(0xE0, 0xFF);
            break;
        case '#':
            accept('0', '9');
            break;
        case 'p':
            accept(0x0A, 0x0A);
            accept(0x0D, 0x0D);
            break;
        case 't':
            accept(0x09, 0x09);
            break;
        case '~':
            el.isSpan = true;
            break;
        default:
            return 0;
    }
    return 2;
}

// Works out how a one-byte element is best searched for.
void PatternRule::classify(Element& el) {
    int lo = 0, hi = 255;
    while (!el.accepts[lo])
        ++lo;
    while (!el.accepts[hi])
        --hi;
    el.accepted = static_cast<int>(std::count(el.accepts, el.accepts + 256, true));
    el.rangeLow = static_cast<unsigned char>(lo);
    el.rangeHigh = static_cast<unsigned char>(hi);
    if (el.accepted == 1)
        el.search = Search::Byte;
    else if (el.accepted == hi - lo + 1)
        el.search = Search::Range;
    else if (el.accepted == 2)
        el.search = Search::Pair;
}

// Turns the pattern into elements and numbers the capturing ones. Returns
// false, leaving no elements, when the pattern is empty or outside the
// language: such a rule never matches.
bool PatternRule::compilePattern(std::string_view pattern) {
    int captures = 0;
    for (size_t j = 0; j < pattern.size();) {
        Element el;
        const size_t taken = parseElement(pattern, j, el);
        if (taken == 0) {
            m_elements.clear();
            return false;
        }
        // Literals, "^p" and "^t" match without recording anything.
        const bool capturing = taken == 2 && pattern[j + 1] != 'p' && pattern[j + 1] != 't';
        if (el.isSpan)
            m_hasSpan = true;
        else
            classify(el);
        if (capturing && ++captures <= 9) {
            el.slot = captures;
            if (el.isSpan)
                m_spanSlots |= 1u << captures;
        }
        m_elements.push_back(el);
        j += taken;
    }
    m_captureCount = std::min(captures, 9);
    return !m_elements.empty();
}

// An attempt can start only where its anchor element would accept the byte
// at the anchor's distance. The anchor is the element before the first "^~"
// that accepts the fewest bytes, the first of them on a tie: a literal
// stands out best. With a "^~" first, every position is a candidate.
void PatternRule::chooseAnchor() {
    for (size_t j = 1; j < m_elements.size() && !m_elements[j].isSpan; ++j) {
        if (m_elements[j].accepted < m_elements[m_anchor].accepted)
            m_anchor = j;
    }
}

// Up to four elements before the first "^~", the fewest-accepting first;
// those searched for by a table (none of the language's escapes) stay out.
void PatternRule::chooseFilter() {
    for (size_t j = 0; j < m_elements.size() && !m_elements[j].isSpan; ++j) {
        if (m_elements[j].search != Search::Table)
            m_filter.push_back(j);
    }
    std::stable_sort(m_filter.begin(), m_filter.end(), [this](size_t a, size_t b) {
        return m_elements[a].accepted < m_elements[b].accepted;
    });
    m_filter.resize(std::min<size_t>(m_filter.size(), 4));
}

// Runs the expansion over the replacement with each slot as one opaque token
// (kSlotToken + n; slots past the captures insert nothing).
std::vector<int> PatternRule::templateTokens() const {
    std::vector<int> t(m_replacement.begin(), m_replacement.end());
    for (int& c : t)
        c = static_cast<unsigned char>(c);
    std::vector<int> tail;
    int insertions = 0;
    for (size_t q = 0; q + 1 < t.size(); ++q) {
        if (t[q] != '^' || !isReplacementEscape(t[q + 1]))
            continue;
        std::vector<int> inserted;
        const int e = t[q + 1];
        if (e == 'p') {
            inserted.push_back('\n');
        } else if (e == 't') {
            inserted.push_back('\t');
        } else if (e != '0') {
            if (insertions == kSlotInsertions)
                continue;
            ++insertions;
            if (e - '0' <= m_captureCount)
                inserted.push_back(kSlotToken + (e - '0'));
        }
        const size_t tailStart = q + 2;
        tail.assign(t.begin() + tailStart,
                    t.begin() + tailStart + std::min(kCarryOver, t.size() - tailStart));
        t.resize(q);
        t.insert(t.end(), inserted.begin(), inserted.end());
        t.insert(t.end(), tail.begin(), tail.end());
    }
    return t;
}

// While a slot's contents hold no "^" and are not empty, the real expansion
// takes exactly the same steps as the one over tokens, so the result is a
// fixed sequence of pieces.
void PatternRule::compileTemplate() {
    const std::vector<int> tokens = templateTokens();
    for (int c : tokens) {
        if (c >= kSlotToken) {
            const int slot = c - kSlotToken;
            m_template.push_back({slot, {}});
            if (m_spanSlots & (1u << slot))
                m_templateSpans |= 1u << slot;
        } else {
            if (m_template.empty() || m_template.back().slot != 0)
                m_template.push_back({});
            m_template.back().text.push_back(static_cast<char>(c));
        }
    }
    m_templateFixed = m_templateSpans == 0;
    if (m_templateFixed)
        m_recipe = tokens;
    m_mayDelete = !m_templateFixed || tokens.size() == 3;
}

// The first position at or after `from` where an attempt may succeed, or
// s.size().
size_t PatternRule::findCandidate(std::string_view s, size_t from) const {
    const size_t n = s.size();
    const Element& anchor = m_elements[m_anchor];
    if (anchor.isSpan)
        return from;
    if (n - from <= m_anchor)
        return n;  // the anchor would lie past the end
    const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
    size_t at = from + m_anchor;
    switch (anchor.search) {
        case Search::Byte:
            at = findByte(s, at, static_cast<char>(anchor.rangeLow));
            break;
        case Search::Range:
            at = findInRange(bytes, at, n, anchor.rangeLow, anchor.rangeHigh);
            break;
        case Search::Pair:
        case Search::Table:
            while (at < n && !anchor.accepts[bytes[at]])
                ++at;
            break;
    }
    return at == n ? n : at - m_anchor;
}

// Bit k set when every filter element accepts its byte for an attempt at
// at[k], for k below 64; reads at[0] to at[63 + the farthest distance].
uint64_t PatternRule::candidateMask([[maybe_unused]] const unsigned char* at) const {
    uint64_t mask = ~uint64_t{0};
#ifdef __SSE2__
    for (size_t j : m_filter) {
        const Element& el = m_elements[j];
        switch (el.search) {
            case Search::Byte:
                mask &= byteMask(at + j, el.rangeLow);
                break;
            case Search::Range:
                mask &= rangeMask(at + j, el.rangeLow, el.rangeHigh);
                break;
            case Search::Pair:
                mask &= byteMask(at + j, el.rangeLow) | byteMask(at + j, el.rangeHigh);
                break;
            case Search::Table:
                break;
        }
    }
#endif
    return mask;
}

// Hands out the candidates in order, for positions that only move forward:
// a block of them at a time while the filter's reach stays inside the
// subject, then one by one.
struct PatternRule::Scanner {
    const PatternRule& rule;
    std::string_view s;
    size_t reach = 0;  // 0: no blocks
    size_t base = 0;
    uint64_t mask = 0;
    bool loaded = false;

    Scanner(const PatternRule& r, std::string_view subject) : rule(r), s(subject) {
#ifdef __SSE2__
        // memchr finds a single byte faster than the blocks do.
        if (!rule.m_filter.empty() && rule.m_elements[rule.m_anchor].search != Search::Byte)
            reach = kBlock + *std::max_element(rule.m_filter.begin(), rule.m_filter.end());
#endif
    }
    size_t next(size_t from) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
        while (reach && from + reach <= s.size()) {
            if (!loaded || from >= base + kBlock) {
                base = from, loaded = true;
                mask = rule.candidateMask(bytes + base);
            } else {
                mask &= ~uint64_t{0} << (from - base);
            }
            if (mask)
                return base + __builtin_ctzll(mask);
            from = base + kBlock;
        }
        return rule.findCandidate(s, from);
    }
};

// One byte an element: the attempt needs as many bytes as there are
// elements, and then no element meets the end of the subject early.
bool PatternRule::matchBytes(std::string_view s, size_t p, Match& m) const {
    const size_t count = m_elements.size();
    if (s.size() - p < count)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(s.data()) + p;
    for (size_t j = 0; j < count; ++j) {
        const Element& el = m_elements[j];
        if (!el.accepts[bytes[j]])
            return false;
        // Elements that capture nothing fill slot 0, which nothing reads.
        m.begin[el.slot] = p + j, m.length[el.slot] = 1;
    }
    m.end = p + count;
    return true;
}

bool PatternRule::matchAt(std::string_view s, size_t p, Match& m, Scratch& scratch) const {
    if (!m_hasSpan)
        return matchBytes(s, p, m);
    const size_t n = s.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
    const size_t last = m_elements.size() - 1;
    size_t k = p;  // always below n when an element begins
    for (size_t j = 0; j <= last; ++j) {
        const Element& el = m_elements[j];
        if (el.isSpan) {
            const size_t stop = std::min(scratch.lineEnd(s, j, k), n - 1);  // never the last byte
            if (el.slot)
                m.begin[el.slot] = k, m.length[el.slot] = stop - k;
            k = stop;
            continue;
        }
        if (!el.accepts[bytes[k]])
            return false;
        if (el.slot)
            m.begin[el.slot] = k, m.length[el.slot] = 1;
        if (++k == n && j != last)
            return false;
    }
    m.end = k;
    return true;
}

// The expansion of the replacement for match `m`. Written in place at the
// end of `out` (not yet taken: see Writer::commit) when the template holds,
// else built in `scratch`.
std::string_view PatternRule::expand(std::string_view s, const Match& m, Writer& out,
                                     Scratch& scratch) const {
    for (unsigned bits = m_templateSpans; bits; bits &= bits - 1) {
        const std::string_view v = m.slot(s, __builtin_ctz(bits));
        if (v.empty() || v.find('^') != std::string_view::npos)
            return expandLiterally(s, m, scratch);
    }
    return expandPieces(s, m, out);
}

std::string_view PatternRule::expandPieces(std::string_view s, const Match& m, Writer& out) const {
    if (m_templateFixed) {
        // Every slot is one byte: byte by byte from the recipe.
        char* const begin = out.room(m_recipe.size());
        for (size_t i = 0; i < m_recipe.size(); ++i) {
            const int r = m_recipe[i];
            begin[i] = r < kSlotToken ? static_cast<char>(r) : s[m.begin[r - kSlotToken]];
        }
        return std::string_view(begin, m_recipe.size());
    }
    size_t size = 0;
    for (const Piece& piece : m_template)
        size += piece.slot ? m.length[piece.slot] : piece.text.size();
    char* const begin = out.room(size);
    char* d = begin;
    for (const Piece& piece : m_template) {
        if (piece.slot && m.length[piece.slot] == 1) {
            *d++ = s[m.begin[piece.slot]];
        } else {
            const std::string_view v = piece.slot ? m.slot(s, piece.slot) : piece.text;
            std::memcpy(d, v.data(), v.size());
            d += v.size();
        }
    }
    return std::string_view(begin, size);
}

// The expansion step by step, as the replacement reads: for captures that
// hold "^" or nothing, which change how the scan goes on.
std::string_view PatternRule::expandLiterally(std::string_view s, const Match& m,
                                              Scratch& scratch) const {
    std::string& t = scratch.text;
    std::string& tail = scratch.tail;
    t.assign(m_replacement);
    int insertions = 0;
    for (size_t q = 0; q + 1 < t.size(); ++q) {
        const size_t caret = t.find('^', q);
        if (caret == std::string::npos || caret + 1 >= t.size())
            break;
        q = caret;
        const char e = t[q + 1];
        if (!isReplacementEscape(static_cast<unsigned char>(e)))
            continue;
        std::string_view inserted;
        if (e == 'p') {
            inserted = "\n";
        } else if (e == 't') {
            inserted = "\t";
        } else if (e != '0') {
            if (insertions == kSlotInsertions)
                continue;
            ++insertions;
            if (e - '0' <= m_captureCount)
                inserted = m.slot(s, e - '0');
        }
        const size_t tailStart = q + 2;
        tail.assign(t, tailStart, std::min(kCarryOver, t.size() - tailStart));
        t.resize(q);
        t.append(inserted);
        t.append(tail);
    }
    return t;
}

// Rewrites `s` into `out`: what no match covers as it is, each match by its
// expansion. Returns false, having written nothing, when nothing matched.
bool PatternRule::run(std::string_view s, Writer& out) const {
    if (!m_canMatch || s.empty())
        return false;
    const size_t n = s.size();
    Scratch scratch;
    if (m_hasSpan)
        scratch.breaks.resize(m_elements.size());
    bool matched = false;
    size_t copied = 0;  // s[0, copied) is written
    size_t pos = 0;
    Match m;
    Scanner candidates(*this, s);
    while (pos < n) {
        pos = candidates.next(pos);
        if (pos >= n)
            break;
        if (!matchAt(s, pos, m, scratch)) {
            ++pos;
            continue;
        }
        if (!matched)
            out.start(n), matched = true;
        out.put(s.substr(copied, pos - copied));
        copied = pos;
        const std::string_view x = expand(s, m, out, scratch);
        if (x == "Del") {
            out.size = 0, copied = n;
            break;
        }
        if (x == "No") {
            pos += 2;  // the match stays; the next attempt is two on
            continue;
        }
        out.commit(x);
        if (m.end == pos)
            pos += 1;  // nothing consumed: step past the byte the match sat on
        else
            copied = pos = m.end;
    }
    if (matched)
        out.put(s.substr(copied));
    return matched;
}

bool PatternRule::rewrite(std::string_view s, std::string& result) const {
    Writer out;
    out.buf.swap(result);  // reuse what the caller's string holds
    const bool changed = run(s, out);
    out.buf.resize(changed ? out.size : out.buf.size());
    result.swap(out.buf);
    return changed;
}

void PatternRule::rewriteTo(std::string_view s, TextSink& sink) const {
    Writer out;
    out.sink = m_mayDelete ? nullptr : &sink;
    if (!run(s, out))
        sink.write(s);
    else if (out.size)
        sink.write(std::string_view(out.buf.data(), out.size));
}

void PatternRule::apply(std::string& subject) const {
    std::string out;
    if (rewrite(subject, out))
        subject.swap(out);
}

void ReplaceByPattern(std::string& subject, std::string_view pattern,
                      std::string_view replacement) {
    PatternRule(pattern, replacement).apply(subject);
}

}  // namespace mirvaly
