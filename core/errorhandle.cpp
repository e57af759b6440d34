#include "core/lasterror.h"

#include "platform/runtime/runtimeerror.h"
#include "platform/ui/screen.h"

#include <QDebug>

LastErrorRecord LastError;

qint16 LIB_ErrorHandle()
{
    Screen.SetMousePointer(vbDefault);
    const bool unloaded = LastError.gintErrKind == ERR_KIND_NONE && Err.Number == vbErr::ObjectUnloaded;
    if (!unloaded) {
        // The coded message boxes and the daily log file stand on the message
        // table and the client folders; until they are loaded the failure goes
        // to standard error.
        if (LastError.gintErrKind == ERR_KIND_NONE)
            qWarning().noquote() << "Run-time error" << Err.Number << Err.Description;
        else
            qWarning().noquote() << LastError.gstrErrProc << LastError.gstrErrDesc;
    }
    Err.Clear();
    LastError.gintErrKind = ERR_KIND_NONE;
    LastError.gstrErrMsgID.clear();
    LastError.gstrErrDesc.clear();
    LastError.gstrErrProc.clear();
    return unloaded ? -1 : 0;
}
