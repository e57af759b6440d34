#pragma once

// The reader search window "读者通用查询" and the batch look-up of readers
// from a text file.
//
// The reader information window's general search presets idxCbo and txtCbo,
// shows the window modally and, when m_blnIfSelect is true afterwards, takes
// m_strRedrID and m_strRedrBarcode as its current reader. The window finds
// readers in six modes (optSel): field conditions (the condition grid), a
// range of card barcodes or of reader ids, a range of card expiry dates or of
// registration dates, and a text file of reader ids or card barcodes. It
// lists each reader once, with the card that sorts first (the highest state,
// then the newest issue). OK and Cancel only hide it: the next opening shows
// the mode, the conditions and the results as they were left. The opener
// unloads it to make it load afresh; gintRedrSearchLoaded is 1 while it is
// loaded.
//
// The window only reads, except for the text-file search, which has the
// server procedure LT_COMMON.GetReaderData put the ids of the readers found
// into the connection's own work table lt_tmp_table inside a transaction
// that the search begins after its dialogs and commits after its query. No
// transaction stays open while the window is shown or waits hidden.

#include "core/form.h"
#include "core/selectresult.h"
#include "platform/ui/commondialogs.h"
#include "readers/readerfile.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ui {
class Grid;
}

class frmRedrSearch : public Form {
    Q_OBJECT

public:
    explicit frmRedrSearch(QWidget* parent = nullptr);
    ~frmRedrSearch() override;

    // ---- Set by the opener before the first show -------------------------------
    // The opener's key combo: 0 card barcode, 1 reader id, 2 identity card,
    // 3 name, 4 code06; chooses the condition row that takes txtCbo.
    qint16 idxCbo = 0;
    // Preset into that row at Load; "" presets nothing.
    QString txtCbo;

    // ---- What the opener reads ---------------------------------------------------
    bool m_blnIfSelect = false;
    QString m_strRedrID;
    QString m_strRedrBarcode;
    // "0" 注销, "2" 挂失, "1" any other state of the picked row's card.
    QString m_strCertFlag;
    // Every card row of the last successful query.
    SelectResult m_varRedrInfo;
    // 0 front match, 1 full match.
    qint16 m_intQueryOption = 0;

    // ---- The import target's members (the batch look-up) -------------------------
    bool r_blnOpen = false;
    QString r_strInput;
    ui::OpenFileDialog dlgOpen;

    // ---- Routines ------------------------------------------------------------------
    // Sets up the result spread: no rows, the twelve columns, the count "0".
    void subInitSpd();
    // Builds and runs the query of the mode chosen (查询 (&Q), Enter in the
    // condition grid, the query at Load, the text-file search).
    void cmdQuery_Click();
    // The text-file search (文件选择).
    void cmdFile_Click();
    void cmdOK_Click();
    void cmdExit_Click();
    void cmdSelectAll_Click();
    void cmdResultCancel_Click();
    // A click on a result row: that row alone keeps the selection it had.
    void spdQueryResult_Click(int row);
    void optSel_Click(int index);

    // The condition rows' field pieces, rows 1 to 12 (index 0 unused).
    const QString& CondField(int row) const { return m_strCondField[static_cast<size_t>(row)]; }
    // The codes the entries of the list of row 5 or row 9 stand for, entry by
    // entry ("[不定]" excluded).
    const QStringList& ListCodes(int row) const { return row == 5 ? m_typeCodes : m_deptCodes; }

    // ---- Controls --------------------------------------------------------------------
    QGroupBox* fraSel = nullptr;
    std::array<QRadioButton*, 6> optSel{};
    QGroupBox* fraSearch = nullptr;
    QRadioButton* optFrontMatch = nullptr;
    QRadioButton* optAllMatch = nullptr;
    QLabel* lblFrom = nullptr;
    QLabel* lblTo = nullptr;
    QLineEdit* txtFrom = nullptr;
    QLineEdit* txtTo = nullptr;
    QLineEdit* txtFromDate = nullptr;
    QLineEdit* txtToDate = nullptr;
    QGroupBox* fraSelOut = nullptr;
    std::array<QRadioButton*, 2> optOut{};
    QPushButton* cmdFile = nullptr;
    ui::Grid* spdRedrQuery = nullptr;
    QPushButton* cmdQuery = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblQueryResult = nullptr;
    ui::Grid* spdQueryResult = nullptr;
    QPushButton* cmdSelectAll = nullptr;
    QPushButton* cmdResultCancel = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdExit = nullptr;

protected:
    void QueryUnload(bool& cancel) override;
    void FormUnload() override;

private:
    void buildControls();
    void Form_Load();
    void subInitConditions();
    void fillLists();
    void subSetResultButtons(bool enabled);
    // 0, -1 after a run-time error; 1 when the result was empty.
    qint16 subShowResult(const SelectResult& result);
    // The query of a condition, range or date mode, listed as it is read: the
    // first screenful at once, the rest batch by batch behind it with the
    // progress window, whose Cancel keeps the readers listed.
    void listQueryInBatches(const QString& sql);
    // Adds the readers of rows (a result or a batch of one, in the query's
    // order) at the end of the spread, each once: a row of the reader listed
    // last (lastCertId, kept from batch to batch) is passed over.
    void appendReaderRows(const SelectResult& rows, QString& lastCertId);
    // The statement of the mode chosen, or empty after a refusal (shown).
    QString buildQuery();
    // Trims the condition rows from row 1 down until one holds text; true
    // when one does.
    bool someConditionHeld();
    void trimAndUpperConditions();
    void spdRedrQuery_KeyDown(int* keyCode);

    // The mode chosen (optSel).
    int m_mode = 0;
    std::array<QString, 13> m_strCondField;
    QStringList m_typeCodes;
    QStringList m_deptCodes;
};

// The batches a condition search reads: the first (a screenful) and the
// rest. Tests make them small so that a few readers make a long read.
struct ReaderSearchBatches {
    int first = 100;
    int rest = 10000;
};
ReaderSearchBatches& ReaderSearchBatchSize();

// The window whose members the batch look-up uses (gintRedrSearchLoaded,
// 1 while the window is loaded, is in readerlookup.h).
extern QPointer<frmRedrSearch> gfrmImportTarget;

// The reader search window the general search shows: the loaded one, else a
// new one owned by owner (it loads at its first show).
frmRedrSearch& RedrSearchForm(QWidget* owner);

// The import format dialog "数据导入格式选择": one value a line, or values
// split at a delimiter. It answers through the import target's r_blnOpen and
// r_strInput only.
class frmDataType : public Form {
    Q_OBJECT

public:
    explicit frmDataType(QWidget* parent = nullptr);
    ~frmDataType() override;

    void optSelect_Click(int index);
    void cmdOk_Click();
    void cmdCancel_Click();

    QGroupBox* fraBack = nullptr;
    std::array<QRadioButton*, 2> optSelect{};
    QLineEdit* txtInput = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    void Form_Load();
};

// The batch look-up on gfrmImportTarget: the format, the file, its values
// (ReadReaderFile), one server call for each batch of them, then search, the
// caller's query of the work table, in the same transaction, which begins
// only with the first batch and is committed after search. A cancelled
// dialog, an empty delimiter, a cancelled file choice or a file that cannot
// be read (said in a box) runs search on the empty work table without a
// transaction. The texts of the file that no reader id or card barcode can
// be are passed over, and their number said in a box at the end.
void FindReadersFromFile(const std::function<void()>& search);

// One call of LT_COMMON.GetReaderData with a condition per value: 0, or -1
// after a failure it reported, and for no values (nothing run).
qint16 CallGetReaderData(const QString& selectText, const QStringList& values, const QString& prefix);

// The reader select text and the two condition prefixes the look-up sends.
QString ReaderFileSelectText();
QString ReaderFileCondition(const QString& prefix, const QString& value);
// The search's condition on the readers the look-up put in the work table.
QString ReaderFileSearchCondition();
inline constexpr char16_t kBarcodePrefix[] = u" READER_CERT.redr_cert_id = ";
inline constexpr char16_t kCertIdPrefix[] = u" READER.cert_id = ";
