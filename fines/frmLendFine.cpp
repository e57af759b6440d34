#include "fines/frmLendFine.h"

#include "circrules/calendar.h"
#include "circrules/circrules.h"
#include "consign/desk/frmConsign.h"
#include "core/application.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/dbtransaction.h"
#include "core/formhelpers.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "core/oplog.h"
#include "core/sysparams.h"
#include "fines/finerecords.h"
#include "fines/frmPrtABF.h"
#include "marc/brieflist.h"
#include "platform/db/dberror.h"
#include "platform/runtime/conversion.h"
#include "platform/ui/boxlength.h"
#include "platform/ui/fonts.h"
#include "platform/ui/grid.h"
#include "platform/ui/twips.h"
#include "shell/currentreader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

// The payment type the dialog proposes (0 cash, 1 card, 2 prepayment
// deduction); no setting changes it.
qint16 gintDefaultFinePayType = 0;

qint16 gintPrintFineSlip = 0;

namespace {

// Columns of m_varFine.
enum FineColumn : int {
    PropNo = 0,
    BarCode,
    MarcRecNo,
    LendDate,
    RetDate,
    FineAmt,
    LocationF,
    NormRetDate,
    Remark,
    TimeUnit,
    ExcdDays,
};

constexpr qint32 kRed = 0x0000FF;
constexpr int kPayableColumn = 7;
constexpr int kLocationColumn = 8;

const QString kPrintCaption = QStringLiteral("本次实际支付(元)： ");

QLabel* addLabel(QWidget* parent, const QString& text, const QRect& place)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLineEdit* addBox(QWidget* parent, const char* name, const QRect& place)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(place);
    return box;
}

QPalette greyPalette(QPalette palette)
{
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    return palette;
}

// The value a box or a list cell shows as whole fen, read in decimal as the
// worker reads it; 0 for a text that is not a number.
qint64 fenOfText(const QString& text)
{
    return FineFenOfText(text).value_or(0);
}

QString q(const QString& text)
{
    return LIB_SqlQuote(text);
}

// The reader's row locked for a settlement (with its points) or a waiver:
// the one row every workstation's settlement and waiver of this reader's
// fines must take first.
QString readerLockStatement(const QString& columns, const QString& certId)
{
    return QStringLiteral(" SELECT ") + columns + QStringLiteral("   FROM reader ") + QStringLiteral("  WHERE cert_id = ") +
           q(certId) + QStringLiteral(" FOR UPDATE nowait ");
}

// Closes one unpaid fine row. The procedure refuses a row that is no longer
// unpaid (another workstation closed it after this dialog let its lock go):
// that failure is recorded as the desk's "changed by another workstation",
// so that the report says what happened rather than a bare server error.
qint16 closeFineRow(const QString& call)
{
    gstrSQL = call;
    gintRet = LIB_DB_CallProc(gstrSQL, 0);
    if (gintRet != 0 && LastError.glngOraErr == 20109) {
        LastError.gintErrKind = ERR_KIND_ROWS_CHANGED;
        LastError.gstrErrMsgID = QString::fromUtf16(kRowsChangedMessage);
    }
    return gintRet;
}

// One row of the reader's account: item and type, received ('1').
qint16 insertDeposit(const QString& certId, const QString& item, const QString& type, const QString& time,
                     const QString& bill, qint64 fen, const QString& remark)
{
    const QStringList arguments = {q(certId), q(item),           q(type),
                                   q(QStringLiteral("1")),         q(time), q(bill),
                                   q(gstrWorkerNo), q(FineNumberText(fen)), q(remark)};
    gstrSQL = QStringLiteral("INSERT_DEPOSIT_ACCOUNT_LST ") + arguments.join(u',');
    gintRet = LIB_DB_CallProc(gstrSQL, 0);
    return gintRet;
}

// The slips are printed after the commit: a slip that fails (the preview
// failing, or its print reported inside it) is reported, and the worker is
// told that what was committed stays, rather than left to take the failure
// for money that was not booked. print gives false when the slips failed.
void printAfterCommit(const std::function<bool()>& print, const QString& saved)
{
    bool printed = false;
    try {
        printed = print();
    } catch (...) {
        LIB_SetErrFromCurrentException();
        LIB_ErrorHandle();
    }
    if (!printed)
        LIB_ShowMsg(saved, 0);
}

// Reports the failure of a step after the reader was locked: the
// transaction is rolled back first, so that no lock outlives the box.
void abandon(DbTransaction& transaction)
{
    transaction.Rollback();
    LIB_ErrorHandle();
}

// Locks the reader's row in the transaction begun for a settlement or a
// waiver, its columns read into gvarResult. A row another workstation holds
// is reported and waited for (WaitLockedRow); false after any failure, the
// transaction rolled back.
bool lockReaderRow(DbTransaction& transaction, const QString& columns)
{
    gstrSQL = readerLockStatement(columns, gstrCurCertId);
    const QString lockStatement = gstrSQL;
    gintRet = LIB_DB_Select(gstrSQL, gvarResult, 0);
    if (gintRet == 0)
        return true;
    abandon(transaction);
    if (LastError.glngOraErr == 54)
        WaitLockedRow(lockStatement);
    return false;
}

// Refuses a text of a box that its column cannot store, naming the box, and
// gives the box the focus: written, it would end the operation in a bare
// database failure. true when refused.
bool refuseText(QLineEdit* box, const QString& boxName, const QString& text, qsizetype width)
{
    QString message;
    if (!FineTextStorable(text))
        message = QStringLiteral("E") + boxName + QStringLiteral("含有无法保存的字符,请重新输入!");
    else if (text.size() > width)
        message = QStringLiteral("E") + boxName + QStringLiteral("过长,请重新输入!");
    else
        return false;
    LIB_ShowMsg(message, 0);
    box->setFocus(Qt::OtherFocusReason);
    return true;
}

// The bill numbers' use decided inside the operation's transaction: the
// check before the question ran outside any lock, and two desks (logged in
// as one worker, making the same default number in the same second, or two
// workers typing one number) can take the same number at once. Each number
// the operation writes (a settlement's uncollected and points parts carry
// their own, the number with "C" or "F" after it) is held until the commit
// (FineBillHoldName): a desk that holds one another desk holds waits for
// that desk's commit or rollback (the layer's lock timeout at most), then
// counts the number's uses as they stand, the other desk's deposit among
// them, and bills other windows wrote. The library's database needs no table
// of the client's for it. 1 when a number is used, 0 when all are this
// desk's, -1 after a failure, reported with the transaction rolled back.
qint32 claimBillNos(DbTransaction& transaction, const QStringList& bills)
{
    for (const QString& bill : bills) {
        if (LIB_DB_HoldForTransaction(FineBillHoldName(bill)) != 0) {
            abandon(transaction);
            return -1;
        }
    }
    for (const QString& bill : bills) {
        SelectResult counted;
        gstrSQL = BillNoCountStatement(bill);
        gintRet = LIB_DB_Select(gstrSQL, counted, 0);
        if (gintRet != 0) {
            abandon(transaction);
            return -1;
        }
        if (counted.RowCount() > 0 && counted(2, 0).toDouble() >= 1)
            return 1;
    }
    return 0;
}

}  // namespace

frmLendFine::frmLendFine(QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmLendFine"));
    setWindowTitle(QStringLiteral("超期罚款"));
    setFont(ui::SongFont());

    fraFine = new QGroupBox(QStringLiteral("欠款记录"), this);
    fraFine->setObjectName(QStringLiteral("fraFine"));
    fraFine->setGeometry(ui::TwipsRect(120, 60, 11460, 3780));
    spdFine = new ui::Grid(ui::GridKind::Spread, fraFine);
    spdFine->setObjectName(QStringLiteral("spdFine"));
    spdFine->setGeometry(ui::TwipsRect(120, 300, 11220, 3360));
    spdFine->SetMaxCols(10);
    spdFine->SetMaxRows(0);
    const char16_t* captions[] = {u"财产号",   u"条码号", u"题名",   u"借书日期", u"还书日期",
                                  u"超期时间", u"应罚款额", u"馆藏地", u"应还日期", u"明细"};
    const double widths[] = {10, 10, 26, 11, 11, 8, 8, 12, 11, 24};
    for (int c = 1; c <= 10; ++c) {
        spdFine->SetTextMatrix(0, c, QString::fromUtf16(captions[c - 1]));
        spdFine->SetColWidthChars(c, widths[c - 1]);
    }
    spdFine->SetColWidthChars(0, 5);
    spdFine->SetOperationMode(ui::SpreadOperationMode::MultiSelect);

    // Three columns of label and box under the list.
    const int labelX[] = {120, 3480, 6840};
    const int boxX[] = {1380, 4740, 8100};
    const auto labelAt = [&](int column, int top) { return ui::TwipsRect(labelX[column], top, 1230, 330); };
    const auto boxAt = [&](int column, int top) { return ui::TwipsRect(boxX[column], top, 1900, 330); };

    addLabel(this, QStringLiteral("总欠款："), labelAt(0, 3960));
    txtTotalFine = addBox(this, "txtTotalFine", boxAt(0, 3960));
    txtTotalFine->setReadOnly(true);
    txtTotalFine->setPalette(greyPalette(txtTotalFine->palette()));
    txtTotalFine->setFocusPolicy(Qt::NoFocus);
    addLabel(this, QStringLiteral("可罚款："), labelAt(1, 3960));
    txtAllowFine = addBox(this, "txtAllowFine", boxAt(1, 3960));
    txtAllowFine->setReadOnly(true);
    txtAllowFine->setPalette(greyPalette(txtAllowFine->palette()));
    txtAllowFine->setFocusPolicy(Qt::NoFocus);
    addLabel(this, QStringLiteral("实罚款："), labelAt(2, 3960));
    txtTrueFineExceed = addBox(this, "txtTrueFineExceed", boxAt(2, 3960));
    QPalette red = txtTrueFineExceed->palette();
    red.setColor(QPalette::Text, Qt::red);
    txtTrueFineExceed->setPalette(red);

    addLabel(this, QStringLiteral("交款方式："), labelAt(0, 4440));
    cboFineType = new QComboBox(this);
    cboFineType->setObjectName(QStringLiteral("cboFineType"));
    cboFineType->setGeometry(boxAt(0, 4440));
    addLabel(this, QStringLiteral("票据号："), labelAt(1, 4440));
    txtBillNo = addBox(this, "txtBillNo", boxAt(1, 4440));
    // Room is left for the "C" or "F" a settlement adds to the number.
    ui::SetBoxMaxLength(*txtBillNo, kFineBillWidth - kFineBillSuffixWidth);

    addLabel(this, QStringLiteral("说  明："), labelAt(0, 4920));
    txtRemark = addBox(this, "txtRemark", ui::TwipsRect(boxX[0], 4920, boxX[2] + 1900 - boxX[0], 330));
    ui::SetBoxMaxLength(*txtRemark, kFineDepositRemarkWidth);

    addLabel(this, QStringLiteral("预付款："), labelAt(0, 5400));
    lblOB = new QLabel(this);
    lblOB->setObjectName(QStringLiteral("lblOB"));
    lblOB->setGeometry(boxAt(0, 5400));
    addLabel(this, QStringLiteral("当前积分："), labelAt(1, 5400));
    lblCredit = new QLabel(this);
    lblCredit->setObjectName(QStringLiteral("lblCredit"));
    lblCredit->setGeometry(boxAt(1, 5400));

    chkCredit = new QCheckBox(this);
    chkCredit->setObjectName(QStringLiteral("chkCredit"));
    chkCredit->setGeometry(ui::TwipsRect(240, 5880, 3600, 330));
    txtCredit = addBox(this, "txtCredit", ui::TwipsRect(3960, 5880, 1500, 330));
    lblCreditInfo = new QLabel(QStringLiteral("，折合(元)："), this);
    lblCreditInfo->setObjectName(QStringLiteral("lblCreditInfo"));
    lblCreditInfo->setGeometry(ui::TwipsRect(5520, 5880, 1800, 330));
    lblRemark = new QLabel(this);
    lblRemark->setObjectName(QStringLiteral("lblRemark"));
    lblRemark->setGeometry(ui::TwipsRect(7320, 5880, 1500, 330));
    showCreditControls(false);
    txtCredit->setEnabled(false);

    lblPrint = new QLabel(kPrintCaption, this);
    lblPrint->setObjectName(QStringLiteral("lblPrint"));
    lblPrint->setGeometry(ui::TwipsRect(240, 6420, 6000, 420));
    QPalette redText = lblPrint->palette();
    redText.setColor(QPalette::WindowText, Qt::red);
    lblPrint->setPalette(redText);
    QFont printFont = lblPrint->font();
    printFont.setPointSizeF(printFont.pointSizeF() * 1.3);
    printFont.setBold(true);
    lblPrint->setFont(printFont);

    tmrCredit = new QTimer(this);
    tmrCredit->setObjectName(QStringLiteral("tmrCredit"));
    tmrCredit->setInterval(100);

    cmdOK = new QPushButton(QStringLiteral("结算(&P)"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(ui::TwipsRect(6960, 6420, 1400, 420));
    cmdCancelExceed = new QPushButton(QStringLiteral("免罚(&R)"), this);
    cmdCancelExceed->setObjectName(QStringLiteral("cmdCancelExceed"));
    cmdCancelExceed->setGeometry(ui::TwipsRect(8520, 6420, 1400, 420));
    cmdCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(ui::TwipsRect(10080, 6420, 1400, 420));
    // No default button: a scanner's Enter in 票据号 must settle nothing.
    for (QPushButton* button : {cmdOK, cmdCancelExceed, cmdCancel})
        button->setAutoDefault(false);
    SetCancelButton(cmdCancel);

    setFixedSize(ui::TwipsSize(11700, 7140));

    txtBillNo->installEventFilter(this);
    txtTrueFineExceed->installEventFilter(this);
    On(spdFine, &ui::Grid::SelChange, [this] { recountSelection(); });
    On(spdFine, &ui::Grid::Click, [this](int row, int col) { spdFine_Click(row, col); });
    On(chkCredit, &QCheckBox::toggled, [this] { chkCredit_Click(); });
    On(tmrCredit, &QTimer::timeout, [this] { tmrCredit_Timer(); });
    On(cmdCancel, &QPushButton::clicked, [this] { cmdCancel_Click(); });
    On(cmdOK, &QPushButton::clicked, [this] { cmdOK_Click(); });
    On(cmdCancelExceed, &QPushButton::clicked, [this] { cmdCancelExceed_Click(); });

    if (!Trap([this] { Form_Load(); }))
        Unload();
}

frmLendFine::~frmLendFine() = default;

void frmLendFine::Form_Load()
{
    LIB_CenterForm(*this, 0);
    setWindowIcon(ProgramIcon());
    cboFineType->addItems({QStringLiteral("现金"), QStringLiteral("刷卡"), QStringLiteral("预付款扣除")});
    cboFineType->setCurrentIndex(gintDefaultFinePayType > 2 || gintDefaultFinePayType < 0 ? 0 : gintDefaultFinePayType);
    qint16 kind = 0;
    cboFineType->setEnabled(LIB_CheckRight(QStringLiteral("4043"), kind, false) != 0);
    LIB_SetGridFont(*spdFine);
}

void frmLendFine::showCreditControls(bool visible)
{
    for (QWidget* control : std::initializer_list<QWidget*>{lblCreditInfo, chkCredit, txtCredit, lblRemark})
        control->setVisible(visible);
}

qint16 frmLendFine::initShowForm()
{
    try {
        LIB_DB_BeginTrans();

        SelectResult reader;
        gstrSQL = QStringLiteral(" select obligate,name,credit_num from reader where cert_id = ") + LIB_SqlQuote(gstrCurCertId);
        gintRet = LIB_DB_Select(gstrSQL, reader, 0);
        if (gintRet != 0) {
            LIB_DB_Rollback();
            LIB_ErrorHandle();
            return -1;
        }
        gvarResult = reader;
        lblOB->setText(FineMoneyText(FineFen(reader(2, 0).toDouble())));
        lblCredit->setText(rt::NumberText(reader(2, 2).toDouble()));
        m_strRedrName = reader(2, 1).toText();
        setWindowTitle(QStringLiteral("超期罚款(") + m_strRedrName + QStringLiteral("：") + gstrCurCertId +
                       QStringLiteral(")"));

        // A read under the locks that fails is rolled back first, so that no
        // lock outlives the box; a row another desk holds is waited for.
        const auto abandonReading = [] {
            const QString statement = gstrSQL;
            LIB_DB_Rollback();
            LIB_ErrorHandle();
            if (LastError.glngOraErr == 54)
                WaitLockedRow(statement);
            return qint16(-1);
        };

        // The reader's unpaid rows alone are locked, and at once; their
        // copies and loans are read without a lock in the same transaction,
        // so that the other desks can lend and return those copies while
        // this one collects.
        SelectResult locked;
        gstrSQL = FineRowsLockStatement(gstrCurCertId);
        gintRet = LIB_DB_Select(gstrSQL, locked, 0);
        if (gintRet == 0) {
            gstrSQL = FineRowsStatement(gstrCurCertId);
            gintRet = LIB_DB_Select(gstrSQL, m_varFine, 0);
        }
        if (gintRet != 0) {
            return abandonReading();
        }

        if (m_varFine.RowCount() > 0)
            BM_LoadBriefList(FineTitlesSubquery(gstrCurCertId), 0);
        fillFineList();

        qint64 totalFen = 0;
        for (qsizetype r = 2; r <= m_varFine.RowCount() + 1; ++r)
            totalFen += FineFen(m_varFine(r, FineAmt).toDouble());
        const qint64 payableFen = fenOfText(txtAllowFine->text());

        roundActualAmount(payableFen);
        m_dblMaxFine = static_cast<double>(payableFen + 5) / 100.0;
        m_dblTrueFine = rt::Val(txtTrueFineExceed->text());

        // The debt the desk read and the fines listed disagree (a fine
        // settled elsewhere, a debt changed by hand): the unpaid fines are
        // what is owed. Compared in fen, so that no representation noise
        // counts as a difference.
        if (FineFen(gdblRedrDebt) != totalFen) {
            // The list was read without the reader's lock: a return at
            // another desk may have added a fine since. The debt is written
            // only under the reader row's lock, from the fines unpaid then,
            // so that no fine added meanwhile is left owed with no debt. A
            // row another desk holds is waited for as the fine rows are.
            gstrSQL = readerLockStatement(QStringLiteral("debt_flag "), gstrCurCertId);
            SelectResult lockedReader;
            SelectResult unpaid;
            gintRet = LIB_DB_Select(gstrSQL, lockedReader, 0);
            if (gintRet == 0) {
                gstrSQL = QStringLiteral(" select fine_amt from exceed_fine_lst where cert_id = ") +
                          LIB_SqlQuote(gstrCurCertId) + QStringLiteral(" and debt_deal_flag = '0' ");
                gintRet = LIB_DB_Select(gstrSQL, unpaid, 0);
            }
            if (gintRet != 0) {
                return abandonReading();
            }
            qint64 unpaidFen = 0;
            for (qsizetype r = 2; r <= unpaid.RowCount() + 1; ++r)
                unpaidFen += FineFen(unpaid(r, 0).toDouble());
            gstrSQL = QStringLiteral(" update reader set debt_flag = ") + FineNumberText(unpaidFen) +
                      QStringLiteral(" where cert_id = ") + LIB_SqlQuote(gstrCurCertId);
            gintRet = LIB_DB_Execute(gstrSQL, 0);
            if (gintRet != 0) {
                LIB_DB_Rollback();
                LIB_ErrorHandle();
                Unload();
                return -1;
            }
            gdblRedrDebt = static_cast<double>(unpaidFen) / 100.0;
            if (totalFen == 0) {
                // Nothing is left to pay: the corrected debt is kept.
                if (LIB_DB_CommitTrans() != 0)
                    LIB_ErrorHandle();
                return -1;
            }
        }

        txtBillNo->clear();
        qint16 kind = 0;
        txtTrueFineExceed->setReadOnly(LIB_CheckRight(QStringLiteral("4040"), kind, false) == 0);
        cmdOK->setEnabled(payableFen > 0);
        // Waiving needs a row to waive: the selected rows are the ones it
        // closes.
        cmdCancelExceed->setEnabled(spdFine->SelectedRowCount() > 0);

        m_lngCreditRate = 0;
        showCreditControls(false);
        chkCredit->setChecked(false);
        if (rt::Val(LIB_GetSysPara(50).toText()) == 1) {
            m_lngCreditRate = GetCreditRuleValue(QStringLiteral("900002"));
            // A rule switched off, or one the table lacks (whose rate of 0
            // would divide by nothing), offers no points.
            if (m_lngCreditRate != kCreditRuleDisabled && m_lngCreditRate != 0) {
                showCreditControls(true);
                chkCredit->setText(QStringLiteral("积分抵扣(") + QString::number(std::abs(m_lngCreditRate)) +
                                   QStringLiteral("积分/角)"));
            }
            txtCredit->setText(QStringLiteral("0"));
        }

        lblPrint->setText(kPrintCaption + txtTrueFineExceed->text());
        // Where the transaction holds the whole library, the dialog holds
        // nothing while the worker works in it: every other desk would wait
        // for this one. Settlement and waiver lock the reader and read again
        // what they rest on (the debt, the points, each row still unpaid),
        // and tell the worker when another desk changed it meanwhile. The
        // debt's correction goes with the rows' locks, as every way out of
        // the dialog lets it go where the rows stay held.
        if (LIB_DB_TransactionHoldsLibrary())
            LIB_DB_Rollback();
        return 0;
    } catch (...) {
        LIB_SetErrFromCurrentException();
        LIB_DB_Rollback();
        LIB_ErrorHandle();
        Unload();
        return -1;
    }
}

void frmLendFine::fillFineList()
{
    const QString workstation = LIB_GetEnv(3).toText();
    const int rows = static_cast<int>(m_varFine.RowCount());
    spdFine->SetRedraw(false);
    m_intCount = 0;
    spdFine->SetMaxRows(0);
    spdFine->SetMaxRows(rows);
    m_outOfScope.assign(static_cast<size_t>(rows), false);
    qint64 payableFen = 0;
    for (int row = 1; row <= rows; ++row) {
        const qsizetype r = row + 1;
        const QString unit = m_varFine(r, TimeUnit).toText();
        const bool days = unit == QLatin1String("D");
        const bool hours = unit == QLatin1String("H");
        spdFine->SetTextMatrix(row, 1, m_varFine(r, PropNo).toText());
        spdFine->SetTextMatrix(row, 2, m_varFine(r, BarCode).toText());
        spdFine->SetTextMatrix(row, 3, gBriefList[static_cast<size_t>(BM_FindBrief(m_varFine(r, MarcRecNo).toText()))].m_title);
        if (days || hours) {
            const QString lent = m_varFine(r, LendDate).toText();
            const QString returned = m_varFine(r, RetDate).toText();
            spdFine->SetTextMatrix(row, 4, days ? lent.left(10) : lent);
            spdFine->SetTextMatrix(row, 5, days ? returned.left(10) : returned);
            // The days the return desk counted (closed days included) are
            // in the loan's history row; a fine without one (its history
            // archived or gone) counts them from its own dates.
            std::optional<qint64> overdue;
            const std::optional<double> counted = rt::ParseNumber(m_varFine(r, ExcdDays).toText());
            if (days && counted && *counted >= 0)
                overdue = static_cast<qint64>(*counted);
            else
                overdue = FineOverdueTime(unit, m_varFine(r, NormRetDate).toText(), returned);
            if (overdue)
                spdFine->SetTextMatrix(row, 6, QString::number(*overdue) + (days ? QStringLiteral("天") : QStringLiteral("小时")));
        }
        const qint64 fen = FineFen(m_varFine(r, FineAmt).toDouble());
        spdFine->SetTextMatrix(row, 7, FineMoneyText(fen));
        const QString location = m_varFine(r, LocationF).toText();
        spdFine->SetTextMatrix(row, 8, GetLocationName(location));
        spdFine->SetTextMatrix(row, 9, m_varFine(r, NormRetDate).toText());
        spdFine->SetTextMatrix(row, 10, m_varFine(r, Remark).toText());

        if (!CheckLocationScope(workstation, location, kScopeFine).isEmpty()) {
            // Not this desk's to collect: shown, never selected.
            m_outOfScope[static_cast<size_t>(row - 1)] = true;
            spdFine->SetRowForeColor(row, kRed);
            spdFine->SetRowSelected(row, false);
            spdFine->SetTextMatrix(row, 0, QString::number(row));
        } else {
            payableFen += fen;
            ++m_intCount;
            spdFine->SetRowSelected(row, true);
            spdFine->SetTextMatrix(row, 0, QString::number(row) + QStringLiteral("★"));
        }
    }
    spdFine->SetRedraw(true);

    qint64 totalFen = 0;
    for (qsizetype r = 2; r <= m_varFine.RowCount() + 1; ++r)
        totalFen += FineFen(m_varFine(r, FineAmt).toDouble());
    txtRemark->clear();
    txtTotalFine->setText(FineMoneyText(totalFen));
    txtAllowFine->setText(FineMoneyText(payableFen));
}

void frmLendFine::roundActualAmount(qint64 payableFen)
{
    if (const std::optional<qint64> rounded = RoundFineToJiao(payableFen, rt::Val(LIB_GetSysPara(9).toText())))
        txtTrueFineExceed->setText(FineMoneyText(*rounded));
}

void frmLendFine::recountSelection()
{
    // Unselecting a red row changes the selection again.
    if (m_blnRecounting)
        return;
    m_blnRecounting = true;
    const int rows = spdFine->MaxRows();
    qint64 payableFen = 0;
    m_intCount = 0;
    for (int row = 1; row <= rows; ++row) {
        if (static_cast<size_t>(row - 1) < m_outOfScope.size() && m_outOfScope[static_cast<size_t>(row - 1)] &&
            spdFine->RowSelected(row))
            spdFine->SetRowSelected(row, false);
        if (spdFine->RowSelected(row)) {
            payableFen += fenOfText(spdFine->TextMatrix(row, kPayableColumn));
            ++m_intCount;
            spdFine->SetTextMatrix(row, 0, QString::number(row) + QStringLiteral("★"));
        } else {
            spdFine->SetTextMatrix(row, 0, QString::number(row));
        }
    }
    m_blnRecounting = false;

    txtAllowFine->setText(FineMoneyText(payableFen));
    roundActualAmount(payableFen);
    cmdOK->setEnabled(payableFen >= 10);
    m_dblMaxFine = static_cast<double>(payableFen + 5) / 100.0;
    m_dblTrueFine = rt::Val(txtTrueFineExceed->text());
    cmdCancelExceed->setEnabled(rows > 0 && m_intCount > 0);
    lblPrint->setText(kPrintCaption + txtTrueFineExceed->text());
    spdFine->viewport()->update();
}

void frmLendFine::spdFine_Click(int row, int col)
{
    Q_UNUSED(col);
    if (row >= 1 && static_cast<size_t>(row) <= m_outOfScope.size() && m_outOfScope[static_cast<size_t>(row - 1)]) {
        spdFine->SetRowSelected(row, false);
        LIB_ShowMsg(QStringLiteral("本地无权处理 ") + spdFine->TextMatrix(row, kLocationColumn) +
                        QStringLiteral(" 的超期罚款"),
                    0);
    }
    recountSelection();
}

void frmLendFine::txtTrueFineExceed_LostFocus()
{
    if (m_blnCheckingAmount)
        return;
    const QString text = txtTrueFineExceed->text();
    const std::optional<double> value = rt::ParseNumber(text);
    const qint64 fen = FineFenOfText(text).value_or(0);
    if (value && *value >= 0 && fen <= kFineMaxFen) {
        // Kept as the fen the box stands for, so that no later reading of it
        // rounds the typed digits another way.
        m_dblTrueFine = static_cast<double>(fen) / 100.0;
        if (!chkCredit->isChecked())
            lblPrint->setText(kPrintCaption + text);
        return;
    }
    // The box it leaves for must not check it again while the message is open.
    m_blnCheckingAmount = true;
    LIB_ShowMsg(value && *value >= 0 ? QStringLiteral("E实际罚款额过大!") : QStringLiteral("E实罚款额输入错误!"), 0);
    m_blnCheckingAmount = false;
    txtTrueFineExceed->setFocus(Qt::OtherFocusReason);
}

void frmLendFine::txtBillNo_LostFocus()
{
    const QString bill = txtBillNo->text().trimmed().toUpper();
    if (bill != txtBillNo->text())
        txtBillNo->setText(bill);
}

QString frmLendFine::BillNumberFor(const QString& operationTime)
{
    m_strTypedBill = txtBillNo->text();
    const QString bill = FineBillNumber(m_strTypedBill, operationTime);
    txtBillNo->setText(bill);
    return bill;
}

void frmLendFine::refuseUsedBill(const QString& bill)
{
    // A default number goes back to what was typed, so that the next try
    // makes a fresh one rather than offer the used one again.
    if (bill != m_strTypedBill.trimmed().toUpper())
        txtBillNo->setText(m_strTypedBill);
    LIB_ShowMsg(QStringLiteral("ELT179"), 0);
    txtBillNo->setFocus(Qt::OtherFocusReason);
}

bool frmLendFine::claimBillOrRefuse(DbTransaction& transaction, const QString& bill, const QStringList& written)
{
    const qint32 used = claimBillNos(transaction, written);
    if (used < 0)
        return false;
    if (used >= 1) {
        transaction.Rollback();
        refuseUsedBill(bill);
        return false;
    }
    return true;
}

void frmLendFine::chkCredit_Click()
{
    const bool checked = chkCredit->isChecked();
    txtCredit->setEnabled(checked);
    if (!checked) {
        txtTrueFineExceed->setText(FineMoneyText(FineFen(m_dblTrueFine)));
        lblRemark->setText(QStringLiteral("0"));
        lblPrint->setText(kPrintCaption + txtTrueFineExceed->text());
        tmrCredit->stop();
        return;
    }
    if (rt::Val(lblCredit->text()) + m_lngCreditRate < 0) {
        LIB_ShowMsg(QStringLiteral("E积分不足"), 0);
        txtCredit->setEnabled(false);
        chkCredit->setChecked(false);
        return;
    }
    tmrCredit->start();
    txtCredit->setText(QStringLiteral("0"));
    txtCredit->selectAll();
    txtCredit->setFocus(Qt::OtherFocusReason);
}

void frmLendFine::tmrCredit_Timer()
{
    // An earlier tick's message is still open: its refusal is not repeated.
    if (m_blnTickRunning)
        return;
    m_blnTickRunning = true;
    const auto done = qScopeGuard([this] { m_blnTickRunning = false; });

    double points = std::abs(rt::ParseNumber(txtCredit->text()).value_or(0));
    const QString pointsText = rt::NumberText(points);
    if (txtCredit->text() != pointsText)
        txtCredit->setText(pointsText);
    if (!chkCredit->isChecked() || m_lngCreditRate == 0)
        return;
    if (points > rt::Val(lblCredit->text())) {
        txtCredit->setText(lblCredit->text());
        points = rt::Val(lblCredit->text());
    }
    // points / rate / 10 yuan, in fen with halves away from zero.
    const qint64 trueFen = FineFen(m_dblTrueFine);
    qint64 creditFen = std::llround(points * 10.0 / std::abs(static_cast<double>(m_lngCreditRate)));
    qint64 payFen = trueFen - creditFen;
    if (payFen < 0) {
        LIB_ShowMsg(QStringLiteral("E超过所需抵扣金额,请重新输入"), 0);
        txtCredit->setText(QStringLiteral("0"));
        creditFen = 0;
        payFen = trueFen;
    }
    lblRemark->setText(FineMoneyText(creditFen));
    lblPrint->setText(QStringLiteral("本次实际支付(元)：") + FineMoneyText(payFen));
}

qint64 frmLendFine::creditPointsAsked()
{
    double points = std::abs(rt::ParseNumber(txtCredit->text()).value_or(0));
    const double held = rt::Val(lblCredit->text());
    if (points > held)
        points = held;
    const auto whole = static_cast<qint64>(rt::BankersRound(points));
    if (txtCredit->text() != QString::number(whole))
        txtCredit->setText(QString::number(whole));
    return whole;
}

qint64 frmLendFine::creditValueFen(qint64 points) const
{
    return std::llround(static_cast<double>(points) * 10.0 / std::abs(static_cast<double>(m_lngCreditRate)));
}

void frmLendFine::cmdOK_Click()
{
    runClosingOnFailure(&frmLendFine::settle);
}

void frmLendFine::runClosingOnFailure(void (frmLendFine::*action)())
{
    try {
        (this->*action)();
    } catch (...) {
        // An unexpected failure: nothing of the settlement or waiver stays,
        // and the dialog, whose state is no longer known, closes.
        LIB_SetErrFromCurrentException();
        LIB_DB_Rollback();
        LIB_ErrorHandle();
        Unload();
    }
}

void frmLendFine::settle()
{
    qint16 kind = 0;
    if (LIB_CheckRight(QStringLiteral("4051"), kind, true) == 0)
        return;

    const QString actualText = txtTrueFineExceed->text().trimmed();
    txtTrueFineExceed->setText(actualText);
    const std::optional<double> actual = rt::ParseNumber(actualText);
    if (!actual || *actual < 0) {
        m_blnCheckingAmount = true;
        LIB_ShowMsg(QStringLiteral("E实罚款额输入错误!"), 0);
        m_blnCheckingAmount = false;
        txtTrueFineExceed->setFocus(Qt::OtherFocusReason);
        return;
    }
    const qint64 trueFen = fenOfText(actualText);
    // An amount no money column holds is refused before its fen are shown
    // or counted with.
    if (trueFen > kFineMaxFen) {
        m_blnCheckingAmount = true;
        LIB_ShowMsg(QStringLiteral("E实际罚款额过大!"), 0);
        m_blnCheckingAmount = false;
        txtTrueFineExceed->setFocus(Qt::OtherFocusReason);
        return;
    }
    txtTrueFineExceed->setText(FineMoneyText(trueFen));

    // The click's own time: the dialog's preparation transaction may still
    // be open, and its clock is not this operation's.
    const QString operationTime = LIB_GetServerDateAfresh();
    const QString bill = BillNumberFor(operationTime);
    if (refuseText(txtBillNo, QStringLiteral("票据号"), bill, kFineBillWidth))
        return;
    const qint32 used = CountBillNo(bill);
    if (used < 0)
        return;
    if (used >= 1)
        return refuseUsedBill(bill);
    if (LIB_ShowMsg(QStringLiteral("W已选择") + QString::number(m_intCount) +
                        QStringLiteral("条记录,即将进行交款操作,是否继续?"),
                    0) == 2)
        return;

    // The points and their value are taken afresh from the points box, as
    // the timer takes them, so that the caption the deposit rows quote is
    // the value of the points deducted, whatever the actual amount became
    // since the last tick.
    const bool creditUsed = chkCredit->isChecked() && m_lngCreditRate != 0 && m_lngCreditRate != kCreditRuleDisabled;
    const qint64 points = creditUsed ? creditPointsAsked() : 0;
    const qint64 creditFen = creditUsed ? creditValueFen(points) : 0;
    if (creditUsed)
        lblRemark->setText(FineMoneyText(creditFen));

    const qint64 payableFen = fenOfText(txtAllowFine->text());
    const qint64 uncollectedFen = payableFen - trueFen;
    const qint64 notInMoneyFen = uncollectedFen + creditFen;
    const qint64 maxFen = FineFen(m_dblMaxFine);
    m_dblMaxFine = static_cast<double>(maxFen) / 100.0;

    const auto refuseAmount = [this](const QString& message) {
        LIB_ShowMsg(message, 0);
        txtTrueFineExceed->setFocus(Qt::OtherFocusReason);
    };
    if (payableFen - 10 >= trueFen) {
        if (trueFen == 0)
            return refuseAmount(QStringLiteral("E实际罚款额为0,请使用免罚!"));
    } else if (trueFen > maxFen) {
        return refuseAmount(QStringLiteral("E实际罚款额过大!"));
    } else if (trueFen > payableFen) {
        if (LIB_ShowMsg(QStringLiteral("Q实际罚款额超过最大可罚款额,是否继续?"), 0) == 2) {
            txtTrueFineExceed->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // Points worth more than the amount would make the collected part
    // negative.
    if (creditFen > trueFen) {
        LIB_ShowMsg(QStringLiteral("E超过所需抵扣金额,请重新输入"), 0);
        txtCredit->setFocus(Qt::OtherFocusReason);
        return;
    }

    const qint64 collectedFen = trueFen - creditFen;
    // The collected money and the points over the selected rows, as every
    // workstation shares them (FineRowAmounts). A row's own money column
    // holds less than the deposit account: an amount over a fine of its
    // largest size would fail in the middle of the writes.
    std::vector<int> selected;
    std::vector<qint64> selectedFines;
    for (int row = 1; row <= spdFine->MaxRows(); ++row) {
        if (spdFine->RowSelected(row)) {
            selected.push_back(row);
            selectedFines.push_back(FineFen(m_varFine(row + 1, FineAmt).toDouble()));
        }
    }
    const std::vector<qint64> rowFens = FineRowAmounts(collectedFen, selectedFines);
    const std::vector<qint64> rowPointsShared = FineRowPoints(points, selectedFines);
    if (std::any_of(rowFens.begin(), rowFens.end(), [](qint64 fen) { return fen > kFineRowMaxFen; }))
        return refuseAmount(QStringLiteral("E实际罚款额过大!"));

    const int payType = cboFineType->currentIndex() < 0 ? 0 : cboFineType->currentIndex();
    if (payType == 2 && fenOfText(lblOB->text()) - collectedFen < 0) {
        LIB_ShowMsg(QStringLiteral("E读者预付款不足(") + lblOB->text() + QStringLiteral("),不能罚款!"), 0);
        return;
    }

    // Every text is held to its column before anything is written. The
    // rows' remarks are held with the whole points as their note: no row's
    // share of them has more digits.
    const QString typedRemark = txtRemark->text();
    if (uncollectedFen > 0 || creditFen > 0) {
        if (refuseText(txtBillNo, QStringLiteral("票据号"), bill + QStringLiteral("C"), kFineBillWidth))
            return;
    }
    const QString pointsRemarkText = creditUsed ? typedRemark + QStringLiteral("～使用") + txtCredit->text() +
                                                      QStringLiteral("积分抵扣") + lblRemark->text()
                                                : typedRemark;
    if (refuseText(txtRemark, QStringLiteral("说明"), pointsRemarkText, kFineDepositRemarkWidth))
        return;
    const QString longestNote =
        creditUsed ? QStringLiteral("～使用") + QString::number(points) + QStringLiteral("积分抵扣") : QString();
    for (int row = 1; row <= spdFine->MaxRows(); ++row) {
        if (spdFine->RowSelected(row) &&
            refuseText(txtRemark, QStringLiteral("说明"),
                       typedRemark + QStringLiteral("～") + m_varFine(row + 1, Remark).toText() + longestNote,
                       kFineRowRemarkWidth))
            return;
    }

    // Every number the settlement writes: its deposit rows of the part not
    // collected and of the points carry their own.
    QStringList written = {bill};
    if (uncollectedFen > 0)
        written << bill + QStringLiteral("C");
    if (creditFen > 0)
        written << bill + QStringLiteral("F");

    // The campus-card interface is not in use: a card payment is taken at
    // the worker's word, asked before anything is locked.
    if (payType == 1 && LIB_ShowMsg(QStringLiteral("Q未启用一卡通接口,是否确定以刷卡方式结算?"), 0) == 2)
        return;

    // The dialog's row locks go; from here the reader's row is the lock.
    LIB_DB_Rollback();
    DbTransaction transaction;
    if (!lockReaderRow(transaction, QStringLiteral("debt_flag,credit_num ")))
        return;
    const SelectResult locked = gvarResult;
    const qint64 debtFen = locked.RowCount() > 0 ? FineFen(locked(2, 0).toDouble()) : 0;
    if (debtFen <= 0) {
        transaction.Rollback();
        LIB_ShowMsg(QStringLiteral("E读者无未处理超期罚款记录,请检查!"), 0);
        gdblRedrDebt = 0;
        Unload();
        return;
    }
    gdblRedrDebt = static_cast<double>(debtFen) / 100.0;
    if (!claimBillOrRefuse(transaction, bill, written))
        return;
    // The points this reader holds now: another workstation may have spent
    // them since the dialog read them.
    if (creditUsed && points > static_cast<qint64>(locked(2, 1).toDouble())) {
        transaction.Rollback();
        LIB_ShowMsg(QStringLiteral("E积分不足"), 0);
        return;
    }
    // The balance as it stands now, not as the dialog showed it: another
    // workstation's deposit or deduction since then must stay.
    qint64 balanceFen = 0;
    if (payType == 2) {
        SelectResult balance;
        gstrSQL = QStringLiteral(" SELECT obligate FROM reader WHERE cert_id = ") + q(gstrCurCertId);
        gintRet = LIB_DB_Select(gstrSQL, balance, 0);
        if (gintRet != 0)
            return abandon(transaction);
        balanceFen = balance.RowCount() > 0 ? FineFen(balance(2, 0).toDouble()) : 0;
        if (balanceFen - collectedFen < 0) {
            transaction.Rollback();
            LIB_ShowMsg(QStringLiteral("E读者预付款不足(") + FineMoneyText(balanceFen) + QStringLiteral("),不能罚款!"), 0);
            return;
        }
    }

    const QString worker = LIB_GetEnv(4).toText();
    const QString remarkText = txtRemark->text();
    QStringList paid;
    for (size_t i = 0; i < selected.size(); ++i) {
        const qsizetype r = selected[i] + 1;
        const qint64 fineFen = selectedFines[i];
        const qint64 rowFen = rowFens[i];
        const qint64 rowPoints = rowPointsShared[i];
        paid << FineNumberText(rowFen);
        const QString pointsNote =
            creditUsed ? QStringLiteral("～使用") + QString::number(rowPoints) + QStringLiteral("积分抵扣") : QString();
        const QString remark = (remarkText + QStringLiteral("～") + m_varFine(r, Remark).toText() + pointsNote).trimmed();
        QStringList arguments = {q(m_varFine(r, PropNo).toText()), q(gstrCurCertId), q(m_varFine(r, LendDate).toText())};
        for (int k = 0; k < 8; ++k)
            arguments.append(QStringLiteral("NULL"));
        arguments += {FineNumberText(rowFen), q(bill),   q(operationTime),         q(QStringLiteral("1")),
                      q(worker),              q(remark), QStringLiteral("NULL"), QStringLiteral("NULL")};
        if (closeFineRow(QStringLiteral("LT_UPD_exceed_fine_lst ") + arguments.join(u',')) != 0)
            return abandon(transaction);
        LIB_WriteLogDetail(QStringLiteral("42012"), m_varFine(r, MarcRecNo).toText(), m_varFine(r, PropNo).toText(),
                           gstrCurCertId, spdFine->TextMatrix(selected[i], kLocationColumn), bill,
                           QStringLiteral("应罚:") + FineNumberText(fineFen) + QStringLiteral(",实罚:") +
                               FineNumberText(rowFen) + pointsNote);
    }

    const qint64 debtLeftFen = std::max<qint64>(0, debtFen - payableFen);
    gstrSQL = QStringLiteral(" update reader set debt_flag = ") + q(FineMoneyText(debtLeftFen));
    if (payType == 2)
        gstrSQL += QStringLiteral(",obligate = ") + q(FineMoneyText(balanceFen - collectedFen));
    gstrSQL += QStringLiteral(" where cert_id = ") + q(gstrCurCertId);
    gintRet = LIB_DB_Execute(gstrSQL, 0);
    if (gintRet != 0)
        return abandon(transaction);

    // A settlement must not record a part paid by points that were not taken.
    if (creditUsed && ChangeReaderCredit(gstrCurCertId, QStringLiteral("900002"), -points,
                                         QStringLiteral("积分抵扣超期罚款") + lblRemark->text(), operationTime) != 0)
        return abandon(transaction);

    const QString pointsRemark = creditUsed ? remarkText + QStringLiteral("～使用") + txtCredit->text() +
                                                  QStringLiteral("积分抵扣") + lblRemark->text()
                                            : remarkText;
    if (insertDeposit(gstrCurCertId, QStringLiteral("5"), QString::number(payType), operationTime, bill, collectedFen,
                      pointsRemark) != 0)
        return abandon(transaction);
    if (uncollectedFen > 0 && insertDeposit(gstrCurCertId, QStringLiteral("6"), QStringLiteral("0"), operationTime,
                                            bill + QStringLiteral("C"), uncollectedFen, remarkText) != 0)
        return abandon(transaction);
    if (creditFen > 0 && insertDeposit(gstrCurCertId, QStringLiteral("6"), QStringLiteral("3"), operationTime,
                                       bill + QStringLiteral("F"), creditFen, pointsRemark) != 0)
        return abandon(transaction);

    const auto rows = static_cast<qint32>(selected.size());
    LIB_AddJobQty(QStringLiteral("415"), rows, rows, rt::Val(txtTrueFineExceed->text()));
    if (notInMoneyFen > 0)
        LIB_AddJobQty(QStringLiteral("419"), rows, rows, static_cast<double>(notInMoneyFen) / 100.0);

    if (transaction.Commit() != 0) {
        LIB_ErrorHandle();
        return;
    }
    gdblRedrDebt = static_cast<double>(debtLeftFen) / 100.0;
    if (gintPrintFineSlip == 1)
        printAfterCommit([&] { return printFineSlips(selected, paid, bill, QStringLiteral("超期罚款单")); },
                         QStringLiteral("I结算已保存,超期罚款单未能打印!"));
    Unload();
}

void frmLendFine::cmdCancelExceed_Click()
{
    runClosingOnFailure(&frmLendFine::waive);
}

void frmLendFine::waive()
{
    qint16 kind = 0;
    if (LIB_CheckRight(QStringLiteral("4024"), kind, true) == 0)
        return;
    // The click's own time: the dialog's preparation transaction may still
    // be open, and its clock is not this operation's.
    const QString operationTime = LIB_GetServerDateAfresh();
    const QString bill = BillNumberFor(operationTime);
    // The waiver's remark is written whole to the row and to the deposit row.
    if (refuseText(txtBillNo, QStringLiteral("票据号"), bill, kFineBillWidth) ||
        refuseText(txtRemark, QStringLiteral("说明"), txtRemark->text(), kFineDepositRemarkWidth))
        return;
    // A check that failed (and said so) counts as a number not yet used.
    if (CountBillNo(bill) >= 1)
        return refuseUsedBill(bill);
    if (LIB_ShowMsg(QStringLiteral("WLT285"), 0) == 2) {
        txtBillNo->clear();
        return;
    }

    LIB_DB_Rollback();
    DbTransaction transaction;
    if (!lockReaderRow(transaction, QStringLiteral("debt_flag ")))
        return;
    const qint64 debtFen = gvarResult.RowCount() > 0 ? FineFen(gvarResult(2, 0).toDouble()) : 0;
    if (debtFen <= 0) {
        transaction.Rollback();
        LIB_ShowMsg(QStringLiteral("E读者无未处理超期罚款记录,请检查!"), 0);
        gdblRedrDebt = 0;
        Unload();
        return;
    }
    gdblRedrDebt = static_cast<double>(debtFen) / 100.0;
    if (!claimBillOrRefuse(transaction, bill, {bill}))
        return;

    const QString worker = LIB_GetEnv(4).toText();
    const QString remark = txtRemark->text();
    qint32 rows = 0;
    qint64 waivedFen = 0;
    std::vector<int> waived;
    for (int row = 1; row <= spdFine->MaxRows(); ++row) {
        if (!spdFine->RowSelected(row))
            continue;
        ++rows;
        waived.push_back(row);
        const qsizetype r = row + 1;
        const qint64 fineFen = FineFen(m_varFine(r, FineAmt).toDouble());
        QStringList arguments = {q(m_varFine(r, PropNo).toText()), q(gstrCurCertId), q(m_varFine(r, LendDate).toText())};
        for (int k = 0; k < 8; ++k)
            arguments.append(QStringLiteral(" null"));
        arguments += {QStringLiteral("0.00"), q(bill),   q(operationTime),         q(QStringLiteral("1")),
                      q(worker),              q(remark), QStringLiteral("NULL"), QStringLiteral("NULL")};
        if (closeFineRow(QStringLiteral("LT_UPD_exceed_fine_lst ") + arguments.join(u',')) != 0)
            return abandon(transaction);
        waivedFen += fineFen;
        LIB_WriteLogDetail(QStringLiteral("42012"), m_varFine(r, MarcRecNo).toText(), m_varFine(r, PropNo).toText(),
                           gstrCurCertId, spdFine->TextMatrix(row, kLocationColumn), bill,
                           FineNumberText(fineFen) + QStringLiteral(" to 0"));
    }

    // Below 0 when the debt was below the waived fines; the preparation
    // below brings it back to what the rows left owe.
    const qint64 debtLeftFen = debtFen - waivedFen;
    gstrSQL = QStringLiteral(" update reader set debt_flag = ") + q(FineMoneyText(debtLeftFen)) +
              QStringLiteral(" where cert_id = ") + q(gstrCurCertId);
    gintRet = LIB_DB_Execute(gstrSQL, 0);
    if (gintRet != 0)
        return abandon(transaction);
    if (insertDeposit(gstrCurCertId, QStringLiteral("6"), QStringLiteral("0"), operationTime, bill, waivedFen, remark) != 0)
        return abandon(transaction);
    LIB_AddJobQty(QStringLiteral("419"), rows, rows, static_cast<double>(waivedFen) / 100.0);
    if (transaction.Commit() != 0) {
        LIB_ErrorHandle();
        return;
    }
    // The desk is told the debt stored, also when the preparation below
    // stops early.
    gdblRedrDebt = static_cast<double>(debtLeftFen) / 100.0;
    if (gintPrintFineSlip == 1)
        printAfterCommit(
            [&] {
                return printFineSlips(waived, QStringList(static_cast<qsizetype>(waived.size()), QStringLiteral("0")),
                                      bill, QStringLiteral("超期免罚单"));
            },
            QStringLiteral("I免罚已保存,超期免罚单未能打印!"));

    cmdCancelExceed->setEnabled(false);
    // Nothing is settled until the preparation has listed what is left.
    cmdOK->setEnabled(false);
    txtRemark->clear();
    // A preparation that could not list what is left (rows another desk
    // holds, a failure) would leave the waived rows listed as unpaid, and
    // its report would read as a failed waiver: the worker is told the
    // waiver was saved and the dialog closes. An empty list read afresh is
    // true as it stands.
    if (initShowForm() != 0 && (IsUnloaded() || spdFine->MaxRows() > 0)) {
        LIB_ShowMsg(QStringLiteral("I免罚已保存,未能重新读取剩余的超期罚款记录!"), 0);
        if (!IsUnloaded())
            Unload();
    }
}

bool frmLendFine::printFineSlips(const std::vector<int>& rows, const QStringList& paid, const QString& bill,
                                 const QString& title)
{
    constexpr int kSlipColumns = 16;
    constexpr int kFineCells = 10;
    const QString worker = LIB_GetEnv(4).toText();
    gvarPrintData.ReDim(static_cast<qint32>(rows.size()), kSlipColumns);
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto slip = static_cast<qint32>(i + 1);
        for (int c = 1; c <= kFineCells; ++c)
            gvarPrintData(slip, c) = spdFine->TextMatrix(rows[i], c);
        gvarPrintData(slip, 11) = paid.value(static_cast<qsizetype>(i));
        gvarPrintData(slip, 12) = m_strRedrName;
        gvarPrintData(slip, 13) = gstrCurCertId;
        gvarPrintData(slip, 14) = bill;
        gvarPrintData(slip, 15) = worker;
        gvarPrintData(slip, 16) = QStringLiteral("ExceedFine");
    }
    glngPrintRows = static_cast<qint32>(rows.size());
    glngPrintCols = kSlipColumns;
    // Without an owner, as every print preview is shown; a fresh window each
    // time, so no member of the last one is left over.
    QPointer<frmPrtABF> slips = new frmPrtABF;
    slips->m_iAddOrder = 1;
    slips->m_Cols = 1;
    slips->m_strApp = title;
    // The preview reports a failed print inside itself, and the worker may
    // try again there: what counts is the last print that reached the
    // printer. Heard here while the window is shown, whenever it goes.
    bool failed = false;
    const QMetaObject::Connection outcome =
        connect(slips.data(), &PrintPreviewWindow::PrintOutcome, this, [&failed](bool printed) { failed = !printed; });
    const auto heard = qScopeGuard([&outcome] { disconnect(outcome); });
    slips->ShowModal();
    if (slips)
        LIB_UnloadForm(slips);
    return !failed;
}

void frmLendFine::cmdCancel_Click()
{
    LIB_DB_Rollback();
    Unload();
}

void frmLendFine::Form_Activate()
{
    txtBillNo->setFocus(Qt::ActiveWindowFocusReason);
}

void frmLendFine::showEvent(QShowEvent* event)
{
    Form::showEvent(event);
    Trap([this] { Form_Activate(); });
}

void frmLendFine::changeEvent(QEvent* event)
{
    Form::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !IsUnloaded())
        Trap([this] { Form_Activate(); });
}

bool frmLendFine::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && !IsUnloaded()) {
        // Only the worker leaving the box counts: another window taking the
        // focus (a message box among them) is not leaving it.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == txtBillNo)
                Trap([this] { txtBillNo_LostFocus(); });
            else if (watched == txtTrueFineExceed)
                Trap([this] { txtTrueFineExceed_LostFocus(); });
        }
    }
    return Form::eventFilter(watched, event);
}

void frmLendFine::FormUnload()
{
    tmrCredit->stop();
    // Whatever closes the dialog releases its locks; what settlement or a
    // waiver committed stays.
    LIB_DB_Rollback();
}
