// The allocation of a scanned copy to the next eligible requester of its
// title (frmFind's "Allocation" section): the window lends the allocation its
// item panel, the attachment question and its close after a run-time error,
// and lists the allocation made on top of spdFind.

#include "consign/allocation/allocation.h"
#include "consign/allocation/frmFind.h"
#include "consign/desk/frmAttachment.h"

#include "core/codetables.h"
#include "core/windowlifecycle.h"

#include <QLineEdit>
#include <QPointer>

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

    // The allocation on top of spdFind: columns 1 to 9, then the three
    // untitled ones empty, and the title's record number in the hidden 13.
    const AllocatedCopy& allocated = allocation.Allocated();
    AddNewestRow(*spdFind, {allocated.callNo, GetLocationName(allocated.location), allocated.propNo,
                            txtBookName->text(), GetLocationName(allocated.pickupLocation), allocated.certId,
                            allocated.name, allocated.arrivalDate, allocated.keepEndDate, QString(), QString(), QString(),
                            allocated.marcNo});
}
