// The message centre on a real X server, as a new worker meets it: opened
// from the main window's tools menu with no InfoCenter folder, its check says
// that no channel is set; then with a channel pointed at a local server, a
// check lists the new messages unread, and the one clicked shows read once
// the read timer has ticked.

#include "core/config.h"
#include "infocenter/cHttpDownload.h"
#include "infocenter/frmNewsManager.h"
#include "platform/ui/busystrip.h"
#include "platform/ui/checklistview.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/twips.h"
#include "shell/frmMain.h"
#include "tests/display/demodesktop.h"
#include "tests/support/httpserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using displaytest::ExpectOnScreen;

class NewsOnScreen : public displaytest::DemoDesktop {};

using displaytest::Shot;

TEST_F(NewsOnScreen, a_new_worker_checks_without_a_channel_then_with_one_and_reads_a_new_message)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    // A new worker's client folder: no InfoCenter at all. The demo's folder
    // (its settings without a channel) comes back afterwards.
    const QString infoCenter = gstrPaths[0] + QStringLiteral("InfoCenter");
    QFile demoIni(infoCenter + QStringLiteral("/setting.ini"));
    ASSERT_TRUE(demoIni.open(QIODevice::ReadOnly));
    const QByteArray demoSettings = demoIni.readAll();
    demoIni.close();
    struct Restore {
        QString folder;
        QByteArray settings;
        ~Restore()
        {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder + QStringLiteral("/News"));
            QFile ini(folder + QStringLiteral("/setting.ini"));
            if (ini.open(QIODevice::WriteOnly))
                ini.write(settings);
        }
    } restore{infoCenter, demoSettings};
    ASSERT_TRUE(QDir(infoCenter).removeRecursively());

    Click(QStringLiteral("menu"), QStringLiteral("mnuToolNews"));
    auto* window = qobject_cast<frmNewsManager*>(WaitForForm(QStringLiteral("frmNewsManager")));
    ASSERT_NE(window, nullptr);
    ExpectOnScreen(*window, QStringLiteral("消息管理器"));
    EXPECT_EQ(window->size(), QSize(489, 306));
    EXPECT_LE(window->frameGeometry().width(), 1024);
    EXPECT_LE(window->frameGeometry().height(), 768);
    QWidget* focus = displaytest::ActivateAsWorker(*window);
    EXPECT_EQ(focus, window->lvTree) << (focus ? focus->objectName().toStdString() : std::string("nothing"));
    EXPECT_EQ(window->lvTree->Count(), 0);
    // Every control inside the window.
    for (QWidget* control : std::initializer_list<QWidget*>{window->lvTree, window->picInfo, window->txtNews,
                                                            window->tbStandard, window->imgCorner}) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_TRUE(window->rect().contains(control->geometry()));
    }
    Shot(*window, QStringLiteral("news-empty"));

    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QStringLiteral("没有设定消息频道！")});
    window->tbStandard->Item(QStringLiteral("Check")).Click();
    EXPECT_EQ(onScreen.boxesShown(), 1);
    EXPECT_FALSE(window->picProcess->isVisible());

    // A channel on a local server; the command reads the settings again.
    testsupport::ScriptedHttpServer server;
    ASSERT_TRUE(server.isListening());
    ASSERT_TRUE(QDir().mkpath(infoCenter));
    QFile ini(infoCenter + QStringLiteral("/setting.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[NewsChannel]\r\nCheckCycle=30\r\nTimeout=0\r\nLastNewsTime=2024-05-06 10:30\r\n[Channels]\r\nA1=" +
              server.url(QStringLiteral("/news/")).toUtf8() + "\r\n");
    ini.close();
    server.answer("/news/CheckLastNews.aspx",
                  {.body = QStringLiteral("<NewDataSet>"
                                          "<Table><NEWS_ID>M1</NEWS_ID><SUBJECT>本周六延长开馆时间</SUBJECT>"
                                          "<CONTENT>本周六开馆至晚上九点，欢迎读者前来借阅。</CONTENT><NEWS_TYPE>T</NEWS_TYPE>"
                                          "<ISSUE_TIME>2024-05-07 09:00</ISSUE_TIME><ISSUE_ORGNAME>澜汐图书馆流通部</ISSUE_ORGNAME></Table>"
                                          "<Table><NEWS_ID>M2</NEWS_ID><SUBJECT>新书到馆</SUBJECT>"
                                          "<CONTENT>新到中文图书三百种。</CONTENT><NEWS_TYPE>T</NEWS_TYPE>"
                                          "<ISSUE_TIME>2024-05-08 09:00</ISSUE_TIME><ISSUE_ORGNAME>采编部</ISSUE_ORGNAME></Table>"
                                          "</NewDataSet>")
                               .toUtf8()});
    Click(QStringLiteral("menu"), QStringLiteral("mnuToolNews"));
    ASSERT_EQ(WaitForForm(QStringLiteral("frmNewsManager")), window) << "the same window comes forward";
    window->tbStandard->Item(QStringLiteral("Check")).Click();
    EXPECT_TRUE(window->picProcess->isVisible());
    Shot(*window, QStringLiteral("news-checking"));
    QDeadlineTimer deadline(60000);
    while ((window->m_CheckNews->StillExecuting() || window->picProcess->isVisible()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(window->lvTree->Count(), 2);
    EXPECT_EQ(window->lvTree->SmallIcon(1).toStdString(), "UnReaded");
    EXPECT_EQ(window->lvTree->SmallIcon(2).toStdString(), "UnReaded");
    EXPECT_FALSE(window->picProcess->isVisible());
    // The message the list highlights, the last to come, is the one shown.
    EXPECT_EQ(window->lvTree->SelectedIndex(), 2);
    EXPECT_EQ(window->lblSubject->text().toStdString(), "新书到馆");
    EXPECT_EQ(window->txtNews->toPlainText().toStdString(), "新到中文图书三百种。");
    Shot(*window, QStringLiteral("news-checked"));

    // The worker clicks the first message; two seconds later it shows read.
    QTest::mouseClick(window->lvTree->viewport(), Qt::LeftButton, {},
                      window->lvTree->ItemRect(1).center() + QPoint(20, 0));
    EXPECT_EQ(window->txtNews->toPlainText().toStdString(), "本周六开馆至晚上九点，欢迎读者前来借阅。");
    ASSERT_TRUE(window->tmReaded->isActive());
    emit window->tmReaded->timeout({});
    EXPECT_EQ(window->lvTree->SmallIcon(1).toStdString(), "Readed");
    EXPECT_EQ(window->lvTree->SmallIcon(2).toStdString(), "UnReaded");
    Shot(*window, QStringLiteral("news-read"));

    // Escape closes it.
    const QPointer<QWidget> guard(window);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(displaytest::WaitGone(guard));
}

}  // namespace
