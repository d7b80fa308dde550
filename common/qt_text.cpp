#include "common/qt_text.h"

#include <array>
#include <optional>

#include "common/codec.h"

namespace mirvaly {
namespace {

QString viaCodec(std::string_view cp1251) {
    const std::string utf8 = cp1251ToUtf8(cp1251);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Grids convert every cell they paint, so the code page's 256 characters are
// taken from the codec once and looked up from then on. Should the codec not
// give one character per byte, every text goes through it instead.
const std::optional<std::array<QChar, 256>>& singleByteTable() {
    static const std::optional<std::array<QChar, 256>> table =
        []() -> std::optional<std::array<QChar, 256>> {
        std::string all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = static_cast<char>(i);
        const QString decoded = viaCodec(all);
        if (decoded.size() != 256)
            return std::nullopt;
        std::array<QChar, 256> chars;
        for (int i = 0; i < 256; ++i)
            chars[i] = decoded[i];
        return chars;
    }();
    return table;
}

}  // namespace

QString toQString(std::string_view cp1251) {
    const std::optional<std::array<QChar, 256>>& table = singleByteTable();
    if (!table)
        return viaCodec(cp1251);
    QString text(static_cast<qsizetype>(cp1251.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : cp1251)
        *out++ = (*table)[static_cast<unsigned char>(c)];
    return text;
}

std::string fromQString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return utf8ToCp1251(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

QString toEditorText(std::string_view cp1251) {
    QString text = toQString(cp1251);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

std::string fromEditorText(const QString& text) {
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return fromQString(lines);
}

}  // namespace mirvaly
