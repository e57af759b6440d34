/*
 * Tests for the message manager window, run against a client folder and a local HTTP server.
 * Messages are stored ahead of time as news.xml records, or fetched by a check: the check reads
 * the channels from setting.ini and queues one request per channel in m_CheckNews. Each answer
 * goes to a tmp file under InfoCenter/News, which is read and then deleted. Each accepted row
 * becomes a folder named after its id, and page messages (type W) also get their page fetched by
 * m_HttpDownload as that folder's index.htm. The busy strip stays up until both queues are idle.
 * Other tests cover ticking, deletion, which body is in front for each message type, and that
 * labels and pages show no markup, local file or foreign picture.
 */
#include "infocenter/cHttpDownload.h"
#include "infocenter/frmNewsManager.h"
#include "infocenter/newschannels.h"
#include "core/config.h"
#include "platform/ui/browserpane.h"
#include "platform/ui/busystrip.h"
#include "platform/ui/checklistview.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/twips.h"
#include "tests/infocenter/clientfoldertest.h"
#include "tests/support/hostilexml.h"
#include "tests/support/httpserver.h"
#include "tests/support/pagepictures.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using infocentertest::Str;
using testsupport::HttpAnswer;

// These are the texts of the question and warning boxes that the tests expect.
const QString kAskDelete = QStringLiteral("是否确定删除您所选择的消息？");
const QString kAskClose = QStringLiteral("关闭此窗体将中止正在进行的操作，您是否确定关闭此窗口？");
const QString kNoChannel = QStringLiteral("没有设定消息频道！");

// One row of a channel answer.
struct Row {
    QString id;
    QString subject;
    QString type;
    QString time;
    QString content = {};
    QString link = {};
};

// Each row becomes one Table element under NewDataSet. NEWS_ID is padded with blanks, so the
// reader must trim it: listed keys come out as "KM1", not "K M1 ". Id, content and link are
// escaped, while subject, type and time are inserted raw. The issuer is the same fixed name for
// every row.
QByteArray Answer(const std::vector<Row>& rows)
{
    QString xml = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<NewDataSet>\n"_qs;
    for (const Row& r : rows) {
        xml += u"  <Table><NEWS_ID> %1 </NEWS_ID><SUBJECT>%2</SUBJECT><CONTENT>%3</CONTENT><LINKURL>%4</LINKURL>"
               u"<news_type>%5</news_type><ISSUE_TIME>%6</ISSUE_TIME><ISSUE_ORGNAME>澜汐</ISSUE_ORGNAME></Table>\n"_qs
                   .arg(r.id.toHtmlEscaped(), r.subject, r.content.toHtmlEscaped(), r.link.toHtmlEscaped(), r.type,
                        r.time);
    }
    xml += u"</NewDataSet>\n"_qs;
    return xml.toUtf8();
}

// Fields left out stay empty strings. For example, a record built without an issuer shows an empty
// issuer label.
NewsRecord News(const QString& id, const QString& subject, const QString& type, const QString& content = {},
                const QString& time = {}, const QString& org = {})
{
    NewsRecord record;
    record.NewsID = id;
    record.Subject = subject;
    record.NewsType = type;
    record.Content = content;
    record.IssueTime = time;
    record.IssueOrgName = org;
    return record;
}

class NewsManagerTest : public infocentertest::ClientFolderTest {
protected:
    // The global channel list is reset both before and after each test, so channels loaded by one
    // test never reach the next.
    void SetUp() override
    {
        ClientFolderTest::SetUp();
        gvarNewsChannels = SelectResult();
    }
    void TearDown() override
    {
        ClientFolderTest::TearDown();
        gvarNewsChannels = SelectResult();
    }

    // ASSERT_TRUE here returns only from this helper when saving fails; the test body carries on.
    void store(const NewsRecord& record) const { ASSERT_TRUE(SaveNewsXml(record)); }

    // The settings file with the channels and the last time given.
    void configure(const QString& lastTime, const QList<QPair<QString, QString>>& channels, int timeout = 0) const
    {
        QByteArray ini = "[NewsChannel]\r\nCheckCycle=30\r\nTimeout=" + QByteArray::number(timeout) +
                         "\r\nLastNewsTime=" + lastTime.toUtf8() + "\r\n[Channels]\r\n";
        for (const auto& [key, address] : channels)
            ini += key.toUtf8() + '=' + address.toUtf8() + "\r\n";
        writeFile(u"InfoCenter/setting.ini"_qs, ini);
    }

    // The window as the main window opens it.
    frmNewsManager* open()
    {
        // RefreshManager fills the list before the first show.
        auto* window = new frmNewsManager();
        window->RefreshManager();
        window->show();
        return window;
    }

    // The index is 1-based. The item is selected first and its handler called next, so the handler
    // sees the new selection.
    static void click(frmNewsManager& window, int index)
    {
        window.lvTree->Select(index);
        window.lvTree_ItemClick(index);
    }

    // Runs the window's event loop until neither queue runs.
    static bool waitForCheck(frmNewsManager& window)
    {
        // The loop allows at most 60 seconds and waits for events in 50 ms slices. The result
        // tells whether all three went idle, so a timed-out wait fails the ASSERT that calls it.
        QDeadlineTimer deadline(60000);
        // The busy bar goes when the last fetch of the check is done.
        while ((window.m_CheckNews->StillExecuting() || window.m_HttpDownload->StillExecuting() ||
                window.picProcess->Busy()) &&
               !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return !window.m_CheckNews->StillExecuting() && !window.m_HttpDownload->StillExecuting() &&
               !window.picProcess->Busy();
    }

    // Each entry reads as the item key ("K" plus the message id), its small icon (Readed or
    // UnReaded), and " ticked" when its box is checked.
    static QStringList listed(const frmNewsManager& window)
    {
        QStringList items;
        for (int i = 1; i <= window.lvTree->Count(); ++i)
            items << window.lvTree->Key(i) + u' ' + window.lvTree->SmallIcon(i) +
                         (window.lvTree->Checked(i) ? u" ticked"_qs : QString());
        return items;
    }

    // Which body is in front: "txtNews" or "wbNews".
    static QString front(const frmNewsManager& window)
    {
        const bool text = window.txtNews->isVisibleTo(const_cast<frmNewsManager*>(&window));
        const bool page = window.wbNews->isVisibleTo(const_cast<frmNewsManager*>(&window));
        // Both bodies visible, or both hidden, is reported as a failure string rather than a name.
        if (text == page)
            return u"both or neither"_qs;
        const QObjectList& children = window.children();
        const QObject* shown = text ? static_cast<QObject*>(window.txtNews) : window.wbNews;
        const QObject* hidden = text ? static_cast<QObject*>(window.wbNews) : window.txtNews;
        // Among sibling widgets, a later child is drawn on top, so the visible body must also come
        // after the hidden one in children(); if not, it is reported as shown behind.
        if (children.indexOf(shown) < children.indexOf(hidden))
            return u"shown behind"_qs;
        return shown->objectName();
    }

    static QStringList labels(const frmNewsManager& window)
    {
        return {window.lblIssue->text(), window.lblTime->text(), window.lblSubject->text()};
    }
};

TEST_F(NewsManagerTest, with_no_message_folder_the_list_is_empty_and_a_check_without_channels_says_so)
{
    // No message folder exists yet and no channels are set, so the list is empty and a check has
    // nothing to ask.
    frmNewsManager* window = open();
    EXPECT_EQ(Str(window->windowTitle()), "消息管理器");
    // The expected size is written in twips, the units TwipsSize converts from.
    EXPECT_EQ(window->size(), ui::TwipsSize(7335, 4590));
    EXPECT_EQ(window->lvTree->Count(), 0);
    EXPECT_EQ(window->lvTree->SelectedIndex(), 0);
    EXPECT_EQ(Str(window->lvTree->HeaderText()), "消息列表");
    EXPECT_EQ(Str(window->lvTree->HeaderIcon()), "UnChecked");
    EXPECT_EQ(labels(*window), (QStringList{{}, {}, {}}));
    EXPECT_EQ(Str(window->txtNews->toPlainText()), "");
    EXPECT_FALSE(window->picProcess->isVisibleTo(window));
    // The record array holds one entry more than the number of listed messages: 1 for none here, 3
    // for two messages in the next test.
    EXPECT_EQ(window->m_arrNews.size(), 1u);
    // The captions form the array lblCap, in their order 0 发布, 1 主题, 2 时间.
    EXPECT_EQ(Str(ui::ControlArrayName(window->lblCap[1])), "lblCap");
    EXPECT_EQ(ui::ControlArrayIndex(window->lblCap[2]), 2);
    EXPECT_EQ(Str(window->lblCap[2]->text()), "时间：");
    EXPECT_TRUE(window->lblSubject->font().bold());

    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = kNoChannel});
    // With no channels, Check only warns: the busy strip stays hidden and the server gets no
    // request.
    window->tbStandard->Item(u"Check"_qs).Click();
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(Str(messages.messages()[0].title), "提示");
    EXPECT_EQ(messages.messages()[0].icon, ui::MessageIcon::Warning);
    EXPECT_EQ(messages.messages()[0].buttons, ui::MessageButtons::Ok);
    EXPECT_FALSE(window->picProcess->isVisibleTo(window));
    EXPECT_TRUE(server.requests().empty());
    // "消息选项" does nothing.
    window->tbStandard->Item(u"Option"_qs).Click();
    EXPECT_EQ(messages.messages().size(), 1u);
}

TEST_F(NewsManagerTest, stored_messages_are_listed_read_and_the_first_is_shown_and_stays_read)
{
    store(News(u"N1"_qs, u"闭馆通知"_qs, u"T"_qs, u"周一闭馆。"_qs, u"2024-05-01 08:00"_qs, u"总馆"_qs));
    store(News(u"N2"_qs, u"新书"_qs, u"T"_qs, u"到馆"_qs));
    frmNewsManager* window = open();
    // Messages stored beforehand are listed as read. The first one is selected and its issuer,
    // time, subject and text are shown.
    EXPECT_EQ(listed(*window), (QStringList{u"KN1 Readed"_qs, u"KN2 Readed"_qs}));
    EXPECT_EQ(window->lvTree->SelectedIndex(), 1);
    EXPECT_EQ(labels(*window), (QStringList{u"总馆"_qs, u"2024-05-01 08:00"_qs, u"闭馆通知"_qs}));
    EXPECT_EQ(Str(window->txtNews->toPlainText()), "周一闭馆。");
    EXPECT_EQ(Str(front(*window)), "txtNews");
    EXPECT_EQ(window->m_arrNews.size(), 3u);
    // The read timer runs from the start; its tick keeps the item read.
    ASSERT_TRUE(window->tmReaded->isActive());
    EXPECT_EQ(window->tmReaded->interval(), 2000);
    // The tick is sent by hand rather than waiting 2000 ms. It leaves N1 marked read and stops the
    // timer.
    emit window->tmReaded->timeout({});
    EXPECT_EQ(listed(*window), (QStringList{u"KN1 Readed"_qs, u"KN2 Readed"_qs}));
    EXPECT_FALSE(window->tmReaded->isActive());
    // The busy strip's timer runs at rest.
    EXPECT_TRUE(window->picProcess->Timer()->isActive());
}

TEST_F(NewsManagerTest, each_type_shows_its_body_in_front_and_an_unknown_type_only_the_labels)
{
    // B's content is the address of this page, which a link message loads in the pane.
    server.answer("/notice.html", {.body = "<html><body><p>网上通知</p></body></html>"});
    store(News(u"A"_qs, u"文字"_qs, u"T"_qs, u"文字消息"_qs));
    store(News(u"B"_qs, u"链接"_qs, u"L"_qs, server.url(u"/notice.html"_qs)));
    store(News(u"C"_qs, u"网页"_qs, u"W"_qs));
    // C, a page message, reads its page from index.htm in its own folder.
    writeFile(u"InfoCenter/News/C/index.htm"_qs, "<html><body><p>本地网页</p></body></html>");
    store(News(u"D"_qs, u"其他"_qs, u"X"_qs, u"不显示"_qs, {}, u"某馆"_qs));
    store(News(u"E"_qs, u"小写"_qs, u"t"_qs, u"小写类型"_qs));
    frmNewsManager* window = open();

    struct Step {
        int item;
        const char* front;
        const char* text;      // what the front body shows
        const char* location;  // the pane's address
    } const steps[] = {
        {1, "txtNews", "文字消息", ""},
        {2, "wbNews", "网上通知", "/notice.html"},
        {1, "txtNews", "文字消息", "/notice.html"},
        {3, "wbNews", "本地网页", "index.htm"},
        // Only the labels change: the page stays in front.
        {4, "wbNews", "本地网页", "index.htm"},
        // Types compare exactly: "t" is no text message.
        {5, "wbNews", "本地网页", "index.htm"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.item);
        click(*window, s.item);
        EXPECT_EQ(Str(front(*window)), s.front);
        const QString shown = QString::fromUtf8(s.front) == u"txtNews" ? window->txtNews->toPlainText()
                                                                       : window->wbNews->View()->toPlainText();
        EXPECT_EQ(Str(shown), s.text);
        const QString location = window->wbNews->LocationURL();
        const QString expected = QString::fromUtf8(s.location);
        EXPECT_TRUE(expected.isEmpty() ? location.isEmpty() : location.endsWith(expected)) << Str(location);
        EXPECT_EQ(Str(window->lblSubject->text()), Str(window->lvTree->Text(s.item)));
    }
    // The last step shows E, which has no issuer. Only D carries 某馆.
    EXPECT_EQ(Str(window->lblIssue->text()), "");
    click(*window, 4);
    EXPECT_EQ(Str(window->lblIssue->text()), "某馆");
}

TEST_F(NewsManagerTest, the_header_click_ticks_every_item_and_a_second_unticks_them)
{
    store(News(u"N1"_qs, u"一"_qs, u"T"_qs));
    store(News(u"N2"_qs, u"二"_qs, u"T"_qs));
    frmNewsManager* window = open();
    // One item is ticked beforehand; the first header click still ticks them all rather than
    // toggling each one.
    window->lvTree->SetChecked(2, true);
    window->lvTree_ColumnClick();
    EXPECT_EQ(Str(window->lvTree->HeaderIcon()), "Checked");
    EXPECT_EQ(listed(*window), (QStringList{u"KN1 Readed ticked"_qs, u"KN2 Readed ticked"_qs}));
    window->lvTree_ColumnClick();
    EXPECT_EQ(Str(window->lvTree->HeaderIcon()), "UnChecked");
    EXPECT_EQ(listed(*window), (QStringList{u"KN1 Readed"_qs, u"KN2 Readed"_qs}));
}

TEST_F(NewsManagerTest, deleting_asks_first_then_removes_the_ticked_messages_with_their_folders)
{
    store(News(u"N1"_qs, u"一"_qs, u"T"_qs, u"第一"_qs));
    store(News(u"N2"_qs, u"二"_qs, u"T"_qs, u"第二"_qs));
    store(News(u"N3"_qs, u"三"_qs, u"T"_qs, u"第三"_qs));
    frmNewsManager* window = open();
    const ui::MessageCheck question{.text = kAskDelete};

    // Nothing ticked: the question all the same, then the first item shown again.
    click(*window, 3);
    messages.queueAnswer(ui::MessageAnswer::Ok, question);
    window->tbStandard->Item(u"Delete"_qs).Click();
    EXPECT_EQ(window->lvTree->Count(), 3);
    EXPECT_EQ(window->lvTree->SelectedIndex(), 1);
    EXPECT_EQ(Str(window->txtNews->toPlainText()), "第一");
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(Str(messages.messages()[0].title), "删除消息");
    EXPECT_EQ(messages.messages()[0].icon, ui::MessageIcon::Question);
    EXPECT_EQ(messages.messages()[0].buttons, ui::MessageButtons::OkCancel);

    // Cancel keeps the ticked messages.
    window->lvTree->SetChecked(1, true);
    window->lvTree->SetChecked(3, true);
    messages.queueAnswer(ui::MessageAnswer::Cancel, question);
    window->tbStandard->Item(u"Delete"_qs).Click();
    EXPECT_EQ(window->lvTree->Count(), 3);

    messages.queueAnswer(ui::MessageAnswer::Ok, question);
    window->tbStandard->Item(u"Delete"_qs).Click();
    EXPECT_EQ(listed(*window), (QStringList{u"KN2 Readed"_qs}));
    EXPECT_FALSE(exists(u"InfoCenter/News/N1"_qs));
    EXPECT_TRUE(exists(u"InfoCenter/News/N2/news.xml"_qs));
    EXPECT_FALSE(exists(u"InfoCenter/News/N3"_qs));
    EXPECT_EQ(Str(window->txtNews->toPlainText()), "第二");
    // Deletion removes list items and folders but not entries from m_arrNews: three stored records
    // plus one gives 4.
    EXPECT_EQ(window->m_arrNews.size(), 4u) << "the records stay";

    // Every message: list, labels and text empty, the News folder kept.
    window->lvTree_ColumnClick();
    messages.queueAnswer(ui::MessageAnswer::Ok, question);
    window->tbStandard->Item(u"Delete"_qs).Click();
    EXPECT_EQ(window->lvTree->Count(), 0);
    EXPECT_EQ(labels(*window), (QStringList{{}, {}, {}}));
    EXPECT_EQ(Str(window->txtNews->toPlainText()), "");
    EXPECT_EQ(Str(front(*window)), "txtNews");
    EXPECT_FALSE(exists(u"InfoCenter/News/N2"_qs));
    EXPECT_TRUE(exists(u"InfoCenter/News"_qs));
}

TEST_F(NewsManagerTest, a_check_asks_each_channel_since_the_last_day_and_lists_what_comes_unread)
{
    // The last time has a clock part; only the date part goes into the request's lasttime.
    configure(u"2024-05-06 10:30"_qs, {{u"A1"_qs, server.url(u"/a1/"_qs)}});
    server.answer("/a1/CheckLastNews.aspx",
                  {.body = Answer({{u"M1"_qs, u"第一条"_qs, u"T"_qs, u"2024-05-07 09:00"_qs, u"正文一"_qs},
                                   {u"M2"_qs, u"第二条"_qs, u"T"_qs, u"2024-05-08 09:00"_qs, u"正文二"_qs}})});
    frmNewsManager* window = open();
    window->tbStandard->Item(u"Check"_qs).Click();
    // The request as it was queued.
    ASSERT_EQ(window->m_CheckNews->DownloadListCount(), 1);
    const DownloadItem& item = window->m_CheckNews->Item(1);
    EXPECT_EQ(Str(item.Key), "A1");
    EXPECT_EQ(Str(item.SrcUrl), Str(server.url(u"/a1/CheckLastNews.aspx?lasttime=2024-05-06"_qs)));
    EXPECT_EQ(Str(item.DesUrl), Str(QString(gstrPaths[0] + u"InfoCenter\\News\\tmpA1.tmp"_qs).replace(u'/', u'\\')));
    EXPECT_EQ(item.Port, 80);
    EXPECT_FALSE(item.Async);
    EXPECT_EQ(item.Timeout, 0);
    // The busy strip is visible from the moment the check is queued, its timer ticking every 20
    // ms.
    EXPECT_TRUE(window->picProcess->isVisibleTo(window));
    EXPECT_EQ(window->picProcess->Timer()->interval(), 20);
    ASSERT_TRUE(waitForCheck(*window));

    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(Str(QString::fromLatin1(server.requests()[0].target)), "/a1/CheckLastNews.aspx?lasttime=2024-05-06");
    // New messages come in unread, in the order of the answer. The last one becomes the selected
    // and shown message.
    EXPECT_EQ(listed(*window), (QStringList{u"KM1 UnReaded"_qs, u"KM2 UnReaded"_qs}));
    EXPECT_EQ(window->lvTree->SelectedIndex(), 2);
    // The highlighted message is the one shown.
    EXPECT_EQ(labels(*window), (QStringList{u"澜汐"_qs, u"2024-05-08 09:00"_qs, u"第二条"_qs}));
    EXPECT_EQ(Str(front(*window)), "txtNews");
    EXPECT_EQ(Str(window->txtNews->toPlainText()), "正文二");
    EXPECT_TRUE(exists(u"InfoCenter/News/M1/news.xml"_qs));
    EXPECT_TRUE(exists(u"InfoCenter/News/M2/news.xml"_qs));
    EXPECT_FALSE(exists(u"InfoCenter/News/tmpA1.tmp"_qs)) << "the answer is deleted";
    // The last time becomes the newest time among the rows taken, M2's.
    EXPECT_EQ(Str(window->m_strLastNewsTime), "2024-05-08 09:00");
    EXPECT_FALSE(window->picProcess->isVisibleTo(window));

    // A click on an unread message shows it; the read timer's tick marks it read.
    window->tmReaded->stop();
    click(*window, 1);
    EXPECT_EQ(Str(window->txtNews->toPlainText()), "正文一");
    ASSERT_TRUE(window->tmReaded->isActive());
    emit window->tmReaded->timeout({});
    // The tick marks only the message that was clicked, M1; M2 stays unread.
    EXPECT_EQ(listed(*window), (QStringList{u"KM1 Readed"_qs, u"KM2 UnReaded"_qs}));

    NewsRecord saved;
    ASSERT_TRUE(ReadNewsXml(path(u"InfoCenter/News/M2/news.xml"_qs), saved));
    EXPECT_EQ(Str(saved.NewsID), "M2");
    EXPECT_EQ(Str(saved.IssueOrgName), "澜汐");
}

TEST_F(NewsManagerTest, a_blocking_check_takes_an_answer_with_items_and_leaves_no_busy_bar)
{
    // Two channels with a timeout of 5, so each request is Async.
    configure(u"2024-05-06 10:30"_qs, {{u"A1"_qs, server.url(u"/a1/"_qs)}, {u"B2"_qs, server.url(u"/b2/"_qs)}}, 5);
    QByteArray items = Answer({{u"K1"_qs, u"阻塞"_qs, u"T"_qs, u"2024-05-09"_qs, u"整页"_qs}});
    // Renaming the root to items is what lets A1's answer be read in this mode; B2 keeps
    // NewDataSet and is refused, so no K2 folder is written.
    items.replace("NewDataSet", "items");
    server.answer("/a1/CheckLastNews.aspx", {.body = items});
    // Without "<items>" the answer is refused and nothing is written.
    server.answer("/b2/CheckLastNews.aspx", {.body = Answer({{u"K2"_qs, u"拒绝"_qs, u"T"_qs, u"2024-05-09"_qs}})});
    frmNewsManager* window = open();
    window->tbStandard->Item(u"Check"_qs).Click();
    EXPECT_TRUE(window->m_CheckNews->Item(1).Async);
    ASSERT_TRUE(waitForCheck(*window));
    EXPECT_EQ(listed(*window), (QStringList{u"KK1 UnReaded"_qs}));
    EXPECT_FALSE(window->picProcess->isVisibleTo(window));
    EXPECT_FALSE(exists(u"InfoCenter/News/tmpA1.tmp"_qs));
    EXPECT_FALSE(exists(u"InfoCenter/News/K2"_qs));
}

// A notice of a title line and a long paragraph, as a library writes one:
// the paragraph, in Chinese with its own punctuation, is one run of more
// characters than a name may hold, and no name.
TEST_F(NewsManagerTest, a_channel_answer_with_a_long_paragraph_behind_a_title_line_lists_both_its_messages)
{
    // The notice has a title line, a line break and a paragraph of over 4000 characters. Inside an
    // element, unlike an attribute, the line break is kept, so txtNews must show the notice
    // exactly.
    const QString notice = u"寒假开放时间调整\n"_qs + u"本馆寒假期间开放时间调整为每日九时至十七时，请读者留意。"_qs.repeated(150);
    ASSERT_GT(notice.size(), 4000);
    configure(u"2024-05-06 10:30"_qs, {{u"A1"_qs, server.url(u"/a1/"_qs)}});
    server.answer("/a1/CheckLastNews.aspx",
                  {.body = Answer({{u"M1"_qs, u"第一条"_qs, u"T"_qs, u"2024-05-07 09:00"_qs, u"正文一"_qs},
                                   {u"M2"_qs, u"开放时间"_qs, u"T"_qs, u"2024-05-08 09:00"_qs, notice}})});
    frmNewsManager* window = open();
    window->tbStandard->Item(u"Check"_qs).Click();
    ASSERT_TRUE(waitForCheck(*window));
    EXPECT_EQ(listed(*window), (QStringList{u"KM1 UnReaded"_qs, u"KM2 UnReaded"_qs}));
    ASSERT_EQ(window->lvTree->SelectedIndex(), 2);
    EXPECT_EQ(labels(*window), (QStringList{u"澜汐"_qs, u"2024-05-08 09:00"_qs, u"开放时间"_qs}));
    EXPECT_EQ(window->txtNews->toPlainText(), notice);
    click(*window, 1);
    EXPECT_EQ(Str(window->txtNews->toPlainText()), "正文一");
}

TEST_F(NewsManagerTest, a_channel_answer_the_reader_refuses_is_read_as_nothing_and_the_other_channels_are_listed)
{
    // An answer of each of the unreadable documents is passed over as an
    // answer that does not read, and the log says which and why.
    const QString previousLog = gstrPaths[4];
    gstrPaths[4] = path(u"LOG/"_qs);
    ASSERT_TRUE(QDir().mkpath(gstrPaths[4]));
    const auto restoreLog = qScopeGuard([&] { gstrPaths[4] = previousLog; });
    const std::vector<testsupport::NamedXml>& unreadable = testsupport::UnreadableDescriptors();
    QList<QPair<QString, QString>> channels;
    QStringList refused;  // the answers' files
    // Each unreadable document is answered on a channel of its own, coded U0, U1 and so on, with
    // lowercase paths. Its tmp file name is kept so the log can be searched for it.
    for (const testsupport::NamedXml& document : unreadable) {
        const QString code = u"U"_qs + QString::number(channels.size());
        const QString folder = u"/"_qs + code.toLower() + u"/"_qs;
        channels.append({code, server.url(folder)});
        server.answer((folder + u"CheckLastNews.aspx"_qs).toUtf8(), {.body = document.bytes});
        refused.append(u"tmp"_qs + code + u".tmp"_qs);
    }
    // A readable channel added last shows that the refused answers before it do not stop the
    // check.
    channels.append({u"C3"_qs, server.url(u"/c3/"_qs)});
    configure(u"2024-05-06 10:30"_qs, channels);
    server.answer("/c3/CheckLastNews.aspx",
                  {.body = Answer({{u"M3"_qs, u"第三条"_qs, u"T"_qs, u"2024-05-07 09:00"_qs, u"正文三"_qs}})});
    frmNewsManager* window = open();
    window->tbStandard->Item(u"Check"_qs).Click();
    ASSERT_TRUE(waitForCheck(*window));
    // Every channel is asked, the unreadable ones included. Only M3 is listed, and only M3's time
    // becomes the last time.
    EXPECT_EQ(server.requests().size(), unreadable.size() + 1);
    EXPECT_EQ(listed(*window), (QStringList{u"KM3 UnReaded"_qs}));
    EXPECT_EQ(Str(window->m_strLastNewsTime), "2024-05-07 09:00");
    EXPECT_FALSE(window->picProcess->isVisibleTo(window));
    // Every answer file is deleted, refused or not.
    for (const QString& answer : refused + QStringList{u"tmpC3.tmp"_qs})
        EXPECT_FALSE(exists(u"InfoCenter/News/"_qs + answer)) << Str(answer);
    // The log file is named after the current date, and each refused answer must appear on exactly
    // one of its lines.
    QFile log(gstrPaths[4] + QDate::currentDate().toString(u"yyyy-MM-dd"_qs) + u"_Log.log"_qs);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(u"\r\n"_qs, Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), refused.size()) << Str(lines.join(u'\n'));
    for (const QString& answer : refused)
        EXPECT_EQ(lines.filter(answer).size(), 1) << Str(answer) << ": " << Str(lines.join(u'\n'));
}

TEST_F(NewsManagerTest, a_page_message_has_its_page_stored_as_its_own_folders_index)
{
    configure(u"2024-05-06 10:30"_qs, {{u"A1"_qs, server.url(u"/a1/"_qs)}});
    server.answer("/a1/CheckLastNews.aspx",
                  {.body = Answer({{u"P0"_qs, u"先来"_qs, u"T"_qs, u"2024-05-07"_qs, u"文字"_qs},
                                   {u"P1"_qs, u"网页消息"_qs, u"W"_qs, u"2024-05-07"_qs, {}, server.url(u"/pages/p1.htm"_qs)},
                                   {u"P2"_qs, u"又一页"_qs, u"W"_qs, u"2024-05-07"_qs, {}, server.url(u"/pages/p2.htm"_qs)}})});
    server.answer("/pages/p1.htm", {.body = "<html><body><p>第一页</p></body></html>"});
    server.answer("/pages/p2.htm", {.body = "<html><body><p>第二页</p></body></html>"});
    frmNewsManager* window = open();
    window->tbStandard->Item(u"Check"_qs).Click();
    ASSERT_TRUE(waitForCheck(*window));
    ASSERT_EQ(window->m_HttpDownload->DownloadListCount(), 2);
    EXPECT_EQ(Str(window->m_HttpDownload->Item(1).Key), "P1");
    QFile page(path(u"InfoCenter/News/P1/index.htm"_qs));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("第一页"));
    EXPECT_TRUE(exists(u"InfoCenter/News/P2/index.htm"_qs));
    // The busy strip is hidden only once the page downloads are done as well.
    EXPECT_FALSE(window->picProcess->isVisibleTo(window)) << "the pages are in";
    // The highlighted message, the last listed, shows its page once it came.
    EXPECT_EQ(window->lvTree->SelectedIndex(), 3);
    EXPECT_EQ(labels(*window), (QStringList{u"澜汐"_qs, u"2024-05-07"_qs, u"又一页"_qs}));
    EXPECT_EQ(Str(front(*window)), "wbNews");
    EXPECT_EQ(Str(window->wbNews->View()->toPlainText()), "第二页");

    click(*window, 2);
    EXPECT_EQ(Str(front(*window)), "wbNews");
    EXPECT_EQ(Str(window->wbNews->View()->toPlainText()), "第一页");
}

TEST_F(NewsManagerTest, closing_during_a_check_asks_and_cancel_lets_it_finish)
{
    // The slow answer (64-byte pieces with 100 ms pauses) keeps the check running while Escape is
    // pressed.
    configure(u"2024-05-06"_qs, {{u"A1"_qs, server.url(u"/"_qs)}});
    server.answer("/CheckLastNews.aspx",
                  {.body = Answer({{u"S1"_qs, u"慢"_qs, u"T"_qs, u"2024-05-07"_qs, u"慢慢来"_qs}}), .pieceBytes = 64,
                   .pauseMs = 100});
    frmNewsManager* window = open();
    QPointer<frmNewsManager> guard(window);
    window->tbStandard->Item(u"Check"_qs).Click();
    ASSERT_TRUE(window->m_CheckNews->StillExecuting());
    messages.queueAnswer(ui::MessageAnswer::Cancel, {.text = kAskClose});
    // Escape closes a dialog, through the question.
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(Str(messages.messages()[0].title), "提示");
    EXPECT_EQ(messages.messages()[0].icon, ui::MessageIcon::Question);
    EXPECT_EQ(messages.messages()[0].buttons, ui::MessageButtons::OkCancel);
    // Cancel keeps the window. The QPointer would become null had it been deleted, and the check
    // still runs to its end and lists S1.
    ASSERT_TRUE(guard);
    EXPECT_FALSE(window->IsUnloaded());
    ASSERT_TRUE(waitForCheck(*window));
    EXPECT_EQ(listed(*window), (QStringList{u"KS1 UnReaded"_qs}));

    // Nothing running: it closes without a question.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(window->IsUnloaded());
    EXPECT_EQ(messages.messages().size(), 1u);
}

TEST_F(NewsManagerTest, unsafe_message_ids_are_stored_nowhere_and_listed_ids_are_refreshed)
{
    store(News(u"OLD"_qs, u"旧主题"_qs, u"T"_qs, u"旧正文"_qs));
    configure(u"2024-05-06"_qs, {{u"A1"_qs, server.url(u"/"_qs)}});
    // The rows whose ids are "..", ".", empty, or contain a slash, backslash, drive colon or tab
    // get no folder and no list item. Their later time is not taken as the last time. OLD is
    // already stored, and NEW comes after all of them.
    server.answer("/CheckLastNews.aspx",
                  {.body = Answer({{u".."_qs, u"上级"_qs, u"T"_qs, u"2030-01-01"_qs},
                                   {u"."_qs, u"本级"_qs, u"T"_qs, u"2030-01-01"_qs},
                                   {u""_qs, u"空"_qs, u"T"_qs, u"2030-01-01"_qs},
                                   {u"../escape"_qs, u"斜杠"_qs, u"T"_qs, u"2030-01-01"_qs},
                                   {u"a\\b"_qs, u"反斜杠"_qs, u"T"_qs, u"2030-01-01"_qs},
                                   {u"C:x"_qs, u"盘符"_qs, u"T"_qs, u"2030-01-01"_qs},
                                   {u"tab\tid"_qs, u"控制符"_qs, u"T"_qs, u"2030-01-01"_qs},
                                   {u"OLD"_qs, u"新主题"_qs, u"T"_qs, u"2024-05-07"_qs, u"新正文"_qs},
                                   {u"NEW"_qs, u"之后"_qs, u"T"_qs, u"2024-05-07"_qs, u"后面的行"_qs}})});
    frmNewsManager* window = open();
    // The snapshot of the root is taken before the check, so nothing created beside the client
    // folders would go unnoticed.
    const QStringList before = QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    window->tbStandard->Item(u"Check"_qs).Click();
    ASSERT_TRUE(waitForCheck(*window));

    // The listed message refreshed, and the rows after it read on.
    EXPECT_EQ(listed(*window), (QStringList{u"KOLD Readed"_qs, u"KNEW UnReaded"_qs}));
    EXPECT_EQ(Str(window->lvTree->Text(1)), "新主题");
    EXPECT_EQ(Str(window->FindNewsRecord(u"OLD"_qs).Content), "新正文");
    NewsRecord saved;
    ASSERT_TRUE(ReadNewsXml(path(u"InfoCenter/News/OLD/news.xml"_qs), saved));
    EXPECT_EQ(Str(saved.Subject), "新主题");
    // Nothing of the unsafe rows anywhere: only OLD and NEW under News, nothing new beside it.
    EXPECT_EQ(QDir(path(u"InfoCenter/News"_qs)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{u"NEW"_qs, u"OLD"_qs}));
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    // Only News and setting.ini remain under InfoCenter: the answer's tmp file is gone and no
    // folder was made outside News.
    EXPECT_EQ(QDir(path(u"InfoCenter"_qs)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{u"News"_qs, u"setting.ini"_qs}));
    EXPECT_EQ(Str(window->m_strLastNewsTime), "2024-05-07") << "an unsafe row's time is not taken";
}

TEST_F(NewsManagerTest, a_link_message_opens_only_a_web_address)
{
    writeFile(u"secret.htm"_qs, "<p>本地文件</p>");
    // Each load takes one queued answer, and L4 is loaded three times, once before each case.
    for (int i = 0; i < 3; ++i)
        server.answer("/ok.html", {.body = "<p>网页</p>"});
    store(News(u"L1"_qs, u"文件"_qs, u"L"_qs, u"file:///"_qs + path(u"secret.htm"_qs)));
    store(News(u"L2"_qs, u"路径"_qs, u"L"_qs, path(u"secret.htm"_qs)));
    store(News(u"L3"_qs, u"脚本"_qs, u"L"_qs, u"javascript:alert(1)"_qs));
    store(News(u"L4"_qs, u"网页"_qs, u"L"_qs, server.url(u"/ok.html"_qs)));
    frmNewsManager* window = open();
    // L4 is loaded first so that the pane has content; each refused address (a file URL, a bare
    // path, a script) must then leave it empty with no location.
    for (int i : {1, 2, 3}) {
        SCOPED_TRACE(i);
        click(*window, 4);
        ASSERT_EQ(Str(window->wbNews->View()->toPlainText()), "网页");
        click(*window, i);
        EXPECT_EQ(Str(front(*window)), "wbNews");
        EXPECT_EQ(Str(window->wbNews->LocationURL()), "");
        EXPECT_EQ(Str(window->wbNews->View()->toPlainText()), "");
    }
}

TEST_F(NewsManagerTest, issuer_subject_and_time_show_markup_as_the_text_it_is)
{
    writeFile(u"secret.png"_qs, testsupport::PngPicture());
    // The same markup, an img pointing at a local picture and a bold tag, is used as subject, time
    // and issuer.
    const QString markup = u"<img src=\"file://%1\"><b>闭馆</b>"_qs.arg(path(u"secret.png"_qs));
    store(News(u"A"_qs, markup, u"T"_qs, u"正文"_qs, markup, markup));
    frmNewsManager* window = open();
    click(*window, 1);
    for (QLabel* label : {window->lblIssue, window->lblSubject, window->lblTime}) {
        SCOPED_TRACE(Str(label->objectName()));
        EXPECT_EQ(Str(label->text()), Str(markup));
        // Drawn as a label of plain text draws it: no picture, no bold.
        QWidget holder;
        QLabel plain(&holder);
        plain.setTextFormat(Qt::PlainText);
        plain.setFont(label->font());
        plain.setPalette(label->palette());
        plain.resize(label->size());
        plain.setText(markup);
        EXPECT_TRUE(label->grab().toImage() == plain.grab().toImage());
    }
}

TEST_F(NewsManagerTest, a_message_page_reads_no_local_file_but_its_own_pictures)
{
    writeFile(u"secret.png"_qs, testsupport::PngPicture());
    writeFile(u"secret.htm"_qs, "<p>秘密</p>");
    const QString secretPicture = u"file://"_qs + path(u"secret.png"_qs);
    const QString secretPage = u"file://"_qs + path(u"secret.htm"_qs);
    // The link page points at the local secret page and at the local picture, both as a file URL
    // and as a bare path.
    const QByteArray notice = (u"<p><a href=\"%1\">网上通知</a><img src=\"%2\"><img src=\"%3\"></p>"_qs)
                                  .arg(secretPage, secretPicture, path(u"secret.png"_qs))
                                  .toUtf8();
    // Once as the window opens on the first message, once for the click.
    for (int i = 0; i < 2; ++i)
        server.answer("/notice.html", {.body = notice});
    store(News(u"L"_qs, u"链接"_qs, u"L"_qs, server.url(u"/notice.html"_qs)));
    store(News(u"W"_qs, u"网页"_qs, u"W"_qs));
    writeFile(u"InfoCenter/News/W/pic.png"_qs, testsupport::PngPicture());
    // The page message's own folder holds pic.png. Its index.htm also reaches outside with
    // relative paths and with a file URL.
    writeFile(u"InfoCenter/News/W/index.htm"_qs,
              (u"<p><a href=\"../../../secret.htm\">本地网页</a><img src=\"pic.png\"><img src=\"../../../secret.png\">"
               u"<img src=\"%1\"></p>"_qs)
                  .arg(secretPicture)
                  .toUtf8());
    frmNewsManager* window = open();
    QTextBrowser& view = *window->wbNews->View();
    struct Case {
        int item;
        const char* text;
        QStringList hidden;  // pictures not shown
        QStringList shown;
    } const cases[] = {
        {1, "网上通知", {secretPicture, path(u"secret.png"_qs)}, {}},
        {2, "本地网页", {u"../../../secret.png"_qs, secretPicture}, {u"pic.png"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        click(*window, c.item);
        const QString location = window->wbNews->LocationURL();
        for (const QString& src : c.hidden)
            EXPECT_FALSE(testsupport::PictureShown(view, src)) << Str(src);
        for (const QString& src : c.shown)
            EXPECT_TRUE(testsupport::PictureShown(view, src)) << Str(src);
        // The worker follows the page's link from the keyboard: it leads nowhere.
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_Tab);
        QTest::keyClick(&view, Qt::Key_Return);
        EXPECT_EQ(Str(window->wbNews->LocationURL()), Str(location));
        EXPECT_EQ(Str(view.toPlainText().remove(QChar::ObjectReplacementCharacter)), c.text);
    }
}

TEST_F(NewsManagerTest, channels_are_read_from_their_section_in_file_order_and_bad_entries_skipped)
{
    // Six entries in file order: B2 and A1 are kept, "bad key" (a blank) and the ftp and file
    // addresses are dropped, and E_5-x is kept, giving 3 channels.
    writeFile(u"InfoCenter/setting.ini"_qs,
              "[NewsChannel]\r\nCheckCycle=1\r\nTimeout=0\r\n[Channels]\r\nB2=http://b/\r\nA1=https://a/\r\n"
              "bad key=http://x/\r\nC3=ftp://c/\r\nD4=file:///etc/\r\nE_5-x=http://e/\r\n");
    LoadNewsChannels();
    ASSERT_EQ(NewsChannelCount(), 3);
    EXPECT_EQ(Str(NewsChannelKey(1)), "B2");
    EXPECT_EQ(Str(NewsChannelAddress(2)), "https://a/");
    EXPECT_EQ(Str(NewsChannelKey(3)), "E_5-x");
    // With the settings file gone, loading again leaves no channels at all.
    QFile::remove(path(u"InfoCenter/setting.ini"_qs));
    LoadNewsChannels();
    EXPECT_EQ(NewsChannelCount(), 0);
}

TEST_F(NewsManagerTest, the_window_keeps_its_controls_in_place_when_resized)
{
    frmNewsManager* window = open();
    window->resize(700, 450);
    // The expected sizes are the new client size at 15 twips per pixel plus fixed amounts. The
    // checks below subtract the layout's offsets in twips and convert back to pixels.
    const int height = 450 * 15 + 405;
    const int width = 700 * 15 + 120;
    EXPECT_EQ(window->tbStandard->y(), ui::TwipsToScreenPixels(height - 900));
    EXPECT_EQ(window->lvTree->height(), ui::TwipsToScreenPixels(height - 1100));
    EXPECT_NEAR(window->picInfo->width(), ui::TwipsToScreenPixels(width - 1905 - 300), 1);
    EXPECT_EQ(window->wbNews->size(), window->txtNews->size());
    // The corner picture ends at the last pixel of the 700 by 450 client area.
    EXPECT_EQ(window->imgCorner->geometry().bottomRight(), QPoint(699, 449));
}

}  // namespace
