#pragma once

// The release-notes viewer: the notes of this module's documents in one grid,
// grouped under their issue times (the default) or their categories, or as a
// flat list, with groups that fold, text zoom and the document of an item
// opened by the desktop. The login window opens it by name
// (pages::UpdateViewer), tells it the module's tag and folder, and shows it
// modally; it reads the folder when it loads, at that first show.

#include "core/form.h"
#include "core/pages.h"
#include "infocenter/updatingdocuments.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/popupmenu.h"

#include <QString>

#include <vector>

namespace ui {
class Grid;
}

class frmLastUpdating : public Form, public pages::UpdateViewer, public UpdatingDocuments {
    Q_OBJECT
    Q_INTERFACES(pages::UpdateViewer)

public:
    // m_DisplayMode
    static constexpr int kByIssueTime = 0;
    static constexpr int kByCatalog = 1;
    static constexpr int kFlatList = 2;

    // The items of mnuPop, by their place in the menu.
    enum MenuItem {
        mnuDisplayByGroup = 0,
        mnuPopLine1,
        mnuDisplayByIssueID,
        mnuDisplayByCatalog,
        mnuPopLine2,
        mnuFontZoomIn,
        mnuFontZoomOut,
        mnuPopLine3,
        mnnViewInExplorer,
    };

    // The zoom's bounds and step, and the size every fill starts at, in points.
    static constexpr double kFontSize = 9;
    static constexpr double kMinFontSize = 8;
    static constexpr double kMaxFontSize = 15;
    static constexpr double kZoomStep = 0.5;

    explicit frmLastUpdating(QWidget* parent = nullptr);
    ~frmLastUpdating() override;

    void SetUpdateSource(const QString& signature, const QString& loadPath) override;

    // The folder of the documents; the tag is m_Signature.
    QString m_LoadPath;
    int m_DisplayMode = kByIssueTime;

    ui::Grid* vsUpdating = nullptr;
    ui::ImageList ilsIcon;
    ui::PopupMenu mnuPop;

    // The menu's items as the worker chooses them (the popup opens only from
    // column 0's header).
    void mnuPop_Click(int item);
    // Opens the current item's document with the desktop's program for it.
    void mnnViewInExplorer_Click();
    void FontZoom(bool zoomIn);

    bool IsGroupRow(int row) const;
    bool IsGroupExpanded(int row) const;
    void SetGroupExpanded(int row, bool expanded);

    // Escape leaves the window open: a worker reading notes closes them
    // himself.
    void reject() override {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void FormUnload() override;

private:
    struct UpdatingGroup {
        QString Key;
        int Row = 0;
    };

    void Form_Load();
    // The mode set and the grid filled afresh for it.
    void ShowMode(int mode);
    void SetupGroupedGrid();
    void SetupFlatGrid();
    void SetupGrid(const QStringList& captions);
    void BuildByIssueTime();
    void BuildByCatalog();
    void BuildGrouped(QString UpdatingRecord::*key);
    void BuildFlatList();
    int FindGroupRow(const QString& key) const;
    int AddGroupRow(const QString& key, int position = 0);
    void AddGroupKey(const QString& key, int row);
    void AddGroupItemRow(int groupRow, const QString& tabText);
    void AddFlatRow(const QString& tabText);
    void FitRows();
    void ApplyUpdatingLayout();
    void ToggleGroup(int row);
    void FormatItemRow(int row);

    void vsUpdating_MouseDown(int button);
    void vsUpdating_MouseMove();
    void vsUpdating_Click(int row, int col);
    void vsUpdating_DblClick(int row, int col);

    // Used from index 1; built afresh by every grouped fill.
    std::vector<UpdatingGroup> m_Groups{1};
    // The pointer last set over the grid: the hand over group rows.
    bool m_handPointer = false;
};

// Makes the viewer known by name to the login window.
void RegisterReleaseNotesViewer();
