#include "platform/runtime/runtimefolder.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rt {

namespace {

constexpr char kVariable[] = "XDG_RUNTIME_DIR";

QString userName()
{
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name && *entry->pw_name)
        return QFile::decodeName(entry->pw_name);
    return QString::number(getuid());
}

// The folder must be a real folder (not a link someone left in the shared
// temporary folder), the user's own, and closed to everyone else.
bool isPrivateFolder(const QByteArray& path)
{
    struct stat status {};
    if (lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != getuid())
        return false;
    if ((status.st_mode & 0777) != 0700 && chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

}  // namespace

QString EnsureRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty(kVariable))
        return qEnvironmentVariable(kVariable);
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("runtime-") + userName());
    const QByteArray path = QFile::encodeName(folder);
    // An existing folder fails here and is checked below like a new one.
    mkdir(path.constData(), 0700);
    if (!isPrivateFolder(path))
        return {};
    qputenv(kVariable, path);
    return folder;
}

}  // namespace rt
