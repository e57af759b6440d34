#pragma once

// The workstation's per-user options. Of its four settings only one is shown:
// whether the check digit of book barcodes is ignored. Each control opens
// showing its switch as the desks read the process-wide value; OK writes the
// values back both to those values, which the desks read at each use, and to
// the per-user settings, so the change holds at once and after a restart. A
// switch whose control the worker left as shown keeps the value it had, even
// one written by hand that no control can show (3, -1, "1x"); one the worker
// changed becomes 1 or 0. Cancel changes nothing. Modeless, owned by the main
// window.

#include "core/form.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTabWidget;

class frmOption : public Form {
    Q_OBJECT

public:
    explicit frmOption(QWidget* parent = nullptr);

    QTabWidget* sstOption = nullptr;
    // "图书条码忽略校验位", the one option shown.
    QCheckBox* chkSdsd = nullptr;
    // 0 "基本设置" with the fine switches, 1 "还书清屏" with the return-screen
    // choice; both stay hidden (object names "fraOption0", "fraOption1").
    std::array<QGroupBox*, 2> fraOption{};
    QCheckBox* chkFineLend = nullptr;
    QCheckBox* chkFineReturn = nullptr;
    // 0 "切换不同读者时清屏", 1 "不清屏" ("optReturnClear0", "optReturnClear1").
    std::array<QRadioButton*, 2> optReturnClear{};
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    // What each control showed at opening.
    struct Shown {
        bool fineLend = false;
        bool fineReturn = false;
        bool returnClear = false;
        bool sdsd = false;
    };

    void Form_Load();
    void cmdOK_Click();

    Shown m_shown;
};

// A scanned book barcode without its check digit when the option is on
// (CheckDigitCut): blanks at its end are dropped first, so that
// a scanner's trailing blank does not stand in for the check digit; an empty
// text stays empty. With the option off the text comes back unchanged.
// Callers pass the box's text as typed or scanned and trim and upper-case
// the result afterwards.
QString ZI4_CutCheckDigit(const QString& text);
