#include "marc/brieflist.h"

#include "core/lasterror.h"
#include "core/libdb.h"
#include "platform/runtime/runtimeerror.h"

#include <QHash>

#include <algorithm>
#include <iterator>

std::vector<BriefRec> gBriefList;

namespace {

// Where each record number first stands in the list of the last load, so
// that a window listing thousands of hits finds each row's record at once
// rather than by scanning the list for every row. Kept beside the list it
// was built for: a list replaced by other code (gBriefList is the callers'
// too) is looked up by the scan until the next load builds the index anew.
// A list changed in place is not noticed; no caller changes one.
struct BriefIndex {
    const BriefRec* list = nullptr;
    size_t size = 0;
    QHash<QString, qint32> first;
};
BriefIndex gBriefIndex;
quint64 gBriefLoads = 0;

void buildIndex()
{
    gBriefIndex.first.clear();
    const qint32 spare = static_cast<qint32>(gBriefList.size()) - 1;
    gBriefIndex.first.reserve(std::max(spare, 0));
    // The first entry of a number repeated wins, as the scan finds it.
    for (qint32 i = 0; i < spare; ++i) {
        const QString& number = gBriefList[static_cast<size_t>(i)].marc_rec_no;
        if (!gBriefIndex.first.contains(number))
            gBriefIndex.first.insert(number, i);
    }
    gBriefIndex.list = gBriefList.data();
    gBriefIndex.size = gBriefList.size();
}

bool indexIsCurrent()
{
    return gBriefIndex.list == gBriefList.data() && gBriefIndex.size == gBriefList.size() && gBriefIndex.size > 0;
}

}  // namespace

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
    buildIndex();
    ++gBriefLoads;
    return gintRet;
}

quint64 BM_BriefListLoad()
{
    return gBriefLoads;
}

void BM_ReleaseBriefList()
{
    std::vector<BriefRec>().swap(gBriefList);
    gBriefIndex = BriefIndex();
}

qint32 BM_FindBrief(const QString& marcRecNo)
{
    if (gBriefList.empty())
        throw RuntimeError(vbErr::SubscriptOutOfRange);
    const qint32 spare = static_cast<qint32>(gBriefList.size()) - 1;
    if (indexIsCurrent()) {
        const auto found = gBriefIndex.first.constFind(marcRecNo);
        if (found == gBriefIndex.first.cend())
            return spare;
        if (gBriefList[static_cast<size_t>(*found)].marc_rec_no == marcRecNo)
            return *found;
    }
    for (qint32 i = 0; i < spare; ++i) {
        if (gBriefList[static_cast<size_t>(i)].marc_rec_no == marcRecNo)
            return i;
    }
    return spare;
}
