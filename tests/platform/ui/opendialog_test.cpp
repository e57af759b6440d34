#include "platform/ui/commondialogs.h"
#include "platform/ui/scriptedmessages.h"
#include "tests/support/str.h"

#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::Str;

// What the worker sees of the open-file dialog, read while it is open.
struct SeenDialog {
    QString title;
    QLocale locale;
    QString modified;
};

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
        EXPECT_EQ(Str(seen.modified), Str(chinese.toString(modified, QLocale::ShortFormat)));
        EXPECT_FALSE(seen.modified.contains(QStringLiteral("Mar"))) << Str(seen.modified);
    }
}

}  // namespace
