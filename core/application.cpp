#include "core/application.h"

#include "core/lasterror.h"
#include "platform/db/dberror.h"
#include "platform/runtime/runtimeerror.h"

VorlexApplication::VorlexApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool VorlexApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const RuntimeError& error) {
        Err.Set(error);
    } catch (const db::DbError& error) {
        Err.Set(RuntimeError(vbErr::AutomationError, error.text()));
    } catch (const std::exception& error) {
        Err.Set(RuntimeError(vbErr::InternalError, QString::fromUtf8(error.what())));
    } catch (...) {
        Err.Set(RuntimeError(vbErr::InternalError));
    }
    LIB_ErrorHandle();
    return false;
}
