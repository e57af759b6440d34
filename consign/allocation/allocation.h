#pragma once

// The allocation of a scanned copy at the allocation desk (page 书刊划到 of
// frmFind): the copy goes to the requester who has waited longest for its
// title at the copy's own location and may borrow it, in one transaction
// (hold loan, arrival row, the copy's consignment hold, the request closed,
// the queue behind it moved up, operation log 44002 and workload 401).
//
// It is the consignment desk's hand-over (consign/desk/handover.h) with the
// allocation desk's rules: the copy named by its barcode, the signed hold
// loan, the seventeen-column arrival, the rule's rele_keep_days, the request
// marked allocated, the refusals of the copy shown to the worker, the
// attachment question and the price notice, and a copy whose location is
// "99999" allocated at this workstation's location, which is then stored.
//
// The routine knows no window: what it needs of the desk comes through
// AllocationDesk, what the desk shows afterwards through Allocated().

#include "consign/desk/handover.h"

#include <QString>

#include <functional>

// What the allocation desk lends the allocation.
struct AllocationDesk {
    // System parameter 56 as the desk read it when it opened: "0" applies the
    // debt and overdue checks of the requesters, any other text (an empty
    // one too) relaxes them.
    QString para56;
    // Fills the item panel from the copy row (the twelve columns the
    // allocation reads, data row 2) as soon as the copy has been read.
    std::function<void(const SelectResult& copy)> showItemPanel;
    // The attachment question: given the copy's trimmed attachment, gives the
    // text the worker confirmed ("" when the copy goes without it). Asked at
    // most once per scan, before any row is locked; never for a copy without
    // an attachment.
    std::function<QString(const QString& attachment)> confirmAttachment;
    // Run after an unexpected run-time error has been rolled back and
    // reported: the desk window closes.
    std::function<void()> onRuntimeError;
};

// One allocation, as the desk's grid lists it.
struct AllocatedCopy {
    QString callNo;
    QString location;  // the copy's location as allocated ("99999" corrected)
    QString propNo;
    QString marcNo;
    QString pickupLocation;  // the request's relegate_location
    QString certId;
    QString name;
    QString arrivalDate;  // today, "yyyy-mm-dd"
    QString keepEndDate;  // today plus the rule's rele_keep_days
};

// The hand-over rules of the allocation desk.
HandOverRules AllocationDeskHandOverRules(const AllocationDesk& desk);

// One scan's allocation. A desk makes one per scan.
class CopyAllocation {
public:
    explicit CopyAllocation(const AllocationDesk& desk);

    // 0 when the copy was allocated; -1 when not (nobody asked for it, nobody
    // may have it, the copy cannot go, a row stayed locked, or an error; the
    // worker has been told why).
    qint16 AllocateToNextApplicant(const QString& barcode);

    // The head of the queue the requester was taken from, as far as the walk
    // read it (cert_id, relegate_no, relegate_location, relegate_date,
    // rele_key_no, rele_send_addr), the requester examined last (the 22
    // columns of the desk reader row) and the 0-based row of that head tried
    // last.
    const SelectResult& Queue() const { return m_handOver.m_varApplyQueue; }
    const SelectResult& Applicant() const { return m_handOver.m_varApplicant; }
    qint32 QueueRow() const { return m_handOver.m_intApplyIndex; }
    // The attachment the hold loan took, as the worker confirmed it.
    QString Attachment() const { return m_handOver.m_strAttachment; }
    // The allocation made; meaningful after AllocateToNextApplicant gave 0.
    const AllocatedCopy& Allocated() const { return m_allocated; }

    // The hand-over underneath, for a test that drives one requester.
    HandOver& handOver() { return m_handOver; }

private:
    HandOver m_handOver;
    AllocatedCopy m_allocated;
};
