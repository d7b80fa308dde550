#include "common/codec.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

namespace mirvaly {
namespace {

std::string encode(const QString& text, const char* codePage) {
    QStringEncoder encoder(codePage, QStringConverter::Flag::Default);
    QByteArray bytes = encoder.encode(text);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString decode(std::string_view bytes, const char* codePage) {
    QStringDecoder decoder(codePage, QStringConverter::Flag::Default);
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// Strict enough to tell UTF-8 from Windows-1251.
bool isUtf8WithNonAscii(std::string_view s) {
    bool nonAscii = false;
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t extra = c < 0x80             ? 0
                       : (c & 0xE0) == 0xC0 ? 1
                       : (c & 0xF0) == 0xE0 ? 2
                       : (c & 0xF8) == 0xF0 ? 3
                                            : 99;
        if (extra == 99 || (extra == 1 && c < 0xC2) || (extra > 0 && i + extra >= s.size()))
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        nonAscii = nonAscii || extra > 0;
        i += extra + 1;
    }
    return nonAscii;
}

}  // namespace

std::string utf8ToCp1251(std::string_view utf8) {
    return encode(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())),
                  "windows-1251");
}

std::string cp1251ToUtf8(std::string_view cp1251) {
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
    return encode(decode(cp1251, "windows-1251"), "IBM866");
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
