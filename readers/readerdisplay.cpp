/*
 * Builds what readerdisplay.h declares: the captions for card states and sex codes, and the
 * single-reader and batch reader queries. Both queries are assembled from one shared select list
 * and one shared join list around a key condition. The file also derives the union card id from a
 * reader's code02.
 */
#include "readers/readerdisplay.h"

#include "core/libdb.h"
#include "core/readersettings.h"
#include "platform/runtime/conversion.h"

namespace {

// The select list and the joins of the reader query, as both forms share them.
QString readerQueryHead()
{
    // The order of this select list is the field numbering the header documents, so inserting a
    // column shifts every field number after it.
    return QStringLiteral(" SELECT reader_cert.redr_cert_id,"
                          "        reader.cert_id,"
                          "        reader.name ,"
                          "        reader.id_card,"
                          "        reader_type.redr_type_name,"
                          "        reader.dept,"
                          "        lend_grd.remark ,"
                          "        reader.occupation,"
                          "        reader.code01,"
                          "        reader.r_dep_id,"
                          "        reader.redr_type_code, "
                          "        reader.code02 "
                          "   FROM reader,reader_cert,reader_type,lend_grd ");
}

QString readerQueryJoins()
{
    // The joins begin with AND, so they must follow a WHERE key condition; both query builders put
    // the key between the head and the joins.
    return QStringLiteral("    AND reader.cert_id=reader_cert.cert_id "
                          "    AND reader.redr_type_code=reader_type.redr_type_code "
                          "    AND reader.lend_grd=lend_grd.lend_grd ");
}

}  // namespace

// Comparisons are exact, so " 0" or "0 " gets the default caption.
QString CertFlagText(const QString& certFlag)
{
    if (certFlag == u"0")
        return QStringLiteral("注销");
    if (certFlag == u"2")
        return QStringLiteral("挂失");
    if (certFlag == u"3")
        return QStringLiteral("停借");
    return QStringLiteral("有效");
}

QString ReaderSexText(const QString& sex)
{
    return sex == u"M" ? QStringLiteral("男") : QStringLiteral("女");
}

QString ReaderQueryText(const QString& certId)
{
    // certId is quoted here, and the current-card order comes last so that it sorts the rows of
    // the whole statement.
    return readerQueryHead() + QStringLiteral("  WHERE reader.cert_id=") + LIB_SqlQuote(certId) + readerQueryJoins() +
           QStringLiteral("  ") + QString::fromLatin1(kCurrentCardOrder);
}

QString ReaderBatchQueryText(const QString& keyList)
{
    // keyList goes in as given, so the caller supplies already quoted, comma-separated ids.
    return readerQueryHead() + QStringLiteral("  WHERE reader.cert_id IN (") + keyList + QStringLiteral(")") +
           readerQueryJoins() + QStringLiteral("  ") + QString::fromLatin1(kCurrentCardOrder);
}

std::optional<QString> UnionCardId(const QString& code02, const QString& typeCode, const QString& certId)
{
    // Only the first "-" counts. Example, with this library's code LIB1: "R100-LIB1" gives "R100",
    // while "R100-LIB1-X" compares "LIB1-X" and gives nothing.
    const qsizetype dash = code02.indexOf(u'-');
    // An empty code02, or one without a "-", gives nothing even for a reader of the union's type.
    if (code02.isEmpty() || dash < 0)
        return std::nullopt;
    // The service's own readers, by their type, open with their id here.
    if (!gstrGeneralUrl.isEmpty() && rt::Val(typeCode) == gintGeneralRedrType)
        return certId;
    // A code02 of this library's readers: with the code empty, one whose
    // first "-" ends it.
    if (code02.mid(dash + 1) == gstrGeneralLibCode)
        return code02.left(dash);
    return std::nullopt;
}
