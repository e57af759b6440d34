#pragma once

// The hand-over of a copy to the next waiting requester of its title: the
// walk over the queue of open requests at the copy's holding location (from
// whichever pick-up location they were taken), the checks of one requester,
// and the allocation itself (a hold loan, an arrival in state '1', the copy's
// flag '3', the request taken out of the queue).
//
// The consignment desk hands a returned copy on silently; the allocation desk
// allocates a scanned copy with the same steps and a few differences, which
// HandOverRules names. A desk keeps one HandOver per action: it holds the
// queue, the position being tried and the requester examined last.
//
// The routines follow the desks' calling convention: statements in gstrSQL,
// failures reported through LIB_ErrorHandle. An unexpected run-time error
// rolls back, is reported and runs the desk's onRuntimeError (which closes
// the desk window); the routine then gives -1.

#include "core/selectresult.h"

#include <QString>

#include <functional>

struct HandOverRules {
    // How the copy is named to the routines: the consignment desk passes the
    // property number of the copy just returned, the allocation desk the
    // barcode scanned.
    enum class CopyKey { PropNo, Barcode };
    CopyKey copyKey = CopyKey::PropNo;

    // The hold loan: LT_lendbook with its six arguments (the consignment
    // desk), or LT_lendbook_new with twelve, the server date-time and its
    // signature (the allocation desk).
    enum class HoldLoan { LendBook, SignedLendBookNew };
    HoldLoan holdLoan = HoldLoan::LendBook;

    // The column of the circulation rule whose days the copy is kept at the
    // pick-up location: 12 preg_keep_days (consignment desk), 36
    // rele_keep_days (allocation desk).
    int keepDaysColumn = 12;

    // What becomes of the requester's request: every row of the requester for
    // the title deleted, whatever its state (consignment desk), or the open
    // one marked allocated ('1', place 0) (allocation desk). The requests
    // behind it move up either way; the allocation desk moves only open ones.
    enum class RequestClose { Delete, MarkAllocated };
    RequestClose requestClose = RequestClose::Delete;

    // The arrival row: fourteen columns with today as arrival and notice date
    // (consignment desk), or all seventeen with the server date-time as
    // arrival date and the request's date, key and delivery address
    // (allocation desk, whose queue then reads those three too).
    enum class Arrival { FourteenColumns, SeventeenColumns };
    Arrival arrival = Arrival::FourteenColumns;

    // A requester's debt (at least 0.1) and overdue loans refuse him;
    // the allocation desk lets them through while system parameter 56 is not
    // "0". The debt refuses at its limit (>=) at the consignment desk, only
    // above it at the allocation desk.
    bool debtAndOverdueRefuse = true;
    bool debtRefusesAtLimit = true;

    // Run after a run-time error has been rolled back and reported.
    std::function<void()> onRuntimeError;
};

// The rules of the consignment desk's hand-over after a return.
HandOverRules ConsignDeskHandOverRules();

class HandOver {
public:
    // attachment: the desk's m_strAttachment, the attachment of the hold loan.
    HandOver(HandOverRules rules, const QString& attachment);

    // 0 when the copy was allocated and lent on hold to a requester, -1 when
    // nobody got it (no open request, nobody eligible, the copy cannot be
    // allocated, or an error).
    qint16 AllocateToNextApplicant(const QString& copy);
    // 0 when the requester may be given a copy, -1 when not. Silent; the
    // requester's reader and card rows are locked while they are checked.
    qint16 CheckApplicantEligible(const QString& certId);
    // For the requester at m_intApplyIndex: 0 allocated and committed; 1 the
    // copy can go to nobody (the walk stops); -1 not to this requester (the
    // walk goes on). A request that another desk cancelled or allocated
    // meanwhile rolls the whole allocation back and is reported (-1).
    qint16 AllocateAndLend(const QString& copy);

    // The queue: cert_id, relegate_no, relegate_location (and, for
    // seventeen-column arrivals, relegate_date, rele_key_no, rele_send_addr),
    // one row per open request, first in line first.
    SelectResult m_varApplyQueue;
    // The 0-based queue row being tried.
    qint32 m_intApplyIndex = 0;
    // The requester examined last: the 22 columns of the desk reader row
    // (deskreaderrow.h), with the limits of the reader's type.
    SelectResult m_varApplicant;
    // The requester who got the copy ("" until one does).
    QString m_strAllocatedTo;

private:
    qint16 runtimeError();

    HandOverRules m_rules;
    QString m_attachment;
};

// The message shown when the request a hand-over was giving the copy to was
// cancelled or allocated by another desk meanwhile.
extern const QString kHandOverRequestGone;
