#pragma once

// Where the add-ins and interface themes meet the main window. The shell is
// built before the subsystem that loads them, so that subsystem hands the
// main window its two collections through SetAddinFactories at start-up.
// Until it does, the main window gets empty collections: it takes the same
// path either way, merges no menu items, shows its plain look, and a command
// key nobody knows does nothing.
//
// The interfaces carry the names the add-in subsystem gives its members.
// Their implementations report their own failures (through LIB_ErrorHandle)
// and leave an add-in or theme that fails out, as loading does; the main
// window does not trap them one by one.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// The extension paths of the main window's command bars. Paths are
// backslash-separated and compared without regard to case; a menu of the
// menu bar is addressed by the main-menu path, "\" and its key.
inline constexpr char kMainMenuExtensionPath[] = "%frmMain%\\%MainMenu%";
inline constexpr char kMainMenuPathSegment[] = "%MainMenu%";
inline constexpr char kToolbarExtensionPath[] = "%frmMain%\\%Toolbar%\\Standard";
// The item kinds of the two paths.
inline constexpr char kMenuItemKind[] = "MenuItem";
inline constexpr char kCommandItemKind[] = "CommandItem";

// One item of an add-in's extension, as its descriptor gives it.
class AddinExtenItem {
public:
    virtual ~AddinExtenItem() = default;
    // The item's element name, such as "MenuItem" or "CommandItem".
    virtual QString ItemKey() const = 0;
    // The attribute's value, its name compared without regard to case; the
    // default when the item has no such attribute.
    virtual QString GetAttributeValue(const QString& name, const QString& defaultValue = {}) const = 0;
};

// An add-in's extension: the items it adds at one path.
class AddinExtension {
public:
    virtual ~AddinExtension() = default;
    // The segment of the extension's path right after the given one, compared
    // without regard to case; "" when the path has no such segment or it is
    // the last.
    virtual QString GetChildPathKey(const QString& segment) const = 0;
    // The items in descriptor order.
    virtual std::vector<std::shared_ptr<AddinExtenItem>> Items() const = 0;
};

using AddinExtensionList = std::vector<std::shared_ptr<AddinExtension>>;

// The add-ins installed under one folder, keyed by id.
class AddinCollection {
public:
    virtual ~AddinCollection() = default;

    // The window the add-ins hang their windows and menus on.
    QWidget* MainForm() const { return m_mainForm; }
    void SetMainForm(QWidget* window) { m_mainForm = window; }
    // The descriptor's file name inside every add-in's folder.
    const QString& ConfigFile() const { return m_configFile; }
    void SetConfigFile(const QString& fileName) { m_configFile = fileName; }

    // Loads the descriptor of every sub-folder of the folder; an add-in that
    // fails to load is left out.
    virtual void LoadAddins(const QString& folder) = 0;
    // Adds to the list every extension of every add-in whose path is the path
    // or lies below it (without regard to case; "%frmMain%\%MainMenu%X" is
    // not below "%frmMain%\%MainMenu%"): add-ins in collection order, each
    // add-in's extensions in descriptor order.
    virtual void GetExtensByPath(const QString& path, AddinExtensionList& extensions) const = 0;
    // Runs every add-in's start-up shortcuts, add-ins in collection order.
    virtual void RunAddinInitProcesses() = 0;
    // For every extension at the path or below it (as GetExtensByPath finds
    // them), every item of that kind whose "id" is the id (both without
    // regard to case) runs its "Shortcut" with its "class"; nothing when none
    // matches.
    virtual void RunExtenItemById(const QString& path, const QString& itemKind, const QString& id) = 0;
    // Releases every loaded class of every add-in.
    virtual void ReleaseAddinAssemblies() = 0;
    // Every add-in marked for removal is unregistered, taken out of the
    // collection and its folder deleted.
    virtual void RemoveMarkedAddins() = 0;

private:
    QPointer<QWidget> m_mainForm;
    QString m_configFile;
};

// An interface theme: the look it gives the program's windows.
class Theme {
public:
    virtual ~Theme() = default;
    virtual QString ID() const = 0;
    // Reads the theme's window settings; false when reading broke off.
    virtual bool LoadTheme() = 0;
    // Applies them to the open windows; false when applying broke off.
    virtual bool ApplyTheme() = 0;
};

// The themes of one program found under one folder.
class ThemeCollection {
public:
    virtual ~ThemeCollection() = default;

    // The program's module number; it selects the theme folders meant for it.
    int Module() const { return m_module; }
    void SetModule(int module) { m_module = module; }
    // The descriptor's file name inside every theme's folder.
    const QString& ConfigFile() const { return m_configFile; }
    void SetConfigFile(const QString& fileName) { m_configFile = fileName; }

    // Loads every valid theme folder of the module; true on success.
    virtual bool LoadThemes(const QString& folder) = 0;
    // The loaded themes in collection order, each id at most once.
    virtual std::vector<std::shared_ptr<Theme>> Themes() const = 0;
    // The theme with that id, compared without regard to case, as the
    // collection keys its themes; nullptr when there is none.
    virtual std::shared_ptr<Theme> FindTheme(const QString& id) const;

private:
    int m_module = 0;
    QString m_configFile;
};

// The main window's collections and the theme it applied, from its load to
// its unload; empty before and after.
extern std::unique_ptr<AddinCollection> gAddins;
extern std::unique_ptr<ThemeCollection> gThemes;
extern std::shared_ptr<Theme> gTheme;

using AddinCollectionFactory = std::function<std::unique_ptr<AddinCollection>()>;
using ThemeCollectionFactory = std::function<std::unique_ptr<ThemeCollection>()>;

struct MainWindowAddinHooks {
    // The makers of the two collections; the built-in empty ones while unset
    // or when they make none.
    AddinCollectionFactory NewAddins;
    ThemeCollectionFactory NewThemes;
    // The online-upgrade launcher, for a module code and its owner window.
    std::function<void(const QString& moduleCode, QWidget* owner)> RunLiveUpdate;
};

MainWindowAddinHooks& AddinHooks();

// The add-in subsystem's registration.
void SetAddinFactories(AddinCollectionFactory addins, ThemeCollectionFactory themes);

// A new empty collection: the registered factory's, else a built-in one that
// loads nothing and holds nothing.
std::unique_ptr<AddinCollection> NewAddinCollection();
std::unique_ptr<ThemeCollection> NewThemeCollection();
