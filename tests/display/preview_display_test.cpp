// The print preview on a real X server: the window every list prints
// through must be on the screen, maximised, with the list it was handed.

#include "platform/ui/grid.h"
#include "print/frmFlexPrint.h"
#include "print/printdata.h"
#include "tests/support/windowtest.h"
#include "tests/support/xdisplay.h"

#include <QDialog>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

void HandOver(int rows, int cols)
{
    gvarPrintData.ReDim(rows, cols);
    glngPrintRows = rows;
    glngPrintCols = cols;
    for (int j = 1; j <= cols; ++j)
        gvarPrintData(0, j) = QStringLiteral("列%1").arg(j);
    for (int i = 1; i <= rows; ++i) {
        gvarPrintData(i, 0) = 1000 + i;
        for (int j = 1; j <= cols; ++j)
            gvarPrintData(i, j) = QStringLiteral("第%1行%2").arg(i).arg(j);
    }
}

class PreviewOnScreen : public testsupport::WindowTest {};

TEST_F(PreviewOnScreen, the_preview_is_mapped_maximised_and_shows_the_handed_over_rows)
{
    ASSERT_TRUE(testsupport::OnXServer());
    HandOver(30, 5);
    auto* preview = new frmFlexPrint;
    preview->m_iSimplePrint = 1;
    preview->m_strApp = QStringLiteral("委托申请清单");
    preview->lblInfo(0)->setText(QStringLiteral("委托申请清单"));
    bool checked = false;
    messages.queueModal([&](QDialog& window) {
        ASSERT_TRUE(testsupport::WaitViewable(window)) << "the preview was never mapped";
        const testsupport::XWindowState state = testsupport::XStateOf(window);
        EXPECT_EQ(state.title.toStdString(), "打印预览－委托申请清单");
        EXPECT_GT(state.rootGeometry.width(), testsupport::ScreenRect().width() / 2);
        EXPECT_GT(state.rootGeometry.height(), testsupport::ScreenRect().height() / 2);
        EXPECT_TRUE(testsupport::WaitDrawn(window));
        EXPECT_EQ(preview->grdOrder().Rows(), 32);
        EXPECT_EQ(preview->grdOrder().TextMatrix(2, 1).toStdString(), "第1行1");
        checked = true;
        window.close();
    });
    preview->ShowModal();
    EXPECT_TRUE(checked);
}

}  // namespace

