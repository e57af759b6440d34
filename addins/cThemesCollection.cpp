/*
 * Keeps a list of shared cTheme objects, each found by its id in any case. LoadThemes empties the
 * list and reads the themes folder, keeping subfolders whose names carry the module code.
 * Subfolders are visited in name order, and each one's descriptor is read through Initialize. Add
 * refuses a taken id, so the first theme in name order keeps it. ThemesCollection gets this list
 * back from gThemes, and RegisterThemes installs the maker that creates it.
 */
#include "addins/cThemesCollection.h"

#include "addins/mUtility.h"
#include "addins/stagingfolder.h"
#include "platform/text/paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

QString ThemeModuleCode(int module)
{
    // The suite's other modules carry other codes; this program knows only its own.
    return module == 6 ? QStringLiteral("zi4") : QString();
}

// A name with only four parts is refused even when its first three parts match. An empty module
// code matches no name, so any module other than 6 loads no theme.
bool IsThemeFolderName(const QString& folderName, const QString& moduleCode)
{
    const QStringList parts = folderName.split(u'.');
    return !moduleCode.isEmpty() && parts.size() >= 5 &&
           parts[0].compare(QLatin1String("divo"), Qt::CaseInsensitive) == 0 &&
           parts[1].compare(QLatin1String("vorlex"), Qt::CaseInsensitive) == 0 &&
           parts[2].compare(moduleCode, Qt::CaseInsensitive) == 0;
}

std::vector<std::shared_ptr<Theme>> cThemesCollection::Themes() const
{
    // Copies the shared pointers, widened to Theme; the themes themselves are shared with the
    // collection.
    return {m_themes.begin(), m_themes.end()};
}

std::shared_ptr<cTheme> cThemesCollection::item(const QString& key) const
{
    for (const std::shared_ptr<cTheme>& theme : m_themes) {
        if (theme->ID().compare(key, Qt::CaseInsensitive) == 0)
            return theme;
    }
    return nullptr;
}

std::shared_ptr<cTheme> cThemesCollection::item(qsizetype position) const
{
    // Positions count from 1: position 1 is m_themes[0], and both 0 and Count()+1 give nullptr.
    if (position < 1 || position > Count())
        return nullptr;
    return m_themes[static_cast<std::size_t>(position - 1)];
}

std::shared_ptr<cTheme> cThemesCollection::SelectedItem() const
{
    for (const std::shared_ptr<cTheme>& theme : m_themes) {
        if (theme->Selected())
            return theme;
    }
    return nullptr;
}

bool cThemesCollection::Add(const std::shared_ptr<cTheme>& theme)
{
    // The id test uses the case-blind lookup, so "Blue" and "blue" count as the same id. A null
    // theme is refused too.
    if (!theme || item(theme->ID()))
        return false;
    m_themes.push_back(theme);
    return true;
}

bool cThemesCollection::Remove(const QString& key)
{
    const auto found = std::find_if(m_themes.begin(), m_themes.end(), [&](const std::shared_ptr<cTheme>& theme) {
        return theme->ID().compare(key, Qt::CaseInsensitive) == 0;
    });
    if (found == m_themes.end())
        return false;
    // Add keeps ids unique, so at most one theme matches.
    m_themes.erase(found);
    return true;
}

void cThemesCollection::Clear()
{
    m_themes.clear();
}

bool cThemesCollection::LoadThemes(const QString& strPath)
{
    // Emptied first, so every false return leaves the collection empty.
    Clear();
    // An empty argument reuses the path from an earlier call or from SetPath; with neither, the
    // load fails.
    if (!strPath.isEmpty())
        m_path = SetTrailingSlash(strPath, false);
    if (m_path.isEmpty())
        return false;
    const QDir folder(text::ResolvePath(m_path));
    if (!folder.exists() || !folder.isReadable())
        return false;
    // A staging folder never bears a theme folder's name, so none is loaded;
    // what cut installs left goes.
    SetLeftStagingFoldersAside(folder.path());
    // The file system gives no order of its own here: name order, so that
    // the first theme (the one the main window falls back to) is the same
    // on every workstation.
    const QFileInfoList subfolders =
        folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    const QString moduleCode = ThemeModuleCode(Module());
    for (const QFileInfo& subfolder : subfolders) {
        if (!IsThemeFolderName(subfolder.fileName(), moduleCode))
            continue;
        auto theme = std::make_shared<cTheme>();
        // A theme whose Initialize fails is dropped. A theme whose id is already taken is dropped
        // by Add.
        if (theme->Initialize(subfolder.absoluteFilePath() + u'/' + ConfigFile()))
            Add(theme);
    }
    return true;
}

cThemesCollection* ThemesCollection()
{
    // nullptr both when gThemes holds nothing and when it holds another collection type.
    return dynamic_cast<cThemesCollection*>(gThemes.get());
}

void RegisterThemes()
{
    AddinHooks().NewThemes = [] { return std::make_unique<cThemesCollection>(); };
}
