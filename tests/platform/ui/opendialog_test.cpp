/*
 * Tests the program's file dialogs by answering each modal dialog from a scripted message seam
 * instead of a user. Each script inspects the dialog while it is open and then rejects it. The
 * first test reads the caption, the locale and the modified-date text the dialog shows. The second
 * takes POSIX read locks on database-like files and checks that listing them in any file dialog
 * reports types by file name alone and leaves those locks held.
 */
#include "platform/ui/commondialogs.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/scriptedmessages.h"
#include "tests/support/filelocks.h"
#include "tests/support/str.h"

#include <QFile>
#include <QScopeGuard>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>
#include <QDir>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

namespace {

using testsupport::Str;

// What the worker sees of the open-file dialog, read while it is open.
struct SeenDialog {
    QString title;
    QLocale locale;
    QString modified;
};

// Installs a scripted seam for the duration of the call and queues an answer for the modal dialog
// named OpenFileDialog::kObjectName. The answer records the title and locale, reads column 3 of
// the file's row in the QFileSystemModel (the modified date) through the proxy, then rejects the
// dialog. Any problem the script reports, such as an unexpected dialog, fails the expectation on
// the problems list.
SeenDialog ShowOpen(const QString& title, const QString& folder, const QString& file)
{
    SeenDialog seen;
    ui::ScriptedMessages messages;
    ui::ScopedMessageSeam installed{messages};
    messages.queueModal(
        [&seen, &file](QDialog& shown) {
            auto& dialog = static_cast<QFileDialog&>(shown);
            seen.title = dialog.windowTitle();
            seen.locale = dialog.locale();
            const QAbstractProxyModel* proxy = dialog.proxyModel();
            const auto* files = qobject_cast<const QFileSystemModel*>(proxy->sourceModel());
            const QModelIndex source = files->index(file, 3);
            seen.modified = proxy->data(proxy->mapFromSource(source)).toString();
            dialog.reject();
        },
        QString::fromLatin1(ui::OpenFileDialog::kObjectName));
    ui::OpenFileDialog dialog;
    dialog.DialogTitle = title;
    dialog.InitDir = folder;
    dialog.ShowOpen();
    EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
    return seen;
}

TEST(OpenFileDialog, carries_its_caption_or_the_program_title_and_chinese_dates)
{
    // The program title becomes the caption when DialogTitle is empty, as the first case checks.
    ui::SetProgramTitle(QStringLiteral("借阅转办"));
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("readers.txt"));
    {
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write("R0001\n");
    }
    {
        // Set once the text is written, which would otherwise stamp it anew.
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::Append));
        // The file is opened for Append here so that setting the time writes no content and so
        // does not stamp the file anew.
        ASSERT_TRUE(written.setFileTime(QDateTime(QDate(2026, 3, 5), QTime(10, 20)), QFileDevice::FileModificationTime));
    }
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    struct Case {
        const char* caption;
        const char* title;
    } cases[] = {{"", "借阅转办"}, {"选择升级执行程序", "选择升级执行程序"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const SeenDialog seen = ShowOpen(QString::fromUtf8(c.caption), folder.path(), file);
        EXPECT_EQ(Str(seen.title), c.title);
        EXPECT_EQ(seen.locale.language(), QLocale::Chinese);
        const QDateTime modified = QFileInfo(file).lastModified();
        // The date must match the Chinese short format of the file's actual time. The check for
        // "Mar" also rejects an English month name that might still pass if the formats happened
        // to match.
        EXPECT_EQ(Str(seen.modified), Str(chinese.toString(modified, QLocale::ShortFormat)));
        EXPECT_FALSE(seen.modified.contains(QStringLiteral("Mar"))) << Str(seen.modified);
    }
}

// A file dialog lists a folder without opening what it lists: the type of a
// file whose name tells none (a SQLite library, its -wal) would otherwise be
// read from its first bytes, and the descriptor's close drop every lock the
// process holds on the file, its session's among them. Every file dialog the
// program shows, Qt's own included, names types by the name alone, as the
// Chinese desktop does.
TEST(OpenFileDialog, every_file_dialog_names_types_by_the_name_alone_and_leaves_the_locks_on_the_files_it_lists)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("CFG")));
    const QStringList locked = {QStringLiteral("library.db"), QStringLiteral("library.db-wal")};
    for (const char* name : {"library.db", "library.db-wal", "readers.txt", "vorlex.ini", "README"}) {
        QFile written(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        // Every file starts with the SQLite header and is padded with zeros to 4096 bytes, so any
        // file whose type was read from its content would look like a database. Only the name can
        // then produce the expected types.
        written.write(QByteArray("SQLite format 3") + QByteArray(4081, '\0'));
    }
    // Held as a session holds its shared lock, on descriptors of the test's
    // own, taken anew before each dialog.
    std::vector<int> descriptors;
    for (const QString& name : locked) {
        // O_CLOEXEC keeps these descriptors from being inherited by any child process. They are
        // the test's own, so they are separate from any descriptor the dialog opens.
        descriptors.push_back(::open(QFile::encodeName(folder.filePath(name)).constData(), O_RDONLY | O_CLOEXEC));
        ASSERT_GE(descriptors.back(), 0);
    }
    const auto closeDescriptors = qScopeGuard([&] {
        for (int fd : descriptors)
            ::close(fd);
    });
    // Takes a shared read lock over one fixed byte range on each descriptor. F_SETLK fails at once
    // rather than waiting, and taking it again before each case restores any lock that an earlier
    // dialog dropped.
    const auto lockFiles = [&] {
        for (int fd : descriptors) {
            struct flock lock {};
            lock.l_type = F_RDLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = 1073741826;
            lock.l_len = 510;
            EXPECT_EQ(::fcntl(fd, F_SETLK, &lock), 0);
        }
    };

    // The order here matches the order of the expected type string below: the folder first, then
    // each file.
    const QStringList names = {"CFG", "library.db", "library.db-wal", "readers.txt", "vorlex.ini", "README"};
    struct Case {
        const char* what;
        std::function<void()> show;
    } const cases[] = {
        {"the open-file dialog",
         [&] {
             ui::OpenFileDialog dialog;
             dialog.InitDir = folder.path();
             dialog.ShowOpen();
         }},
        {"a save dialog the program prepares",
         [&] {
             QFileDialog dialog;
             dialog.setAcceptMode(QFileDialog::AcceptSave);
             ui::PrepareFileDialog(dialog, QStringLiteral("保存结果集"));
             dialog.setDirectory(folder.path());
             ui::runModal(dialog);
         }},
        {"a dialog Qt makes itself",
         [&] {
             QFileDialog dialog(nullptr, QString(), folder.path());
             dialog.setOption(QFileDialog::DontUseNativeDialog, true);
             ui::runModal(dialog);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lockFiles();
        ui::ScriptedMessages messages;
        ui::ScopedMessageSeam installed{messages};
        QStringList types;
        messages.queueModal([&](QDialog& shown) {
            auto& dialog = static_cast<QFileDialog&>(shown);
            const QAbstractProxyModel* proxy = dialog.proxyModel();
            // Some dialogs expose no proxy model. In that case the file system model is looked up
            // among the dialog's children.
            const auto* files = qobject_cast<const QFileSystemModel*>(proxy ? proxy->sourceModel() : nullptr);
            if (!files)
                files = qobject_cast<const QFileSystemModel*>(dialog.findChild<QFileSystemModel*>());
            ASSERT_NE(files, nullptr);
            const auto typeOf = [&](const QString& name) {
                const QModelIndex index = files->index(folder.filePath(name));
                return index.isValid() ? files->type(index) : QString();
            };
            // The file system model fills in its rows in the background, so the check waits up to
            // 10 seconds until every name has a type before reading them.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return std::all_of(names.begin(), names.end(), [&](const QString& name) { return !typeOf(name).isEmpty(); }); },
                10000))
                << "the dialog lists the folder";
            for (const QString& name : names)
                types << typeOf(name);
            dialog.reject();
        });
        c.show();
        EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
        // Types come from the name alone: a folder, an uppercased suffix followed by 文件, or plain
        // 文件 for README, which has no suffix.
        EXPECT_EQ(Str(types.join(u'|')), "文件夹|DB 文件|DB-WAL 文件|TXT 文件|INI 文件|文件");
        for (const QString& name : locked)
            EXPECT_EQ(testsupport::PosixLocksHeld(::getpid(), folder.filePath(name)), 1) << Str(name);
    }
}

}  // namespace
