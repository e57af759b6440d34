#pragma once

// Which circulation rule applies to the reader loaded at the consignment
// desk (gstrCurCertId), at the workstation's location, for a circulation
// type the worker picks, and that rule's settings. The reader's type and the
// location are shown locked; the circulation type is the worker's only
// choice, and 检索 looks the rule up in the tables loaded at login with the
// same search lending uses (FindCircRuleIndex), so that the rule named is
// the one lending applies. The dialog changes nothing; 返回 closes it.

#include "core/form.h"
#include "core/selectresult.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class frmRedrRule : public Form {
    Q_OBJECT

public:
    explicit frmRedrRule(QWidget* parent = nullptr);

    QComboBox* cmbRedrType = nullptr;  // locked: the reader's type
    QComboBox* cmbLocation = nullptr;  // locked: the workstation's location
    QListWidget* lstBookType = nullptr;
    QPushButton* cmdSearch = nullptr;
    QPushButton* cmdExit = nullptr;

    // "基  本", "催  还", "续  借", "过期罚款", "预  约".
    std::array<QGroupBox*, 5> fraRule{};
    // txtField(i) shows column i of the rule's row in gvarCircRule; (2), (6),
    // (7) and (24) to (29) are not shown (the time unit's label is).
    std::array<QLineEdit*, 32> txtField{};
    QCheckBox* chkRenew = nullptr;
    QCheckBox* chkPreg = nullptr;

    // The reader shown and the reader's type code, as loaded.
    QString m_strCertId;
    QString m_strRedrType;
    // Code and name of the reader types, the locations and the circulation
    // types; row i of each is entry i of its list.
    SelectResult m_varRedrType;
    SelectResult m_varLocation;
    SelectResult m_varCircType;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void cmdSearch_Click();
    void ShowCircRule(const SelectResult& rules, qint16 index);
    void ClearCircRule();
};
