// The loan side of the reader information window: the current loans, the
// loan history with its archive and its date filter, the overdue fines and
// the compensations for lost copies, each read for gstrRedrCertId by the tab
// click.
//
// The catalogue records of a list are read in one batch and the server's
// date once per list, so a tab costs a few statements whatever its length.

#include "readers/frmRedrInfo.h"

#include "circrules/calendar.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/gridfill.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "marc/brieflist.h"
#include "marc/marcfields.h"
#include "marc/marcrecord.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/format.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/ui/colors.h"
#include "platform/ui/grid.h"
#include "platform/ui/screen.h"
#include "platform/ui/tabstrip.h"
#include "shell/currentreader.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTabBar>

#include <functional>
#include <map>
#include <vector>

namespace {

constexpr qint32 kBlack = 0;
constexpr qint32 kLightYellow = 14680063;  // RGB (255, 255, 223): lent through the hand-held reader
constexpr qint32 kWhite = 16777215;

const QString kHistoryKey = QStringLiteral("LendHistoryInfo");
constexpr int kInsertKey = 45;

// A stored date-time as the tabs show it: a text longer than a date gets a
// blank after its tenth character, so that the desks' run-together hour
// loans ("2024-05-0114:30:00") read as date and time; a text stored with its
// blank keeps it and shows two.
QString splitDateTime(const QString& text)
{
    return text.size() > 10 ? text.left(10) + u' ' + text.mid(10) : text;
}

// The background of a loan or history row by its pda_flag.
qint32 pdaBackColor(const Variant& flag)
{
    return flag.toText() == u"1" ? kLightYellow : kWhite;
}

// A number column compared with 0 as the runtime compares a field: a NULL or
// a text that is no number is not greater.
bool greaterThanZero(const Variant& value)
{
    if (value.isNumber())
        return value.toDouble() > 0;
    const std::optional<double> number = rt::ParseNumber(value.toText());
    return number && *number > 0;
}

// The history and archive queries share their shape: the table and whether
// rows without a return date are left out.
QString historyQuery(const QString& table, bool returnedOnly)
{
    // The table's name goes into the texts around the reader id, never into
    // the quoted id itself.
    const QString head = QStringLiteral("    SELECT item.call_no,item.prop_no,item.bar_code,"
                                        "        item.marc_rec_no,item.marc_rec_no,"
                                        "        %1.lend_date,%1.ret_date,"
                                        "        %1.excd_days,"
                                        "        %1.renew_date,%1.renew_times,"
                                        "        %1.asback_date,%1.asback_times,"
                                        "        item.location,"
                                        "        %1.resp_wkr,"
                                        "        %1.ret_wkr,"
                                        "        %1.code1,"
                                        "        %1.code2,"
                                        "        item.marc_rec_no,"
                                        "        %1.cls_id,"
                                        "        %1.attachment,"
                                        "        %1.preg_flag,"
                                        "        %1.rele_flag,"
                                        "        %1.copy_flag,"
                                        "        %1.rule_no_f,"
                                        "        %1.pda_flag"
                                        "   FROM item, %1, reader "
                                        "  WHERE %1.cert_id_f = ");
    QString tail = QStringLiteral("    AND item.prop_no = %1.prop_no_f "
                                  "    AND reader.cert_id = %1.cert_id_f ");
    if (returnedOnly)
        tail += QStringLiteral("    AND %1.ret_date IS NOT NULL");
    tail += QStringLiteral("  ORDER BY %1.ret_date DESC");
    return head.arg(table) + LIB_SqlQuote(gstrRedrCertId) + tail.arg(table);
}

// The record numbers of the listed copies, for the brief list: those of the
// returned loans (result column 6, the return date, which a result cell
// holds empty where the server holds NULL), in the live history and the
// archive alike, as a list for the IN of the brief list's select. Taken from
// the rows just read rather than selected again by a subquery that joined
// the loans and their copies once more: a reader with 2,000 returned loans
// paid that join twice.
QString historyBriefNumbers(const SelectResult& rows)
{
    QStringList numbers;
    QSet<QString> seen;
    for (qsizetype r = 2; r <= rows.RowCount() + 1; ++r) {
        if (rows(r, 6).toText().isEmpty())
            continue;
        const QString number = rows(r, 3).toText();
        if (!seen.contains(number)) {
            seen.insert(number);
            numbers << LIB_SqlQuoteLookup(number);
        }
    }
    // No returned loan: a list that selects nothing, as the subquery did.
    return numbers.isEmpty() ? QStringLiteral("NULL") : numbers.join(u',');
}

// The first steps every loader takes: the query into varResult; a failure
// reported, and an empty result leaves the header row alone. True when
// there are rows, the grid then sized for them.
bool queryTab(frmRedrInfo& window, const QString& sql)
{
    gstrSQL = sql;
    gintRet = LIB_DB_Select(gstrSQL, window.varResult, 0);
    if (gintRet < 0) {
        LIB_ErrorHandle();
        return false;
    }
    const qsizetype rows = window.varResult.RowCount();
    if (rows == 0) {
        window.vsInfo->SetRows(1);
        return false;
    }
    window.vsInfo->SetRows(static_cast<int>(rows + 1));
    return true;
}

// The tab strip's mouse moves, which the strip itself does not report.
class MouseMoves : public QObject {
public:
    MouseMoves(QObject* parent, std::function<void()> moved) : QObject(parent), m_moved(std::move(moved)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove)
            m_moved();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_moved;
};

}  // namespace

// ---------------------------------------------------------------------------
// The controls of the history tab and the strip's tooltip

void frmRedrInfo::connectLoanTabs()
{
    On(cmdRefresh, &QPushButton::clicked, [this] { cmdRefresh_Click(); });
    On(cmdBak, &QPushButton::clicked, [this] { subAppendLendHistoryBak(); });
    const auto insertKey = [this](int* keyCode, int) {
        if (keyCode && *keyCode == kInsertKey && tbsRedrInfo->SelectedKey() == kHistoryKey)
            subAppendLendHistoryBak();
    };
    On(tbsRedrInfo, &ui::TabStrip::KeyDown, insertKey);
    On(vsInfo, &ui::Grid::KeyDown, insertKey);
    // Every layout of the grid ends a date filter still running over it.
    connect(tbsRedrInfo, &ui::TabStrip::Click, this, [this] { ++m_lngFilterRun; });
    auto* moves = new MouseMoves(tbsRedrInfo, [this] { tbsRedrInfo_MouseMove(); });
    for (QWidget* watched : {static_cast<QWidget*>(tbsRedrInfo), static_cast<QWidget*>(tbsRedrInfo->TabBarWidget())}) {
        watched->setMouseTracking(true);
        watched->installEventFilter(moves);
    }
}

void frmRedrInfo::tbsRedrInfo_MouseMove()
{
    tbsRedrInfo->setToolTip(tbsRedrInfo->SelectedKey() == kHistoryKey ? QStringLiteral("按 Insert 键可显示借阅历史备份表中的借阅历史记录")
                                                                      : QString());
}

// ---------------------------------------------------------------------------
// 书刊借阅

void frmRedrInfo::subLoadLendInfo()
{
    const QString sql = QStringLiteral(" SELECT item.call_no,"
                                       "        item.prop_no,"
                                       "        item.bar_code,"
                                       "        item.marc_rec_no,"
                                       "        item.marc_rec_no,"
                                       "        lend_lst.lend_date,"
                                       "        lend_lst.norm_ret_date,"
                                       "        lend_lst.renew_date,"
                                       "        lend_lst.renew_times,"
                                       "        lend_lst.asback_date,"
                                       "        lend_lst.asback_times,"
                                       "        item.location,"
                                       "        lend_lst.resp_wkr,"
                                       "        lend_lst.attachment,"
                                       "        lend_lst.rule_no_f,"
                                       "        lend_lst.pda_flag"
                                       "   FROM item, lend_lst, reader "
                                       "  WHERE lend_lst.cert_id = ") +
        LIB_SqlQuote(gstrRedrCertId) +
        QStringLiteral("    AND item.prop_no = lend_lst.prop_no "
                       "    AND reader.cert_id = lend_lst.cert_id "
                       "  ORDER BY lend_lst.lend_date DESC");
    if (!queryTab(*this, sql))
        return;
    // A failure while the rows are written ends the list without a message.
    try {
        const SelectResult& rows = varResult;
        vsInfo->SetAllowUserResizing(ui::flexResizeBoth);
        const std::vector<MarcRec> records = BM_ReadMarcRecords(rows, 3);
        // Today's date once for the list: the server's date does not change
        // between the rows of one fill in any way a worker could see.
        const QString today = LIB_GetEnv(1).toText();
        const int last = vsInfo->Cols() - 1;
        for (qsizetype k = 1; k <= rows.RowCount(); ++k) {
            const int row = static_cast<int>(k);
            const qsizetype r = k + 1;
            gMarcRec = records[static_cast<size_t>(k - 1)];
            vsInfo->SetTextMatrix(row, 0, QString::number(k));
            for (int f = 0; f < 15; ++f) {
                QString text;
                switch (f) {
                case 3:
                    text = BM_GetMarcElement(gMarcRec, 0);
                    break;
                case 4:
                    text = BM_GetMarcElement(gMarcRec, 1);
                    break;
                case 5:
                case 6:
                case 7:
                case 9:
                    text = splitDateTime(rows(r, f).toText());
                    break;
                case 11:
                    text = GetLocationName(rows(r, f).toText());
                    break;
                default:
                    text = rows(r, f).toText();
                    break;
                }
                vsInfo->SetTextMatrix(row, f + 1, text);
            }
            // Texts compared: a loan due today is not late, also an hour
            // loan whose hour has passed; one without a due date is.
            vsInfo->SetCellForeColor(row, 0, row, last, rows(r, 6).toText() < today ? ui::vbRed : kBlack);
            vsInfo->SetCellBackColor(row, 0, row, last, pdaBackColor(rows(r, 15)));
        }
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------
// 借阅历史 and its archive

void frmRedrInfo::subLoadLendHistoryInfo()
{
    if (!queryTab(*this, historyQuery(QStringLiteral("lend_hist"), true)))
        return;
    Trap([&] {
        vsInfo->SetForeColor(kBlack);
        BM_LoadBriefList(historyBriefNumbers(varResult), 0);
        subShowPageLendHist(0);
    });
}

void frmRedrInfo::subShowPageLendHist(qint64 intStartLine)
{
    const GridRedrawOff redraw(*vsInfo);
    Trap([&] {
        const SelectResult& rows = varResult;
        const int last = vsInfo->Cols() - 1;
        for (qsizetype k = 1; k <= rows.RowCount(); ++k) {
            const qint64 gridRow = intStartLine + k;
            const int row = static_cast<int>(gridRow);
            const qsizetype r = k + 1;
            vsInfo->SetTextMatrix(row, 0, QString::number(gridRow));
            // A copy whose catalogue record is missing finds the list's spare
            // empty entry: empty title and author, never another title's.
            const BriefRec& brief = gBriefList.at(static_cast<size_t>(BM_FindBrief(rows(r, 3).toText())));
            for (int f = 0; f < 24; ++f) {
                QString text;
                switch (f) {
                case 3:
                    text = brief.m_title;
                    break;
                case 4:
                    text = brief.m_author;
                    break;
                case 5:
                case 6:
                case 8:
                case 10:
                    text = splitDateTime(rows(r, f).toText());
                    break;
                case 12:
                case 15:
                case 16:
                    text = GetLocationName(rows(r, f).toText());
                    break;
                default:
                    text = rows(r, f).toText();
                    break;
                }
                vsInfo->SetTextMatrix(row, f + 1, text);
            }
            vsInfo->SetCellForeColor(row, 1, row, last, greaterThanZero(rows(r, 7)) ? ui::vbRed : kBlack);
            vsInfo->SetCellBackColor(row, 1, row, last, pdaBackColor(rows(r, 24)));
        }
    });
}

void frmRedrInfo::subAppendLendHistoryBak()
{
    // Once per load of the tab: the tab click empties the reader id kept.
    if (gstrRedrCertId == m_strBakCertId)
        return;
    m_strBakCertId = gstrRedrCertId;
    subLoadLendHistoryBak();
}

void frmRedrInfo::subLoadLendHistoryBak()
{
    // The archive keeps loans whose return was never recorded: they are
    // listed too, though the brief list is read for the returned ones.
    gstrSQL = historyQuery(QStringLiteral("lend_hist_bak"), false);
    gintRet = LIB_DB_Select(gstrSQL, varResult, 0);
    if (gintRet < 0) {
        LIB_ErrorHandle();
        return;
    }
    const qsizetype n = varResult.RowCount();
    if (n == 0)
        return;
    Trap([&] {
        const int before = vsInfo->Rows();
        vsInfo->SetRows(static_cast<int>(before + n));
        vsInfo->SetForeColor(kBlack);
        // The corner counts on from what it shows. The tab click leaves it
        // empty for a single live row, which is then counted here.
        const QString corner = vsInfo->TextMatrix(0, 0);
        qint64 shown = 0;
        if (corner.isEmpty()) {
            shown = before - 1;
        } else if (const std::optional<double> number = rt::ParseNumber(corner)) {
            shown = static_cast<qint64>(*number);
        }
        vsInfo->SetTextMatrix(0, 0, QString::number(n + shown));
        BM_LoadBriefList(historyBriefNumbers(varResult), 0);
        subShowPageLendHist(before - 1);
    });
}

void frmRedrInfo::cmdRefresh_Click()
{
    const QString from = rt::Format(dtpFrom->date(), QStringLiteral("yyyy-mm-dd"));
    const QString to = rt::Format(dtpTo->date(), QStringLiteral("yyyy-mm-dd"));
    Screen.SetMousePointer(vbHourglass);
    struct DefaultPointer {
        ~DefaultPointer() { Screen.SetMousePointer(vbDefault); }
    } pointer;
    const int col = cboLend->currentIndex() == 0 ? 6 : 7;
    // This run goes on only while it is the last: a new layout of the grid,
    // another run or the window's closing, all of which can come in while
    // events run below, end it where it is.
    const quint64 run = ++m_lngFilterRun;
    const QPointer<frmRedrInfo> self(this);
    const int rows = vsInfo->Rows();
    qint64 shown = 0;
    for (int row = 1; row < rows; ++row) {
        QCoreApplication::processEvents();
        if (!self || m_blnClosing || IsUnloaded() || m_lngFilterRun != run)
            return;
        const QString day = rt::Format(Variant(vsInfo->TextMatrix(row, col).left(10)), QStringLiteral("yyyy-mm-dd"));
        const bool inside = from <= day && day <= to;
        vsInfo->SetRowHidden(row, !inside);
        shown += inside ? 1 : 0;
    }
    vsInfo->SetTextMatrix(0, 0, QString::number(shown));
}

// ---------------------------------------------------------------------------
// 超期罚款

void frmRedrInfo::subLoadExceedInfo()
{
    const QString sql = QStringLiteral(" SELECT item.call_no,"
                                       "        item.prop_no,"
                                       "        item.bar_code,"
                                       "        item.marc_rec_no,"
                                       "        item.marc_rec_no,"
                                       "        item.location,"
                                       "        exceed_fine_lst.lend_date,exceed_fine_lst.ret_date,"
                                       "        exceed_fine_lst.norm_ret_date,exceed_fine_lst.norm_ret_date,"
                                       "        exceed_fine_lst.fine_amt,exceed_fine_lst.real_fine_amt,"
                                       "        exceed_fine_lst.renew_date,"
                                       "        exceed_fine_lst.renew_times,"
                                       "        exceed_fine_lst.asback_date,"
                                       "        exceed_fine_lst.asback_times,"
                                       "        exceed_fine_lst.bill_no,"
                                       "        exceed_fine_lst.fine_date,"
                                       "        exceed_fine_lst.debt_deal_flag,"
                                       "        exceed_fine_lst.rule_no_f,"
                                       "        exceed_fine_lst.resp_wkr,"
                                       "        exceed_fine_lst.remark ,"
                                       "        exceed_fine_lst.time_unit "
                                       "   FROM exceed_fine_lst, item "
                                       "  WHERE exceed_fine_lst.cert_id = ") +
        LIB_SqlQuote(gstrRedrCertId) +
        QStringLiteral("    AND exceed_fine_lst.prop_no = item.prop_no "
                       "  ORDER BY exceed_fine_lst.ret_date DESC ");
    if (!queryTab(*this, sql))
        return;
    const GridRedrawOff redraw(*vsInfo);
    Trap([&] {
        const SelectResult& rows = varResult;
        const std::vector<MarcRec> records = BM_ReadMarcRecords(rows, 3);
        const int last = vsInfo->Cols() - 1;
        for (qsizetype k = 1; k <= rows.RowCount(); ++k) {
            const int row = static_cast<int>(k);
            const qsizetype r = k + 1;
            gMarcRec = records[static_cast<size_t>(k - 1)];
            for (int f = 0; f < 22; ++f) {
                QString text;
                switch (f) {
                case 3:
                    text = BM_GetMarcElement(gMarcRec, 0);
                    break;
                case 4:
                    text = BM_GetMarcElement(gMarcRec, 1);
                    break;
                case 5:
                    text = GetLocationName(rows(r, f).toText());
                    break;
                case 9: {
                    const QString due = rows(r, 8).toText();
                    const QString returned = rows(r, 7).toText();
                    const bool hours = rows(r, 22).toText() == u"H";
                    if (!hours && gintExcdCloseDayOn == 1) {
                        // Never switched on: the closed days would be
                        // counted and the plain day count shown all the same.
                        const QString location = rows(r, 5).toText();
                        gvarLocaCloseDay = GetLocationCloseDays(location);
                        gvarLocaOpenTime = GetLocationOpenTimes(location);
                        CountCloseDays(due.left(10), returned.left(10), gvarLocaCloseDay);
                    }
                    // A due or return date that cannot be read ends the
                    // list, reported.
                    const std::optional<qint64> overdue = FineOverdueTime(hours ? QStringLiteral("H") : QStringLiteral("D"), due, returned);
                    if (!overdue)
                        throw RuntimeError(vbErr::TypeMismatch);
                    text = QString::number(*overdue) + (hours ? QStringLiteral("小时") : QStringLiteral("天"));
                    break;
                }
                case 10:
                case 11:
                    text = rt::Format(rows(r, f), QStringLiteral("0.00"));
                    break;
                case 12:
                case 14:
                case 17:
                    text = rows(r, f).toText().left(10);
                    break;
                case 18:
                    text = rows(r, f).toText() == u"0" ? QStringLiteral("未处理") : QStringLiteral("处理完毕");
                    break;
                default:
                    text = rows(r, f).toText();
                    break;
                }
                vsInfo->SetTextMatrix(row, f + 1, text);
            }
            vsInfo->SetCellForeColor(row, 1, row, last, rows(r, 18).toText() == u"0" ? ui::vbRed : ui::kDarkBlue);
        }
    });
}

// ---------------------------------------------------------------------------
// 遗失赔偿

void frmRedrInfo::subLoadLostInfo()
{
    const QString sql = QStringLiteral("    SELECT item.call_no,"
                                       "        item.prop_no,"
                                       "        item.bar_code,"
                                       "        item.marc_rec_no,"
                                       "        item.marc_rec_no,"
                                       "        item.location,"
                                       "        lost_recoup_lst.recoup_date,"
                                       "        lost_recoup_lst.src_price,"
                                       "        lost_recoup_lst.tech_fee,"
                                       "        lost_recoup_lst.serv_fee,"
                                       "        lost_recoup_lst.real_recoup_amt,"
                                       "        lost_recoup_lst.bill_no,"
                                       "        lost_recoup_lst.recoup_type,"
                                       "        lost_recoup_lst.recoup_flag,"
                                       "        lost_recoup_lst.resp_wkr,"
                                       "        lost_recoup_lst.remark"
                                       "   FROM lost_recoup_lst, item "
                                       "  WHERE lost_recoup_lst.cert_id = ") +
        LIB_SqlQuote(gstrRedrCertId) +
        QStringLiteral("    AND lost_recoup_lst.prop_no = item.prop_no "
                       "  ORDER BY lost_recoup_lst.recoup_date DESC");
    if (!queryTab(*this, sql))
        return;
    const GridRedrawOff redraw(*vsInfo);
    // A failure while the rows are written ends the list without a message.
    try {
        const SelectResult& rows = varResult;
        const std::vector<MarcRec> records = BM_ReadMarcRecords(rows, 3);
        const int last = vsInfo->Cols() - 1;
        for (qsizetype k = 1; k <= rows.RowCount(); ++k) {
            const int row = static_cast<int>(k);
            const qsizetype r = k + 1;
            for (int f = 0; f < 16; ++f)
                vsInfo->SetTextMatrix(row, f + 1, rows(r, f).toText());
            gMarcRec = records[static_cast<size_t>(k - 1)];
            vsInfo->SetTextMatrix(row, 4, BM_GetMarcElement(gMarcRec, 0));
            vsInfo->SetTextMatrix(row, 5, BM_GetMarcElement(gMarcRec, 1));
            vsInfo->SetTextMatrix(row, 6, GetLocationName(rows(r, 5).toText()));
            vsInfo->SetTextMatrix(row, 7, rows(r, 6).toText().left(10));
            const QString type = rows(r, 12).toText();
            static const std::map<QString, QString> kTypes = {
                {QStringLiteral("1"), QStringLiteral("赔书")},
                {QStringLiteral("2"), QStringLiteral("赔钱")},
                {QStringLiteral("3"), QStringLiteral("赔退")},
                {QStringLiteral("4"), QStringLiteral("赔书预处理")},
            };
            const auto named = kTypes.find(type);
            vsInfo->SetTextMatrix(row, 13, named != kTypes.end() ? named->second : type);
            vsInfo->SetCellForeColor(row, 0, row, last, type == u"4" ? ui::vbRed : kBlack);
        }
    } catch (...) {
    }
}
