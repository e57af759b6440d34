/*
 * Backs the result-set export dialogs with the shared export state. frmExportField edits one grid
 * row per exported field, seeded from gtypSrcCols, and on OK rewrites gtypExpCols and
 * gintExpColCount. frmExpAccessFile and frmExp2File ask for a file and record it in
 * gstrExpMdbFile. frmExpAccessTable and frmExpTable pick or make a table in that file and record
 * it in gstrExpTable. The table windows open gstrExpMdbFile and CreateExpTable reads gtypExpCols,
 * so the fields and the file are chosen before the table. A database call that throws is shown
 * through showCurrentError, and the window then unloads as it does after success.
 */
#include "print/exportdialogs.h"

#include "core/config.h"
#include "core/lasterror.h"
#include "core/logfile.h"
#include "core/messages.h"
#include "marc/marcpara.h"
#include "platform/db/desktopdb.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/runtime/strings.h"
#include "platform/ui/grid.h"
#include "platform/ui/screen.h"
#include "platform/ui/twips.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

#include <algorithm>

// Only the first gintSrcColCount entries are read, and never past kExpColumnSlots; entry i is
// offered as source combo index i + 1.
std::array<ExpColumn, kExpColumnSlots> gtypSrcCols;
qint32 gintSrcColCount = 0;

namespace {

// The fore colours SetEntryCell gives: white text on a locked cell, black on one that takes input.
constexpr qint32 kWhite = 0xFFFFFF;
constexpr qint32 kBlack = 0x000000;
constexpr int kFieldColumns = 5;
// The height of frmExpTable while "新建表" is chosen.
constexpr int kExpTableNewHeight = 1600;

// The default button is both the dialog's default and auto-default; the others get neither, so
// Enter still runs the default one while they have focus.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, bool isDefault)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setDefault(isDefault);
    button->setAutoDefault(isDefault);
    return button;
}

QRadioButton* makeOption(QWidget* parent, const QString& name, const QString& caption)
{
    auto* option = new QRadioButton(caption, parent);
    option->setObjectName(name);
    return option;
}

// CustomizeWindowHint drops the standard decorations, so the title, system menu and close button
// listed here are the only ones: no minimize or maximize button.
constexpr Qt::WindowFlags kFixedDialog = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// The error in flight shown as its text, whose first character decides the
// box; the pointer goes back to the default.
void showCurrentError()
{
    LIB_SetErrFromCurrentException();
    QString description = Err.Description;
    if (description.isEmpty())
        description = RuntimeError::standardText(Err.Number);
    Err.Clear();
    Screen.SetMousePointer(vbDefault);
    LIB_ShowMsg(description, 0);
}

// One row of the field list, as Up and Down carry it.
struct FieldRow {
    QString name;
    int source = 0;
    int element = 0;
    bool elementLocked = false;
    QString cnSubfield;
    bool cnLocked = false;
    QString usSubfield;
    bool usLocked = false;
};

}  // namespace

// Field names come from gtypExpCols[0] to gtypExpCols[gintExpColCount - 1], in that order. If
// CreateTextTable throws, the hourglass stays, and the callers' showCurrentError puts the default
// pointer back.
void CreateExpTable(const QString& table)
{
    QStringList fields;
    for (qint32 i = 0; i < gintExpColCount; ++i)
        fields << gtypExpCols[static_cast<std::size_t>(i)].Title;
    db::DesktopDatabase database(gstrExpMdbFile);
    Screen.SetMousePointer(vbHourglass);
    database.CreateTextTable(table, fields);
    Screen.SetMousePointer(vbDefault);
}

// ---- frmExportField ----------------------------------------------------------

frmExportField::frmExportField(QWidget* parent) : Form(parent, kFixedDialog)
{
    setObjectName(QStringLiteral("frmExportField"));
    setWindowTitle(QStringLiteral("导出"));

    tbStandard = new QToolBar(this);
    tbStandard->setObjectName(QStringLiteral("tbStandard"));
    const std::pair<const char*, QString> buttons[] = {
        {"New", QStringLiteral("新增")},
        {"Delete", QStringLiteral("删除")},
        {"Up", QStringLiteral("上移")},
        {"Down", QStringLiteral("下移")},
    };
    for (const auto& [key, caption] : buttons) {
        QAction* action = tbStandard->addAction(caption);
        action->setObjectName(QString::fromLatin1(key));
        const QString name = QString::fromLatin1(key);
        // The key is captured by value, so each action passes its own name into the same method
        // that tbStandard_ButtonClick exposes.
        On(action, &QAction::triggered, [this, name] { tbStandard_ButtonClick(name); });
    }
    tbStandard->setGeometry(ui::TwipsRect(0, 0, 7200, 420));

    spdExp = new ui::Grid(ui::GridKind::Spread, this);
    spdExp->setObjectName(QStringLiteral("spdExp"));
    spdExp->setGeometry(ui::TwipsRect(90, 480, 7020, 3600));

    cmdOK = makeButton(this, "cmdOK", QStringLiteral("确定(&O)"), true);
    cmdOK->setGeometry(ui::TwipsRect(4860, 4200, 1050, 360));
    cmdCancel = makeButton(this, "cmdCancel", QStringLiteral("取消(&C)"), false);
    cmdCancel->setGeometry(ui::TwipsRect(6060, 4200, 1050, 360));
    SetCancelButton(cmdCancel);
    setFixedSize(ui::TwipsSize(7200, 4700));

    On(spdExp, &ui::Grid::ComboSelChange, [this](int row, int col) { spdExp_ComboSelChange(row, col); });
    On(cmdOK, &QPushButton::clicked, [this] { cmdOK_Click(); });
    On(cmdCancel, &QPushButton::clicked, [this] { LIB_UnloadForm(this); });

    // Runs once here, after every control exists, since it fills spdExp.
    Trap([this] { Form_Load(); });
}

void frmExportField::Form_Load()
{
    spdExp->SetRedraw(false);
    spdExp->SetMaxCols(kFieldColumns);
    // The row count is the source column count clamped to 0..kExpColumnSlots, so a negative or
    // oversized count cannot index past gtypSrcCols below.
    spdExp->SetMaxRows(std::clamp(gintSrcColCount, 0, kExpColumnSlots));
    spdExp->SetTextMatrix(0, ColName, QStringLiteral("字段名"));
    spdExp->SetTextMatrix(0, ColSource, QStringLiteral("来源"));
    spdExp->SetTextMatrix(0, ColElement, QStringLiteral("MARC元素"));
    spdExp->SetTextMatrix(0, ColCnSubfield, QStringLiteral("CN子字段"));
    spdExp->SetTextMatrix(0, ColUsSubfield, QStringLiteral("US子字段"));

    // The source list puts "MARC信息" at index 0 and source column i at index i + 1, so index 3 is
    // gtypSrcCols[2]. cmdOK_Click undoes the offset with source - 1.
    QString sources = QStringLiteral("MARC信息\t");
    for (qint32 i = 0; i < gintSrcColCount && i < kExpColumnSlots; ++i)
        sources += gtypSrcCols[static_cast<std::size_t>(i)].Title + QLatin1Char('\t');
    spdExp->SetCellTypeComboBox(-1, ColSource, sources);

    // The element list puts "自定义" at index 0, then the CN display groups that have a name, in
    // order. Unnamed groups are skipped, so an index counts named groups only.
    QString elements = QStringLiteral("自定义\t");
    const std::vector<MarcParaRow>& cnElements = gMarcShowPara[0];
    for (int row = 0; row < gintMarcParaRows && row < static_cast<int>(cnElements.size()); ++row) {
        if (!cnElements[static_cast<std::size_t>(row)].GrpName.isEmpty())
            elements += cnElements[static_cast<std::size_t>(row)].GrpName + QLatin1Char('\t');
    }
    spdExp->SetCellTypeComboBox(-1, ColElement, elements);

    // Each row starts on its own source column: the MARC cells do not apply.
    for (int row = 1; row <= spdExp->MaxRows(); ++row) {
        spdExp->SetTextMatrix(row, ColName, gtypSrcCols[static_cast<std::size_t>(row - 1)].Title);
        // Row r takes index r, which is gtypSrcCols[r - 1], the column whose title it was just
        // given.
        spdExp->SetComboIndex(row, ColSource, row);
        spdExp->SetComboIndex(row, ColElement, 0);
        for (int col = ColElement; col <= ColUsSubfield; ++col)
            SetEntryCell(row, col, true);
    }
    spdExp->SetRedraw(true);
}

void frmExportField::SetEntryCell(int row, int col, bool locked)
{
    spdExp->SetLocked(row, col, locked);
    spdExp->SetCellForeColor(row, col, locked ? kWhite : kBlack);
}

void frmExportField::spdExp_ComboSelChange(int row, int col)
{
    if (row < 1)
        return;
    if (col == ColSource) {
        // A source column was picked: the MARC element and both subfields do not apply, so they
        // are locked.
        if (spdExp->ComboIndex(row, ColSource) > 0) {
            for (int cell = ColElement; cell <= ColUsSubfield; ++cell)
                SetEntryCell(row, cell, true);
            return;
        }
        // "MARC信息" was picked: the element opens, and the subfields open only while the element is
        // "自定义" (index 0) or none is chosen.
        SetEntryCell(row, ColElement, false);
        if (spdExp->ComboIndex(row, ColElement) <= 0) {
            SetEntryCell(row, ColCnSubfield, false);
            SetEntryCell(row, ColUsSubfield, false);
        }
    } else if (col == ColElement) {
        // A named element fixes the field, so the subfields lock; "自定义" unlocks them for typing.
        const bool element = spdExp->ComboIndex(row, ColElement) > 0;
        SetEntryCell(row, ColCnSubfield, element);
        SetEntryCell(row, ColUsSubfield, element);
    }
}

void frmExportField::tbStandard_ButtonClick(const QString& key)
{
    const int rows = spdExp->MaxRows();
    const int current = spdExp->ActiveRow();
    if (key == QLatin1String("New")) {
        // The export state holds 51 fields; a row more could not be kept.
        if (rows >= kExpColumnSlots)
            return;
        // The new row goes at the active row, or after the last one when no row is active. With 5
        // rows and row 3 active it is row 3; with none active it is row 6.
        const int row = current >= 1 && current <= rows ? current : rows + 1;
        spdExp->SetMaxRows(rows + 1);
        spdExp->InsertRows(row, 1);
        // A new row starts as a custom MARC field ("MARC信息" and "自定义"), so all its MARC cells
        // open, as spdExp_ComboSelChange would leave them.
        spdExp->SetComboIndex(row, ColSource, 0);
        spdExp->SetComboIndex(row, ColElement, 0);
        for (int col = ColElement; col <= ColUsSubfield; ++col)
            SetEntryCell(row, col, false);
        spdExp->SetActiveCell(row, ColName);
    } else if (key == QLatin1String("Delete")) {
        // Nothing happens unless a data row is active; the grid then shrinks by one.
        if (rows > 0 && current >= 1 && current <= rows) {
            spdExp->DeleteRows(current, 1);
            spdExp->SetMaxRows(rows - 1);
        }
    } else if (key == QLatin1String("Up")) {
        // Up needs a row above the active one, and Down one below it. The active cell follows the
        // moved row, in column 1 at least, so it never lands on the header column.
        if (current > 1 && current <= rows) {
            SwapRows(current, current - 1);
            spdExp->SetActiveCell(current - 1, std::max(spdExp->ActiveCol(), 1));
        }
    } else if (key == QLatin1String("Down")) {
        if (current >= 1 && current < rows) {
            SwapRows(current, current + 1);
            spdExp->SetActiveCell(current + 1, std::max(spdExp->ActiveCol(), 1));
        }
    }
}

void frmExportField::SwapRows(int row, int other)
{
    // Lock states travel with the data, so each row's open cells still match its combos. The lists
    // are set for the whole column (row -1), so an index keeps its meaning in either row.
    const auto read = [this](int r) {
        FieldRow field;
        field.name = spdExp->TextMatrix(r, ColName);
        field.source = spdExp->ComboIndex(r, ColSource);
        field.element = spdExp->ComboIndex(r, ColElement);
        field.elementLocked = spdExp->Locked(r, ColElement);
        field.cnSubfield = spdExp->TextMatrix(r, ColCnSubfield);
        field.cnLocked = spdExp->Locked(r, ColCnSubfield);
        field.usSubfield = spdExp->TextMatrix(r, ColUsSubfield);
        field.usLocked = spdExp->Locked(r, ColUsSubfield);
        return field;
    };
    const auto write = [this](int r, const FieldRow& field) {
        spdExp->SetTextMatrix(r, ColName, field.name);
        spdExp->SetComboIndex(r, ColSource, field.source);
        spdExp->SetComboIndex(r, ColElement, field.element);
        SetEntryCell(r, ColElement, field.elementLocked);
        spdExp->SetTextMatrix(r, ColCnSubfield, field.cnSubfield);
        SetEntryCell(r, ColCnSubfield, field.cnLocked);
        spdExp->SetTextMatrix(r, ColUsSubfield, field.usSubfield);
        SetEntryCell(r, ColUsSubfield, field.usLocked);
    };
    // The first row is read whole before it is overwritten, so the second write uses its original
    // values.
    const FieldRow first = read(row);
    write(row, read(other));
    write(other, first);
}

void frmExportField::cmdOK_Click()
{
    // At most kExpColumnSlots rows are kept, one per entry of gtypExpCols from index 0; row r goes
    // to gtypExpCols[r - 1].
    const int rows = std::min(spdExp->MaxRows(), kExpColumnSlots);
    for (int row = 1; row <= rows; ++row) {
        ExpColumn& entry = gtypExpCols[static_cast<std::size_t>(row - 1)];
        // Titles are trimmed and upper-cased: " isbn " is stored as "ISBN".
        entry.Title = rt::Trim(spdExp->TextMatrix(row, ColName)).toUpper();
        entry.Kind = 0;
        entry.CnSubfield.clear();
        entry.UsSubfield.clear();
        const int source = spdExp->ComboIndex(row, ColSource);
        if (source >= 1) {
            // A source column copies that column's Col, and an index past gintSrcColCount gives 0.
            // Kind stays 0 and the subfields stay empty.
            entry.Col = source <= gintSrcColCount ? gtypSrcCols[static_cast<std::size_t>(source - 1)].Col : 0;
            continue;
        }
        entry.Col = 0;
        // No element chosen (index -1) counts as 0, "自定义". Any named element is stored as its list
        // index and needs no subfields.
        entry.Kind = static_cast<qint16>(std::max(spdExp->ComboIndex(row, ColElement), 0));
        if (entry.Kind != 0)
            continue;
        const QString cn = spdExp->TextMatrix(row, ColCnSubfield);
        const QString us = spdExp->TextMatrix(row, ColUsSubfield);
        // A custom field needs both subfields of exactly 4 characters: "200a" passes, "200" does
        // not. On failure the rows above are already written to gtypExpCols, but gintExpColCount
        // keeps its old value and the window stays open.
        if (cn.size() != 4 || us.size() != 4) {
            LIB_ShowMsg(QStringLiteral("输入的不是正确的MARC子字段"), 0);
            return;
        }
        entry.CnSubfield = cn;
        entry.UsSubfield = us;
    }
    gintExpColCount = rows;
    LIB_UnloadForm(this);
}

// ---- frmExpAccessFile and frmExp2File ------------------------------------------

frmExpAccessFile::frmExpAccessFile(QWidget* parent) : frmExpAccessFile(QStringLiteral("frmExpAccessFile"), parent) {}

// The object name is passed in so frmExp2File can reuse this layout under its own name;
// "新建Access文件" is chosen at the start.
frmExpAccessFile::frmExpAccessFile(const QString& objectName, QWidget* parent) : Form(parent, kFixedDialog)
{
    setObjectName(objectName);
    setWindowTitle(QStringLiteral("保存到"));
    auto* frame = new QGroupBox(this);
    frame->setGeometry(ui::TwipsRect(90, 30, 2700, 1380));
    optFile[0] = makeOption(frame, QStringLiteral("optFile0"), QStringLiteral("新建Access文件"));
    optFile[0]->setGeometry(ui::TwipsRect(150, 180, 2400, 300));
    optFile[0]->setChecked(true);
    optFile[1] = makeOption(frame, QStringLiteral("optFile1"), QStringLiteral("现存Access文件"));
    optFile[1]->setGeometry(ui::TwipsRect(150, 560, 2400, 300));
    cmdOK = makeButton(this, "cmdOK", QStringLiteral("确定(&O)"), true);
    cmdOK->setGeometry(ui::TwipsRect(2940, 120, 1050, 360));
    cmdCancel = makeButton(this, "cmdCancel", QStringLiteral("取消(&C)"), false);
    cmdCancel->setGeometry(ui::TwipsRect(2940, 600, 1050, 360));
    SetCancelButton(cmdCancel);
    setFixedSize(ui::TwipsSize(4140, 1560));

    // cmdOK_Click is virtual and the lambda runs only after construction, so a click on
    // frmExp2File reaches its override.
    On(cmdOK, &QPushButton::clicked, [this] { cmdOK_Click(); });
    On(cmdCancel, &QPushButton::clicked, [this] { LIB_UnloadForm(this); });
    LIB_CenterForm(*this, 0);
}

void frmExpAccessFile::cmdOK_Click()
{
    ChooseAccessFile();
}

void frmExpAccessFile::ChooseAccessFile()
{
    dlgFile.DialogTitle = QStringLiteral("保存结果集");
    dlgFile.Filter = QStringLiteral("Microsoft Acess文件(*.mdb)");
    dlgFile.DefaultExt = QStringLiteral("mdb");
    dlgFile.FileName.clear();
    dlgFile.ShowSave();
    // FileName is cleared before the dialog, so a name left empty returns with the window still
    // open and gstrExpMdbFile unchanged.
    const QString fileName = rt::Trim(dlgFile.FileName);
    if (fileName.isEmpty())
        return;
    try {
        Screen.SetMousePointer(vbHourglass);
        // The engine never made a database over an existing file, and
        // neither does this: "新建Access文件" on one fails.
        if (optFile[0]->isChecked())
            db::DesktopDatabase::Create(fileName);
        // The name is set after Create, so a failed create keeps the old file name. With
        // "现存Access文件" the name is recorded without the file being opened.
        gstrExpMdbFile = fileName;
        Screen.SetMousePointer(vbDefault);
    } catch (...) {
        showCurrentError();
    }
    // The window closes after success and after a shown error alike.
    LIB_UnloadForm(this);
}

frmExp2File::frmExp2File(QWidget* parent) : frmExpAccessFile(QStringLiteral("frmExp2File"), parent)
{
    // The option gets the same group box as optFile, so the three options are siblings and Qt's
    // auto-exclusion makes them one choice.
    optTextFile = makeOption(optFile[0]->parentWidget(), QStringLiteral("optFile2"), QStringLiteral("文本文件"));
    optTextFile->setGeometry(ui::TwipsRect(150, 940, 2400, 300));
}

void frmExp2File::cmdOK_Click()
{
    if (!optTextFile->isChecked()) {
        ChooseAccessFile();
        return;
    }
    dlgFile.DialogTitle = QStringLiteral("保存结果集到文本文件");
    dlgFile.Filter = QStringLiteral("文本文件(*.txt)");
    dlgFile.DefaultExt = QStringLiteral("txt");
    dlgFile.FileName.clear();
    dlgFile.ShowSave();
    // The name is taken as the dialog gives it, not trimmed as the Access name is.
    const QString fileName = dlgFile.FileName;
    if (fileName.isEmpty())
        return;
    // An existing file prompts with message WCF011; an answer of 2 returns without recording the
    // name and leaves the window open.
    if (QFileInfo::exists(fileName) && LIB_ShowMsg(QStringLiteral("WCF011"), 0) == 2)
        return;
    // Only the name: the writing of the result set is not part of the program.
    gstrExpMdbFile = fileName;
    LIB_UnloadForm(this);
}

// ---- frmExpAccessTable -------------------------------------------------------

frmExpAccessTable::frmExpAccessTable(QWidget* parent) : Form(parent, kFixedDialog)
{
    setObjectName(QStringLiteral("frmExpAccessTable"));
    setWindowTitle(QStringLiteral("导出到"));
    auto* frame = new QGroupBox(this);
    frame->setGeometry(ui::TwipsRect(90, 30, 2880, 960));
    optTable[0] = makeOption(frame, QStringLiteral("optTable0"), QStringLiteral("新建表"));
    optTable[0]->setGeometry(ui::TwipsRect(120, 150, 1100, 300));
    optTable[1] = makeOption(frame, QStringLiteral("optTable1"), QStringLiteral("现存表"));
    optTable[1]->setGeometry(ui::TwipsRect(1400, 150, 1100, 300));
    lblTable = new QLabel(QStringLiteral("表名"), frame);
    lblTable->setObjectName(QStringLiteral("lblTable"));
    lblTable->setGeometry(ui::TwipsRect(120, 560, 500, 300));
    txtTable = new QLineEdit(frame);
    txtTable->setObjectName(QStringLiteral("txtTable"));
    txtTable->setGeometry(ui::TwipsRect(650, 530, 2100, 315));
    // In the name box's place while "现存表" is chosen.
    cboTable = new QComboBox(frame);
    cboTable->setObjectName(QStringLiteral("cboTable"));
    cboTable->setGeometry(ui::TwipsRect(650, 530, 2100, 315));
    cmdOK = makeButton(this, "cmdOK", QStringLiteral("确定(&O)"), true);
    cmdOK->setGeometry(ui::TwipsRect(3090, 120, 1000, 360));
    cmdCancel = makeButton(this, "cmdCancel", QStringLiteral("取消(&C)"), false);
    cmdCancel->setGeometry(ui::TwipsRect(3090, 600, 1000, 360));
    SetCancelButton(cmdCancel);
    setFixedSize(ui::TwipsSize(4200, 1140));

    for (int index = 0; index < 2; ++index) {
        // Only the button that becomes checked runs the handler, so one change of choice gives one
        // call.
        On(optTable[index], &QRadioButton::toggled, [this, index](bool checked) {
            if (checked)
                optTable_Click(index);
        });
    }
    On(cmdOK, &QPushButton::clicked, [this] { cmdOK_Click(); });
    On(cmdCancel, &QPushButton::clicked, [this] { LIB_UnloadForm(this); });

    LIB_CenterForm(*this, 0);
    cboTable->hide();
    txtTable->show();
    // Checking the first option after the connection runs optTable_Click(0), which leaves the name
    // box shown.
    optTable[0]->setChecked(true);
}

void frmExpAccessTable::optTable_Click(int index)
{
    if (index == 0) {
        cboTable->hide();
        txtTable->show();
        return;
    }
    cboTable->show();
    txtTable->hide();
    // Each choice of "现存表" reopens gstrExpMdbFile, so the list shows the file's tables as they are
    // now.
    const db::DesktopDatabase database(gstrExpMdbFile);
    // Filled anew on every choice, so a table is never listed twice.
    cboTable->clear();
    for (const QString& table : database.UserTables()) {
        // Names starting with MSys, in any case, are left out of the list.
        if (!table.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive))
            cboTable->addItem(table);
    }
    if (cboTable->count() > 0)
        cboTable->setCurrentIndex(0);
}

void frmExpAccessTable::cmdOK_Click()
{
    try {
        if (optTable[0]->isChecked()) {
            // A new table is named upper-cased and trimmed; an empty name keeps the window open.
            const QString table = rt::Trim(txtTable->text()).toUpper();
            if (table.isEmpty())
                return;
            // gstrExpTable is set only after the table was made, so a failed create leaves it as
            // it was; the window closes either way.
            CreateExpTable(table);
            gstrExpTable = table;
        } else {
            if (cboTable->currentIndex() < 0)
                return;
            // As listed: the file's own spelling of the name.
            gstrExpTable = cboTable->currentText();
        }
    } catch (...) {
        showCurrentError();
    }
    LIB_UnloadForm(this);
}

// ---- frmExpTable ---------------------------------------------------------------

frmExpTable::frmExpTable(QWidget* parent) : ExpTableForm(QStringLiteral("frmExpTable"), kExpTableNewHeight, parent) {}

bool frmExpTable::Form_Load()
{
    try {
        Load();
        return true;
    } catch (...) {
        LIB_SetErrFromCurrentException();
        const QString description = Err.Description;
        Err.Clear();
        // The error is cleared first. When LIB_GetEnv(8) reads true its text goes to the log, and
        // a failed write puts back the LastError from before it, so the log's own failure does not
        // replace the recorded error.
        if (LIB_GetEnv(8).toBool()) {
            const LastErrorRecord before = LastError;
            if (LIB_WriteLogFile(QStringLiteral("frmExpTable"), description, 0) != 0)
                LastError = before;
        }
        LIB_UnloadForm(this);
        return false;
    }
}

void frmExpTable::cmdOK_Click()
{
    if (txtTable->text().isEmpty())
        return;
    // The name is recorded upper-cased as typed, even for an existing table whose listed spelling
    // differs.
    const QString table = ChosenTableName();
    try {
        if (NewTableChosen())
            CreateExpTable(table);
        gstrExpTable = table;
    } catch (...) {
        showCurrentError();
    }
    LIB_UnloadForm(this);
}
