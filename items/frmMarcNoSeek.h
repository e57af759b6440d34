#pragma once

// The MARC index search dialog "图书检索" of the item information window:
// up to five condition rows, each a search path, a match operator and a
// value, combined with AND into one select of record numbers over the MARC
// index (marc_idx), the copy register (indi_acct) and the call numbers
// (call_no_lst). The window opens it modally (frmBookInfo::cmdBookSeek_Click)
// and takes varBookLst over when the search found titles (yesSel -1).
//
// A search hides the dialog and leaves it loaded (gintMarcNoSeekLoaded 1);
// the next opening unloads it first, so that every opening starts afresh.
// Cancel, Escape and the close box unload it.
//
// Below the visible area lie a hit list of its own (spdBookLst) and its OK
// button; every search closes the dialog, so the worker never reaches them.

#include "core/form.h"
#include "core/selectresult.h"

#include <QComboBox>
#include <QPointer>
#include <QString>

#include <array>

class QLabel;
class QPushButton;
class frmBookInfo;

namespace ui {
class Grid;
}

// A match operator: its caption in the operator lists and its comparison.
struct SeekOperator {
    QString Caption;
    QString SqlOp;
};
// "前方匹配" / " Like ", "任意匹配" / " Like ", "完全匹配" / " = "; filled
// at every load of the dialog.
extern std::array<SeekOperator, 3> gSeekOperator;

// 1 from the dialog's load to its unload.
extern qint16 gintMarcNoSeekLoaded;

// A drop-down list that can be locked: it shows its choice as usual but
// the worker cannot change it.
class LockableComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    bool Locked() const { return m_locked; }
    void SetLocked(bool locked) { m_locked = locked; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool m_locked = false;
};

class frmMarcNoSeek : public Form {
    Q_OBJECT

public:
    static constexpr int kRows = 5;

    // Loads the dialog over the window that opens it (its owner), reading
    // that window's quick-search box; an automatic search left asked for by
    // a reader look-up (gintAutoSeek) runs here.
    explicit frmMarcNoSeek(frmBookInfo* owner);
    ~frmMarcNoSeek() override;

    // Builds and runs the search of the five rows: 0 (also without hits),
    // or -1 after "EBM003" (no row has a value) or a failed select.
    qint16 intBookSeek();

    void cmdSearch_Click();
    void cmdCancel_Click();
    void cmdOK_Click();
    // Fills the ten hit-list rows from intStartLine on that are not filled
    // yet.
    void subShowPage(int intStartLine);

    // The result of the last search: one field, marc_rec_no.
    SelectResult varBookLst;

    std::array<LockableComboBox*, kRows> cboIndex = {};
    std::array<LockableComboBox*, kRows> cboOperator = {};
    std::array<ui::Grid*, kRows> txtValue = {};
    QPushButton* cmdSearch = nullptr;
    QPushButton* cmdCancel = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblRecNum = nullptr;
    ui::Grid* spdBookLst = nullptr;
    QPushButton* cmdOK = nullptr;

protected:
    void FormUnload() override;
    void changeEvent(QEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    void cboIndex_Click(int index);
    void StartValueEdit(int index);
    void txtValue_ChangeEdit(int index);
    void txtValue_KeyPressEdit(int index, int& keyAscii);
    // The value box's text with what is being typed in it.
    QString ValueText(int index);
    void SetValueText(int index, const QString& text);
    QString RowPathCode(int index) const;

    QPointer<frmBookInfo> m_owner;
};

// The dialog loaded now, if any.
frmMarcNoSeek* LoadedMarcNoSeek();
