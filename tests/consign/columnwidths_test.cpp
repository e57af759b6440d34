// The lists of the desk and the managers show their values whole in the font
// this machine draws: each column, as the window lays it out, holds a
// typical value of its kind (a date with its time, a call number, a reader
// id, a title) that the column held on Windows.

#include "consign/allocation/frmFindManage.h"
#include "consign/allocation/frmReturnManage.h"
#include "consign/desk/frmConsign.h"
#include "platform/ui/grid.h"
#include "tests/consign/deskreaderfixture.h"
#include "tests/support/columnroom.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using desktest::Str;

// The values as the demo library and the desk write them: the server's date
// and time run together, a call number of class and number, ten-digit
// reader ids, property numbers and barcodes.
const QString kDateTime = QStringLiteral("2026-12-1305:59:15");
const QString kDate = QStringLiteral("2026-12-20");
const QString kLongCallNo = QStringLiteral("TP391.41/1234");
const QString kShortCallNo = QStringLiteral("TP311.5/123");
const QString kReaderId = QStringLiteral("2023000001");
const QString kPropNo = QStringLiteral("0000001234");
const QString kBarcode = QStringLiteral("C000001234");
const QString kTitle = QStringLiteral("数据库系统概论");

struct Column {
    const char* window;
    const char* grid;
    const char16_t* title;
    QString value;
};

class ListColumns : public desktest::DeskReaderFixture {
public:
    ui::Grid* grid(const QString& window, const QString& name)
    {
        QWidget* top = nullptr;
        if (window == QLatin1String("frmConsign")) {
            top = &openDesk(QStringLiteral("Apply"));
        } else if (window == QLatin1String("frmFindManage")) {
            if (!manager) {
                manager = new frmFindManage;
                manager->show();
            }
            top = manager;
        } else {
            if (!returns) {
                returns = new frmReturnManage;
                returns->show();
            }
            top = returns;
        }
        return top->findChild<ui::Grid*>(name);
    }

    QPointer<frmFindManage> manager;
    QPointer<frmReturnManage> returns;
};

int columnTitled(const ui::Grid& grid, const QString& title)
{
    for (int col = 1; col < grid.Cols(); ++col) {
        if (grid.TextMatrix(0, col) == title)
            return col;
    }
    return -1;
}

TEST_F(ListColumns, each_column_holds_whole_the_value_of_its_kind_that_it_held_on_windows)
{
    const Column columns[] = {
        // The desk's own requests of the reader, the title's loans, the loans
        // at lending, the returns and the reader's violations.
        {"frmConsign", "spdApplyList", u"索书号", kLongCallNo},
        {"frmConsign", "spdApplyList", u"委托日期", kDateTime},
        {"frmConsign", "spdApplyList", u"委托截止日期", kDate},
        {"frmConsign", "spdLendDetail", u"财产号", kPropNo},
        {"frmConsign", "spdLendDetail", u"借出时间", kDateTime},
        {"frmConsign", "spdLendDetail", u"应还时间", kDateTime},
        {"frmConsign", "spdLendBook", u"条码号", kBarcode},
        {"frmConsign", "spdLendBook", u"索书号", kLongCallNo},
        {"frmConsign", "spdLendBook", u"借出时间", kDateTime},
        {"frmConsign", "spdLendBook", u"应还时间", kDateTime},
        {"frmConsign", "spdReturnBook", u"索书号", kLongCallNo},
        {"frmConsign", "spdReturnBook", u"借出时间", kDateTime},
        {"frmConsign", "spdVolt", u"处罚日期", kDateTime},
        {"frmConsign", "spdVolt", u"财产号", kPropNo},
        {"frmConsign", "spdVolt", u"交款时间", kDateTime},
        {"frmConsign", "spdVolt", u"停借截至日期", kDate},
        // The arrival manager.
        {"frmFindManage", "spdBook", u"索书号", kShortCallNo},
        {"frmFindManage", "spdBook", u"财产号", kPropNo},
        {"frmFindManage", "spdBook", u"题名", kTitle},
        {"frmFindManage", "spdBook", u"证件号", kReaderId},
        {"frmFindManage", "spdBook", u"委托到书日期", kDateTime},
        {"frmFindManage", "spdBook", u"到书通知日期", kDateTime},
        {"frmFindManage", "spdBook", u"保留截至日期", kDate},
        // The return check.
        {"frmReturnManage", "spdCheck", u"索书号", kLongCallNo},
        {"frmReturnManage", "spdCheck", u"财产号", kPropNo},
        {"frmReturnManage", "spdCheck", u"题名", kTitle},
        {"frmReturnManage", "spdReturnList", u"索书号", kLongCallNo},
        {"frmReturnManage", "spdCheckList", u"索书号", kLongCallNo},
    };
    for (const Column& c : columns) {
        const QString title = QString::fromUtf16(c.title);
        SCOPED_TRACE(std::string(c.window) + " " + c.grid + " " + Str(title) + ": " + Str(c.value));
        ui::Grid* list = grid(QString::fromLatin1(c.window), QString::fromLatin1(c.grid));
        ASSERT_NE(list, nullptr);
        const int col = columnTitled(*list, title);
        ASSERT_GT(col, 0) << "no such column";
        // A fair case: the column's width in characters showed the value
        // whole on Windows.
        EXPECT_TRUE(testsupport::ShowedWholeOnWindows(list->font(), c.value, list->ColWidthChars(col)))
            << list->ColWidthChars(col) << " characters did not show it on Windows either";
        EXPECT_GE(testsupport::ColumnPixels(*list, col), testsupport::PixelsToShowWhole(list->font(), c.value))
            << "the value is cut";
    }
}

}  // namespace
