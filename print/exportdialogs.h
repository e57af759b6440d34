#pragma once

// The result-set export dialogs: the worker defines the exported fields
// (frmExportField), chooses the target file (frmExpAccessFile, Access only;
// frmExp2File, Access or text) and the target table (frmExpAccessTable,
// frmExpTable). Each leaves its choice in the export state of basExport
// (gtypExpCols, gintExpColCount, gstrExpMdbFile, gstrExpTable); a window
// that chooses a new desktop database or a new table also makes it. None of
// them writes rows, and no command of the program opens them yet.
//
// The table made here is named by the titles as they stand, unlike the grid
// export, which cleans them (ExpFieldName); both quote every name.

#include "core/form.h"
#include "print/frmExp2Table.h"
#include "print/gridexport.h"

#include <array>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolBar;

namespace ui {
class Grid;
}

// The source columns frmExportField offers; nothing of the program fills them.
extern std::array<ExpColumn, kExpColumnSlots> gtypSrcCols;
extern qint32 gintSrcColCount;

// "导出": the field list. One row per exported field: name, source (a
// column of gtypSrcCols or "MARC信息"), MARC display element or "自定义", and
// the CN and US subfields of a custom MARC field.
class frmExportField : public Form {
    Q_OBJECT

public:
    explicit frmExportField(QWidget* parent = nullptr);

    enum Column { ColName = 1, ColSource = 2, ColElement = 3, ColCnSubfield = 4, ColUsSubfield = 5 };

    ui::Grid* spdExp = nullptr;
    // The buttons keyed "New", "Delete", "Up", "Down" (their object names).
    QToolBar* tbStandard = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    // Runs the toolbar button of that key, as its click does.
    void tbStandard_ButtonClick(const QString& key);

private:
    void Form_Load();
    void spdExp_ComboSelChange(int row, int col);
    void cmdOK_Click();
    // Locks or unlocks a cell; a locked one shows white text.
    void SetEntryCell(int row, int col, bool locked);
    void SwapRows(int row, int other);
};

// "保存到": a new or an existing desktop database file.
class frmExpAccessFile : public Form {
    Q_OBJECT

public:
    explicit frmExpAccessFile(QWidget* parent = nullptr);

    // 0 "新建Access文件", 1 "现存Access文件".
    std::array<QRadioButton*, 2> optFile{};
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    ExportSaveDialog dlgFile;

protected:
    explicit frmExpAccessFile(const QString& objectName, QWidget* parent);
    virtual void cmdOK_Click();
    // Asks for the database file; makes it when "新建Access文件" is chosen.
    void ChooseAccessFile();
};

// "保存到": as frmExpAccessFile, or a text file (optFile(2) "文本文件"),
// whose name is only recorded.
class frmExp2File : public frmExpAccessFile {
    Q_OBJECT

public:
    explicit frmExp2File(QWidget* parent = nullptr);

    QRadioButton* optTextFile = nullptr;  // optFile(2)

protected:
    void cmdOK_Click() override;
};

// "导出到": a new table (named in txtTable) or an existing one (cboTable).
class frmExpAccessTable : public Form {
    Q_OBJECT

public:
    explicit frmExpAccessTable(QWidget* parent = nullptr);

    // 0 "新建表", 1 "现存表".
    std::array<QRadioButton*, 2> optTable{};
    QLabel* lblTable = nullptr;
    QLineEdit* txtTable = nullptr;
    QComboBox* cboTable = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    void optTable_Click(int index);
    void cmdOK_Click();
};

// "导出到": frmExp2Table's controls without the progress bar; its OK makes a
// new table and records the name, and writes no rows.
class frmExpTable : public ExpTableForm {
    Q_OBJECT

public:
    explicit frmExpTable(QWidget* parent = nullptr);

    // Load, with a failure to list the tables written to the daily log and
    // the window unloaded without a message. False then.
    bool Form_Load();

protected:
    void cmdOK_Click() override;
};

// Makes the table the result-set dialogs choose: one text field per entry of
// gtypExpCols in use, named by its title as it stands.
void CreateExpTable(const QString& table);
