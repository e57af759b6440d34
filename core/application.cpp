#include "core/application.h"

#include "core/appinfo.h"
#include "core/lasterror.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/fonts.h"
#include "platform/ui/windowplacement.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

// The resource lives in the core library, which the linker would otherwise
// leave out of the program. Outside any namespace, as the macro requires.
static void loadProgramResources()
{
    Q_INIT_RESOURCE(vorlex);
}

VorlexApplication::VorlexApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // A long list is a million small blocks (a grid cell, its text). With
    // glibc's fast bins, dropping such a list leaves them all to be merged at
    // the next larger allocation, which falls inside the next search before
    // its first screen (a tenth of a second and more for a month's log);
    // without them each block is merged as it is freed.
#ifdef M_MXFAST
    mallopt(M_MXFAST, 0);
#endif
    setApplicationName(QStringLiteral("vorlex"));
    ui::SetProgramTitle(App::Title());
    ui::InstallFonts();
    ui::InstallShowGuard();
    ui::InstallDesktopTranslation();
    ui::InstallFileDialogGuard();
    setWindowIcon(ProgramIcon());
}

QIcon ProgramIcon()
{
    loadProgramResources();
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/vorlex/vorlex-%1.png").arg(size), QSize(size, size));
    return icon;
}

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
