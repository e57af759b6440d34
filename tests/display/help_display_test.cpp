// The help viewer and the feedback window on a real X server. No command of
// the main window opens them: each is opened by its name, as a later command
// will, over the main window of the demo client, whose folder gets a help
// book for the test and, in its configuration file, the help and feedback
// servers on a local page server.

#include "core/config.h"
#include "infocenter/frmFeedbackManager.h"
#include "infocenter/frmHelp.h"
#include "platform/ui/browserpane.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/desktop.h"
#include "platform/ui/forms.h"
#include "platform/ui/tabstrip.h"
#include "platform/ui/treeview.h"
#include "shell/frmMain.h"
#include "tests/display/demodesktop.h"
#include "tests/support/httpserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

using displaytest::ExpectOnScreen;

// Fixture over the demo desktop with a scripted page server that answers any unmatched request
// with a help start page; prepareClientFolder points the client's configuration at that server,
// and the Restore member undoes those file changes when the fixture is destroyed.
class HelpOnScreen : public displaytest::DemoDesktop {
protected:
    void SetUp() override
    {
        DemoDesktop::SetUp();
        // The server must be listening before its address is written into the configuration file,
        // and the fallback serves every path, so the viewer's start page at /index.php receives
        // this welcome page.
        ASSERT_TRUE(server.isListening());
        server.setFallback({.body = QStringLiteral("<html><body><h2>澜汐帮助中心</h2><p>欢迎使用借阅转办帮助。</p></body></html>")
                                        .toUtf8(),
                            .headers = {{"Content-Type", "text/html; charset=utf-8"}}});
    }

    // The demo folder's configuration file with the two servers added, and
    // a help book; both put back by the guard.
    void prepareClientFolder()
    {
        const QString ini = clientFolder() + u'/' + QString::fromLatin1(kConfigurationFileName);
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The guard gets the path and the original bytes before anything is appended, so even if a
        // later assertion fails, its destructor writes the file back as it was.
        restore.ini = ini;
        restore.settings = file.readAll();
        file.close();
        ASSERT_TRUE(file.open(QIODevice::Append));
        // An empty path gives the server's base address; both sections get the same address, so
        // help and feedback requests reach the one scripted server.
        const QByteArray address = server.url(QString()).toUtf8();
        // The sections start after a line break, so they are not joined to a last line of the file
        // that has no newline.
        file.write("\r\n[HELP]\r\nSERVER=" + address + "\r\n[FEEDBACK]\r\nSERVER=" + address + "\r\n");
        file.close();

        // The help folder is recorded before it is created, so the guard removes it even if
        // creating the book fails.
        restore.help = clientFolder() + u"/help"_qs;
        const QString book = restore.help + u"/qzhelp.vorlex.zi4/guide"_qs;
        ASSERT_TRUE(QDir().mkpath(book));
        // The contents list four entries; apply.htm is the only page written, and it is the one
        // the first test clicks.
        write(book + u"/help_toc.xml"_qs,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<toc title=\"借阅转办使用指南\">\n"
              "<level1 name=\"入门\"/>\n<level2 name=\"转办申请\" href=\"apply.htm\"/>\n"
              "<level2 name=\"到书通知\" href=\"notice.htm\"/>\n<level1 name=\"常见问题\" href=\"faq.htm\"/>\n</toc>\n");
        write(book + u"/apply.htm"_qs,
              "<html><head><meta charset=\"utf-8\"></head><body><h2>转办申请</h2>"
              "<p>在借阅转办窗口输入读者证号，选择需要转办的图书，提交申请。</p></body></html>");
    }

    // A failed open records a fatal failure and returns from this helper only; the caller carries
    // on.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Pending layout and paint events are flushed, and then a synchronous repaint runs, so the
    // saved picture shows the window's current state.
    static void Shot(QWidget& window, const QString& name)
    {
        QCoreApplication::processEvents();
        window.repaint();
        displaytest::SaveShot(window, name);
    }

    // Runs when the fixture is torn down: it deletes the help folder and truncates the
    // configuration file back to its saved bytes, dropping the appended sections. An empty field
    // means prepareClientFolder stopped before that step, and that part is left alone.
    struct Restore {
        QString ini;
        QByteArray settings;
        QString help;
        ~Restore()
        {
            if (!help.isEmpty())
                QDir(help).removeRecursively();
            QFile file(ini);
            if (!ini.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(settings);
        }
    };

    // Members are destroyed in reverse order, so the restore guard runs before the server goes
    // away.
    testsupport::ScriptedHttpServer server;
    Restore restore;
};

TEST_F(HelpOnScreen, the_help_viewer_opened_by_name_shows_the_start_page_the_books_and_a_chosen_page)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    prepareClientFolder();
    // The form is loaded by its name, with the main window as its parent, because no menu command
    // opens it.
    QWidget* loaded = ui::LoadFormByName(QStringLiteral("frmHelp"), &main());
    auto* window = qobject_cast<frmHelp*>(loaded);
    ASSERT_NE(window, nullptr);
    // The module is set before the window is shown, and the caption checked next is expected to
    // carry that module's name.
    pages::Of<pages::HelpViewer>(window).SetModuleID(QStringLiteral("zi4"));
    window->show();
    ExpectOnScreen(*window, QStringLiteral("澜汐帮助【借阅转办】"));
    QWidget* focus = displaytest::ActivateAsWorker(*window);
    EXPECT_EQ(focus, window->tvHelp) << (focus ? focus->objectName().toStdString() : std::string("nothing"));
    // The start page is requested from the local server, and its fallback body is the text checked
    // on the next line.
    EXPECT_EQ(window->wbHelp->LocationURL(), server.url(QStringLiteral("/index.php")));
    EXPECT_TRUE(window->wbHelp->View()->toPlainText().contains(QStringLiteral("欢迎使用借阅转办帮助。")));
    EXPECT_EQ(window->tvHelp->NodeCount(), 5);
    // These two lie directly on the window, so their geometry is checked against the window's
    // rectangle.
    for (QWidget* control : std::initializer_list<QWidget*>{window->tbsHelp, window->imgCorner}) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_TRUE(window->rect().contains(control->geometry()));
    }
    // These are placed on picBack, so their parent-relative geometry is checked against picBack's
    // own rectangle.
    for (QWidget* control : std::initializer_list<QWidget*>{window->picHead, window->tvHelp, window->tbStandard,
                                                            window->picBrowse}) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_TRUE(window->picBack->rect().contains(control->geometry()));
    }
    Shot(*window, QStringLiteral("help-start"));

    // The worker opens the book and clicks a page.
    window->tvHelp->expandAll();
    const QList<QTreeWidgetItem*> pages =
        window->tvHelp->findItems(QStringLiteral("转办申请"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(pages.size(), 1);
    // expandAll must run first, because a collapsed second-level item has no visual rectangle to
    // click; the centre is in viewport coordinates.
    QTest::mouseClick(window->tvHelp->viewport(), Qt::LeftButton, {},
                      window->tvHelp->visualItemRect(pages[0]).center());
    EXPECT_TRUE(window->wbHelp->View()->toPlainText().contains(QStringLiteral("提交申请")));
    // Moving from the start page to a chosen page leaves a history, so Prev becomes enabled.
    EXPECT_TRUE(window->tbStandard->Item(QStringLiteral("Prev")).Enabled());
    Shot(*window, QStringLiteral("help-page"));

    // The contents hidden: the page takes the window.
    window->tbStandard->Item(QStringLiteral("Cata")).Click();
    EXPECT_FALSE(window->tvHelp->isVisible());
    Shot(*window, QStringLiteral("help-no-contents"));

    // The QPointer becomes null once the window is deleted, and WaitGone waits for that after
    // Escape closes it.
    const QPointer<QWidget> guard(window);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(displaytest::WaitGone(guard));
}

TEST_F(HelpOnScreen, the_feedback_window_opened_by_name_sends_its_pages_to_the_desktop_and_shows_them)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    prepareClientFolder();
    std::vector<ui::DesktopRequest> opened;
    // The handler records each request and returns true, as if the desktop had opened it; the
    // previous handler is kept so it can be put back after the click.
    const ui::DesktopHandler previous = ui::SetDesktopHandler([&](const ui::DesktopRequest& request) {
        opened.push_back(request);
        return true;
    });
    QWidget* loaded = ui::LoadFormByName(QStringLiteral("frmFeedbackManager"), &main());
    auto* window = qobject_cast<frmFeedbackManager*>(loaded);
    ASSERT_NE(window, nullptr);
    window->show();
    ExpectOnScreen(*window, QStringLiteral("反馈信息管理"));
    QWidget* focus = nullptr;
    focus = displaytest::ActivateAsWorker(*window);
    EXPECT_EQ(focus, window->wbBrowse->View()) << (focus ? focus->objectName().toStdString() : std::string("nothing"));
    // Before any command, the pane has loaded no address at all.
    EXPECT_EQ(window->wbBrowse->LocationURL().toStdString(), "");
    Shot(*window, QStringLiteral("feedback-empty"));

    window->tbToolbar->Item(QStringLiteral("View")).Click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].target, server.url(QStringLiteral("/PlinketWebApp/FeedbackList.aspx?mode=1&uid=SYS&uname=SYS")));
    // The pane loads the same address that was handed to the desktop.
    EXPECT_EQ(window->wbBrowse->LocationURL(), opened[0].target);
    Shot(*window, QStringLiteral("feedback-list"));
    ui::SetDesktopHandler(previous);

    const QPointer<QWidget> guard(window);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(displaytest::WaitGone(guard));
}

// A feedback form that neither the desktop's browser nor the pane can show
// is explained in a box on the screen, not left to standard error.
TEST_F(HelpOnScreen, a_feedback_form_nothing_can_show_is_explained_on_the_screen)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    prepareClientFolder();
    // A 503 fallback makes the pane's load fail as well, so neither the desktop nor the pane can
    // show the form.
    server.setFallback({.status = 503, .body = "busy"});
    // Returning false reports that the desktop could not open the request.
    const ui::DesktopHandler previous = ui::SetDesktopHandler([](const ui::DesktopRequest&) { return false; });
    auto* window = qobject_cast<frmFeedbackManager*>(ui::LoadFormByName(QStringLiteral("frmFeedbackManager"), &main()));
    ASSERT_NE(window, nullptr);
    window->show();
    ExpectOnScreen(*window, QStringLiteral("反馈信息管理"));
    displaytest::ActivateAsWorker(*window);
    const std::size_t before = messages.messages().size();
    // An Ok answer is queued so the expected message box closes without blocking the click.
    messages.queueAnswer(ui::MessageAnswer::Ok);
    window->tbToolbar->Item(QStringLiteral("Send")).Click();
    ui::SetDesktopHandler(previous);
    // Exactly one new message is expected; its text must name the failure and the 503 status.
    ASSERT_EQ(messages.messages().size(), before + 1);
    const QString text = messages.messages().back().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("无法显示反馈页面！"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("503"))) << text.toStdString();

    const QPointer<QWidget> guard(window);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(displaytest::WaitGone(guard));
}

// 帮助 → 最新更新 where no browser is set up: the worker reads on the screen
// that none could be started, and the address to open himself.
TEST_F(HelpOnScreen, the_latest_updates_with_no_browser_tell_the_worker_the_address)
{
    // prepareClientFolder is not called here, because this menu command is checked without the
    // help and feedback servers.
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    std::vector<ui::DesktopRequest> opened;
    const ui::DesktopHandler previous = ui::SetDesktopHandler([&](const ui::DesktopRequest& request) {
        opened.push_back(request);
        return false;
    });
    const std::size_t before = messages.messages().size();
    // boxesShown counts boxes actually drawn, which is separate from the recorded messages, so
    // both are compared against their earlier values.
    const int shown = onScreen.boxesShown();
    messages.queueAnswer(ui::MessageAnswer::Ok);
    Click(QStringLiteral("menu"), QStringLiteral("mnuLastUpdating"));
    ui::SetDesktopHandler(previous);
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_EQ(messages.messages().size(), before + 1);
    EXPECT_EQ(onScreen.boxesShown(), shown + 1);
    const QString text = messages.messages().back().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("无法启动浏览器"))) << text.toStdString();
    // The worker must be able to read the very address the desktop was asked to open.
    EXPECT_TRUE(text.contains(opened[0].target)) << text.toStdString();
}

}  // namespace
