#include "addins/frmThemeManager.h"

#include "addins/cAssembly.h"
#include "addins/cThemesCollection.h"
#include "addins/keyedcollection.h"
#include "addins/mUtility.h"
#include "addins/stagingfolder.h"
#include "core/lasterror.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/text/paths.h"
#include "platform/ui/forms.h"
#include "platform/ui/toolicons.h"
#include "platform/ui/treeview.h"
#include "shell/mainsettings.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QSet>

namespace {

const QString kCurrentMark = QStringLiteral("(当前应用主题)");

// A painter's palette: a theme without an icon of its own.
QPixmap palettePicture()
{
    return DrawToolIcon([](QPainter& p) {
               p.setPen(QColor(120, 90, 50));
               p.setBrush(QColor(235, 210, 160));
               p.drawEllipse(1, 2, 14, 12);
               p.setPen(Qt::NoPen);
               const QColor dabs[] = {QColor(210, 40, 40), QColor(40, 150, 60), QColor(40, 90, 210)};
               const QPoint places[] = {QPoint(4, 5), QPoint(8, 4), QPoint(11, 7)};
               for (int i = 0; i < 3; ++i) {
                   p.setBrush(dabs[i]);
                   p.drawEllipse(places[i], 2, 2);
               }
           })
        .pixmap(16, 16);
}

PackageManagerForm::Look themeLook()
{
    return {.name = QStringLiteral("frmThemeManager"),
            .caption = QStringLiteral("主题管理器"),
            .widthTwips = 7380,
            // Wide enough for a name of four characters with the mark of the
            // current theme.
            .treeWidthTwips = 2400,
            .buttons = {{QStringLiteral("Install"), QStringLiteral("安装主题"), QStringLiteral("Install")},
                        {QStringLiteral("UnInstall"), QStringLiteral("卸载主题"), QStringLiteral("UnInstall")},
                        {QStringLiteral("Upgrade"), QStringLiteral("检查更新"), QStringLiteral("Upgrade")},
                        {QStringLiteral("Apply"), QStringLiteral("应用主题"), QStringLiteral("Apply")}},
            .itemButtons = {QStringLiteral("UnInstall"), QStringLiteral("Upgrade"), QStringLiteral("Apply")},
            .linkCaption = QStringLiteral("获取更多的主题")};
}

cThemesCollection& themesOrRaise()
{
    cThemesCollection* themes = ThemesCollection();
    if (!themes)
        throw RuntimeError(vbErr::ObjectVariableNotSet);
    return *themes;
}

// The names a folder holds, case-folded: a name is taken in any letter
// case, as the folders of the platform the packages are made on compare.
QSet<QString> takenNames(const QString& folder)
{
    QSet<QString> names;
    for (const QString& entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        names.insert(entry.toCaseFolded());
    return names;
}

}  // namespace

frmThemeManager::frmThemeManager(QWidget* parent)
    : PackageManagerForm(parent, themeLook(), palettePicture())
{
    // The preview fills its panel.
    imgShow->setScaledContents(true);
    FormLoad();
}

frmThemeManager::~frmThemeManager() = default;

QString frmThemeManager::NodeKey(const cTheme& theme)
{
    return (theme.ID() == gstrStyleID ? QStringLiteral("A") : QStringLiteral("K")) + theme.ID();
}

void frmThemeManager::RefreshThemeList()
{
    ResetTreeImages();
    const cThemesCollection* themes = ThemesCollection();
    const std::vector<std::shared_ptr<cTheme>> list = themes ? themes->NewEnum() : std::vector<std::shared_ptr<cTheme>>{};
    for (const std::shared_ptr<cTheme>& theme : list)
        AddItemIcon(QStringLiteral("K") + theme->ID(), theme->DemoIcon());
    tvTree->SetImageList(&ilsTree);
    for (const std::shared_ptr<cTheme>& theme : list) {
        const QString key = NodeKey(*theme);
        AddItemNode(key, key.startsWith(u'A') ? theme->Name() + kCurrentMark : theme->Name());
    }
    ClickFirstNode();
}

void frmThemeManager::tvTree_NodeClick(const QString& key)
{
    const cThemesCollection* themes = ThemesCollection();
    if (!themes || key.isEmpty())
        return;
    const std::shared_ptr<cTheme> theme = themes->item(key.mid(1));
    if (!theme) {
        SetItemButtonsEnabled(false);
        return;
    }
    ShowItem(theme->Version(), theme->Description(), theme->DemoPic());
    const bool current = key.startsWith(u'A');
    Button(QStringLiteral("UnInstall"))->setEnabled(!current && tvTree->NodeCount() >= 2);
    Button(QStringLiteral("Apply"))->setEnabled(!current);
    Button(QStringLiteral("Upgrade"))->setEnabled(!theme->UpgradeURL().isEmpty());
}

void frmThemeManager::tbStandard_ButtonClick(const QString& key)
{
    if (key == QLatin1String("Install"))
        InstallThemePackage();
    else if (key == QLatin1String("UnInstall"))
        UninstallSelectedTheme();
    else if (key == QLatin1String("Apply"))
        ApplySelectedTheme();
    // Upgrade: a theme's update address has no use yet.
}

void frmThemeManager::InstallThemePackage()
{
    cThemesCollection* themes = ThemesCollection();
    const QString configFile = themes ? themes->ConfigFile() : QString();
    const PackageQuestion question{.dialogTitle = QStringLiteral("选择要安装的界面主题"),
                                   .kindFilter = QStringLiteral("主题文件 (*.htz)"),
                                   .pattern = QStringLiteral("*.htz"),
                                   .askBefore = QStringLiteral("是否确定从 "),
                                   .askAfter = QStringLiteral(" 中安装界面主题？"),
                                   .invalidText = QStringLiteral("界面主题文件无效！"),
                                   .progressTitle = QStringLiteral("安装主题")};
    RunInstall([&] {
        if (!OpenPackage(question, themes ? &configFile : nullptr))
            return;

        // The package is unpacked whole into a staging folder beside the
        // themes and moved into place only once it has passed every check:
        // an install never changes, removes or doubles an installed theme,
        // and a refused package leaves nothing (the staging folder goes with
        // whatever it still holds).
        const QString root = QDir::cleanPath(text::ResolvePath(themes->Path()));
        const std::unique_ptr<StagingFolder> stage = UnpackIntoStage(question, root);
        if (!stage)
            return;

        QStringList folders;
        const qint64 count = m_cUnzip->GetFilePath(configFile, folders);
        QStringList places;  // each descriptor's folder, "/" between its parts
        QSet<QString> ids;  // case-folded, as the collection compares them
        for (qint64 i = 1; i <= count; ++i) {
            const QString folder = folders.value(static_cast<qsizetype>(i));
            const QString relative = QString(folder).replace(u'\\', u'/');
            places << relative;
            // A descriptor that does not read refuses the package, which
            // would otherwise cost its reading at every start; one that
            // reads but is no usable theme (no id, say) is not listed and
            // its files are installed all the same, as the start passes it
            // over.
            cTheme staged;
            if (!staged.Initialize(SetTrailingSlash(stage->path() + u'/' + relative, true) + configFile)) {
                if (!staged.DescriptorRefused())
                    continue;
                ShowInvalidPackage(question, folder.isEmpty() ? configFile : folder + u'\\' + configFile);
                return;
            }
            // Two themes of one id in one package: the second would be taken
            // in over the first.
            if (ids.contains(staged.ID().toCaseFolded())) {
                ShowInvalidPackage(question, folder.isEmpty() ? configFile : folder + u'\\' + configFile);
                return;
            }
            ids.insert(staged.ID().toCaseFolded());
            if (themes->item(staged.ID()))
                throw RuntimeError(kKeyAlreadyAssociated, QString::fromLatin1(kKeyAlreadyAssociatedText));
        }
        // What the package holds at its top goes into the themes folder
        // under the same names, none of which may be taken yet, nor be a
        // staging folder's (the next start would remove it).
        const QStringList top = QDir(stage->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const QSet<QString> taken = takenNames(root);
        for (const QString& name : top) {
            if (taken.contains(name.toCaseFolded()) || IsStagingName(name))
                throw RuntimeError(kKeyAlreadyAssociated, QString::fromLatin1(kKeyAlreadyAssociatedText));
        }
        QStringList moved;
        for (const QString& name : top) {
            if (!QDir().rename(stage->path() + u'/' + name, root + u'/' + name)) {
                // The package goes in whole or not at all.
                for (const QString& back : moved)
                    QDir().rename(root + u'/' + back, stage->path() + u'/' + back);
                throw RuntimeError(vbErr::PathFileAccessError);
            }
            moved << name;
        }
        unzip::SyncFileSystem(root);

        for (const QString& relative : places) {
            auto theme = std::make_shared<cTheme>();
            const QString place = relative.isEmpty() ? root : root + u'/' + relative;
            if (!theme->Initialize(SetTrailingSlash(place, true) + configFile))
                continue;
            if (!themes->Add(theme))
                throw RuntimeError(kKeyAlreadyAssociated, QString::fromLatin1(kKeyAlreadyAssociatedText));
            listInstalled(*theme);
        }
    });
}

void frmThemeManager::listInstalled(const cTheme& theme)
{
    const QString key = QStringLiteral("K") + theme.ID();
    AddItemIcon(key, theme.DemoIcon());
    try {
        AddItemNode(key, theme.Name());
    } catch (const RuntimeError&) {
        return;
    }
    tvTree->ClickNode(key);
}

void frmThemeManager::UninstallSelectedTheme()
{
    if (!tvTree->HasSelection())
        return;
    const QString key = tvTree->SelectedKey();
    if (key.startsWith(u'A')) {
        ShowAddinError(QStringLiteral("提示"), QStringLiteral("不能卸载当前应用主题！"));
        Button(QStringLiteral("UnInstall"))->setEnabled(false);
        return;
    }
    const QString text = tvTree->NodeText(key);
    if (!AskOkCancel(QStringLiteral("卸载 ") + text, QStringLiteral("您确定要卸载界面主题 ") + text + QStringLiteral(" 吗？")))
        return;
    try {
        cThemesCollection& themes = themesOrRaise();
        const std::shared_ptr<cTheme> theme = themes.item(key.mid(1));
        if (!theme)
            return;
        themes.Remove(theme->ID());
        // The themes folder itself (a theme whose descriptor stood at its
        // package's root) is refused here, as a failed delete, unreported.
        DeleteFolderTree(SetTrailingSlash(theme->ThemePath(), false), themes.Path(), true);
        RefreshThemeList();
    } catch (...) {
        LIB_SetErrFromCurrentException();
        LIB_ErrorHandle();
    }
}

void frmThemeManager::ApplySelectedTheme()
{
    if (!tvTree->HasSelection())
        return;
    try {
        cThemesCollection& themes = themesOrRaise();
        gstrStyleID = tvTree->SelectedKey().mid(1);
        gTheme = themes.item(gstrStyleID);
        if (!gTheme) {
            ShowAddinError(QStringLiteral("提示"), QStringLiteral("选定主题应用失败！"));
            gTheme = themes.item(1);
            if (!gTheme)
                throw RuntimeError(vbErr::ObjectVariableNotSet);
            gstrStyleID = gTheme->ID();
        }
        gTheme->LoadTheme();
        gTheme->ApplyTheme();
        RefreshThemeList();
    } catch (...) {
        LIB_SetErrFromCurrentException();
        LIB_ErrorHandle();
    }
}

void RegisterThemeManager()
{
    ui::RegisterFormFactory(QStringLiteral("frmThemeManager"),
                            [](QWidget* owner) -> QWidget* { return new frmThemeManager(owner); });
}
