/*
 * Implements Format for variants, date-times and dates. Each entry point first sorts the pattern
 * into a kind by its first deciding character. A number is turned into a Decimal digit string,
 * rounded on those digits and rendered through the ";"-section the value picks. A date value walks
 * the first section's tokens against a QDateTime. Anything else falls back to the value's general
 * text. Section parsing shares one flag across sections, so a chosen section is always parsed
 * after every section before it.
 */
#include "platform/runtime/format.h"

#include "platform/runtime/conversion.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/runtimeerror.h"

#include <QLocale>
#include <QTime>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace rt {

namespace {

// General means no deciding character was found; Text is told apart but, like General, yields the
// value's plain text in Format.
enum class PatternKind { General, Number, Date, Text };

bool startsWithNoCase(QStringView text, qsizetype at, QStringView word)
{
    // mid clamps at the end of the text, so a word running past it is compared against fewer
    // characters and fails.
    return text.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// "AM/PM", "A/P", "AMPM" at the position: their length, or 0.
qsizetype ampmLength(QStringView pattern, qsizetype at)
{
    // Matched without regard to case, so "am/pm" and "a/p" count too, while a lone "a" counts for
    // nothing.
    if (startsWithNoCase(pattern, at, u"AM/PM"))
        return 5;
    if (startsWithNoCase(pattern, at, u"AMPM"))
        return 4;
    if (startsWithNoCase(pattern, at, u"A/P"))
        return 3;
    return 0;
}

// The first character that only one kind of pattern can hold decides.
PatternKind classify(QStringView pattern)
{
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // Quoted text is skipped whole; an unclosed quote ends the scan, so a kind not yet decided
        // by then stays General.
        if (c == u'"') {
            const qsizetype close = pattern.indexOf(u'"', i + 1);
            if (close < 0)
                break;
            i = close;
            continue;
        }
        // The escaped character is passed over by this step and the loop's own increment.
        if (c == u'\\') {
            ++i;
            continue;
        }
        // Tested before the date letters, so in "0.00 d" the 0 decides Number and the d is later
        // copied as text.
        if (c == u'0' || c == u'#' || c == u'.')
            return PatternKind::Number;
        // The AM/PM forms are tested before the letter switch because "a" is not a date letter on
        // its own; "t" likewise decides only as "ttttt".
        if (c == u'/' || c == u':' || ampmLength(pattern, i) > 0 || startsWithNoCase(pattern, i, u"ttttt"))
            return PatternKind::Date;
        switch (c.toLower().unicode()) {
        case u'c': case u'd': case u'h': case u'm': case u'n': case u'q': case u's': case u'w': case u'y':
            return PatternKind::Date;
        default:
            break;
        }
        // Reached only by characters that decided nothing above, so "@0" is Text but "0@" is
        // Number.
        if (c == u'@' || c == u'&' || c == u'<' || c == u'>' || c == u'!')
            return PatternKind::Text;
    }
    return PatternKind::General;
}

// The pattern cut at each ";" that is not quoted or escaped.
std::vector<QString> splitSections(QStringView pattern)
{
    // Starts with one empty section, so an empty pattern still yields one section and each ";"
    // adds another: "0;;" gives three.
    std::vector<QString> sections(1);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u';') {
            sections.emplace_back();
            continue;
        }
        // Quotes and backslashes stay in the section text, to be read again by the section
        // parsers.
        sections.back().append(c);
        if (c == u'\\' && i + 1 < pattern.size()) {
            sections.back().append(pattern[++i]);
        } else if (c == u'"') {
            // An unclosed quote runs to the end of the pattern, so a ";" after it does not split;
            // the loop's increment then steps past the closing quote.
            const qsizetype close = pattern.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? pattern.size() : close + 1;
            sections.back().append(pattern.mid(i + 1, end - i - 1));
            i = end - 1;
        }
    }
    return sections;
}

// ---------------------------------------------------------------- numbers

// A number as decimal digits: value = 0.d1d2d3... x 10^intDigits. No
// leading zero; an empty digit string is zero.
struct Decimal {
    // The sign is kept apart from the digits, so a negative section can write the magnitude alone.
    bool negative = false;
    QByteArray digits;
    // May be zero or negative: 0.05 is digits "5" with intDigits -1.
    int intDigits = 0;
};

Decimal decimalOf(double value)
{
    Decimal d;
    // Minus zero compares equal here too, so it never becomes a negative Decimal.
    if (value == 0)
        return d;
    d.negative = value < 0;
    // Fifteen significant digits, as the runtime reads a double.
    char buffer[40];
    // One digit before the point and fourteen after: 1234.5 prints "1.23450000000000e+03", giving
    // digits "123450000000000" and intDigits 3 + 1 = 4, trimmed below to "12345".
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    const char* e = std::strchr(buffer, 'e');
    for (const char* p = buffer; p < e; ++p) {
        if (*p != '.')
            d.digits.append(*p);
    }
    d.intDigits = std::atoi(e + 1) + 1;
    while (d.digits.endsWith('0'))
        d.digits.chop(1);
    return d;
}

Decimal decimalOf(qint64 value)
{
    Decimal d;
    if (value == 0)
        return d;
    d.negative = value < 0;
    // Negating in unsigned arithmetic also handles the smallest qint64, whose magnitude has no
    // signed form.
    const quint64 magnitude = d.negative ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    d.digits = QByteArray::number(magnitude);
    d.intDigits = static_cast<int>(d.digits.size());
    // Trailing zeros are dropped after intDigits is taken, so 1200 is digits "12" with intDigits
    // 4.
    while (d.digits.endsWith('0'))
        d.digits.chop(1);
    return d;
}

// Rounds to `decimals` places, half away from zero, on the decimal digits.
void roundTo(Decimal& d, int decimals)
{
    // keep counts the digits that stay: 2.675 is "2675" with intDigits 1, so two places keep 3.
    const qsizetype keep = static_cast<qsizetype>(d.intDigits) + decimals;
    if (keep >= d.digits.size())
        return;
    // The first digit lies at least two places below the last kept one, so the value is under half
    // a unit and rounds to zero: 0.0004 to two places has keep -1.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    // Only the first dropped digit decides, and since the digits hold the magnitude this rounds
    // half away from zero: 2.675 drops "5" and becomes "268".
    const bool up = d.digits[keep] >= '5';
    d.digits.truncate(keep);
    if (up) {
        qsizetype i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') {
            d.digits[i] = '0';
            --i;
        }
        // Every kept digit was a 9, or none was kept: 9.99 to one place gives "00", then "100"
        // with intDigits 2, trimmed to "1", which is 10; 0.5 to no places gives "1" with intDigits
        // 1.
        if (i < 0) {
            d.digits.prepend('1');
            ++d.intDigits;
        } else {
            ++d.digits[i];
        }
    }
    while (d.digits.endsWith('0'))
        d.digits.chop(1);
}

// A Literal holds copied text; a Digit holds its placeholder and whether it follows the point; a
// Point holds neither.
struct NumberToken {
    enum Type { Literal, Digit, Point } type;
    QString text;         // Literal
    QChar placeholder;    // Digit: '0' or '#'
    bool fraction = false;
};

// grouping and percent apply to the whole section wherever their character stood in it.
struct NumberSection {
    std::vector<NumberToken> tokens;
    bool grouping = false;
    bool percent = false;
};

// numberSeen carries over the sections: a "," or "%" before the pattern's
// first placeholder is plain text.
NumberSection parseNumberSection(QStringView section, bool& numberSeen)
{
    NumberSection result;
    bool pointSeen = false;
    // Adjacent literal pieces merge into one token.
    auto literal = [&result](QStringView text) {
        if (!result.tokens.empty() && result.tokens.back().type == NumberToken::Literal)
            result.tokens.back().text.append(text);
        else
            result.tokens.push_back({NumberToken::Literal, text.toString(), QChar(), false});
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        // The section keeps its quotes from splitSections; the quoted text becomes literal and i
        // lands on the closing quote.
        if (c == u'"') {
            const qsizetype close = section.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? section.size() : close;
            literal(section.mid(i + 1, end - i - 1));
            i = end;
        } else if (c == u'\\') {
            if (i + 1 < section.size())
                literal(section.mid(++i, 1));
        } else if (c == u'0' || c == u'#') {
            numberSeen = true;
            result.tokens.push_back({NumberToken::Digit, {}, c, pointSeen});
        } else if (c == u'.' && !pointSeen) {
            numberSeen = true;
            pointSeen = true;
            result.tokens.push_back({NumberToken::Point, {}, QChar(), false});
        } else if (c == u',' && numberSeen) {
            result.grouping = true;
        } else {
            // The "%" is both a flag and a literal, so "0%" writes the scaled number followed by
            // "%".
            if (c == u'%' && numberSeen)
                result.percent = true;
            literal(section.mid(i, 1));
        }
    }
    return result;
}

QString renderNumber(const NumberSection& section, Decimal number, bool writeSign)
{
    // Counts placeholders on each side of the point; firstZero is the index, among whole
    // placeholders, of the first "0".
    int wholePlaceholders = 0;
    int fractionPlaceholders = 0;
    int firstZero = -1;
    for (const NumberToken& t : section.tokens) {
        if (t.type != NumberToken::Digit)
            continue;
        if (t.fraction) {
            ++fractionPlaceholders;
        } else {
            if (firstZero < 0 && t.placeholder == u'0')
                firstZero = wholePlaceholders;
            ++wholePlaceholders;
        }
    }

    // Scaling by 100 only moves the exponent: 0.125 ("125", intDigits 0) becomes 12.5; zero is
    // left as it is.
    if (section.percent && !number.digits.isEmpty())
        number.intDigits += 2;
    roundTo(number, fractionPlaceholders);

    // Digits past the stored ones are zeros: "12" with intDigits 4 gives whole "1200"; intDigits
    // of zero or less gives an empty whole part.
    QString whole;
    for (int i = 0; i < number.intDigits; ++i)
        whole.append(i < number.digits.size() ? QChar::fromLatin1(number.digits[i]) : u'0');
    QString fraction;
    // A negative index is a leading zero of the fraction: 0.05 (intDigits -1) gives "05" for two
    // places.
    for (int j = 0; j < fractionPlaceholders; ++j) {
        const qsizetype index = static_cast<qsizetype>(number.intDigits) + j;
        fraction.append(index >= 0 && index < number.digits.size() ? QChar::fromLatin1(number.digits[index]) : u'0');
    }
    // A sign before a number that rounds to zero would read "-0.00".
    bool signPending = writeSign && number.negative && !number.digits.isEmpty();

    // Placeholders from the first "0" onward set the minimum width: "#,##0" has firstZero 3 of 4,
    // so zero prints "0", while "##" prints nothing for zero.
    const int minimumWhole = firstZero < 0 ? 0 : wholePlaceholders - firstZero;
    if (whole.size() < minimumWhole)
        whole.prepend(QString(minimumWhole - whole.size(), u'0'));
    // With trailing zeros removed, a "#" there writes nothing while a "0" still writes "0".
    QString shownFraction = fraction;
    while (shownFraction.endsWith(u'0'))
        shownFraction.chop(1);

    QString out;
    qsizetype written = 0;
    // A separator follows a digit when the digits left form a nonzero multiple of three: "1234567"
    // becomes "1,234,567".
    auto writeWholeDigits = [&](qsizetype count) {
        for (qsizetype k = 0; k < count; ++k) {
            out.append(whole[written++]);
            const qsizetype remaining = whole.size() - written;
            if (section.grouping && remaining > 0 && remaining % 3 == 0)
                out.append(u',');
        }
    };
    auto writeSignIfPending = [&]() {
        if (signPending) {
            out.append(u'-');
            signPending = false;
        }
    };

    int wholeIndex = 0;
    int fractionIndex = 0;
    for (const NumberToken& t : section.tokens) {
        switch (t.type) {
        case NumberToken::Literal:
            out.append(t.text);
            break;
        case NumberToken::Point:
            // The sign goes before the first whole placeholder or the point, whichever comes
            // first, so literals ahead stay ahead: "$0" writes -5 as "$-5".
            writeSignIfPending();
            if (wholePlaceholders == 0)
                writeWholeDigits(whole.size());
            out.append(u'.');
            break;
        case NumberToken::Digit:
            if (t.fraction) {
                if (fractionIndex < shownFraction.size())
                    out.append(shownFraction[fractionIndex]);
                else if (t.placeholder == u'0')
                    out.append(u'0');
                ++fractionIndex;
            } else {
                writeSignIfPending();
                // Right-aligned: the first placeholder takes every digit the
                // others have no room for.
                const qsizetype overflow = whole.size() - wholePlaceholders;
                const qsizetype count = wholeIndex == 0 ? qMax<qsizetype>(0, overflow + 1)
                                                        : (overflow + wholeIndex >= 0 ? 1 : 0);
                writeWholeDigits(count);
                ++wholeIndex;
            }
            break;
        }
    }
    return out;
}

// value: the number to write, or nothing for Null.
QString formatNumber(const std::optional<Decimal>& value, bool inputIsZero, QStringView pattern)
{
    const std::vector<QString> sections = splitSections(pattern);
    // A missing or empty section counts as absent and falls back to section 0.
    auto sectionAt = [&sections](std::size_t index) -> const QString* {
        return index < sections.size() && !sections[index].isEmpty() ? &sections[index] : nullptr;
    };
    bool numberSeen = false;
    // Parse every section before the chosen one, for the "," rule.
    auto parsed = [&](std::size_t index) {
        for (std::size_t k = 0; k < index; ++k)
            parseNumberSection(sections[k], numberSeen);
        return parseNumberSection(sections[index], numberSeen);
    };

    // Null uses the fourth section with a zero and no sign, or gives empty text.
    if (!value) {
        if (sectionAt(3))
            return renderNumber(parsed(3), Decimal{}, false);
        return {};
    }
    // A negative number in its own section is written from its magnitude; the section's literals
    // supply any sign.
    if (value->negative && sectionAt(1))
        return renderNumber(parsed(1), *value, false);
    // inputIsZero is the input before rounding, so 0.001 goes to the first section even where that
    // rounds it to "0".
    if (inputIsZero && sectionAt(2))
        return renderNumber(parsed(2), *value, false);
    return renderNumber(parsed(0), *value, true);
}

QString formatDouble(double value, QStringView pattern)
{
    // NaN and infinities bypass the pattern and go to NumberText.
    if (!std::isfinite(value))
        return NumberText(value);
    return formatNumber(decimalOf(value), value == 0, pattern);
}

// ------------------------------------------------------------------ dates

QString twoDigits(int value)
{
    // Pads to two digits with a leading zero: 7 gives "07".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString formatDate(const QDateTime& value, QStringView pattern)
{
    // Only the first section is read; later ";" sections play no part for dates.
    const QString firstSection = splitSections(pattern).front();
    const QStringView section(firstSection);
    const QDate date = value.date();
    const QTime time = value.time();
    const QLocale c = QLocale::c();

    bool twelveHour = false;
    // The section is scanned first because an AM/PM token anywhere, even after the hours, puts
    // every h on the 12-hour clock.
    for (qsizetype i = 0; i < section.size(); ++i) {
        if (section[i] == u'"') {
            const qsizetype close = section.indexOf(u'"', i + 1);
            i = close < 0 ? section.size() : close;
        } else if (section[i] == u'\\') {
            ++i;
        } else if (ampmLength(section, i) > 0) {
            twelveHour = true;
            break;
        }
    }
    // Midnight and noon show as 12: hour 0 gives 12, hour 13 gives 1.
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    const int hour = twelveHour ? hour12 : time.hour();

    // Counts at most `most` letters in any case, so "ddddd" is read as "dddd" followed by "d".
    auto runLength = [&section](qsizetype at, QChar letter, int most) {
        int n = 0;
        while (n < most && at + n < section.size() && section[at + n].toLower() == letter)
            ++n;
        return n;
    };

    QString out;
    bool seenHours = false;
    bool wroteMinutes = false;
    for (qsizetype i = 0; i < section.size();) {
        const QChar c0 = section[i];
        const QChar lower = c0.toLower();
        if (c0 == u'"') {
            const qsizetype close = section.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? section.size() : close;
            out.append(section.mid(i + 1, end - i - 1));
            // An unclosed quote copies the rest of the section and ends the loop.
            i = end + 1;
            continue;
        }
        if (c0 == u'\\') {
            if (i + 1 < section.size())
                out.append(section[i + 1]);
            i += 2;
            continue;
        }
        if (const qsizetype ampm = ampmLength(section, i)) {
            const bool morning = time.hour() < 12;
            // Only the first letter's case decides: "am/pm" writes "am" or "pm", "Am/Pm" writes
            // "AM" or "PM".
            const bool lowerCase = c0 == u'a';
            const QString mark = ampm == 3 ? (morning ? QStringLiteral("A") : QStringLiteral("P"))
                                           : (morning ? QStringLiteral("AM") : QStringLiteral("PM"));
            out.append(lowerCase ? mark.toLower() : mark);
            i += ampm;
            continue;
        }
        switch (lower.unicode()) {
        case u'd': {
            const int n = runLength(i, u'd', 4);
            if (n == 1)
                out.append(QString::number(date.day()));
            else if (n == 2)
                out.append(twoDigits(date.day()));
            else
                out.append(c.dayName(date.dayOfWeek(), n == 3 ? QLocale::ShortFormat : QLocale::LongFormat));
            // A day token breaks the link between hours and a later m, so in "h d m" the m is a
            // month.
            seenHours = false;
            i += n;
            continue;
        }
        case u'h': {
            const int n = runLength(i, u'h', 2);
            out.append(n == 1 ? QString::number(hour) : twoDigits(hour));
            seenHours = true;
            i += n;
            continue;
        }
        case u'm': {
            const int n = runLength(i, u'm', 4);
            // m is minutes only after an h token with no day token between, and only once: in
            // "hh:mm mm" the second mm is the month.
            if (n <= 2 && seenHours && !wroteMinutes) {
                out.append(n == 1 ? QString::number(time.minute()) : twoDigits(time.minute()));
                wroteMinutes = true;
            } else if (n <= 2) {
                out.append(n == 1 ? QString::number(date.month()) : twoDigits(date.month()));
            } else {
                // Names come from the C locale, so they are English whatever the system locale.
                out.append(c.monthName(date.month(), n == 3 ? QLocale::ShortFormat : QLocale::LongFormat));
            }
            i += n;
            continue;
        }
        case u'n': {
            const int n = runLength(i, u'n', 2);
            out.append(n == 1 ? QString::number(time.minute()) : twoDigits(time.minute()));
            i += n;
            continue;
        }
        case u's': {
            const int n = runLength(i, u's', 2);
            out.append(n == 1 ? QString::number(time.second()) : twoDigits(time.second()));
            i += n;
            continue;
        }
        case u'q':
            // Quarter from month: May (5) gives (5 - 1) / 3 + 1 = 2.
            out.append(QString::number((date.month() - 1) / 3 + 1));
            ++i;
            continue;
        case u'w': {
            const int n = runLength(i, u'w', 2);
            if (n == 1) {
                out.append(QString::number(Weekday(date)));
            } else {
                const int firstWeekday = Weekday(QDate(date.year(), 1, 1));
                // firstWeekday shifts day one into its Sunday-based week: if 1 January is a
                // Wednesday (4), 5 January gives (4 + 3) / 7 + 1 = 2.
                out.append(QString::number((date.dayOfYear() - 1 + firstWeekday - 1) / 7 + 1));
            }
            i += n;
            continue;
        }
        case u'y': {
            int n = runLength(i, u'y', 4);
            if (n == 3)
                n = 2;  // "yyy" is "yy" followed by "y"
            // A single y is the day of the year, not a year.
            if (n == 1)
                out.append(QString::number(date.dayOfYear()));
            else if (n == 2)
                out.append(twoDigits(date.year() % 100));
            else
                out.append(QString::number(date.year()));
            i += n;
            continue;
        }
        default:
            // Every other character, "/", ":", "c" and "t" among them, is copied as it stands.
            out.append(c0);
            ++i;
            continue;
        }
    }
    return out;
}

QString generalDateText(const QDateTime& value)
{
    const QString date = value.date().toString(u"yyyy-MM-dd");
    const QString time = value.time().toString(u"HH:mm:ss");
    // On day zero only the time is written, even at midnight, where it gives "00:00:00".
    if (value.date() == QDate(1899, 12, 30))
        return time;
    if (value.time() == QTime(0, 0))
        return date;
    return date + u' ' + time;
}

QString formatSerial(double serial, QStringView pattern, const QString& unchanged)
{
    // A serial the conversion rejects with a RuntimeError gives the value's text unchanged instead
    // of an error.
    try {
        return formatDate(DateFromSerial(serial), pattern);
    } catch (const RuntimeError&) {
        return unchanged;
    }
}

}  // namespace

QString Format(const Variant& value, const QString& pattern)
{
    const PatternKind kind = pattern.isEmpty() ? PatternKind::General : classify(pattern);
    // Null under a number pattern may still have a fourth section to write; under any other
    // pattern it is empty.
    if (value.isNull()) {
        if (kind == PatternKind::Number)
            return formatNumber(std::nullopt, false, pattern);
        return {};
    }
    switch (kind) {
    case PatternKind::Number:
        switch (value.kind()) {
        // Integers go to Decimal directly, so every digit of a qint64 is kept rather than fifteen
        // significant ones.
        case Variant::Kind::Long: {
            const qint64 whole = value.toLong();
            return formatNumber(decimalOf(whole), whole == 0, pattern);
        }
        case Variant::Kind::Text:
        case Variant::Kind::Bytes: {
            const QString text = value.toText();
            // Text that parses as a number is formatted as that number; other text comes back as
            // it was.
            if (const std::optional<double> number = ParseNumber(text))
                return formatDouble(*number, pattern);
            return text;
        }
        default:
            // Other kinds, such as Boolean and Empty, go through their double value.
            return formatDouble(value.toDouble(), pattern);
        }
    case PatternKind::Date:
        switch (value.kind()) {
        case Variant::Kind::Text:
        case Variant::Kind::Bytes: {
            const QString text = value.toText();
            if (const std::optional<QDateTime> date = ParseDateText(text))
                return formatDate(*date, pattern);
            return text;
        }
        default:
            // Non-text values are read as a date serial.
            return formatSerial(value.toDouble(), pattern, value.toText());
        }
    case PatternKind::General:
    case PatternKind::Text:
        break;
    }
    return value.toText();
}

QString Format(const QDateTime& value, const QString& pattern)
{
    // The date and time fields are kept as they are and marked UTC, so no time-zone shift reaches
    // the serial or the fields.
    const QDateTime wallClock(value.date(), value.time(), Qt::UTC);
    switch (pattern.isEmpty() ? PatternKind::General : classify(pattern)) {
    case PatternKind::Number:
        return formatDouble(DateSerial(wallClock), pattern);
    case PatternKind::Date:
        return formatDate(wallClock, pattern);
    case PatternKind::General:
    case PatternKind::Text:
        break;
    }
    return generalDateText(wallClock);
}

QString Format(QDate value, const QString& pattern)
{
    // Midnight of the day, so the general form writes the date alone.
    return Format(QDateTime(value, QTime(0, 0), Qt::UTC), pattern);
}

}  // namespace rt
