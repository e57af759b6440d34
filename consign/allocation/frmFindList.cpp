// Placeholder; filled in by the work that owns it.
#include "consign/allocation/frmFind.h"

void frmFind::InitFindListPage() {}

qint16 frmFind::PrintAllocatedList()
{
    return 0;
}
