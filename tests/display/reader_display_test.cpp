// The reader information window on a real X server, opened from the main
// window's menu as a worker opens it: its caption, the focus in the query
// box, the combo's keys, the card, five list rows and ten rows of the tab
// area in view, a reader with a union card found by its id.

#include "platform/db/connection.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/grid.h"
#include "platform/ui/tabstrip.h"
#include "readers/frmRedrInfo.h"
#include "shell/currentreader.h"
#include "shell/frmMain.h"
#include "tests/display/demodesktop.h"
#include "tests/support/str.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testsupport::Str;

class ReaderWindowOnScreen : public displaytest::DemoDesktop {};

TEST_F(ReaderWindowOnScreen, the_window_opens_from_the_menu_and_shows_a_union_card_reader)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    gstrCurCertId.clear();
    Click(QStringLiteral("menu"), QStringLiteral("mnuStatReader"));
    auto* window = qobject_cast<frmRedrInfo*>(WaitForForm(QStringLiteral("frmRedrInfo")));
    ASSERT_NE(window, nullptr);
    displaytest::ExpectOnScreen(*window, QStringLiteral("读者信息查询"));
    QWidget* focus = displaytest::ActivateAsWorker(*window);
    EXPECT_EQ(focus ? Str(focus->objectName()) : std::string("nothing"), "txtQuery");

    QStringList keys;
    for (int i = 0; i < window->cboQuery->count(); ++i)
        keys << window->cboQuery->itemText(i);
    EXPECT_EQ(keys, QStringList({"条码号", "证件号", "身份证号", "姓名", "其他编号"}));

    // The whole window lies on a 1024 by 768 screen, and its parts in it.
    const QRect screen = window->screen()->geometry();
    EXPECT_TRUE(screen.contains(window->frameGeometry())) << "the window leaves the screen";
    for (QWidget* part : {static_cast<QWidget*>(window->picInfo), static_cast<QWidget*>(window->picList),
                          static_cast<QWidget*>(window->picOtherInfo)}) {
        EXPECT_TRUE(window->rect().contains(part->geometry())) << Str(part->objectName()) << " is cut off";
    }
    EXPECT_LE(window->tbStandard->geometry().bottom(), window->picInfo->geometry().top())
        << "the command bar covers the card";
    // Five reader rows under the list's titles, ten page rows under the tabs.
    const int rowPixels = window->vsRedrInfo->rowHeight(0);
    EXPECT_GE(window->vsRedrInfo->viewport()->height(), 5 * rowPixels) << "fewer than five list rows show";
    EXPECT_GE(window->vsInfo->height(), 11 * window->vsInfo->verticalHeader()->defaultSectionSize())
        << "fewer than ten tab rows show";
    // The card's labels are whole in their columns.
    const QFontMetrics labels(window->vsRedr->font());
    for (int col : {1, 4, 7}) {
        for (int row : {1, 3, 5}) {
            const QString label = window->vsRedr->TextMatrix(row, col);
            EXPECT_LE(labels.horizontalAdvance(label), window->vsRedr->columnWidth(col)) << Str(label) << " is cut";
        }
    }

    const QString unionReader = DemoValue(QStringLiteral(
        "SELECT reader.cert_id FROM reader, reader_cert, reader_type, lend_grd WHERE reader.code02 LIKE '%-' "
        "AND reader_cert.cert_id = reader.cert_id AND reader_type.redr_type_code = reader.redr_type_code "
        "AND lend_grd.lend_grd = reader.lend_grd ORDER BY reader.cert_id"));
    window->cboQuery->setCurrentIndex(1);
    QTest::keyClicks(window->txtQuery, unionReader.toLower());
    QTest::keyClick(window->txtQuery, Qt::Key_Return);
    EXPECT_EQ(window->vsRedr->TextMatrix(3, 2), unionReader);
    EXPECT_TRUE(window->tbStandard->Item(QStringLiteral("General")).Enabled());
    EXPECT_EQ(Str(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString()), "txtQuery");
    QTest::qWait(50);
    displaytest::SaveShot(*window, QStringLiteral("读者信息查询 union card reader"));

    // Escape closes it through its close path.
    QPointer<QWidget> shown(window);
    QTest::keyClick(window->txtQuery, Qt::Key_Escape);
    EXPECT_TRUE(displaytest::WaitGone(shown));
}

}  // namespace
