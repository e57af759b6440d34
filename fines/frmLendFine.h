#pragma once

// The overdue-fine dialog "超期罚款": the cash desk for the unpaid overdue
// fines of the reader in gstrCurCertId. The consignment desk opens it through
// its fine hook (RegisterFineWindows): initShowForm begins a transaction,
// locks the reader's unpaid fine rows and lists them; the dialog is then
// shown modally with the rows still locked, and every way out of it rolls
// back (settlement and waiver end the transaction themselves).
//
// The list (spdFine) selects several rows at once: a row the workstation's
// fine scope covers is payable and starts selected (its row header "n★"), a
// row outside it is red and never stays selected. After every change of the
// selection the dialog counts again what the selected rows owe, so that
// txtAllowFine, m_intCount and the selected rows always agree.
//
// Amounts are counted in whole fen; the payable amount is brought to the
// jiao by system parameter 9. With parameter 50 "1" and the credit rule
// "900002" in use, part of the amount may be paid with the reader's points.

#include "core/form.h"
#include "core/selectresult.h"

#include <QString>
#include <QStringList>

#include <vector>

class DbTransaction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace ui {
class Grid;
}

// 1: a settlement or a waiver hands its rows to the slip printer (frmPrtABF)
// after it committed. It starts at 0 and no setting changes it, so as built
// no slip is printed.
extern qint16 gintPrintFineSlip;

class frmLendFine : public Form {
    Q_OBJECT

public:
    explicit frmLendFine(QWidget* parent = nullptr);
    ~frmLendFine() override;

    // Prepares the dialog for gstrCurCertId: 0 when it is filled and ready,
    // -1 when it stopped early (reader or fine rows unreadable, rows held by
    // another workstation, nothing left to pay, a failure), each reported.
    // Runs again on the open dialog after a waiver.
    qint16 initShowForm();

    // The bill number of an operation at operationTime (the server's
    // "yyyy-mm-ddhh:mm:ss"): the box's text trimmed and upper-cased, or the
    // default that FineBillNumber gives, which is written back into the box.
    QString BillNumberFor(const QString& operationTime);

    // The locked fine rows (columns as FineRowsStatement selects them); list
    // row n shows result row n.
    SelectResult m_varFine;
    // The number of selected list rows.
    qint16 m_intCount = 0;

    // ---- Controls ----------------------------------------------------------
    QGroupBox* fraFine = nullptr;  // "欠款记录"
    ui::Grid* spdFine = nullptr;
    QLineEdit* txtTotalFine = nullptr;
    QLineEdit* txtAllowFine = nullptr;
    QLineEdit* txtTrueFineExceed = nullptr;
    QComboBox* cboFineType = nullptr;
    QLineEdit* txtBillNo = nullptr;
    QLineEdit* txtRemark = nullptr;
    QLabel* lblOB = nullptr;
    QLabel* lblCredit = nullptr;
    QCheckBox* chkCredit = nullptr;
    QLineEdit* txtCredit = nullptr;
    QLabel* lblCreditInfo = nullptr;
    QLabel* lblRemark = nullptr;
    QLabel* lblPrint = nullptr;
    QTimer* tmrCredit = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancelExceed = nullptr;
    QPushButton* cmdCancel = nullptr;

    // The credit timer's tick (every 100 ms while chkCredit is checked).
    void tmrCredit_Timer();

    // 结算: settles the selected rows and closes the dialog, or stops with a
    // message and the dialog open (without locks once it locked the reader).
    void cmdOK_Click();
    // 免罚: closes the selected rows with nothing collected and prepares the
    // dialog again for what is left.
    void cmdCancelExceed_Click();

    // Read by settlement and waiver.
    QString m_strRedrName;
    double m_dblMaxFine = 0;    // payable amount + 0.05: the most settlement accepts
    double m_dblTrueFine = 0;   // the actual amount before any points
    qint32 m_lngCreditRate = 0;  // credit rule 900002: minus the points a jiao costs

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void FormUnload() override;

private:
    void Form_Load();
    void Form_Activate();
    // The list and the totals from m_varFine.
    void fillFineList();
    // The payable rows' recount after the selection changed.
    void recountSelection();
    void spdFine_Click(int row, int col);
    void txtTrueFineExceed_LostFocus();
    void txtBillNo_LostFocus();
    void chkCredit_Click();
    void cmdCancel_Click();
    // txtTrueFineExceed from the payable amount by parameter 9.
    void roundActualAmount(qint64 payableFen);
    void showCreditControls(bool visible);
    // "ELT179" for a bill number found used, the focus on the box; a default
    // number is taken out of the box again.
    void refuseUsedBill(const QString& bill);
    // The bill numbers the operation writes (written: the bill number the
    // worker typed or was given, and any made from it) claimed inside
    // transaction (the key that decides between two desks taking one
    // number), or refused: ELT179 for bill when any of them is used, the
    // transaction rolled back; a failure reported. True when the operation
    // may go on.
    bool claimBillOrRefuse(DbTransaction& transaction, const QString& bill, const QStringList& written);
    void settle();
    void waive();
    // Runs a button's work; an unexpected failure rolls back, is reported
    // and closes the dialog.
    void runClosingOnFailure(void (frmLendFine::*action)());
    // The points the credit box asks for, held to the reader's as the timer
    // holds them (the box shows them so), and their value in fen.
    qint64 creditPointsAsked();
    qint64 creditValueFen(qint64 points) const;

    // With gintPrintFineSlip 1: one "ExceedFine" slip row per list row
    // (columns 1 to 10 its cells, 11 the amount paid, 12 the reader's name,
    // 13 the reader id, 14 the bill number, 15 the worker), handed to the
    // slip printer under the title, which is shown modally and released.
    // False when the slips failed to print: the last print the worker gave
    // in the preview failed (the preview reported it).
    bool printFineSlips(const std::vector<int>& rows, const QStringList& paid, const QString& bill,
                        const QString& title);

    // Per list row (index row - 1): outside the workstation's fine scope.
    std::vector<bool> m_outOfScope;
    // The box's text as BillNumberFor found it.
    QString m_strTypedBill;
    bool m_blnRecounting = false;
    bool m_blnTickRunning = false;
    bool m_blnCheckingAmount = false;
};
