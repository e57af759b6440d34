/*
 * Gives the Oracle functions DUMP and UNISTR as C++ for SQLite, writes NLS_DATABASE_PARAMETERS as
 * a derived table from a fixed list, and holds the PL/pgSQL texts that create the same functions
 * in a PostgreSQL session. Dump and Unistr share no state. Each checks its argument as it goes and
 * throws DbError with the Oracle number on refusal. The SQL follows the C++ rules step by step, so
 * a change to one side has to be made on the other as well.
 */
#include "platform/db/oraclefunctions.h"

#include "platform/db/dberror.h"

namespace db::oracle {

namespace {

bool isDumpFormat(int format)
{
    // Accepts only 8, 10, 16, 1008, 1010 and 1016: radix is the last three digits, and the format
    // may add 1000 at most. 2016 gives radix 16 but fails the second test; a negative format gives
    // a negative radix and fails the third.
    const int radix = format % 1000;
    return (format == radix || format == radix + 1000) && (radix == 8 || radix == 10 || radix == 16);
}

QString escapeError(const QString& detail)
{
    return QStringLiteral("'\\' must be followed by four hexadecimal characters or another '\\'") + detail;
}

// The UTF-16 unit of the four hexadecimal digits at from, or -1.
int hexUnit(const QString& text, qsizetype from)
{
    // Fewer than four units left, as for a backslash at the very end of the text, gives -1.
    if (from + 4 > text.size())
        return -1;
    int unit = 0;
    for (qsizetype i = from; i < from + 4; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return -1;
        // Example: "00e9" builds 0, 0, 14, then 14*16+9 = 233.
        unit = unit * 16 + digit;
    }
    return unit;
}

// One row of the derived table; both texts are set into the SQL as they stand.
struct NlsParameter {
    const char* parameter;
    const char* value;
};

// What the server says of itself. The client reads only the version; the
// character sets say what the layer stores: text of the workstation's code
// page, and national-character text as DUMP shows it.
constexpr NlsParameter kNlsParameters[] = {
    {"NLS_RDBMS_VERSION", "10.2.0.1.0"},
    {"NLS_CHARACTERSET", "ZHS32GB18030"},
    {"NLS_NCHAR_CHARACTERSET", kDumpCharacterSet},
    {"NLS_LANGUAGE", "SIMPLIFIED CHINESE"},
    {"NLS_TERRITORY", "CHINA"},
    {"NLS_DATE_FORMAT", "yyyy-mm-dd"},
    {"NLS_SORT", "BINARY"},
};

}  // namespace

QString Dump(const QString& value, int format)
{
    if (!isDumpFormat(format)) {
        throw DbError(ora::InvalidNumberFormatModel,
                      QStringLiteral("invalid number format model: DUMP takes the format 8, 10 or 16, or one of them plus 1000"));
    }
    // A null QString is also empty, so both give "NULL".
    if (value.isEmpty())
        return QStringLiteral("NULL");
    const unsigned radix = static_cast<unsigned>(format % 1000);
    // Digits written by hand: a record is dumped for every record a window
    // loads, and a number formatted per byte would dominate the read.
    QString bytes;
    // In decimal a UTF-16 unit takes at most "255,255," in text, which is 8 characters.
    bytes.reserve(value.size() * 8);
    // Writes digits least significant first, then appends them in reverse; the do-while makes a
    // zero byte print "0". Three slots suffice, because 255 needs 3 digits even in octal.
    auto appendByte = [&](unsigned byte) {
        char16_t digits[3];
        int n = 0;
        do {
            digits[n++] = u"0123456789abcdef"[byte % radix];
            byte /= radix;
        } while (byte);
        while (n)
            bytes += QChar(digits[--n]);
    };
    for (const QChar c : value) {
        const char16_t unit = c.unicode();
        // A comma goes before every unit but the first and between a unit's two bytes: "AB" in
        // format 16 gives "0,41,0,42".
        if (!bytes.isEmpty())
            bytes += u',';
        appendByte(unit >> 8);
        bytes += u',';
        appendByte(unit & 0xFFu);
    }
    // Len counts bytes, two per UTF-16 unit, so a character above U+FFFF, held as a surrogate
    // pair, counts 4.
    QString text = QStringLiteral("Typ=1 Len=%1").arg(value.size() * 2);
    if (format > 1000)
        text += QStringLiteral(" CharacterSet=") + QLatin1String(kDumpCharacterSet);
    return text + QStringLiteral(": ") + bytes;
}

QString Unistr(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] != u'\\') {
            result += text[i++];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'\\') {
            result += u'\\';
            i += 2;
            continue;
        }
        const int unit = hexUnit(text, i + 1);
        if (unit < 0)
            throw DbError(ora::InvalidUnistrEscape, escapeError(QString()));
        // Past the backslash and its four digits.
        i += 5;
        // A high surrogate is joined only with an escape right after it that gives a low one, so
        // "\d83d\de00" yields one pair. Anything else falls to the check below, which refuses a
        // lone surrogate.
        if (QChar::isHighSurrogate(char32_t(unit)) && i < text.size() && text[i] == u'\\') {
            const int low = hexUnit(text, i + 1);
            if (low >= 0 && QChar::isLowSurrogate(char32_t(low))) {
                result += QChar(char16_t(unit));
                result += QChar(char16_t(low));
                i += 5;
                continue;
            }
        }
        if (QChar::isSurrogate(char32_t(unit)))
            throw DbError(ora::InvalidUnistrEscape, escapeError(QStringLiteral(" (an unpaired surrogate)")));
        result += QChar(char16_t(unit));
    }
    // An empty result, including that of an empty input, comes back as a null QString.
    return result.isEmpty() ? QString() : result;
}

QString NlsDatabaseParametersTable()
{
    QString table = QStringLiteral("(");
    for (const NlsParameter& p : kNlsParameters) {
        // A size above 1 means a row is already written, so the separator goes before every row
        // but the first.
        if (table.size() > 1)
            table += QStringLiteral(" UNION ALL ");
        table += QStringLiteral("SELECT '%1' AS parameter, '%2' AS value")
                     .arg(QLatin1String(p.parameter), QLatin1String(p.value));
    }
    return table + u')';
}

// Functions in pg_temp last only as long as the session, so each PostgreSQL session has to run
// these before its SQL calls pg_temp.dump or pg_temp.unistr. The text dump splits characters above
// 65535 into the two units a QString holds, so that Len and the bytes match Dump.
QStringList PostgresFunctions()
{
    // Written to give exactly what Dump and Unistr above give; the tests hold
    // both backends to the same texts.
    return {
        QStringLiteral(R"sql(
CREATE OR REPLACE FUNCTION pg_temp.dump(v text, fmt integer DEFAULT 10) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $body$
DECLARE
    radix integer := fmt % 1000;
    bytes text;
    len integer;
BEGIN
    IF fmt IS NULL OR radix NOT IN (8, 10, 16) OR fmt NOT IN (radix, radix + 1000) THEN
        RAISE EXCEPTION 'ORA-01481: invalid number format model: DUMP takes the format 8, 10 or 16, or one of them plus 1000';
    END IF;
    IF v IS NULL OR v = '' THEN
        RETURN 'NULL';
    END IF;
    -- Each character as its UTF-16 units (a pair of surrogates above U+FFFF),
    -- each unit as two bytes, high byte first.
    SELECT string_agg(CASE radix
                          WHEN 16 THEN to_hex(b.byte)
                          WHEN 10 THEN b.byte::text
                          ELSE CASE WHEN b.byte = 0 THEN '0'
                                    ELSE ltrim(((b.byte >> 6) & 7)::text || ((b.byte >> 3) & 7)::text
                                               || (b.byte & 7)::text, '0') END
                      END, ',' ORDER BY c.ord, b.ord),
           count(*)
      INTO bytes, len
      FROM regexp_split_to_table(v, '') WITH ORDINALITY AS c(ch, ord)
     CROSS JOIN LATERAL unnest(CASE WHEN ascii(c.ch) > 65535
                                    THEN ARRAY[(55232 + (ascii(c.ch) >> 10)) >> 8, (55232 + (ascii(c.ch) >> 10)) & 255,
                                               (56320 + (ascii(c.ch) & 1023)) >> 8, (56320 + (ascii(c.ch) & 1023)) & 255]
                                    ELSE ARRAY[ascii(c.ch) >> 8, ascii(c.ch) & 255]
                               END) WITH ORDINALITY AS b(byte, ord);
    RETURN 'Typ=1 Len=' || len || CASE WHEN fmt > 1000 THEN ' CharacterSet=AL16UTF16' ELSE '' END || ': ' || bytes;
END
$body$)sql"),
        // The server's DUMP of a number is its internal number format, which
        // nothing here needs; refused on both backends alike.
        QStringLiteral(R"sql(
CREATE OR REPLACE FUNCTION pg_temp.dump(v numeric, fmt integer DEFAULT 10) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $body$
BEGIN
    RAISE EXCEPTION 'ORA-00932: inconsistent datatypes: expected CHAR got NUMBER';
END
$body$)sql"),
        QStringLiteral(R"sql(
CREATE OR REPLACE FUNCTION pg_temp.unistr(v text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $body$
DECLARE
    result text := '';
    i integer := 1;
    n integer := length(v);
    c text;
    hi integer;
    lo integer;
BEGIN
    IF v IS NULL THEN
        RETURN NULL;
    END IF;
    WHILE i <= n LOOP
        c := substr(v, i, 1);
        IF c <> chr(92) THEN
            result := result || c;
            i := i + 1;
        ELSIF substr(v, i + 1, 1) = chr(92) THEN
            result := result || c;
            i := i + 2;
        ELSE
            IF substr(v, i + 1, 4) !~ '^[0-9A-Fa-f]{4}$' THEN
                RAISE EXCEPTION $m$ORA-30186: '\' must be followed by four hexadecimal characters or another '\'$m$;
            END IF;
            hi := ('x' || substr(v, i + 1, 4))::bit(16)::integer;
            i := i + 5;
            IF hi BETWEEN 55296 AND 56319 AND substr(v, i, 1) = chr(92) AND substr(v, i + 1, 4) ~ '^[0-9A-Fa-f]{4}$' THEN
                lo := ('x' || substr(v, i + 1, 4))::bit(16)::integer;
                IF lo BETWEEN 56320 AND 57343 THEN
                    result := result || chr(65536 + ((hi - 55296) << 10) + (lo - 56320));
                    i := i + 5;
                    CONTINUE;
                END IF;
            END IF;
            IF hi BETWEEN 55296 AND 57343 THEN
                RAISE EXCEPTION $m$ORA-30186: '\' must be followed by four hexadecimal characters or another '\' (an unpaired surrogate)$m$;
            END IF;
            result := result || chr(hi);
        END IF;
    END LOOP;
    RETURN nullif(result, '');
END
$body$)sql"),
    };
}

}  // namespace db::oracle
