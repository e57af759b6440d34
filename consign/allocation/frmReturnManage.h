#pragma once

// The return manager "委托回库": the child window of the main window in which
// the staff of a copy's home location group deal with consigned copies that
// readers have returned. Its three pages share one window; the command bar
// tbReturnManage brings one of them to the front, its three page items acting
// as one radio group:
//   "Check"       书刊验收  scan a returned copy; it is checked in at home
//                           (checkin.h) and listed on top of spdCheck; two
//                           buttons print the copies checked in, or still to
//                           check, in the page's return-date range;
//   "ReturnList"  回库清单  list and print the copies returned at this group's
//                           desks that go back to the stacks;
//   "CheckList"   验收清单  list and print this group's copies returned
//                           elsewhere, checked in or not.
//
// The drop-down lists of groups and desks are filled through
// locationgroups.h. Every list lists each copy once, by call number and
// property number.

#include "core/pagedwindow.h"
#include "core/pages.h"
#include "core/selectresult.h"
#include "platform/ui/imagelist.h"

#include <QString>
#include <QStringList>

#include <array>

class QComboBox;
class QDateEdit;
class QFrame;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ui {
class CommandBar;
class CommandItem;
class Grid;
}  // namespace ui

// Registers the return manager with the forms registry as "frmReturnManage",
// so that the main window opens it by name. The program's start-up calls it
// once, before the main window loads.
void RegisterReturnManageWindows();

class frmReturnManage : public PagedWindow, public pages::Desk {
    Q_OBJECT
    Q_INTERFACES(pages::Desk)

public:
    // The row colour of the newest check-in in spdCheck, and the text colour
    // of a check-in that found no returned consignment of the copy.
    static constexpr qint32 kNewestRowColor = 0xFFFFC0;
    static constexpr qint32 kUnmatchedTextColor = 0xFF0000;

    explicit frmReturnManage(QWidget* parent = nullptr);
    ~frmReturnManage() override;

    // The command bar's click handler, also run by the main window (through
    // ShowPage). Only the item's key is read; a null item or another key does
    // nothing.
    void tbReturnManage_ButtonClick(ui::CommandItem* item);
    // pages::Desk: the page switch with the bar's item of that key.
    void ShowPage(const QString& key) override;
    // The pages, as FrontPage (PagedWindow) numbers them: 0 书刊验收, 1 回库清单,
    // 2 验收清单.

    // Empties the eleven boxes of the item panel.
    void ClearCheckItemPanel();
    // Fills the item panel from the copy row of the check-in (checkin.h).
    void ShowCheckItemPanel(const SelectResult& copy);
    // Checks the copy of that barcode in (checkin.h) and lists it on top of
    // spdCheck: 0 checked in, -1 in every other case (each reported).
    qint16 CheckInConsignReturn(const QString& barcode);

    // ---- The lists and their prints ----------------------------------------
    // The direct prints of page 书刊验收: the copies of this group checked in
    // ('5', cmdCheck) or still to check ('4', cmdUnCheck) in its range.
    void PrintCheckedCopies(bool checkedIn);
    // The queries of pages 验收清单 and 回库清单 into their grids.
    void SearchCheckList();
    void SearchReturnList();
    // The prints of those grids as they stand.
    void PrintCheckList();
    void PrintReturnList();

    // ---- Controls ----------------------------------------------------------
    ui::CommandBar* tbReturnManage = nullptr;
    ui::ImageList ilsToolBar;
    // 0-2 the pages (Check, ReturnList, CheckList); 3 the date strip, 4 the
    // item panel and 5 the barcode strip of page 0; 6 the criteria of page 1,
    // 7 of page 2.
    std::array<QFrame*, 8> fraBack{};

    // Page 0 (书刊验收).
    QDateEdit* dtpBegin = nullptr;
    QDateEdit* dtpEnd = nullptr;
    QPushButton* cmdCheck = nullptr;
    QPushButton* cmdUnCheck = nullptr;
    QLineEdit* txtCheckBook = nullptr;
    QLineEdit* txtBookName = nullptr;
    QLineEdit* txtAuthor = nullptr;
    QLineEdit* txtState = nullptr;
    QLineEdit* txtLocation = nullptr;
    QLineEdit* txtPubl = nullptr;
    QLineEdit* txtPropno = nullptr;
    QLineEdit* txtBarCode = nullptr;
    QLineEdit* txtCallno = nullptr;
    QLineEdit* txtPrice = nullptr;
    QLineEdit* txtInDate = nullptr;
    QLineEdit* txtAttach = nullptr;
    // The check-ins made since the window opened, newest on top: 1 call
    // number, 2 prop_no, 3 title, 4 author, 5 publisher, 6 home location
    // name, 7 (hidden) marc_rec_no.
    ui::Grid* spdCheck = nullptr;

    // Page 1 (回库清单).
    QDateEdit* dtpReturnBegin = nullptr;
    QDateEdit* dtpReturnEnd = nullptr;
    QComboBox* cmbReturnTeam = nullptr;
    QComboBox* cmbReturnLocation = nullptr;
    QPushButton* cmdReturnSearch = nullptr;
    QPushButton* cmdReturnPrint = nullptr;
    ui::Grid* spdReturnList = nullptr;

    // Page 2 (验收清单).
    QDateEdit* dtpCheckBegin = nullptr;
    QDateEdit* dtpCheckEnd = nullptr;
    QComboBox* cmbCheckTeam = nullptr;
    QComboBox* cmbCheckLocation = nullptr;
    // 0 every returned copy, 1 checked in, 2 still to check.
    std::array<QRadioButton*, 3> optType{};
    QPushButton* cmdCheckSearch = nullptr;
    QPushButton* cmdCheckPrint = nullptr;
    // Both list grids: 1 call number, 2 prop_no, 3 title, 4 author, 5
    // publisher, 6 location name (shown only for "所有馆藏地"), 7 (hidden)
    // marc_rec_no.
    ui::Grid* spdCheckList = nullptr;

    // ---- Members -----------------------------------------------------------
    // The kept lists behind the drop-down lists: the groups (field 0 the
    // group code) behind cmbReturnTeam and cmbCheckTeam; the desks (0
    // location, 1 location_name) of this workstation's group behind
    // cmbCheckLocation and of the chosen group behind cmbReturnLocation.
    SelectResult m_varTeam;
    SelectResult m_varCheckLocation;
    SelectResult m_varReturnLocation;

    // The return-date range of the last check-in, and of each list's last
    // query (its print names that range), "yyyy-mm-dd".
    QString m_strBeginDate;
    QString m_strEndDate;
    QString m_strCheckBegin;
    QString m_strCheckEnd;
    QString m_strReturnBegin;
    QString m_strReturnEnd;

    // ---- Location groups and desks (locationgroups.h) -------------------------
    // Fills cmbReturnTeam (no "all" entry) and cmbCheckTeam and m_varTeam and
    // chooses their first entries, which lists the first group's desks in
    // cmbReturnLocation: 0, or -1 after a reported failure.
    qint16 LoadReturnManageGroups();
    // Lists this workstation's group's desks in cmbCheckLocation: 0 or -1.
    qint16 LoadCheckLocations();
    // Lists the desks of the group chosen in cmbReturnTeam: 0 or -1.
    qint16 LoadReturnLocations();

private:
    void Form_Load();
    void InitReturnCommandBar();
    void buildCheckPage();
    void buildReturnListPage();
    void buildCheckListPage();
    void txtCheckBook_Enter();

    // The list query of a grid: its rows, or a box when there are none.
    void runListQuery(ui::Grid& grid, bool allLocations, const QString& emptyText);
    // The hand-over of gvarPrintData to the print preview with its lines.
    void handOverToPreview(const QString& title, const QStringList& lines);
    void printListGrid(ui::Grid& grid, bool allLocations, const QString& emptyText, const QString& title,
                       const QString& begin, const QString& end, const QString& line3, const QString& line4);
    // An unexpected failure of a window action: reported, then the window
    // closes.
    void closeAfterRuntimeError();
};
