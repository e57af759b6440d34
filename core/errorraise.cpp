#include "core/errorraise.h"

#include "core/appinfo.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/ui/messageseam.h"

#include <QCoreApplication>
#include <QFileInfo>

void BugAssert(bool condition, const QString& text)
{
    if (!condition)
        ShowBugMessage(QStringLiteral("BugAssert failed: ") + text);
}

void ShowBugMessage(const QString& text)
{
    ui::MessageRequest box;
    box.title = App::Title();
    box.text = text;
    box.icon = ui::MessageIcon::None;
    box.buttons = ui::MessageButtons::Ok;
    ui::showMessage(box);
}

void RaiseApiError(qint32 code)
{
    const QString source = ProgramExeName() + QStringLiteral(".Windows");
    QString description = GetApiErrorText(code);
    // The table holds far fewer texts than the system's; name the code rather
    // than leave the runtime's generic text.
    if (description.isEmpty())
        description = QStringLiteral("System error %1.").arg(code);
    const qint32 number = static_cast<qint32>(static_cast<quint32>(vbObjectError) + static_cast<quint32>(code));
    throw RuntimeError(number, description, source);
}

QString GetApiErrorText(qint32 code)
{
    // The system's English texts, each with the line break it ends with. Only
    // the codes the shared-memory text can raise are here.
    switch (code) {
    case winErr::FileNotFound: return QStringLiteral("The system cannot find the file specified.\r\n");
    case winErr::AccessDenied: return QStringLiteral("Access is denied.\r\n");
    case winErr::NotEnoughMemory: return QStringLiteral("Not enough memory resources are available to process this command.\r\n");
    case winErr::GenFailure: return QStringLiteral("A device attached to the system is not functioning.\r\n");
    case winErr::InvalidParameter: return QStringLiteral("The parameter is incorrect.\r\n");
    case winErr::InvalidName: return QStringLiteral("The filename, directory name, or volume label syntax is incorrect.\r\n");
    case winErr::BadArguments: return QStringLiteral("One or more arguments are not correct.\r\n");
    case winErr::AlreadyExists: return QStringLiteral("Cannot create a file when that file already exists.\r\n");
    default: return {};
    }
}

qint32 ToObjectError(qint32 n)
{
    return static_cast<qint32>(static_cast<quint32>(n) | static_cast<quint32>(vbObjectError));
}

QString ProgramExeName()
{
    // Without an application object Qt cannot tell the program's path.
    if (!QCoreApplication::instance())
        return QCoreApplication::applicationName();
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}
