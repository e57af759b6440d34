#include "platform/ui/browserpane.h"
#include "platform/ui/printer.h"
#include "tests/support/httpserver.h"
#include "tests/support/pdftools.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

using ui::BrowserPane;

std::string Str(const QString& text)
{
    return text.toStdString();
}

class BrowserPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(server.isListening());
        pane = new BrowserPane(&window);
    }

    QString write(const QString& relative, const QByteArray& bytes) const
    {
        const QString path = folder.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QString shown() const { return pane->View()->toPlainText(); }

    QTemporaryDir folder;
    testsupport::ScriptedHttpServer server;
    QWidget window;
    BrowserPane* pane = nullptr;
};

TEST_F(BrowserPaneTest, addresses_of_each_kind_open_as_the_control_opened_them)
{
    const QString page = write(u"News/N1/index.htm"_qs, "<html><body><p>本馆<b>通知</b></p></body></html>");
    const QString note = write(u"note.txt"_qs, "plain <b>text</b>");
    server.answer("/page.aspx", {.body = "<html><body><h1>频道消息</h1></body></html>"});
    const QString root = folder.path();
    struct Case {
        QString address;
        bool opened;
        QString text;  // shown afterwards
    } const cases[] = {
        {server.url(u"/page.aspx"_qs), true, u"频道消息"_qs},
        {page, true, u"本馆通知"_qs},
        // The message centre's form: "file:///", the root, "\" between the parts, any case.
        {u"file:///"_qs + root + u"/news\\N1\\INDEX.HTM"_qs, true, u"本馆通知"_qs},
        {u"FILE:"_qs + note, true, u"plain <b>text</b>"_qs},
        {QString(), true, QString()},
        {server.url(u"/missing.aspx"_qs), false, QString()},
        {root + u"/no such file.htm"_qs, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.address));
        EXPECT_EQ(pane->Navigate(c.address), c.opened) << Str(pane->LastError());
        EXPECT_EQ(Str(shown()), Str(c.text));
        EXPECT_EQ(Str(pane->LocationURL()), Str(c.address));
    }
}

TEST_F(BrowserPaneTest, addresses_of_other_schemes_are_not_opened_and_the_page_stays)
{
    const QString page = write(u"index.htm"_qs, "<p>留下</p>");
    ASSERT_TRUE(pane->Navigate(page));
    for (const char* address : {"javascript:alert(1)", "ftp://example.org/x", "mailto:a@b.c", "relative/page.htm",
                                "C:\\Windows\\win.ini", "about:blank"}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(pane->Navigate(QString::fromLatin1(address)));
        EXPECT_EQ(Str(shown()), "留下");
        EXPECT_EQ(Str(pane->LocationURL()), Str(page));
        EXPECT_FALSE(pane->CanGoBack());
    }
}

TEST_F(BrowserPaneTest, back_and_forward_walk_the_history_and_say_when_they_become_possible)
{
    const QString one = write(u"one.htm"_qs, "<p>一</p>");
    const QString two = write(u"two.htm"_qs, "<p>二</p>");
    const QString three = write(u"three.htm"_qs, "<p>三</p>");
    QSignalSpy states(pane, &BrowserPane::CommandStateChange);
    auto take = [&] {
        QList<std::pair<int, bool>> seen;
        for (const QList<QVariant>& s : states)
            seen.append({s.at(0).toInt(), s.at(1).toBool()});
        states.clear();
        return seen;
    };
    using Seen = QList<std::pair<int, bool>>;
    constexpr int back = BrowserPane::kNavigateBack;
    constexpr int forward = BrowserPane::kNavigateForward;

    pane->Navigate(one);
    EXPECT_EQ(take(), Seen{});
    pane->Navigate(two);
    EXPECT_EQ(take(), (Seen{{back, true}}));
    pane->Navigate(three);
    EXPECT_EQ(take(), Seen{});
    pane->GoBack();
    EXPECT_EQ(Str(shown()), "二");
    EXPECT_EQ(take(), (Seen{{forward, true}}));
    pane->GoBack();
    EXPECT_EQ(Str(shown()), "一");
    EXPECT_EQ(take(), (Seen{{back, false}}));
    pane->GoBack();  // nothing further back
    EXPECT_EQ(take(), Seen{});
    pane->GoForward();
    EXPECT_EQ(Str(shown()), "二");
    EXPECT_EQ(take(), (Seen{{back, true}}));
    // A new page cuts the way forward.
    pane->Navigate(one);
    EXPECT_EQ(take(), (Seen{{forward, false}}));
    EXPECT_FALSE(pane->CanGoForward());
    pane->GoBack();
    EXPECT_EQ(Str(shown()), "二");
}

TEST_F(BrowserPaneTest, a_slow_page_gives_up_after_the_time_out)
{
    server.answer("/slow.aspx", {.framing = testsupport::HttpAnswer::Framing::Silent});
    pane->SetFetchTimeout(1);
    EXPECT_FALSE(pane->Navigate(server.url(u"/slow.aspx"_qs)));
    EXPECT_FALSE(pane->LastError().isEmpty());
    EXPECT_EQ(Str(shown()), "");
}

TEST_F(BrowserPaneTest, the_page_prints_to_the_printer_stand_in)
{
    const QString pdf = folder.filePath(u"page.pdf"_qs);
    Printer.UsePdfStandIn(pdf);
    pane->Navigate(write(u"print.htm"_qs, "<h2>闭馆通知</h2><p>周一闭馆。</p>"));
    ASSERT_TRUE(pane->PrintPage()) << Str(pane->LastError());
    const QString text = testsupport::RunTool(u"pdftotext"_qs, {pdf, u"-"_qs});
    EXPECT_TRUE(text.contains(u"闭馆通知"_qs)) << Str(text);
    EXPECT_TRUE(text.contains(u"周一闭馆"_qs)) << Str(text);
    Printer.UseDefaultPrinter();
}

TEST_F(BrowserPaneTest, brought_to_the_front_it_stands_over_its_sibling)
{
    auto* sibling = new QWidget(&window);
    sibling->raise();
    ASSERT_EQ(window.children().last(), sibling);
    pane->BringToFront();
    EXPECT_EQ(window.children().last(), pane);
}

}  // namespace
