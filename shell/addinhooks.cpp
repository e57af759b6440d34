/*
 * Holds the main window's add-in and theme globals and the registry of factories that make its
 * collections. NewAddinCollection and NewThemeCollection call the registered factory and fall back
 * to an empty built-in collection when the factory is unset or returns null, so neither ever
 * returns null. FindTheme searches whatever Themes() returns, so it works for any collection.
 */
#include "shell/addinhooks.h"

std::unique_ptr<AddinCollection> gAddins;
std::unique_ptr<ThemeCollection> gThemes;
std::shared_ptr<Theme> gTheme;

namespace {

// No add-in subsystem: no add-ins, so nothing to run, release or remove.
class EmptyAddinCollection final : public AddinCollection {
public:
    // Every operation does nothing, so callers need no check for a missing subsystem.
    void LoadAddins(const QString&) override {}
    void GetExtensByPath(const QString&, AddinExtensionList&) const override {}
    void RunAddinInitProcesses() override {}
    void RunExtenItemById(const QString&, const QString&, const QString&) override {}
    void ReleaseAddinAssemblies() override {}
    void RemoveMarkedAddins() override {}
};

// No theme subsystem: no themes, and loading finds none.
class EmptyThemeCollection final : public ThemeCollection {
public:
    // False reports that loading found nothing.
    bool LoadThemes(const QString&) override { return false; }
    std::vector<std::shared_ptr<Theme>> Themes() const override { return {}; }
};

}  // namespace

std::shared_ptr<Theme> ThemeCollection::FindTheme(const QString& id) const
{
    // Themes() is fetched once per search; null entries are skipped, and the first
    // case-insensitive match wins.
    for (const std::shared_ptr<Theme>& theme : Themes()) {
        if (theme && theme->ID().compare(id, Qt::CaseInsensitive) == 0)
            return theme;
    }
    return nullptr;
}

MainWindowAddinHooks& AddinHooks()
{
    // A function-local static is built on first use, so registration works no matter when start-up
    // calls it.
    static MainWindowAddinHooks hooks;
    return hooks;
}

void SetAddinFactories(AddinCollectionFactory addins, ThemeCollectionFactory themes)
{
    // Both makers are replaced together; passing an empty one restores the built-in fallback for
    // that collection.
    AddinHooks().NewAddins = std::move(addins);
    AddinHooks().NewThemes = std::move(themes);
}

std::unique_ptr<AddinCollection> NewAddinCollection()
{
    std::unique_ptr<AddinCollection> addins;
    if (AddinHooks().NewAddins)
        addins = AddinHooks().NewAddins();
    // A factory that returns null gets the same fallback as an unset one.
    if (!addins)
        addins = std::make_unique<EmptyAddinCollection>();
    return addins;
}

std::unique_ptr<ThemeCollection> NewThemeCollection()
{
    std::unique_ptr<ThemeCollection> themes;
    if (AddinHooks().NewThemes)
        themes = AddinHooks().NewThemes();
    if (!themes)
        themes = std::make_unique<EmptyThemeCollection>();
    return themes;
}
