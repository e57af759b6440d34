#pragma once

// The keep days of a consignment request: the desk puts the request day, the
// longest keep period of the reader's type and a proposal in, shows the
// dialog modally, and reads back whether the worker confirmed, the keep days
// and the last valid day the dialog computed from them. The dialog only
// hides itself: the desk unloads it after a confirmed entry, and after
// 取消 it stays loaded for the next request, which sets its values again.

#include "core/form.h"

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

class frmReleKeepDay : public Form {
    Q_OBJECT

public:
    explicit frmReleKeepDay(QWidget* parent = nullptr);

    // True after 确认 with keep days within the maximum, False after 取消.
    bool m_blnOk = false;

    // 0 "委托日期：", 1 "委托保留天数：", 2 "最大保留天数：", 3 "委托截止日期："
    // (object names "lblTitle0" ... "lblTitle3").
    std::array<QLabel*, 4> lblTitle{};
    QLabel* lblBeginDate = nullptr;   // the request day "yyyy-mm-dd", set by the caller
    QLineEdit* txtKeepDay = nullptr;  // the keep days: digits only, at most six
    QLabel* lblMaxKeepDay = nullptr;  // the longest keep period, set by the caller
    QLabel* lblEndDate = nullptr;     // the request day plus the keep days
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    // No close box is shown; a close from the window system answers as 取消
    // and leaves the dialog loaded, as the desk expects it after a cancel.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Activate();
    void txtKeepDay_Change();
    void cmdOK_Click();
    void cmdCancel_Click();
};
