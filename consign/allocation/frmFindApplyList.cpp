// The request list page of the allocation desk (frmFind's "Request list
// page" section): the open requests of a range of request dates, with the
// lendable and on-shelf copies of each title at its holding location, the
// shelf numbers of those copies and the requester's loans, and their print
// through the print preview. The page only reads.

#include "consign/allocation/frmFind.h"
#include "consign/allocation/listwindows.h"
#include "core/messages.h"

#include "consign/allocation/locationgroups.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/windowlifecycle.h"
#include "platform/ui/grid.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/screen.h"
#include "print/frmFlexPrint.h"
#include "print/printdata.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The grid's columns. The title's record number, the print's row key, is
// the row's own data, which moves with the row: a worker's re-sorting of the
// grid cannot pair a row with another row's title.
constexpr int kColumns = 16;
constexpr int kHoldingColumn = 8;

const QString& noRequestsText()
{
    static const QString text = QStringLiteral("没有任何委托申请数据。");
    return text;
}

void informNoRequests()
{
    LIB_ShowPlainBox(noRequestsText(), ui::MessageIcon::Information);
}

// What the grid shows of the requests besides their own fields, read for the
// whole list at once: a list of many requests costs three statements, not
// three per request.
struct ListFigures {
    struct Copies {
        qint64 lendable = 0;
        qint64 onShelf = 0;
        QStringList shelves;
    };
    // By title and holding location.
    std::map<std::pair<QString, QString>, Copies> copies;
    // By reader.
    std::map<QString, qint64> loans;
};

QString quotedList(const QStringList& values)
{
    QStringList quoted;
    quoted.reserve(values.size());
    for (const QString& value : values)
        quoted << LIB_SqlQuote(value);
    return quoted.join(u',');
}

QStringList distinctColumn(const SelectResult& rows, int column)
{
    QStringList values;
    for (qsizetype r = 0; r < rows.RowCount(); ++r)
        values << rows(r + 2, column).toText();
    values.removeDuplicates();
    return values;
}

// The reads behind the list's figures (columns 0 call_no, 3 cert_id and
// 5 holding location of the request rows); false after a failed one (not
// reported).
//
// The shelf numbers are those of the titles' lendable copies in the copy
// register whose circulation copy is on the shelf. The register's rows are
// paired with the circulation copies already read by title, so that no
// statement joins the two tables row by row; a register copy filed under
// another title in circulation is read by its number.
bool readListFigures(const SelectResult& requests, ListFigures& figures)
{
    const QString titles = quotedList(distinctColumn(requests, 0));
    const QString readers = quotedList(distinctColumn(requests, 3));

    gstrSQL = QStringLiteral(" SELECT call_no,location,book_stat_code,book_lend_flag,prop_no FROM item") +
              QStringLiteral(" WHERE call_no IN (") + titles + u')';
    SelectResult copies;
    if (LIB_DB_Select(gstrSQL, copies, 0) < 0)
        return false;
    std::unordered_map<QString, bool> onShelf;  // by property number
    onShelf.reserve(static_cast<size_t>(copies.RowCount()));
    for (qsizetype r = 0; r < copies.RowCount(); ++r) {
        onShelf.emplace(copies(r + 2, 4).toText(), copies(r + 2, 3).toText() == QStringLiteral("0"));
        if (copies(r + 2, 2).toText() != QStringLiteral("41"))
            continue;
        ListFigures::Copies& c = figures.copies[{copies(r + 2, 0).toText(), copies(r + 2, 1).toText()}];
        ++c.lendable;
        if (copies(r + 2, 3).toText() == QStringLiteral("0"))
            ++c.onShelf;
    }

    gstrSQL = QStringLiteral(" SELECT cert_id,count(*) FROM lend_lst ") + QStringLiteral(" WHERE cert_id IN (") +
              readers + QStringLiteral(") GROUP BY cert_id");
    SelectResult loans;
    if (LIB_DB_Select(gstrSQL, loans, 0) < 0)
        return false;
    for (qsizetype r = 0; r < loans.RowCount(); ++r)
        figures.loans[loans(r + 2, 0).toText()] = loans(r + 2, 1).toLong();

    gstrSQL = QStringLiteral(" SELECT call_no,dis_location,shelf_no,prop_no FROM indi_acct") +
              QStringLiteral(" WHERE call_no IN (") + titles + u')' + QStringLiteral(" AND book_stat_code='41' ");
    SelectResult register_;
    if (LIB_DB_Select(gstrSQL, register_, 0) < 0)
        return false;
    QStringList elsewhere;
    for (qsizetype r = 0; r < register_.RowCount(); ++r) {
        const QString propNo = register_(r + 2, 3).toText();
        if (!onShelf.contains(propNo))
            elsewhere << propNo;
    }
    elsewhere.removeDuplicates();
    if (!elsewhere.isEmpty()) {
        gstrSQL = QStringLiteral(" SELECT prop_no,book_lend_flag FROM item WHERE prop_no IN (") + quotedList(elsewhere) +
                  u')';
        SelectResult others;
        if (LIB_DB_Select(gstrSQL, others, 0) < 0)
            return false;
        for (qsizetype r = 0; r < others.RowCount(); ++r)
            onShelf.emplace(others(r + 2, 0).toText(), others(r + 2, 1).toText() == QStringLiteral("0"));
    }

    // Each shelf once per title and location, in the byte order both
    // databases sort text in, so that the same shelves always read the same.
    std::map<std::pair<QString, QString>, std::set<QByteArray>> shelves;
    for (qsizetype r = 0; r < register_.RowCount(); ++r) {
        const auto copy = onShelf.find(register_(r + 2, 3).toText());
        if (copy == onShelf.end() || !copy->second)
            continue;
        shelves[{register_(r + 2, 0).toText(), register_(r + 2, 1).toText()}].insert(register_(r + 2, 2).toText().toUtf8());
    }
    for (const auto& [key, numbers] : shelves) {
        QStringList& list = figures.copies[key].shelves;
        for (const QByteArray& number : numbers)
            list << QString::fromUtf8(number);
    }
    return true;
}

}  // namespace

void frmFind::InitApplyListPage()
{
    On(cmdApplySearch, &QPushButton::clicked, [this] { cmdApplySearch_Click(); });
    On(cmdApplyPrint, &QPushButton::clicked, [this] { cmdApplyPrint_Click(); });
}

void frmFind::cmdApplySearch_Click()
{
    try {
        Screen.SetMousePointer(vbHourglass);
        m_strApplyBegin = DateText(*dtpApplyBegin);
        m_strApplyEnd = DateText(*dtpApplyEnd);

        gstrSQL = QStringLiteral("SELECT relegate_lst.call_no,marc.marc_rec_no,relegate_lst.relegate_location,"
                                 "relegate_lst.cert_id,reader.name,relegate_lst.location,reader.tele,reader.mobile,"
                                 "reader_type.max_lend_qty,marc.m_title,marc.m_author,marc.m_publisher,reader.email,"
                                 "relegate_lst.rele_send_addr") +
                  QStringLiteral(" FROM relegate_lst,call_no_lst,reader,reader_type,marc ") +
                  QStringLiteral(" WHERE substr(relegate_lst.relegate_date,1,10)>=") + LIB_SqlQuote(m_strApplyBegin) +
                  QStringLiteral(" AND substr(relegate_lst.relegate_date,1,10)<=") + LIB_SqlQuote(m_strApplyEnd) +
                  QStringLiteral(" AND relegate_lst.relegate_end_date>=") + LIB_SqlQuote(LIB_GetEnv(1).toText()) +
                  QStringLiteral(" AND relegate_lst.relegate_flag=") + LIB_SqlQuote(QStringLiteral("0")) +
                  QStringLiteral(" AND relegate_lst.call_no=call_no_lst.call_no ") +
                  QStringLiteral(" AND relegate_lst.cert_id=reader.cert_id ") +
                  QStringLiteral(" AND reader.redr_type_code=reader_type.redr_type_code ") +
                  QStringLiteral(" AND call_no_lst.marc_rec_no=marc.marc_rec_no ");
        if (!LastEntryChosen(*cmbApplyTeam))
            gstrSQL += InLocationGroup(QStringLiteral("relegate_lst.relegate_location"), ChosenCode(*cmbApplyTeam, m_varTeam));
        if (!LastEntryChosen(*cmbApplyTeamII))
            gstrSQL += InLocationGroup(QStringLiteral("relegate_lst.location"), ChosenCode(*cmbApplyTeamII, m_varTeam));
        if (!LastEntryChosen(*cmbApplyLocation))
            gstrSQL += QStringLiteral(" AND relegate_lst.location=") +
                       LIB_SqlQuote(ChosenCode(*cmbApplyLocation, m_varApplyLocation));
        // By title, holding location and queue place; the request's key
        // settles equal places, so the same requests always list alike.
        gstrSQL += QStringLiteral(
            " ORDER BY relegate_lst.call_no,relegate_lst.location,relegate_lst.relegate_no,relegate_lst.rele_key_no");

        SelectResult found;
        if (LIB_DB_Select(gstrSQL, found, 0) < 0) {
            Screen.SetMousePointer(vbDefault);
            LIB_ErrorHandle();
            return;
        }
        m_varApplyList = found;
        const qsizetype count = found.RowCount();
        if (count == 0) {
            spdApplyList->SetMaxRows(0);
            Screen.SetMousePointer(vbDefault);
            informNoRequests();
            return;
        }

        ListFigures figures;
        if (!readListFigures(found, figures)) {
            Screen.SetMousePointer(vbDefault);
            LIB_ErrorHandle();
            return;
        }
        spdApplyList->SetRedraw(false);
        spdApplyList->SetMaxRows(0);
        spdApplyList->SetMaxRows(static_cast<int>(count));
        for (qsizetype r = 0; r < count; ++r) {
            const auto field = [&found, r](int column) { return found(r + 2, column).toText(); };
            const auto held = figures.copies.find({field(0), field(5)});
            const ListFigures::Copies copies = held == figures.copies.end() ? ListFigures::Copies{} : held->second;
            const auto loans = figures.loans.find(field(3));
            const qint64 loanCount = loans == figures.loans.end() ? 0 : loans->second;
            const QString cells[kColumns] = {
                field(0),
                field(9),
                field(10),
                field(11),
                GetLocationName(field(2)),
                field(3),
                field(4),
                GetLocationName(field(5)),
                QString::number(copies.lendable),
                QString::number(copies.onShelf),
                field(6),
                field(7),
                field(12),
                QString::number(loanCount) + u'/' + field(8),
                copies.shelves.join(u','),
                field(13),
            };
            const int row = static_cast<int>(r) + 1;
            for (int col = 1; col <= kColumns; ++col)
                spdApplyList->SetTextMatrix(row, col, cells[col - 1]);
            spdApplyList->SetRowData(row, field(1));
        }
        spdApplyList->SetRedraw(true);
        Screen.SetMousePointer(vbDefault);
    } catch (...) {
        closeApplyListAfterRuntimeError();
    }
}

void frmFind::cmdApplyPrint_Click()
{
    try {
        const qint32 count = spdApplyList->MaxRows();
        if (count == 0) {
            informNoRequests();
            return;
        }
        Screen.SetMousePointer(vbHourglass);
        // The layout follows the holding location chosen now: with a single
        // one, its column is left out and line 4 names it.
        const bool allHoldings = LastEntryChosen(*cmbApplyLocation);
        glngPrintRows = count;
        glngPrintCols = allHoldings ? 15 : 14;
        gvarPrintData.ReDim(glngPrintRows, glngPrintCols);
        std::vector<int> columns;
        for (int col = 1; col <= 15; ++col) {
            if (col != kHoldingColumn || allHoldings)
                columns.push_back(col);
        }
        static const char16_t* const titles[] = {u"索书号",   u"题名",     u"责任者", u"出版社",   u"委托馆藏地",
                                                 u"证件号",   u"姓名",     u"馆藏地", u"可借数量", u"在馆数量",
                                                 u"电话",     u"移动电话", u"邮箱",   u"已借/最大", u"密集库排架号"};
        for (qint32 i = 0; i < glngPrintCols; ++i)
            gvarPrintData(0, i + 1) = QString::fromUtf16(titles[columns[static_cast<std::size_t>(i)] - 1]);
        for (qint32 row = 1; row <= count; ++row) {
            gvarPrintData(row, 0) = spdApplyList->RowData(row).toString();
            for (qint32 i = 0; i < glngPrintCols; ++i)
                gvarPrintData(row, i + 1) = spdApplyList->TextMatrix(row, columns[static_cast<std::size_t>(i)]);
        }

        // The hand-over's order: the members first, then the headings, whose
        // first access loads the preview with the members and the array.
        auto* preview = new frmFlexPrint;
        preview->m_iSimplePrint = 0;
        preview->m_strApp = QStringLiteral("委托申请清单");
        preview->lblInfo(0)->setText(QStringLiteral("委托申请清单"));
        preview->lblInfo(1)->setText(QStringLiteral("申请起始日期：") + m_strApplyBegin);
        preview->lblInfo(2)->setText(QStringLiteral("申请截止日期：") + m_strApplyEnd);
        preview->lblInfo(3)->setText(QStringLiteral("委托馆藏组：") + cmbApplyTeam->currentText());
        preview->lblInfo(4)->setText(QStringLiteral("馆藏地：") + cmbApplyLocation->currentText());
        preview->lblInfo(5)->setText(QStringLiteral("总计：%1册").arg(count));
        preview->lblInfo(6)->setText(QStringLiteral("制表日期：") + LIB_GetEnv(1).toText() +
                                     QStringLiteral("  经手人：") + LIB_GetEnv(4).toText());
        preview->ShowModal();
        Screen.SetMousePointer(vbDefault);
    } catch (...) {
        closeApplyListAfterRuntimeError();
    }
}

void frmFind::closeApplyListAfterRuntimeError()
{
    Screen.SetMousePointer(vbDefault);
    LIB_SetErrFromCurrentException();
    LIB_ErrorHandle();
    LIB_UnloadForm(this);
}
