#include "platform/ui/browserpane.h"
#include "platform/ui/printer.h"
#include "tests/support/httpserver.h"
#include "tests/support/pagepictures.h"
#include "tests/support/pdftools.h"
#include "tests/support/str.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ui::BrowserPane;

using testsupport::Str;

// Bounds the memory of this process to its address space as it stands and
// 512 MiB more, and its life to half a minute (said on stderr when it ends).
void BoundThisProcess()
{
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    const rlim_t bound = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{512} << 20);
    const rlimit memory{bound, bound};
    setrlimit(RLIMIT_AS, &memory);
    std::signal(SIGALRM, [](int) {
        static const char said[] = "the half minute ran out\n";
        const ssize_t written = write(STDERR_FILENO, said, sizeof said - 1);
        (void)written;
        std::_Exit(1);
    });
    alarm(30);
}

// Ends this process at once, saying so, when anything in it opens the FIFO
// to read and keeps it open: that reader would otherwise wait for a writer
// that never comes, until the process's alarm. A writer's open that does not
// wait succeeds only while a reader has the FIFO open (a reader waiting in
// its open counts); the reader must still have it a second later, so that a
// look that opens without waiting and closes again is not taken for one.
void EndWhenOpened(const QString& path)
{
    std::thread([name = QFile::encodeName(path)] {
        for (;;) {
            const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                const int again = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (again >= 0) {
                    std::fprintf(stderr, "%s was opened to be read, and would be waited on\n", name.constData());
                    std::_Exit(1);
                }
                ::close(writer);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }).detach();
}

// Runs check in a child process whose memory and time are bounded, so that a
// pane that reads a device without end or waits on a FIFO fails the test
// instead of taking the machine's memory or hanging. check says what went
// wrong on stderr and answers whether all went as it should.
void ExpectBoundedInChild(const std::function<bool()>& check)
{
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    EXPECT_EXIT(
        {
            BoundThisProcess();
            std::_Exit(check() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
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
    // The text shown, without the marks where pictures stand.
    QString shownText() const { return shown().remove(QChar::ObjectReplacementCharacter); }

    bool pictureShown(const QString& src) const { return testsupport::PictureShown(*pane->View(), src); }

    // Follows the page's first link as the worker does from the keyboard.
    void followFirstLink() const
    {
        pane->View()->setFocus();
        QTest::keyClick(pane->View(), Qt::Key_Tab);
        QTest::keyClick(pane->View(), Qt::Key_Return);
    }

    QString fifo(const QString& relative) const
    {
        const QString path = folder.filePath(relative);
        EXPECT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        EndWhenOpened(path);
        return path;
    }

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

TEST_F(BrowserPaneTest, a_page_from_a_server_shows_no_local_picture)
{
    const QString secret = write(u"secret/secret.png"_qs, testsupport::PngPicture());
    // What a relative name would find if it were taken as a local file: the
    // working folder's; the server has no such picture (404).
    write(u"pic.png"_qs, testsupport::PngPicture());
    struct WorkingFolder {
        const QString before = QDir::currentPath();
        ~WorkingFolder() { QDir::setCurrent(before); }
    } const workingFolder;
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const QString sources[] = {
        u"file://"_qs + secret,
        u"FILE:"_qs + secret,
        secret,
        u"pic.png"_qs,
        u"./pic.png"_qs,
    };
    for (const QString& src : sources) {
        SCOPED_TRACE(Str(src));
        const QString html = u"<html><body><p>频道</p><img src=\"%1\"></body></html>"_qs.arg(src);
        server.answer("/page.aspx", {.body = html.toUtf8()});
        ASSERT_TRUE(pane->Navigate(server.url(u"/page.aspx"_qs))) << Str(pane->LastError());
        EXPECT_FALSE(pictureShown(src));
        EXPECT_EQ(Str(shownText()), "频道");
    }
}

TEST_F(BrowserPaneTest, a_local_page_shows_only_regular_pictures_of_its_own_folder)
{
    const QString secret = write(u"secret.png"_qs, testsupport::PngPicture());
    write(u"page/pic.png"_qs, testsupport::PngPicture());
    write(u"page/img/pic.png"_qs, testsupport::PngPicture());
    ASSERT_TRUE(QFile::link(u"pic.png"_qs, folder.filePath(u"page/within.png"_qs)));
    ASSERT_TRUE(QFile::link(secret, folder.filePath(u"page/out.png"_qs)));
    // A picture the bound leaves out: a true picture with one byte too many
    // after it (sparse, so nothing is written).
    {
        QFile big(write(u"page/big.png"_qs, testsupport::PngPicture()));
        ASSERT_TRUE(big.resize(BrowserPane::kLocalFileLimit + 1));
    }
    struct Case {
        QString src;
        bool shown;
    } const cases[] = {
        {u"pic.png"_qs, true},
        {u"img/pic.png"_qs, true},
        {u"within.png"_qs, true},
        {u"../secret.png"_qs, false},
        {u"img/../../secret.png"_qs, false},
        {secret, false},
        {u"file://"_qs + secret, false},
        {u"out.png"_qs, false},
        {u"big.png"_qs, false},
    };
    QString html = u"<html><body><p>本地</p>"_qs;
    for (const Case& c : cases)
        html += u"<img src=\"%1\">"_qs.arg(c.src);
    const QString page = write(u"page/index.htm"_qs, html.toUtf8());
    QStringList refused;
    QObject::connect(pane, &BrowserPane::PictureRefused, pane, [&](const QString& picture, const QString& reason) {
        refused << QFileInfo(QUrl(picture).toLocalFile()).fileName() + u':' + (reason.isEmpty() ? u"?"_qs : u"!"_qs);
    });
    ASSERT_TRUE(pane->Navigate(page)) << Str(pane->LastError());
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.src));
        EXPECT_EQ(pictureShown(c.src), c.shown);
    }
    // Each refused picture is told once, with its reason, however often the
    // page asks for it.
    refused.sort();
    EXPECT_EQ(Str(refused.join(u',')), "big.png:!,out.png:!,secret.png:!");
}

TEST_F(BrowserPaneTest, a_refused_picture_stays_an_empty_space_and_its_name_is_never_opened_on_the_disk)
{
    // What each name would find if the document looked it up itself: the
    // working folder (the client folder, as the client runs) holds a picture
    // and a FIFO that no one ever writes to, and so does a folder elsewhere.
    write(u"work/pic.png"_qs, testsupport::PngPicture());
    const QString secret = write(u"secret/secret.png"_qs, testsupport::PngPicture());
    const QString pipe = folder.filePath(u"secret/pipe.png"_qs);
    write(u"page/own.png"_qs, testsupport::PngPicture());
    const QString inline_ =
        u"data:image/png;base64,"_qs + QString::fromLatin1(testsupport::PngPicture().toBase64());
    struct Case {
        bool local;   // a local page in page/, else a server's
        QString src;  // its one picture
        bool print;   // printed too
        bool shown;   // its red pixels drawn
    } const cases[] = {
        {false, secret, false, false},
        {false, u"pic.png"_qs, false, false},
        {false, pipe, false, false},
        {false, u"pipe.png"_qs, false, false},
        {false, pipe, true, false},
        {false, u"pipe.png"_qs, true, false},
        {false, inline_, false, true},
        {true, secret, false, false},
        {true, u"../secret/secret.png"_qs, false, false},
        {true, u"pic.png"_qs, false, false},
        {true, pipe, false, false},
        {true, u"pipe.png"_qs, false, false},
        {true, pipe, true, false},
        {true, u"pipe.png"_qs, true, false},
        {true, u"own.png"_qs, false, true},
        {true, u"own.png"_qs, true, true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE((c.local ? "local page, " : "server's page, ") + Str(c.src.left(60)) + (c.print ? ", printed" : ""));
        const QByteArray html = u"<html><body><p>页</p><img src=\"%1\"></body></html>"_qs.arg(c.src).toUtf8();
        // A page of its own for each case: the child that looks at a case
        // has queued the pages of the cases before it too.
        const QByteArray path = "/page" + QByteArray::number(++number) + ".aspx";
        server.answer(path, {.body = html});
        const QString remote = server.url(QString::fromLatin1(path));
        ExpectBoundedInChild([&] {
            fifo(u"secret/pipe.png"_qs);
            fifo(u"work/pipe.png"_qs);
            if (!QDir::setCurrent(folder.filePath(u"work"_qs)))
                return false;
            pane->resize(400, 300);
            if (!pane->Navigate(c.local ? write(u"page/index.htm"_qs, html) : remote)) {
                std::fprintf(stderr, "not opened: %s\n", Str(pane->LastError()).c_str());
                return false;
            }
            if (c.print) {
                Printer.UsePdfStandIn(folder.filePath(u"page.pdf"_qs));
                if (!pane->PrintPage()) {
                    std::fprintf(stderr, "not printed: %s\n", Str(pane->LastError()).c_str());
                    return false;
                }
            }
            const bool red = testsupport::DrawsColour(*pane->View(), Qt::red);
            if (red != c.shown || Str(shownText()) != "页") {
                std::fprintf(stderr, "red pixels drawn: %d, showing \"%s\"\n", red, Str(shown()).c_str());
                return false;
            }
            return true;
        });
    }
}

TEST_F(BrowserPaneTest, links_of_a_page_from_a_server_lead_only_to_the_web_and_of_a_local_page_only_beside_it)
{
    const QString secret = write(u"secret.htm"_qs, "<p>秘密</p>");
    write(u"page/second.htm"_qs, "<p>第二页</p>");
    write(u"page/sub/third.htm"_qs, "<p><a href=\"../second.htm\">回</a></p>");
    ASSERT_TRUE(QFile::link(secret, folder.filePath(u"page/out.htm"_qs)));
    const QString remote = server.url(u"/page.aspx"_qs);
    server.answer("/second.aspx", {.body = "<p>网上第二页</p>"});
    struct Case {
        bool local;        // a local page, else a server's
        QString href;      // its one link
        QString location;  // the pane's address once the link was followed
        QString text;      // what the pane then shows
    } const cases[] = {
        {false, u"file://"_qs + secret, remote, u"链接"_qs},
        {false, u"FILE:"_qs + secret, remote, u"链接"_qs},
        // A full path on a server's page names the server's page of that path.
        {false, secret, server.url(secret), QString()},
        {false, u"second.aspx"_qs, server.url(u"/second.aspx"_qs), u"网上第二页"_qs},
        {true, u"second.htm"_qs, folder.filePath(u"page/second.htm"_qs), u"第二页"_qs},
        {true, u"../secret.htm"_qs, folder.filePath(u"page/index.htm"_qs), u"链接"_qs},
        {true, u"file://"_qs + secret, folder.filePath(u"page/index.htm"_qs), u"链接"_qs},
        {true, secret, folder.filePath(u"page/index.htm"_qs), u"链接"_qs},
        {true, u"out.htm"_qs, folder.filePath(u"page/index.htm"_qs), u"链接"_qs},
        {true, u"missing.htm"_qs, folder.filePath(u"page/index.htm"_qs), u"链接"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.href));
        const QByteArray html = (u"<p><a href=\"%1\">链接</a></p>"_qs).arg(c.href).toUtf8();
        if (c.local) {
            ASSERT_TRUE(pane->Navigate(write(u"page/index.htm"_qs, html)));
        } else {
            server.answer("/page.aspx", {.body = html});
            ASSERT_TRUE(pane->Navigate(remote));
        }
        followFirstLink();
        EXPECT_EQ(Str(pane->LocationURL()), Str(c.location));
        EXPECT_EQ(Str(shown()), Str(c.text));
        EXPECT_FALSE(shown().contains(u"秘密"_qs));
    }
    // A page reached by a link leads back to the folder it was reached from.
    ASSERT_TRUE(pane->Navigate(write(u"page/index.htm"_qs, "<p><a href=\"sub/third.htm\">下</a></p>")));
    followFirstLink();
    EXPECT_EQ(Str(shown()), "回");
    followFirstLink();
    EXPECT_EQ(Str(shown()), "第二页");
}

TEST_F(BrowserPaneTest, a_device_or_a_fifo_named_by_a_local_page_is_neither_waited_on_nor_read)
{
    struct Case {
        const char* what;
        QString html;        // index.htm beside the FIFO
        bool followLink;     // follow the page's link, else look at its picture
    } const cases[] = {
        {"picture /dev/zero", u"<p>页</p><img src=\"/dev/zero\">"_qs, false},
        {"picture file:/dev/zero", u"<p>页</p><img src=\"file:///dev/zero\">"_qs, false},
        {"picture FIFO", u"<p>页</p><img src=\"pipe.png\">"_qs, false},
        {"picture link to /dev/zero", u"<p>页</p><img src=\"zero.png\">"_qs, false},
        {"link /dev/zero", u"<p><a href=\"/dev/zero\">页</a></p>"_qs, true},
        {"link FIFO", u"<p><a href=\"pipe.htm\">页</a></p>"_qs, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectBoundedInChild([&] {
            fifo(u"pipe.png"_qs);
            fifo(u"pipe.htm"_qs);
            QFile::link(u"/dev/zero"_qs, folder.filePath(u"zero.png"_qs));
            const QString page = write(u"index.htm"_qs, c.html.toUtf8());
            if (!pane->Navigate(page))
                return false;
            if (c.followLink)
                followFirstLink();
            const bool pictures = !c.followLink && (pictureShown(u"/dev/zero"_qs) || pictureShown(u"pipe.png"_qs));
            const bool stayed = Str(pane->LocationURL()) == Str(page) && Str(shownText()) == "页";
            if (!stayed || pictures)
                std::fprintf(stderr, "now at %s, showing \"%s\"\n", Str(pane->LocationURL()).c_str(),
                             Str(shown()).c_str());
            return stayed && !pictures;
        });
    }
}

TEST_F(BrowserPaneTest, a_device_a_fifo_or_a_file_over_the_bound_is_not_opened_as_a_page)
{
    const QString pipe = folder.filePath(u"pipe.htm"_qs);
    const QString big = write(u"big.htm"_qs, "<p>大</p>");
    ASSERT_TRUE(QFile(big).resize(BrowserPane::kLocalFileLimit + 1));
    ASSERT_TRUE(pane->Navigate(write(u"index.htm"_qs, "<p>原页</p>")));
    for (const QString& address : {u"/dev/zero"_qs, u"file:///dev/zero"_qs, pipe, big}) {
        SCOPED_TRACE(Str(address));
        ExpectBoundedInChild([&] {
            fifo(u"pipe.htm"_qs);
            const bool opened = pane->Navigate(address);
            if (opened || pane->LastError().isEmpty() || !shown().isEmpty()) {
                std::fprintf(stderr, "opened %d, error \"%s\", showing %lld characters\n", opened,
                             Str(pane->LastError()).c_str(), static_cast<long long>(shown().size()));
                return false;
            }
            return true;
        });
    }
}

}  // namespace
