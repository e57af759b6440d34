#pragma once

// 委托划到管理: the arrival manager. Staff of a consignment desk look after
// the consigned copies of one location that have been allocated to a reader
// and not yet collected (arrivals with end flag '1' allocated or '2'
// received): they change the keep days of one, release the hold of one
// (删除: the hold loan goes, the copy is free again, the arrival goes home
// with end flag '4', and an expired hold draws a not-collected violation,
// violations.h), release every expired hold of the location at once (清空,
// without violations), and mail arrival notices (邮件, frmEmail).
//
// The main window opens it after right 4032 has been confirmed; one instance
// exists. Keep-days changes go through the editor frmFindEdit, which reads and
// writes the hand-over members this window inherits.

#include "consign/allocation/frmKeepDayEdit.h"
#include "consign/allocation/violations.h"
#include "core/pagedwindow.h"
#include "core/selectresult.h"
#include "platform/ui/imagelist.h"

#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;

namespace ui {
class CommandBar;
class CommandItem;
class Grid;
}  // namespace ui

// Registers the arrival manager with the forms registry as "frmFindManage",
// so that the main window opens it by name. The program's start-up calls it
// once, before the main window loads.
void RegisterArrivalManagerWindows();

// The rows the release of every expired hold changes (清空), as the WHERE of
// each of its statements: the open loans, the open history rows and the
// copies of the expired holds of a location that wait for their reader on
// the day today. A hold's loan and history rows are those of its copy and its
// reader as a pair: another reader's row of the same copy stays. Each reads
// the waiting arrivals and each one's copy by its key, not the location's
// copies.
struct ExpiredHoldChoices {
    QString arrivals;  // relegate_arri_lst
    QString loans;     // lend_lst
    QString history;   // lend_hist
    QString copies;    // item
};
ExpiredHoldChoices ExpiredHolds(const QString& today, const QString& location);

class frmFindManage : public PagedWindow, public KeepDayHandover {
    Q_OBJECT

public:
    // The text colour of an expired arrival's row.
    static constexpr qint32 kExpiredRowColor = 0xFF;

    explicit frmFindManage(QWidget* parent = nullptr);
    ~frmFindManage() override;

    // The command bar's click handler: only the item's key is read, and every
    // key acts only when the list has rows. "Modify" changes the keep days of
    // the active row, "Delete" releases its hold, "DeleteOld" releases every
    // expired hold of the location, "Email" opens the notice mailing.
    void tbFindManage_ButtonClick(ui::CommandItem* item);

    // Lists the arrivals of the chosen location (nothing when none is
    // chosen); every change reloads the list through it. 0, or -1 after a
    // failed query, reported, the grid left as it was.
    qint16 cmbLocation_Click();

    // Changes the keep days of the arrival of that grid row (row 0, the
    // heading row, does nothing; the column is not looked at).
    void EditArrivalKeepDays(int col, int row);

    // The releases: 0 after a completed release (or one the worker declined),
    // -1 after a failure, reported.
    qint16 ReleaseArrival();
    qint16 ReleaseExpiredArrivals();

    // ---- Controls ----------------------------------------------------------
    ui::CommandBar* tbFindManage = nullptr;
    ui::ImageList ilsToolBar;
    QWidget* imgSearch = nullptr;    // the bar's holder of the location choice
    QLabel* lblTitle = nullptr;      // "馆藏地："
    QComboBox* cmbLocation = nullptr;
    QGroupBox* fraBack = nullptr;    // "到书调整"
    // One row per arrival: 1 call number, 2 prop_no, 3 title, 4 reader id,
    // 5 name, 6 arrival date, 7 notice date, 8 keep days, 9 keep end date,
    // 10 (hidden) marc_rec_no.
    ui::Grid* spdBook = nullptr;

    // ---- Members -----------------------------------------------------------
    // The consignment desks behind cmbLocation: 0 location, 1 location_name;
    // entry k stands for data row k.
    SelectResult m_varLocation;
    // The last list: 0 call_no, 1 prop_no, 2 marc_rec_no, 3 cert_id, 4 name,
    // 5 arrival date, 6 notice date, 7 keep days, 8 keep end date, 9 pick-up
    // location, 10 the copy's location; grid row r shows data row r.
    SelectResult m_varArrival;
    // The arrival being changed or released.
    QString m_strCertId;
    QString m_strPropNo;
    // System parameter 34 as read when the window opened.
    qint32 m_lngVoltLimit = 0;
    QString m_strVoltType;
    QString m_strVoltValue;

private:
    void Form_Load();
    void BuildFindManageToolbar();
    // Fills cmbLocation and m_varLocation with every consignment desk and
    // chooses none: 0, or -1 after a reported failure.
    qint16 LoadFindLocations();
    void ShowEmailWindow();

    // The chosen entry's location code and name; empty when none is chosen.
    QString chosenLocation() const;
    QString chosenLocationName() const;
    // The rollback, report and unload after an unexpected run-time error.
    void closeAfterRuntimeError();
};
