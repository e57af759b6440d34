// The union card window on a real X server, opened with 通用证 from the
// reader information window for a union card reader while a local union
// service answers: its caption and size, the focus in the first box, the
// captions whole on the detail page, the four pages, an overdue loan in red,
// and Escape closing it.

#include "core/readersettings.h"
#include "platform/ui/colors.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/grid.h"
#include "platform/ui/tabstrip.h"
#include "platform/ui/twips.h"
#include "readers/frmGeneralInfo.h"
#include "readers/frmRedrInfo.h"
#include "db/fixturebuilder.h"
#include "shell/currentreader.h"
#include "shell/frmMain.h"
#include "tests/display/demodesktop.h"
#include "tests/support/httpserver.h"
#include "tests/support/str.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testsupport::Str;

// F joins the fields of one record, R joins the records of a list, and G ends a reply; the
// scripted union service answers in this framing.
const QString F(1, QChar(0x1F));
const QString R(1, QChar(0x1E));
const QString G(1, QChar(0x1D));

// TearDown clears gstrGeneralUrl before the desktop's own teardown, so the scripted server's
// address does not outlive the test.
class UnionCardOnScreen : public displaytest::DemoDesktop {
protected:
    void TearDown() override
    {
        gstrGeneralUrl.clear();
        DemoDesktop::TearDown();
    }
    // The three answers for redrsearch.php are queued in turn; the checks below expect the first
    // on the loan grid and the third on the fine grid.
    testsupport::ScriptedHttpServer server;
};

QByteArray listReply(const QStringList& records)
{
    // Example: two records give "2", F, "ok", F, the first record, R, the second record, G,
    // encoded as UTF-8.
    return (QString::number(records.size()) + F + QStringLiteral("ok") + F + records.join(R) + G).toUtf8();
}

TEST_F(UnionCardOnScreen, the_union_window_shows_its_four_pages_whole)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    // No reader is current until the search below picks one.
    gstrCurCertId.clear();
    library().AddReader({.certId = "UNION01", .name = "通用读者", .code02 = "U7701-"});
    // Points the union window at the scripted server; TearDown clears it again.
    gstrGeneralUrl = server.url(QString());
    // Both dates come from the desktop's fixed today, so the loan due yesterday is overdue and the
    // one due today is not.
    const QString dueToday = DemoDesktop::today().toString(QStringLiteral("yyyy-MM-dd"));
    const QString yesterday = DemoDesktop::today().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    // The boxes take the fields after the count and status. Field 4, the name, shows in
    // txtGeneral[2], and field 18 shows in txtGeneral[16], where it must appear masked as ******.
    QStringList detail = {"1", "ok", "U7701", "LX01", "王通用", "", "", "澜汐大学物理学院", "", "", "", "", "", "",
                          "wang@example.edu", "128", "12", "3.50", "secret", "联合借阅读者，可在成员馆借书",
                          "2024-09-01", "", "100.00", "1", "UB7701", "2024-09-01", "2028-07-01", "1", "管理员"};
    // The detail reply is a single record ended by G, without the list's count prefix.
    server.answer("/general/certsearch.php", {.body = (detail.join(F) + G).toUtf8()});
    // Each loan has fifteen fields, and the due date is the thirteenth.
    auto loan = [](const QString& id, const QString& due) {
        return QStringList{id, "U7701", "LX02", "东区借书处", "M1", "数据结构与算法分析（第二版）", "严蔚敏",
                           "清华大学出版社", "2019", "TP311.12/Y2", "0007", "2026-10-01 10:00:00", due, "", "0"}
            .join(F);
    };
    // B0001, due yesterday, must be drawn red in row 1; B0002, due today, must be black in row 2.
    server.answer("/general/redrsearch.php", {.body = listReply({loan("B0001", yesterday), loan("B0002", dueToday)})});
    server.answer("/general/redrsearch.php",
                  {.body = listReply({QStringList{"B0003", "U7701", "LX02", "东区借书处", "M2", "红楼梦", "曹雪芹",
                                                  "人民文学出版社", "1982", "I242.4/C2", "0007",
                                                  "2025-01-02 09:00:00", "0008", "2025-02-01 16:00:00"}
                                          .join(F)})});
    // A debt marked 超期 is expected red in the first row of spdDebt.
    server.answer("/general/redrsearch.php",
                  {.body = listReply({QStringList{"B0004", "U7701", "LX02", "东区借书处", "M3", "线性代数", "同济大学",
                                                  "高等教育出版社", "2014", "O151.2/T1", "1.20", "0", "超期",
                                                  "2026-03-01", "0007", "0", ""}
                                          .join(F)})});

    Click(QStringLiteral("menu"), QStringLiteral("mnuStatReader"));
    auto* info = qobject_cast<frmRedrInfo*>(WaitForForm(QStringLiteral("frmRedrInfo")));
    ASSERT_NE(info, nullptr);
    info->cboQuery->setCurrentIndex(1);
    QTest::keyClicks(info->txtQuery, QStringLiteral("UNION01"));
    QTest::keyClick(info->txtQuery, Qt::Key_Return);
    // The General button must be enabled for this reader, or the click below would open nothing.
    ASSERT_TRUE(info->tbStandard->Item(QStringLiteral("General")).Enabled());

    bool shown = false;
    // Click blocks in the dialog's modal loop, so every check runs in this callback, which is
    // queued before the click.
    messages.queueModal(
        [&](QDialog& dialog) {
            auto& window = dynamic_cast<frmGeneralInfo&>(dialog);
            shown = true;
            displaytest::ExpectOnScreen(window, QStringLiteral("通用证信息"));
            // A null focus is reported as "nothing", so a failure still names what was found.
            QWidget* focus = displaytest::ActivateAsWorker(window);
            EXPECT_EQ(focus ? Str(focus->objectName()) : std::string("nothing"), "txtGeneral0");
            // The expected size is 9300 by 4500 twips, converted through ui::TwipsSize.
            EXPECT_EQ(window.size(), ui::TwipsSize(9300, 4500));
            EXPECT_TRUE(window.screen()->geometry().contains(window.frameGeometry()));
            EXPECT_EQ(Str(window.txtGeneral[2]->text()), "王通用");
            EXPECT_EQ(Str(window.txtGeneral[16]->text()), "******");
            QGroupBox& page = *window.fraInfo[0];
            // Each caption on the detail page must be at least as wide as its size hint, so no
            // text is clipped, and it must lie inside the page.
            for (QLabel* caption : page.findChildren<QLabel*>()) {
                EXPECT_GE(caption->width(), caption->sizeHint().width()) << Str(caption->text()) << " is cut";
                EXPECT_TRUE(page.contentsRect().contains(caption->geometry())) << Str(caption->text());
            }
            for (QLineEdit* box : window.txtGeneral) {
                // Boxes hidden on this page are skipped; only the visible ones must fit inside it.
                if (box->isVisibleTo(&page)) {
                    EXPECT_TRUE(page.contentsRect().contains(box->geometry())) << Str(box->objectName());
                }
            }
            EXPECT_TRUE(window.rect().contains(page.geometry()));
            // The short wait lets the page paint before the shot is taken.
            QTest::qWait(50);
            displaytest::SaveShot(window, QStringLiteral("通用证信息 详细信息"));
            const char* shots[] = {"借阅信息", "借阅历史", "超期罚款"};
            // Tabs 2 to 4 take their names from shots[0] to shots[2].
            for (int tab = 2; tab <= 4; ++tab) {
                window.tabGeneral->Select(tab);
                QTest::qWait(50);
                displaytest::SaveShot(window, QStringLiteral("通用证信息 %1").arg(QString::fromUtf8(shots[tab - 2])));
            }
            EXPECT_EQ(window.spdLend->MaxRows(), 2);
            EXPECT_EQ(window.spdLend->CellForeColor(1, 1), ui::vbRed);
            EXPECT_EQ(window.spdLend->CellForeColor(2, 1), ui::vbBlack);
            EXPECT_EQ(window.spdDebt->CellForeColor(1, 1), ui::vbRed);
            // Escape must close the window by itself.
            QTest::keyClick(&window, Qt::Key_Escape);
        },
        QStringLiteral("frmGeneralInfo"));
    info->tbStandard->Item(QStringLiteral("General")).Click();
    EXPECT_TRUE(shown);
    ASSERT_FALSE(messages.dialogs().empty());
    // closedByAnswerer being false means Escape ended the loop, not the harness.
    EXPECT_FALSE(messages.dialogs().back().closedByAnswerer) << "Escape left it in its loop";
    LIB_UnloadForm(info);
}

}  // namespace
