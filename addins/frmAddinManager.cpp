/*
 * The add-in manager window, built on the shared package form, lists the collection's add-ins as
 * tree nodes keyed "K" plus the add-in's id. A node click looks the add-in up again by that key,
 * shows it and sets the item buttons by its status. Toolbar keys lead to installing, marking for
 * removal, or running the option command. An install opens a ".hpz" package, unpacks it into a
 * staging folder under the add-ins folder, and passes each folder the package lists for the
 * descriptor to installStaged.
 */
#include "addins/frmAddinManager.h"

#include "addins/cAddinsCollection.h"
#include "addins/keyedcollection.h"
#include "addins/mUtility.h"
#include "addins/stagingfolder.h"
#include "core/appinfo.h"
#include "core/lasterror.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/text/paths.h"
#include "platform/text/xmldocument.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/fonts.h"
#include "platform/ui/forms.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/toolicons.h"
#include "platform/ui/treeview.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>

namespace {

// Image key for a marked node; it is added again on every refresh, since ResetTreeImages replaces
// the image list.
const QString kUninstallImage = QStringLiteral("Uninstall");

void showError(const QString& text)
{
    ShowAddinError(QStringLiteral("错误提示"), text);
}

// A puzzle piece: an add-in without a picture of its own.
QPixmap piecePicture()
{
    return DrawToolIcon([](QPainter& p) {
               const QColor colour(120, 170, 230);
               p.setPen(colour.darker(150));
               p.setBrush(colour);
               p.drawRect(2, 5, 10, 9);
               p.drawEllipse(5, 1, 5, 5);
               p.drawEllipse(11, 7, 4, 4);
           })
        .pixmap(16, 16);
}

PackageManagerForm::Look addinLook()
{
    return {.name = QStringLiteral("frmAddinManager"),
            .caption = QStringLiteral("插件管理器"),
            .widthTwips = 7365,
            .buttons = {{QStringLiteral("Install"), QStringLiteral("安装插件"), QStringLiteral("Install")},
                        {QStringLiteral("UnInstall"), QStringLiteral("卸载插件"), QStringLiteral("UnInstall")},
                        {QStringLiteral("Upgrade"), QStringLiteral("检查更新"), QStringLiteral("Upgrade")},
                        {QStringLiteral("Option"), QStringLiteral("插件选项"), QStringLiteral("Apply")}},
            .itemButtons = {QStringLiteral("UnInstall"), QStringLiteral("Upgrade"), QStringLiteral("Option")},
            .linkCaption = QStringLiteral("获取更多的插件")};
}

}  // namespace

// The provider caption becomes element 2 of the lblCap control array. FormLoad runs last, after
// the extra image and labels exist.
frmAddinManager::frmAddinManager(QWidget* parent)
    : PackageManagerForm(parent, addinLook(), piecePicture())
{
    ilsTree.Add(kUninstallImage, PackageRemoveIcon());
    lblCap[2] = InfoLabel(QStringLiteral("lblCap2"), QStringLiteral("提供者："), {2520, 135, 840, 240});
    ui::SetControlArrayElement(lblCap[2], QStringLiteral("lblCap"), 2);
    lblProvider = InfoLabel(QStringLiteral("lblProvider"), {}, {3360, 135, 1800, 240});
    lblProvider->setFont(ui::SongFont({.bold = true}));
    FormLoad();
}

frmAddinManager::~frmAddinManager() = default;

// Strips the one-character prefix: "Kabc" looks up "abc". An empty key or a missing collection
// gives null.
std::shared_ptr<cAddin> frmAddinManager::addinOfNode(const QString& key) const
{
    const cAddinsCollection* addins = AddinsCollection();
    return addins && !key.isEmpty() ? addins->Addins().Find(key.mid(1)) : nullptr;
}

// An empty collection returns early and leaves the tree as it was. All icons are added and the
// image list is set before any node is added, so each node can find its image.
void frmAddinManager::RefreshAddinList()
{
    const cAddinsCollection* addins = AddinsCollection();
    if (!addins || addins->Addins().IsEmpty())
        return;
    // The icons are read afresh, so that a refresh shows the list as it is.
    ResetTreeImages({{kUninstallImage, PackageRemoveIcon()}});
    const std::vector<std::shared_ptr<cAddin>> list = addins->NewEnum();
    for (const std::shared_ptr<cAddin>& addin : list)
        AddItemIcon(QStringLiteral("K") + addin->ID, addin->DemoIcon);
    tvTree->SetImageList(&ilsTree);
    for (const std::shared_ptr<cAddin>& addin : list) {
        try {
            AddItemNode(QStringLiteral("K") + addin->ID, addin->Name);
        } catch (const RuntimeError&) {
            // A node that cannot be added is left out.
        }
    }
    ClickFirstNode();
}

// With no add-in behind the key, only UnInstall and Option are disabled; Upgrade keeps its state.
void frmAddinManager::tvTree_NodeClick(const QString& key)
{
    const std::shared_ptr<cAddin> addin = addinOfNode(key);
    if (!addin) {
        Button(QStringLiteral("UnInstall"))->setEnabled(false);
        Button(QStringLiteral("Option"))->setEnabled(false);
        return;
    }
    lblProvider->setText(addin->Provider);
    QString description = addin->Description;
    // Installed and marked add-ins show a notice in place of their description. Option is enabled
    // only for an add-in that is neither installed nor marked and that has an option command.
    switch (addin->Status) {
    case cAddin::kInstalled:
        description = QStringLiteral("此插件将在您下次运行 [") + App::Title() + QStringLiteral("] 时启用");
        Button(QStringLiteral("UnInstall"))->setEnabled(true);
        Button(QStringLiteral("Option"))->setEnabled(false);
        break;
    case cAddin::kMarked:
        description = QStringLiteral("此插件将在您关闭 [") + App::Title() + QStringLiteral("] 时卸载");
        Button(QStringLiteral("UnInstall"))->setEnabled(false);
        Button(QStringLiteral("Option"))->setEnabled(false);
        break;
    default:
        Button(QStringLiteral("UnInstall"))->setEnabled(true);
        Button(QStringLiteral("Option"))->setEnabled(addin->AddinOption != nullptr);
        break;
    }
    ShowItem(addin->Version, description, addin->DemoPic);
}

void frmAddinManager::tbStandard_ButtonClick(const QString& key)
{
    // "Upgrade" has no branch, so that button does nothing.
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
    // The descriptor name is read before the lambda. OpenPackage gets a pointer to it only when a
    // collection exists.
    const QString configFile = addins ? addins->ConfigFile() : QString();
    const PackageQuestion question{.dialogTitle = QStringLiteral("选择要安装的插件"),
                                   .kindFilter = QStringLiteral("插件文件 (*.hpz)"),
                                   .pattern = QStringLiteral("*.hpz"),
                                   .askBefore = QStringLiteral("是否确定从"),
                                   .askAfter = QStringLiteral("中安装插件？"),
                                   .invalidText = QStringLiteral("插件文件无效！"),
                                   .progressTitle = QStringLiteral("安装插件"),
                                   .letEventsRun = true};
    RunInstall([&] {
        if (!OpenPackage(question, addins ? &configFile : nullptr))
            return;

        // Unpacked beside the installed add-ins, never over them; the staging
        // folder goes with whatever the install left in it, so a package
        // that did not unpack whole leaves nothing.
        const std::unique_ptr<StagingFolder> stage = UnpackIntoStage(question, text::ResolvePath(addins->Path()));
        if (!stage)
            return;

        QStringList folders;
        // The folders come back as elements 1 to count, with element 0 empty, so the loop starts
        // at 1. Each folder uses "\" between its parts.
        const qint64 count = m_cUnzip->GetFilePath(addins->ConfigFile(), folders);
        for (qint64 i = 1; i <= count; ++i)
            installStaged(stage->path(), folders.value(static_cast<qsizetype>(i)));
    });
}

void frmAddinManager::installStaged(const QString& stage, const QString& folder)
{
    cAddinsCollection& addins = *AddinsCollection();
    // For example "Tools\Calc" becomes "Tools/Calc", which is staged at stage + "/Tools/Calc".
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
    // already has, refuses the add-in as the collection refuses a key; so
    // does a staging folder's name, which no start would load.
    const QString target = text::ResolvePath(addins.Path() + u'/' + relative);
    // Only the first part is checked in the add-ins folder: "Tools/Calc" checks "Tools". Once one
    // add-in under "Tools" has moved in, a second one under the same top folder is refused.
    const QString topFolder = relative.section(u'/', 0, 0);
    if (addins.Addins().Contains(addin->ID) || IsStagingName(topFolder) ||
        QFileInfo::exists(text::ResolvePath(addins.Path() + u'/' + topFolder)))
        throw RuntimeError(kKeyAlreadyAssociated, QString::fromLatin1(kKeyAlreadyAssociatedText));
    // Creates the target's parent folders so the rename has somewhere to land. A failed rename
    // leaves the add-in staged, and the stage is removed with it.
    QDir().mkpath(QFileInfo(target).path());
    if (!QDir().rename(staged, target))
        throw RuntimeError(vbErr::PathFileAccessError);
    // The move into place outlasts a power cut, as the files it moved do.
    unzip::SyncFileSystem(target);
    // These paths point at the final place, not the staging folder, because the move has already
    // happened.
    addin->AddinFileName = target + u'/' + addins.ConfigFile();
    addin->AddinPath = target;
    addin->Status = cAddin::kInstalled;
    addins.Addins().Add(addin, addin->ID);

    // The add-in is already in the collection at this point, so a node that cannot be added is
    // ignored rather than undoing the install.
    const QString key = QStringLiteral("K") + addin->ID;
    AddItemIcon(key, addin->DemoIcon);
    try {
        AddItemNode(key, addin->Name);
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
    if (!AskOkCancel(QStringLiteral("卸载 ") + name, QStringLiteral("如果您卸载 ") + name +
                                                       QStringLiteral("，那就不能再使用它提供的功能，您确定要卸载 ") +
                                                       name + QStringLiteral(" 吗？")))
        return;
    const std::shared_ptr<cAddin> addin = addinOfNode(key);
    if (!addin)
        return;
    // Only the status and the node's image change here; no file is touched. Clicking the node
    // again shows the new status and its buttons.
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
    // The option command runs through the collection, by the option's class name and shortcut.
    AddinsCollection()->ExcuteExtenShortcut(addin->AddinOption->ClassName, addin->AddinOption->ShortCut);
}

// A file that does not load returns true with list unchanged. Elements are matched by local name
// in any letter case: root children named RunTime, their Import children, and each of those
// elements' Assembly attributes.
bool frmAddinManager::ListDescriptorAssemblies(const QString& descriptor, QStringList& list)
{
    try {
        text::XmlDocument document;
        if (!LoadXmlFile(document, text::ResolvePath(descriptor)))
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

// The factory makes a new window each time, owned by the widget it is given.
void RegisterAddinManager()
{
    ui::RegisterFormFactory(QStringLiteral("frmAddinManager"),
                            [](QWidget* owner) -> QWidget* { return new frmAddinManager(owner); });
}
