#pragma once

// What the add-in manager and the theme manager share: one window drawn the
// same way (the tree of installed items at the left, the chosen item's
// version, description and picture at the right, the toolbar below, the
// link to the maker's pages, the busy strip over the tree's first row) and
// the first half of an install (choose a package, confirm it, list it and
// look for its descriptor). Each manager keeps what is its own: how it
// lists its collection, how an unpacked item is taken in, and its buttons'
// actions.

#include "addins/cUnzip.h"
#include "core/form.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/imagelist.h"

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QToolBar;
class StagingFolder;

namespace ui {
class BusyStrip;
class TreeView;
}  // namespace ui

// The most one entry of a package, and a package's entries together, may
// unpack to: far beyond any add-in's libraries or any theme's pictures, and
// far below what would fill a workstation's disk or keep the window busy
// for minutes. A package whose entries claim more is refused unopened.
inline constexpr qint64 kLargestPackageEntry = qint64{256} << 20;
inline constexpr qint64 kLargestPackage = qint64{1} << 30;

// The tool pictures the managers share.
QIcon PackageInstallIcon();
QIcon PackageRemoveIcon();
QIcon PackageUpgradeIcon();
QIcon PackageApplyIcon();

class PackageManagerForm : public Form {
    Q_OBJECT

public:
    struct ButtonSpec {
        QString key;
        QString caption;
        QString image;  // one of "Install", "UnInstall", "Upgrade", "Apply"
    };
    struct Look {
        QString name;
        QString caption;
        int widthTwips = 0;
        // The tree's width; the panels right of it take the rest.
        int treeWidthTwips = 1890;
        std::vector<ButtonSpec> buttons;
        // The buttons that act on the chosen item, disabled with no item.
        QStringList itemButtons;
        QString linkCaption;
    };
    // The open dialog and the question of an install.
    struct PackageQuestion {
        QString dialogTitle;
        QString kindFilter;  // "插件文件 (*.hpz)"
        QString pattern;     // "*.hpz"
        QString askBefore;   // the question before the package's path
        QString askAfter;    // and after it
        QString invalidText;  // shown when the package holds no descriptor
        // The caption of the progress window of a long unpack.
        QString progressTitle;
        // The window system runs pending events once the strip shows.
        bool letEventsRun = false;
    };

    ~PackageManagerForm() override;

    // The toolbar's button of that key.
    QAction* Button(const QString& key) const;
    virtual void tbStandard_ButtonClick(const QString& key) = 0;
    virtual void tvTree_NodeClick(const QString& key) = 0;
    void lblGetOther_Click();

    ui::TreeView* tvTree = nullptr;
    ui::ImageList ilsTree;
    QFrame* picInfo = nullptr;
    QLabel* lblCap[3] = {};
    QLabel* lblVersion = nullptr;
    QLabel* lblDesc = nullptr;
    QFrame* picShow = nullptr;
    QLabel* imgShow = nullptr;
    QToolBar* tbStandard = nullptr;
    ui::ImageList ilsToolbar;
    QLabel* lblGetOther = nullptr;
    QLabel* imgDefault = nullptr;
    QLabel* imgCorner = nullptr;
    ui::OpenFileDialog cdOpenFile;
    ui::BusyStrip* picProcess = nullptr;

    // The tree image under the key "Default".
    static const QString kDefaultImage;

protected:
    // The window drawn, its default item picture in imgDefault; the window
    // calls FormLoad once its own controls stand.
    PackageManagerForm(QWidget* parent, const Look& look, const QPixmap& defaultPicture);

    // The unpacker made, the strip placed and hidden, the item buttons
    // disabled with no node, else the first node clicked.
    void FormLoad();
    void FormUnload() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // A label for the info panel, at a place in twips.
    QLabel* InfoLabel(const QString& name, const QString& caption, const QRect& twips);

    void SetItemButtonsEnabled(bool enabled);
    // Clicks the first node, or disables the item buttons with none.
    void ClickFirstNode();
    // The tree's image list emptied but for the default picture (and the
    // window's extra images); the tree detached from it meanwhile.
    void ResetTreeImages(const std::vector<std::pair<QString, QIcon>>& extra = {});
    // The item's icon under its key; a key already there keeps its icon.
    void AddItemIcon(const QString& key, const QPixmap& icon);
    // A node at the end with the item's icon, else the default picture.
    void AddItemNode(const QString& key, const QString& text);
    // The version, description and demo picture shown.
    void ShowItem(const QString& version, const QString& description, const QPixmap& picture);

    // The first half of an install: the open dialog, the question, the busy
    // strip, the package listed and its descriptor looked for. True with the
    // strip shown and m_cUnzip's table filled; false when the worker
    // cancelled or the package holds no descriptor (the strip hidden and
    // the window's message shown). A null configFile (no collection) fails
    // with run-time error 91 after the question.
    // A package that holds one descriptor twice is refused here as well.
    bool OpenPackage(const PackageQuestion& question, const QString* configFile);
    // The second half's first step: the listed package unpacked whole into
    // the folder (a staging folder of the caller's, which goes with what it
    // holds when the install ends), the progress shown once it runs long,
    // the busy strip hidden. False when it did not unpack whole: an entry
    // left out, damaged, beyond the bounds or not written (the window's
    // message names it), or the worker cancelled (no message).
    bool UnpackPackage(const PackageQuestion& question, const QString& folder);
    // A staging folder made in root (the installed packages' folder) with
    // the package unpacked whole into it; null when it did not unpack whole
    // (see UnpackPackage). The folder goes with what it holds when the
    // result is dropped. Staging folders that cut installs left in root go
    // first.
    std::unique_ptr<StagingFolder> UnpackIntoStage(const PackageQuestion& question, const QString& root);
    // The window's message that the package cannot be installed, naming the
    // entry that makes it so.
    static void ShowInvalidPackage(const PackageQuestion& question, const QString& entry);
    // Runs an install: any failure hides the strip and is reported.
    void RunInstall(const std::function<void()>& install);
    void ShowBusyStrip();
    void HideBusyStrip();
    // A question with OK and Cancel; true for OK.
    static bool AskOkCancel(const QString& title, const QString& text);

    std::unique_ptr<cUnzip> m_cUnzip;

private:
    QStringList m_itemButtons;
};
