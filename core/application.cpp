#include "core/application.h"

#include "core/lasterror.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/fonts.h"
#include "platform/ui/windowplacement.h"

// The resource lives in the core library, which the linker would otherwise
// leave out of the program. Outside any namespace, as the macro requires.
static void loadProgramResources()
{
    Q_INIT_RESOURCE(vorlex);
}

VorlexApplication::VorlexApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("vorlex"));
    ui::InstallFonts();
    ui::InstallShowGuard();
    ui::InstallDesktopTranslation();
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
