#pragma once

// The filter panel "查询条件" of the two operation-log windows: the log
// search (frmLogSearch) and the log statistics (frmLogStat). One panel with
// a mode for the places where the two windows differ:
//   - the search window adds the MARC number, property number, reader id and
//     the three transaction-content boxes, whose captions and state follow
//     the chosen log type; the statistics window has none of them, and a
//     choice of log type changes nothing else in its panel;
//   - the search window shows a worker's name trimmed on both sides and
//     takes the worker code back at the first run of three blanks; the
//     statistics window shows the name as the select gives it (leading
//     blanks kept) and cuts at four blanks;
//   - the controls stand at the places each window gives them.
//
// A choice made in code raises the same reaction as the worker's choice, and
// exactly once: the load chain rests on it (the business type's preselection
// loads the log types, whose entry 0 sets the transaction-content boxes).
// Qt's list selects its first entry by itself when items are added to an
// empty list and raises nothing when the entry already chosen is chosen
// again, so the panel fills and selects with the list's signals blocked and
// runs the reaction itself; the worker's choices arrive through activated().

#include <QGroupBox>
#include <QString>

#include <array>
#include <functional>

class QComboBox;
class QDate;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace logstat {

enum class LogPanelMode {
    Search,      // frmLogSearch
    Statistics,  // frmLogStat
};

// The entries of cboType in their fixed order; 统计 is code 7 and 系统
// code 6, so the entry numbers do not follow the codes after 期刊.
inline constexpr int kBizTypeEntries = 8;

// "采访" gives "1" ... "统计" "7", "系统" "6"; any other text "0".
QString BizTypeCode(const QString& name);
// The business type's name from the first character of a log type; "" for a
// character that names none, or an empty text.
QString BizTypeName(const QString& logType);
// The entry of cboType that the first character of a log head preselects.
int BizTypeEntryOfHead(const QString& logHead);

// A worker's item: the code trimmed and filled to four characters, four
// blanks, the name (trimmed on both sides when nameTrimmed).
QString WorkerItemText(const QString& code, const QString& name, bool nameTrimmed);

class LogFilterPanel : public QGroupBox {
    Q_OBJECT

public:
    // logHead: the window's m_strLogHead, read when the panel loads.
    // trap: runs the reactions to the worker's choices under the window's
    // handler trap.
    LogFilterPanel(LogPanelMode mode, const QString& logHead,
                   std::function<void(const std::function<void()>&)> trap, QWidget* parent);

    LogPanelMode Mode() const { return m_mode; }

    // ---- Controls ------------------------------------------------------------
    std::array<QDateEdit*, 2> DTPicker1{};  // 0 起始日期, 1 截止日期
    QComboBox* cboWkr = nullptr;
    QComboBox* cboCpt = nullptr;
    QComboBox* cboType = nullptr;
    QComboBox* cboTypeDetail = nullptr;
    // The search window's only; null in the statistics window.
    QLineEdit* txtMarc = nullptr;
    QLineEdit* txtPropNo = nullptr;
    QLineEdit* txtCertId = nullptr;
    std::array<QLineEdit*, 3> txtData{};
    std::array<QLabel*, 3> lblData{};

    // The panel's size as laid out, in twips.
    int DesignWidth() const;
    int DesignHeight() const;

    // ---- Loading -------------------------------------------------------------
    // The window's load of the panel: both dates to the day given, then
    // LoadBizTypes, LoadLogWorkers, LoadComputers. A failed loader is
    // reported once and the next one runs.
    void LoadPanel(const QDate& today);

    void LoadBizTypes();
    void LoadLogTypes();
    void LoadLogTypesByBiz(const QString& code);
    // Search window only: captions and the named transaction-content boxes.
    void LoadDataNames(const QString& code);
    void LoadLogWorkers();
    void LoadComputers();

    // A choice made in code, with the reaction a worker's choice has.
    void ChooseBizType(int entry);
    void ChooseLogType(int entry);

    // ---- What the choices stand for ------------------------------------------
    // "yyyy-mm-dd" of a date picker.
    QString DateText(int picker) const;
    // The business type's code; empty at entry 0.
    QString ChosenBizType() const;
    // The log type's code; empty at entry 0.
    QString ChosenLogType() const;
    // The worker's code; empty at entry 0 or with nothing in the list.
    QString ChosenWorker() const;
    // The computer's name as listed; empty at entry 0.
    QString ChosenComputer() const;

    // The default captions of the transaction-content boxes.
    static QString DefaultDataCaption(int k);

private:
    void buildControls();
    // Runs the log-type select in gstrSQL into cboTypeDetail.
    void fillLogTypes();
    void onBizTypeChosen();
    void onLogTypeChosen();
    void closeDataBoxes();
    void openDataBox(int k);

    const LogPanelMode m_mode;
    const QString& m_logHead;
    std::function<void(const std::function<void()>&)> m_trap;
};

}  // namespace logstat
