// Placeholder; filled in by the work that owns it.
#include "consign/allocation/frmFind.h"

void frmFind::InitConnectPage() {}

qint16 frmFind::BatchReceive(ui::Grid& grid)
{
    Q_UNUSED(grid);
    return 0;
}
