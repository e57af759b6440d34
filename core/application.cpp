#include "core/application.h"

#include "core/lasterror.h"

VorlexApplication::VorlexApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool VorlexApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        LIB_SetErrFromCurrentException();
    }
    LIB_ErrorHandle();
    return false;
}
