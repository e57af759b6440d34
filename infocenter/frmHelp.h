#pragma once

// The help viewer of one module of the suite: on the left the contents tree,
// built from the tables of contents (help_toc.xml) of the module's help books
// under the client's help folder; on the right the browser pane with the page
// chosen in the tree; above it the toolbar (history, the contents switch,
// printing); between the two a splitter the worker drags. No command of the
// program opens it yet: it is known by name (frmHelp), and its opener tells it
// the module (pages::HelpViewer) between building and showing; it loads at
// that first show.

#include "core/form.h"
#include "core/pages.h"
#include "platform/ui/imagelist.h"

#include <QString>
#include <QStringList>

class QLabel;
class QTreeWidgetItem;
class QWidget;

namespace text {
class XmlNode;
}

namespace ui {
class BrowserPane;
class CommandBar;
class TabStrip;
class TreeView;
}

class frmHelp : public Form, public pages::HelpViewer {
    Q_OBJECT
    Q_INTERFACES(pages::HelpViewer)

public:
    // The contents width the window opens with, where the splitter was
    // designed; the width the contents switch shows the pane at; and the
    // least width the browser side keeps.
    static constexpr int kDesignContentsWidth = 2460;
    static constexpr int kShownContentsWidth = 2500;
    static constexpr int kBrowserMinimumWidth = 1500;
    // The splitter bar stays this far from either side of the window.
    static constexpr int kSplitterMargin = 500;
    // The narrowest the window may be, in twips.
    static constexpr int kMinimumWidth = 3000;
    // The classic frame of the window (4 pixels each side, a 19-pixel
    // caption), in twips: the window's width is its outer one.
    static constexpr int kFrameWidth = 120;

    explicit frmHelp(QWidget* parent = nullptr);
    ~frmHelp() override;

    void SetModuleID(const QString& moduleId) override { m_strModuleID = moduleId; }

    // The module code ("zi4"): it chooses the caption and the help folder.
    QString m_strModuleID;

    // The controls, by their names.
    ui::TabStrip* tbsHelp = nullptr;
    QWidget* picBack = nullptr;
    QWidget* picHead = nullptr;
    QLabel* lblHead = nullptr;
    QLabel* imgClose = nullptr;
    ui::TreeView* tvHelp = nullptr;
    QWidget* imgSplitter = nullptr;
    QWidget* picSplitter = nullptr;
    ui::CommandBar* tbStandard = nullptr;
    QWidget* picBrowse = nullptr;
    ui::BrowserPane* wbHelp = nullptr;
    QWidget* imgCorner = nullptr;
    ui::ImageList ilsMain;

    // The caption of a module's help; anything but this module's code gives
    // the suite's plain one.
    static QString HelpCaption(const QString& moduleId);
    // Whether a folder under help holds that module's help: exactly the three
    // parts "qzhelp", "vorlex" and the module code, in any case.
    static bool IsModuleHelpFolder(const QString& folderName, const QString& moduleId);
    // The page a node of the contents opens; empty for books and branches.
    QString HelpPageOf(const QTreeWidgetItem* node) const;

    // Lays the panes out for the contents width, which comes back corrected
    // to what the window has room for.
    void ArrangeHelpPanes(int& contentsWidth);
    // The contents width in twips: the left edge of the splitter handle.
    int ContentsWidth() const;
    // The window's outer width in twips.
    int OuterWidth() const;

    // The handlers, as the worker's actions run them.
    void tbStandard_ButtonClick(const QString& key);
    void imgClose_Click();
    void tbsHelp_Click() {}
    void tvHelp_NodeClick(const QTreeWidgetItem* node);
    void tvHelp_Expand(const QString& key);
    void tvHelp_Collapse(const QString& key);
    // The pointer's place in the handle, in twips.
    void imgSplitter_MouseDown();
    void imgSplitter_MouseMove(int x);
    void imgSplitter_MouseUp();
    void wbHelp_CommandStateChange(int command, bool enable);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Load();
    void Form_Resize();
    void SetHelpCaption(const QString& moduleId);
    void LoadHelpContents(const QString& moduleId);
    bool LoadHelpToc(const QString& file, const QString& bookFolder);
    QString AddHelpTocNode(const text::XmlNode& entry, const QString& parentKey, const QString& bookFolder);
    static bool HasNodeAttribute(const text::XmlNode& node, const QString& name);
    static QString GetNodeAttribute(const text::XmlNode& node, const QString& name, const QString& defaultValue);
    void ShowContents(bool shown);

    // A splitter drag is under way, from mouse down to mouse up on the handle.
    bool m_dragging = false;
};

// Makes the window known by name, for whatever command comes to open it.
void RegisterHelpViewer();
