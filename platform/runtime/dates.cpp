/*
 * Carries out the runtime's date functions over QDate and QDateTime. Each value passes through
 * wallClock, so only its date and time of day count. Date texts are read by readTime and readDate
 * over the digit cursor TextReader. Serials count days from dayZero. DateAdd and DateDiff switch
 * on the lower-cased interval, and results must stay within years firstYear to lastYear, with
 * errors raised as RuntimeError or RaiseInvalidProcedureCall.
 */
#include "platform/runtime/dates.h"

#include "platform/runtime/conversion.h"
#include "platform/runtime/invalidcall.h"
#include "platform/runtime/runtimeerror.h"

#include <QTime>

#include <cmath>

namespace rt {

namespace {

// Serial 0 is this day, and serial 1 is 1899-12-31.
QDate dayZero()
{
    return QDate(1899, 12, 30);
}

constexpr int firstYear = 100;
constexpr int lastYear = 9999;

bool inRange(const QDate& date)
{
    return date.isValid() && date.year() >= firstYear && date.year() <= lastYear;
}

QDateTime wallClock(QDate date, QTime time)
{
    // In UTC no daylight-saving gap or repeated hour can shift or invalidate a wall-clock time.
    return QDateTime(date, time, Qt::UTC);
}

// Any QDateTime read by its date and time of day alone.
QDateTime wallClock(const QDateTime& value)
{
    // An invalid value raises type mismatch instead of passing on an empty date.
    if (!value.isValid())
        throw RuntimeError(vbErr::TypeMismatch);
    return wallClock(value.date(), value.time());
}

// A cursor over a date text that reads runs of ASCII digits.
class TextReader {
public:
    explicit TextReader(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_text[m_pos]; }
    void skip() { ++m_pos; }

    bool accept(QChar c)
    {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }

    // A number of minDigits to maxDigits digits, or nothing (the cursor
    // does not move then).
    std::optional<int> number(int minDigits, int maxDigits)
    {
        qsizetype end = m_pos;
        int value = 0;
        while (end < m_text.size() && end - m_pos < maxDigits && m_text[end] >= u'0' && m_text[end] <= u'9')
            value = value * 10 + (m_text[end++].unicode() - u'0');
        // A digit beyond maxDigits refuses the whole number instead of splitting it: number(3, 4)
        // on "12345" fails rather than taking 1234 and leaving 5.
        if (end - m_pos < minDigits || (end < m_text.size() && m_text[end] >= u'0' && m_text[end] <= u'9'))
            return std::nullopt;
        m_pos = end;
        return value;
    }

    // Only spaces count, not tabs. The count tells ParseDateText whether a blank stood between the
    // date and a time.
    qsizetype skipBlanks()
    {
        const qsizetype start = m_pos;
        while (peek() == u' ')
            ++m_pos;
        return m_pos - start;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

std::optional<QTime> readTime(TextReader& reader)
{
    const std::optional<int> hour = reader.number(1, 2);
    if (!hour || !reader.accept(u':'))
        return std::nullopt;
    const std::optional<int> minute = reader.number(1, 2);
    if (!minute)
        return std::nullopt;
    int second = 0;
    if (reader.accept(u':')) {
        const std::optional<int> s = reader.number(1, 2);
        if (!s)
            return std::nullopt;
        second = *s;
    }
    // The ranges are checked after reading, so "24:00" and "9:60" are refused.
    if (*hour > 23 || *minute > 59 || second > 59)
        return std::nullopt;
    return QTime(*hour, *minute, second);
}

std::optional<QDate> readDate(TextReader& reader)
{
    const std::optional<int> year = reader.number(3, 4);
    if (!year)
        return std::nullopt;
    // The separator is remembered and the day must use the same one. In "2024-3/5" the day is not
    // read, and the "/5" left over makes ParseDateText refuse the text.
    const QChar separator = reader.peek();
    if (separator != u'-' && separator != u'/' && separator != u'.')
        return std::nullopt;
    reader.skip();
    const std::optional<int> month = reader.number(1, 2);
    if (!month)
        return std::nullopt;
    int day = 1;
    if (reader.accept(separator)) {
        const std::optional<int> d = reader.number(1, 2);
        if (!d)
            return std::nullopt;
        day = *d;
    }
    // An impossible day such as 2023-02-30 makes an invalid QDate, which inRange refuses.
    const QDate date(*year, *month, day);
    if (!inRange(date))
        return std::nullopt;
    return date;
}

qint64 floorDivide(qint64 value, qint64 divisor)
{
    qint64 quotient = value / divisor;
    // The quotient rounds towards minus infinity: -1 ms divided by an hour gives -1, not 0, so
    // marks before day zero are counted like those after.
    if (value % divisor != 0 && value < 0)
        --quotient;
    return quotient;
}

// Milliseconds from day zero, for counting hour, minute and second marks.
qint64 msecsFromDayZero(const QDateTime& value)
{
    return dayZero().daysTo(value.date()) * 86400000 + value.time().msecsSinceStartOfDay();
}

QDate sundayOnOrBefore(QDate date)
{
    // Weekday is 1 for Sunday, so a Sunday stays and a Saturday (7) goes back six days.
    return date.addDays(-(Weekday(date) - 1));
}

}  // namespace

std::optional<QDateTime> ParseDateText(QStringView text)
{
    TextReader reader(text);
    reader.skipBlanks();
    {
        // The time-only form is tried on a copy of the cursor. If it fails or more text follows,
        // reading starts again from the same place as a date.
        TextReader timeOnly = reader;
        if (const std::optional<QTime> time = readTime(timeOnly)) {
            timeOnly.skipBlanks();
            if (timeOnly.atEnd())
                return wallClock(dayZero(), *time);
        }
    }
    const std::optional<QDate> date = readDate(reader);
    if (!date)
        return std::nullopt;
    QTime time(0, 0);
    // A time needs at least one blank after the date. "2024-01-0110:00" fails because the day's
    // two digits are followed by a third. Trailing blanks alone leave midnight.
    if (reader.skipBlanks() > 0 && !reader.atEnd()) {
        const std::optional<QTime> t = readTime(reader);
        if (!t)
            return std::nullopt;
        time = *t;
        reader.skipBlanks();
    }
    if (!reader.atEnd())
        return std::nullopt;
    return wallClock(*date, time);
}

bool IsDate(const Variant& value)
{
    return value.isText() && ParseDateText(value.textRef()).has_value();
}

QDateTime CDate(const Variant& value)
{
    switch (value.kind()) {
    case Variant::Kind::Null:
        throw RuntimeError(vbErr::InvalidUseOfNull);
    case Variant::Kind::Text:
        if (const std::optional<QDateTime> date = ParseDateText(value.textRef()))
            return *date;
        throw RuntimeError(vbErr::TypeMismatch);
    case Variant::Kind::Bytes:
        throw RuntimeError(vbErr::TypeMismatch);
    case Variant::Kind::Empty:
    case Variant::Kind::Boolean:
    case Variant::Kind::Long:
    case Variant::Kind::Double:
        break;
    }
    return DateFromSerial(value.toDouble());
}

QDateTime DateFromSerial(double serial)
{
    // Outside these bounds lies no date of years 100 to 9999.
    if (!(serial > -657435.0 && serial < 2958466.0))
        throw RuntimeError(vbErr::Overflow);
    // The fraction is the time of day also for negative serials: -1.25 is
    // 1899-12-29 06:00.
    const double days = std::trunc(serial);
    // The absolute fraction is rounded to whole seconds. A value that rounds up to a full day
    // moves to the next midnight: 1.9999999 gives 1900-01-01 00:00.
    qint64 seconds = std::llround(std::fabs(serial - days) * 86400.0);
    QDate date = dayZero().addDays(static_cast<qint64>(days));
    if (seconds >= 86400) {
        date = date.addDays(1);
        seconds = 0;
    }
    if (!inRange(date))
        throw RuntimeError(vbErr::Overflow);
    return wallClock(date, QTime(0, 0).addSecs(static_cast<int>(seconds)));
}

double DateSerial(const QDateTime& date)
{
    const QDateTime value = wallClock(date);
    const double days = static_cast<double>(dayZero().daysTo(value.date()));
    const double fraction = value.time().msecsSinceStartOfDay() / 86400000.0;
    // This mirrors DateFromSerial: 1899-12-29 06:00 is -1 day with a 0.25 fraction, giving -1.25.
    return days < 0 ? days - fraction : days + fraction;
}

QDateTime DateAdd(const QString& interval, double number, const QDateTime& date)
{
    const QDateTime start = wallClock(date);
    const QString unit = interval.toLower();
    const double rounded = BankersRound(number);
    // The runtime converts the number to a Long first.
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        throw RuntimeError(vbErr::Overflow);
    // The Long range bound keeps n * 3600 and n * 7 well inside qint64.
    const qint64 n = static_cast<qint64>(rounded);

    // Anything beyond these counts leaves years 100 to 9999 for certain, and
    // keeps the month arithmetic inside int.
    constexpr qint64 maxMonths = 12 * 10000;
    QDateTime result;
    if (unit == u"yyyy" || unit == u"q" || unit == u"m") {
        const qint64 months = unit == u"yyyy" ? n * 12 : unit == u"q" ? n * 3 : n;
        // 120000 months is more than the span of years 100 to 9999, and the bound keeps the cast
        // to int exact.
        if (months > maxMonths || months < -maxMonths)
            RaiseInvalidProcedureCall();
        result = wallClock(start.date().addMonths(static_cast<int>(months)), start.time());
    } else if (unit == u"y" || unit == u"d" || unit == u"w") {
        result = wallClock(start.date().addDays(n), start.time());
    } else if (unit == u"ww") {
        result = wallClock(start.date().addDays(n * 7), start.time());
    } else if (unit == u"h") {
        // The hour, minute and second intervals use addSecs on the UTC value, so they carry across
        // midnight.
        result = start.addSecs(n * 3600);
    } else if (unit == u"n") {
        result = start.addSecs(n * 60);
    } else if (unit == u"s") {
        result = start.addSecs(n);
    } else {
        RaiseInvalidProcedureCall();
    }
    // This also catches day, week and second results pushed outside years 100 to 9999.
    if (!result.isValid() || !inRange(result.date()))
        RaiseInvalidProcedureCall();
    return result;
}

QDateTime DateAdd(const QString& interval, double number, QDate date)
{
    return DateAdd(interval, number, wallClock(date, QTime(0, 0)));
}

QDateTime DateAdd(const QString& interval, double number, const Variant& date)
{
    return DateAdd(interval, number, CDate(date));
}

qint64 DateDiff(const QString& interval, const QDateTime& date1, const QDateTime& date2)
{
    const QDateTime from = wallClock(date1);
    const QDateTime to = wallClock(date2);
    const QString unit = interval.toLower();
    const QDate a = from.date();
    const QDate b = to.date();
    if (unit == u"yyyy")
        return b.year() - a.year();
    if (unit == u"q")
        return (b.year() * 4 + (b.month() - 1) / 3) - (a.year() * 4 + (a.month() - 1) / 3);
    if (unit == u"m")
        return (b.year() * 12 + b.month()) - (a.year() * 12 + a.month());
    if (unit == u"y" || unit == u"d")
        return a.daysTo(b);
    // Integer division cuts towards zero: -10 days gives -1.
    if (unit == u"w")
        return a.daysTo(b) / 7;
    if (unit == u"ww")
        return sundayOnOrBefore(a).daysTo(sundayOnOrBefore(b)) / 7;
    qint64 mark = 0;
    if (unit == u"h")
        mark = 3600000;
    else if (unit == u"n")
        mark = 60000;
    else if (unit == u"s")
        mark = 1000;
    else
        RaiseInvalidProcedureCall();
    // Each moment is floored to its mark. 10:59 and 11:01 fall in hours 10 and 11, a difference of
    // 1.
    return floorDivide(msecsFromDayZero(to), mark) - floorDivide(msecsFromDayZero(from), mark);
}

qint64 DateDiff(const QString& interval, QDate date1, QDate date2)
{
    return DateDiff(interval, wallClock(date1, QTime(0, 0)), wallClock(date2, QTime(0, 0)));
}

qint64 DateDiff(const QString& interval, const Variant& date1, const Variant& date2)
{
    return DateDiff(interval, CDate(date1), CDate(date2));
}

int Weekday(QDate date)
{
    // dayOfWeek is 1 for Monday to 7 for Sunday. The modulo turns Sunday into 0, so adding 1 gives
    // Sunday 1, Monday 2 and Saturday 7.
    return date.dayOfWeek() % 7 + 1;
}

}  // namespace rt
