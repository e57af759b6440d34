#pragma once

// The add-in manager (插件管理器): the installed add-ins in a tree, the chosen
// one's version, provider, description and picture, and the buttons that
// install add-ins from ".hpz" packages, mark one for removal at the exit and
// run its option command. It works on the main window's collection
// (AddinsCollection). An add-in installed here works from the next start;
// one marked for removal works until the exit, where the main window removes
// it. The main window opens it by name (pages::Refresh).
//
// A package is unpacked into a staging folder inside the add-ins folder, and
// each of its add-ins moves into place only when its descriptor reads, its id
// is not installed and its folder is free: an install never writes over or
// removes a file of an installed add-in, and a refused add-in leaves nothing.

#include "addins/cAddin.h"
#include "addins/packagemanager.h"
#include "core/pages.h"

#include <QString>

#include <memory>

class frmAddinManager : public PackageManagerForm, public pages::Refresh {
    Q_OBJECT
    Q_INTERFACES(pages::Refresh)

public:
    explicit frmAddinManager(QWidget* parent = nullptr);
    ~frmAddinManager() override;

    void RefreshManager() override { RefreshAddinList(); }
    // Fills the tree from the collection; nothing when it holds no add-in.
    void RefreshAddinList();

    // By the toolbar button's key ("Install", "UnInstall", "Upgrade",
    // "Option").
    void tbStandard_ButtonClick(const QString& key) override;
    void tvTree_NodeClick(const QString& key) override;

    // The descriptor's import libraries (the descriptor's folder followed by
    // each RunTime\Import "Assembly" attribute) appended to list; true also
    // when the file does not load, false after a reported failure.
    bool ListDescriptorAssemblies(const QString& descriptor, QStringList& list);

    QLabel* lblProvider = nullptr;

private:
    void InstallAddinPackage();
    void UninstallSelectedAddin();
    void ShowAddinOption();
    // Moves a staged add-in into the add-ins folder and lists it.
    void installStaged(const QString& stage, const QString& folder);
    std::shared_ptr<cAddin> addinOfNode(const QString& key) const;
};

// Registers the window under its name; once at start-up.
void RegisterAddinManager();
