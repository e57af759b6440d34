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

    // What becomes of the requester's requests for the title: every row of
    // his deleted, whatever its state (consignment desk), or every open one
    // marked allocated ('1', place 0) (allocation desk), at whichever holding
    // location it waits. The requests behind each open one move up either
    // way; the allocation desk moves only open ones.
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

    // The allocation desk tells the worker why a copy cannot go (not found,
    // lent, on consigned loan, not lendable, kept for another reader's
    // reservation, its location opens on no day) and why nobody got it; the
    // consignment desk's hand-over after a return is silent.
    bool reportRefusals = false;

    // A copy whose location is "99999" (to be corrected) is allocated at this
    // workstation's location, which LT_ModiLoca stores after the commit in a
    // transaction of its own (allocation desk).
    bool correctUnsetLocation = false;

    // The operation-log row written with the allocation ("44002" at the
    // allocation desk); none when empty.
    QString logCode;

    // Given the copy row (data row 2) as soon as it is read: the allocation
    // desk's item panel.
    std::function<void(const SelectResult& copy)> onCopyRead;

    // The attachment question: given the copy's trimmed attachment, gives the
    // text the hold loan takes. Null: the hold loan takes the attachment the
    // HandOver was given.
    std::function<QString(const QString& attachment)> confirmAttachment;
    // The price notice ILT104 for a copy whose price reaches system
    // parameter 6.
    bool priceNotice = false;
    // The attachment question and the price notice are asked at most once
    // per walk, of the first requester who passes the checks, and before any
    // row is locked; their answers hold for the requesters after him.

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
    // allocated, or an error). A walk that ends with nobody served after a
    // requester who passed the checks lost his request to another desk ends
    // with that message alone: he met the conditions.
    qint16 AllocateToNextApplicant(const QString& copy);
    // 0 when the requester may be given a copy, -1 when not. Silent; the
    // requester's reader and card rows are locked while they are checked.
    // 1 when another desk held them past the layer's lock timeout (reported
    // "E该记录已经被锁定!"), when the connection was lost (reported, with
    // the offer to connect anew), or when the server's clock could not be
    // read (reported by the reading, a lost connection as above): the walk
    // stops rather than pass the requester over.
    qint16 CheckApplicantEligible(const QString& certId);
    // For the requester at m_intApplyIndex: 0 allocated and committed; 1 the
    // copy can go to nobody (the walk stops; also after a row stayed locked
    // past the lock timeout, a lost connection, a server clock that could not
    // be read or a failed commit, all reported, nothing written); -1 not to
    // this requester (the walk goes on).
    //
    // The copy, the requester and the rules are checked first without locks.
    // Then, in one transaction, the title's queues are locked, the copy is
    // locked and must still be as its checks saw it (else it is read and
    // checked again), the requester's open requests for the title are read
    // and locked, one of them in the queue the walk read (else, another desk
    // having cancelled or allocated it meanwhile, that is reported and the
    // next requester tried, nothing written), the requester's loans are
    // locked and the rules checked again on them; every conditional write
    // must change the rows it means to, or all of it rolls back.
    qint16 AllocateAndLend(const QString& copy);

    // The queue: cert_id, relegate_no, relegate_location (and, for
    // seventeen-column arrivals, relegate_date, rele_key_no, rele_send_addr),
    // one row per open request, first in line first. The walk reads it from
    // its head only as far as it goes, a longer stretch at each read: this
    // holds the stretch read last, which reaches the requester being tried.
    SelectResult m_varApplyQueue;
    // The 0-based row of m_varApplyQueue being tried.
    qint32 m_intApplyIndex = 0;
    // The requester examined last: the 22 columns of the desk reader row
    // (deskreaderrow.h), with the limits of the reader's type.
    SelectResult m_varApplicant;
    // The requester who got the copy ("" until one does).
    QString m_strAllocatedTo;
    // The attachment the hold loan takes: the desk's m_strAttachment, or what
    // the worker confirmed in the attachment question.
    QString m_strAttachment;
    // The copy row read last (the twelve columns of the copy checks), the
    // copy's location as allocated (a "99999" corrected), its day and the last
    // day the pick-up location keeps it, of the allocation made.
    SelectResult m_varItem;
    QString m_strLocation;
    QString m_strAllocatedDay;  // the server's day of the allocation
    QString m_strKeepEndDate;

private:
    // allocateAndLend's result when the copy moved on between its checks and
    // its lock; nothing was written.
    static constexpr qint16 kCopyMovedOn = 2;

    qint16 allocateAndLend(const QString& copy);
    qint16 runtimeError();
    // Shows a refusal of the copy, when the desk tells its worker.
    void refuse(const QString& message);

    // The attachment question and price notice of this walk were asked.
    bool m_blnCopyConfirmed = false;
    // A requester of this walk passed the checks and was found served or
    // cancelled at another desk, which the worker has been told.
    bool m_blnRequestWentElsewhere = false;
    // The copy the walk hands on, read with the first requester's checks
    // (m_varCopyRead, the key it was read by) for his allocation to take.
    QString m_strWalkCopy;
    QString m_strCopyReadKey;
    SelectResult m_varCopyRead;

    HandOverRules m_rules;
};

// The message shown when the request a hand-over was giving the copy to was
// cancelled or allocated by another desk meanwhile.
extern const QString kHandOverRequestGone;
// The refusal of a copy held for a consignment already.
extern const QString kHandOverCopyOnConsignedLoan;
// The closing boxes of the allocation desk's walk: nobody asked for the copy;
// nobody who asked may have it.
extern const QString kHandOverNoRequest;
extern const QString kHandOverNobodyEligible;
// A copy that other desks kept changing while it was being allocated.
extern const QString kHandOverCopyKeepsChanging;
