#pragma once

// The find-text tool: a small modeless window, owned by the main window, that
// looks for a text in the cells of the list grids of the open windows and
// selects the next cell that holds it. It searches the current grid, every
// grid of the current window or every grid of every window, forwards or
// backwards, and goes on from its last hit at each "查找下一个" until the
// pass reaches the end of the last grid.
//
// The grids are ui::Grid controls of either kind, told apart by their type
// name as the tool always told its grid controls apart: "VSFlexGrid" for the
// flexible grid, "fpSpread" for the spreadsheet.

#include "core/form.h"
#include "core/pages.h"

#include <QPointer>
#include <QString>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QEvent;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace ui {
class Grid;
}

class frmFindText : public Form, public pages::FindText {
    Q_OBJECT
    Q_INTERFACES(pages::FindText)

public:
    explicit frmFindText(QWidget* owner = nullptr);
    ~frmFindText() override;

    // Takes the window whose grids are searched: the main window (the
    // multiple-document frame, whose loaded windows the all-windows scope
    // searches) or any other window. Rebuilds the window list, the grid list
    // and the state of the buttons. Without an owner it changes nothing.
    // The main window opens the tool by name and reaches it through
    // pages::FindText.
    void SetSearchOwner(QWidget* owner) override;

    QLabel* lblCaption = nullptr;
    // The text to find; its list holds the recent texts of this session.
    QComboBox* cmbValue = nullptr;
    QGroupBox* fraSearch = nullptr;
    // 0 the current grid, 1 the current window, 2 all windows
    // (object names "optSearch0" ...).
    std::array<QRadioButton*, 3> optSearch{};
    QGroupBox* fraWay = nullptr;
    // 0 backward, 1 forward ("optWay0", "optWay1").
    std::array<QRadioButton*, 2> optWay{};
    QCheckBox* chkWhole = nullptr;
    QCheckBox* chkCase = nullptr;
    QPushButton* cmdFind = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;

protected:
    void changeEvent(QEvent* event) override;
    void FormUnload() override;

private:
    void Form_Load();
    void Form_Deactivate();
    void cmbValue_Change();
    void cmdFind_Click();
    void cmdCancel_Click();

    void CollectGrids();
    void EnableFindOptions();
    void AddRecentText(const QString& text);
    // Searches the current grid, from the stored cell when continuing, else
    // from the grid's own start in the direction; true on a hit, which is
    // then selected.
    bool FindInGrid(bool continuing, bool backward, const QString& text, bool whole, bool caseSensitive);
    bool CellMatches(const QString& cellText, const QString& text, bool whole, bool caseSensitive) const;
    void SaveGridSelMode();
    void RestoreGridSelMode();
    // Shows an end-of-pass box; the tool's own box is no deactivation.
    void ShowPassMessage(const QString& text);

    QPointer<QWidget> m_owner;
    // The owner is the multiple-document frame.
    bool m_ownerIsFrame = false;
    // The windows the all-windows scope searches, taken when the owner is set.
    std::vector<QPointer<QWidget>> m_windows;
    QPointer<QWidget> m_currentWindow;
    // The controls to search, in search order; any control in the
    // current-grid scope, grids otherwise. A control destroyed meanwhile
    // reads as a control that is no grid.
    std::vector<QPointer<QWidget>> m_grids;
    // 1-based place in m_grids where the next search begins; 0: nothing to search.
    int m_gridIndex = 0;
    QPointer<QWidget> m_currentGrid;
    // The current grid's selection mode as the tool found it; -1 none.
    int m_savedSelMode = -1;
    bool m_pendingHit = false;
    QString m_lastFound;
    // The cell at which the next search continues, in the first grid visited.
    int m_storedRow = 0;
    int m_storedCol = 0;
    // The tool was the program's active window at the last change.
    bool m_active = false;
    bool m_showingMessage = false;
};

// Shows the find-text tool modeless and owned by the owner (loading it the
// first time), then gives it the owner to search. The main window's Ctrl+F
// command does the same through the forms registry and pages::FindText, so
// that a build without the tool says so.
void ShowFindText(QWidget* owner);
