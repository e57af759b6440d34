#include "addins/frmAddinManager.h"

#include "addins/cAddinsCollection.h"
#include "addins/keyedcollection.h"
#include "addins/mUtility.h"
#include "core/appinfo.h"
#include "core/lasterror.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/text/paths.h"
#include "platform/text/xmldocument.h"
#include "platform/ui/busystrip.h"
#include "platform/ui/desktop.h"
#include "platform/ui/fonts.h"
#include "platform/ui/forms.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/toolicons.h"
#include "platform/ui/treeview.h"
#include "platform/ui/twips.h"
#include "shell/mainsettings.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolBar>

namespace {

constexpr int kFormWidth = 7365;
constexpr int kFormHeight = 4605;
constexpr int kTreeLeft = 60;
constexpr int kTreeTop = 105;
constexpr int kCornerSize = 165;

const QString kDefaultImage = QStringLiteral("Default");
const QString kUninstallImage = QStringLiteral("Uninstall");

void showError(const QString& text)
{
    ShowAddinError(QStringLiteral("错误提示"), text);
}

bool confirmed(const QString& title, const QString& text)
{
    return ui::showMessage({.code = {},
                            .title = title,
                            .text = text,
                            .icon = ui::MessageIcon::Question,
                            .buttons = ui::MessageButtons::OkCancel,
                            .defaultButton = ui::MessageAnswer::Ok}) == ui::MessageAnswer::Ok;
}

// A puzzle piece: an add-in without a picture of its own.
QIcon pieceIcon(const QColor& colour)
{
    return DrawToolIcon([colour](QPainter& p) {
        p.setPen(colour.darker(150));
        p.setBrush(colour);
        p.drawRect(2, 5, 10, 9);
        p.drawEllipse(5, 1, 5, 5);
        p.drawEllipse(11, 7, 4, 4);
    });
}

QIcon crossIcon()
{
    return DrawToolIcon([](QPainter& p) {
        p.setPen(QPen(QColor(200, 30, 30), 2));
        p.drawLine(3, 3, 12, 12);
        p.drawLine(12, 3, 3, 12);
    });
}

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

QIcon applyIcon()
{
    return DrawToolIcon([](QPainter& p) {
        p.setPen(QPen(QColor(30, 140, 60), 2));
        p.drawLine(2, 8, 6, 12);
        p.drawLine(6, 12, 14, 3);
    });
}

// The size grip drawn in the window's corner.
QPixmap cornerPicture()
{
    const int side = ui::TwipsToScreenPixels(kCornerSize);
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QColor(128, 128, 128));
    for (int i = 3; i < side; i += 4)
        p.drawLine(side - 1, i, i, side - 1);
    return picture;
}

QString text16(const char16_t* s)
{
    return QString::fromUtf16(s);
}

}  // namespace

frmAddinManager::frmAddinManager(QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                       Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmAddinManager"));
    setWindowTitle(QStringLiteral("插件管理器"));
    setFont(ui::SongFont());
    setFixedSize(ui::TwipsSize(kFormWidth, kFormHeight));

    ilsTree.Add(kDefaultImage, pieceIcon(QColor(120, 170, 230)));
    ilsTree.Add(kUninstallImage, crossIcon());
    ilsToolbar.Add(QStringLiteral("Install"), arrowIcon(false));
    ilsToolbar.Add(QStringLiteral("UnInstall"), crossIcon());
    ilsToolbar.Add(QStringLiteral("Upgrade"), arrowIcon(true));
    ilsToolbar.Add(QStringLiteral("Apply"), applyIcon());

    tvTree = new ui::TreeView(this);
    tvTree->setObjectName(QStringLiteral("tvTree"));
    tvTree->setGeometry(ui::TwipsRect(kTreeLeft, kTreeTop, 1890, 3930));
    tvTree->SetImageList(&ilsTree);

    picInfo = new QFrame(this);
    picInfo->setObjectName(QStringLiteral("picInfo"));
    picInfo->setFrameShape(QFrame::StyledPanel);
    picInfo->setGeometry(ui::TwipsRect(1995, 105, 5250, 1035));
    const QFont bold = ui::SongFont({.bold = true});
    const auto label = [&](QWidget* owner, const QString& name, const QString& caption, const QRect& place) {
        auto* shown = new QLabel(caption, owner);
        shown->setObjectName(name);
        shown->setGeometry(place);
        return shown;
    };
    lblCap[0] = label(picInfo, QStringLiteral("lblCap0"), QStringLiteral("版本："), ui::TwipsRect(120, 135, 600, 240));
    lblCap[2] = label(picInfo, QStringLiteral("lblCap2"), QStringLiteral("提供者："), ui::TwipsRect(2520, 135, 840, 240));
    lblCap[1] = label(picInfo, QStringLiteral("lblCap1"), QStringLiteral("描述："), ui::TwipsRect(120, 435, 600, 240));
    lblVersion = label(picInfo, QStringLiteral("lblVersion"), {}, ui::TwipsRect(720, 135, 1740, 240));
    lblProvider = label(picInfo, QStringLiteral("lblProvider"), {}, ui::TwipsRect(3360, 135, 1800, 240));
    lblDesc = label(picInfo, QStringLiteral("lblDesc"), {}, ui::TwipsRect(720, 435, 4440, 555));
    for (QLabel* value : {lblVersion, lblProvider, lblDesc})
        value->setFont(bold);
    lblDesc->setWordWrap(true);
    lblDesc->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    picShow = new QFrame(this);
    picShow->setObjectName(QStringLiteral("picShow"));
    picShow->setFrameShape(QFrame::StyledPanel);
    picShow->setGeometry(ui::TwipsRect(1995, 1155, 5250, 2880));
    imgShow = new QLabel(picShow);
    imgShow->setObjectName(QStringLiteral("imgShow"));
    imgShow->setAlignment(Qt::AlignCenter);
    imgShow->setGeometry(ui::TwipsRect(60, 60, 5130, 2760));

    tbStandard = new QToolBar(this);
    tbStandard->setObjectName(QStringLiteral("tbStandard"));
    tbStandard->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbStandard->setIconSize(ilsToolbar.ImageSize());
    tbStandard->setGeometry(ui::TwipsRect(kTreeLeft, 4110, 5400, 420));
    struct ButtonSpec {
        const char* key;
        const char16_t* caption;
        const char* image;
    };
    static const ButtonSpec buttons[] = {
        {"Install", u"安装插件", "Install"},
        {"UnInstall", u"卸载插件", "UnInstall"},
        {"Upgrade", u"检查更新", "Upgrade"},
        {"Option", u"插件选项", "Apply"},
    };
    for (const ButtonSpec& spec : buttons) {
        QAction* action = tbStandard->addAction(ilsToolbar.Image(QString::fromLatin1(spec.image)), text16(spec.caption));
        const QString key = QString::fromLatin1(spec.key);
        action->setObjectName(key);
        On(action, &QAction::triggered, [this, key] { tbStandard_ButtonClick(key); });
    }

    lblGetOther = new QLabel(QStringLiteral("获取更多的插件"), this);
    lblGetOther->setObjectName(QStringLiteral("lblGetOther"));
    lblGetOther->setFont(ui::SongFont({.underline = true}));
    QPalette link = lblGetOther->palette();
    link.setColor(QPalette::WindowText, Qt::blue);
    lblGetOther->setPalette(link);
    lblGetOther->setCursor(Qt::PointingHandCursor);
    lblGetOther->adjustSize();
    lblGetOther->move(ui::TwipsToScreenPixels(kFormWidth - 240) - lblGetOther->width(),
                      ui::TwipsToScreenPixels(4230));
    lblGetOther->installEventFilter(this);

    imgCorner = new QLabel(this);
    imgCorner->setObjectName(QStringLiteral("imgCorner"));
    imgCorner->setPixmap(cornerPicture());
    imgCorner->resize(ui::TwipsSize(kCornerSize, kCornerSize));

    picProcess = new ui::BusyStrip(this, 1455, 255);
    picProcess->setObjectName(QStringLiteral("picProcess"));

    On(tvTree, &ui::TreeView::NodeClick, [this](const QString& key) { tvTree_NodeClick(key); });

    Form_Load();
}

frmAddinManager::~frmAddinManager() = default;

void frmAddinManager::Form_Load()
{
    m_cUnzip = std::make_unique<cUnzip>();
    // Over the tree's first row, where the placeholder node stands while busy.
    picProcess->MoveTwips(kTreeLeft + 420, kTreeTop + 75);
    picProcess->HideBusy();
    if (tvTree->NodeCount() == 0) {
        for (const char* key : {"UnInstall", "Upgrade", "Option"})
            Button(QString::fromLatin1(key))->setEnabled(false);
    } else {
        tvTree->ClickNode(tvTree->Keys().value(0));
    }
    imgCorner->move(width() - imgCorner->width(), height() - imgCorner->height());
}

void frmAddinManager::FormUnload()
{
    m_cUnzip.reset();
}

QAction* frmAddinManager::Button(const QString& key) const
{
    return tbStandard->findChild<QAction*>(key, Qt::FindDirectChildrenOnly);
}

std::shared_ptr<cAddin> frmAddinManager::addinOfNode(const QString& key) const
{
    const cAddinsCollection* addins = AddinsCollection();
    return addins && !key.isEmpty() ? addins->Addins().Find(key.mid(1)) : nullptr;
}

void frmAddinManager::addNode(const cAddin& addin)
{
    const QString key = QStringLiteral("K") + addin.ID;
    tvTree->AddNode(key, addin.Name, ilsTree.Exists(key) ? key : kDefaultImage);
}

void frmAddinManager::RefreshAddinList()
{
    const cAddinsCollection* addins = AddinsCollection();
    if (!addins || addins->Addins().IsEmpty())
        return;
    tvTree->SetImageList(nullptr);
    tvTree->ClearNodes();
    // The icons are read afresh, so that a refresh shows the list as it is.
    ilsTree = ui::ImageList(ilsTree.ImageSize());
    ilsTree.Add(kDefaultImage, pieceIcon(QColor(120, 170, 230)));
    ilsTree.Add(kUninstallImage, crossIcon());
    const std::vector<std::shared_ptr<cAddin>> list = addins->NewEnum();
    for (const std::shared_ptr<cAddin>& addin : list) {
        if (addin->DemoIcon.isNull())
            continue;
        try {
            ilsTree.Add(QStringLiteral("K") + addin->ID, QIcon(addin->DemoIcon));
        } catch (const RuntimeError&) {
            // Two ids of one key in the tree's sense: the first keeps its icon.
        }
    }
    tvTree->SetImageList(&ilsTree);
    for (const std::shared_ptr<cAddin>& addin : list) {
        try {
            addNode(*addin);
        } catch (const RuntimeError&) {
            // A node that cannot be added is left out.
        }
    }
    if (tvTree->NodeCount() > 0) {
        tvTree->ClickNode(tvTree->Keys().value(0));
    } else {
        for (const char* key : {"UnInstall", "Upgrade", "Option"})
            Button(QString::fromLatin1(key))->setEnabled(false);
    }
}

void frmAddinManager::tvTree_NodeClick(const QString& key)
{
    const std::shared_ptr<cAddin> addin = addinOfNode(key);
    if (!addin) {
        Button(QStringLiteral("UnInstall"))->setEnabled(false);
        Button(QStringLiteral("Option"))->setEnabled(false);
        return;
    }
    lblVersion->setText(addin->Version);
    lblProvider->setText(addin->Provider);
    switch (addin->Status) {
    case cAddin::kInstalled:
        lblDesc->setText(QStringLiteral("此插件将在您下次运行 [") + App::Title() + QStringLiteral("] 时启用"));
        Button(QStringLiteral("UnInstall"))->setEnabled(true);
        Button(QStringLiteral("Option"))->setEnabled(false);
        break;
    case cAddin::kMarked:
        lblDesc->setText(QStringLiteral("此插件将在您关闭 [") + App::Title() + QStringLiteral("] 时卸载"));
        Button(QStringLiteral("UnInstall"))->setEnabled(false);
        Button(QStringLiteral("Option"))->setEnabled(false);
        break;
    default:
        lblDesc->setText(addin->Description);
        Button(QStringLiteral("UnInstall"))->setEnabled(true);
        Button(QStringLiteral("Option"))->setEnabled(addin->AddinOption != nullptr);
        break;
    }
    if (addin->DemoPic.isNull())
        imgShow->clear();
    else
        imgShow->setPixmap(addin->DemoPic);
    imgShow->repaint();
}

void frmAddinManager::tbStandard_ButtonClick(const QString& key)
{
    if (key == QLatin1String("Install"))
        InstallAddinPackage();
    else if (key == QLatin1String("UnInstall"))
        UninstallSelectedAddin();
    else if (key == QLatin1String("Option"))
        ShowAddinOption();
}

void frmAddinManager::InstallAddinPackage()
{
    cAddinsCollection* addins = AddinsCollection();
    try {
        cdOpenFile.Owner = this;
        cdOpenFile.DialogTitle = QStringLiteral("选择要安装的插件");
        cdOpenFile.Filters = {{QStringLiteral("插件文件 (*.hpz)"), QStringLiteral("*.hpz")},
                              {QStringLiteral("所有文件(*.*)"), QStringLiteral("*.*")}};
        cdOpenFile.FileName.clear();
        cdOpenFile.ShowOpen();
        const QString package = cdOpenFile.FileName;
        if (package.isEmpty())
            return;
        if (!confirmed(QStringLiteral("确定"), QStringLiteral("是否确定从") + package + QStringLiteral("中安装插件？")))
            return;
        if (!addins)
            throw RuntimeError(vbErr::ObjectVariableNotSet);

        ShowBusyStrip();
        QCoreApplication::processEvents();

        m_cUnzip->setZipFile(package);
        m_cUnzip->Directory();
        if (!m_cUnzip->IsExistFile(addins->ConfigFile())) {
            HideBusyStrip();
            showError(QStringLiteral("插件文件无效！"));
            return;
        }

        // Unpacked beside the installed add-ins, never over them; the staging
        // folder goes with whatever the install left in it.
        const QString root = text::ResolvePath(addins->Path());
        QDir().mkpath(root);
        QTemporaryDir stage(root + QStringLiteral("/.install-XXXXXX"));
        if (!stage.isValid())
            throw RuntimeError(vbErr::PathFileAccessError);
        m_cUnzip->setUnzipFolder(stage.path());
        m_cUnzip->setUseFolderNames(true);
        m_cUnzip->Unzip();
        HideBusyStrip();

        QStringList folders;
        const qint64 count = m_cUnzip->GetFilePath(addins->ConfigFile(), folders);
        for (qint64 i = 1; i <= count; ++i)
            installStaged(stage.path(), folders.value(static_cast<qsizetype>(i)));
    } catch (...) {
        HideBusyStrip();
        LIB_SetErrFromCurrentException();
        LIB_ErrorHandle();
    }
}

void frmAddinManager::installStaged(const QString& stage, const QString& folder)
{
    cAddinsCollection& addins = *AddinsCollection();
    const QString relative = QString(folder).replace(u'\\', u'/');
    const QString staged = stage + u'/' + relative;
    auto addin = std::make_shared<cAddin>();
    // A descriptor at the package's root would stand in the add-ins folder
    // itself, where no start loads it and no removal may delete it.
    if (relative.isEmpty() || addin->Initialize(staged + u'/' + addins.ConfigFile(), false) != 0) {
        if (!relative.isEmpty())
            DeleteFolderTree(staged, stage, true);
        showError(QStringLiteral("插件文件无效！"));
        return;
    }
    // An installed id, or a folder an installed add-in (or anything else)
    // already has, refuses the add-in as the collection refuses a key.
    const QString target = text::ResolvePath(addins.Path() + u'/' + relative);
    const QString topFolder = relative.section(u'/', 0, 0);
    if (addins.Addins().Contains(addin->ID) || QFileInfo::exists(text::ResolvePath(addins.Path() + u'/' + topFolder)))
        throw RuntimeError(kKeyAlreadyAssociated, QString::fromLatin1(kKeyAlreadyAssociatedText));
    QDir().mkpath(QFileInfo(target).path());
    if (!QDir().rename(staged, target))
        throw RuntimeError(vbErr::PathFileAccessError);
    addin->AddinFileName = target + u'/' + addins.ConfigFile();
    addin->AddinPath = target;
    addin->Status = cAddin::kInstalled;
    addins.Addins().Add(addin, addin->ID);

    const QString key = QStringLiteral("K") + addin->ID;
    try {
        if (!addin->DemoIcon.isNull())
            ilsTree.Add(key, QIcon(addin->DemoIcon));
    } catch (const RuntimeError&) {
    }
    try {
        addNode(*addin);
        tvTree->ClickNode(key);
    } catch (const RuntimeError&) {
    }
}

void frmAddinManager::UninstallSelectedAddin()
{
    if (!tvTree->HasSelection())
        return;
    const QString key = tvTree->SelectedKey();
    const QString name = tvTree->currentItem()->text(0);
    if (!confirmed(QStringLiteral("卸载 ") + name, QStringLiteral("如果您卸载 ") + name +
                                                       QStringLiteral("，那就不能再使用它提供的功能，您确定要卸载 ") +
                                                       name + QStringLiteral(" 吗？")))
        return;
    const std::shared_ptr<cAddin> addin = addinOfNode(key);
    if (!addin)
        return;
    addin->Status = cAddin::kMarked;
    tvTree->SetNodeImage(key, kUninstallImage);
    tvTree->ClickNode(key);
}

void frmAddinManager::ShowAddinOption()
{
    if (!tvTree->HasSelection())
        return;
    const std::shared_ptr<cAddin> addin = addinOfNode(tvTree->SelectedKey());
    if (!addin || !addin->AddinOption)
        return;
    AddinsCollection()->ExcuteExtenShortcut(addin->AddinOption->ClassName, addin->AddinOption->ShortCut);
}

void frmAddinManager::ShowBusyStrip()
{
    tvTree->AddNode(kDefaultImage, QString(), kDefaultImage, ui::TreeView::Place::First);
    picProcess->raise();
    picProcess->ShowBusy();
}

void frmAddinManager::HideBusyStrip()
{
    picProcess->HideBusy();
    if (tvTree->HasNode(kDefaultImage))
        tvTree->RemoveNode(kDefaultImage);
}

bool frmAddinManager::ListDescriptorAssemblies(const QString& descriptor, QStringList& list)
{
    try {
        text::XmlDocument document;
        if (!document.Load(text::ResolvePath(descriptor)) || !document.DocumentElement())
            return true;
        const QString folder = GetFolderOfPath(descriptor);
        for (const text::XmlNode* runtime : document.DocumentElement()->Elements()) {
            if (runtime->localName.compare(QLatin1String("RunTime"), Qt::CaseInsensitive) != 0)
                continue;
            for (const text::XmlNode* import : runtime->Elements()) {
                if (import->localName.compare(QLatin1String("Import"), Qt::CaseInsensitive) != 0)
                    continue;
                for (const text::XmlAttribute& attribute : import->attributes) {
                    if (attribute.localName.compare(QLatin1String("Assembly"), Qt::CaseInsensitive) != 0)
                        continue;
                    // The list grows from its last element, which must be there.
                    if (list.isEmpty())
                        throw RuntimeError(vbErr::SubscriptOutOfRange);
                    list.append(folder + attribute.value);
                }
            }
        }
        return true;
    } catch (...) {
        LIB_SetErrFromCurrentException();
        LIB_ErrorHandle();
        return false;
    }
}

void frmAddinManager::lblGetOther_Click()
{
    ui::OpenUrl(MakerHomePage());
}

void frmAddinManager::resizeEvent(QResizeEvent* event)
{
    Form::resizeEvent(event);
    if (imgCorner)
        imgCorner->move(width() - imgCorner->width(), height() - imgCorner->height());
}

bool frmAddinManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblGetOther && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Trap([this] { lblGetOther_Click(); });
        return true;
    }
    return Form::eventFilter(watched, event);
}

void RegisterAddinManager()
{
    ui::RegisterFormFactory(QStringLiteral("frmAddinManager"),
                            [](QWidget* owner) -> QWidget* { return new frmAddinManager(owner); });
}
