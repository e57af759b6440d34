/*
 * Finds out once how the database stores MARC text, and rebuilds brief-record queries and their
 * results for Unicode storage. Each probe opens a one-row dynaset and judges by its shape.
 * DumpMarcBriefColumns rewrites a select so that the brief columns come back as DUMP(x,16) texts.
 * BM_DecodeDump turns each such text back into a string, two dump bytes per UTF-16 unit.
 */
#include "core/unicodemarc.h"

#include "core/libdb.h"
#include "core/texthelpers.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/runtime/strings.h"

#include <array>

bool gblnUnicodeMarc = false;
bool gblnWideMarcTable = false;
qint16 gintIdxTermBytes = 60;

namespace {

// One byte of a DUMP text, written in hexadecimal without leading zeros.
quint8 dumpByte(QStringView piece)
{
    // An empty piece comes from two commas in a row or from a trailing comma, as in "0,41,".
    if (piece.isEmpty())
        throw RuntimeError(vbErr::TypeMismatch);
    uint value = 0;
    for (const QChar c : piece) {
        const char16_t u = c.unicode();
        const int digit = u >= '0' && u <= '9'   ? u - '0'
                          : u >= 'a' && u <= 'f' ? u - 'a' + 10
                          : u >= 'A' && u <= 'F' ? u - 'A' + 10
                                                 : -1;
        if (digit < 0)
            throw RuntimeError(vbErr::TypeMismatch);
        value = value * 16 + static_cast<uint>(digit);
        // The check follows each digit, so "100" fails at its third digit while leading zeros
        // pass: "0041" gives 0x41.
        if (value > 0xFF)
            throw RuntimeError(vbErr::Overflow);
    }
    return static_cast<quint8>(value);
}

}  // namespace

bool BM_IsUnicodeMarc()
{
    gstrSQL = QStringLiteral("select marc03 from marc_data where rownum=1");
    std::shared_ptr<OraDynaset> dynaset = LIB_Database().CreateDynaset(gstrSQL, 0);
    // The column's declared size decides, not the value stored in the fetched row.
    const bool unicode = dynaset->Fields(0).Size() > 2000;
    dynaset->Close();
    return unicode;
}

bool BM_IsWideMarcTable()
{
    gstrSQL = QStringLiteral("select * from marc where rownum=1");
    std::shared_ptr<OraDynaset> dynaset = LIB_Database().CreateDynaset(gstrSQL, 0);
    // Only the column count is read; the row's values are not used.
    const bool wide = dynaset->FieldCount() > 10;
    dynaset->Close();
    return wide;
}

qint16 BM_IndexTermMaxBytes()
{
    return 60;
}

QString BM_DecodeDump(const QString& dump)
{
    if (dump.isEmpty() || dump == QLatin1String("NULL"))
        return QString();
    // Everything up to the first colon is the type and length header that DUMP writes; only the
    // bytes after it are read.
    const qsizetype colon = dump.indexOf(u':');
    if (colon < 0)
        return QString();
    const QString bytes = rt::Trim(QStringView(dump).mid(colon + 1));
    if (bytes.isEmpty())
        return QString();
    // Read piece by piece: a record's dump runs to thousands of bytes and is
    // decoded for every record a window loads.
    QString text;
    // Each character takes about five characters of dump, as "0,41," does, so this reserve is
    // close to the final length.
    text.reserve(bytes.size() / 5 + 1);
    const QStringView all(bytes);
    qsizetype from = 0;
    auto nextPiece = [&]() {
        const qsizetype comma = all.indexOf(u',', from);
        const QStringView piece = all.mid(from, comma < 0 ? all.size() - from : comma - from);
        // After the last piece, from is set one past the end. This ends the loop and tells the
        // low-byte read below that nothing is left.
        from = comma < 0 ? all.size() + 1 : comma + 1;
        return piece;
    };
    while (from <= all.size()) {
        const quint8 high = dumpByte(nextPiece());
        // With an odd count of pieces the last high byte stands alone: "41" decodes to U+4100.
        const quint8 low = from <= all.size() ? dumpByte(nextPiece()) : 0;
        text += QChar(static_cast<char16_t>(high << 8 | low));
    }
    return text;
}

QString DumpMarcBriefColumns(const QString& sql)
{
    static const std::array<QLatin1String, 10> briefColumns = {
        QLatin1String("M_CALL_NO"), QLatin1String("M_TITLE"),   QLatin1String("M_AUTHOR"),  QLatin1String("M_PUBLISHER"),
        QLatin1String("M_PUB_YEAR"), QLatin1String("M_ISBN"),   QLatin1String("M_CLASSNO"), QLatin1String("M_HEADING"),
        QLatin1String("M_SEE"),      QLatin1String("M_SEEALSO"),
    };
    const QString select = QStringLiteral("SELECT");
    const QString distinct = QStringLiteral("DISTINCT");
    const QString from = QStringLiteral("FROM");
    qint16 start = 0;
    // The lower-case keywords become upper case so that the upper-case tokens below find them as
    // delimiters.
    QString rest = LIB_Replace(sql, QStringLiteral("select"), select, start);
    rest = LIB_Replace(rest, QStringLiteral("distinct"), distinct, start);
    rest = LIB_Replace(rest, QStringLiteral("from"), from, start);

    // Drops the text up to SELECT; the list then runs to FROM, and what follows FROM is the tail
    // of the result.
    LIB_GetToken(rest, select);
    QString text = rest.contains(distinct) ? QStringLiteral("SELECT  DISTINCT ") : QStringLiteral("SELECT ");
    QString list = LIB_GetToken(rest, from);
    // DISTINCT is already in the prefix, so inside the list it becomes a space and is not read as
    // part of the first item.
    list = LIB_Replace(list, distinct, QStringLiteral(" "), start);
    for (;;) {
        QString item = LIB_GetToken(list, QStringLiteral(","));
        if (item.isEmpty())
            break;
        item = rt::Trim(item).toUpper();
        for (const QLatin1String column : briefColumns) {
            // This is a containment test, so "A.M_TITLE" is wrapped too. M_SEEALSO matches through
            // M_SEE, with the same result.
            if (item.contains(column)) {
                item = QStringLiteral(" dump(") + item + QStringLiteral(",16) ");
                break;
            }
        }
        text += item + u',';
    }
    // Removes the comma after the last item; with no items the text is only the prefix.
    const qsizetype lastComma = text.lastIndexOf(u',');
    if (lastComma >= 0)
        text.remove(lastComma, 1);
    return text + QStringLiteral(" FROM ") + rest;
}
