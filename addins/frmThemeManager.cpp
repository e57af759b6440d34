#include "addins/frmThemeManager.h"

#include "addins/cAssembly.h"
#include "addins/cThemesCollection.h"
#include "addins/keyedcollection.h"
#include "addins/mUtility.h"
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

#include <algorithm>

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

// A path inside the themes folder, "/" between its parts; "" for one that
// leads out of it.
QString insideRoot(const QString& root, const QString& relative)
{
    const QString path = QDir::cleanPath(root + u'/' + relative);
    return path == root || path.startsWith(root + u'/') ? path : QString();
}

// What one unpack writes into the themes folder: the files whose place was
// still free before it (a file already there is kept, never replaced) and
// the folders it makes. A refused theme is taken out by these alone.
class UnpackedFiles {
public:
    UnpackedFiles(const cUnzip& unzip, const QString& root) : m_root(root)
    {
        for (qint32 i = 1; i <= unzip.FileCount(); ++i) {
            if (unzip.FileName(i).isEmpty())
                continue;
            QString relative = unzip.FileDirectory(i);
            relative.replace(u'\\', u'/');
            relative += (relative.isEmpty() ? QString() : QStringLiteral("/")) + unzip.FileName(i);
            const QString target = insideRoot(root, relative);
            if (target.isEmpty() || target == root || exists(target))
                continue;
            m_files << target;
            for (QString folder = QFileInfo(target).path(); folder != root && !exists(folder);
                 folder = QFileInfo(folder).path()) {
                if (!m_folders.contains(folder))
                    m_folders << folder;
            }
        }
    }

    // Removes what the unpack wrote under the folder (a full path inside the
    // themes folder) and not under any of the other descriptors' folders.
    void remove(const QString& folder, const QStringList& others) const
    {
        const auto owned = [&](const QString& path) {
            if (folder != m_root && !path.startsWith(folder + u'/'))
                return false;
            return std::none_of(others.begin(), others.end(), [&](const QString& other) {
                return other != folder && other.startsWith(folder) && path.startsWith(other + u'/');
            });
        };
        // What lies in the themes folder only by its name (through a link out
        // of it) is not the unpack's to take.
        const QString realRoot = QFileInfo(m_root).canonicalFilePath();
        for (const QString& file : m_files) {
            const QString realFolder = QFileInfo(QFileInfo(file).path()).canonicalFilePath();
            if (!owned(file) || realRoot.isEmpty() || !(realFolder == realRoot || realFolder.startsWith(realRoot + u'/')))
                continue;
            QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::WriteUser);
            QFile::remove(file);
        }
        QStringList folders = m_folders;
        // The deepest first, so that each is empty when its turn comes.
        std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
        // The folders the unpack made for it, and those it made above it,
        // as far as they are empty now.
        for (const QString& made : folders) {
            if (made == folder || owned(made) || folder.startsWith(made + u'/'))
                QDir().rmdir(made);
        }
    }

private:
    static bool exists(const QString& path)
    {
        const QFileInfo info(path);
        return info.exists() || info.isSymLink();
    }

    QString m_root;
    QStringList m_files;
    QStringList m_folders;
};

// Whether the themes folder already holds an entry of that name, in any
// letter case, as the folders of the platform the packages are made on
// compare.
bool nameTaken(const QString& root, const QString& name)
{
    const QStringList entries = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return std::any_of(entries.begin(), entries.end(),
                       [&](const QString& entry) { return entry.compare(name, Qt::CaseInsensitive) == 0; });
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
    RunInstall([&] {
        if (!OpenPackage({.dialogTitle = QStringLiteral("选择要安装的界面主题"),
                          .kindFilter = QStringLiteral("主题文件 (*.htz)"),
                          .pattern = QStringLiteral("*.htz"),
                          .askBefore = QStringLiteral("是否确定从 "),
                          .askAfter = QStringLiteral(" 中安装界面主题？"),
                          .invalidText = QStringLiteral("界面主题文件无效！")},
                         themes ? &configFile : nullptr))
            return;

        const QString root = QDir::cleanPath(text::ResolvePath(themes->Path()));
        QStringList folders;
        const qint64 count = m_cUnzip->GetFilePath(configFile, folders);
        // Each descriptor's folder as a full path ("" for one that leads out
        // of the themes folder), and whether its place was taken before the
        // unpack: its top folder, or for a descriptor at the package's root
        // the descriptor itself.
        QStringList places;
        std::vector<bool> taken;
        for (qint64 i = 1; i <= count; ++i) {
            const QString relative = folders.value(static_cast<qsizetype>(i)).replace(u'\\', u'/');
            places << insideRoot(root, relative);
            taken.push_back(relative.isEmpty() ? nameTaken(root, configFile)
                                               : nameTaken(root, relative.section(u'/', 0, 0, QString::SectionSkipEmpty)));
        }
        const UnpackedFiles unpacked(*m_cUnzip, root);

        QDir().mkpath(root);
        m_cUnzip->setUnzipFolder(root);
        m_cUnzip->setUseFolderNames(true);
        m_cUnzip->Unzip();
        HideBusyStrip();

        for (qsizetype i = 0; i < places.size(); ++i) {
            const QString& place = places[i];
            // The unpack wrote nothing outside the themes folder, so nothing
            // there is read as a theme either.
            if (place.isEmpty())
                continue;
            const auto refuse = [&] {
                unpacked.remove(place, places);
                throw RuntimeError(kKeyAlreadyAssociated, QString::fromLatin1(kKeyAlreadyAssociatedText));
            };
            if (taken[static_cast<std::size_t>(i)])
                refuse();
            auto theme = std::make_shared<cTheme>();
            if (!theme->Initialize(SetTrailingSlash(place, true) + configFile))
                continue;
            if (!themes->Add(theme))
                refuse();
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
