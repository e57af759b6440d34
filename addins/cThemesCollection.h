#pragma once

// The interface themes of this program: one cTheme for each theme folder
// under the themes folder whose name carries the program's module code
// ("divo.vorlex.zi4.<name>.<version>", at least five parts split at ".",
// the first three compared without regard to case). The main window keeps
// one collection in gThemes for the whole run; the theme manager lists, adds
// and removes themes through it.

#include "addins/cTheme.h"
#include "shell/addinhooks.h"

#include <QString>

#include <memory>
#include <vector>

// The module code that Module chooses: "zi4" for 6, this program; "" for any
// other value, which no theme folder matches.
QString ThemeModuleCode(int module);

// True when the folder name is a theme folder of that module code.
bool IsThemeFolderName(const QString& folderName, const QString& moduleCode);

class cThemesCollection final : public ThemeCollection {
public:
    // The themes folder, without a trailing separator once LoadThemes set it.
    const QString& Path() const { return m_path; }
    void SetPath(const QString& path) { m_path = path; }

    // The themes in the order they were added, each id once.
    std::vector<std::shared_ptr<Theme>> Themes() const override;
    qsizetype Count() const { return static_cast<qsizetype>(m_themes.size()); }
    // The theme with that id (in any case), or at that position (from 1);
    // nullptr when there is none.
    std::shared_ptr<cTheme> item(const QString& key) const;
    std::shared_ptr<cTheme> item(qsizetype position) const;
    std::shared_ptr<Theme> FindTheme(const QString& id) const override { return item(id); }
    // The themes in collection order.
    std::vector<std::shared_ptr<cTheme>> NewEnum() const { return m_themes; }
    // The first theme marked selected, else nullptr.
    std::shared_ptr<cTheme> SelectedItem() const;

    // Adds the theme under its id; false, leaving the collection as it was,
    // when that id is already taken.
    bool Add(const std::shared_ptr<cTheme>& theme);
    // Takes the theme with that id out; false when there is none.
    bool Remove(const QString& key);
    void Clear();

    // Empties the collection and loads every theme folder of the folder (of
    // Path when the folder is ""); a folder without a usable descriptor and a
    // theme whose id is taken are left out. False, with the collection
    // empty, when the folder cannot be listed.
    bool LoadThemes(const QString& strPath) override;

private:
    QString m_path;
    std::vector<std::shared_ptr<cTheme>> m_themes;
};

// The main window's collection as this subsystem's; nullptr while there is
// none or it is another kind.
cThemesCollection* ThemesCollection();

// Hands the main window the theme collection's maker; once at start-up.
void RegisterThemes();
