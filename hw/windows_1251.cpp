/*
 * Converts between Qt strings and the Windows-1251 code page through one codec looked up once.
 * encode_xml passes ASCII and encodable characters through and turns every other character, a
 * surrogate pair counted as one code point, into a decimal character reference before encoding.
 */
#include "hw/windows_1251.h"

#include <QtCore5Compat/QTextCodec>

namespace varn::hw::windows_1251 {

namespace {

QTextCodec* codec()
{
    static QTextCodec* const c = QTextCodec::codecForName("windows-1251");
    return c;
}

} // namespace

QString decode(const QByteArray& bytes)
{
    return codec()->toUnicode(bytes);
}

QByteArray encode_xml(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            escaped += c;
            continue;
        }
        // A character beyond the basic plane is a pair of surrogates.
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const QString one = text.mid(i, pair ? 2 : 1);
        // A pair always becomes a reference, since the code page holds nothing beyond the basic
        // plane.
        if (!pair && codec()->canEncode(one)) {
            escaped += c;
            continue;
        }
        // A lone surrogate is no character at all.
        const char32_t code = pair ? QChar::surrogateToUcs4(c, text.at(i + 1)) : c.isSurrogate() ? 0xFFFD : c.unicode();
        // A pair for U+1F600 becomes "&#128512;".
        escaped += QStringLiteral("&#%1;").arg(uint(code));
        if (pair)
            ++i;
    }
    return codec()->fromUnicode(escaped);
}

} // namespace varn::hw::windows_1251
