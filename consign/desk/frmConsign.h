#pragma once

// The consignment desk "委托申请": the child window of the main window at
// which a worker of the pick-up location scans a reader card and then, by
// the desk mode, searches titles and takes consignment requests (Apply),
// lends to the reader (Lend) or takes books back (Return).
//
// The window itself (layout, command bar, modes, the Enter handlers of its
// four boxes, the title grid's and request list's events, resizing, closing)
// is frmConsign.cpp. The routines its handlers hand over to live beside it:
//   frmConsignReader.cpp   LoadConsignReader and the override question;
//   frmConsignSearch.cpp   SearchApplyTitles, LoadTitleLocations,
//                          CampusOfLocation, LoadTitleLoans;
//   frmConsignApply.cpp    SubmitConsignApply, LoadOwnApplyList.
// They are members because they read the desk's boxes and fill its grids, as
// the handlers that call them expect; they are public so that their tests
// can run them on a desk without going through a scan.

#include "core/form.h"
#include "core/pages.h"
#include "core/selectresult.h"
#include "platform/runtime/variant.h"
#include "platform/ui/imagelist.h"

#include <QString>

#include <array>
#include <functional>

class QComboBox;
class QEvent;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QResizeEvent;
class QShowEvent;

namespace ui {
class CommandBar;
class CommandItem;
class Grid;
}  // namespace ui

// The list index of the desk's search field (cmbQuery), kept per user as the
// setting "QuerySelect" of the section "Settings" (default 0).
extern qint16 gintQuerySelect;

// The debt of the reader at the desk in yuan: set before the fine dialog
// opens, holding what is left of it after the dialog closes.
extern double gdblRedrDebt;

// The fine dialog of the fine settlement (frmLendFine, prepared with its
// initShowForm for the reader at the desk and shown modally) belongs to a
// subsystem built later. That subsystem sets this hook at start-up; until
// then it is empty and the desk opens no fine dialog. The hook gets the desk
// as the dialog's owner.
using LendFineDialog = std::function<void(QWidget* desk)>;
LendFineDialog& LendFineDialogHook();

// Registers the desk with the forms registry as "frmConsign", so that the
// main window opens it by name. The program's start-up calls it once, before
// the main window loads.
void RegisterConsignDeskWindows();

// The card barcode a scan into the reader box stands for: without outer
// blanks, upper-cased, and through the reader barcode reading rule while the
// rule is in use.
QString ReaderCardOfScan(const QString& scanned);

class frmConsign : public DeskWindow, public pages::Desk {
    Q_OBJECT
    Q_INTERFACES(pages::Desk)
    // The attachment dialog (frmAttachment) reads and writes it by this name.
    Q_PROPERTY(QString m_strAttachment MEMBER m_strAttachment)

public:
    // The desk modes (m_intDeskMode).
    enum DeskMode : qint16 { ModeApply = 0, ModeLend = 1, ModeReturn = 2 };

    explicit frmConsign(QWidget* parent = nullptr);
    ~frmConsign() override;

    // The command bar's click handler, also run by the main window (through
    // ShowPage) and by the command barcode of the request and lend boxes.
    // Only the item's key is read; for the mode items its pressed state is
    // set. A null item does nothing.
    void tbConsign_ButtonClick(ui::CommandItem* item);
    // pages::Desk: the mode switch with the bar's item of that key; a key the
    // bar does not hold ("Lend", "Return") is run by its key alone.
    void ShowPage(const QString& key) override;
    // The mode switch by key, for the keys the bar holds no item of.
    void RunDeskCommand(const QString& key);

    // ---- Controls ----------------------------------------------------------
    ui::CommandBar* tbConsign = nullptr;
    ui::ImageList ilsToolBar;
    ui::ImageList ilsPhoto;
    // 0 the reader frame, 1 the panel of the reader's details, 2 the request
    // frame, 3 the lending frame, 4 the return frame, 5 the violation frame.
    std::array<QFrame*, 6> fraBack{};
    QLineEdit* txtReader = nullptr;
    QLabel* imgPhoto = nullptr;
    std::array<QLineEdit*, 9> txtDetail{};
    // 0-8 the detail labels, 9 "查询条件：", 10 "查询内容：", 11 and 12 "书刊条码：".
    std::array<QLabel*, 13> lblTitle{};
    QComboBox* cmbQuery = nullptr;
    QLineEdit* txtApplyBook = nullptr;
    ui::Grid* spdApplyBook = nullptr;
    ui::Grid* spdApplyList = nullptr;
    ui::Grid* spdLendDetail = nullptr;
    QLineEdit* txtLendBook = nullptr;
    ui::Grid* spdLendBook = nullptr;
    QLineEdit* txtReturnBook = nullptr;
    ui::Grid* spdReturnBook = nullptr;
    ui::Grid* spdVolt = nullptr;

    // ---- Members -----------------------------------------------------------
    // 0 Apply, 1 Lend, 2 Return; set only by the mode switch.
    qint16 m_intDeskMode = ModeApply;
    // The call number of the current title of the request frame.
    Variant m_varCallNo;
    // The reader at the desk: one row of 22 columns (reader, card and
    // reader-type limits), filled by LoadConsignReader.
    SelectResult m_varCurRedr;
    // A location of the workstation's campus has a copy of the current title
    // on the shelf; written by LoadTitleLocations.
    bool m_blnLocalAvail = false;
    // cmbQuery has had its first selection (the one made while opening).
    qint16 m_intQueryFirstSelect = 0;
    // The cert_id of the reader of the last return that found its loan.
    QString m_strRetRedr;
    // The attachment text of the copy being lent, as the procedure gets it;
    // "" when the copy has none or the worker answered that it is missing.
    // The return leaves in it the confirmed attachment of the loan ("" without
    // one), with which a hand-over lends the copy on.
    QString m_strAttachment;

    // ---- The desk's own routines --------------------------------------------
    // Empties the nine detail boxes, shows the default photo and disables the
    // five reader items of the bar.
    void ClearReaderPanel();
    // The row-chosen handler of the title grid: sets m_varCallNo and, for a
    // title row, lists its holding locations again.
    void spdApplyBook_RowChosen(int row);

    // ---- Reader loading (frmConsignReader.cpp) -------------------------------
    // 0 when the reader in txtReader passed every check and the mode's list
    // is filled, -1 on a refusal or failure (the message is shown).
    qint16 LoadConsignReader();
    // Lists the loans of the reader at the desk (gstrCurCertId) in the loans
    // grid afresh, as the reader's loading lists them: after a loan or a
    // pick-up whose commit could not be told, what the server holds. 0, or
    // -1 after a failure, reported.
    qint16 ListReaderLoans();
    // True when the refusal of that message code (a value may follow its six
    // characters) is waived through the administrator override.
    bool blnCheckAdmAuth(const QString& strMessageID);

    // ---- Title search (frmConsignSearch.cpp) ---------------------------------
    qint16 SearchApplyTitles();
    qint16 LoadTitleLocations();
    // -1 no rule composition matches, 0 the workstation's campus, 1 another.
    qint16 CampusOfLocation(const QString& location, const QString& circType, const QString& readerType);
    qint16 LoadTitleLoans();

    // ---- Requests (frmConsignApply.cpp) ---------------------------------------
    qint16 SubmitConsignApply();
    // highlight 1 marks the rows of the request just stored.
    qint16 LoadOwnApplyList(qint16 highlight);

    // ---- Lending and return (a later issue) -----------------------------------
    // Pick-up lending of an arrived consignment, passing any other copy on to
    // ordinary lending; the book is the text of txtLendBook.
    qint16 LendArrivedConsignment();
    // Ordinary lending of the book to the reader at the desk: 0 when the
    // loan was made, -1 after a refusal or failure (the message is shown).
    qint16 LendAtConsignDesk(const QString& barcode);
    // The return of the book in txtReturnBook.
    qint16 ReturnAtConsignDesk();

    // Which of the frames 2 to 5 is in front, and which grid of the request
    // frame (for the tests and the find-text tool).
    int WorkingFrame() const;
    ui::Grid* RequestGrid() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void FormUnload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void BuildConsignToolbar();
    void buildReaderFrame();
    void buildRequestFrame();
    void buildLendFrame();
    void buildReturnFrame();
    void buildViolationFrame();
    // The bar across the top; the frames under it.
    void layoutBand();
    // The title list's title column, sized so that the 提交申请 column ends
    // inside the list.
    void fitApplyTitleColumn();
    // Brings one of the frames 2 to 5 to the front (the violation frame is 5).
    void showWorkingFrame(int index);
    // Brings one of the request frame's three grids to the front.
    void showRequestGrid(ui::Grid* grid);
    void setReaderItemsEnabled(bool enabled);
    // The reader's loans listed afresh (ListReaderLoans), the copy with that
    // barcode marked as the latest action's: after a loan or a pick-up whose
    // commit could not be told, the loan shows where the server kept it.
    void listLoansMarking(const QString& barcode);
    // The loans grid filled with the reader's loans, read by
    // the reader's loading; today marks the overdue ones.
    void fillLoanGrid(const SelectResult& loans, const QString& today);
    // For the items the bar holds; nothing for a key it does not.
    void setItemChecked(const char* key, bool checked);
    void setItemEnabled(const char* key, bool enabled);
    void runCommand(const QString& key, ui::CommandItem* item);
    void enterMode(DeskMode mode, ui::CommandItem* item);
    void showReaderDetail();
    // A dialog of a later subsystem, opened by name and shown modally.
    void showLaterDialog(const QString& name, const QString& command);
    void toggleApplyList(bool pressed);
    void toggleLendDetail(bool pressed);
    // The override granted for the previous scan ends with a new one.
    void resetOverrideGrant();

    void cmbQuery_Click();
    void txtReader_Enter();
    void txtApplyBook_Enter();
    void txtLendBook_Enter();
    void txtReturnBook_Enter();
    void spdApplyBook_LeaveCell(int row, int newRow);
    // Whether the click or key release is the end of the press of the
    // submit button of that row whose request was stored. The grid reports
    // the click or release after the button, and the row handler would list
    // a title row's locations again: its button would read "提交" again and
    // its counts would change, both of which a stored request keeps. The
    // first click or release after the button ends the press, on any row.
    bool spdApplyBook_EndsSubmit(int row);
    // The title row a row of the title grid belongs to (itself for a title row).
    int spdApplyBook_TitleRowOf(int row) const;
    void spdApplyList_ButtonClicked(int row, int col);

    // The item of the bar with that key, or nullptr when the bar holds none.
    ui::CommandItem* barItem(const QString& key) const;
    // Called from the catch of a data routine's unexpected run-time error:
    // rolls back, reports the error and closes the desk.
    void closeAfterRuntimeError();

    // The reader of the previous return ("" when the desk opens): a new
    // reader empties the returns grid while ReturnClear is on.
    QString m_strPrevRetRedr;

    // The title grid's row whose submit button has just stored a request, 0
    // when none: spdApplyBook_EndsSubmit reads it.
    int m_intSubmittedRow = 0;

    // How far a band taller than the design pushes the frames down, in pixels.
    int m_bandShift = 0;
    bool m_shownOnce = false;
};
