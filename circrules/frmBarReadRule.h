#pragma once

// The editor of the reader barcode reading rule: switches the rule on or
// off, chooses its mode and edits the segments of the position mode. OK
// stores the switches and the segment file and loads the rule anew, so the
// next scanned reader code already uses it; 退出 closes without saving.
// Modeless and owned by the main window, which shows it with show().

#include "core/form.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class frmBarReadRule : public Form {
    Q_OBJECT

public:
    // Builds the window and fills it from the rule in memory.
    explicit frmBarReadRule(QWidget* parent = nullptr);

    QGroupBox* fraType = nullptr;
    QCheckBox* chkBarReadRule = nullptr;
    // 0 position mode, 1 separator mode (object names "optType0", "optType1").
    std::array<QRadioButton*, 2> optType{};
    // 0 start, 1 length, 2 the list's column header ("lblTitle0" ...).
    std::array<QLabel*, 3> lblTitle{};
    QLineEdit* txtStart = nullptr;
    QLineEdit* txtLength = nullptr;
    QPushButton* cmdNew = nullptr;
    QPushButton* cmdDelete = nullptr;
    // One line per segment in the order they are joined: number "00" in
    // columns 1-2, the start from column 11 in a field 14 wide, the length
    // from column 25.
    QListWidget* lstContent = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    void Form_Load();
    void cmdNew_Click();
    void cmdDelete_Click();
    void cmdOk_Click();
    void cmdCancel_Click();
};
