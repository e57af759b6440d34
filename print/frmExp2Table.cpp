/*
 * Builds the "导出到" window shared by the table choosers (ExpTableForm), and in frmExp2Table writes
 * the grid vsfExp into the chosen table. The window shows either a name box for a new table or,
 * below it, a two-column list of the tables in gstrExpMdbFile, and changes its fixed height to
 * show one or the other. Load reads mode: a nonzero mode fills the list and starts on an existing
 * table, while zero allows only a new one. frmExp2Table's OK makes the table if needed and inserts
 * one row per grid row from iRowStart, mapping fields through gtypExpCols, inside one transaction,
 * with a progress bar in a strip the window grows to show.
 */
#include "print/frmExp2Table.h"

#include "core/appinfo.h"
#include "core/lasterror.h"
#include "platform/db/desktopdb.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/runtime/strings.h"
#include "platform/ui/grid.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/screen.h"
#include "platform/ui/twips.h"
#include "print/gridexport.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {

constexpr int kWidth = 4200;
// This height is tall enough for the list, which spans 1080 to 2480 twips. At the new-table
// heights (1500 here, 1600 for frmExpTable) the list falls outside the window.
constexpr int kExistingTableHeight = 3015;
// The grid export's window while "新建表" is chosen; the result-set
// dialog's is taller.
constexpr int kExp2TableNewHeight = 1500;
// What the window grows by to show the progress bar while it writes.
constexpr int kProgressHeight = 300;

}  // namespace

// ---- ExpTableForm ----------------------------------------------------------

ExpTableForm::ExpTableForm(const QString& objectName, int newTableHeight, QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_newTableHeight(newTableHeight)
{
    setObjectName(objectName);
    setWindowTitle(QStringLiteral("导出到"));

    fraTable = new QGroupBox(this);
    fraTable->setObjectName(QStringLiteral("fraTable"));
    fraTable->setGeometry(ui::TwipsRect(90, 30, 2880, 960));
    // The array follows meaning, not place: optTable[1] "现有表" is the left button and optTable[0]
    // "新建表" the right.
    optTable[1] = new QRadioButton(QStringLiteral("现有表"), fraTable);
    optTable[1]->setObjectName(QStringLiteral("optTable1"));
    optTable[1]->setGeometry(ui::TwipsRect(120, 150, 1100, 300));
    optTable[0] = new QRadioButton(QStringLiteral("新建表"), fraTable);
    optTable[0]->setObjectName(QStringLiteral("optTable0"));
    optTable[0]->setGeometry(ui::TwipsRect(1400, 150, 1100, 300));
    lblTable = new QLabel(QStringLiteral("表名"), fraTable);
    lblTable->setObjectName(QStringLiteral("lblTable"));
    lblTable->setGeometry(ui::TwipsRect(120, 560, 500, 300));
    txtTable = new QLineEdit(fraTable);
    txtTable->setObjectName(QStringLiteral("txtTable"));
    txtTable->setGeometry(ui::TwipsRect(650, 530, 2100, 315));

    cmdOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setGeometry(ui::TwipsRect(3090, 120, 1000, 360));
    cmdCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    cmdCancel->setGeometry(ui::TwipsRect(3090, 600, 1000, 360));
    SetCancelButton(cmdCancel);

    lstTable = new QListWidget(this);
    lstTable->setObjectName(QStringLiteral("lstTable"));
    lstTable->setGeometry(ui::TwipsRect(90, 1080, kWidth - 180, 1400));
    // The names in two columns, filled top to bottom.
    lstTable->setFlow(QListView::TopToBottom);
    lstTable->setWrapping(true);
    lstTable->setResizeMode(QListView::Adjust);
    // Each cell is (4200 - 400) / 2 = 1900 twips wide, so two fit in the list's 4020.
    lstTable->setGridSize(QSize(ui::TwipsToScreenPixels((kWidth - 400) / 2.0), ui::TwipsToScreenPixels(255)));

    SetHeightTwips(m_newTableHeight);

    // The option handler runs when a button becomes the chosen one, by a
    // click or from code.
    for (int index = 0; index < 2; ++index) {
        On(optTable[index], &QRadioButton::toggled, [this, index](bool checked) {
            if (checked)
                optTable_Click(index);
        });
    }
    On(lstTable, &QListWidget::itemClicked, [this](QListWidgetItem* item) { lstTable_Click(item); });
    On(txtTable, &QLineEdit::textChanged, [this] { txtTable_Change(); });
    On(cmdOK, &QPushButton::clicked, [this] { cmdOK_Click(); });
    On(cmdCancel, &QPushButton::clicked, [this] { cmdCancel_Click(); });
}

void ExpTableForm::Load()
{
    LIB_CenterForm(*this, 0);
    if (mode != 0) {
        // Only the tables the worker made: the engine's own stay out.
        const db::DesktopDatabase database(gstrExpMdbFile);
        lstTable->clear();
        lstTable->addItems(database.UserTables());
        optTable[1]->setEnabled(true);
        // setChecked on a button that is already checked emits no toggled signal, so the handler
        // is called directly in that case; either way it runs once.
        if (optTable[1]->isChecked())
            optTable_Click(1);
        else
            optTable[1]->setChecked(true);
    } else {
        if (optTable[0]->isChecked())
            optTable_Click(0);
        else
            optTable[0]->setChecked(true);
        // The option is disabled after the new option is checked, so an existing table cannot be
        // chosen in mode 0.
        optTable[1]->setEnabled(false);
    }
    // OK opens only once the name box holds text (txtTable_Change) or a listed table is clicked.
    cmdOK->setEnabled(false);
}

QString ExpTableForm::ChosenTableName() const
{
    return rt::Trim(txtTable->text()).toUpper();
}

bool ExpTableForm::NewTableChosen() const
{
    return optTable[0]->isChecked();
}

QString ExpTableForm::TargetTable() const
{
    const QString name = ChosenTableName();
    if (NewTableChosen())
        return name;
    // An existing table is returned in the list's spelling. Typed "books" becomes "BOOKS", which
    // matches the listed "Books", so "Books" is returned. With no match, the upper-cased name is
    // returned.
    for (int row = 0; row < lstTable->count(); ++row) {
        const QString listed = lstTable->item(row)->text();
        if (listed.toUpper() == name)
            return listed;
    }
    return name;
}

void ExpTableForm::SetHeightTwips(int twips)
{
    setFixedSize(ui::TwipsSize(kWidth, twips));
}

void ExpTableForm::optTable_Click(int index)
{
    if (index == 1) {
        // With tables to show, the name box becomes read-only and is filled only by clicking the
        // list. Clearing a filled box fires txtTable_Change, which disables OK.
        if (lstTable->count() > 0) {
            txtTable->setReadOnly(true);
            txtTable->clear();
            SetHeightTwips(kExistingTableHeight);
            lstTable->show();
        } else {
            // Nothing to pick from: back to a new table.
            optTable[1]->setEnabled(false);
            // Checking the new option runs this handler again with index 0.
            optTable[0]->setChecked(true);
        }
        return;
    }
    txtTable->setReadOnly(false);
    // The list is not hidden here; the shorter height leaves it outside the window.
    txtTable->clear();
    SetHeightTwips(m_newTableHeight);
}

void ExpTableForm::lstTable_Click(const QListWidgetItem* item)
{
    if (!item)
        return;
    txtTable->setText(item->text());
    cmdOK->setEnabled(true);
}

void ExpTableForm::txtTable_Change()
{
    cmdOK->setEnabled(!rt::Trim(txtTable->text()).isEmpty());
}

void ExpTableForm::cmdCancel_Click()
{
    LIB_UnloadForm(this);
}

// ---- frmExp2Table ----------------------------------------------------------

frmExp2Table::frmExp2Table(QWidget* parent) : ExpTableForm(QStringLiteral("frmExp2Table"), kExp2TableNewHeight, parent)
{
    prgExp = new QProgressBar(this);
    prgExp->setObjectName(QStringLiteral("prgExp"));
    prgExp->setTextVisible(false);
    prgExp->hide();
}

// Returns true only for non-empty text made of digits, '.' and '/': "1.5" and "1/2" pass, while ""
// and "-1" do not.
bool frmExp2Table::IsNumberText(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar character : text) {
        if (!QStringLiteral("./0123456789").contains(character))
            return false;
    }
    return true;
}

// Closing is refused while rows are being written.
void frmExp2Table::QueryUnload(bool& cancel)
{
    if (m_writing)
        cancel = true;
}

void frmExp2Table::cmdOK_Click()
{
    // The box's raw text and its trimmed, upper-cased form must both be non-empty.
    if (txtTable->text().isEmpty())
        return;
    const QString table = ChosenTableName();
    if (table.isEmpty())
        return;
    const bool newTable = NewTableChosen();
    const QString target = TargetTable();

    QStringList titles;
    for (qint32 i = 0; i < gintExpColCount; ++i)
        titles << gtypExpCols[static_cast<std::size_t>(i)].Title;
    // Field names go through ExpFieldNames, unlike CreateExpTable, and are indexed alongside
    // gtypExpCols below.
    const QStringList fields = ExpFieldNames(titles);

    try {
        // The table and every row go in one transaction: a failure leaves the
        // file as it was, never a new table or part of the list.
        db::DesktopDatabase database(gstrExpMdbFile);
        database.Begin();
        if (newTable) {
            Screen.SetMousePointer(vbHourglass);
            database.CreateTextTable(target, fields);
            Screen.SetMousePointer(vbDefault);
        }
        // The name is recorded as typed and upper-cased, before any row is written, so it stays
        // set if a later step fails.
        gstrExpTable = table;

        fraTable->setEnabled(false);
        cmdOK->setEnabled(false);
        cmdCancel->setEnabled(false);
        lstTable->setEnabled(false);
        // For example, an existing table gives 3015 + 300 = 3315 twips, and the bar fills the
        // bottom 300 from 3015 down, at the window's full width.
        const int height = (newTable ? kExp2TableNewHeight : kExistingTableHeight) + kProgressHeight;
        SetHeightTwips(height);
        prgExp->setGeometry(0, ui::TwipsToScreenPixels(height - kProgressHeight), width(),
                            ui::TwipsToScreenPixels(kProgressHeight));
        // Rows iRowStart to Rows() - 1 are written: with 12 rows and iRowStart 1 that is 11 steps.
        // No grid gives 0 rows and an empty loop.
        const int rows = vsfExp ? vsfExp->Rows() : 0;
        prgExp->setRange(0, std::max(0, rows - iRowStart));
        prgExp->setValue(0);
        prgExp->show();
        m_writing = true;

        for (int row = iRowStart; row < rows; ++row) {
            // Lets the window repaint; the worker's clicks wait until the end.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            // Since events run on each row, the grid can close mid-export. It is checked on every
            // row, and the throw ends in the handler below.
            if (!vsfExp)
                throw RuntimeError(vbErr::ObjectVariableNotSet, QStringLiteral("导出的表格已关闭"));
            QStringList names;
            QStringList values;
            for (qint32 i = 0; i < gintExpColCount; ++i) {
                const ExpColumn& column = gtypExpCols[static_cast<std::size_t>(i)];
                // column.Col picks the grid column, and field i keeps the name fields.at(i).
                const QString text = vsfExp->TextMatrix(row, column.Col);
                // An empty cell gives its field no value; a row of empty cells
                // writes nothing.
                if (text.isEmpty())
                    continue;
                names << fields.at(i);
                values << text;
            }
            if (!names.isEmpty())
                database.InsertRow(target, names, values);
            prgExp->setValue(prgExp->value() + 1);
        }
        database.Commit();
        m_writing = false;
    } catch (...) {
        // The flag is cleared before the unload below, since QueryUnload refuses a close while it
        // is set.
        m_writing = false;
        Screen.SetMousePointer(vbDefault);
        LIB_SetErrFromCurrentException();
        LIB_ErrorHandle();
        Screen.SetMousePointer(vbDefault);
        LIB_UnloadForm(this);
        return;
    }
    // This message is reached only after Commit succeeded.
    ui::MessageRequest done;
    done.title = App::Title();
    done.text = QStringLiteral("数据导出完毕!");
    done.icon = ui::MessageIcon::Information;
    ui::showMessage(done);
    LIB_UnloadForm(this);
}
