/*
 * The news manager window lists the messages stored under InfoCenter\News, shows the picked one as
 * plain text or as a page in the browser pane, deletes ticked messages with their folders, and
 * asks each news channel for messages newer than the latest issue time seen. The constructor
 * builds the controls and ends with Form_Load, which lists the stored messages. CheckNewNews
 * queues one answer file per channel in m_CheckNews. When that queue reports state 8,
 * ProcessChannelFiles parses the answers into m_arrNews and the list, and queues the pages of "W"
 * messages in m_HttpDownload, which shares the same inet control and timers. List keys are 'K' +
 * NewsID, and m_arrNews is searched from index 1.
 */
#include "infocenter/frmNewsManager.h"

#include "addins/mUtility.h"
#include "core/config.h"
#include "core/texthelpers.h"
#include "infocenter/cHttpDownload.h"
#include "infocenter/newschannels.h"
#include "platform/net/inet.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/runtime/strings.h"
#include "platform/text/paths.h"
#include "platform/text/xmldocument.h"
#include "platform/ui/browserpane.h"
#include "platform/ui/busystrip.h"
#include "platform/ui/checklistview.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/fonts.h"
#include "platform/ui/forms.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/toolicons.h"
#include "platform/ui/twips.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSizeGrip>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

namespace {

// The design's places, in twips. The window's outer size is its inner area
// and the classic frame (4 pixels each side, a 19-pixel caption), which the
// layout's allowances were measured against.
constexpr int kInnerWidth = 7335;
constexpr int kInnerHeight = 4590;
// At 15 twips a pixel, 4 pixels on each side make 8 pixels across, which is 120. The caption's 19
// pixels plus the 8 border pixels make 27 pixels down, which is 405.
constexpr int kFrameWidth = 120;
constexpr int kFrameHeight = 405;

// The pieces sit side by side: 75 + 1905 + 30 puts the info panel and the body at 2010. The body
// starts below the info panel (105 + 780 + 15 = 900), and the toolbar starts below the list (105 +
// 3945 + 60 = 4110).
constexpr int kListLeft = 75;
constexpr int kListTop = 105;
constexpr int kListWidth = 1905;
constexpr int kListHeight = 3945;
constexpr int kInfoLeft = 2010;
constexpr int kInfoTop = 105;
constexpr int kInfoWidth = 5220;
constexpr int kInfoHeight = 780;
constexpr int kBodyLeft = 2010;
constexpr int kBodyTop = 900;
constexpr int kBodyWidth = 5235;
constexpr int kBodyHeight = 3150;
constexpr int kBarLeft = 60;
constexpr int kBarTop = 4110;
constexpr int kBarWidth = 4485;
constexpr int kBarHeight = 450;
constexpr int kBusyWidth = 1440;
constexpr int kBusyHeight = 255;
constexpr int kBusyDrop = 90;
constexpr int kCornerSize = 165;

// The labels of picInfo: caption and value rows, in twips.
constexpr int kCaptionLeft = 60;
constexpr int kValueLeft = 540;
// Each row starts kRowHeight below the one before it, so the three rows fill 45 to 765 twips of
// picInfo's 780.
constexpr int kRowTops[3] = {45, 285, 525};
constexpr int kRowHeight = 240;

// Keys into the image lists. A list item's small icon key is also its read state, which ShowNews
// and tmReaded_Timer read and write.
const QString kReaded = QStringLiteral("Readed");
const QString kUnReaded = QStringLiteral("UnReaded");
const QString kChecked = QStringLiteral("Checked");
const QString kUnChecked = QStringLiteral("UnChecked");

QString NewsRoot()
{
    // Backslash-joined onto gstrPaths[0], as are the other News paths in this file.
    return gstrPaths[0] + u"InfoCenter\\News"_qs;
}

bool IsWebAddress(const QString& address)
{
    return address.startsWith(QLatin1StringView("http://"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1StringView("https://"), Qt::CaseInsensitive);
}

// The envelope of a message: closed and yellow while unread, open and grey
// once read.
QIcon EnvelopeIcon(bool read)
{
    return DrawToolIcon([read](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(read ? QColor(120, 120, 120) : QColor(150, 110, 20));
        p.setBrush(read ? QColor(235, 235, 235) : QColor(255, 220, 110));
        if (read) {
            const QPoint roof[3] = {{1, 7}, {8, 2}, {14, 7}};
            p.drawPolygon(roof, 3);
        }
        // Unread: a closed body from y 4 down 10 pixels. Read: a shallower body from y 7 under the
        // roof polygon. In both cases the flap lines meet at (8, top + 5).
        p.drawRect(1, 7 - (read ? 0 : 3), 13, read ? 7 : 10);
        const int top = read ? 7 : 4;
        p.drawLine(1, top, 8, top + 5);
        p.drawLine(14, top, 8, top + 5);
    });
}

// The header's box: empty, or with a tick.
QIcon TickBoxIcon(bool ticked)
{
    return DrawToolIcon([ticked](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QColor(28, 81, 128));
        p.setBrush(Qt::white);
        p.drawRect(2, 2, 11, 11);
        if (ticked) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(QColor(33, 161, 33), 2));
            const QPointF tick[3] = {{4.5, 8}, {7, 10.5}, {11.5, 4.5}};
            p.drawPolyline(tick, 3);
        }
    });
}

QIcon DeleteIcon()
{
    return DrawToolIcon([](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(200, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    });
}

QIcon UpgradeIcon()
{
    return DrawToolIcon([](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QColor(20, 110, 40));
        p.setBrush(QColor(60, 180, 80));
        const QPointF arrow[7] = {{8, 1.5}, {14, 7.5}, {10.5, 7.5}, {10.5, 14}, {5.5, 14}, {5.5, 7.5}, {2, 7.5}};
        p.drawPolygon(arrow, 7);
    });
}

QIcon OptionIcon()
{
    return DrawToolIcon([](QPainter& p) {
        DrawListSheet(p, 3);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(40, 90, 170), 2));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(11, 11), 3, 3);
    });
}

// Text of one child of a row, by local name in any case; empty when absent.
struct RowFields {
    const char16_t* element;
    QString NewsRecord::*field;
    // Only the ID and the issue time are trimmed: the ID is compared as a key and named as a
    // folder, and the time is compared against m_strLastNewsTime.
    bool trimmed;
};

// Children whose names are not in this table are ignored.
const RowFields kRowFields[] = {
    {u"NEWS_ID", &NewsRecord::NewsID, true},         {u"SUBJECT", &NewsRecord::Subject, false},
    {u"CONTENT", &NewsRecord::Content, false},       {u"LINKURL", &NewsRecord::LinkUrl, false},
    {u"NEWS_TYPE", &NewsRecord::NewsType, false},    {u"ISSUE_TIME", &NewsRecord::IssueTime, true},
    {u"ISSUE_ORGNAME", &NewsRecord::IssueOrgName, false},
};

NewsRecord ReadRow(const text::XmlNode& row)
{
    NewsRecord record;
    // Every child is matched against every entry, so a repeated child overwrites the earlier one.
    // Because the match ignores case, "news_id" fills NewsID.
    for (const text::XmlNode* child : row.Elements()) {
        for (const RowFields& f : kRowFields) {
            if (child->localName.compare(QString::fromUtf16(f.element), Qt::CaseInsensitive) != 0)
                continue;
            record.*f.field = f.trimmed ? rt::Trim(child->Text()) : child->Text();
        }
    }
    // A message from a channel starts unread, so AddNewsItem gives it the closed envelope.
    record.Readed = false;
    return record;
}

}  // namespace

// Form_Load runs last because it reads and fills the controls built here.
frmNewsManager::frmNewsManager(QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmNewsManager"));
    setWindowTitle(QStringLiteral("消息管理器"));
    setFont(ui::SongFont());

    ilsIcon.Add(kReaded, EnvelopeIcon(true));
    ilsIcon.Add(kUnReaded, EnvelopeIcon(false));
    ilsHeader.Add(kUnChecked, TickBoxIcon(false));
    ilsHeader.Add(kChecked, TickBoxIcon(true));
    ilsToolbar.Add(QStringLiteral("Delete"), DeleteIcon());
    ilsToolbar.Add(QStringLiteral("Upgrade"), UpgradeIcon());
    ilsToolbar.Add(QStringLiteral("Apply"), OptionIcon());

    lvTree = new ui::CheckListView(this);
    lvTree->setObjectName(QStringLiteral("lvTree"));
    lvTree->setGeometry(ui::TwipsRect(kListLeft, kListTop, kListWidth, kListHeight));
    lvTree->SetSmallIcons(&ilsIcon);
    lvTree->SetColumnHeaderIcons(&ilsHeader);
    lvTree->SetHeaderText(QStringLiteral("消息列表"));

    picInfo = new QWidget(this);
    picInfo->setObjectName(QStringLiteral("picInfo"));
    picInfo->setGeometry(ui::TwipsRect(kInfoLeft, kInfoTop, kInfoWidth, kInfoHeight));
    const char16_t* captions[3] = {u"发布：", u"主题：", u"时间："};
    // Rows top to bottom: issuer (0), time (2), subject (1).
    const int rowOf[3] = {0, 2, 1};
    // The values are in caption order (issuer, subject, time). Through rowOf, i = 1 puts
    // lblSubject at kRowTops[2] = 525, and i = 2 puts lblTime at kRowTops[1] = 285.
    QLabel** values[3] = {&lblIssue, &lblSubject, &lblTime};
    const char* valueNames[3] = {"lblIssue", "lblSubject", "lblTime"};
    for (int i = 0; i < 3; ++i) {
        const int top = kRowTops[rowOf[i]];
        lblCap[i] = new QLabel(QString::fromUtf16(captions[i]), picInfo);
        ui::SetControlArrayElement(lblCap[i], QStringLiteral("lblCap"), i);
        lblCap[i]->setGeometry(ui::TwipsRect(kCaptionLeft, top, kValueLeft - kCaptionLeft, kRowHeight));
        QLabel* value = new QLabel(picInfo);
        value->setObjectName(QString::fromLatin1(valueNames[i]));
        value->setFont(ui::SongFont({.bold = true}));
        // The values come from a channel: a subject that looks like markup
        // (a picture of a local file, say) is shown as the text it is.
        value->setTextFormat(Qt::PlainText);
        // Width of a value: 5220 - 540 - 60 = 4620 twips. Width of a caption: 540 - 60 = 480
        // twips.
        value->setGeometry(ui::TwipsRect(kValueLeft, top, kInfoWidth - kValueLeft - kCaptionLeft, kRowHeight));
        *values[i] = value;
    }

    txtNews = new QTextEdit(this);
    txtNews->setObjectName(QStringLiteral("txtNews"));
    txtNews->setReadOnly(true);
    txtNews->setAcceptRichText(false);
    txtNews->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtNews->setFont(ui::WindowFont(ui::kSongTi, 10.5));
    txtNews->setGeometry(ui::TwipsRect(kBodyLeft, kBodyTop, kBodyWidth, kBodyHeight));

    wbNews = new ui::BrowserPane(this);
    LogRefusedPictures(*wbNews);
    wbNews->setObjectName(QStringLiteral("wbNews"));
    // Both panes share one rectangle. ShowNews and ClearNews show one and hide the other, and
    // Form_Resize keeps them the same size.
    wbNews->setGeometry(txtNews->geometry());
    wbNews->hide();

    tbStandard = new ui::CommandBar(this);
    tbStandard->setObjectName(QStringLiteral("tbStandard"));
    tbStandard->SetImageList(ilsToolbar);
    tbStandard->SetToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ui::CommandBand& band = tbStandard->AddBar(QStringLiteral("Standard"), QStringLiteral("工具栏"));
    // The first argument is the key that tbStandard_ButtonClick dispatches on; the second is the
    // image key in ilsToolbar.
    band.Append(tbStandard->AddItem(QStringLiteral("Delete"), QStringLiteral("Delete"), QStringLiteral("删除消息")));
    band.Append(tbStandard->AddItem(QStringLiteral("Check"), QStringLiteral("Upgrade"), QStringLiteral("检查更新")));
    band.Append(tbStandard->AddItem(QStringLiteral("Option"), QStringLiteral("Apply"), QStringLiteral("消息选项")));
    tbStandard->SetToolBar(band);
    tbStandard->setGeometry(ui::TwipsRect(kBarLeft, kBarTop, kBarWidth, kBarHeight));

    picProcess = new ui::BusyStrip(this, kBusyWidth, kBusyHeight);
    picProcess->MoveTwips(kBarLeft + kBarWidth + 150, kBarTop + kBusyDrop);

    auto* grip = new QSizeGrip(this);
    grip->setObjectName(QStringLiteral("imgCorner"));
    grip->resize(ui::TwipsSize(kCornerSize, kCornerSize));
    imgCorner = grip;

    inetNews = new net::InetControl(this);
    inetNews->setObjectName(QStringLiteral("inetNews"));
    tmTimeout = new QTimer(this);
    tmTimeout->setObjectName(QStringLiteral("tmTimeout"));
    tmRetry = new QTimer(this);
    tmRetry->setObjectName(QStringLiteral("tmRetry"));
    tmReaded = new QTimer(this);
    tmReaded->setObjectName(QStringLiteral("tmReaded"));
    // Single use per start: when it fires, tmReaded_Timer marks whatever is selected then as read
    // and stops the timer.
    tmReaded->setInterval(2000);

    On(lvTree, &ui::CheckListView::ItemClick, [this](int index) { lvTree_ItemClick(index); });
    On(lvTree, &ui::CheckListView::ColumnClick, [this] { lvTree_ColumnClick(); });
    On(tbStandard, &ui::CommandBar::ButtonClick,
       [this](ui::CommandItem* item) { tbStandard_ButtonClick(item->Key()); });
    On(tmReaded, &QTimer::timeout, [this] { tmReaded_Timer(); });

    resize(ui::TwipsSize(kInnerWidth, kInnerHeight));
    Form_Load();
}

frmNewsManager::~frmNewsManager() = default;

void frmNewsManager::RefreshManager()
{
    LoadNewsSettings();
    LoadNewsChannels();
}

// ---- Loading ---------------------------------------------------------------------

void frmNewsManager::Form_Load()
{
    // Slot 0 is an empty record that FindNewsRecord and RefreshListedNews never search.
    m_arrNews.assign(1, NewsRecord{});
    m_CheckNews = new cHttpDownload(this);
    m_HttpDownload = new cHttpDownload(this);
    On(m_CheckNews, &cHttpDownload::StateChanged,
       [this](const QString& key, qint32 state) { m_CheckNews_StateChanged(key, state); });
    On(m_HttpDownload, &cHttpDownload::StateChanged,
       [this](const QString& key, qint32 state) { m_HttpDownload_StateChanged(key, state); });

    // The bar stays hidden; its timer runs from the start at rest.
    picProcess->hide();
    ClearNews();
    // At load the timer fires once after two seconds and marks the selected item read. Stored
    // messages are listed as read anyway.
    tmReaded->start();
    LoadLocalNews();
}

void frmNewsManager::LoadLocalNews()
{
    // The header starts unticked, so the first header click ticks every item. The header width
    // fills the list's inner width.
    lvTree->SetHeaderIcon(kUnChecked);
    lvTree->SetHeaderWidth(lvTree->width() - 2 * lvTree->frameWidth());
    try {
        EnumerateStoredNews([this](const NewsRecord& stored) {
            // A folder's news.xml may name any NewsID: one that names no
            // single folder below News\ is not listed, so no action on it
            // reaches outside.
            if (!IsSafeNewsId(stored.NewsID))
                return;
            NewsRecord record = stored;
            record.Readed = true;
            // Every AddNewsItem selects the item it adds, but ShowFirstNews below moves the
            // selection back to item 1.
            m_arrNews.push_back(record);
            AddNewsItem(record);
        });
    } catch (const RuntimeError&) {
        // A message listed twice ends the listing; those listed stay.
        Err.Clear();
    }
    if (lvTree->Count() > 0)
        ShowFirstNews();
}

void frmNewsManager::AddNewsItem(const NewsRecord& record)
{
    // A NewsID "1024" becomes the key "K1024"; callers strip the 'K' with mid(1) to get the ID
    // back.
    const int index = lvTree->Add(u'K' + record.NewsID, record.Subject, record.Readed ? kReaded : kUnReaded);
    lvTree->Select(index);
}

NewsRecord frmNewsManager::FindNewsRecord(const QString& newsId) const
{
    // A linear search. An unknown ID returns an empty record, so ShowNews then blanks the labels
    // and leaves the panes as they were.
    for (size_t i = 1; i < m_arrNews.size(); ++i) {
        if (m_arrNews[i].NewsID == newsId)
            return m_arrNews[i];
    }
    return {};
}

bool frmNewsManager::IsSafeNewsId(const QString& newsId)
{
    // Rejects names that would point elsewhere once joined to News\: "../x", "a/b" and "C:x" fail,
    // while "a..b" passes.
    if (newsId.isEmpty() || newsId == u"." || newsId == u"..")
        return false;
    for (const QChar c : newsId) {
        if (c == u'\\' || c == u'/' || c == u':' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// ---- Showing a message -------------------------------------------------------------

void frmNewsManager::lvTree_ItemClick(int index)
{
    ShowNews(index);
}

void frmNewsManager::ShowNews(int index)
{
    // The timer starts only if it is idle. Clicking another message within the two seconds does
    // not restart it, and the item selected when it fires is the one marked read.
    if (lvTree->SmallIcon(index) == kUnReaded && !tmReaded->isActive())
        tmReaded->start();
    const NewsRecord record = FindNewsRecord(lvTree->Key(index).mid(1));
    lblIssue->setText(record.IssueOrgName);
    lblTime->setText(record.IssueTime);
    lblSubject->setText(record.Subject);
    // "T" shows Content as text. "W" shows the page saved in the message's folder. "L" opens
    // Content as an address. Any other type updates the labels but leaves the panes unchanged.
    if (record.NewsType == u"T") {
        txtNews->setPlainText(record.Content);
        txtNews->show();
        txtNews->raise();
        wbNews->hide();
    } else if (record.NewsType == u"L" || record.NewsType == u"W") {
        if (record.NewsType == u"W") {
            wbNews->Navigate(u"file:///"_qs + gstrPaths[0] + u"InfoCenter\\News\\"_qs + record.NewsID +
                             u"\\index.htm"_qs);
        } else if (IsWebAddress(record.Content)) {
            wbNews->Navigate(record.Content);
        } else {
            // The address came from a channel: only a web page is opened,
            // never a local file or a program's scheme.
            wbNews->Navigate(QString());
        }
        wbNews->show();
        wbNews->BringToFront();
        txtNews->hide();
    }
}

void frmNewsManager::ShowFirstNews()
{
    // This assumes item 1 exists; each caller checks Count first.
    ShowNews(1);
    lvTree->Select(1);
    lvTree->setFocus();
}

void frmNewsManager::ClearNews()
{
    lblIssue->clear();
    lblTime->clear();
    lblSubject->clear();
    txtNews->clear();
    txtNews->show();
    txtNews->raise();
    wbNews->hide();
}

void frmNewsManager::tmReaded_Timer()
{
    const int selected = lvTree->SelectedIndex();
    // List indices start at 1, so 0 means nothing is selected.
    if (selected > 0)
        lvTree->SetSmallIcon(selected, kReaded);
    tmReaded->stop();
}

void frmNewsManager::lvTree_ColumnClick()
{
    // Ticking the header sets every item to the header's new state, overriding ticks made one by
    // one.
    const bool tick = lvTree->HeaderIcon() == kUnChecked;
    lvTree->SetHeaderIcon(tick ? kChecked : kUnChecked);
    for (int i = 1; i <= lvTree->Count(); ++i)
        lvTree->SetChecked(i, tick);
}

// ---- The toolbar ---------------------------------------------------------------------

void frmNewsManager::tbStandard_ButtonClick(const QString& key)
{
    if (key == u"Delete")
        DeleteCheckedNews();
    else if (key == u"Check")
        CheckNewNews();
    else if (key == u"Option")
        ShowOption();
}

void frmNewsManager::DeleteCheckedNews()
{
    const ui::MessageAnswer answer = ui::showMessage({.code = {},
                         .title = QStringLiteral("删除消息"),
                                                      .text = QStringLiteral("是否确定删除您所选择的消息？"),
                                                      .icon = ui::MessageIcon::Question,
                                                      .buttons = ui::MessageButtons::OkCancel});
    if (answer != ui::MessageAnswer::Ok)
        return;
    // Removing an item shifts the indices after it, so each pass rescans from 1 for the first
    // ticked item. The loop ends when a scan finds none.
    for (;;) {
        int ticked = 0;
        for (int i = 1; i <= lvTree->Count() && ticked == 0; ++i) {
            if (lvTree->Checked(i))
                ticked = i;
        }
        if (ticked == 0)
            break;
        // Only a folder below News\ can go, whatever the key says.
        DeleteFolderTree(NewsFolderPath(lvTree->Key(ticked).mid(1)), NewsRoot(), true);
        lvTree->Remove(ticked);
    }
    if (lvTree->Count() == 0)
        ClearNews();
    else
        ShowFirstNews();
}

// ---- The channel check ------------------------------------------------------------------

QString frmNewsManager::ChannelAnswerPath(int channel) const
{
    // One answer file per channel, kept apart by the channel's key.
    return gstrPaths[0] + u"InfoCenter\\News\\tmp"_qs + NewsChannelKey(channel) + u".tmp"_qs;
}

void frmNewsManager::CheckNewNews()
{
    // The downloader is cleared and re-bound to the shared inet control and timers before each
    // check.
    m_CheckNews->Clear();
    m_CheckNews->Init(inetNews, tmTimeout, tmRetry);
    const int channels = NewsChannelCount();
    if (channels == 0) {
        ui::showMessage({.code = {},
                         .title = QStringLiteral("提示"),
                         .text = QStringLiteral("没有设定消息频道！"),
                         .icon = ui::MessageIcon::Warning});
        return;
    }
    try {
        // The answers are written into News\, which a new workstation has
        // not made yet.
        MakeFolderPath(NewsRoot());
        // m_strLastNewsTime is raised to the greatest issue time in ParseChannelNews, so each
        // check asks only for news from that day on.
        const QString since = LIB_FormatDate(Variant(m_strLastNewsTime), QStringLiteral("yyyy-mm-dd"));
        for (int i = 1; i <= channels; ++i) {
            // Each download is keyed by the channel, fetches CheckLastNews.aspx from the channel's
            // address with the date, and saves to that channel's answer file. Whether the timeout
            // is used follows from m_lngTimeout being nonzero.
            m_CheckNews->AddHttpDownload(NewsChannelKey(i),
                                         NewsChannelAddress(i) + u"CheckLastNews.aspx?lasttime="_qs + since,
                                         ChannelAnswerPath(i), 80, m_lngTimeout != 0, 0);
        }
        // Shown before the start: a blocking check has ended by the time
        // StartDownload returns, and its end hides the bar.
        ShowBusyBar();
        m_CheckNews->StartDownload();
    } catch (...) {
        // The bar is hidden on any failure before the error goes on to the caller.
        HideBusyBar();
        throw;
    }
}

void frmNewsManager::m_CheckNews_StateChanged(const QString& key, qint32 state)
{
    Q_UNUSED(key);
    // State 8 ends the check queue; only then are the answers parsed.
    if (state == 8)
        ProcessChannelFiles();
}

void frmNewsManager::m_HttpDownload_StateChanged(const QString& key, qint32 state)
{
    // The highlighted message's page has come: it is shown.
    const int selected = lvTree->SelectedIndex();
    // Page downloads are keyed by the bare NewsID, while list keys carry the 'K'.
    if (state == 4 && selected > 0 && lvTree->Key(selected) == u'K' + key)
        ShowNews(selected);
    // The pages are in: the check has nothing left to fetch.
    if (state == 8 && !m_CheckNews->StillExecuting())
        HideBusyBar();
}

void frmNewsManager::ProcessChannelFiles()
{
    try {
        m_HttpDownload->Clear();
        // Set by ParseChannelNews whenever a message is added or refreshed.
        m_bCheckListed = false;
        for (int i = 1; i <= NewsChannelCount(); ++i) {
            const QString answer = ChannelAnswerPath(i);
            ParseChannelNews(answer);
            // Each answer file is removed once read, whether or not it parsed.
            KillFileQuiet(answer);
        }
        // The list highlights the last message listed: it is the one shown
        // (a page message's page once it has come).
        if (m_bCheckListed && lvTree->SelectedIndex() > 0)
            ShowNews(lvTree->SelectedIndex());
        // No pages were queued, so the check is over here.
        if (m_HttpDownload->DownloadListCount() <= 0) {
            HideBusyBar();
            return;
        }
    } catch (...) {
        HideBusyBar();
        throw;
    }
    // The check queue cancels the shared control's transfer as the last step
    // of its end, after this handler: the pages start once it has.
    QTimer::singleShot(0, this, [this] {
        Trap([this] {
            try {
                // The window may have closed before this turn of the event loop.
                if (IsUnloaded())
                    return;
                m_HttpDownload->Init(inetNews, tmTimeout, tmRetry);
                m_HttpDownload->StartDownload();
            } catch (...) {
                HideBusyBar();
                throw;
            }
        });
    });
}

// Returns true only when an error was caught and cleared. A file that does not load returns false,
// as does a full parse. Rows are the children named Table, in any case, of each top-level element.
bool frmNewsManager::ParseChannelNews(const QString& answerFile)
{
    try {
        text::XmlDocument document;
        if (!LoadXmlFile(document, text::ResolvePath(answerFile)))
            return false;
        for (const auto& node : document.Nodes()) {
            if (!node->isElement())
                continue;
            for (const text::XmlNode* row : node->Elements()) {
                if (row->localName.compare(u"Table", Qt::CaseInsensitive) != 0)
                    continue;
                const NewsRecord record = ReadRow(*row);
                // The NewsID names the message's folder: one that names no
                // single folder below News\ is neither stored nor listed.
                if (!IsSafeNewsId(record.NewsID))
                    continue;
                // Compared as text, so the greatest string is kept as the latest time.
                if (m_strLastNewsTime < record.IssueTime)
                    m_strLastNewsTime = record.IssueTime;
                // A message the list already has is refreshed in place rather than listed twice.
                if (lvTree->HasKey(u'K' + record.NewsID)) {
                    RefreshListedNews(record);
                    m_bCheckListed = true;
                    continue;
                }
                m_arrNews.push_back(record);
                // The message's file is written before it is listed; one whose file cannot be
                // written is not shown.
                if (!SaveNewsXml(record))
                    continue;
                AddNewsItem(record);
                m_bCheckListed = true;
                // Only page messages have a page to fetch into their folder.
                if (record.NewsType == u"W")
                    QueuePage(record);
            }
        }
        return false;
    } catch (...) {
        Err.Clear();
        return true;
    }
}

void frmNewsManager::RefreshListedNews(const NewsRecord& record)
{
    // The message sent again replaces the one listed: its record, its file
    // and its item's text.
    for (size_t i = 1; i < m_arrNews.size(); ++i) {
        // Only the first record with that ID is replaced.
        if (m_arrNews[i].NewsID == record.NewsID) {
            m_arrNews[i] = record;
            break;
        }
    }
    if (!SaveNewsXml(record))
        return;
    const int index = lvTree->Index(u'K' + record.NewsID);
    lvTree->SetText(index, record.Subject);
    if (record.NewsType == u"W")
        QueuePage(record);
}

void frmNewsManager::QueuePage(const NewsRecord& record)
{
    try {
        // The page is saved as index.htm in the message's folder, the same file ShowNews opens for
        // a "W" message.
        m_HttpDownload->AddHttpDownload(record.NewsID, record.LinkUrl, NewsFolderPath(record.NewsID) + u"\\index.htm"_qs,
                                        80, false, kPageTimeout);
    } catch (const RuntimeError& error) {
        // The same message twice in one check: its page is queued once.
        if (error.number() != kDuplicateKeyError)
            throw;
        Err.Clear();
    }
}

// ---- The busy bar ------------------------------------------------------------------------

void frmNewsManager::PlaceBusyBar()
{
    const QRect bar = tbStandard->geometry();
    // The bar sits at the toolbar's right edge, kBusyDrop below its top, wherever Form_Resize has
    // moved the toolbar.
    picProcess->MoveTwips(ui::ScreenPixelsToTwips(bar.left() + bar.width()),
                          ui::ScreenPixelsToTwips(bar.top()) + kBusyDrop);
}

void frmNewsManager::ShowBusyBar()
{
    PlaceBusyBar();
    picProcess->ShowBusy();
}

void frmNewsManager::HideBusyBar()
{
    picProcess->HideBusy();
}

// ---- Layout and closing ---------------------------------------------------------------------

void frmNewsManager::resizeEvent(QResizeEvent* event)
{
    Form::resizeEvent(event);
    Form_Resize();
}

void frmNewsManager::Form_Resize()
{
    // The allowances below are measured from the outer size. At design size the outer height is
    // 4590 + 405 = 4995, which puts the toolbar at 4095 twips and makes the list 3895 tall. The
    // info panel is 7335 + 120 - 1905 - 300 = 5250 wide.
    const int outerWidth = ui::ScreenPixelsToTwips(width()) + kFrameWidth;
    const int outerHeight = ui::ScreenPixelsToTwips(height()) + kFrameHeight;
    imgCorner->move(width() - imgCorner->width(), height() - imgCorner->height());
    imgCorner->raise();
    const QRect bar = tbStandard->geometry();
    tbStandard->move(bar.left(), qMax(0, ui::TwipsToScreenPixels(outerHeight - 900)));
    lvTree->resize(lvTree->width(), qMax(0, ui::TwipsToScreenPixels(outerHeight - 1100)));
    const int infoWidth = outerWidth - ui::ScreenPixelsToTwips(lvTree->width()) - 300;
    picInfo->resize(qMax(0, ui::TwipsToScreenPixels(infoWidth)), picInfo->height());
    // The body fills the list's height below the info panel, one pixel short.
    txtNews->resize(picInfo->width(), qMax(0, lvTree->height() - picInfo->height() - 1));
    wbNews->resize(txtNews->size());
    // The bar is only repositioned while it is shown; ShowBusyBar places it when it appears.
    if (picProcess->isVisibleTo(this))
        PlaceBusyBar();
}

void frmNewsManager::QueryUnload(bool& cancel)
{
    // Closing asks for confirmation only while one of the two queues is still running.
    if (!m_CheckNews->StillExecuting() && !m_HttpDownload->StillExecuting())
        return;
    const ui::MessageAnswer answer =
        ui::showMessage({.code = {},
                         .title = QStringLiteral("提示"),
                         .text = QStringLiteral("关闭此窗体将中止正在进行的操作，您是否确定关闭此窗口？"),
                         .icon = ui::MessageIcon::Question,
                         .buttons = ui::MessageButtons::OkCancel});
    // Any answer other than Ok keeps the window open.
    if (answer != ui::MessageAnswer::Ok)
        cancel = true;
}

void frmNewsManager::FormUnload()
{
    // Both queues are stopped before the records are dropped, so no late state change reaches an
    // empty m_arrNews.
    m_CheckNews->StopDownload();
    m_HttpDownload->StopDownload();
    tmReaded->stop();
    picProcess->HideBusy();
    m_arrNews.clear();
}

void RegisterNewsManager()
{
    // Registered under the same name the constructor gives the window.
    ui::RegisterFormFactory(QStringLiteral("frmNewsManager"),
                            [](QWidget* owner) -> QWidget* { return new frmNewsManager(owner); });
}
