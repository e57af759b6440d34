#pragma once

// The folder an install unpacks a package into: inside the folder of what it
// installs (the add-ins folder, the themes folder), so that what passes the
// checks goes into place by a rename. Its name is ".install-" and six
// letters or digits; beside it stands its lock, the same name with ".lock",
// held while the install runs. Nothing in a staging folder is installed: the
// loaders pass it over, and the managers install nothing under such a name.
// An install cut short (the program killed, the power gone) leaves its
// staging folder with a lock no running program holds; the next start or
// install removes it.

#include <QString>

#include <memory>

class QLockFile;

// Whether an entry of the add-ins or themes folder is a staging folder or a
// staging folder's lock, by its name.
bool IsStagingName(const QString& name);

// Removes every staging folder in the folder that no running install holds,
// with its lock: only strict subfolders, never through a link (a staging
// name that is a link or a file stays as it is).
void RemoveLeftStagingFolders(const QString& folder);

class StagingFolder {
public:
    // A new, empty staging folder in the folder, its lock held; none when
    // it could not be made.
    static std::unique_ptr<StagingFolder> Make(const QString& folder);
    // The folder goes with whatever it still holds, then its lock.
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const QString& path() const { return m_path; }

private:
    StagingFolder(const QString& root, const QString& path, std::unique_ptr<QLockFile> lock);

    QString m_root;
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};
