/*
 * Builds the window the add-in and theme managers share, laid out in twips from a Look, and
 * carries out the first half of an install. The constructor places the tree, the info panel, the
 * picture and the toolbar. FormLoad makes the unpacker and FormUnload drops it, so OpenPackage and
 * the unpack calls only work between the two. OpenPackage chooses, confirms and lists a package
 * and leaves the busy strip shown on success. UnpackIntoStage or UnpackPackage then unpacks it,
 * shows progress through cUnzip's UnpackProgress signal and UnpackProgressWindow, and hides the
 * strip. The busy placeholder node and the default tree picture share the key kDefaultImage.
 */
#include "addins/packagemanager.h"

#include "addins/cAssembly.h"
#include "addins/stagingfolder.h"
#include "core/lasterror.h"
#include "core/progresswindow.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/ui/busystrip.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/desktop.h"
#include "platform/ui/fonts.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/toolicons.h"
#include "platform/ui/treeview.h"
#include "platform/ui/twips.h"
#include "shell/mainsettings.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QToolBar>

namespace {

// The window's fixed height in twips; the width comes from the Look. kTreeLeft and kTreeTop place
// both the tree and the busy strip over its first row.
constexpr int kFormHeight = 4605;
constexpr int kTreeLeft = 60;
constexpr int kTreeTop = 105;
constexpr int kCornerSize = 165;

// The size grip drawn in the window's corner.
QPixmap cornerPicture()
{
    // Diagonals run every four pixels from the right edge to the bottom edge. For example, with a
    // side of 11 the loop draws (10,3)-(3,10) and (10,7)-(7,10).
    const int side = ui::TwipsToScreenPixels(kCornerSize);
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QColor(128, 128, 128));
    for (int i = 3; i < side; i += 4)
        p.drawLine(side - 1, i, i, side - 1);
    return picture;
}

// A triangle head plus a rectangular stem. Up puts the head on top with the stem at rows 8 to 13;
// down puts the stem at rows 1 to 6 with the head below it.
QIcon arrowIcon(bool up)
{
    return DrawToolIcon([up](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 110, 200));
        const QPolygon head = up ? QPolygon({QPoint(8, 1), QPoint(14, 8), QPoint(2, 8)})
                                 : QPolygon({QPoint(8, 14), QPoint(14, 7), QPoint(2, 7)});
        p.drawPolygon(head);
        p.drawRect(6, up ? 8 : 1, 4, 6);
    });
}

// An unpack is long, and shows the progress window of long work, once it
// has more entries or bytes to write than these, or has run this long.
constexpr qint64 kLongUnpackEntries = 500;
// 32 MiB, that is 33,554,432 bytes.
constexpr qint64 kLongUnpackBytes = qint64{32} << 20;
constexpr qint64 kLongUnpackMilliseconds = 400;
// The bar's steps from empty to full.
constexpr float kProgressSteps = 1000;

// The progress of one unpack: the window of long work, application-modal so
// that its Cancel is all the worker can press while the window's thread
// unpacks (no second install, no window closed under the unpack), and the
// Cancel answered between pieces.
class UnpackProgressWindow {
public:
    // The clock starts here, and UnpackPackage builds this object just before Unzip, so the
    // elapsed time is measured from the start of the unpack.
    explicit UnpackProgressWindow(const QString& title) : m_title(title) { m_clock.start(); }

    // Whether to go on.
    bool goOn(const unzip::UnzipProgress& progress)
    {
        // Until the bar exists, an unpack under all three bounds stays silent; the first callback
        // past any one of them creates the window. For example, 600 entries show it on the first
        // call.
        if (!m_bar) {
            if (progress.totalEntries <= kLongUnpackEntries && progress.totalBytes <= kLongUnpackBytes &&
                m_clock.elapsed() < kLongUnpackMilliseconds)
                return true;
            m_bar = std::make_unique<clsProgressBar>();
            m_bar->SetTitle(m_title);
            // Modality is set before Show, so the window is modal from the moment it appears.
            m_bar->Window()->setWindowModality(Qt::ApplicationModal);
            m_bar->SetMax(kProgressSteps);
            m_bar->Show();
        } else if (!m_bar->Window() || m_bar->Window()->IsUnloaded()) {
            // Closed by its close box: the worker wants out as by Cancel, and
            // with the window gone nothing would keep the manager's own
            // window from being closed under the unpack.
            return false;
        }
        // Entries and bytes weigh alike: many small files and one large file
        // both move the bar.
        const auto part = [](qint64 done, qint64 total) {
            // A total of 0 counts as complete, so an empty side does not hold the bar back. For
            // example, 250 of 1000 entries with 0 of 0 bytes gives (0.25 + 1) / 2 = 0.625, which
            // is 625 steps.
            return total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
        };
        const double done =
            (part(progress.entries, progress.totalEntries) + part(progress.bytes, progress.totalBytes)) / 2;
        // The clamp keeps the value between 0 and kProgressSteps even if the done counts pass
        // their totals.
        m_bar->SetValue(std::clamp(static_cast<float>(done * kProgressSteps), 0.0F, kProgressSteps));
        m_bar->ValueAdd(0);
        // The unpack runs on the window's thread, so pending events are run here to let the Cancel
        // click and the close box reach the window.
        QCoreApplication::processEvents();
        // Interrupt turns true once the worker cancels; false then stops the unpack.
        return !m_bar->Interrupt();
    }

private:
    QString m_title;
    QElapsedTimer m_clock;
    std::unique_ptr<clsProgressBar> m_bar;
};

}  // namespace

// Install uses the downward arrow; upgrade uses the upward one.
QIcon PackageInstallIcon()
{
    return arrowIcon(false);
}

QIcon PackageUpgradeIcon()
{
    return arrowIcon(true);
}

QIcon PackageRemoveIcon()
{
    return DrawToolIcon([](QPainter& p) {
        p.setPen(QPen(QColor(200, 30, 30), 2));
        p.drawLine(3, 3, 12, 12);
        p.drawLine(12, 3, 3, 12);
    });
}

QIcon PackageApplyIcon()
{
    return DrawToolIcon([](QPainter& p) {
        p.setPen(QPen(QColor(30, 140, 60), 2));
        p.drawLine(2, 8, 6, 12);
        p.drawLine(6, 12, 14, 3);
    });
}

// This one key names both the default tree picture and the placeholder node that ShowBusyStrip
// adds.
const QString PackageManagerForm::kDefaultImage = QStringLiteral("Default");

PackageManagerForm::PackageManagerForm(QWidget* parent, const Look& look, const QPixmap& defaultPicture)
    : Form(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                       Qt::MSWindowsFixedSizeDialogHint),
      m_itemButtons(look.itemButtons)
{
    setObjectName(look.name);
    setWindowTitle(look.caption);
    setFont(ui::SongFont());
    setFixedSize(ui::TwipsSize(look.widthTwips, kFormHeight));

    imgDefault = new QLabel(this);
    imgDefault->setObjectName(QStringLiteral("imgDefault"));
    imgDefault->setPixmap(defaultPicture);
    imgDefault->hide();
    // The default picture goes under kDefaultImage. The toolbar images go under the names that
    // ButtonSpec.image must use, since Image(spec.image) looks them up.
    ilsTree.Add(kDefaultImage, QIcon(defaultPicture));
    ilsToolbar.Add(QStringLiteral("Install"), PackageInstallIcon());
    ilsToolbar.Add(QStringLiteral("UnInstall"), PackageRemoveIcon());
    ilsToolbar.Add(QStringLiteral("Upgrade"), PackageUpgradeIcon());
    ilsToolbar.Add(QStringLiteral("Apply"), PackageApplyIcon());

    tvTree = new ui::TreeView(this);
    tvTree->setObjectName(QStringLiteral("tvTree"));
    tvTree->setGeometry(ui::TwipsRect(kTreeLeft, kTreeTop, look.treeWidthTwips, 3930));
    tvTree->SetImageList(&ilsTree);
    // A name wider than the tree is not cut short: the tree scrolls across
    // to its end.
    tvTree->setTextElideMode(Qt::ElideNone);
    // The items stand in one flat list: no room goes to branch lines.
    tvTree->setRootIsDecorated(false);
    // The column fits its contents and the last section does not stretch, so the longest name sets
    // the column width and the tree scrolls across to reach it.
    tvTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tvTree->header()->setStretchLastSection(false);

    // The info panel and the picture fill the width right of the tree.
    const int left = kTreeLeft + look.treeWidthTwips + 45;
    const int right = look.widthTwips - left - 120;
    picInfo = new QFrame(this);
    picInfo->setObjectName(QStringLiteral("picInfo"));
    picInfo->setFrameShape(QFrame::StyledPanel);
    picInfo->setGeometry(ui::TwipsRect(left, 105, right, 1035));
    lblCap[0] = InfoLabel(QStringLiteral("lblCap0"), QStringLiteral("版本："), {120, 135, 600, 240});
    lblCap[1] = InfoLabel(QStringLiteral("lblCap1"), QStringLiteral("描述："), {120, 435, 600, 240});
    // Only the first two slots become control-array elements of "lblCap"; lblCap[2] stays null.
    for (int i = 0; i < 2; ++i)
        ui::SetControlArrayElement(lblCap[i], QStringLiteral("lblCap"), i);
    lblVersion = InfoLabel(QStringLiteral("lblVersion"), {}, {720, 135, 1740, 240});
    // The description starts at 720 and spans right − 810, so it ends 90 twips inside the panel's
    // width.
    lblDesc = InfoLabel(QStringLiteral("lblDesc"), {}, {720, 435, right - 810, 555});
    const QFont bold = ui::SongFont({.bold = true});
    lblVersion->setFont(bold);
    lblDesc->setFont(bold);
    lblDesc->setWordWrap(true);
    lblDesc->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    picShow = new QFrame(this);
    picShow->setObjectName(QStringLiteral("picShow"));
    picShow->setFrameShape(QFrame::StyledPanel);
    picShow->setGeometry(ui::TwipsRect(left, 1155, right, 2880));
    imgShow = new QLabel(picShow);
    imgShow->setObjectName(QStringLiteral("imgShow"));
    imgShow->setAlignment(Qt::AlignCenter);
    // The picture is inset 60 twips on every side of picShow: its width is right − 120 and its
    // height 2880 − 120 = 2760.
    imgShow->setGeometry(ui::TwipsRect(60, 60, right - 120, 2760));

    tbStandard = new QToolBar(this);
    tbStandard->setObjectName(QStringLiteral("tbStandard"));
    tbStandard->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbStandard->setIconSize(ilsToolbar.ImageSize());
    tbStandard->setGeometry(ui::TwipsRect(kTreeLeft, 4110, 5400, 420));
    // Each action's objectName is its key, which is how Button finds it. A click passes that key
    // to the subclass's handler.
    for (const ButtonSpec& spec : look.buttons) {
        QAction* action = tbStandard->addAction(ilsToolbar.Image(spec.image), spec.caption);
        action->setObjectName(spec.key);
        On(action, &QAction::triggered, [this, key = spec.key] { tbStandard_ButtonClick(key); });
    }

    lblGetOther = new QLabel(look.linkCaption, this);
    lblGetOther->setObjectName(QStringLiteral("lblGetOther"));
    lblGetOther->setFont(ui::SongFont({.underline = true}));
    QPalette link = lblGetOther->palette();
    link.setColor(QPalette::WindowText, Qt::blue);
    lblGetOther->setPalette(link);
    lblGetOther->setCursor(Qt::PointingHandCursor);
    lblGetOther->adjustSize();
    // The link is right-aligned so that its right edge sits at widthTwips − 240. adjustSize runs
    // first so that its width is known.
    lblGetOther->move(ui::TwipsToScreenPixels(look.widthTwips - 240) - lblGetOther->width(),
                      ui::TwipsToScreenPixels(4230));
    // A QLabel has no click signal; the filter turns a left-button release into lblGetOther_Click.
    lblGetOther->installEventFilter(this);

    imgCorner = new QLabel(this);
    imgCorner->setObjectName(QStringLiteral("imgCorner"));
    imgCorner->setPixmap(cornerPicture());
    imgCorner->resize(ui::TwipsSize(kCornerSize, kCornerSize));

    picProcess = new ui::BusyStrip(this, 1455, 255);
    picProcess->setObjectName(QStringLiteral("picProcess"));

    // A node click goes to the subclass's tvTree_NodeClick with the node's key.
    On(tvTree, &ui::TreeView::NodeClick, [this](const QString& key) { tvTree_NodeClick(key); });
}

PackageManagerForm::~PackageManagerForm() = default;

QLabel* PackageManagerForm::InfoLabel(const QString& name, const QString& caption, const QRect& twips)
{
    auto* shown = new QLabel(caption, picInfo);
    shown->setObjectName(name);
    shown->setGeometry(ui::TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
    return shown;
}

void PackageManagerForm::FormLoad()
{
    // The unpacker is made at load rather than in the constructor and reset at unload. Its size
    // bounds make a package that claims too much fail before anything is written.
    m_cUnzip = std::make_unique<cUnzip>();
    m_cUnzip->setMaxEntrySize(kLargestPackageEntry);
    m_cUnzip->setMaxTotalSize(kLargestPackage);
    // Over the tree's first row, where the placeholder node stands while busy.
    picProcess->MoveTwips(kTreeLeft + 420, kTreeTop + 75);
    picProcess->HideBusy();
    ClickFirstNode();
    // The grip is placed in the bottom-right corner once the fixed size has been applied.
    imgCorner->move(width() - imgCorner->width(), height() - imgCorner->height());
}

void PackageManagerForm::FormUnload()
{
    m_cUnzip.reset();
}

QAction* PackageManagerForm::Button(const QString& key) const
{
    // The lookup matches the objectName the constructor gave each action, searching only direct
    // children of the toolbar.
    return tbStandard->findChild<QAction*>(key, Qt::FindDirectChildrenOnly);
}

void PackageManagerForm::SetItemButtonsEnabled(bool enabled)
{
    // Each key in m_itemButtons must name a button from look.buttons, because the result of Button
    // is used directly.
    for (const QString& key : m_itemButtons)
        Button(key)->setEnabled(enabled);
}

void PackageManagerForm::ClickFirstNode()
{
    // The first key is clicked through the tree, so the subclass's NodeClick handler runs just as
    // it does for the worker.
    if (tvTree->NodeCount() > 0)
        tvTree->ClickNode(tvTree->Keys().value(0));
    else
        SetItemButtonsEnabled(false);
}

void PackageManagerForm::ResetTreeImages(const std::vector<std::pair<QString, QIcon>>& extra)
{
    // The tree is detached and its nodes cleared before the list is replaced, because the nodes
    // name images by key and those keys are about to disappear.
    tvTree->SetImageList(nullptr);
    tvTree->ClearNodes();
    ilsTree = ui::ImageList(ilsTree.ImageSize());
    // The old list is gone, so the default picture is added again from imgDefault's pixmap.
    ilsTree.Add(kDefaultImage, QIcon(imgDefault->pixmap()));
    for (const auto& [key, icon] : extra)
        ilsTree.Add(key, icon);
}

void PackageManagerForm::AddItemIcon(const QString& key, const QPixmap& icon)
{
    // A null picture adds nothing, so AddItemNode falls back to the default picture for that item.
    if (icon.isNull())
        return;
    try {
        // Add throws RuntimeError for a key already present; swallowing it keeps the first icon.
        ilsTree.Add(key, QIcon(icon));
    } catch (const RuntimeError&) {
        // Two ids of one key in the tree's sense: the first keeps its icon.
    }
}

void PackageManagerForm::AddItemNode(const QString& key, const QString& text)
{
    // The image key is the node key with its first character replaced by 'K'. For example, node
    // "A12" looks for image "K12" and uses kDefaultImage when that image is missing.
    tvTree->AddNode(key, text, ilsTree.Exists(key.mid(1).prepend(u'K')) ? key.mid(1).prepend(u'K') : kDefaultImage);
}

void PackageManagerForm::ShowItem(const QString& version, const QString& description, const QPixmap& picture)
{
    lblVersion->setText(version);
    lblDesc->setText(description);
    if (picture.isNull())
        imgShow->clear();
    else
        imgShow->setPixmap(picture);
    // repaint draws the picture right away instead of waiting for the next event-loop pass.
    imgShow->repaint();
}

bool PackageManagerForm::OpenPackage(const PackageQuestion& question, const QString* configFile)
{
    cdOpenFile.Owner = this;
    cdOpenFile.DialogTitle = question.dialogTitle;
    cdOpenFile.Filters = {{question.kindFilter, question.pattern},
                          {QStringLiteral("所有文件(*.*)"), QStringLiteral("*.*")}};
    // The file name is cleared before the dialog shows, so a cancel leaves it empty and that means
    // the worker cancelled.
    cdOpenFile.FileName.clear();
    cdOpenFile.ShowOpen();
    const QString package = cdOpenFile.FileName;
    if (package.isEmpty())
        return false;
    if (!AskOkCancel(QStringLiteral("确定"), question.askBefore + package + question.askAfter))
        return false;
    // The null check comes after the question, so the worker still sees the dialog and the
    // question before run-time error 91.
    if (!configFile)
        throw RuntimeError(vbErr::ObjectVariableNotSet);

    // The strip appears before the listing, which is where the wait is.
    ShowBusyStrip();
    if (question.letEventsRun)
        QCoreApplication::processEvents();

    m_cUnzip->setZipFile(package);
    // Directory reads the package's table; IsExistFile and GetFilePath both query that table.
    m_cUnzip->Directory();
    if (!m_cUnzip->IsExistFile(*configFile)) {
        HideBusyStrip();
        ShowAddinError(QStringLiteral("错误提示"), question.invalidText);
        return false;
    }
    // One descriptor twice in one folder would be taken in twice, the second
    // time over the first.
    QStringList folders;
    // GetFilePath fills folders from index 1, so the loop reads folders[1] through folders[count]
    // and index 0 is never read.
    const qint64 count = m_cUnzip->GetFilePath(*configFile, folders);
    QSet<QString> seen;
    for (qint64 i = 1; i <= count; ++i) {
        const QString& folder = folders[static_cast<qsizetype>(i)];
        // Folders are compared case-folded. For example, "Skin" and "skin" collide and the package
        // is refused naming "skin\" plus the descriptor. An empty folder stands for the package
        // root and is shown as the bare name.
        const QString key = folder.toCaseFolded();
        if (seen.contains(key)) {
            HideBusyStrip();
            ShowInvalidPackage(question, folder.isEmpty() ? *configFile : folder + u'\\' + *configFile);
            return false;
        }
        seen.insert(key);
    }
    // The strip stays shown on success; UnpackPackage hides it.
    return true;
}

std::unique_ptr<StagingFolder> PackageManagerForm::UnpackIntoStage(const PackageQuestion& question,
                                                                   const QString& root)
{
    // The root is created if needed, and leftover staging folders are cleared before a new one is
    // made in it.
    QDir().mkpath(root);
    RemoveLeftStagingFolders(root);
    std::unique_ptr<StagingFolder> stage = StagingFolder::Make(root);
    if (!stage)
        throw RuntimeError(vbErr::PathFileAccessError);
    // Returning null drops the stage, which removes its folder together with whatever was unpacked
    // into it.
    if (!UnpackPackage(question, stage->path()))
        return nullptr;
    return stage;
}

bool PackageManagerForm::UnpackPackage(const PackageQuestion& question, const QString& folder)
{
    m_cUnzip->setUnzipFolder(folder);
    m_cUnzip->setUseFolderNames(true);
    UnpackProgressWindow progress(question.progressTitle);
    bool cancelled = false;
    // The lambda captures progress and cancelled by reference, so the connection must be broken
    // before they go out of scope. That is why both the normal path and the rethrow path
    // disconnect.
    const QMetaObject::Connection connection =
        connect(m_cUnzip.get(), &cUnzip::UnpackProgress, [&](const unzip::UnzipProgress& done, bool* cancel) {
            // Once cancelled, the flag stays true and, by short-circuit, goOn is not called again.
            cancelled = cancelled || !progress.goOn(done);
            *cancel = cancelled;
        });
    bool whole = false;
    try {
        whole = m_cUnzip->Unzip();
    } catch (...) {
        disconnect(connection);
        throw;
    }
    disconnect(connection);
    // The strip is hidden whether or not the unpack was whole; an exception skips this line, and
    // RunInstall hides the strip in that case.
    HideBusyStrip();
    if (whole)
        return true;
    // The worker's own cancel needs no message.
    if (!cancelled)
        ShowInvalidPackage(question, m_cUnzip->RefusedEntry());
    return false;
}

void PackageManagerForm::ShowInvalidPackage(const PackageQuestion& question, const QString& entry)
{
    // The refused entry, when there is one, goes on its own line under the invalid-package text.
    ShowAddinError(QStringLiteral("错误提示"), entry.isEmpty() ? question.invalidText : question.invalidText + u'\n' + entry);
}

void PackageManagerForm::RunInstall(const std::function<void()>& install)
{
    try {
        // Any exception from the install is caught here, hides the strip and is reported through
        // the library's error handler; nothing is rethrown.
        install();
    } catch (...) {
        HideBusyStrip();
        LIB_SetErrFromCurrentException();
        LIB_ErrorHandle();
    }
}

bool PackageManagerForm::AskOkCancel(const QString& title, const QString& text)
{
    return ui::showMessage({.code = {},
                            .title = title,
                            .text = text,
                            .icon = ui::MessageIcon::Question,
                            .buttons = ui::MessageButtons::OkCancel,
                            .defaultButton = ui::MessageAnswer::Ok}) == ui::MessageAnswer::Ok;
}

void PackageManagerForm::ShowBusyStrip()
{
    // The placeholder node has empty text and goes first, under kDefaultImage, so HideBusyStrip
    // can remove it by that key. raise keeps the strip above the tree.
    tvTree->AddNode(kDefaultImage, QString(), kDefaultImage, ui::TreeView::Place::First);
    picProcess->raise();
    picProcess->ShowBusy();
}

void PackageManagerForm::HideBusyStrip()
{
    picProcess->HideBusy();
    // The HasNode check means a hide with no prior show, or a second hide, only hides the strip.
    if (tvTree->HasNode(kDefaultImage))
        tvTree->RemoveNode(kDefaultImage);
}

void PackageManagerForm::lblGetOther_Click()
{
    ui::OpenUrlOrTell(MakerHomePage());
}

void PackageManagerForm::resizeEvent(QResizeEvent* event)
{
    Form::resizeEvent(event);
    // A resize event can arrive during construction before imgCorner exists, so the grip is moved
    // only once it has been created.
    if (imgCorner)
        imgCorner->move(width() - imgCorner->width(), height() - imgCorner->height());
}

bool PackageManagerForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release on the link counts as a click; the event is consumed and the
    // click handler runs inside Trap.
    if (watched == lblGetOther && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Trap([this] { lblGetOther_Click(); });
        return true;
    }
    return Form::eventFilter(watched, event);
}
