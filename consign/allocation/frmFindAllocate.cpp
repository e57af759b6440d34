// The allocation of a scanned copy to the next eligible requester of its
// title (frmFind's "Allocation" section).

#include "consign/allocation/frmFind.h"

void frmFind::AllocateToNextApplicant(const QString&) {}
