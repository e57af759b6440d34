#include "consign/allocation/allocation.h"

#include "consign/desk/deskreaderrow.h"

namespace {

// The columns of the copy row the allocation reads.
namespace Copy {
constexpr int PropNo = 0, MarcNo = 1, CallNo = 3;
}

// The columns of the queue.
constexpr int kQueuePickup = 2;

}  // namespace

HandOverRules AllocationDeskHandOverRules(const AllocationDesk& desk)
{
    HandOverRules rules;
    rules.copyKey = HandOverRules::CopyKey::Barcode;
    rules.holdLoan = HandOverRules::HoldLoan::SignedLendBookNew;
    rules.keepDaysColumn = 36;  // rele_keep_days
    rules.requestClose = HandOverRules::RequestClose::MarkAllocated;
    rules.arrival = HandOverRules::Arrival::SeventeenColumns;
    // Parameter 56 as the desk read it: only "0" refuses a debt above the
    // limit and an overdue loan; an absent parameter relaxes them.
    rules.debtAndOverdueRefuse = desk.para56 == u"0";
    rules.debtRefusesAtLimit = false;
    rules.reportRefusals = true;
    rules.correctUnsetLocation = true;
    rules.logCode = QStringLiteral("44002");
    rules.onCopyRead = desk.showItemPanel;
    // Without a question the copy goes with its attachment as stored.
    rules.confirmAttachment = desk.confirmAttachment
                                  ? desk.confirmAttachment
                                  : std::function<QString(const QString&)>([](const QString& text) { return text; });
    rules.priceNotice = true;
    rules.onRuntimeError = desk.onRuntimeError;
    return rules;
}

CopyAllocation::CopyAllocation(const AllocationDesk& desk) : m_handOver(AllocationDeskHandOverRules(desk), QString())
{
}

qint16 CopyAllocation::AllocateToNextApplicant(const QString& barcode)
{
    m_allocated = {};
    const qint16 result = m_handOver.AllocateToNextApplicant(barcode);
    if (result != 0)
        return result;
    const SelectResult& item = m_handOver.m_varItem;
    const SelectResult& requester = m_handOver.m_varApplicant;
    m_allocated.callNo = item(2, Copy::CallNo).toText();
    m_allocated.location = m_handOver.m_strLocation;
    m_allocated.propNo = item(2, Copy::PropNo).toText();
    m_allocated.marcNo = item(2, Copy::MarcNo).toText();
    m_allocated.pickupLocation = m_handOver.m_varApplyQueue(m_handOver.m_intApplyIndex + 2, kQueuePickup).toText();
    m_allocated.certId = requester(DeskReader::Row, DeskReader::CertId).toText();
    m_allocated.name = requester(DeskReader::Row, DeskReader::Name).toText();
    m_allocated.arrivalDate = m_handOver.m_strAllocatedDay;
    m_allocated.keepEndDate = m_handOver.m_strKeepEndDate;
    return 0;
}
