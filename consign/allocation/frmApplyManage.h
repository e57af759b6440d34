#pragma once

// The request queue manager "委托申请管理": a child window of the main window
// at which the staff of a holding location look after the consignment
// requests readers placed on its titles. Choose the holding location in the
// command bar, then a title in spdBook; spdReader lists its queue, first in
// queue first. The worker can change a request's keep days (frmApplyEdit),
// cancel it (the requests behind it move up), swap it with its neighbour,
// cancel the title's expired requests, or every expired request of the
// location. Expired requests keep their places in the queue until they are
// cancelled, and cancelling them renumbers nothing.
//
// Every change acts on the chosen location's requests only, first locks the
// title's queue (LockRequestQueue) and reads the queue places as they stand
// then, not as the grid last showed them, and requires each update to change
// exactly the rows it means to: a request that another desk allocated or
// cancelled meanwhile stops the change with nothing written.

#include "consign/allocation/frmKeepDayEdit.h"
#include "core/pagedwindow.h"
#include "core/selectresult.h"
#include "platform/ui/imagelist.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;

namespace ui {
class CommandBar;
class CommandItem;
class Grid;
}  // namespace ui

// Registers the request queue manager with the forms registry as
// "frmApplyManage", so that the main window opens it by name (right 4031).
void RegisterQueueWindows();

// ---- The queue changes, inside the caller's transaction --------------------
// Each locks the title's queue first, and returns 0, or -1 with the failure
// recorded for LIB_ErrorHandle (kind 1009 when the request is no longer open
// at the location); the caller rolls back before it reports.

// The keep days and end date of the reader's open request for the title at
// the location.
qint16 ChangeRequestKeepDays(const QString& callNo, const QString& location, const QString& certId,
                             const QString& keepDays, const QString& endDate);

// Cancels the reader's open request (flag '2', place 0) and moves the open
// requests behind it one place up.
qint16 CancelQueuedRequest(const QString& callNo, const QString& location, const QString& certId);

// The two readers' open requests exchange their queue places.
qint16 SwapQueuedRequests(const QString& callNo, const QString& location, const QString& certIdA,
                          const QString& certIdB);

// Cancels the open requests of the title at the location whose end date is
// before today, without moving the others; cancelled gets their readers in
// queue order.
qint16 CancelExpiredRequestsOfTitle(const QString& callNo, const QString& location, const QString& today,
                                    QStringList& cancelled);

// Cancels every open request at the location whose end date is before today,
// without moving the others, and writes one "44006" log row for each
// (location name: the chosen location's, for data1); cancelled gets their
// number.
qint16 CancelExpiredRequestsOfLocation(const QString& location, const QString& today, qint64& cancelled);

class frmApplyManage : public PagedWindow, public KeepDayHandover {
    Q_OBJECT

public:
    explicit frmApplyManage(QWidget* parent = nullptr);
    ~frmApplyManage() override;

    // The command bar's click handler; only the item's key is read.
    void tbFindManage_ButtonClick(ui::CommandItem* item);

    // ---- Controls ----------------------------------------------------------
    ui::CommandBar* tbFindManage = nullptr;
    ui::ImageList ilsToolBar;
    QLabel* lblTitle = nullptr;        // "馆藏地："
    QComboBox* cmbLocation = nullptr;  // the consignment desks, nothing chosen at first
    QLabel* imgSearch = nullptr;       // keeps the room of the location list in the bar
    // 0 "委托书架" (the titles), 1 "委托调整" (the queue, inside 0).
    std::array<QGroupBox*, 2> fraBack{};
    // The titles with open requests at the location: 1 call number, 2 title,
    // 3 author, 4 publisher, 5 lending grade, 6 <MARC_REC_NO>.
    ui::Grid* spdBook = nullptr;
    // The queue of the chosen title: 1 reader id, 2 name, 3 reader type,
    // 4 lending grade, 5 request date, 6 keep days, 7 end date; expired rows
    // in red.
    ui::Grid* spdReader = nullptr;

    // ---- Kept lists ----------------------------------------------------------
    // The desks behind cmbLocation: 0 location, 1 location_name.
    SelectResult m_varLocation;
    // The titles behind spdBook: 0 call_no, 1 marc_rec_no, 2 lend_grd.
    SelectResult m_varTitle;
    // The queue behind spdReader; field 7 relegate_no.
    SelectResult m_varQueue;

    // The red of an expired request.
    static constexpr qint32 kExpiredRowColor = 0xFF;

protected:
    // The queue's frame at the foot of the titles' frame, the two grids
    // filling what is left.
    void LayoutPageContents() override;

private:
    void Form_Load();
    void BuildApplyManageToolbar();

    // Runs a list load or a change; an unexpected run-time error in it is
    // reported and closes the window.
    void runAction(const std::function<void()>& action);

    void LoadApplyLocations();
    void LoadApplyTitles();
    void LoadApplyQueue(int row);
    qint16 ModifyApply(int row);
    qint16 DeleteApply();
    qint16 MoveApply(int direction);
    qint16 ClearExpiredApplyOfTitle();
    qint16 ClearExpiredApplyOfLocation();

    // The chosen location's code and name; empty before a choice.
    QString chosenLocation() const;
    QString chosenLocationName() const;
    // The title whose queue spdReader shows: the changes act on it, so that
    // a title grid moved since cannot send them to another title.
    QString m_strCallNo;
    QString m_strMarcRecNo;
    int m_queueRow = 0;  // its row in spdBook
    // A queue row's reader id; empty outside the rows.
    QString queueReader(int row) const;
    void emptyQueue();
};
