// Every list's 打印 into the print preview on a real X server, and every
// menu of the preview with the dialogs it opens: the window a worker prints
// through must be on the screen, maximised, with the list handed over, and
// each of its dialogs must appear there too.

#include "consign/allocation/frmFind.h"
#include "consign/allocation/frmReturnManage.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/printer.h"
#include "platform/ui/printpreview.h"
#include "print/frmExp2Table.h"
#include "print/frmFlexPrint.h"
#include "print/printdata.h"
#include "shell/frmMain.h"
#include "tests/display/demodesktop.h"
#include "tests/support/str.h"
#include "tests/support/xdisplay.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QRadioButton>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using displaytest::ExpectBackAboveWhatIsRaised;
using displaytest::ExpectMenuOnScreen;
using displaytest::ExpectOnScreen;

using testsupport::Str;

// The preview as every list opens it: maximised on the screen under its
// caption, its grid holding the rows of the list (two fixed title rows).
void ExpectPreview(QDialog& window, const QString& caption, int listRows)
{
    ExpectOnScreen(window, caption);
    const testsupport::XWindowState state = testsupport::XStateOf(window);
    const QRect screen = testsupport::ScreenRect();
    EXPECT_GE(state.rootGeometry.width(), screen.width() * 9 / 10) << "the preview is not maximised";
    EXPECT_GE(state.rootGeometry.height(), screen.height() * 8 / 10) << "the preview is not maximised";
    auto& preview = static_cast<frmFlexPrint&>(window);
    EXPECT_EQ(preview.grdOrder().Rows() - preview.grdOrder().FixedRows(), listRows);
    EXPECT_TRUE(testsupport::WaitShowsItself(preview.grdOrder())) << "the list is not on the screen";
}

class PreviewOnScreen : public displaytest::DemoDesktop {
protected:
    // Opens the desk page through the main window's command, searches its
    // list over the last year and presses its 打印; `check` runs in the
    // preview once it is shown, with the number of rows the list had.
    void PrintList(const QString& command, const std::function<QPushButton*(QWidget&)>& search,
                   const std::function<QPushButton*(QWidget&)>& print, const std::function<ui::Grid*(QWidget&)>& list,
                   const QString& caption, const QString& groupBox = {}, const QString& groupEntry = {},
                   const std::function<void(frmFlexPrint&)>& more = {})
    {
        SCOPED_TRACE(Str(caption));
        Click(QStringLiteral("menu"), command);
        QWidget* desk = ui::FindLoadedForm(command.contains(QLatin1String("Check")) || command.contains(QLatin1String("ReturnList"))
                                               ? QStringLiteral("frmReturnManage")
                                               : QStringLiteral("frmFind"));
        ASSERT_NE(desk, nullptr);
        for (QDateEdit* begin : desk->findChildren<QDateEdit*>()) {
            if (begin->objectName().endsWith(QLatin1String("Begin")))
                begin->setDate(today().addYears(-1));
        }
        // The campus on the other side, as a worker looking for something to
        // print chooses it: the entry named, or the last one (every group).
        if (!groupBox.isEmpty()) {
            auto* group = desk->findChild<QComboBox*>(groupBox);
            ASSERT_NE(group, nullptr) << Str(groupBox);
            const int entry = groupEntry.isEmpty() ? group->count() - 1 : group->findText(groupEntry);
            ASSERT_GE(entry, 0) << Str(groupEntry);
            group->setCurrentIndex(entry);
        }
        if (search)
            search(*desk)->click();
        const int rows = list ? list(*desk)->Rows() - list(*desk)->FixedRows() : -1;
        if (list) {
            ASSERT_GT(rows, 0) << "the demo library gave the list no rows";
        }
        bool shown = false;
        messages.queueModal(
            [&](QDialog& window) {
                shown = true;
                auto& preview = static_cast<frmFlexPrint&>(window);
                preview.PrintDevice().UsePdfStandIn(folder.filePath(QStringLiteral("printed.pdf")));
                ExpectPreview(window, caption, rows >= 0 ? rows : preview.grdOrder().Rows() - preview.grdOrder().FixedRows());
                if (more)
                    more(preview);
                // Closed by its close box.
                window.close();
            },
            QStringLiteral("frmFlexPrint"));
        print(*desk)->click();
        EXPECT_TRUE(shown) << "the list printed into no preview";
        ASSERT_GT(messages.dialogs().size(), 0u);
        EXPECT_FALSE(messages.dialogs().back().closedByAnswerer) << "the preview did not close by its close box";
    }

    QTemporaryDir folder;
};

TEST_F(PreviewOnScreen, each_list_prints_into_the_preview_on_the_screen_with_its_rows)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    auto find = [](QWidget& w) { return static_cast<frmFind*>(&w); };
    auto returns = [](QWidget& w) { return static_cast<frmReturnManage*>(&w); };
    PrintList(QStringLiteral("mnuConsignApplyList"), [&](QWidget& w) { return find(w)->cmdApplySearch; },
              [&](QWidget& w) { return find(w)->cmdApplyPrint; }, [&](QWidget& w) { return find(w)->spdApplyList; },
              QStringLiteral("打印预览－委托申请清单"), QStringLiteral("cmbApplyTeamII"));
    PrintList(QStringLiteral("mnuConsignFindList"), [&](QWidget& w) { return find(w)->cmdFindSearch; },
              [&](QWidget& w) { return find(w)->cmdFindPrint; }, [&](QWidget& w) { return find(w)->spdFindList; },
              QStringLiteral("打印预览－委托到书清单(全部)"), QStringLiteral("cmbFindTeamII"));
    PrintList(QStringLiteral("mnuConsignReturnList"), [&](QWidget& w) { return returns(w)->cmdReturnSearch; },
              [&](QWidget& w) { return returns(w)->cmdReturnPrint; }, [&](QWidget& w) { return returns(w)->spdReturnList; },
              QStringLiteral("打印预览－委托回库清单"), QStringLiteral("cmbReturnTeam"),
              QStringLiteral("东校区"));
    PrintList(QStringLiteral("mnuConsignCheckList"), [&](QWidget& w) { return returns(w)->cmdCheckSearch; },
              [&](QWidget& w) { return returns(w)->cmdCheckPrint; }, [&](QWidget& w) { return returns(w)->spdCheckList; },
              QStringLiteral("打印预览－委托验收清单(全部)"), QStringLiteral("cmbCheckTeam"));
    // The check page prints straight from the database, checked or not.
    PrintList(QStringLiteral("mnuConsignCheck"), {}, [&](QWidget& w) { return returns(w)->cmdCheck; }, {},
              QStringLiteral("打印预览－书刊验收清单(已验收)"));
    PrintList(QStringLiteral("mnuConsignCheck"), {}, [&](QWidget& w) { return returns(w)->cmdUnCheck; }, {},
              QStringLiteral("打印预览－书刊验收清单(未验收)"));
}

}  // namespace


namespace {

// Where a cell of the preview's grid lies in its viewport.
QPoint CellPoint(ui::Grid& grid, int row, int col)
{
    return grid.visualRect(grid.model()->index(row - grid.FixedRows(), col - 1)).center();
}

class PreviewMenusOnScreen : public PreviewOnScreen {
protected:
    // The modal dialog a menu item opens: on the screen under its caption,
    // then closed by `close` (its cancel, by default).
    void ExpectDialog(QAction* item, const QString& objectName, const QString& caption,
                      const std::function<void(QDialog&)>& close = {})
    {
        SCOPED_TRACE(Str(objectName));
        ASSERT_NE(item, nullptr);
        bool shown = false;
        messages.queueModal(
            [&](QDialog& dialog) {
                shown = true;
                ExpectOnScreen(dialog, caption);
                if (close)
                    close(dialog);
                else
                    dialog.reject();
            },
            objectName);
        item->trigger();
        EXPECT_TRUE(shown) << "the dialog was not shown";
        ASSERT_GT(messages.dialogs().size(), 0u);
        EXPECT_FALSE(messages.dialogs().back().closedByAnswerer) << "the dialog did not close by its close path";
    }

    // An export: the save dialog on the screen, the file named, any further
    // window answered, and the end box.
    void ExpectExport(QAction* item, const QString& dialogCaption, const QString& file, const QString& doneText,
                      const std::function<void()>& between = {})
    {
        SCOPED_TRACE(Str(file));
        const QString path = folder.filePath(file);
        messages.queueModal(
            [&](QDialog& dialog) {
                ExpectOnScreen(dialog, dialogCaption);
                // The worker types the path into the name box and presses
                // Enter.
                auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                name->setText(path);
                QTest::keyClick(name, Qt::Key_Return);
            },
            QStringLiteral("dlgFile"));
        if (between)
            between();
        messages.queueAnswer(ui::MessageAnswer::Ok, {.text = doneText});
        item->trigger();
        EXPECT_TRUE(QFile::exists(path)) << "nothing was written";
    }
};

TEST_F(PreviewMenusOnScreen, every_menu_of_the_preview_and_every_dialog_it_opens_is_on_the_screen)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    auto find = [](QWidget& w) { return static_cast<frmFind*>(&w); };
    PrintList(
        QStringLiteral("mnuConsignApplyList"), [&](QWidget& w) { return find(w)->cmdApplySearch; },
        [&](QWidget& w) { return find(w)->cmdApplyPrint; }, [&](QWidget& w) { return find(w)->spdApplyList; },
        QStringLiteral("打印预览－委托申请清单"), QStringLiteral("cmbApplyTeamII"), {}, [&](frmFlexPrint& preview) {
            // The menu bar's menus drop down on the screen.
            QMenuBar* bar = preview.findChild<QMenuBar*>(QStringLiteral("menuBar"));
            ASSERT_NE(bar, nullptr);
            for (QAction* top : bar->actions()) {
                if (!top->isVisible() || !top->menu())
                    continue;
                ExpectMenuOnScreen(preview, *top->menu(), top->text(), [&] {
                    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(top).center());
                });
            }

            ExpectDialog(preview.menuSetup, QStringLiteral("dlgPrinterSetup"), QStringLiteral("打印设置"));
            ExpectDialog(preview.menuPage, QStringLiteral("dlgPageSetup"), QStringLiteral("页面设置"));
            ExpectDialog(preview.menuFields, QStringLiteral("frmFlexPrtCustom"), QStringLiteral("订单输出设置"),
                         [](QDialog& dialog) { dialog.close(); });

            // The grid's own menus, on a right press where the worker points.
            ui::Grid& grid = preview.grdOrder();
            ExpectMenuOnScreen(preview, *preview.mnuStyle, QStringLiteral("展现样式"), [&] {
                QTest::mouseClick(grid.viewport(), Qt::RightButton, Qt::NoModifier, CellPoint(grid, 3, 2));
            });
            ExpectDialog(preview.findChild<QAction*>(QStringLiteral("mnuStyleColor")), QStringLiteral("frmFlexPrtStyle"),
                         QStringLiteral("颜色"));
            ExpectDialog(preview.findChild<QAction*>(QStringLiteral("mnuStyleLines")), QStringLiteral("frmFlexPrtStyle"),
                         QStringLiteral("网格线"));
            // The window manager raises the preview over its font dialog (a
            // click on the preview's title): the dialog comes back in front.
            ExpectDialog(preview.findChild<QAction*>(QStringLiteral("mnuStyleFont")), QStringLiteral("dlgFont"),
                         QStringLiteral("字体"), [&](QDialog& font) {
                             ExpectBackAboveWhatIsRaised(font, preview);
                             font.reject();
                         });

            QHeaderView* titles = grid.horizontalHeader();
            ExpectMenuOnScreen(preview, *preview.mnuTable, QStringLiteral("表格操作"), [&] {
                QTest::mouseClick(titles->viewport(), Qt::RightButton, Qt::NoModifier,
                                  QPoint(titles->sectionViewportPosition(1) + 5, titles->height() / 2));
            });
            ExpectDialog(preview.mnuInsertMarc, QStringLiteral("frmFlexPrtNode"), QStringLiteral("Marc子字段"),
                         [](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });

            // The desktop's right click on the title box, as X delivers it.
            QLabel* title = preview.lblInfo(0);
            ExpectMenuOnScreen(preview, *preview.mnuText, QStringLiteral("文本操作"), [&] {
                QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(2, 2), title->mapToGlobal(QPoint(2, 2)));
                QApplication::sendEvent(title, &press);
            });
            ExpectDialog(preview.findChild<QAction*>(QStringLiteral("mnuTextFont")), QStringLiteral("dlgFont"),
                         QStringLiteral("字体"));
            ExpectDialog(preview.findChild<QAction*>(QStringLiteral("mnuTextColor")), QStringLiteral("dlgColor"),
                         QStringLiteral("颜色"));

            // The template: saved, then applied, without a box.
            preview.menuCustom1->trigger();
            preview.menuCustom2->trigger();

            // The pages as they will print, then printed.
            preview.menuPreview->trigger();
            EXPECT_TRUE(testsupport::WaitShowsItself(preview.vpOrder())) << "the pages are not on the screen";
            preview.menuPreview->trigger();
            EXPECT_TRUE(testsupport::WaitShowsItself(preview.grdOrder())) << "the list is not back on the screen";
            preview.menuPrint->trigger();
            EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("printed.pdf")))) << "nothing was printed";

            ExpectExport(preview.menuExp[0], QStringLiteral("保存到文本文件"), QStringLiteral("申请清单.txt"),
                         QStringLiteral("文件导出完毕！"));
            ExpectExport(preview.menuExp[1], QStringLiteral("保存到Access文件"), QStringLiteral("申请清单.mdb"),
                         QStringLiteral("数据导出完毕!"), [&] {
                             messages.queueModal(
                                 [](QDialog& dialog) {
                                     ExpectOnScreen(dialog, QStringLiteral("导出到"));
                                     auto& table = static_cast<frmExp2Table&>(dialog);
                                     table.optTable[0]->setChecked(true);
                                     table.txtTable->setText(QStringLiteral("申请清单"));
                                     table.cmdOK->click();
                                 },
                                 QStringLiteral("frmExp2Table"));
                         });
            ExpectExport(preview.menuExp[2], QStringLiteral("保存到Excel文件"), QStringLiteral("申请清单.xlsx"),
                         QStringLiteral("导出到Excel完成！"));
            ExpectExport(preview.menuExp[3], QStringLiteral("保存到html文件"), QStringLiteral("申请清单.html"),
                         QStringLiteral("文件导出完毕！"));
            ExpectExport(preview.menuExp[4], QStringLiteral("保存到xml文件"), QStringLiteral("申请清单.xml"),
                         QStringLiteral("文件导出完毕！"));
        });

    // The workbook opens: a whole package with its sheet.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-l"), folder.filePath(QStringLiteral("申请清单.xlsx"))});
    ASSERT_TRUE(unzip.waitForFinished(10000));
    EXPECT_EQ(unzip.exitCode(), 0);
    EXPECT_TRUE(unzip.readAllStandardOutput().contains("xl/worksheets/sheet1.xml"));
}

}  // namespace
