#pragma once

// The allocation desk "委托划到": the child window of the main window at which
// the staff of a holding location allocate copies that readers of other
// locations have requested, and the staff of a pick-up location receive the
// allocated copies. Its four pages share one window; the command bar tbFind
// brings one of them to the front, its four page items acting as one radio
// group:
//   "Find"       书刊划到  scan a copy; it is allocated and lent on hold to the
//                          next eligible requester of its title; spdFind lists
//                          the allocations made since the window opened;
//   "ApplyList"  申请清单  list and print the open requests;
//   "FindList"   划到清单  list and print allocated copies, receive a batch;
//   "Connect"    书刊接收  receive one allocated copy by its barcode.
//
// The window itself (layout, command bar, pages, the item panel, the barcode
// box) is frmFind.cpp; the drop-down lists of location groups and desks are
// filled through locationgroups.h; the allocation of a scanned copy is
// frmFindAllocate.cpp.

#include "core/pagedwindow.h"
#include "core/pages.h"
#include "core/selectresult.h"
#include "platform/runtime/variant.h"
#include "platform/ui/imagelist.h"

#include <QString>

#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolBar;

namespace ui {
class CommandBar;
class CommandItem;
class Grid;
}  // namespace ui

// Registers the allocation desk with the forms registry as "frmFind", so that
// the main window opens it by name. The program's start-up calls it once,
// before the main window loads.
void RegisterAllocationWindows();

class frmFind : public PagedWindow, public pages::Desk {
    Q_OBJECT
    Q_INTERFACES(pages::Desk)
    // The attachment dialog (frmAttachment) reads and writes it by this name.
    Q_PROPERTY(QString m_strAttachment MEMBER m_strAttachment)

public:
    // The row colour of the newest row of a grid listing the copies handled
    // since the window opened (spdFind, spdConnect).
    static constexpr qint32 kNewestRowColor = 0xFFFFC0;

    explicit frmFind(QWidget* parent = nullptr);
    ~frmFind() override;

    // The command bar's click handler, also run by the main window (through
    // ShowPage). Only the item's key is read; a null item or another key does
    // nothing.
    void tbFind_ButtonClick(ui::CommandItem* item);
    // pages::Desk: the page switch with the bar's item of that key.
    void ShowPage(const QString& key) override;
    // The pages, as FrontPage (PagedWindow) numbers them: 0 书刊划到, 1 申请清单,
    // 2 划到清单, 3 书刊接收.

    // Empties the eleven boxes of the item panel.
    void ClearItemPanel();
    // Fills the item panel from an item row (data row 2): prop_no,
    // marc_rec_no, location, call_no, (4), book_stat_code, (6), attachment,
    // (8), (9), price, in_date. The title, author and publisher come from the
    // copy's MARC record, read into the shared current record gMarcRec.
    void ShowItemPanel(const SelectResult& item);

    // One row more on top of spdFind or spdConnect, redrawing off meanwhile:
    // the row that was on top goes back to the window background, and the new
    // row 1 alone gets kNewestRowColor. The cells are columns 1 and up; an
    // empty text leaves its cell empty.
    void AddNewestRow(ui::Grid& grid, const QStringList& cells);

    // Empties the eleven boxes of the item panel of page 书刊接收.
    void ClearReceiveItemPanel();

    // ---- Controls ----------------------------------------------------------
    ui::CommandBar* tbFind = nullptr;
    ui::ImageList ilsToolBar;
    // 0-3 the pages (Find, ApplyList, FindList, Connect); 4 the item panel and
    // 5 the barcode entry of page 0; 6 the criteria of page 1, 7 of page 2;
    // 8 the item panel and 9 the barcode entry of page 3.
    std::array<QFrame*, 10> fraBack{};

    // Page 0 (书刊划到).
    QLineEdit* txtFindBook = nullptr;
    QLineEdit* txtBookName = nullptr;
    QLineEdit* txtState = nullptr;
    QLineEdit* txtLocation = nullptr;
    QLineEdit* txtCallno = nullptr;
    QLineEdit* txtPropno = nullptr;
    QLineEdit* txtBarCode = nullptr;
    QLineEdit* txtAuthor = nullptr;
    QLineEdit* txtPubl = nullptr;
    QLineEdit* txtPrice = nullptr;
    QLineEdit* txtInDate = nullptr;
    QLineEdit* txtAttach = nullptr;
    // The allocations made since the window opened, newest on top: 1 call
    // number, 2 the copy's location name, 3 prop_no, 4 title, 5 the pick-up
    // location's name, 6 reader id, 7 name, 8 allocation date, 9 end of the
    // keep period; 10 to 13 hidden, 13 the title's marc_rec_no.
    ui::Grid* spdFind = nullptr;
    // The toolbar of the allocations grid, created hidden and never shown:
    // "Connect" (接收) receives every row of spdFind, "Print" (打印) prints it.
    QToolBar* tbConnect = nullptr;
    ui::ImageList ilsConnect;

    // Page 1 (申请清单).
    QDateEdit* dtpApplyBegin = nullptr;
    QDateEdit* dtpApplyEnd = nullptr;
    QComboBox* cmbApplyTeam = nullptr;
    QComboBox* cmbApplyTeamII = nullptr;
    QComboBox* cmbApplyLocation = nullptr;
    QPushButton* cmdApplySearch = nullptr;
    QPushButton* cmdApplyPrint = nullptr;
    ui::Grid* spdApplyList = nullptr;

    // Page 2 (划到清单).
    QDateEdit* dtpFindBegin = nullptr;
    QDateEdit* dtpFindEnd = nullptr;
    QComboBox* cmbFindTeam = nullptr;
    QComboBox* cmbFindTeamII = nullptr;
    // 0 every copy, 1 received, 2 not yet received.
    std::array<QRadioButton*, 3> optType{};
    QCheckBox* chkSend = nullptr;
    QPushButton* cmdFindSearch = nullptr;
    QPushButton* cmdConnect = nullptr;
    QPushButton* cmdFindPrint = nullptr;
    ui::Grid* spdFindList = nullptr;

    // Page 3 (书刊接收).
    QLineEdit* txtConnectBook = nullptr;
    QLineEdit* txtBookNameII = nullptr;
    QLineEdit* txtStateII = nullptr;
    QLineEdit* txtLocationII = nullptr;
    QLineEdit* txtCallnoII = nullptr;
    QLineEdit* txtPropnoII = nullptr;
    QLineEdit* txtBarCodeII = nullptr;
    QLineEdit* txtAuthorII = nullptr;
    QLineEdit* txtPublII = nullptr;
    QLineEdit* txtPriceII = nullptr;
    QLineEdit* txtInDateII = nullptr;
    QLineEdit* txtAttachII = nullptr;
    ui::Grid* spdConnect = nullptr;

    // ---- Members -----------------------------------------------------------
    // The attachment text of the copy being allocated, read and rewritten by
    // the attachment dialog.
    QString m_strAttachment;
    // The request queue of the last scanned copy.
    SelectResult m_varQueue;
    // The reader row of the requester under examination.
    SelectResult m_varApplicant;
    // 0-based position in m_varQueue of the request being allocated (data row
    // m_intQueueRow + 2).
    qint16 m_intQueueRow = 0;
    // System parameter 56 as read when the window loaded: "0" applies the
    // debt and overdue checks of the allocation, any other text (an empty one
    // too) relaxes them.
    QString m_strPara56;

    // The kept lists behind the drop-down lists: the location groups (field
    // 0 the group code) behind every group list, and the consignment desks
    // (0 location, 1 location_name) behind cmbApplyLocation. Entry k of a list
    // stands for data row k; the last entry is the "all" entry.
    SelectResult m_varTeam;
    SelectResult m_varApplyLocation;

    // The lists of pages 1 and 2 and the dates of their last searches.
    SelectResult m_varApplyList;
    QString m_strApplyBegin;
    QString m_strApplyEnd;
    SelectResult m_varFindList;
    QString m_strFindBegin;
    QString m_strFindEnd;

    // ---- Location groups and desks (locationgroups.h) -------------------------
    // Fills the four group lists and m_varTeam and chooses their first entries
    // (which lists the desks of the first group in cmbApplyLocation): 0, or
    // -1 after a reported failure.
    qint16 LoadLocationGroups();
    // Lists the consignment desks of that group (every group for "") in
    // cmbApplyLocation and m_varApplyLocation and chooses "所有馆藏地": 0, or
    // -1 after a reported failure, the list left as it was.
    qint16 LoadGroupLocations(const QString& group);

    // ---- Allocation (frmFindAllocate.cpp) ----
    // Allocates the copy of that barcode (trimmed, upper-cased) to the next
    // eligible requester of its title; every refusal shows its own message.
    void AllocateToNextApplicant(const QString& barcode);
    // ---- end of Allocation ----

    // ---- Request list page (frmFindApplyList.cpp) ----
    // Wires the page's controls; called once while the window is built.
    void InitApplyListPage();
    // The request search of the page's criteria into spdApplyList and
    // m_varApplyList; a failed read is reported and stops the fill.
    void cmdApplySearch_Click();
    // The listed requests through the print preview ("委托申请清单").
    void cmdApplyPrint_Click();
    // Reports a run-time error of the page and closes the window.
    void closeApplyListAfterRuntimeError();
    // ---- end of Request list page ----

    // ---- Allocation list page (frmFindList.cpp) ----
    // Wires the page's controls; called once while the window is built.
    void InitFindListPage();
    // The print of spdFind ("书刊划到清单") through the print preview.
    qint16 PrintAllocatedList();
    // ---- end of Allocation list page ----

    // ---- Receipt (frmFindReceipt.cpp) ----
    // Wires the page's controls; called once while the window is built.
    void InitConnectPage();
    // The batch receipt of every row of a list grid (spdFindList, or spdFind
    // through tbConnect): 0 done or an empty grid, 1 refused, -1 failed.
    qint16 BatchReceive(ui::Grid& grid);
    // Receives the allocated copy of that barcode (as normalised in
    // txtConnectBook) and lists it on top of spdConnect: 0 received, 1
    // refused with a message, -1 failed.
    qint16 ReceiveByBarcode(const QString& barcode);
    // Fills the item panel of page 书刊接收 from an item row, as ShowItemPanel
    // does for page 书刊划到.
    void ShowReceiveItemPanel(const SelectResult& item);
    // Enter in txtConnectBook.
    void txtConnectBook_Enter();
    // ---- end of Receipt ----

private:
    void Form_Load();
    void InitFindCommandBar();
    void buildFindPage();
    void buildApplyListPage();
    void buildFindListPage();
    void buildConnectPage();
    void buildConnectToolbar();

    void txtFindBook_Enter();
    void tbConnect_ButtonClick(const QString& key);
    void cmbApplyTeamII_Click();
    void cmbApplyLocation_Click();
};
