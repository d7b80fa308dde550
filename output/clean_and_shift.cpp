#include "output/clean_and_shift.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace mirvaly {
namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

constexpr bool isQuote(unsigned char c) {
    switch (c) {
        case 0xAB:
        case 0xBB:
        case 0x60:
        case 0x8B:
        case 0x9B:
        case 0x91:
        case 0x92:
            return true;
        default:
            return false;
    }
}

constexpr bool isDigitByte(unsigned char c) {
    return c >= '0' && c <= '9';
}

// One pass over the text: the input, the output and where each stands. The
// output has room for the input plus a quarter (only a one-digit hour growing
// to two digits lengthens the text, by one byte per shape of four bytes at
// least) plus two blocks, so whole blocks may be stored wherever the pass is.
struct Pass {
    const unsigned char* in;
    size_t n;
    unsigned char* out;
    int shift24;
    unsigned char separator;
    size_t i = 0;              // next input byte
    size_t w = 0;              // output length
    size_t openSlash = kNone;  // output position of a "/" that may open a pair
};

// The shape characters of the bytes from some position on, bit k for the
// byte k places further: digits, colons, full stops, and blanks (code 32 or
// less; past the end of the text every byte counts as a zero byte).
struct Window {
    uint64_t digits = 0, colons = 0, dots = 0, blanks = 0;
};

// Where the recognised shapes start, bit k as in the window, and their kind.
struct Shapes {
    uint64_t starts, dates, twoDigitHours, seconds;
};

// A shape is the run of digits, colons and full stops followed by a byte
// above 32 from its first digit; only whole runs of the recognised forms
// count: "d.dd" and "dd.dd" (either separator), "d:dd:dd" and "dd:dd:dd" are
// times, "d.dd.dd" and "dd.dd.dd" dates. Bits are right for the starts at
// which the window holds the next nine bytes and the one after them.
[[gnu::always_inline]] inline Shapes shapesOf(const Window& win) {
    const uint64_t d = win.digits, c = win.colons;
    const uint64_t v = win.dots & ~(win.blanks >> 1);
    const uint64_t sep = c | v, end = ~(d | sep);
    const uint64_t short4 = d & sep >> 1 & d >> 2 & d >> 3 & end >> 4;
    const uint64_t short5 = d & d >> 1 & sep >> 2 & d >> 3 & d >> 4 & end >> 5;
    const uint64_t long7 = d & d >> 2 & d >> 3 & d >> 5 & d >> 6 & end >> 7;
    const uint64_t long8 = d & d >> 1 & d >> 3 & d >> 4 & d >> 6 & d >> 7 & end >> 8;
    const uint64_t date7 = long7 & v >> 1 & v >> 4, seconds7 = long7 & c >> 1 & c >> 4;
    const uint64_t date8 = long8 & v >> 2 & v >> 5, seconds8 = long8 & c >> 2 & c >> 5;
    return {short4 | short5 | date7 | seconds7 | date8 | seconds8, date7 | date8, short5 | seconds8,
            seconds7 | seconds8};
}

// The window of the ten bytes from i, byte by byte.
Window windowOfBytes(const unsigned char* in, size_t n, size_t i) {
    Window win;
    for (size_t k = 0; k < 10; ++k) {
        const unsigned char c = i + k < n ? in[i + k] : 0;
        win.digits |= uint64_t{isDigitByte(c)} << k;
        win.colons |= uint64_t{c == ':'} << k;
        win.dots |= uint64_t{c == '.'} << k;
        win.blanks |= uint64_t{c <= 0x20} << k;
    }
    return win;
}

struct HourText {
    char text[2];
    size_t length;
};

constexpr HourText kHours[24] = {
    {{'0'}, 1},      {{'1'}, 1},      {{'2'}, 1},      {{'3'}, 1},      {{'4'}, 1},
    {{'5'}, 1},      {{'6'}, 1},      {{'7'}, 1},      {{'8'}, 1},      {{'9'}, 1},
    {{'1', '0'}, 2}, {{'1', '1'}, 2}, {{'1', '2'}, 2}, {{'1', '3'}, 2}, {{'1', '4'}, 2},
    {{'1', '5'}, 2}, {{'1', '6'}, 2}, {{'1', '7'}, 2}, {{'1', '8'}, 2}, {{'1', '9'}, 2},
    {{'2', '0'}, 2}, {{'2', '1'}, 2}, {{'2', '2'}, 2}, {{'2', '3'}, 2},
};

// Writes the shape that starts at p.i, bit k of `shapes`, and moves past it:
// a time as its shifted hour without leading zero, the separator and its
// minutes; a date as it is, with the byte after a short one (as far as the
// text goes).
[[gnu::always_inline]] inline void writeShape(Pass& p, const Shapes& shapes, int k) {
    const unsigned char* t = p.in + p.i;
    if (shapes.dates >> k & 1) {
        const size_t length = std::min<size_t>(8, p.n - p.i);
        std::memcpy(p.out + p.w, t, length);
        p.w += length, p.i += length;
        return;
    }
    // Branch-free: one-digit and two-digit hours come in no order.
    const int twoDigits = static_cast<int>(shapes.twoDigitHours >> k & 1);
    const int hour = (t[0] - '0') * (1 + 9 * twoDigits) + (t[1] - '0') * twoDigits;
    const HourText& h = kHours[(hour + p.shift24 + 24) % 24];  // shift24 is above -24
    unsigned char* o = p.out + p.w;
    o[0] = h.text[0], o[1] = h.text[1];
    o += h.length;
    const unsigned char* minutes = t + 2 + twoDigits;
    o[0] = p.separator, o[1] = minutes[0], o[2] = minutes[1];
    p.w += h.length + 3;
    p.i += 4 + twoDigits + 3 * (shapes.seconds >> k & 1);
}

// The digit at p.i, byte by byte: its shape, or the digit alone.
void digitStep(Pass& p) {
    const Shapes shapes = shapesOf(windowOfBytes(p.in, p.n, p.i));
    if (shapes.starts & 1)
        writeShape(p, shapes, 0);
    else
        p.out[p.w++] = p.in[p.i++];
}

// A "/" opens a pair after a blank or at the start of the output, and closes
// the open one before a blank, "." or the end; the opener becomes "(" and
// the closer ")". Returns true when this slash closed a pair (then it is
// written already).
bool closesSlashPair(Pass& p, unsigned char next) {
    if (p.w == 0 || p.in[p.i - 1] <= 0x20)
        p.openSlash = p.w;
    if ((next > 0x20 && next != '.') || p.openSlash == kNone)
        return false;
    // A slash that opens and closes at once ends up as ")".
    p.out[p.openSlash] = '(';
    p.out[p.w++] = ')';
    p.openSlash = kNone;
    return true;
}

// One byte through every clean-up rule; a digit goes through the shapes.
void cleanStep(Pass& p) {
    unsigned char c = p.in[p.i];
    const unsigned char next = p.i + 1 < p.n ? p.in[p.i + 1] : 0;
    if (isDigitByte(c))
        return digitStep(p);
    const bool closedPair = c == '/' && closesSlashPair(p, next);
    ++p.i;
    if (closedPair)
        return;
    if (c == '\t')
        c = ' ';
    if (c <= 0x20 && (p.w == 0 || next <= 0x20))
        return;  // a run of blanks keeps its last; none at the start
    p.out[p.w++] = c;
    if (c == '+' && p.w == 1)
        p.w = 0;  // leading plus signs go
    else if (isQuote(c))
        p.out[p.w - 1] = '"';
    else if ((c == 'C' || c == 'c') && (next < 0x30 || next > 0x7A))
        p.out[p.w - 1] = c == 'C' ? 0xD1 : 0xF1;  // Cyrillic С, с
}

#ifdef __SSE2__
// Blocks of 32 bytes go through whole while the window of 48 bytes that
// finds their shapes, and copies of 32 bytes from any byte of them, stay
// inside the text.
constexpr size_t kBlock = 32;
constexpr size_t kReach = 2 * kBlock;

__m128i load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

void store(unsigned char* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

__m128i bytesIn(__m128i v, char lo, char hi) {
    const __m128i offset = _mm_sub_epi8(v, _mm_set1_epi8(lo));
    const __m128i span = _mm_set1_epi8(static_cast<char>(hi - lo));
    return _mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset);
}

__m128i bytesEqual(__m128i v, char c) {
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(c));
}

uint64_t bits(__m128i a, __m128i b, __m128i c) {
    return static_cast<uint64_t>(_mm_movemask_epi8(a) & 0xFFFF) |
           static_cast<uint64_t>(_mm_movemask_epi8(b) & 0xFFFF) << 16 |
           static_cast<uint64_t>(_mm_movemask_epi8(c) & 0xFFFF) << 32;
}

[[gnu::always_inline]] inline Window windowAt(const unsigned char* p) {
    const __m128i a = load(p), b = load(p + 16), c = load(p + 32);
    Window win;
    win.digits = bits(bytesIn(a, '0', '9'), bytesIn(b, '0', '9'), bytesIn(c, '0', '9'));
    win.colons = bits(bytesEqual(a, ':'), bytesEqual(b, ':'), bytesEqual(c, ':'));
    win.dots = bits(bytesEqual(a, '.'), bytesEqual(b, '.'), bytesEqual(c, '.'));
    win.blanks = bits(bytesIn(a, 0, 0x20), bytesIn(b, 0, 0x20), bytesIn(c, 0, 0x20));
    return win;
}

void copy32(unsigned char* to, const unsigned char* from) {
    store(to, load(from));
    store(to + 16, load(from + 16));
}

// Without the clean-up a block is copied but for the shapes in it.
void shiftBlock(Pass& p) {
    const Shapes shapes = shapesOf(windowAt(p.in + p.i));
    uint64_t starts = shapes.starts & 0xFFFFFFFF;
    const size_t base = p.i;
    while (starts) {
        const int k = __builtin_ctzll(starts);
        copy32(p.out + p.w, p.in + p.i);
        p.w += base + k - p.i;
        p.i = base + k;
        writeShape(p, shapes, k);
        starts &= ~uint64_t{0} << (p.i - base);
    }
    if (p.i < base + kBlock) {
        copy32(p.out + p.w, p.in + p.i);
        p.w += base + kBlock - p.i;
        p.i = base + kBlock;
    }
}

// The bytes that the clean-up changes whatever surrounds them: quotes become
// plain ones, TAB a blank, a Latin C or c before a byte outside 0x30..0x7A
// the Cyrillic С or с (0x8E further on).
[[gnu::always_inline]] inline __m128i tidy(__m128i v, __m128i next) {
    const __m128i high = _mm_or_si128(v, _mm_set1_epi8(0x10));
    __m128i quote = _mm_or_si128(bytesEqual(high, '\x9B'), bytesEqual(high, '\xBB'));
    quote = _mm_or_si128(quote, bytesEqual(v, '\x60'));
    quote = _mm_or_si128(quote, bytesIn(v, '\x91', '\x92'));
    const __m128i latinC = _mm_andnot_si128(bytesIn(next, 0x30, 0x7A),
                                            bytesEqual(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'c'));
    __m128i add = _mm_and_si128(latinC, _mm_set1_epi8(static_cast<char>(0x8E)));
    add = _mm_or_si128(add, _mm_and_si128(bytesEqual(v, '\t'), _mm_set1_epi8(' ' - '\t')));
    v = _mm_or_si128(_mm_andnot_si128(quote, v), _mm_and_si128(quote, _mm_set1_epi8('"')));
    return _mm_add_epi8(v, add);
}

// Slashes of a block that may open or close a pair, for cleanStep: those
// after a blank, and those before a blank or ".".
uint64_t slashStops(const Window& win, const unsigned char* p) {
    const __m128i a = load(p), b = load(p + 16), c = load(p + 32);
    const uint64_t slashes = bits(bytesEqual(a, '/'), bytesEqual(b, '/'), bytesEqual(c, '/'));
    const uint64_t blankBefore = win.blanks << 1 | uint64_t{p[-1] <= 0x20};
    return slashes & (blankBefore | (win.blanks | win.dots) >> 1);
}

// With the clean-up a block is copied tidied but for the shapes, the blanks
// before another blank (dropped) and the slashes that need cleanStep. Needs
// something written already (the rules for leading blanks and "+" look at
// that) and so a byte before p.i.
void cleanBlock(Pass& p) {
    const unsigned char* in = p.in + p.i;
    const Window win = windowAt(in);
    const Shapes shapes = shapesOf(win);
    const uint64_t blankRuns = win.blanks & win.blanks >> 1;
    uint64_t stops = (shapes.starts | blankRuns | slashStops(win, in)) & 0xFFFFFFFF;
    // The tidied block, and room to copy 32 bytes from any byte of it.
    alignas(16) unsigned char tidied[2 * kBlock];
    store(tidied, tidy(load(in), load(in + 1)));
    store(tidied + 16, tidy(load(in + 16), load(in + 17)));
    store(tidied + 32, _mm_setzero_si128());
    store(tidied + 48, _mm_setzero_si128());
    const size_t base = p.i;
    while (stops) {
        const int k = __builtin_ctzll(stops);
        copy32(p.out + p.w, tidied + (p.i - base));
        p.w += base + k - p.i;
        p.i = base + k;
        if (shapes.starts >> k & 1)
            writeShape(p, shapes, k);
        else if (blankRuns >> k & 1)
            ++p.i;
        else
            cleanStep(p);
        stops &= ~uint64_t{0} << (p.i - base);  // a shape ends within the window
    }
    if (p.i < base + kBlock) {
        copy32(p.out + p.w, tidied + (p.i - base));
        p.w += base + kBlock - p.i;
        p.i = base + kBlock;
    }
}
#endif

void shiftOnly(Pass& p) {
#ifdef __SSE2__
    while (p.i + kReach <= p.n)
        shiftBlock(p);
#endif
    while (p.i < p.n) {
        if (isDigitByte(p.in[p.i]))
            digitStep(p);
        else
            p.out[p.w++] = p.in[p.i++];
    }
}

void cleanAndShift(Pass& p) {
    while (p.i < p.n && p.w == 0)
        cleanStep(p);
#ifdef __SSE2__
    while (p.i + kReach <= p.n)
        cleanBlock(p);
#endif
    while (p.i < p.n)
        cleanStep(p);
}

}  // namespace

std::string CleanAndShiftText(std::string_view text, int shift, unsigned char cleanUp,
                              char separator) {
    const bool clean = cleanUp == 1;
    // The result ends at the first zero byte written. Without the clean-up
    // every byte is written, so nothing after the text's first zero byte can
    // count; the clean-up drops a zero byte like any other blank and goes on.
    bool mayHoldZero = separator == '\0';
    if (!clean)
        text = text.substr(0, std::min(text.size(), text.find('\0')));
    else
        mayHoldZero = mayHoldZero || text.find('\0') != std::string_view::npos;
    std::string result(text.size() + text.size() / 4 + 64, '\0');
    Pass p{reinterpret_cast<const unsigned char*>(text.data()), text.size(),
           reinterpret_cast<unsigned char*>(result.data()), shift % 24,
           static_cast<unsigned char>(separator)};
    if (clean)
        cleanAndShift(p);
    else
        shiftOnly(p);
    result.resize(p.w);
    if (mayHoldZero)
        result.resize(std::min(result.size(), result.find('\0')));
    return result;
}

}  // namespace mirvaly
