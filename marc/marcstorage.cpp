/*
 * Byte-position cuts of MARC text, the hexadecimal escape of UTF-16 units for unistr literals, and
 * substitution of search-term characters from the shared gCharSubstitution table, applied only
 * when gblnUnicodeMarc is set.
 */
#include "marc/marcstorage.h"

#include "core/unicodemarc.h"
#include "platform/text/bytetext.h"

std::array<CharSubstitution, kCharSubstitutions> gCharSubstitution;

QString BM_MidByBytes(const QString& text, qint32 byteStart, qint16 byteLength)
{
    if (text.isEmpty())
        return QString();
    // Any negative length becomes -1 so MidB reads to the end; an empty text returns above before
    // MidB sees the start.
    return text::MidB(text, byteStart, byteLength < 0 ? -1 : byteLength);
}

QString BM_UnistrEscape(const QString& text)
{
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    QString escaped;
    escaped.reserve(text.size() * 5);
    for (const QChar unit : text) {
        const char16_t code = unit.unicode();
        escaped += u'\\';
        // Shifts 12, 8, 4 and 0 take the nibbles high first: 'A' (0x41) gives "\0041".
        for (int shift = 12; shift >= 0; shift -= 4)
            escaped += QChar(digits[(code >> shift) & 0xF]);
    }
    return escaped;
}

QString BM_SubstituteChars(const QString& text)
{
    if (!gblnUnicodeMarc)
        return text;
    QString result = text;
    // Entry 0 has never been read; the table is kept with its 15 places.
    for (int i = 1; i < kCharSubstitutions; ++i) {
        const CharSubstitution& entry = gCharSubstitution[static_cast<size_t>(i)];
        const QString lowerReplacement = entry.Replacement.toLower();
        for (const QChar c : entry.Characters) {
            result.replace(c, entry.Replacement);
            result.replace(c.toLower(), lowerReplacement);
        }
    }
    return result;
}
