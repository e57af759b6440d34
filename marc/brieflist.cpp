#include "marc/brieflist.h"

#include "core/lasterror.h"
#include "core/libdb.h"
#include "platform/runtime/runtimeerror.h"

#include <iterator>

std::vector<BriefRec> gBriefList;

const QString& BriefRec::field(int index) const
{
    const QString* const fields[] = {&marc_rec_no, &doc_type_code, &marc_use_flag, &marc_type, &lang_code, &country_code,
                                     &m_call_no,   &m_title,       &m_author,      &m_publisher, &m_pub_year, &m_isbn};
    if (index < 0 || index >= static_cast<int>(std::size(fields)))
        throw RuntimeError(vbErr::SubscriptOutOfRange);
    return *fields[index];
}

qint16 BM_LoadBriefList(const QString& subquery, qint16 source)
{
    const bool orders = source == 1;
    // Built apart and then stored: the subquery may be gstrSQL itself.
    QString sql;
    if (orders) {
        sql = QStringLiteral("SELECT /*+ INDEX(asord_marc) */  ASORD_MARC_REC_NO,DOC_TYPE_CODE,MARC_TYPE,LANG_CODE,"
                             "COUNTRY_CODE,M_CALL_NO,M_TITLE,M_AUTHOR,M_PUBLISHER,M_PUB_YEAR,M_ISBN FROM ") +
              QStringLiteral("asord_marc WHERE asord_marc_rec_no in (") + subquery + u')';
    } else {
        sql = QStringLiteral("SELECT /*+ INDEX(marc) */  MARC_REC_NO,DOC_TYPE_CODE,MARC_TYPE,LANG_CODE,COUNTRY_CODE,"
                             "M_CALL_NO,M_TITLE,M_AUTHOR,M_PUBLISHER,M_PUB_YEAR,M_ISBN,MARC_USE_FLAG FROM ") +
              QStringLiteral("marc WHERE marc_rec_no in (") + subquery + u')';
    }
    gstrSQL = sql;

    SelectResult result;
    gintRet = LIB_DB_SelectMarc(gstrSQL, result, 0);
    if (gintRet < 0) {
        LIB_ErrorHandle();
        return gintRet;
    }

    const qsizetype rows = result.RowCount();
    std::vector<BriefRec> list(static_cast<size_t>(rows) + 1);
    for (qsizetype r = 0; r < rows; ++r) {
        BriefRec& brief = list[static_cast<size_t>(r)];
        const auto column = [&](int c) { return result(r + 2, c).toText(); };
        brief.marc_rec_no = column(0);
        brief.doc_type_code = column(1);
        brief.marc_type = column(2);
        brief.lang_code = column(3);
        brief.country_code = column(4);
        brief.m_call_no = column(5);
        brief.m_title = column(6);
        brief.m_author = column(7);
        brief.m_publisher = column(8);
        brief.m_pub_year = column(9);
        brief.m_isbn = column(10);
        if (!orders)
            brief.marc_use_flag = column(11);
    }
    gBriefList = std::move(list);
    return gintRet;
}

qint32 BM_FindBrief(const QString& marcRecNo)
{
    if (gBriefList.empty())
        throw RuntimeError(vbErr::SubscriptOutOfRange);
    const qint32 spare = static_cast<qint32>(gBriefList.size()) - 1;
    for (qint32 i = 0; i < spare; ++i) {
        if (gBriefList[static_cast<size_t>(i)].marc_rec_no == marcRecNo)
            return i;
    }
    return spare;
}
