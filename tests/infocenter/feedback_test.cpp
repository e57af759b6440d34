/*
 * Tests the feedback manager window against a local scripted page server. The fixture swaps the
 * desktop handler for one that records every open request and reports success, and each test
 * writes the FEEDBACK section of the configuration file into its own client folder. A button click
 * is expected to hand the form's address to the desktop and to load the same address into the
 * browser pane, and the pane's fetch shows up in the server's request list. Other cases check that
 * a missing or non-http server does nothing, that a box appears only when neither the desktop nor
 * the pane showed the form, the pane's layout on resize, and loading by name.
 */
#include "infocenter/frmFeedbackManager.h"
#include "core/config.h"
#include "platform/ui/browserpane.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/desktop.h"
#include "platform/ui/forms.h"
#include "platform/ui/twips.h"
#include "tests/infocenter/clientfoldertest.h"
#include "tests/support/desktopopener.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

using infocentertest::Str;

// Every desktop request of a test lands in opened until the test clears it, and the handler that
// was in place before SetUp is kept in previousDesktop.
class FeedbackTest : public infocentertest::ClientFolderTest {
protected:
    void SetUp() override
    {
        ClientFolderTest::SetUp();
        // Returning true makes each open look successful to the window, so in the default setup no
        // failure box is ever expected.
        previousDesktop = ui::SetDesktopHandler([this](const ui::DesktopRequest& request) {
            opened.push_back(request);
            return true;
        });
        // Any target the server has no script for gets this page, whose plain text is FEEDBACK.
        // The button test checks the pane for that text.
        server.setFallback({.body = "<html><body>FEEDBACK</body></html>", .headers = {{"Content-Type", "text/html"}}});
    }
    void TearDown() override
    {
        // This runs before the base TearDown because the installed lambda captures this fixture;
        // leaving it in place would let a later test call into a destroyed object.
        ui::SetDesktopHandler(previousDesktop);
        ClientFolderTest::TearDown();
    }

    // The file goes to the client folder root, which SetUp made gstrPaths[0], and it replaces any
    // earlier file there.
    void configure(const QByteArray& ini) const { writeFile(u"vorlex.ini"_qs, ini); }

    // Shown at once, since the toolbar clicks and geometry checks act on a visible window; a null
    // owner gives a top-level window.
    frmFeedbackManager* open(QWidget* owner = nullptr)
    {
        auto* window = new frmFeedbackManager(owner);
        window->show();
        return window;
    }

    // Each recorded request must be an OpenUrl. A request of any other kind fails the calling
    // test, but its target still goes into the list.
    QStringList openedAddresses() const
    {
        QStringList addresses;
        for (const ui::DesktopRequest& request : opened) {
            EXPECT_EQ(request.kind, ui::DesktopRequest::Kind::OpenUrl);
            addresses << request.target;
        }
        return addresses;
    }

    ui::DesktopHandler previousDesktop;
    std::vector<ui::DesktopRequest> opened;
};

// For each key, one click must give exactly one desktop request and one server request for the
// same target, and the pane must end on that address showing the fallback body.
TEST_F(FeedbackTest, each_button_opens_its_page_of_the_feedback_server_in_the_desktop_and_the_pane)
{
    configure("[FEEDBACK]\r\nSERVER=" + server.url(QString()).toUtf8() + "\r\n");
    frmFeedbackManager* window = open();
    EXPECT_EQ(Str(window->windowTitle()), "反馈信息管理");
    // The pane is empty until a click.
    EXPECT_EQ(Str(window->wbBrowse->LocationURL()), "");
    EXPECT_EQ(Str(window->wbBrowse->View()->toPlainText()), "");

    struct Case {
        const char* key;
        const char* caption;
        const char* target;
    } cases[] = {
        {"Send", "填写反馈单", "/PlinketWebApp/ReportFeedback.aspx?mode=1&uid=SYS&uname=SYS"},
        {"View", "查看回复", "/PlinketWebApp/FeedbackList.aspx?mode=1&uid=SYS&uname=SYS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        opened.clear();
        // The server's request list grows across the loop, so the count is taken per case; the +1
        // check then shows that each click fetches exactly once.
        const std::size_t requests = server.requests().size();
        ui::CommandItem& button = window->tbToolbar->Item(QString::fromLatin1(c.key));
        EXPECT_EQ(Str(button.Caption()), c.caption);
        button.Click();
        const QString address = server.url(QString::fromLatin1(c.target));
        EXPECT_EQ(openedAddresses(), QStringList{address});
        EXPECT_EQ(window->wbBrowse->LocationURL(), address);
        ASSERT_EQ(server.requests().size(), requests + 1);
        EXPECT_EQ(server.requests().back().target, QByteArray(c.target));
        EXPECT_EQ(Str(window->wbBrowse->View()->toPlainText().trimmed()), "FEEDBACK");
    }
}

// Five configurations without a usable http server, each with a fresh window, followed by keys of
// no page on a valid server. Nothing may be opened and the pane's address must stay empty.
TEST_F(FeedbackTest, without_an_http_server_or_for_another_key_a_click_does_nothing)
{
    struct Case {
        const char* name;
        QByteArray ini;
    } cases[] = {
        {"no configuration file", {}},
        {"no section", "[HELP]\r\nSERVER=http://127.0.0.1:1\r\n"},
        {"an empty server", "[FEEDBACK]\r\nSERVER=\r\n"},
        {"a file address", "[FEEDBACK]\r\nSERVER=file:///etc\r\n"},
        {"no scheme", "[FEEDBACK]\r\nSERVER=127.0.0.1:8080\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file each round keeps one case's configuration from reaching the next. The
        // first case relies on this to have no file at all.
        QFile::remove(root.filePath(u"vorlex.ini"_qs));
        // Only the first case has a null ini, so only it runs with no configuration file.
        if (!c.ini.isNull())
            configure(c.ini);
        frmFeedbackManager* window = open();
        window->tbToolbar->Item(u"Send"_qs).Click();
        window->tbToolbar->Item(u"View"_qs).Click();
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(Str(window->wbBrowse->LocationURL()), "");
        // Closes this round's window so that the next round opens a new one.
        window->Unload();
    }
    // A key of no page, on a set server.
    configure("[FEEDBACK]\r\nSERVER=" + server.url(QString()).toUtf8() + "\r\n");
    frmFeedbackManager* window = open();
    // The handler is called directly with a separator key and with a lower-case "send". The
    // expectations below require that neither opens a page nor sends a request, so key matching is
    // exact.
    window->tbToolbar_ButtonClick(u"Line1"_qs);
    window->tbToolbar_ButtonClick(u"send"_qs);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(Str(window->wbBrowse->LocationURL()), "");
}

// Crosses the desktop result with whether the pane's fetch succeeds; a box is expected only when
// both fail.
TEST_F(FeedbackTest, a_form_neither_the_desktop_nor_the_pane_can_show_is_explained_to_the_worker)
{
    struct Case {
        const char* name;
        bool desktopOpens;
        bool serverAnswers;
        bool told;
    } cases[] = {
        {"both fail", false, false, true},
        {"the desktop shows it", true, false, false},
        {"the pane shows it", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool desktopOpens = c.desktopOpens;
        // This replaces the recorder for the rest of the test. TearDown still restores the handler
        // saved before SetUp.
        ui::SetDesktopHandler([desktopOpens](const ui::DesktopRequest&) { return desktopOpens; });
        // Port 1 refuses every connection.
        const QByteArray host = c.serverAnswers ? server.url(QString()).toUtf8() : QByteArray("http://127.0.0.1:1");
        configure("[FEEDBACK]\r\nSERVER=" + host + "\r\n");
        // Only boxes raised after this point count for this case.
        const std::size_t before = messages.messages().size();
        // The queued Ok answers the single expected box; cases that expect no box queue nothing.
        if (c.told)
            messages.queueAnswer(ui::MessageAnswer::Ok);
        frmFeedbackManager* window = open();
        window->tbToolbar->Item(u"Send"_qs).Click();
        if (c.told) {
            // Exactly one box, whose text starts with the fixed heading and also carries the
            // pane's non-empty LastError.
            ASSERT_EQ(messages.messages().size(), before + 1);
            const QString text = messages.messages().back().text;
            EXPECT_TRUE(text.startsWith(u"无法显示反馈页面！"_qs)) << Str(text);
            // The reason the pane met follows.
            EXPECT_FALSE(window->wbBrowse->LastError().isEmpty());
            EXPECT_TRUE(text.contains(window->wbBrowse->LastError())) << Str(text);
        } else {
            EXPECT_EQ(messages.messages().size(), before);
        }
        window->Unload();
    }
}

// The desktop's opener starts and then ends in failure (xdg-open with no
// browser behind it), while the pane still fetches the form or after it has
// answered: the form is explained as when no opener could be started, once
// both have answered, and nothing is said while the opener runs.
TEST_F(FeedbackTest, an_opener_that_ends_in_failure_counts_as_a_desktop_that_shows_nothing)
{
    // Crosses whether the pane's fetch succeeds with whether the failing opener ends during that
    // fetch or after the click returns.
    struct Case {
        const char* name;
        bool paneShows;
        bool openerEndsDuringFetch;
    } cases[] = {
        {"the pane shows nothing, the opener ends after it", false, false},
        {"the pane shows nothing, the opener ends while it fetches", false, true},
        {"the pane shows it, the opener ends after it", true, false},
        {"the pane shows it, the opener ends while it fetches", true, true},
    };
    // The form's path without its query, used to script a 404 for it when the pane must fail.
    const QByteArray form = "/PlinketWebApp/ReportFeedback.aspx";
    configure("[FEEDBACK]\r\nSERVER=" + server.url(QString()).toUtf8() + "\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::DesktopOpener opener(testsupport::DesktopOpener::Kind::FailsWhenLetGo);
        if (!c.paneShows)
            server.answer(form, {.status = 404, .reason = "Not Found"});
        // The opener's end is heard before the server answers the pane.
        QMetaObject::Connection duringFetch;
        // The hook fires when the server receives the pane's request. Ending the opener there and
        // waiting until that end is heard puts the opener's failure before the pane's answer.
        if (c.openerEndsDuringFetch)
            duringFetch = QObject::connect(&server, &testsupport::ScriptedHttpServer::requestReceived, [&] {
                opener.letGo();
                EXPECT_TRUE(opener.waitHeard()) << "the opener's end was never heard";
            });
        const std::size_t before = messages.messages().size();
        if (!c.paneShows)
            messages.queueAnswer(ui::MessageAnswer::Ok);
        frmFeedbackManager* window = open();
        window->tbToolbar->Item(u"Send"_qs).Click();
        // Disconnecting after the click keeps the hook from firing again in later cases; when no
        // connection was made, the empty connection is left as it is.
        QObject::disconnect(duringFetch);
        // While the opener still runs no box may appear, even if the pane already failed; only
        // after it ends is the outcome decided.
        if (!c.openerEndsDuringFetch) {
            EXPECT_EQ(messages.messages().size(), before) << "told while the opener runs";
            opener.letGo();
            ASSERT_TRUE(opener.waitHeard()) << "the opener's end was never heard";
        }
        // The desktop always receives the full form address, query included, whatever the pane's
        // outcome.
        EXPECT_EQ(opener.opened(), QStringList{server.url(u"/PlinketWebApp/ReportFeedback.aspx?mode=1&uid=SYS&uname=SYS"_qs)});
        // LastError is empty exactly when the pane showed the form.
        EXPECT_EQ(window->wbBrowse->LastError().isEmpty(), c.paneShows);
        if (c.paneShows) {
            EXPECT_EQ(messages.messages().size(), before);
        } else {
            ASSERT_EQ(messages.messages().size(), before + 1);
            // The box text is exact: the fixed heading, a newline, then the pane's LastError.
            EXPECT_EQ(Str(messages.messages().back().text), Str(u"无法显示反馈页面！\n"_qs + window->wbBrowse->LastError()));
        }
        window->Unload();
    }
}

// Checks the toolbar's keys and placement, then the pane's geometry in twips after resizes,
// including one too small for a non-negative height.
TEST_F(FeedbackTest, the_pane_follows_the_window_and_keeps_its_size_when_the_window_is_too_small)
{
    frmFeedbackManager* window = open();
    const QStringList keys = {u"Line1"_qs, u"Send"_qs, u"Line2"_qs, u"View"_qs};
    QStringList shown;
    for (const ui::CommandItem* item : window->tbToolbar->DisplayedBar()->Controls())
        shown << item->Key();
    EXPECT_EQ(shown, keys);
    EXPECT_EQ(window->tbToolbar->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(window->tbToolbar->width(), window->width());

    // The window is resized, and QTRY_COMPARE waits until the new size has actually arrived before
    // the geometry is read.
    window->resize(500, 400);
    QTRY_COMPARE(window->size(), QSize(500, 400));
    // The outer size less 90 and 720: the inner size and the frame, 120 and 405.
    const QRect expected = ui::TwipsRect(0, 330, 500 * 15 + 120 - 90, 400 * 15 + 405 - 720);
    EXPECT_EQ(window->wbBrowse->geometry(), expected);
    EXPECT_EQ(window->tbToolbar->width(), 500);

    // 20 pixels high: the pane would get a negative height, and stays.
    window->resize(300, 20);
    QTRY_COMPARE(window->size(), QSize(300, 20));
    // At 20 px the height would be 300 + 405 - 720 = -15 twips, so the pane keeps its earlier
    // geometry.
    EXPECT_EQ(window->wbBrowse->geometry(), expected);
    // 21 pixels: a height of 0 is a size again.
    window->resize(300, 21);
    QTRY_COMPARE(window->size(), QSize(300, 21));
    // At 21 px the height is 315 + 405 - 720 = 0, a valid size, so the pane takes the new width
    // and a zero height.
    EXPECT_EQ(window->wbBrowse->geometry(), ui::TwipsRect(0, 330, 300 * 15 + 120 - 90, 0));
}

TEST_F(FeedbackTest, it_is_known_by_name_opens_centred_on_its_owner_and_escape_closes_it)
{
    QWidget owner;
    owner.setGeometry(100, 80, 900, 700);
    owner.show();
    // Registration makes the name known to LoadFormByName; without it the lookup below would not
    // find the window.
    RegisterFeedbackManager();
    QWidget* window = ui::LoadFormByName(u"frmFeedbackManager"_qs, &owner);
    ASSERT_NE(qobject_cast<frmFeedbackManager*>(window), nullptr);
    window->show();
    // Centred before its first show; the frame it gets then may move its
    // centre by a few pixels.
    EXPECT_LE((window->geometry().center() - owner.geometry().center()).manhattanLength(), 12);
    EXPECT_GT(window->x(), owner.x());
    QTest::keyClick(window, Qt::Key_Escape);
    // Escape unloads the form, so it is no longer found by name.
    EXPECT_EQ(ui::FindLoadedForm(u"frmFeedbackManager"_qs), nullptr);
}

}  // namespace
