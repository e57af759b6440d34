#pragma once

// The theme manager (主题管理器): the interface themes of the main window's
// collection in a tree, the current one marked "(当前应用主题)", the chosen
// one's version, description and preview, and the buttons that install
// themes from ".htz" packages, uninstall a theme that is not the current one
// (its folder goes at once) and apply the chosen theme to the windows loaded
// at that moment. The main window opens it by name (pages::Refresh) and saves
// the applied theme's id (gstrStyleID) at its unload.
//
// A package is unpacked whole into a staging folder beside the themes and
// its contents moved into the themes folder itself, so that a theme stands
// where the next start finds it, but never over anything that is already
// there. A package goes in whole or not at all: one that did not unpack
// whole, holds one theme twice, or has a theme whose id is installed or a
// folder that is taken leaves the themes folder and the collection as they
// were.

#include "addins/cTheme.h"
#include "addins/packagemanager.h"
#include "core/pages.h"

#include <QString>

#include <memory>

class cThemesCollection;

class frmThemeManager : public PackageManagerForm, public pages::Refresh {
    Q_OBJECT
    Q_INTERFACES(pages::Refresh)

public:
    explicit frmThemeManager(QWidget* parent = nullptr);
    ~frmThemeManager() override;

    void RefreshManager() override { RefreshThemeList(); }
    // Rebuilds the tree from the collection and clicks its first node.
    void RefreshThemeList();

    // By the toolbar button's key ("Install", "UnInstall", "Upgrade",
    // "Apply"); "Upgrade" does nothing.
    void tbStandard_ButtonClick(const QString& key) override;
    void tvTree_NodeClick(const QString& key) override;

    // The node key of a theme: "A" and its id for the current theme, "K" and
    // its id for the others.
    static QString NodeKey(const cTheme& theme);

private:
    void InstallThemePackage();
    void UninstallSelectedTheme();
    void ApplySelectedTheme();
    // Lists a theme taken into the collection, selects its node and shows it.
    void listInstalled(const cTheme& theme);
};

// Registers the window under its name; once at start-up.
void RegisterThemeManager();
