#include "addins/stagingfolder.h"

#include "platform/text/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

namespace {

const QString kStagingPrefix = QStringLiteral(".install-");
const QString kLockSuffix = QStringLiteral(".lock");
const QString kAsideSuffix = QStringLiteral(".removing");

// The stage's lock, taken; none when a running install holds it (or it
// cannot be made). A lock whose program is gone, or that was taken before
// the workstation last started, is taken over however old it is; one of a
// running program is never, however long its install runs.
std::unique_ptr<QLockFile> takeLock(const QString& folder, const QString& stage)
{
    const QString path = folder + u'/' + stage + kLockSuffix;
    // Only a lock file is read: anything else under its name is left alone.
    const QFileInfo existing(path);
    if (existing.isSymLink() || (existing.exists() && !existing.isFile()))
        return nullptr;
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

// A staging folder's name, its six letters or digits drawn afresh.
QString freshStageName()
{
    static const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString name = kStagingPrefix;
    for (int i = 0; i < 6; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(static_cast<int>(kLetters.size()))];
    return name;
}

// Sets a staging folder aside under its own name with ".removing" or, when
// an earlier start left that name behind (its removal cut short), under a
// fresh staging name with it: the rename never takes an existing name's
// place, so what stands there already stays to be removed with the rest.
bool setAside(const QString& folder, const QString& stage)
{
    const QString path = folder + u'/' + stage;
    if (QDir().rename(path, path + kAsideSuffix))
        return true;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString aside = folder + u'/' + freshStageName() + kAsideSuffix;
        if (!QFileInfo::exists(aside) && !QFileInfo(aside).isSymLink() && QDir().rename(path, aside))
            return true;
    }
    return false;
}

}  // namespace

bool IsStagingName(const QString& name)
{
    static const QRegularExpression staging(QStringLiteral("^\\.install-[A-Za-z0-9]{6}(\\.lock|\\.removing)?$"));
    return staging.match(name).hasMatch();
}

namespace {

// The staging folders of the folder by their names (a lock's stage counted
// too), those set aside left out.
QSet<QString> stagesIn(const QString& folder)
{
    QSet<QString> stages;
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (IsStagingName(name) && !name.endsWith(kAsideSuffix))
            stages.insert(name.endsWith(kLockSuffix) ? name.chopped(kLockSuffix.size()) : name);
    }
    return stages;
}

}  // namespace

void RemoveLeftStagingFolders(const QString& folder)
{
    for (const QString& stage : stagesIn(folder)) {
        // The folder goes while its lock is held, so that no install can
        // take the name meanwhile; the lock goes after it.
        if (const std::unique_ptr<QLockFile> lock = takeLock(folder, stage))
            text::RemoveFolderInside(folder + u'/' + stage, folder);
    }
}

void SetLeftStagingFoldersAside(const QString& folder)
{
    for (const QString& stage : stagesIn(folder)) {
        const std::unique_ptr<QLockFile> lock = takeLock(folder, stage);
        if (!lock)
            continue;
        const QString path = folder + u'/' + stage;
        const QFileInfo entry(path);
        // Only a folder is set aside: a link or a file under a staging name
        // stays as it is, as RemoveLeftStagingFolders leaves it.
        if (!entry.exists() || entry.isSymLink() || !entry.isDir())
            continue;
        if (!setAside(folder, stage))
            text::RemoveFolderInside(path, folder);
    }
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    // A zero timer fires once the start's own work is done and the event
    // loop runs; the removal then runs beside the worker's work.
    QTimer::singleShot(0, application, [folder] {
        QThreadPool::globalInstance()->start([folder] {
            for (const QString& name :
                 QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                if (IsStagingName(name) && name.endsWith(kAsideSuffix))
                    text::RemoveFolderInside(folder + u'/' + name, folder);
            }
        });
    });
}

std::unique_ptr<StagingFolder> StagingFolder::Make(const QString& folder)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = freshStageName();
        // The lock before the folder: a start or install elsewhere that sees
        // the folder finds it held.
        std::unique_ptr<QLockFile> lock = takeLock(folder, name);
        if (!lock)
            continue;
        if (!QDir(folder).mkdir(name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            continue;
        return std::unique_ptr<StagingFolder>(new StagingFolder(folder, folder + u'/' + name, std::move(lock)));
    }
    return nullptr;
}

StagingFolder::StagingFolder(const QString& root, const QString& path, std::unique_ptr<QLockFile> lock)
    : m_root(root), m_path(path), m_lock(std::move(lock))
{
}

StagingFolder::~StagingFolder()
{
    // The lock is released after the folder is gone, as its member.
    text::RemoveFolderInside(m_path, m_root);
}
