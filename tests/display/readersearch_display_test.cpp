// The reader search window on a real X server, opened from the reader
// information window's 查询 with an empty box as a worker opens it: its
// caption, the focus in the condition grid, the check boxes of the result
// spread in column 1 and the hit count beside 共命中读者; the import format
// dialog of its text-file mode; and the window opened preset with 姓名 and 张.

#include "platform/ui/commandbar.h"
#include "platform/ui/grid.h"
#include "readers/frmRedrInfo.h"
#include "readers/frmRedrSearch.h"
#include "shell/currentreader.h"
#include "shell/frmMain.h"
#include "tests/display/demodesktop.h"
#include "tests/display/onscreen.h"
#include "tests/support/str.h"
#include "tests/support/xdisplay.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testsupport::Str;

class ReaderSearchOnScreen : public displaytest::DemoDesktop {};

TEST_F(ReaderSearchOnScreen, the_search_window_and_its_format_dialog_show_whole)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    gstrCurCertId.clear();
    Click(QStringLiteral("menu"), QStringLiteral("mnuStatReader"));
    auto* info = qobject_cast<frmRedrInfo*>(WaitForForm(QStringLiteral("frmRedrInfo")));
    ASSERT_NE(info, nullptr);
    info->cboQuery->setCurrentIndex(3);

    bool searched = false;
    messages.queueModal(
        [&](QDialog& dialog) {
            auto& search = dynamic_cast<frmRedrSearch&>(dialog);
            displaytest::ExpectOnScreen(search, QStringLiteral("读者通用查询"));
            QWidget* focus = displaytest::ActivateAsWorker(search);
            // The grid or its cell editor: the worker's keys go to the grid.
            EXPECT_TRUE(focus && (focus == search.spdRedrQuery || search.spdRedrQuery->isAncestorOf(focus)))
                << (focus ? Str(focus->objectName()) : std::string("nothing"));
            EXPECT_TRUE(search.screen()->geometry().contains(search.frameGeometry())) << "the window leaves the screen";
            QWidget* const parts[] = {search.fraSel,  search.spdRedrQuery, search.spdQueryResult,
                                      search.cmdOK,   search.cmdExit,      search.lblQueryResult};
            for (QWidget* part : parts) {
                EXPECT_TRUE(search.rect().contains(part->geometry())) << Str(part->objectName()) << " is cut off";
            }
            for (QRadioButton* option : search.optSel)
                EXPECT_GE(option->width(), option->sizeHint().width()) << Str(option->text()) << " is cut";
            // Enter in the grid runs the query.
            search.spdRedrQuery->SetTextMatrix(3, 1, QStringLiteral("张"));
            search.spdRedrQuery->SetActiveCell(3, 1);
            QTest::keyClick(search.spdRedrQuery, Qt::Key_Return);
            EXPECT_GT(search.spdQueryResult->MaxRows(), 0);
            EXPECT_EQ(search.spdQueryResult->CellType(1, 1), ui::GridCellType::CheckBox);
            EXPECT_EQ(search.lblQueryResult->text(), QString::number(search.spdQueryResult->MaxRows()));
            EXPECT_GT(search.lblQueryResult->x(), search.Label1->geometry().right());
            QTest::qWait(50);
            displaytest::SaveShot(search, QStringLiteral("读者通用查询 张"));

            // The text-file mode's format dialog: Escape is its cancel.
            search.optSel[5]->click();
            messages.queueModal(
                [&](QDialog& format) {
                    displaytest::ExpectOnScreen(format, QStringLiteral("数据导入格式选择"));
                    displaytest::ActivateAsWorker(format);
                    QTest::qWait(50);
                    displaytest::SaveShot(format, QStringLiteral("数据导入格式选择"));
                    QTest::keyClick(&format, Qt::Key_Escape);
                },
                QStringLiteral("frmDataType"));
            search.cmdFile->click();
            EXPECT_EQ(search.spdQueryResult->MaxRows(), 0);
            searched = true;
            // Escape is 取消(&C).
            QTest::keyClick(&search, Qt::Key_Escape);
        },
        QStringLiteral("frmRedrSearch"));
    info->tbStandard->Item(QStringLiteral("Search")).Click();
    EXPECT_TRUE(searched);
    ASSERT_FALSE(messages.dialogs().empty());
    EXPECT_FALSE(messages.dialogs().back().closedByAnswerer) << "Escape left it in its loop";

    // Opened preset with 姓名 and 张: the readers whose name begins with 张.
    frmRedrSearch& search = RedrSearchForm(info);
    LIB_UnloadForm(&search);
    frmRedrSearch& preset = RedrSearchForm(info);
    preset.idxCbo = 3;
    preset.txtCbo = QStringLiteral("张");
    messages.queueModal(
        [&](QDialog& dialog) {
            auto& shown = dynamic_cast<frmRedrSearch&>(dialog);
            displaytest::ExpectOnScreen(shown, QStringLiteral("读者通用查询"));
            EXPECT_GT(shown.spdQueryResult->MaxRows(), 0);
            for (int row = 1; row <= shown.spdQueryResult->MaxRows(); ++row)
                EXPECT_TRUE(shown.spdQueryResult->TextMatrix(row, 4).startsWith(u'张'));
            QTest::qWait(50);
            displaytest::SaveShot(shown, QStringLiteral("读者通用查询 preset"));
            shown.cmdExit->click();
        },
        QStringLiteral("frmRedrSearch"));
    preset.ShowModal();
    LIB_UnloadForm(info);
}

// The text-file mode's frame lies over the range inputs and their labels:
// the screen shows the frame as it paints itself, nothing of them through it.
TEST_F(ReaderSearchOnScreen, the_text_file_frame_hides_the_range_inputs_under_it)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    gstrCurCertId.clear();
    Click(QStringLiteral("menu"), QStringLiteral("mnuStatReader"));
    auto* info = qobject_cast<frmRedrInfo*>(WaitForForm(QStringLiteral("frmRedrInfo")));
    ASSERT_NE(info, nullptr);
    bool looked = false;
    messages.queueModal(
        [&](QDialog& dialog) {
            auto& search = dynamic_cast<frmRedrSearch&>(dialog);
            displaytest::ExpectOnScreen(search, QStringLiteral("读者通用查询"));
            displaytest::ActivateAsWorker(search);
            search.optSel[5]->click();
            ASSERT_TRUE(search.txtFromDate->isVisible());
            EXPECT_TRUE(testsupport::WaitShowsItself(*search.fraSelOut, 0.99))
                << "the range inputs or their labels show through the text-file frame";
            displaytest::SaveShot(search, QStringLiteral("读者通用查询 外部文本文件"));
            looked = true;
            search.cmdExit->click();
        },
        QStringLiteral("frmRedrSearch"));
    info->tbStandard->Item(QStringLiteral("Search")).Click();
    EXPECT_TRUE(looked);
    LIB_UnloadForm(info);
}

}  // namespace
