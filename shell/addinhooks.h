#pragma once

// Where the add-ins and interface themes meet the main window. The shell is
// built before the subsystem that loads them, so that subsystem puts its
// routines here at start-up. Until it does, every hook is empty: the main
// window has no add-ins, shows its plain look, and a command key nobody
// knows does nothing.

#include <QString>

#include <functional>

class QWidget;
class frmMain;

// The extension paths of the main window's command bars.
inline constexpr char kMainMenuExtensionPath[] = "%frmMain%\\%MainMenu%";
inline constexpr char kToolbarExtensionPath[] = "%frmMain%\\%Toolbar%\\Standard";

struct MainWindowAddinHooks {
    // At load, right after the menus are built: load the add-ins from the
    // client folder's "addins", run their start-up processes and merge their
    // menu items into the main window's menus.
    std::function<void(frmMain& window)> LoadAddins;
    // At load, after the add-ins: load the themes from the client folder's
    // "themes", take the one whose id is gstrStyleID (else the first), set
    // gstrStyleID to its id and apply it. With no theme nothing changes.
    std::function<void(frmMain& window)> LoadTheme;
    // At unload, after StyleID is saved: release the add-ins' classes,
    // delete the add-ins marked for removal and drop the collections.
    std::function<void()> ReleaseAddins;
    // A command key the main window does not know: every item of that kind
    // ("MenuItem" or "CommandItem") under the extension path whose id is the
    // key, without regard to case, runs.
    std::function<void(const QString& path, const QString& itemKind, const QString& id)> RunExtensionItem;
    // The online-upgrade launcher, for a module code and its owner window.
    std::function<void(const QString& moduleCode, QWidget* owner)> RunLiveUpdate;
};

MainWindowAddinHooks& AddinHooks();
