/*
 * Text utilities for the client: substring replacement, splitting off a token or a delimited part,
 * blank folding for search terms, date normalisation and formatting, a key filter for a masked
 * date box, and percent-encoding. LIB_TrimBlanks relies on LIB_IsDoubleByte. The date formatter
 * normalises its text before handing it to readDate.
 */
#include "core/texthelpers.h"

#include "platform/runtime/format.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/runtime/strings.h"
#include "platform/text/codepage.h"

#include <QDate>
#include <QLineEdit>

QString LIB_Replace(const QString& text, const QString& find, const QString& replacement, qint16& start)
{
    if (text.isEmpty() || find.isEmpty())
        return text;
    // The position runs in a wide counter: a text longer than the 16-bit
    // argument can count is replaced to its end, not cut short by an overflow.
    qsizetype position = start <= 0 ? 0 : start - 1;
    QString result = text;
    for (;;) {
        const qsizetype found = result.indexOf(find, position);
        if (found < 0)
            break;
        result.replace(found, find.size(), replacement);
        // Skipping past the insertion ends the loop: "a" to "aa" in "aa" gives "aaa" (next search
        // from 2), then "aaaa" (from 4), then stops.
        position = found + replacement.size();
    }
    // Reset even when nothing was found.
    start = 0;
    return result;
}

QString LIB_GetToken(QString& text, const QString& delimiter)
{
    // An empty delimiter is found at 0 by Qt, so the token is empty and text stays as it was.
    const qsizetype found = text.indexOf(delimiter);
    if (found < 0) {
        QString whole = text;
        text.clear();
        return whole;
    }
    const QString token = text.left(found);
    text = text.mid(found + delimiter.size());
    return token;
}

Variant LIB_GetBetween(QString& text, const QString& opening, const QString& closing)
{
    const qsizetype open = text.indexOf(opening);
    if (open < 0) {
        text.clear();
        return Variant();
    }
    // The search starts at the opening delimiter, so a closing one equal to it overlaps it. In
    // "x|a|" with "|" for both, open and close are both 1 and before from (2), which raises error
    // 5.
    const qsizetype close = text.indexOf(closing, open);
    const qsizetype from = open + opening.size();
    if (close < 0 || close < from)
        throw RuntimeError(vbErr::InvalidProcedureCall);
    const QString between = text.mid(from, close - from);
    text = text.mid(close + closing.size());
    return between;
}

qint16 LIB_IsDoubleByte(const QString& text)
{
    // The length of the whole text is what counts, so two single-byte characters such as "ab" also
    // give -1. LIB_TrimBlanks passes one character at a time.
    return !text.isEmpty() && text::CodePageLength(text) == 2 ? -1 : 0;
}

QString LIB_TrimBlanks(const QString& text)
{
    const QString result = rt::Trim(text);
    if (result.isEmpty())
        return result;

    QString folded;
    folded.reserve(result.size());
    // Keeps the first blank of each run and drops the rest.
    for (QChar c : result) {
        if (c == u' ' && !folded.isEmpty() && folded.back() == u' ')
            continue;
        folded.append(c);
    }

    // A blank between a Chinese word and anything else separates nothing
    // the search needs.
    qsizetype blank = folded.indexOf(u' ');
    while (blank >= 0) {
        const bool before = blank > 0 && LIB_IsDoubleByte(folded.mid(blank - 1, 1));
        const bool after = blank + 1 < folded.size() && LIB_IsDoubleByte(folded.mid(blank + 1, 1));
        if (before || after)
            folded.remove(blank, 1);
        // After a removal, index blank holds the character that followed. That character is no
        // blank, because runs were folded, so searching from blank + 1 misses nothing.
        blank = folded.indexOf(u' ', blank + 1);
    }
    return folded;
}

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Year, month and day from a text of digits and "-": "2004-3-5", "1998-01".
std::optional<QDate> readDate(const QString& text)
{
    const QStringList parts = text.split(u'-');
    // Day defaults to 1, so "1998-01" reads as 1 January 1998.
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    bool ok = true;
    int numbers[3] = {0, 0, 1};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool partOk = false;
        numbers[i] = parts[i].toInt(&partOk);
        ok = ok && partOk && !parts[i].isEmpty();
    }
    if (!ok)
        return std::nullopt;
    int year = numbers[0];
    if (parts[0].size() <= 2)
        year += year < 30 ? 2000 : 1900;
    const QDate date(year, numbers[1], numbers[2]);
    // A year below 100 is refused, for example from "099-1-1".
    if (!date.isValid() || year < 100)
        return std::nullopt;
    return date;
}

}  // namespace

QString LIB_FormatDate(const Variant& value, const QString& format)
{
    const QString original = value.toText();
    try {
        QString text = original;
        // Tested on the whole text, before the leading non-digits are dropped.
        const bool republicEra = text.startsWith(u"民国") || text.startsWith(u"民國");
        qsizetype firstDigit = 0;
        while (firstDigit < text.size() && !isDigit(text[firstDigit]))
            ++firstDigit;
        if (firstDigit < text.size())
            text = text.mid(firstDigit);
        qsizetype end = 0;
        while (end < text.size() && (isDigit(text[end]) || text[end] == u'.' || text[end] == u'-' || text[end] == u'/'))
            ++end;
        text.truncate(end);
        if (text.size() == 2) {
            const int year = text.toInt();
            // "民国93年" gives "93", then 2004. Without the era, "45" gives "2045" and "51" gives
            // "1951".
            text = republicEra ? QString::number(year + 1911) : QLatin1String(year <= 50 ? "20" : "19") + text;
        }
        // A year alone, typed or expanded, becomes "yyyy-01" and reads as the first of January.
        if (text.size() == 4)
            text += QStringLiteral("-01");
        for (QChar& c : text) {
            // "." and "/" become "-", so "2004.3.5" reads as "2004-3-5".
            if (!isDigit(c))
                c = u'-';
        }
        if (format == QLatin1String("yyyy"))
            return text.left(4);
        const std::optional<QDate> date = readDate(text);
        if (!date)
            return original;
        // The output is cut to the length of the format.
        return rt::Format(*date, format).left(format.size());
    } catch (const std::exception&) {
        return original;
    }
}

QString LIB_FormatDate(const QDate& value, const QString& format)
{
    // Goes through the text path so both overloads share one normalisation.
    return LIB_FormatDate(Variant(value.toString(QStringLiteral("yyyy-M-d"))), format);
}

qint16 LIB_MaskKeyPress(const QString& boxText, int caretPosition, qint16& keyAscii, const QString& mask)
{
    constexpr qint16 backspace = 8;
    // Backspace passes even in a full box.
    if (keyAscii == backspace)
        return keyAscii;
    // With the box as long as the mask, every other key is dropped.
    if (boxText.size() >= mask.size())
        return 0;
    const int p = caretPosition;
    if (p < 0 || p >= mask.size())
        return 0;
    const QChar typed(static_cast<char16_t>(keyAscii));
    const QChar place = mask[p];
    // A non-"#" place takes only its own character, the "-" at positions 4 and 7 of the date mask.
    if (place == u'#' ? !isDigit(typed) : typed != place)
        return 0;
    // Two-digit fields are checked on their second digit against the first
    // one already in the box; the worker types from left to right.
    auto withPrevious = [&]() -> int {
        // A caret past the box's end has no previous digit, and the key is refused.
        if (p < 1 || p > boxText.size())
            return -1;
        return QString(boxText[p - 1]).append(typed).toInt();
    };
    switch (p) {
    case 0:
        return typed == u'1' || typed == u'2' ? keyAscii : qint16(0);
    case 1:
        // Position 0 allows only "1" or "2", so the pair is 19 or 20..29; "1" then "8" gives 18
        // and is refused.
        return withPrevious() >= 19 ? keyAscii : qint16(0);
    case 5:
        return typed == u'0' || typed == u'1' ? keyAscii : qint16(0);
    case 6: {
        const int month = withPrevious();
        // "0" then "0" (0) and "1" then "3" (13) are refused.
        return month >= 1 && month <= 12 ? keyAscii : qint16(0);
    }
    case 8:
        return typed >= u'0' && typed <= u'3' ? keyAscii : qint16(0);
    case 9: {
        const int day = withPrevious();
        // Only the range 1..31 is checked, whatever the month.
        return day >= 1 && day <= 31 ? keyAscii : qint16(0);
    }
    default:
        return keyAscii;
    }
}

qint16 LIB_MaskKeyPress(const QLineEdit& box, qint16& keyAscii, const QString& mask)
{
    return LIB_MaskKeyPress(box.text(), box.cursorPosition(), keyAscii, mask);
}

QString BM_UrlEncodeUtf8(const QString& text)
{
    QString encoded;
    const QByteArray bytes = text.toUtf8();
    encoded.reserve(bytes.size() * 3);
    // "A" gives "%41", and "中" (three UTF-8 bytes) gives "%E4%B8%AD"; three output characters per
    // byte match the reserve.
    for (const char byte : bytes)
        encoded += QStringLiteral("%%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')).toUpper();
    return encoded;
}
