#pragma once

// The reader information window "读者信息查询": a worker types a card
// barcode, a reader id, an identity card number, a name or a code06 into the
// query box and presses Enter; the reader look-ups (readerlookup.h) hand the
// readers found back through lRedrSearch and frmRedrInfoSet:
//   lRedrSearch 0  one reader: a list row and the header card;
//               1  several readers: a list row each, then the first shown as
//                  a click on it would show it;
//               2  a reader picked in the list: the header card only.
// The header card shows the reader's current card (readerdisplay.h) and
// enables 通用证 for a union card reader. The window only reads.
//
// The main window opens it (frmMain::ShowReaderInfo) with the consignment
// desk's reader in gstrRedrCertId, calls pInitialize and shows it, modeless
// and owned; an opening while it is open sets it up afresh.

#include "core/form.h"
#include "core/infowindow.h"
#include "core/pages.h"
#include "core/selectresult.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace net {
class InetControl;
}
namespace ui {
class CommandBar;
class CommandItem;
class Grid;
class ImageList;
class TabStrip;
}  // namespace ui

class frmRedrInfo : public Form, public pages::Initialize {
    Q_OBJECT
    Q_INTERFACES(pages::Initialize)
    // Set by the look-ups before they call frmRedrInfoSet.
    Q_PROPERTY(qint32 lRedrSearch MEMBER lRedrSearch)

public:
    explicit frmRedrInfo(QWidget* parent = nullptr);
    ~frmRedrInfo() override;

    // Sets the window up for the reader in gstrRedrCertId, at every opening.
    void pInitialize() override;

    // The entry of the readers found, by lRedrSearch (above): certid and
    // barcode name the reader in modes 0 and 2; varSearch holds the reader
    // ids of mode 1 in its column 0.
    Q_INVOKABLE void frmRedrInfoSet(const QString& certid, const QString& barcode, const SelectResult& varSearch);

    // Loads the reader in gstrRedrCertId into a list row (unless mode 2) and
    // the header card (unless mode 1). A failed query is reported and
    // unloads the window.
    void subInitForm();

    // The list click: the reader of the current row into the card.
    void vsRedrInfo_Click();

    // Enter in the query box (keyAscii 13) looks the text up; a key it takes
    // is set to 0.
    void txtQuery_KeyPress(int& keyAscii);

    qint32 lRedrSearch = 0;
    // The result of the page in the tab area; the list click passes it on.
    SelectResult varResult;
    // The detail tab's reader and current card, kept until its next load;
    // its field 35 says whether a password is set ("1") or not ("0"), never
    // the password.
    SelectResult m_varRedr;

    // The tabs: row i (1 to 19) holds tab i's caption (column 0) and key
    // (column 1); row 0 stays empty.
    std::array<std::array<QString, 2>, 20> m_strTabInfo;
    // The reader id whose loan history backup is shown; every tab load that
    // runs a loader empties it.
    QString m_strBakCertId;

    // The column menu (mnuPopup, its items mnuItem, the grid it opened on
    // last m_objMenuGrid) of vsInfo and vsRedrInfo.
    ColumnMenu mnuPopup{ColumnMenuReach::AllButLast};

    // The visible tab through the print preview; a tab without data rows
    // prints nothing.
    void subPrintInfo();

    // The rows of varResult as loan history rows (tabsloans.cpp): result row
    // k into grid row intStartLine + k, which the grid must already hold,
    // with that number in column 0.
    void subShowPageLendHist(qint64 intStartLine);

    // ---- Controls ----------------------------------------------------------
    ui::CommandBar* tbStandard = nullptr;
    QComboBox* cboQuery = nullptr;
    QLineEdit* txtQuery = nullptr;
    QFrame* picInfo = nullptr;
    QLabel* imgRedr = nullptr;
    QLabel* imgDefault = nullptr;
    ui::Grid* vsRedr = nullptr;
    QFrame* picList = nullptr;
    ui::Grid* vsRedrInfo = nullptr;
    QFrame* picOtherInfo = nullptr;
    ui::TabStrip* tbsRedrInfo = nullptr;
    ui::Grid* vsInfo = nullptr;
    QFrame* fraDate = nullptr;
    QComboBox* cboLend = nullptr;
    QDateEdit* dtpFrom = nullptr;
    QLabel* lblTo = nullptr;
    QDateEdit* dtpTo = nullptr;
    QPushButton* cmdRefresh = nullptr;
    QPushButton* cmdBak = nullptr;
    // The transfer control the virtual card decoding asks its service with;
    // shared, so that a request keeps it while the window closes under it.
    std::shared_ptr<net::InetControl> inetGeneral;

    // True while the current reader has a union card (通用证).
    bool GeneralEnabled() const { return m_blnGeneral; }

protected:
    void QueryUnload(bool& cancel) override;
    void FormUnload() override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void InitReaderCardGrid();
    void InitReaderListGrid();
    void Form_Resize();
    void LayoutReaderCard();
    void cboQuery_Click();
    void tbStandard_ButtonClick(ui::CommandItem* button);
    void vsRedrInfo_MouseUp(int button, int shift, int x, int y);
    void UpdateGeneralButton();

    // Steps 3 to 8 of subInitForm for the reader of these fields (the reader
    // query's first row; empty for none), by lRedrSearch; listRedraw false
    // when the caller holds the list's drawing off for several rows.
    void showReader(const QStringList& fields, bool listRedraw = true);
    // Mode 1: a list row for each reader id of the result, pending events
    // running between rows, then the first reader shown.
    void feedReaderList(const SelectResult& varSearch);

    // ---- The tabs, the column menu and printing ------------------------------
    // The tab set, with tab 6 selected.
    void subInitTabs();
    // The header row of vsInfo for a tab key, every column shown.
    void subSetTabHeaders(const QString& key);
    // The tab strip's click: lays out and loads the selected tab, afresh on
    // every click.
    void tbsRedrInfo_Click();
    // Tab 6 "LendInfo" selected, its click run also when it was selected.
    void subSelectLendInfo();
    // vsInfo under the tab strip's client area, below fraDate on the loan
    // history tab.
    void placeInfoGrid();
    // The column menu of a grid, opened from its corner cell.
    void subShowColumnMenu(ui::Grid& grid);
    void vsInfo_MouseUp(int button, int shift, int x, int y);
    void vsInfo_BeforeSort(int col);
    // The loader of a tab key; none for a loader not built (it loads nothing).
    void runTabLoader(const QString& key);

    // The loan, loan history, overdue fine and compensation tabs, the
    // history's archive, its date filter and the strip's tooltip
    // (tabsloans.cpp).
    void subLoadLendInfo();
    void subLoadLendHistoryInfo();
    void subLoadLendHistoryBak();
    void subLoadExceedInfo();
    void subLoadLostInfo();
    void connectLoanTabs();
    void cmdRefresh_Click();
    // cmdBak and Insert on the history tab: the archive once per load.
    void subAppendLendHistoryBak();
    void tbsRedrInfo_MouseMove();
    // Counts the date filter's runs and the layouts that end one: a running
    // filter whose number is no longer the last stops.
    quint64 m_lngFilterRun = 0;

    // The card and rights tabs.
    void subLoadBaseAuth();
    void subLoadPartInfo();
    void subLoadRule();
    void subLoadCertLost();
    void subLoadCertInfo();

    // The reservation and consignment tabs (tabsroad.cpp).
    void subLoadPregInfo();
    void subLoadPregArriInfo();
    void subLoadReleInfo();
    void subLoadReleArriInfo();
    // The violation, account and other tabs (tabsaccount.cpp).
    void subLoadVoltInfo();
    void subLoadDeposit();
    void subLoadLimit();
    void subLoadClass();
    void subLoadCredit();
    void subLoadSuggest();
    // gstrSQL run into rows; false, with the header row alone, when it failed
    // (reported) or gave none.
    bool selectTabRows(SelectResult& rows);
    // The rows written with the redraw suspended and rows resizable: column
    // 0 the row number, columns 1 on the first `fields` values, then
    // finishRow(result row, grid row); a run-time error reported ends it.
    void writeTabRows(const SelectResult& rows, int fields, const std::function<void(qsizetype, int)>& finishRow);

    // ---- Filled by the reader search window --------------------------------
    // The general search (frmRedrSearch.cpp).
    void cmdRedrQuery_Click();
    // The loaded search window unloaded.
    void subUnloadRedrSearch();
    // ---- Filled by the union card and the virtual card ---------------------
    // The union card window, modal (frmRedrInfoGeneral.cpp).
    void subShowGeneralInfo();
    // A scanned virtual card code turned into a card barcode; an empty text
    // ends the look-up (frmRedrInfoGeneral.cpp).
    void subDecodeVCard(QString& text);

    QString m_strLastQuery;
    QString m_strSearchQuery;
    bool m_blnGeneral = false;
    bool m_blnClosing = false;
};

// The union card id the header card last computed (frmGeneralInfo's
// G_Cert_id): kept when a later reader has no union card, whose 通用证 is
// then disabled.
extern QString gstrGeneralInfoCertId;
