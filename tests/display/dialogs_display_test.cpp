// The program's boxes and Qt's file dialog on a real X server, as a worker
// reads them: a message box wide enough for its whole title, and the open-file
// dialog titled with the program's title when its caller gives none, its
// type column in Chinese on the client folder.

#include "platform/ui/commondialogs.h"
#include "platform/ui/messageseam.h"
#include "shell/frmMain.h"
#include "tests/display/demodesktop.h"
#include "tests/display/onscreen.h"
#include "tests/support/xdisplay.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QFontMetrics>
#include <QMessageBox>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class DialogsOnScreen : public displaytest::DemoDesktop {};

TEST_F(DialogsOnScreen, a_message_box_is_as_wide_as_its_whole_title)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    const QString title = QStringLiteral("示范大学图书馆借阅转办系统：示范大学城市学院图书馆东校区流通服务部");
    const auto box = ui::buildMessageBox({.code = {}, .title = title, .text = QStringLiteral("完成。")});
    box->show();
    ASSERT_TRUE(testsupport::WaitViewable(*box));
    const testsupport::XWindowState state = testsupport::XStateOf(*box);
    EXPECT_EQ(state.title.toStdString(), title.toStdString());
    // Room beside the title for the title bar's icon and its three buttons.
    const int titleBar = QFontMetrics(QApplication::font()).horizontalAdvance(title) + 4 * 24;
    EXPECT_GE(state.rootGeometry.width(), titleBar) << "the title bar cuts the title";
    displaytest::SaveShot(*box, QStringLiteral("long title"));
    box->close();
}

TEST_F(DialogsOnScreen, the_open_file_dialog_without_a_caption_carries_the_program_title)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    bool shown = false;
    messages.queueModal(
        [&](QDialog& dialog) {
            displaytest::ExpectOnScreen(dialog, QStringLiteral("借阅转办"));
            EXPECT_EQ(dialog.locale().language(), QLocale::Chinese);
            shown = true;
            dialog.reject();
        },
        QString::fromLatin1(ui::OpenFileDialog::kObjectName));
    ui::OpenFileDialog open;
    open.Owner = &main();
    open.ShowOpen();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(open.FileName.isEmpty());
}

// The client folder as the add-in manager's install opens it: the library's
// file and its folders named in the type column as the Chinese desktop
// names them, none of them read to guess its type.
TEST_F(DialogsOnScreen, the_open_file_dialog_names_the_client_folders_files_by_type_in_chinese)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    QStringList types;
    messages.queueModal(
        [&](QDialog& dialog) {
            auto& files = static_cast<QFileDialog&>(dialog);
            const auto* model = qobject_cast<const QFileSystemModel*>(files.proxyModel()->sourceModel());
            const auto typeOf = [&](const char* name) {
                const QModelIndex index = model->index(QDir(clientFolder()).filePath(QString::fromLatin1(name)));
                return index.isValid() ? model->type(index) : QString();
            };
            EXPECT_TRUE(QTest::qWaitFor([&] { return !typeOf("demo.db").isEmpty() && !typeOf("CFG").isEmpty(); }, 10000));
            types << typeOf("demo.db") << typeOf("vorlex.ini") << typeOf("CFG");
            const auto* list = files.findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(list, nullptr);
            EXPECT_TRUE(list->isVisible()) << "the detail view, with its type column";
            EXPECT_EQ(list->model()->headerData(2, Qt::Horizontal).toString().toStdString(), "类型");
            // Size, type and date each as wide as its longest text, with the
            // margins the view draws it between, once the view has laid its
            // columns out for the rows.
            const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
            const auto cut = [&] {
                QStringList columns;
                for (int column = 1; column <= 3; ++column) {
                    int widest = 0;
                    for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
                        const QString text = list->model()->index(row, column, list->rootIndex()).data().toString();
                        widest = std::max(widest, list->fontMetrics().horizontalAdvance(text) + margins);
                    }
                    if (list->header()->sectionSize(column) < widest)
                        columns << QStringLiteral("column %1: %2 of %3").arg(column).arg(list->header()->sectionSize(column)).arg(widest);
                }
                return columns;
            };
            if (!QTest::qWaitFor([&] { return cut().isEmpty(); }, testsupport::kScreenWait))
                ADD_FAILURE() << "cut: " << cut().join(u'\n').toStdString();
            displaytest::ExpectOnScreen(dialog, QStringLiteral("选择要安装的插件"));
            dialog.reject();
        },
        QString::fromLatin1(ui::OpenFileDialog::kObjectName));
    ui::OpenFileDialog open;
    open.Owner = &main();
    open.DialogTitle = QStringLiteral("选择要安装的插件");
    open.Filters = {{QStringLiteral("所有文件(*.*)"), QStringLiteral("*.*")}};
    open.InitDir = clientFolder();
    open.ShowOpen();
    EXPECT_EQ(types.join(u'|').toStdString(), "DB 文件|INI 文件|文件夹");
}

}  // namespace
