#pragma once

// The folder an install unpacks a package into: inside the folder of what it
// installs (the add-ins folder, the themes folder), so that what passes the
// checks goes into place by a rename. Its name is ".install-" and six
// letters or digits; beside it stands its lock, the same name with ".lock",
// held while the install runs. Nothing in a staging folder is installed: the
// loaders pass it over, and the managers install nothing under such a name.
// An install cut short (the program killed, the power gone) leaves its
// staging folder with a lock no running program holds; the next install
// removes it, and the next start sets it aside at once (the same name with
// ".removing", still no name anything installs or loads) and removes it in
// the background, as a cut install may leave tens of thousands of files.

#include <QString>

#include <memory>

class QLockFile;

// Whether an entry of the add-ins or themes folder is a staging folder, a
// staging folder's lock or a staging folder set aside, by its name.
bool IsStagingName(const QString& name);

// Removes every staging folder in the folder that no running install holds,
// with its lock: only strict subfolders, never through a link (a staging
// name that is a link or a file stays as it is).
void RemoveLeftStagingFolders(const QString& folder);

// What a start does instead: every staging folder no running install holds
// is renamed aside at once (under a fresh staging name when an earlier start
// left its own name set aside) and its lock dropped; once the event loop
// runs again (the main window is up), what is set aside in the folder, by
// this start or by an earlier one that ended before its removal did, is
// removed on a thread of its own, never through a link. Where no rename can
// be made the folder is removed at once, as RemoveLeftStagingFolders does.
void SetLeftStagingFoldersAside(const QString& folder);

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
