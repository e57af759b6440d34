// Placeholder; filled in by the work that owns it.
#include "consign/allocation/frmFind.h"

void frmFind::InitApplyListPage() {}
