// The allocation of a scanned copy to the next eligible requester of its
// title (frmFind's "Allocation" section): the window lends the allocation its
// item panel, the attachment question and its close after a run-time error,
// and lists the allocation made on top of spdFind.

#include "consign/allocation/allocation.h"
#include "consign/allocation/frmFind.h"
#include "consign/desk/frmAttachment.h"

#include "core/codetables.h"
#include "core/windowlifecycle.h"
#include "platform/ui/colors.h"
#include "platform/ui/grid.h"

#include <QLineEdit>
#include <QPointer>

namespace {

// The newest row of spdFind; the rows before it go back to the window colour.
constexpr qint32 kNewestRowColor = 0x00FFFFC0;

// The columns of spdFind.
namespace FindCol {
constexpr int CallNo = 1, Location = 2, PropNo = 3, Title = 4, Pickup = 5, CertId = 6, Name = 7, ArrivalDate = 8,
              KeepEndDate = 9, MarcNo = 13;
}

}  // namespace

void frmFind::AllocateToNextApplicant(const QString& barcode)
{
    bool closed = false;
    AllocationDesk desk;
    desk.para56 = m_strPara56;
    desk.showItemPanel = [this](const SelectResult& copy) { ShowItemPanel(copy); };
    desk.confirmAttachment = [this](const QString& attachment) {
        // The dialog reads and rewrites the text through the window's
        // property, as it does at the consignment desk.
        m_strAttachment = attachment;
        QPointer<frmAttachment> dialog = new frmAttachment(this);
        dialog->m_frmLend = this;
        dialog->ShowModal();
        // The buttons unload it; a dialog closed otherwise goes the same way.
        LIB_UnloadForm(dialog);
        return m_strAttachment;
    };
    desk.onRuntimeError = [this, &closed] {
        closed = true;
        LIB_UnloadForm(this);
    };

    CopyAllocation allocation(desk);
    const qint16 result = allocation.AllocateToNextApplicant(barcode);
    if (closed)
        return;
    m_varQueue = allocation.Queue();
    m_varApplicant = allocation.Applicant();
    m_intQueueRow = static_cast<qint16>(allocation.QueueRow());
    m_strAttachment = allocation.Attachment();
    if (result != 0)
        return;

    const AllocatedCopy& allocated = allocation.Allocated();
    ui::Grid& grid = *spdFind;
    grid.SetRedraw(false);
    grid.SetMaxRows(grid.MaxRows() + 1);
    if (grid.MaxRows() > 1)
        grid.SetRowBackColor(1, ui::vbWindowBackground);
    grid.InsertRows(1, 1);
    grid.SetRowBackColor(1, kNewestRowColor);
    grid.SetTextMatrix(1, FindCol::CallNo, allocated.callNo);
    grid.SetTextMatrix(1, FindCol::Location, GetLocationName(allocated.location));
    grid.SetTextMatrix(1, FindCol::PropNo, allocated.propNo);
    grid.SetTextMatrix(1, FindCol::Title, txtBookName->text());
    grid.SetTextMatrix(1, FindCol::Pickup, GetLocationName(allocated.pickupLocation));
    grid.SetTextMatrix(1, FindCol::CertId, allocated.certId);
    grid.SetTextMatrix(1, FindCol::Name, allocated.name);
    grid.SetTextMatrix(1, FindCol::ArrivalDate, allocated.arrivalDate);
    grid.SetTextMatrix(1, FindCol::KeepEndDate, allocated.keepEndDate);
    grid.SetTextMatrix(1, FindCol::MarcNo, allocated.marcNo);
    grid.SetRedraw(true);
}
