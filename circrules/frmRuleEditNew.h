#pragma once

// The circulation rule editor: creates, changes or copies one row of
// circ_rule and saves it through the server procedure LT_circ_rule. The
// opener sets intDealType and strRuleNo and then shows the window; the
// window loads when it is first shown.
//
// Saving does not refresh gvarCircRule: the desks keep the rules they read at
// login until the next one.

#include "circrules/circrulestore.h"
#include "core/form.h"

#include <QString>

#include <array>

class QCheckBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class frmRuleEditNew : public Form {
    Q_OBJECT

public:
    // The kinds of work the opener asks for.
    static constexpr qint16 DealNew = 0;
    static constexpr qint16 DealChange = 1;
    static constexpr qint16 DealCopy = 2;

    explicit frmRuleEditNew(QWidget* parent = nullptr);

    // Set before the window loads: the kind of work, and the code of the rule
    // to change or copy.
    qint16 intDealType = DealNew;
    QString strRuleNo;

    // Loads the window: caption, the rule's values, the help texts. Runs by
    // itself when the window is first shown; a second call does nothing. A
    // failure is reported; false when it made the window unload.
    bool Load();

    // One box per rule column 0 to 30, by column number (2, 6, 7 and 26 to 29
    // are hidden); none for 31 to 36. The labels of the visible boxes.
    std::array<QLineEdit*, 37> txtField{};
    std::array<QLabel*, 37> lblField{};
    QCheckBox* chkEnabled = nullptr;  // column 32, the rule is in use
    QCheckBox* chkRead = nullptr;     // a copy-lending rule, code "COPY..."
    QCheckBox* chkRenew = nullptr;    // column 7
    QCheckBox* chkPreg = nullptr;     // column 6
    std::array<QGroupBox*, 6> fraRule{};
    QGroupBox* fraTimeUnit = nullptr;
    std::array<QRadioButton*, 2> optTimeUnit{};  // column 2: hours, days
    QGroupBox* fraRenewDay = nullptr;
    std::array<QRadioButton*, 2> optRenewDay{};  // column 31: from the renewal day, from the due date
    QGroupBox* fraHelp = nullptr;
    std::array<QLabel*, 2> lblHelp{};  // title, text
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void openRule();
    void loadRuleFields();
    void readHelpTexts();
    void showHelp(int field);
    void leaveField(int field);
    bool keyRefused(int field, const QKeyEvent& key);
    void save();
    RuleSave saveRule(const QString& code);
    int fieldOf(const QObject* object) const;

    bool m_loaded = false;
    bool m_helpShown = false;
    QWidget* m_focused = nullptr;
    std::array<QString, 51> m_help;
};
