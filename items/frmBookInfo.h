#pragma once

// The item information window "书刊信息": a read-only inquiry on the titles
// of the catalogue and their copies. Three panels lie one under another: the
// summary card of the current title (vsBook), the list of the titles the
// last search found (vsBookInfo), and sixteen tabs about the current title
// and its copies (tbsBookInfo over vsInfo, the copy grid vsItemInfo and the
// MARC text txtMarc). Titles are found by the quick search on the toolbar
// (a search path and a term; Enter searches) or by the MARC index search
// dialog (cmdBookSeek_Click).
//
// The main window opens it (mnuStatBook): it loads it, calls pInitialize and
// shows it modeless and owned; an opening while it is open sets it up afresh
// in place and keeps the current title. Nothing here writes to the
// database; the window keeps two per-user settings, the search path last
// chosen (QuickList) and the width of the copy grid's column 5
// (curLocaColHeight).

#include "core/form.h"
#include "core/pages.h"
#include "core/selectfeed.h"
// The column menu keeps its grid in a guarded pointer, which needs the class.
#include "platform/ui/grid.h"
#include "core/infowindow.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;

namespace ui {
class CommandBar;
class CommandItem;
class Grid;
class TabStrip;
}  // namespace ui

class frmBookInfo : public Form, public pages::Initialize {
    Q_OBJECT
    Q_INTERFACES(pages::Initialize)

public:
    explicit frmBookInfo(QWidget* parent = nullptr);
    ~frmBookInfo() override;

    // One full set-up: the window centred, the lists and tabs rebuilt, the
    // current title (m_strMarcNo) listed alone, the search paths read again
    // and the saved one chosen, the tab "基本信息" shown.
    void pInitialize() override;

    // Lists the records of gvarBookHits after the list's header row (the
    // caller has cut the list down to it), their brief records taken from
    // the brief list, and makes row 1 current. A long list is listed in
    // batches behind the progress window, whose Cancel keeps the rows
    // listed; a close request stops it, and nothing more is listed or made
    // current.
    void frmBookInfoSet();

    // Opens the MARC index search dialog (a dialog still loaded from an
    // earlier opening is unloaded first) and, when its search found titles,
    // lists them and shows the tab "基本信息".
    void cmdBookSeek_Click();

    // The current title; "" for none. Every tab reads it.
    QString m_strMarcNo;
    // Set by the MARC index search dialog: -1 when its search found titles.
    qint16 yesSel = 0;

    // ---- Controls ----------------------------------------------------------
    ui::CommandBar* tbStandard = nullptr;
    QComboBox* cboQuickSearch = nullptr;
    ui::Grid* txtQuickSearch = nullptr;
    QCheckBox* chkOnly = nullptr;
    QFrame* picInfo = nullptr;
    ui::Grid* vsBook = nullptr;
    QFrame* picList = nullptr;
    ui::Grid* vsBookInfo = nullptr;
    QFrame* picOtherInfo = nullptr;
    ui::TabStrip* tbsBookInfo = nullptr;
    ui::Grid* vsInfo = nullptr;
    ui::Grid* vsItemInfo = nullptr;
    std::array<QRadioButton*, 2> optInfo = {};
    ui::Grid* txtMarc = nullptr;
    QFrame* fraDate = nullptr;
    QComboBox* cboLend = nullptr;
    QDateEdit* dtpFrom = nullptr;
    QLabel* lblTo = nullptr;
    QDateEdit* dtpTo = nullptr;
    QPushButton* cmdRefresh = nullptr;
    QPushButton* cmdBak = nullptr;
    // The column menu of the three list grids, opened from their corner
    // cells: its items are mnuItem, its grid (MenuGrid) m_objMenuGrid.
    ColumnMenu mnuPopup{ColumnMenuReach::AllColumns};

    // The copy filter the loaders that join copies add before their ORDER
    // BY: while chkOnly is shown and ticked, the copies whose property
    // number (path "92") or barcode (path "93") begins with the search box's
    // text as it stands now, trimmed and upper-cased; else "".
    QString CopyRestriction() const;

    // How a hit list is listed: a first screenful at once, the rest in
    // large batches behind the progress window (the grid is set by the fill).
    FeedOptions hitListFeed;

    // The quick search's two texts: the term last searched and the term
    // last handed to the MARC index search dialog.
    const QString& LastQuickSearch() const { return m_strLastQuick; }

protected:
    void QueryUnload(bool& cancel) override;
    void FormUnload() override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend struct frmBookInfoTabs;

    void buildControls();
    void buildTabArea();
    void InitCardGrid();
    void InitBookListGrid();
    void subInitTabs();
    void Form_Resize();
    void LayoutCard();
    void LayoutTabArea(const QString& key);

    // Result rows and the current row.
    // Makes gBriefList hold the brief records of a batch of hits while the
    // list reads them as it is listed (m_strBriefSql): a batch that is the
    // whole list by the search as a subquery, any other batch by its own
    // numbers.
    qint16 LoadBatchBriefs(const QStringList& marcNos, bool wholeList);
    // Lists the hits that feed hands to its lister a batch at a time (true
    // when the batch is the whole list; the lister answers false to stop),
    // with the input frozen, and makes row 1 current when rows were listed.
    // False when the window closed or is closing.
    using HitLister = std::function<bool(const QStringList& marcNos, bool wholeList)>;
    bool ListHits(const std::function<void(const HitLister&)>& feed);
    void AddResultRow();
    void AddResultRows(const QStringList& marcNos);
    void vsBookInfo_Click(int row);
    void vsBookInfo_KeyUp(int keyCode);
    void ShowCurrentRow();

    // The tab dispatcher and the headers of each tab.
    void tbsBookInfo_Click();
    void subSetTabHeaders(const QString& key);
    void RunLoader(const QString& key);

    // The quick search.
    void cboQuickSearch_Click();
    void StartQuickSearchEdit();
    void txtQuickSearch_KeyPressEdit(int& keyAscii);
    void QuickSearchEnter();
    qint64 intQuickSearch();
    QString SelectedPathCode() const;

    // The other events.
    void tbStandard_ButtonClick(ui::CommandItem* button);
    void optInfo_Click(int index);
    void chkOnly_Click();
    void cmdRefresh_Click();
    void vsBook_MouseDown(int x, int y);
    // A mouse button released over a list grid's corner cell: the column
    // menu of that grid; vsInfo sorts again by its headers once it closed.
    void ListGrid_MouseUp(ui::Grid& grid, int x, int y);

    // Printing the tab in front.
    void subPrintInfo();

    // ---- Filled by the tab loaders -----------------------------------------
    // Each reads m_strMarcNo and fills its grid below the header row.
    void subLoadBaseInfo();
    void subLoadCallNoInfo();
    void subLoadLendInfo();
    void subLoadLendHistory();
    void subLoadPregInfo();
    void subLoadPregArri();
    void subLoadLostInfo();
    void subLoadVoltInfo();
    void subLoadOperateInfo();
    void subLoadAdjustInfo();
    void subLoadExceedInfo();
    void subLoadArriInfo();
    void subLoadMarcInfo();
    void subLoadReleInfo();
    void subLoadReleArri();
    void subLoadSimple();
    // The backup loan history appended to the history tab (cmdBak, Insert).
    void subLoadLendHistoryBak();
    // cmdBak and Insert on the history tab: the backup appended once per
    // loading of the tab.
    void LendHistoryBak_Request();

    bool m_blnClosing = false;
    QString m_strBakMarcNo;
    int m_lngLocaColWidth = 1890;
    QString m_strLastQuick;
    QString m_strLastSeek;
    // The search whose hits' brief records the list reads as it is listed;
    // empty when gBriefList holds them (the index search dialog reads its
    // own).
    QString m_strBriefSql;
    // The load of gBriefList (BM_BriefListLoad) the list was last listed
    // from.
    quint64 m_lngBriefLoad = 0;
    // True while a hit list is being listed.
    bool m_blnFilling = false;
};
