#pragma once

// The payment-method picker "请选择罚款方式": cash, card or a deduction from
// the reader's prepayment, answered in m_sel (the deposit account's payment
// types 0, 1 and 2; -1 for none). A caller loads it, shows it modally and
// reads m_sel once it has hidden itself; the window only hides, so shown
// again without being unloaded it keeps its last choice. Nothing in the
// client opens it: the fine dialog has the same choice in its own list.

#include "core/form.h"

#include <array>

class QGroupBox;
class QPushButton;
class QRadioButton;

class frmSelPay : public Form {
    Q_OBJECT

public:
    explicit frmSelPay(QWidget* parent = nullptr);

    qint16 m_sel = -1;

    QGroupBox* fraPay = nullptr;
    std::array<QRadioButton*, 3> optPay{};
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdExit = nullptr;

protected:
    // No close box is shown; a close from the window system answers as 取消.
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void optPay_Click();
    void cmdOk_Click();
    void cmdExit_Click();
};
