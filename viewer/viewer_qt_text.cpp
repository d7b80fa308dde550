/*
 * Converts between Windows-1251 bytes and Qt strings by way of UTF-8, using the codec helpers. For
 * the in-place editor it also rewrites line ends: CR LF and a lone CR become LF on the way in, and
 * LF becomes CR LF on the way out.
 */
#include "viewer/viewer_qt_text.h"

#include "common/codec.h"

namespace mirvaly::viewer_ui {

QString toQString(std::string_view cp1251) {
    const std::string utf8 = cp1251ToUtf8(cp1251);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string fromQString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return utf8ToCp1251(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

QString toEditorText(std::string_view cell) {
    QString text = toQString(cell);
    // The order matters: replacing lone CRs first would turn each CR LF into two LFs, so "a\r\nb"
    // gives "a\nb" only in this order.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

std::string fromEditorText(const QString& text) {
    QString lines = text;
    // A cell holding "a\rb" comes back from the editor as "a\r\nb", so a round trip does not
    // always give back the same bytes.
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return fromQString(lines);
}

}  // namespace mirvaly::viewer_ui
