/*
 * Converts text between UTF-8, Windows-1251 and code page 866 over Qt's decoders. Each single-byte
 * page is read once from Qt's decoder into a SingleByteCodePage table and reused; encoders turn
 * UTF-8 into QString, then map each code point through fromUnicode. utf8ToCp1251Exact adds strict
 * validation and a round trip to refuse lossy results, and the system-text functions choose a
 * direction by platform or by whether the input looks like UTF-8.
 */
#include "common/codec.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <array>
#include <unordered_map>

namespace mirvaly {
namespace {

QString decode(std::string_view bytes, const char* codePage) {
    // Flag::Default puts U+FFFD in place of bytes it cannot decode rather than failing, which the
    // table builder uses to spot unmapped bytes.
    QStringDecoder decoder(codePage, QStringConverter::Flag::Default);
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// A single-byte code page read once from the system's converter. ASCII maps
// to itself (the IBM code pages would otherwise trade a few control bytes for
// glyphs); a character without a byte becomes '?', one per character, so the
// encoders keep every other character in its place.
class SingleByteCodePage {
public:
    explicit SingleByteCodePage(const char* name) {
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            if (b < 0x80) {
                m_toUnicode[b] = static_cast<char32_t>(b);
                continue;
            }
            const QString decoded = decode(std::string_view(&byte, 1), name);
            // A byte decoding to anything other than one UTF-16 unit counts as unmapped; toUnicode
            // then gives U+FFFD for it.
            const char32_t u = decoded.size() == 1 ? decoded[0].unicode() : 0xFFFD;
            m_toUnicode[b] = u;
            // Only mapped high bytes enter the reverse table, and emplace keeps the first byte
            // when two decode to the same character.
            if (u != 0xFFFD && u >= 0x80)
                m_fromUnicode.emplace(u, byte);
        }
    }
    char32_t toUnicode(unsigned char byte) const { return m_toUnicode[byte]; }
    char fromUnicode(char32_t u) const {
        if (u < 0x80)
            return static_cast<char>(u);
        const auto it = m_fromUnicode.find(u);
        return it == m_fromUnicode.end() ? '?' : it->second;
    }

private:
    std::array<char32_t, 256> m_toUnicode{};
    std::unordered_map<char32_t, char> m_fromUnicode;
};

// Function-local statics build each table on first use, and C++ makes that initialisation
// thread-safe.
const SingleByteCodePage& windows1251() {
    static const SingleByteCodePage page("windows-1251");
    return page;
}

const SingleByteCodePage& ibm866() {
    static const SingleByteCodePage page("IBM866");
    return page;
}

// Strict enough to tell UTF-8 from Windows-1251.
bool isUtf8WithNonAscii(std::string_view s) {
    bool nonAscii = false;
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the number of continuation bytes; 99 marks a stray
        // continuation byte or a lead above 0xF7.
        size_t extra = c < 0x80             ? 0
                       : (c & 0xE0) == 0xC0 ? 1
                       : (c & 0xF0) == 0xE0 ? 2
                       : (c & 0xF8) == 0xF0 ? 3
                                            : 99;
        // C0 and C1 leads are overlong two-byte forms; the last byte of the sequence, at i +
        // extra, must lie inside the text.
        if (extra == 99 || (extra == 1 && c < 0xC2) || (extra > 0 && i + extra >= s.size()))
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        nonAscii = nonAscii || extra > 0;
        i += extra + 1;
    }
    // Pure ASCII gives false, so systemTextToCp1251 passes it through, the bytes being the same in
    // both encodings.
    return nonAscii;
}

}  // namespace

std::string utf8ToCp1251(std::string_view utf8) {
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    const SingleByteCodePage& page = windows1251();
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t u = text[i].unicode();
        // A surrogate pair becomes one code point, so a character outside the BMP yields a single
        // '?' rather than two.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            u = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        bytes += page.fromUnicode(u);
    }
    return bytes;
}

std::string cp1251ToUtf8(std::string_view cp1251) {
    // Uses Qt's decoder directly, not the table; a byte with no character becomes U+FFFD.
    QByteArray utf8 = decode(cp1251, "windows-1251").toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

bool isValidUtf8(std::string_view text, bool& hasNonAscii) {
    hasNonAscii = false;
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        hasNonAscii = true;
        size_t len;
        // The second byte's range narrows for E0 and F0 (overlong forms), ED (surrogates) and F4
        // (above U+10FFFF); C0, C1 and F5 upward are refused as leads.
        unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;
            if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        // Checked before any continuation byte is read, so a sequence cut off at the end fails
        // without reading past the text.
        if (i + len > n)
            return false;
        if (b[i + 1] < lo || b[i + 1] > hi)
            return false;
        for (size_t k = 2; k < len; ++k)
            if (b[i + k] < 0x80 || b[i + k] > 0xBF)
                return false;
        i += len;
    }
    return true;
}

std::optional<std::string> utf8ToCp1251Exact(std::string_view utf8) {
    bool nonAscii = false;
    if (!isValidUtf8(utf8, nonAscii))
        return std::nullopt;
    std::string bytes = utf8ToCp1251(utf8);
    // The encoder puts a substitute where the code page lacks a character;
    // the way back shows it.
    if (nonAscii && cp1251ToUtf8(bytes) != utf8)
        return std::nullopt;
    return bytes;
}

std::string cp1251ToCp866(std::string_view cp1251) {
    const SingleByteCodePage& from = windows1251();
    const SingleByteCodePage& to = ibm866();
    std::string dos(cp1251);
    for (char& c : dos)
        c = to.fromUnicode(from.toUnicode(static_cast<unsigned char>(c)));
    return dos;
}

std::string systemTextToCp1251(std::string_view text) {
    if (isUtf8WithNonAscii(text))
        return utf8ToCp1251(text);
    return std::string(text);
}

std::string cp1251ToSystemText(std::string_view cp1251) {
#ifdef _WIN32
    return std::string(cp1251);
#else
    return cp1251ToUtf8(cp1251);
#endif
}

}  // namespace mirvaly
