#pragma once

// The two keep-days editors, both captioned "修改": frmApplyEdit for the keep
// days of a consignment request (the request queue manager) and frmFindEdit
// for those of an arrived copy waiting for pick-up (the arrival manager).
// They are one dialog with other captions. The calling window hands its
// values over through its own public members (KeepDayHandover) and reads the
// answer in gblnDlgOk: true only after an accepted 确定/确认, when the
// members hold the new keep days and end date. The editors touch no
// database; the caller writes the result.

#include "core/form.h"

#include <QString>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

// The members a manager shows its keep-days editor and reads back from it.
struct KeepDayHandover {
    // The day the keep days count from; only its first ten characters
    // ("yyyy-mm-dd") are read, so a request's date and time will do.
    QString m_strBeginDate;
    // In: the current keep days. Back after OK: the box's text as typed.
    QString m_strKeepDay;
    // In: the stored end date (first ten characters shown). Back after OK:
    // the new end date "yyyy-mm-dd".
    QString m_strEndDate;
};

class KeepDayEditor : public Form {
    Q_OBJECT

public:
    // 0 beside the begin date, 1 beside the new keep days, 2 beside the old
    // keep days, 3 beside the end date (object names "lblTitle0" ... "lblTitle3").
    std::array<QLabel*, 4> lblTitle{};
    QLabel* lblBeginDate = nullptr;
    QLabel* lblOldKeepDay = nullptr;
    QLineEdit* txtNewKeepDay = nullptr;  // six digit places, nothing else
    QLabel* lblEndDate = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    // What tells the two editors apart.
    struct Design {
        const char* objectName;
        std::array<const char16_t*, 4> titles;
        const char16_t* okCaption;
        int widthTwips;
        int heightTwips;
        bool endDateWraps;
    };

protected:
    // Loads the dialog from the caller's members: the caller keeps them
    // until the dialog unloads.
    KeepDayEditor(KeepDayHandover& caller, const Design& design, QWidget* parent);

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Form_Activate();
    void txtNewKeepDay_Change();
    void cmdOK_Click();
    void cmdCancel_Click();

    KeepDayHandover& m_caller;
};

// The keep days of a consignment request, counted from the request date.
class frmApplyEdit : public KeepDayEditor {
    Q_OBJECT

public:
    explicit frmApplyEdit(KeepDayHandover& caller, QWidget* parent = nullptr);
};

// The keep days of an arrived copy, counted from its arrival date.
class frmFindEdit : public KeepDayEditor {
    Q_OBJECT

public:
    explicit frmFindEdit(KeepDayHandover& caller, QWidget* parent = nullptr);
};
