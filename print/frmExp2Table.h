#pragma once

// The table windows of the exports, "导出到": the worker names a new table of
// the desktop database gstrExpMdbFile or picks one of its tables.
//
// ExpTableForm holds what both share: the frame with "现有表" (optTable(1))
// and "新建表" (optTable(0)), the name box, the two-column list of tables,
// the load (which lists the file's tables when mode is not 0) and the option,
// list and name-box handlers. Its two windows differ in their OK:
//   - frmExp2Table (the grid export) creates the table when new and writes
//     the grid's rows into it, all in one transaction: a failure leaves the
//     file as it was, neither a new table nor some of the rows;
//   - frmExpTable (the result-set dialogs) only creates a new table and
//     records the name.
//
// The members are set before Load, which reads them; Load raises a run-time
// error when the file's tables cannot be listed, and the caller then unloads
// the window.

#include "core/form.h"

#include <QPointer>

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace ui {
class Grid;
}

class ExpTableForm : public Form {
    Q_OBJECT

public:
    // 0: the file was just made and holds no tables; else it existed and its
    // tables are listed.
    qint16 mode = 0;

    // Reads mode and lists the tables. Raises when the file cannot be read.
    void Load();

    QGroupBox* fraTable = nullptr;
    // 0 "新建表", 1 "现有表".
    std::array<QRadioButton*, 2> optTable{};
    QLabel* lblTable = nullptr;
    QLineEdit* txtTable = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QListWidget* lstTable = nullptr;

protected:
    // newTableHeight: the window's height in twips while "新建表" is chosen.
    ExpTableForm(const QString& objectName, int newTableHeight, QWidget* parent);

    // The name box's text without blanks around it, upper case.
    QString ChosenTableName() const;
    // The table as the file names it: the listed name for an existing table
    // (the engine matches only ASCII letters without regard to case), the
    // upper-case name for a new one.
    QString TargetTable() const;
    bool NewTableChosen() const;

    void SetHeightTwips(int twips);
    virtual void cmdOK_Click() = 0;

private:
    void optTable_Click(int index);
    void lstTable_Click(const QListWidgetItem* item);
    void txtTable_Change();
    void cmdCancel_Click();

    int m_newTableHeight;
};

class frmExp2Table : public ExpTableForm {
    Q_OBJECT

public:
    explicit frmExp2Table(QWidget* parent = nullptr);

    // The grid being exported and its first data row; set before Load.
    QPointer<ui::Grid> vsfExp;
    qint16 iRowStart = 2;

    QProgressBar* prgExp = nullptr;

    // A text that is not empty and consists only of "./0123456789". Kept from
    // the window it stands for; nothing calls it.
    static bool IsNumberText(const QString& text);

protected:
    void cmdOK_Click() override;
    void QueryUnload(bool& cancel) override;

private:
    // The rows are being written: the window does not close under them.
    bool m_writing = false;
};
