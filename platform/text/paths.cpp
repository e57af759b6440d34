#include "platform/text/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace text {

namespace {

namespace fs = std::filesystem;

QString Slashes(const QString& path)
{
    QString normal = path;
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return normal;
}

QStringList Components(const QString& path)
{
    return Slashes(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// The folder as the starting point of a resolution: separators made "/",
// repeated and trailing ones dropped, the root kept.
QString StartFolder(const QString& folder)
{
    const QString normal = Slashes(folder);
    const QString joined = Components(normal).join(QLatin1Char('/'));
    return normal.startsWith(QLatin1Char('/')) ? QLatin1Char('/') + joined : joined;
}

QString Join(const QString& parent, const QString& name)
{
    if (parent.isEmpty())
        return name;
    return parent.endsWith(QLatin1Char('/')) ? parent + name : parent + QLatin1Char('/') + name;
}

// The entry of folder that name means, and whether there is one.
QString MatchEntry(const QString& folder, const QString& name, bool& present)
{
    const QString exact = Join(folder, name);
    const QFileInfo exactInfo(exact);
    present = true;
    if (exactInfo.exists() || exactInfo.isSymLink())
        return exact;
    const QStringList entries = QDir(folder.isEmpty() ? QStringLiteral(".") : folder)
                                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                               QDir::Name);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return Join(folder, entry);
    present = false;
    return exact;
}

QString ResolveFrom(QString resolved, const QStringList& components)
{
    bool present = true;
    for (const QString& component : components) {
        if (component == QLatin1String("."))
            continue;
        if (!present || component == QLatin1String("..")) {
            resolved = Join(resolved, component);
            continue;
        }
        resolved = MatchEntry(resolved, component, present);
    }
    return resolved;
}

fs::path FileSystemPath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

// Removes the entries before the folder, never following a link: a link to
// a folder is removed as a link. The owner's rights are added first, so that
// read-only folders go too.
void RemoveTree(const fs::path& folder)
{
    std::error_code error;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    for (const fs::directory_entry& entry : entries) {
        if (entry.symlink_status(error).type() == fs::file_type::directory)
            RemoveTree(entry.path());
        else
            fs::remove(entry.path(), error);
    }
    fs::remove(folder, error);
}

}  // namespace

QString ResolvePath(const QString& path)
{
    const QString normal = Slashes(path);
    return ResolveFrom(normal.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString(), Components(normal));
}

QString ResolvePath(const QString& base, const QString& relative)
{
    return ResolveFrom(StartFolder(base), Components(relative));
}

bool RemoveFolderInside(const QString& target, const QString& container)
{
    if (Components(target).contains(QLatin1String("..")))
        return false;
    std::error_code error;
    const fs::path containerPath = fs::canonical(FileSystemPath(ResolvePath(container)), error);
    if (error || !fs::is_directory(containerPath, error))
        return false;
    const fs::path written = FileSystemPath(ResolvePath(target));
    if (fs::symlink_status(written, error).type() != fs::file_type::directory)
        return false;
    // Canonical, so that a link among the target's parents cannot lead the
    // delete out of the container.
    const fs::path targetPath = fs::canonical(written, error);
    if (error)
        return false;
    const auto [inContainer, inTarget] =
        std::mismatch(containerPath.begin(), containerPath.end(), targetPath.begin(), targetPath.end());
    if (inContainer != containerPath.end() || inTarget == targetPath.end())
        return false;
    RemoveTree(targetPath);
    return !fs::exists(fs::symlink_status(targetPath, error));
}

}  // namespace text
