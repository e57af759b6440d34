/*
 * Builds and runs a help window with a contents tree, a browser pane, a toolbar and a draggable
 * splitter between the tree and the page. The tree is filled from the table of contents of each of
 * the module's help books, and the browser shows the page that a tree node names. The constructor
 * draws the pictures into ilsMain, creates every pane on picBack and wires the controls' signals.
 * Form_Load waits for the first show, so SetModuleID must be called before then. All layout is in
 * twips: ArrangeHelpPanes places each pane from the window size and a clamped contents width, and
 * it runs on resize, on the contents switch and at the end of a splitter drag.
 */
#include "infocenter/frmHelp.h"

#include "addins/mUtility.h"
#include "core/config.h"
#include "infocenter/webserver.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/text/paths.h"
#include "platform/text/xmldocument.h"
#include "platform/ui/browserpane.h"
#include "platform/ui/colors.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/fonts.h"
#include "platform/ui/forms.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/tabstrip.h"
#include "platform/ui/toolicons.h"
#include "platform/ui/treeview.h"
#include "platform/ui/twips.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QSizeGrip>
#include <QToolBar>

namespace {

// The window's inner size as designed, in twips.
constexpr int kHelpInnerWidth = 10500;
constexpr int kHelpInnerHeight = 7200;
// The places the layout keeps around the panes, in twips.
constexpr int kTabMargin = 75;
constexpr int kBackLeft = 60;
constexpr int kBackTop = 30;
// Taken off both the width and the height of the tab strip's client area for picBack, so 60 twips
// stay free on each side horizontally (kBackLeft), while vertically 30 stay above and 90 below.
constexpr int kBackShrink = 120;
constexpr int kPaneGap = 30;
constexpr int kCloseRightGap = 60;
constexpr int kSplitterTop = 30;
constexpr int kSplitterWidth = 60;
// The grey bar shown during a drag is this much shorter than the handle it copies.
constexpr int kSplitterBarShorter = 20;
constexpr int kHeadHeight = 390;
// The size grip is a square of 165 twips, kept in the window's bottom-right corner by Form_Resize.
constexpr int kHelpCornerSize = 165;
// The splitter bar's grey, a Windows colour number.
constexpr qint32 kSplitterColor = 0x00808080;

const QString kHelpMissing = QStringLiteral("没有找到相关帮助文档！");
// The Cata button's two tooltips, swapped as the contents pane is shown or hidden.
const QString kShowContents = QStringLiteral("显示目录");
const QString kHideContents = QStringLiteral("隐藏目录");

// The help books' pictures and the toolbar's, under the keys of ilsMain.
QIcon BookIcon(bool open)
{
    // The picture is drawn on a 16-unit square: an open book is two pale pages meeting at x = 8,
    // and a closed one is a filled cover with a light spine line.
    return DrawToolIcon([open](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QColor(40, 70, 140));
        if (open) {
            p.setBrush(QColor(250, 250, 240));
            const QPointF left[4] = {{1, 4}, {8, 5.5}, {8, 14}, {1, 12.5}};
            const QPointF right[4] = {{15, 4}, {8, 5.5}, {8, 14}, {15, 12.5}};
            p.drawPolygon(left, 4);
            p.drawPolygon(right, 4);
        } else {
            p.setBrush(QColor(70, 110, 200));
            p.drawRect(QRectF(3.5, 1.5, 9, 13));
            p.setPen(QColor(250, 250, 240));
            p.drawLine(QPointF(5.5, 2.5), QPointF(5.5, 13.5));
        }
    });
}

QIcon PageIcon()
{
    return DrawToolIcon([](QPainter& p) { DrawListSheet(p, 4); });
}

QIcon ArrowIcon(bool forward)
{
    return DrawToolIcon([forward](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QColor(20, 90, 40));
        p.setBrush(QColor(70, 170, 90));
        QPointF arrow[7] = {{1.5, 8}, {7.5, 2}, {7.5, 5.5}, {14.5, 5.5}, {14.5, 10.5}, {7.5, 10.5}, {7.5, 14}};
        if (forward) {
            // Mirroring about x = 8 turns the left arrow into the right one; for example, the tip
            // at x = 1.5 lands at 14.5.
            for (QPointF& point : arrow)
                point.setX(16 - point.x());
        }
        p.drawPolygon(arrow, 7);
    });
}

QIcon ContentsIcon()
{
    return DrawToolIcon([](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QColor(70, 80, 100));
        p.setBrush(Qt::white);
        p.drawRect(1, 2, 14, 12);
        p.drawLine(6, 2, 6, 14);
        // Three short rows, at y = 5, 8 and 11, left of the divider at x = 6.
        for (int y = 5; y <= 11; y += 3)
            p.drawLine(2, y, 5, y);
    });
}

QIcon PrintIcon()
{
    return DrawToolIcon([](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QColor(70, 70, 70));
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 8, 5);
        p.setBrush(QColor(190, 190, 190));
        p.drawRect(1, 6, 14, 6);
        p.setBrush(Qt::white);
        p.drawRect(4, 10, 8, 5);
    });
}

QIcon CheckUpdateIcon()
{
    return DrawToolIcon([](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(30, 110, 180), 2));
        // Angles are in sixteenths of a degree, counted anticlockwise from three o'clock. The arc
        // starts at 60° and sweeps 280°, leaving a gap at the upper right where the arrowhead
        // below sits.
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 60 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 110, 180));
        const QPointF head[3] = {{9, 0.5}, {14, 3.5}, {9, 6.5}};
        p.drawPolygon(head, 3);
    });
}

QIcon CloseIcon()
{
    return DrawToolIcon([](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(60, 60, 60), 1.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
        p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
    });
}

// Moves a control as the runtime's Move did: a negative size is refused with
// error 380 and the control keeps its place.
void MoveTwips(QWidget& control, int left, int top, int width, int height)
{
    if (width < 0 || height < 0)
        throw RuntimeError(vbErr::InvalidPropertyValue, {}, control.objectName());
    control.setGeometry(ui::TwipsRect(left, top, width, height));
}

int Twips(int pixels)
{
    // Every size the layout reads back from a widget passes through here, so all its arithmetic is
    // in twips.
    return ui::ScreenPixelsToTwips(pixels);
}

// One step of a layout that goes on past a control's refusal.
template <typename Step>
void LayoutStep(Step&& step)
{
    try {
        step();
    } catch (const RuntimeError&) {
        // The refusal is cleared from Err, so the next step starts without it.
        Err.Clear();
    }
}

// The name the document reader gave the node: an element's name as written,
// "#text", "#cdata-section", "#comment", or a processing instruction's target.
QString NodeName(const text::XmlNode& node)
{
    switch (node.kind) {
    case text::XmlNode::Kind::Element:
        // qualifiedName keeps any prefix, so a prefixed entry's level is read from the prefixed
        // name.
        return node.qualifiedName;
    case text::XmlNode::Kind::Text:
        return QStringLiteral("#text");
    case text::XmlNode::Kind::CData:
        return QStringLiteral("#cdata-section");
    case text::XmlNode::Kind::Comment:
        return QStringLiteral("#comment");
    case text::XmlNode::Kind::ProcessingInstruction:
        return node.localName;
    }
    return {};
}

// An entry's level: its name from the sixth character on as a number,
// rounded half to even; a name without one is a type mismatch.
int EntryLevel(const text::XmlNode& entry)
{
    // The sixth character on: for a five-character name followed by 2, the rest is "2" and the
    // level is 2; "2.5" gives 2 and "3.5" gives 4. A "#text" node leaves an empty rest and
    // "#comment" leaves "ent"; neither parses, so any text or comment child of the root throws.
    const std::optional<double> number = rt::ParseNumber(QStringView(NodeName(entry)).mid(5));
    if (!number)
        throw RuntimeError(vbErr::TypeMismatch, {}, QStringLiteral("LoadHelpToc"));
    return rt::CInt(*number);
}

}  // namespace

// The window has a title, a system menu, minimize, maximize and close buttons.
frmHelp::frmHelp(QWidget* parent)
    : Form(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                       Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmHelp"));
    setFont(ui::SongFont());

    // The tree and the toolbar find these pictures by key: List and ListOpen mark closed and open
    // books and branches, Index marks a page, and the rest match the toolbar keys.
    ilsMain.Add(QStringLiteral("List"), BookIcon(false));
    ilsMain.Add(QStringLiteral("ListOpen"), BookIcon(true));
    ilsMain.Add(QStringLiteral("Index"), PageIcon());
    ilsMain.Add(QStringLiteral("Prev"), ArrowIcon(false));
    ilsMain.Add(QStringLiteral("Next"), ArrowIcon(true));
    ilsMain.Add(QStringLiteral("Cata"), ContentsIcon());
    ilsMain.Add(QStringLiteral("Search"), FindToolIcon());
    ilsMain.Add(QStringLiteral("Print"), PrintIcon());
    ilsMain.Add(QStringLiteral("Upgrade"), CheckUpdateIcon());

    tbsHelp = new ui::TabStrip(this);
    tbsHelp->setObjectName(QStringLiteral("tbsHelp"));
    tbsHelp->Add(QString(), QStringLiteral("帮助   "));
    tbsHelp->Add(QString(), QStringLiteral("如何..."));

    // Every pane lies on picBack, over the tab strip's client area.
    picBack = new QWidget(this);
    picBack->setObjectName(QStringLiteral("picBack"));

    picHead = new QWidget(picBack);
    picHead->setObjectName(QStringLiteral("picHead"));
    picHead->setAutoFillBackground(true);
    // Starts at the designed contents width; ArrangeHelpPanes sets its width to the real contents
    // width.
    picHead->resize(ui::TwipsSize(kDesignContentsWidth, kHeadHeight));
    lblHead = new QLabel(QStringLiteral("目录"), picHead);
    lblHead->setObjectName(QStringLiteral("lblHead"));
    lblHead->setGeometry(ui::TwipsRect(90, 0, 1200, kHeadHeight));
    imgClose = new QLabel(picHead);
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->setPixmap(CloseIcon().pixmap(ilsMain.ImageSize()));
    imgClose->resize(ilsMain.ImageSize());
    // Centred vertically at x = 0 for now; ArrangeHelpPanes moves it to the header's right edge.
    imgClose->move(0, (picHead->height() - imgClose->height()) / 2);
    imgClose->setCursor(Qt::PointingHandCursor);
    imgClose->setToolTip(QStringLiteral("关闭"));
    // The filter turns a release over the picture into imgClose_Click; it also relays the handle's
    // mouse events to the splitter handlers.
    imgClose->installEventFilter(this);

    tvHelp = new ui::TreeView(picBack);
    tvHelp->setObjectName(QStringLiteral("tvHelp"));
    tvHelp->SetImageList(&ilsMain);

    imgSplitter = new QWidget(picBack);
    imgSplitter->setObjectName(QStringLiteral("imgSplitter"));
    imgSplitter->setCursor(Qt::SizeHorCursor);
    // The handle starts at kDesignContentsWidth, so ContentsWidth reads 2460 until the first drag
    // or contents switch.
    imgSplitter->setGeometry(ui::TwipsRect(kDesignContentsWidth, kSplitterTop, kSplitterWidth, kHelpInnerHeight));
    imgSplitter->installEventFilter(this);

    picSplitter = new QWidget(picBack);
    picSplitter->setObjectName(QStringLiteral("picSplitter"));
    picSplitter->setAutoFillBackground(true);
    QPalette grey = picSplitter->palette();
    grey.setColor(QPalette::Window, ui::ColorFromBgr(kSplitterColor));
    picSplitter->setPalette(grey);
    // picSplitter is the grey bar that follows the pointer during a drag; it stays hidden
    // otherwise.
    picSplitter->hide();

    tbStandard = new ui::CommandBar(picBack);
    tbStandard->setObjectName(QStringLiteral("tbStandard"));
    tbStandard->SetImageList(ilsMain);
    tbStandard->SetToolButtonStyle(Qt::ToolButtonIconOnly);
    ui::CommandBand& band = tbStandard->AddBar(QStringLiteral("Standard"), QStringLiteral("工具栏"));
    struct Button {
        const char* key;
        const char16_t* tip;
        ui::CommandStyle style;
    };
    // The order here is the order on the toolbar; the two Separator entries carry keys only so
    // that every item has one.
    const Button buttons[] = {
        {"Prev", u"历史记录回退", ui::CommandStyle::Normal},
        {"Next", u"历史记录前进", ui::CommandStyle::Normal},
        {"Line1", u"", ui::CommandStyle::Separator},
        {"Cata", u"目录", ui::CommandStyle::Check},
        {"Search", u"查找", ui::CommandStyle::Normal},
        {"Print", u"打印", ui::CommandStyle::Normal},
        {"Line2", u"", ui::CommandStyle::Separator},
        {"Upgrade", u"检查更新", ui::CommandStyle::Normal},
    };
    for (const Button& b : buttons) {
        const QString key = QString::fromLatin1(b.key);
        const QString tip = QString::fromUtf16(b.tip);
        const bool separator = b.style == ui::CommandStyle::Separator;
        // An item's key doubles as its picture's key in ilsMain; separators pass an empty picture
        // key, as they have no picture.
        band.Append(tbStandard->AddItem(key, separator ? QString() : key, tip, b.style, tip));
    }
    tbStandard->SetToolBar(band);
    // Checked to match the contents pane, which starts visible.
    tbStandard->Item(QStringLiteral("Cata")).SetChecked(true);
    // Nothing to go back or forward to before the first page.
    tbStandard->Item(QStringLiteral("Prev")).SetEnabled(false);
    tbStandard->Item(QStringLiteral("Next")).SetEnabled(false);
    // The toolbar keeps its natural width; ArrangeHelpPanes only moves it.
    tbStandard->resize(tbStandard->ToolBarWidget()->sizeHint().width(), tbStandard->Height());

    picBrowse = new QWidget(picBack);
    picBrowse->setObjectName(QStringLiteral("picBrowse"));
    wbHelp = new ui::BrowserPane(picBrowse);
    LogRefusedPictures(*wbHelp);
    wbHelp->setObjectName(QStringLiteral("wbHelp"));

    // The header follows the toolbar's height, so the tree and the page
    // start on one line.
    picHead->resize(picHead->width(), qMax(picHead->height(), tbStandard->height()));
    lblHead->resize(lblHead->width(), picHead->height());
    imgClose->move(imgClose->x(), (picHead->height() - imgClose->height()) / 2);

    // It is positioned in Form_Resize, once the window's size is known.
    auto* grip = new QSizeGrip(this);
    grip->setObjectName(QStringLiteral("imgCorner"));
    grip->resize(ui::TwipsSize(kHelpCornerSize, kHelpCornerSize));
    imgCorner = grip;

    On(tbStandard, &ui::CommandBar::ButtonClick, [this](ui::CommandItem* item) { tbStandard_ButtonClick(item->Key()); });
    On(tbsHelp, &ui::TabStrip::Click, [this] { tbsHelp_Click(); });
    // The node the worker chose is the current one: page nodes carry no key.
    On(tvHelp, &ui::TreeView::NodeClick, [this](const QString&) { tvHelp_NodeClick(tvHelp->currentItem()); });
    On(tvHelp, &ui::TreeView::Expand, [this](const QString& key) { tvHelp_Expand(key); });
    On(tvHelp, &ui::TreeView::Collapse, [this](const QString& key) { tvHelp_Collapse(key); });
    // The browser reports when going back or forward becomes possible; wbHelp_CommandStateChange
    // mirrors that onto Prev and Next.
    On(wbHelp, &ui::BrowserPane::CommandStateChange,
       [this](int command, bool enable) { wbHelp_CommandStateChange(command, enable); });

    // Form_Resize lays the panes out when the resize event for this size arrives.
    resize(ui::TwipsSize(kHelpInnerWidth, kHelpInnerHeight));
    // The opener names the module between building and showing.
    LoadAtFirstShow([this] { Form_Load(); });
}

frmHelp::~frmHelp() = default;

// ---- Loading -------------------------------------------------------------------------

void frmHelp::Form_Load()
{
    // Both the caption and the contents depend on m_strModuleID, which is set by SetModuleID
    // before the first show.
    SetHelpCaption(m_strModuleID);
    LoadHelpContents(m_strModuleID);
    // The worker starts in the contents.
    tvHelp->setFocus();
    // With no HELP server configured, the browser opens nothing and stays empty until a page is
    // chosen in the tree.
    const QString server = ConfiguredWebServer(QStringLiteral("HELP"));
    if (!server.isEmpty())
        wbHelp->Navigate(server + u"/index.php"_qs);
}

// The comparison ignores case, so "ZI4" gets the same caption as "zi4".
QString frmHelp::HelpCaption(const QString& moduleId)
{
    // The suite's other modules keep their names in their own programs.
    if (moduleId.compare(u"zi4", Qt::CaseInsensitive) == 0)
        return QStringLiteral("澜汐帮助【借阅转办】");
    return QStringLiteral("澜汐帮助");
}

void frmHelp::SetHelpCaption(const QString& moduleId)
{
    setWindowTitle(HelpCaption(moduleId));
}

bool frmHelp::IsModuleHelpFolder(const QString& folderName, const QString& moduleId)
{
    // The name is split at dots and must have exactly three parts; for example, one with a fourth
    // dotted part, or with a different module code last, does not match.
    const QStringList parts = folderName.split(u'.');
    return parts.size() == 3 && parts[0].compare(u"qzhelp", Qt::CaseInsensitive) == 0 &&
           parts[1].compare(u"vorlex", Qt::CaseInsensitive) == 0 &&
           parts[2].compare(moduleId, Qt::CaseInsensitive) == 0;
}

// Only the first matching folder in name order is searched. Each of its subfolders that holds a
// help_toc.xml becomes a book. The message appears only when no table loads; an unreadable table
// still counts as found, because LoadHelpToc returns true for it.
void frmHelp::LoadHelpContents(const QString& moduleId)
{
    bool found = false;
    // A client without a help folder has no book either.
    const QDir help(text::ResolvePath(gstrPaths[0] + u"help"_qs));
    QString moduleFolder;
    if (help.exists()) {
        // QDir::Name sorts the entries, so if two folders match (differing only in case), the one
        // sorting first wins.
        for (const QString& name : help.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (IsModuleHelpFolder(name, moduleId)) {
                moduleFolder = help.filePath(name);
                break;
            }
        }
    }
    if (!moduleFolder.isEmpty()) {
        const QDir books(moduleFolder);
        for (const QString& name : books.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString bookFolder = books.filePath(name);
            const QString toc = text::ResolvePath(bookFolder, QStringLiteral("help_toc.xml"));
            // isFile rejects both a missing table and a folder that happens to bear the table's
            // name.
            if (QFileInfo(toc).isFile() && LoadHelpToc(toc, bookFolder))
                found = true;
        }
    }
    if (!found) {
        ui::showMessage({.code = {}, .title = QStringLiteral("提示"), .text = kHelpMissing});
    }
}

bool frmHelp::LoadHelpToc(const QString& file, const QString& bookFolder)
{
    text::XmlDocument document;
    const text::XmlNode* root = LoadXmlFile(document, file) ? document.DocumentElement() : nullptr;
    // A file that does not read adds nothing and is no failure.
    if (!root)
        return true;
    // The entries' depth comes from their names, not from nesting: the list
    // holds the key of the latest entry of each level, and is never cleared,
    // so an entry hangs under the latest one of the level above, however
    // long ago that came.
    return Trap([&] {
        // The book's node is keyed by 'K' and the root's title attribute, and it sits at the top
        // level of the tree.
        const QString title = GetNodeAttribute(*root, QStringLiteral("title"), QString());
        const QString bookKey = u'K' + title;
        tvHelp->AddNode(bookKey, title, QStringLiteral("List"));
        QStringList parents{bookKey};
        for (const auto& entry : root->children) {
            const int level = EntryLevel(*entry);
            // A trace: parents starts as [book]. A level-1 entry hangs under the book and becomes
            // parents[1]; a level-2 entry hangs under that one. A level-3 entry with no level 2
            // before it finds only two parents (3 - 1 >= 2) and is out of range, as is any level
            // below 1.
            if (level < 1 || level - 1 >= parents.size())
                throw RuntimeError(vbErr::SubscriptOutOfRange, {}, QStringLiteral("LoadHelpToc"));
            const QString key = AddHelpTocNode(*entry, parents[level - 1], bookFolder);
            // The list only grows when an entry opens a new deepest level; for example, a size of
            // 2 and level 2 grow it to 3. A page returns an empty key, which then stands as that
            // level's latest entry.
            if (parents.size() <= level)
                parents.resize(level + 1);
            parents[level] = key;
        }
    });
}

QString frmHelp::AddHelpTocNode(const text::XmlNode& entry, const QString& parentKey, const QString& bookFolder)
{
    const QString name = GetNodeAttribute(entry, QStringLiteral("name"), QString());
    if (HasNodeAttribute(entry, QStringLiteral("href"))) {
        // A page: no key, so nothing can hang under it.
        QTreeWidgetItem* node =
            tvHelp->AddNode(QString(), name, QStringLiteral("Index"), ui::TreeView::Place::Child, parentKey);
        // The page's address is the book folder, a backslash and the href attribute; HelpPageOf
        // reads it back when the node is clicked.
        tvHelp->SetTagOf(node, bookFolder + u'\\' + GetNodeAttribute(entry, QStringLiteral("href"), QString()));
        return {};
    }
    // A branch's key is 'T', the entry's element name and its name attribute, so two branches with
    // the same element name and the same name share one key.
    const QString key = u'T' + NodeName(entry) + name;
    tvHelp->AddNode(key, name, QStringLiteral("List"), ui::TreeView::Place::Child, parentKey);
    return key;
}

bool frmHelp::HasNodeAttribute(const text::XmlNode& node, const QString& name)
{
    // The match is on the exact qualified name, case included.
    for (const text::XmlAttribute& attribute : node.attributes) {
        if (attribute.qualifiedName == name)
            return true;
    }
    return false;
}

QString frmHelp::GetNodeAttribute(const text::XmlNode& node, const QString& name, const QString& defaultValue)
{
    // The first attribute with the name wins. An attribute present but empty gives an empty
    // string, not the default.
    for (const text::XmlAttribute& attribute : node.attributes) {
        if (attribute.qualifiedName == name)
            return attribute.value;
    }
    return defaultValue;
}

QString frmHelp::HelpPageOf(const QTreeWidgetItem* node) const
{
    // The tag is set only on page nodes in AddHelpTocNode, so books and branches read back empty.
    return tvHelp->TagOf(node);
}

// ---- Layout ----------------------------------------------------------------------------

int frmHelp::ContentsWidth() const
{
    // The handle's x is in picBack's pixels, and the contents pane is measured from picBack's left
    // edge.
    return Twips(imgSplitter->x());
}

int frmHelp::OuterWidth() const
{
    // For example, a client 800 pixels wide at 15 twips a pixel gives 12000 + 120 = 12120.
    return Twips(width()) + kFrameWidth;
}

void frmHelp::ArrangeHelpPanes(int& contentsWidth)
{
    const int innerWidth = Twips(width());
    const int innerHeight = Twips(height());
    LayoutStep([&] {
        // The tab strip fills the window with a 75-twip margin on every side.
        MoveTwips(*tbsHelp, kTabMargin, kTabMargin, innerWidth - 2 * kTabMargin, innerHeight - 2 * kTabMargin);
    });
    LayoutStep([&] {
        MoveTwips(*picBack, Twips(tbsHelp->ClientLeft()) + kBackLeft, Twips(tbsHelp->ClientTop()) + kBackTop,
                  Twips(tbsHelp->ClientWidth()) - kBackShrink, Twips(tbsHelp->ClientHeight()) - kBackShrink);
    });
    const int backWidth = Twips(picBack->width());
    const int backHeight = Twips(picBack->height());
    // Clamped to between 0 and the back pane's width less 1500. For example, a back pane of 9000
    // allows at most 7500. If the back pane is narrower than 1500, the limit is negative; the
    // MoveTwips steps given that width then refuse and are skipped.
    if (contentsWidth < 0)
        contentsWidth = 0;
    if (contentsWidth > backWidth - kBrowserMinimumWidth)
        contentsWidth = backWidth - kBrowserMinimumWidth;
    const int w = contentsWidth;
    const int headHeight = Twips(picHead->height());
    LayoutStep([&] {
        MoveTwips(*picHead, 0, 0, w, headHeight);
        // The close picture sits 60 twips in from the header's right edge.
        imgClose->move(ui::TwipsToScreenPixels(Twips(picHead->width()) - Twips(imgClose->width()) - kCloseRightGap),
                       imgClose->y());
    });
    // The handle stands at the contents width, runs the full height of the back pane, and keeps
    // its own width.
    LayoutStep([&] { MoveTwips(*imgSplitter, w, kSplitterTop, Twips(imgSplitter->width()), backHeight); });
    // The tree starts 30 twips below the header and fills the rest of the back pane's height.
    LayoutStep([&] { MoveTwips(*tvHelp, 0, headHeight + kPaneGap, w, backHeight - headHeight - kPaneGap); });
    // The toolbar starts just right of the 30-twip gap that the handle covers.
    LayoutStep([&] { tbStandard->move(ui::TwipsPoint(w + kPaneGap, 0)); });
    LayoutStep([&] {
        // The page lies beside the tree, level with it and as tall as it. Its width is the back
        // pane less the tree and 60. For example, with a back pane of 9000 and a contents width of
        // 2460, it sits at 2490 and is 6480 wide. With the contents hidden, it starts at 30.
        MoveTwips(*picBrowse, w + kPaneGap, Twips(tvHelp->y()), backWidth - (Twips(tvHelp->width()) + 60),
                  Twips(tvHelp->height()));
    });
    // The browser sits 30 twips up and left inside picBrowse at the same size. Its top and left 30
    // twips are clipped by picBrowse, and 30 twips of picBrowse stay bare on the right and at the
    // bottom.
    LayoutStep([&] { MoveTwips(*wbHelp, -30, -30, Twips(picBrowse->width()), Twips(picBrowse->height())); });
    // The splitter's bar is drawn over the panes it divides.
    picSplitter->raise();
}

void frmHelp::resizeEvent(QResizeEvent* event)
{
    // The base class handles the event first; the panes are then laid out at the new size.
    Form::resizeEvent(event);
    Form_Resize();
}

void frmHelp::Form_Resize()
{
    try {
        // A window narrower than 3000 twips outside is widened to 3000, which is a client of 3000
        // - 120 = 2880 twips.
        if (OuterWidth() < kMinimumWidth)
            resize(ui::TwipsToScreenPixels(kMinimumWidth - kFrameWidth), height());
        // The splitter keeps its place; ArrangeHelpPanes corrects it only when the window no
        // longer has room for it.
        int contentsWidth = ContentsWidth();
        ArrangeHelpPanes(contentsWidth);
        // The size grip is kept in the bottom-right corner and raised above picBack.
        imgCorner->move(width() - imgCorner->width(), height() - imgCorner->height());
        imgCorner->raise();
    } catch (const RuntimeError&) {
        Err.Clear();
    }
}

// ---- The toolbar and the contents switch -------------------------------------------------

void frmHelp::tbStandard_ButtonClick(const QString& key)
{
    // The toolbar's actions go without a word when they fail.
    try {
        if (key == u"Prev") {
            wbHelp->GoBack();
        } else if (key == u"Next") {
            wbHelp->GoForward();
        } else if (key == u"Cata") {
            ui::CommandItem& contents = tbStandard->Item(QStringLiteral("Cata"));
            // The Cata item's checked state is read here and decides both the pane and the
            // tooltip: when checked, the tooltip offers to hide the contents; when unchecked, to
            // show them.
            ShowContents(contents.Checked());
            contents.SetToolTipText(contents.Checked() ? kHideContents : kShowContents);
        } else if (key == u"Print") {
            wbHelp->PrintPage();
        }
        // "Search" and "Upgrade" have no action.
    } catch (const RuntimeError&) {
        Err.Clear();
    }
}

void frmHelp::imgClose_Click()
{
    // Unchecked so that the toolbar agrees with the hidden contents, and the next press of Cata
    // shows them again.
    ui::CommandItem& contents = tbStandard->Item(QStringLiteral("Cata"));
    contents.SetChecked(false);
    contents.SetToolTipText(kShowContents);
    ShowContents(false);
}

void frmHelp::ShowContents(bool shown)
{
    picHead->setVisible(shown);
    tvHelp->setVisible(shown);
    imgSplitter->setVisible(shown);
    // A shown pane always comes back at 2500 twips, not at the last dragged width; a hidden one
    // gets 0, so the page starts 30 twips from the left.
    int contentsWidth = shown ? kShownContentsWidth : 0;
    ArrangeHelpPanes(contentsWidth);
}

// ---- The splitter ---------------------------------------------------------------------------

void frmHelp::imgSplitter_MouseDown()
{
    // The bar starts over the handle, at half its width and 20 twips shorter. It is raised so it
    // draws over both panes while it follows the pointer.
    picSplitter->setGeometry(imgSplitter->x(), imgSplitter->y(), imgSplitter->width() / 2,
                             ui::TwipsToScreenPixels(Twips(imgSplitter->height()) - kSplitterBarShorter));
    picSplitter->show();
    picSplitter->raise();
    m_dragging = true;
}

void frmHelp::imgSplitter_MouseMove(int x)
{
    if (!m_dragging)
        return;
    // The pointer's place in the handle is added to the contents width; for example, 2460 + 30
    // gives 2490. The result is then kept between 500 and the outer width less 500.
    const int position = qBound(kSplitterMargin, ContentsWidth() + x, OuterWidth() - kSplitterMargin);
    picSplitter->move(ui::TwipsToScreenPixels(position), picSplitter->y());
}

void frmHelp::imgSplitter_MouseUp()
{
    if (!m_dragging)
        return;
    // The bar's left edge becomes the contents width, which ArrangeHelpPanes clamps again to what
    // the back pane allows.
    int contentsWidth = Twips(picSplitter->x());
    ArrangeHelpPanes(contentsWidth);
    picSplitter->hide();
    m_dragging = false;
}

bool frmHelp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imgSplitter) {
        // The handle also receives events that are not mouse events, so the cast may give null and
        // each branch checks it.
        const auto* mouse = dynamic_cast<QMouseEvent*>(event);
        if (mouse && mouse->button() == Qt::LeftButton && event->type() == QEvent::MouseButtonPress) {
            Trap([this] { imgSplitter_MouseDown(); });
            return true;
        }
        // Without mouse tracking, Qt sends move events only while a button is held. Moves go
        // through for any button, and imgSplitter_MouseMove ignores them unless a drag is under
        // way.
        if (mouse && event->type() == QEvent::MouseMove) {
            const int x = Twips(qRound(mouse->position().x()));
            Trap([this, x] { imgSplitter_MouseMove(x); });
            return true;
        }
        if (mouse && mouse->button() == Qt::LeftButton && event->type() == QEvent::MouseButtonRelease) {
            Trap([this] { imgSplitter_MouseUp(); });
            return true;
        }
    } else if (watched == imgClose && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && imgClose->rect().contains(mouse->position().toPoint())) {
            Trap([this] { imgClose_Click(); });
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}

// ---- The tree and the browser -----------------------------------------------------------------

void frmHelp::tvHelp_NodeClick(const QTreeWidgetItem* node)
{
    // Books and branches keep no page: the browser is handed the empty address.
    wbHelp->Navigate(HelpPageOf(node));
}

void frmHelp::tvHelp_Expand(const QString& key)
{
    // A page holds nothing to open (the tree may still mark it expanded) and
    // keeps its picture.
    if (key.isEmpty())
        return;
    tvHelp->SetNodeImage(key, QStringLiteral("ListOpen"));
}

void frmHelp::tvHelp_Collapse(const QString& key)
{
    if (key.isEmpty())
        return;
    tvHelp->SetNodeImage(key, QStringLiteral("List"));
}

void frmHelp::wbHelp_CommandStateChange(int command, bool enable)
{
    // Commands other than going back and going forward leave the toolbar as it is.
    if (command == ui::BrowserPane::kNavigateBack)
        tbStandard->Item(QStringLiteral("Prev")).SetEnabled(enable);
    else if (command == ui::BrowserPane::kNavigateForward)
        tbStandard->Item(QStringLiteral("Next")).SetEnabled(enable);
}

void RegisterHelpViewer()
{
    // The registered factory builds a new window each time, with the owner as its parent.
    ui::RegisterFormFactory(QStringLiteral("frmHelp"), [](QWidget* owner) -> QWidget* { return new frmHelp(owner); });
}
