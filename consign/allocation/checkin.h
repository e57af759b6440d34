#pragma once

// The check-in (验收) of a returned consigned copy at its home location
// group: its returned consignment rows in a return-date range move from '4'
// (还回) to '5' (回库), its current location goes back home through the
// server's lt_recover_curloca, and the operation log gets "44004" (the
// check-in, with the reader of the most recent return) and "41006" (the copy
// back home, from the current location it had). A copy of this group that
// has no such row is checked in all the same (unmatched): its location is
// restored and both log rows are written, the "44004" row without a reader.
// The return manager (frmReturnManage) drives it from its barcode box.

#include "core/selectresult.h"

#include <QString>

// The fields of the copy row ReadCheckInCopy gives, by position.
namespace CheckInCopy {
constexpr int PropNo = 0, MarcNo = 1, Location = 2, CallNo = 3, Barcode = 4, BookState = 5, Attachment = 6,
              Price = 7, InDate = 8, Group = 9, CurrentLocation = 10;
}

// The copy of that barcode with its home location's group (an inner join:
// a copy whose location location_lst does not hold is not found). 0 found
// (data row 2 of copy), 1 no such copy, -1 the select failed (recorded, not
// reported).
qint16 ReadCheckInCopy(const QString& barcode, SelectResult& copy);

// What a check-in did.
struct CheckInOutcome {
    // A returned consignment row of the copy was moved to '5'.
    bool matched = false;
    // The reader of the most recent return among those rows; empty when
    // unmatched.
    QString reader;
};

// Checks the copy (a row of ReadCheckInCopy) in for the returns dated from
// begin to end ("yyyy-mm-dd", both included) at a workstation of that
// location group, in one transaction. 0 done; 1 a copy of another group,
// refused with "E该书不是本馆藏组的书刊" shown and nothing written; -1 a
// statement failed, rolled back and reported.
qint16 CheckInReturnedCopy(const SelectResult& copy, const QString& begin, const QString& end,
                           const QString& ownGroup, CheckInOutcome& outcome);
