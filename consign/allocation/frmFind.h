#pragma once

// The allocation desk "委托划到": the child window of the main window at which
// the staff of a holding location allocate copies that readers of other
// locations have requested, and the staff of a pick-up location receive the
// allocated copies. Its four pages share one window; the command bar tbFind
// brings one of them to the front:
//   "Find"       书刊划到  scan a copy; it is allocated and lent on hold to the
//                          next eligible requester of its title;
//   "ApplyList"  申请清单  list and print the open requests;
//   "FindList"   划到清单  list and print allocated copies, receive a batch;
//   "Connect"    书刊接收  receive one allocated copy by its barcode.
//
// The window itself (layout, command bar, pages, the item panel, the barcode
// box) is frmFind.cpp; the allocation of a scanned copy is
// frmFindAllocate.cpp.

#include "core/form.h"
#include "core/pages.h"
#include "core/selectresult.h"
#include "platform/runtime/variant.h"
#include "platform/ui/imagelist.h"

#include <QString>

#include <array>

class QDateEdit;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QResizeEvent;
class QShowEvent;
class QToolBar;
class QAction;

namespace ui {
class CommandBar;
class CommandItem;
class Grid;
}  // namespace ui

// Registers the allocation desk with the forms registry as "frmFind", so that
// the main window opens it by name. The program's start-up calls it once,
// before the main window loads.
void RegisterAllocationWindows();

class frmFind : public DeskWindow, public pages::Desk {
    Q_OBJECT
    Q_INTERFACES(pages::Desk)
    // The attachment dialog (frmAttachment) reads and writes it by this name.
    Q_PROPERTY(QString m_strAttachment MEMBER m_strAttachment)

public:
    explicit frmFind(QWidget* parent = nullptr);
    ~frmFind() override;

    // The command bar's click handler, also run by the main window (through
    // ShowPage). Only the item's key is read; a null item or another key does
    // nothing.
    void tbFind_ButtonClick(ui::CommandItem* item);
    // pages::Desk: the page switch with the bar's item of that key.
    void ShowPage(const QString& key) override;

    // Empties the eleven boxes of the item panel.
    void ClearItemPanel();
    // Fills the item panel from an item row (data row 2): prop_no,
    // marc_rec_no, location, call_no, (4), book_stat_code, (6), attachment,
    // (8), (9), price, in_date. The title, author and publisher come from the
    // copy's MARC record, read into the shared current record.
    void ShowItemPanel(const SelectResult& item);

    // ---- Controls ----------------------------------------------------------
    ui::CommandBar* tbFind = nullptr;
    ui::ImageList ilsToolBar;
    // 0-3 the pages (Find, ApplyList, FindList, Connect); 4 the item panel and
    // 5 the barcode entry of page 0; 6 the frame of page 1, 7 of page 2,
    // 8 and 9 of page 3.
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
    ui::Grid* spdFind = nullptr;

    // The hidden toolbar of the allocations grid: "Connect" (接收), "Print" (打印).
    QToolBar* tbConnect = nullptr;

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
    // debt and overdue checks of the allocation, any other text relaxes them.
    QString m_strPara56;

    // ---- Allocation (frmFindAllocate.cpp) ----
    // Allocates the copy of that barcode (trimmed, upper-cased) to the next
    // eligible requester of its title; every refusal shows its own message.
    void AllocateToNextApplicant(const QString& barcode);
    // ---- end of Allocation ----

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void InitFindCommandBar();
    void txtFindBook_Enter();

    bool m_shownOnce = false;
};
