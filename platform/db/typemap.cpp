/*
 * Turns a declared SQL column type into a field type code and size. The type name before any
 * parenthesis picks the code, and the first and second numbers inside the parentheses give the
 * size and, for numeric names, the precision and scale passed to NumericTypeCode.
 */
#include "platform/db/typemap.h"

#include "platform/db/rowset.h"

#include <QString>
#include <QStringList>

namespace db {

int NumericTypeCode(int precision, int scale)
{
    // Only a positive precision with scale 0 narrows: (4,0) gives Integer, (9,0) Long, while
    // (10,0), (5,2) or no precision (-1) give Double.
    if (precision > 0 && scale == 0) {
        if (precision <= 4)
            return typecode::Integer;
        if (precision <= 9)
            return typecode::Long;
    }
    return typecode::Double;
}

FieldType TypeOfDeclaredColumn(QStringView declared)
{
    const QString upper = declared.trimmed().toString().toUpper();
    const qsizetype paren = upper.indexOf(u'(');
    // Inner spaces are collapsed, so "long   raw" still matches "LONG RAW".
    const QString base = (paren < 0 ? upper : upper.left(paren)).simplified();
    int first = -1, second = 0;
    if (paren >= 0) {
        const qsizetype close = upper.indexOf(u')', paren);
        const QStringList args = upper.mid(paren + 1, close < 0 ? -1 : close - paren - 1).split(u',');
        bool ok = false;
        // A first argument that is not a number, such as "*", leaves first at -1, so the type has
        // no precision and size 0.
        first = args.value(0).trimmed().toInt(&ok);
        if (!ok)
            first = -1;
        if (args.size() > 1)
            second = args.value(1).trimmed().toInt();
    }

    if (base.contains(QLatin1String("CHAR")) || base == QLatin1String("TEXT") || base.contains(QLatin1String("CLOB"))
        || base == QLatin1String("NAME"))
        return {typecode::Text, first > 0 ? first : 0};
    // The server's INTEGER and SMALLINT are NUMBER(38): doubles to the client.
    // Only NUMBER(p) with few digits reads as a 16- or 32-bit number.
    if (base == QLatin1String("SMALLINT") || base == QLatin1String("INT2") || base == QLatin1String("INTEGER")
        || base == QLatin1String("INT") || base == QLatin1String("INT4") || base == QLatin1String("MEDIUMINT")
        || base == QLatin1String("BIGINT") || base == QLatin1String("INT8"))
        return {typecode::Double, 0};
    // For example, "numeric(10,2)" gives base "NUMERIC", first 10 and second 2, which yields
    // {Double, 10}.
    if (base == QLatin1String("NUMERIC") || base == QLatin1String("NUMBER") || base == QLatin1String("DECIMAL")
        || base == QLatin1String("DEC"))
        return {NumericTypeCode(first, second), first > 0 ? first : 0};
    if (base == QLatin1String("REAL") || base.startsWith(QLatin1String("FLOAT")) || base.startsWith(QLatin1String("DOUBLE")))
        return {typecode::Double, 0};
    if (base == QLatin1String("BOOLEAN") || base == QLatin1String("BOOL"))
        return {typecode::Boolean, 0};
    // The "TIME" prefix also covers every TIMESTAMP spelling.
    if (base == QLatin1String("DATE") || base.startsWith(QLatin1String("TIMESTAMP")) || base.startsWith(QLatin1String("TIME")))
        return {typecode::Date, 0};
    if (base == QLatin1String("BLOB") || base == QLatin1String("BYTEA") || base == QLatin1String("RAW")
        || base == QLatin1String("LONG RAW"))
        return {typecode::LongBinary, 0};
    // Any name not matched above reads as text of no declared size.
    return {typecode::Text, 0};
}

}  // namespace db
