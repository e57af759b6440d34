// The reservation and consignment tabs of the reader information window:
// the reader's reservations ("PregInfo") and the copies that came for them
// ("PregArriInfo"), and the consignment road: the reader's requests
// ("ReleInfo") and the copies allocated to them ("ReleArriInfo"), each stage
// by its text.
//
// Each tab runs its one main query for the reader; the titles and authors of
// all its rows come from one batched read of their MARC records, and the
// queue places of a request or reservation tab from one statement over the
// queues the reader's rows stand in, read when the first row that needs a
// place is written.

#include "readers/frmRedrInfo.h"

#include "core/codetables.h"
#include "core/config.h"
#include "core/gridfill.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "marc/marcfields.h"
#include "marc/marcrecord.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/ui/grid.h"
#include "readers/tabrows.h"
#include "shell/currentreader.h"

#include <map>
#include <optional>
#include <tuple>
#include <vector>

using readertabs::Field;
using readertabs::PaintRowBack;
using readertabs::PaintRowText;

namespace {

// A queue of the request or reservation tab: its table and the columns of
// its end date and its queue number.
struct QueueTable {
    const char* table;
    const char* endDate;
    const char* number;
    // The place query of one row, up to the queue number, as the other
    // workstations' lists of the same queues read it.
    QString (*placeQuery)(const QString& callNo, const QString& location, const QString& today);
};

QString pregPlaceQuery(const QString& callNo, const QString& location, const QString& today)
{
    return QStringLiteral(" SELECT call_no,cert_id,location,preg_date,preg_no,preg_end_date,preg_keep_days,preg_notice_no ") +
           QStringLiteral("   FROM preg_lst ") + QStringLiteral("  WHERE call_no = ") + LIB_SqlQuote(callNo) +
           QStringLiteral("    AND location = ") + LIB_SqlQuote(location) + QStringLiteral("    AND preg_end_date > =") +
           LIB_SqlQuote(today) + QStringLiteral("    AND preg_no < ");
}

QString relePlaceQuery(const QString& callNo, const QString& location, const QString& today)
{
    return QStringLiteral(
               " SELECT call_no,cert_id,location,relegate_date,relegate_no,relegate_end_date,relegate_keep_days,relegate_location ") +
           QStringLiteral("   FROM relegate_lst ") + QStringLiteral("  WHERE call_no = ") + LIB_SqlQuote(callNo) +
           QStringLiteral("    AND location = ") + LIB_SqlQuote(location) + QStringLiteral("    AND relegate_end_date > =") +
           LIB_SqlQuote(today) + QStringLiteral("    AND relegate_no < ");
}

const QueueTable kReservations{"preg_lst", "preg_end_date", "preg_no", &pregPlaceQuery};
const QueueTable kRequests{"relegate_lst", "relegate_end_date", "relegate_no", &relePlaceQuery};

// The places of the reader's unexpired rows in their queues: the number of
// rows of the same call number and location, of any reader and state, that
// are unexpired and stand before the row's number, plus one. One statement
// counts them for all the reader's rows.
class QueuePlaces {
public:
    QueuePlaces(const QueueTable& queue, QString today) : m_queue(queue), m_today(std::move(today)) {}

    // The place of a row, or nothing when the read failed (recorded for
    // LIB_ErrorHandle).
    std::optional<qint64> placeOf(const QString& callNo, const QString& location, const QString& number)
    {
        if (!m_read) {
            if (!readAll())
                return std::nullopt;
            m_read = true;
        }
        const auto found = m_places.find({callNo, location, number});
        if (found != m_places.end())
            return found->second;
        // A row the reader's queues did not hold when they were read (a
        // request taken meanwhile at another desk) is counted on its own.
        gstrSQL = m_queue.placeQuery(callNo, location, m_today) + number;
        SelectResult ahead;
        if (LIB_DB_Select(gstrSQL, ahead, 0) < 0)
            return std::nullopt;
        return ahead.RowCount() + 1;
    }

private:
    bool readAll()
    {
        const QString table = QString::fromLatin1(m_queue.table);
        const QString end = QString::fromLatin1(m_queue.endDate);
        const QString number = QString::fromLatin1(m_queue.number);
        // A NULL number of the reader's row counts as 0, as its text is read.
        gstrSQL = QStringLiteral("SELECT r.call_no, r.location, r.%3, "
                                 "(SELECT count(*) FROM %1 q WHERE q.call_no = r.call_no AND q.location = r.location "
                                 "AND q.%2 >= %4 AND q.%3 < COALESCE(r.%3, 0)) "
                                 "FROM %1 r WHERE r.cert_id = %5 AND r.%2 >= %4")
                      .arg(table, end, number, LIB_SqlQuote(m_today), LIB_SqlQuote(gstrRedrCertId));
        SelectResult counts;
        if (LIB_DB_Select(gstrSQL, counts, 0) < 0)
            return false;
        for (qsizetype r = 0; r < counts.RowCount(); ++r) {
            m_places[{Field(counts, r, 0), Field(counts, r, 1), Field(counts, r, 2)}] =
                static_cast<qint64>(counts(r + 2, 3).toDouble()) + 1;
        }
        return true;
    }

    const QueueTable& m_queue;
    QString m_today;
    bool m_read = false;
    std::map<std::tuple<QString, QString, QString>, qint64> m_places;
};

// The titles and authors of the rows, from the records of the result column
// that holds their record numbers; the current record follows each row.
class RowRecords {
public:
    RowRecords(const SelectResult& rows, int column) : m_records(BM_ReadMarcRecords(rows, column)) {}

    // Makes row r's record the current one and gives its title and author.
    std::pair<QString, QString> titleAndAuthor(qsizetype r)
    {
        gMarcRec = m_records[static_cast<size_t>(r)];
        return {BM_GetMarcElement(gMarcRec, 0), BM_GetMarcElement(gMarcRec, 1)};
    }

private:
    std::vector<MarcRec> m_records;
};

// The state text of a request or reservation, by its stored flag; an
// unknown flag shows as stored, or (reservations) as nothing.
QString queueStateText(const QString& flag, bool requests)
{
    if (flag == u"0")
        return QStringLiteral("申请中");
    if (flag == u"1")
        return requests ? QStringLiteral("已划到") : QStringLiteral("已到书");
    if (flag == u"2")
        return QStringLiteral("已取消");
    if (flag == u"3")
        return QStringLiteral("自助取消");
    return requests ? flag : QString();
}

QString arrivalStateText(const QString& flag)
{
    if (flag == u"0")
        return QStringLiteral("待借");
    if (flag == u"1")
        return QStringLiteral("已借出");
    if (flag == u"2")
        return QStringLiteral("已删除");
    return flag;
}

QString consignmentStageText(const QString& flag)
{
    static const char16_t* const stages[] = {u"划到", u"交接", u"借出", u"还回", u"回库", u"还书划到"};
    if (flag.size() == 1 && flag.at(0) >= u'1' && flag.at(0) <= u'6')
        return QString::fromUtf16(stages[flag.at(0).unicode() - u'1']);
    return flag;
}

// The background of a request or reservation row by its state: arrived or
// allocated light blue, cancelled cream.
std::optional<qint32> queueRowBackground(const QString& flag)
{
    if (flag == u"1")
        return readertabs::kLightBlue;
    if (flag == u"2" || flag == u"3")
        return readertabs::kCream;
    return std::nullopt;
}

// The columns of the request and reservation tabs' rows, by field of the
// main query.
struct QueueFields {
    int callNo, location, marcNo, date, endDate, keepDays, number, pickup, address, flag;
};

}  // namespace

// ---------------------------------------------------------------------------
// Reservations and consignment requests

// Both queue tabs: columns 1 to 7, the text colour, the place (column 8),
// then columns 9 to 11 and the background. A failed place read ends the fill
// at its row, which keeps what it has.
static void fillQueueRows(ui::Grid& grid, const SelectResult& rows, const QueueFields& f, const QueueTable& queue)
{
    const QString today = LIB_GetEnv(1).toText();
    RowRecords records(rows, f.marcNo);
    QueuePlaces places(queue, today);
    const qsizetype n = rows.RowCount();
    grid.SetRows(static_cast<int>(n + 1));
    for (qsizetype r = 0; r < n; ++r) {
        const int row = static_cast<int>(r + 1);
        grid.SetTextMatrix(row, 0, QString::number(r + 1));
        const auto [title, author] = records.titleAndAuthor(r);
        const QString callNo = Field(rows, r, f.callNo);
        const QString location = Field(rows, r, f.location);
        const QString endDate = Field(rows, r, f.endDate);
        const QString flag = Field(rows, r, f.flag);
        grid.SetTextMatrix(row, 1, callNo);
        grid.SetTextMatrix(row, 2, title);
        grid.SetTextMatrix(row, 3, author);
        grid.SetTextMatrix(row, 4, GetLocationName(location));
        grid.SetTextMatrix(row, 5, Field(rows, r, f.date).left(10));
        grid.SetTextMatrix(row, 6, endDate);
        grid.SetTextMatrix(row, 7, Field(rows, r, f.keepDays));
        PaintRowText(grid, row, flag == u"0" && endDate < today ? readertabs::kRed : readertabs::kBlack);
        if (endDate >= today) {
            const std::optional<qint64> place = places.placeOf(callNo, location, Field(rows, r, f.number));
            if (!place) {
                LIB_ErrorHandle();
                return;
            }
            grid.SetTextMatrix(row, 8, QString::number(*place));
        }
        grid.SetTextMatrix(row, 9, GetLocationName(Field(rows, r, f.pickup)));
        grid.SetTextMatrix(row, 10, Field(rows, r, f.address));
        grid.SetTextMatrix(row, 11, queueStateText(flag, &queue == &kRequests));
        if (const auto background = queueRowBackground(flag))
            PaintRowBack(grid, row, *background);
    }
}

void frmRedrInfo::subLoadPregInfo()
{
    gstrSQL = QStringLiteral("    SELECT preg_lst.call_no,") + QStringLiteral("        preg_lst.location,") +
              QStringLiteral("        call_no_lst.marc_rec_no,") + QStringLiteral("        preg_lst.preg_date,") +
              QStringLiteral("        preg_lst.preg_end_date,") + QStringLiteral("        preg_lst.preg_keep_days,") +
              QStringLiteral("        preg_lst.preg_notice_no,") + QStringLiteral("        preg_lst.preg_no, ") +
              QStringLiteral("        preg_lst.take_location, ") + QStringLiteral("        preg_lst.preg_send_addr, ") +
              QStringLiteral("        preg_lst.preg_flag ") + QStringLiteral("   FROM preg_lst, call_no_lst ") +
              QStringLiteral("  WHERE preg_lst.cert_id = ") + LIB_SqlQuote(gstrRedrCertId) +
              QStringLiteral("    AND preg_lst.call_no = call_no_lst.call_no ") + QStringLiteral("  ORDER BY preg_lst.preg_date");
    if (!selectTabRows(varResult))
        return;
    const GridRedrawOff painting(*vsInfo);
    Trap([&] {
        fillQueueRows(*vsInfo, varResult, {0, 1, 2, 3, 4, 5, 7, 8, 9, 10}, kReservations);
    });
}

void frmRedrInfo::subLoadReleInfo()
{
    gstrSQL = QStringLiteral("    SELECT relegate_lst.call_no,") + QStringLiteral("        relegate_lst.location,") +
              QStringLiteral("        call_no_lst.marc_rec_no,") + QStringLiteral("        relegate_lst.relegate_date,") +
              QStringLiteral("        relegate_lst.relegate_end_date,") + QStringLiteral("        relegate_lst.relegate_keep_days,") +
              QStringLiteral("        relegate_lst.relegate_location,") + QStringLiteral("        relegate_lst.rele_send_addr,") +
              QStringLiteral("        relegate_lst.relegate_no, ") + QStringLiteral("        relegate_lst.relegate_flag ") +
              QStringLiteral("   FROM relegate_lst, call_no_lst ") + QStringLiteral("  WHERE relegate_lst.cert_id = ") +
              LIB_SqlQuote(gstrRedrCertId) + QStringLiteral("    AND relegate_lst.call_no = call_no_lst.call_no ") +
              QStringLiteral("  ORDER BY relegate_lst.relegate_date");
    if (!selectTabRows(varResult))
        return;
    // The consignment tabs write with painting on.
    Trap([&] { fillQueueRows(*vsInfo, varResult, {0, 1, 2, 3, 4, 5, 8, 6, 7, 9}, kRequests); });
}

// ---------------------------------------------------------------------------
// Arrivals

void frmRedrInfo::subLoadPregArriInfo()
{
    gstrSQL = QStringLiteral("    SELECT item.call_no,") + QStringLiteral("        item.prop_no,") +
              QStringLiteral("        item.bar_code,") + QStringLiteral("        item.marc_rec_no, ") +
              QStringLiteral("        item.marc_rec_no, ") + QStringLiteral("        preg_arri_lst.preg_arri_date,") +
              QStringLiteral("        preg_arri_lst.noti_send_date,") + QStringLiteral("        preg_arri_lst.keep_end_date,") +
              QStringLiteral("        preg_arri_lst.preg_keep_days,") + QStringLiteral("        item.location,") +
              QStringLiteral("        preg_arri_lst.resp_wkr,") + QStringLiteral("        preg_arri_lst.take_location,") +
              QStringLiteral("        preg_arri_lst.preg_send_addr,") + QStringLiteral("        preg_arri_lst.take_flag,") +
              QStringLiteral("        preg_arri_lst.pregarri_deal_flag") + QStringLiteral("   FROM preg_arri_lst, item ") +
              QStringLiteral("  WHERE preg_arri_lst.cert_id = ") + LIB_SqlQuote(gstrRedrCertId) +
              QStringLiteral("    AND preg_arri_lst.prop_no = item.prop_no ") +
              QStringLiteral("  ORDER BY preg_arri_lst.preg_arri_date ");
    if (!selectTabRows(varResult))
        return;
    const qsizetype n = varResult.RowCount();
    const GridRedrawOff painting(*vsInfo);
    // This tab has always ended a failed fill without a message.
    try {
        const QString today = LIB_GetEnv(1).toText();
        RowRecords records(varResult, 3);
        vsInfo->SetRows(static_cast<int>(n + 1));
        for (qsizetype r = 0; r < n; ++r) {
            const int row = static_cast<int>(r + 1);
            vsInfo->SetTextMatrix(row, 0, QString::number(r + 1));
            for (int c = 0; c < 15; ++c)
                vsInfo->SetTextMatrix(row, c + 1, Field(varResult, r, c));
            const auto [title, author] = records.titleAndAuthor(r);
            vsInfo->SetTextMatrix(row, 4, title);
            vsInfo->SetTextMatrix(row, 5, author);
            vsInfo->SetTextMatrix(row, 10, GetLocationName(Field(varResult, r, 9)));
            vsInfo->SetTextMatrix(row, 12, GetLocationName(Field(varResult, r, 11)));
            vsInfo->SetTextMatrix(row, 14, Field(varResult, r, 13) == u"1" ? QStringLiteral("运送中") : QStringLiteral("已到馆"));
            const QString flag = Field(varResult, r, 14);
            vsInfo->SetTextMatrix(row, 15, arrivalStateText(flag));
            const bool overdue = flag == u"0" && Field(varResult, r, 7).left(10) < today;
            PaintRowText(*vsInfo, row, overdue ? readertabs::kRed : readertabs::kBlack);
            if (flag == u"1")
                PaintRowBack(*vsInfo, row, readertabs::kLightBlue);
            else if (flag == u"2")
                PaintRowBack(*vsInfo, row, readertabs::kCream);
        }
    } catch (const RuntimeError&) {
    }
}

void frmRedrInfo::subLoadReleArriInfo()
{
    gstrSQL = QStringLiteral("    SELECT item.call_no,") + QStringLiteral("        item.prop_no,") +
              QStringLiteral("        item.bar_code,") + QStringLiteral("        item.marc_rec_no, ") +
              QStringLiteral("        item.marc_rec_no, ") + QStringLiteral("        item.location, ") +
              QStringLiteral("        relegate_arri_lst.relegate_arri_date,") +
              QStringLiteral("        relegate_arri_lst.relegate_noti_date,") +
              QStringLiteral("        relegate_arri_lst.relegate_keep_end_date,") +
              QStringLiteral("        relegate_arri_lst.relegate_keep_days,") +
              QStringLiteral("        relegate_arri_lst.relegate_lend_date,") +
              QStringLiteral("        relegate_arri_lst.relegate_ret_date,") +
              QStringLiteral("        relegate_arri_lst.relegate_location,") +
              QStringLiteral("        relegate_arri_lst.relegate_find_location,") +
              QStringLiteral("        relegate_arri_lst.relegate_ret_location,") +
              QStringLiteral("        relegate_arri_lst.rele_send_addr,") + QStringLiteral("        relegate_arri_lst.relegate_end_flag,") +
              QStringLiteral("        relegate_arri_lst.resp_wkr") + QStringLiteral("   FROM relegate_arri_lst, item ") +
              QStringLiteral("  WHERE relegate_arri_lst.cert_id = ") + LIB_SqlQuote(gstrRedrCertId) +
              QStringLiteral("    AND relegate_arri_lst.prop_no = item.prop_no ") +
              QStringLiteral("  ORDER BY relegate_arri_lst.relegate_arri_date ");
    if (!selectTabRows(varResult))
        return;
    const qsizetype n = varResult.RowCount();
    Trap([&] {
        RowRecords records(varResult, 3);
        vsInfo->SetRows(static_cast<int>(n + 1));
        for (qsizetype r = 0; r < n; ++r) {
            const int row = static_cast<int>(r + 1);
            vsInfo->SetTextMatrix(row, 0, QString::number(r + 1));
            for (int c = 0; c < 18; ++c)
                vsInfo->SetTextMatrix(row, c + 1, Field(varResult, r, c));
            const auto [title, author] = records.titleAndAuthor(r);
            vsInfo->SetTextMatrix(row, 4, title);
            vsInfo->SetTextMatrix(row, 5, author);
            // The copy's home, the pick-up desk, the desk that allocated it and
            // where it was returned.
            for (const int c : {6, 13, 14, 15})
                vsInfo->SetTextMatrix(row, c, GetLocationName(Field(varResult, r, c - 1)));
            vsInfo->SetTextMatrix(row, 17, consignmentStageText(Field(varResult, r, 16)));
        }
    });
}
