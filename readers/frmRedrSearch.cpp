/*
 * Runs the general reader search window and the text-file look-up that feeds it. The window builds
 * one SQL statement from its mode (conditions, a barcode or cert id range, a date range or a file)
 * and its twelve condition rows, reads it in batches through LIB_DB_SelectFeed, lists one line per
 * reader and keeps every card row in m_varRedrInfo. A chosen line leaves its cert id, barcode and
 * flag in members and hides the window, and the reader information window reads them after
 * ShowModal. For the file mode, frmDataType records the file's layout on gfrmImportTarget, and
 * FindReadersFromFile sends the file's values to LT_COMMON.GetReaderData inside a transaction that
 * the search then runs in.
 */
#include "readers/frmRedrSearch.h"

#include "core/codetables.h"
#include "core/config.h"
#include "core/dbtransaction.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "core/selectfeed.h"
#include "core/startupreaders.h"
#include "platform/db/oraclient.h"
#include "platform/runtime/heapwarmup.h"
#include "platform/runtime/strings.h"
#include "platform/text/textfile.h"
#include "platform/ui/colors.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/screen.h"
#include "platform/ui/twips.h"
#include "readers/frmRedrInfo.h"
#include "readers/readerdisplay.h"
#include "readers/readerlookup.h"
#include "shell/currentreader.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <memory>
#include <utility>

#include <optional>

// The search window the format dialog writes its choice to and the file look-up reads it from;
// cmdFile_Click points it at itself only for the length of one look-up, then restores what it
// held. Being a QPointer, it reads null once that window is destroyed, which FindReadersFromFile
// checks after its modal dialog.
QPointer<frmRedrSearch> gfrmImportTarget;

namespace {

// The window's fixed size in twips; grid widths are derived from it, such as kSearchFormWidth -
// 4020 for the condition grid.
constexpr double kSearchFormWidth = 11520;
constexpr double kSearchFormHeight = 7860;

// The condition rows: the caption's array and entry, the field piece. Rows 3,
// 6 and 7 hold free texts that the window upper-cases, so their columns are
// compared upper-cased too: a name or unit with lower-case Latin letters is
// found as the reader look-ups find it.
struct ConditionRow {
    // Picks the caption array: true takes gstrRedrCertCaption, false takes gstrRedrCaption.
    bool cardCaption;
    // Index into that array; an empty caption there falls back to kConditionDefaults.
    int caption;
    // The condition's opening text with its "("; buildQuery appends the operator and value and
    // then closes it with ")".
    const char* field;
};
// Entry 0 is blank so that an entry's index is its grid row, 1 to 12. Rows 5 and 9 are code lists,
// compared with "=" against the chosen entry's code whatever the match option.
constexpr ConditionRow kConditionRows[13] = {
    {false, 0, ""},
    {false, 0, "(READER.cert_id "},
    {true, 0, "(READER_CERT.redr_cert_id "},
    {false, 4, "(UPPER(READER.name) "},
    {false, 3, "(READER.id_card "},
    {false, 1, "(READER.redr_type_code "},
    {false, 21, "(UPPER(READER.code01) "},
    {false, 7, "(UPPER(READER.dept) "},
    {false, 8, "(READER.occupation "},
    {false, 29, "(READER.r_dep_id "},
    {false, 33, "(READER.code06 "},
    {false, 9, "(READER.duty "},
    {false, 10, "(READER.position "},
};
// The captions the demo's caption file gives, for a library file without
// the key.
constexpr const char16_t* kConditionDefaults[13] = {u"",       u"证件号", u"条码号", u"姓名",   u"身份证号",
                                                    u"读者类型", u"年级组", u"单位",   u"职业",   u"系别",
                                                    u"其他编号", u"职称",   u"职位"};
// Rows whose text is trimmed and upper-cased on Enter and on leaving the grid.
constexpr int kUpperRows[] = {1, 2, 3, 4, 6, 7, 10};

struct ResultColumn {
    const char16_t* header;
    // In characters, as SetColWidthChars takes it.
    double width;
};
// Column 1 holds a check box ticked for a cancelled reader, columns 2 to 11 the card fields in
// select order, and column 12 the card state's name, which cmdOK_Click reads back into a flag.
constexpr ResultColumn kResultColumns[12] = {
    {u"已注销", 6},  {u"条码号", 15}, {u"有效证件号", 15}, {u"姓名", 8},   {u"身份证号", 15}, {u"单位", 15},
    {u"职业", 10},  {u"读者类型", 8}, {u"年级组", 6},     {u"办证日期", 10}, {u"经手人", 6},   {u"证件状态", 8},
};

// The last entry of each code list; its index equals the number of codes, so buildQuery finds no
// code for it and adds no condition.
const QString kUndecided = QStringLiteral("[不定]");

// The statement's fixed pieces.
const char* const kSelectPieces[] = {
    "SELECT READER.redr_flag, ",
    "       READER_CERT.redr_cert_id,",
    "       READER.cert_id,",
    "       READER.name,",
    "       READER.id_card,",
    "       READER.dept,",
    "       READER.occupation,",
    "       READER_type.redr_type_name,",
    "       READER.code01,",
    "       READER_CERT.oper_date,",
    "       READER_CERT.resp_wkr,",
    "       READER_CERT.cert_flag",
    "  FROM READER, READER_CERT,READER_TYPE",
    " WHERE READER.cert_id = READER_CERT.cert_id ",
    "   AND READER_TYPE.redr_type_code=READER.redr_type_code",
};
// Rows come grouped by reader id, and within a reader the card with the highest cert_flag, then
// the latest oper_date, comes first; appendReaderRows shows only that first row of each reader.
const char* const kOrderPieces[] = {
    " ORDER BY reader.cert_id ASC, ",
    "          reader_cert.cert_flag DESC, ",
    "          reader_cert.oper_date DESC ",
};

// The value list of a table's column, each name once, "[不定]" last, with the
// code each entry stands for: the code of the row its name came from.
QString codeList(const SelectResult& table, QStringList& codes)
{
    // codes is rebuilt from empty in the same order as the names, so list entry i stands for
    // codes[i]. A repeated name is skipped along with its code: rows (A, x), (B, y), (C, x) give
    // "x\ty\t[不定]\t" with codes A and B.
    codes.clear();
    QStringList names;
    if (!table.IsEmpty()) {
        for (qsizetype row = 0; row < table.RowCount(); ++row) {
            const QString name = table(row + 2, 1).toText();
            if (names.contains(name))
                continue;
            names << name;
            codes << table(row + 2, 0).toText();
            // With more than two rows, events run after each row so that the window keeps
            // answering while a long list is built.
            if (table.RowCount() > 2)
                QCoreApplication::processEvents();
        }
    }
    names << kUndecided;
    return names.join(u'\t') + u'\t';
}

QString itemList(const SelectResult& list)
{
    // Field 0 of each row, each followed by a tab; an empty result gives an empty list with no
    // undecided entry.
    QString entries;
    if (list.IsEmpty())
        return entries;
    for (qsizetype row = 0; row < list.RowCount(); ++row) {
        entries += list(row + 2, 0).toText() + u'\t';
        if (list.RowCount() > 2)
            QCoreApplication::processEvents();
    }
    return entries;
}

// A date the worker typed: "yyyy-m-d", "yyyy/m/d", "yyyy.m.d" or "yyyymmdd".
std::optional<QDate> typedDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The formats are tried in order and the first valid date wins; one-digit months and days are
    // accepted except in the eight-digit form, and any other text, an empty box included, gives no
    // date.
    for (const char* format : {"yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyyMMdd"}) {
        const QDate date = QDate::fromString(trimmed, QString::fromLatin1(format));
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}

// The quoted comparison value: front match adds "%". A text no reader field
// can hold matches no reader (LIB_SqlQuoteLookup), as any text not stored.
QString GetMatchValue(qint16 option, const QString& text)
{
    // Option 0 pairs with LIKE in buildQuery and option 1 with "="; any other option gives an
    // empty value, just as buildQuery gives it an empty operator.
    if (option == 0)
        return LIB_SqlQuoteLookup(text + u'%');
    if (option == 1)
        return LIB_SqlQuoteLookup(text);
    return {};
}

// The last search's card rows give way to the next search's. A whole
// library's are millions of values, whose free took as long as a search
// (about 200 ms for 201,000 readers) before the next list showed: a large
// one goes once events have run, behind the next list's first drawing, as
// the grid's own rows do, and its memory back to the system with it.
constexpr qsizetype kRowsReleasedLater = 4096;

void replaceLastRows(SelectResult& kept, const SelectResult& next)
{
    // kept takes the new result at once. The old one, now in last, is freed here on return when it
    // is empty, has fewer than 4096 rows, or no application object exists to run a timer: 4095
    // rows go at once, 5000 rows wait.
    SelectResult last = std::exchange(kept, next);
    if (last.IsEmpty() || last.RowCount() < kRowsReleasedLater || !QCoreApplication::instance())
        return;
    // An estimate of the memory released, rows times fields times the size of a Variant, handed to
    // the runtime along with the release.
    const std::size_t bytes = static_cast<std::size_t>(last.RowCount()) * static_cast<std::size_t>(last.FieldCount()) *
                              sizeof(Variant);
    // The rows move into a shared pointer held only by the timer's lambda, which keeps them alive
    // until the event loop runs it, after the new list has been drawn.
    const auto held = std::make_shared<SelectResult>(std::move(last));
    QTimer::singleShot(0, qApp, [held, bytes] {
        *held = SelectResult();
        rt::GiveBackDroppedMemory(bytes);
    });
}

// The batches of a search joined into one result, as LIB_DB_Select gives it.
SelectResult joined(std::vector<SelectResult>& batches)
{
    // A single batch is returned as it is, with no copy.
    if (batches.size() == 1)
        return batches.front();
    // Every batch is read with the first batch's field count. Values are pushed row by row, field
    // by field: batches of 2000 and 500 rows of twelve fields give 2500 rows built from 30000
    // values.
    const SelectResult& first = batches.front();
    const int fields = first.FieldCount();
    qsizetype rows = 0;
    db::ValueStore values;
    for (const SelectResult& batch : batches) {
        for (qsizetype row = 0; row < batch.RowCount(); ++row) {
            for (int field = 0; field < fields; ++field)
                values.push_back(Variant(batch(row + 2, field)));
        }
        rows += batch.RowCount();
    }
    SelectResult all = SelectResult::Adopt(rows, fields, std::move(values));
    // The two head rows, 0 and 1, are copied from the first batch so that the joined result reads
    // like one from LIB_DB_Select.
    Variant* head = all.headData();
    for (int field = 0; field < fields; ++field) {
        head[field] = first(0, field);
        head[fields + field] = first(1, field);
    }
    return all;
}

void setBoxLook(QLineEdit& box, bool enabled)
{
    // A disabled box gets the button-face background, an enabled one the window background.
    box.setEnabled(enabled);
    QPalette palette = box.palette();
    palette.setColor(QPalette::Base, ui::ColorFromBgr(enabled ? ui::vbWindowBackground : ui::vbButtonFace));
    box.setPalette(palette);
}

QPushButton* newButton(QWidget* parent, const char* name, const char16_t* caption, const QRect& place)
{
    auto* button = new QPushButton(QString::fromUtf16(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    // No default button: Enter belongs to the condition grid.
    button->setAutoDefault(false);
    return button;
}

QRadioButton* newOption(QWidget* parent, const QString& name, const char16_t* caption, const QRect& place)
{
    auto* option = new QRadioButton(QString::fromUtf16(caption), parent);
    option->setObjectName(name);
    option->setGeometry(place);
    return option;
}

QLabel* newLabel(QWidget* parent, const char* name, const QString& caption, const QRect& place)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    return label;
}

QLineEdit* newBox(QWidget* parent, const char* name, const QRect& place)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(place);
    return box;
}

}  // namespace

// ===========================================================================
// frmRedrSearch

frmRedrSearch::frmRedrSearch(QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmRedrSearch"));
    setWindowTitle(QStringLiteral("读者通用查询"));
    // The size is fixed; every placement in buildControls is in twips against it.
    setFixedSize(ui::TwipsSize(kSearchFormWidth, kSearchFormHeight));
    buildControls();
    // The opener presets idxCbo and txtCbo between building and showing.
    LoadAtFirstShow([this] { Form_Load(); });
}

frmRedrSearch::~frmRedrSearch() = default;

void frmRedrSearch::buildControls()
{
    fraSel = new QGroupBox(QStringLiteral("查询选项"), this);
    fraSel->setObjectName(QStringLiteral("fraSel"));
    fraSel->setGeometry(ui::TwipsRect(120, 90, 3660, 3450));
    const char16_t* modes[6] = {u"组配查询", u"条码号区间", u"证件号区间", u"失效时间区间", u"注册时间区间", u"外部文本文件"};
    for (int i = 0; i < 6; ++i) {
        // The six options lie in two columns of three rows: option i goes to column i % 2 and row
        // i / 2, so option 3 sits at left 1890, top 630.
        optSel[static_cast<size_t>(i)] = newOption(fraSel, QStringLiteral("optSel%1").arg(i), modes[i],
                                                   ui::TwipsRect(150 + (i % 2) * 1740, 300 + (i / 2) * 330, 1700, 300));
        On(optSel[static_cast<size_t>(i)], &QRadioButton::clicked, [this, i] { optSel_Click(i); });
    }
    fraSearch = new QGroupBox(QStringLiteral("检索"), fraSel);
    fraSearch->setObjectName(QStringLiteral("fraSearch"));
    fraSearch->setGeometry(ui::TwipsRect(150, 1320, 3360, 660));
    optFrontMatch = newOption(fraSearch, QStringLiteral("optFrontMatch"), u"前方匹配", ui::TwipsRect(150, 270, 1500, 300));
    optAllMatch = newOption(fraSearch, QStringLiteral("optAllMatch"), u"完全匹配", ui::TwipsRect(1740, 270, 1500, 300));
    // The option buildQuery reads is kept in m_intQueryOption, set only when its option ends up
    // checked.
    On(optFrontMatch, &QRadioButton::clicked, [this] {
        if (optFrontMatch->isChecked())
            m_intQueryOption = 0;
    });
    On(optAllMatch, &QRadioButton::clicked, [this] {
        if (optAllMatch->isChecked())
            m_intQueryOption = 1;
    });

    lblFrom = newLabel(fraSel, "lblFrom", QStringLiteral("起 始："), ui::TwipsRect(150, 2250, 900, 300));
    lblTo = newLabel(fraSel, "lblTo", QStringLiteral("截 至："), ui::TwipsRect(150, 2790, 900, 300));
    txtFrom = newBox(fraSel, "txtFrom", ui::TwipsRect(1050, 2190, 2460, 360));
    txtTo = newBox(fraSel, "txtTo", ui::TwipsRect(1050, 2730, 2460, 360));
    // The date boxes take exactly the places of the range boxes; optSel_Click shows one pair or
    // the other.
    txtFromDate = newBox(fraSel, "txtFromDate", txtFrom->geometry());
    txtToDate = newBox(fraSel, "txtToDate", txtTo->geometry());
    txtFromDate->hide();
    txtToDate->hide();
    for (QLineEdit* box : {txtFrom, txtTo}) {
        // The range boxes are trimmed and upper-cased when editing ends, as the text condition
        // rows are.
        On(box, &QLineEdit::editingFinished, [box] { box->setText(rt::Trim(box->text()).toUpper()); });
    }

    fraSelOut = new QGroupBox(QStringLiteral("文本文件内容类型"), fraSel);
    fraSelOut->setObjectName(QStringLiteral("fraSelOut"));
    fraSelOut->setGeometry(ui::TwipsRect(150, 2070, 3360, 1230));
    // It lies over the range inputs and their labels, which a frame drawing
    // no background would let show through its options.
    fraSelOut->setAutoFillBackground(true);
    optOut[0] = newOption(fraSelOut, QStringLiteral("optOut0"), u"证件号", ui::TwipsRect(150, 300, 1400, 300));
    optOut[1] = newOption(fraSelOut, QStringLiteral("optOut1"), u"条码号", ui::TwipsRect(1740, 300, 1400, 300));
    // Barcodes are the default content of a file.
    optOut[1]->setChecked(true);
    cmdFile = newButton(fraSelOut, "cmdFile", u"文件选择", ui::TwipsRect(150, 720, 1400, 380));
    On(cmdFile, &QPushButton::clicked, [this] { cmdFile_Click(); });
    fraSelOut->hide();

    spdRedrQuery = new ui::Grid(ui::GridKind::Spread, this);
    spdRedrQuery->setObjectName(QStringLiteral("spdRedrQuery"));
    spdRedrQuery->setGeometry(ui::TwipsRect(3900, 150, kSearchFormWidth - 4020, 3450));
    // Outside mode 0 the search stays enabled without any condition, since a range, date or file
    // search needs none.
    On(spdRedrQuery, &ui::Grid::Change, [this](int, int) {
        const bool held = someConditionHeld();
        cmdQuery->setEnabled(m_mode != 0 || held);
    });
    On(spdRedrQuery, &ui::Grid::ComboSelChange, [this](int, int) {
        const bool held = someConditionHeld();
        cmdQuery->setEnabled(m_mode != 0 || held);
    });
    // A key release enables the search by the conditions alone.
    On(spdRedrQuery, &ui::Grid::KeyUp, [this](int*, int) { cmdQuery->setEnabled(someConditionHeld()); });
    // Enter in the grid runs the search; see spdRedrQuery_KeyDown.
    On(spdRedrQuery, &ui::Grid::KeyDown, [this](int* keyCode, int) { spdRedrQuery_KeyDown(keyCode); });
    // Leaving the grid normalizes the free-text rows even without Enter.
    On(spdRedrQuery, &ui::Grid::LostFocus, [this] { trimAndUpperConditions(); });

    cmdQuery = newButton(this, "cmdQuery", u"查询 (&Q)", ui::TwipsRect(120, 3660, 1300, 400));
    On(cmdQuery, &QPushButton::clicked, [this] { cmdQuery_Click(); });
    Label1 = newLabel(this, "Label1", QStringLiteral("共命中读者"), ui::TwipsRect(1620, 3720, 1200, 300));
    lblQueryResult = newLabel(this, "lblQueryResult", QStringLiteral("0"), ui::TwipsRect(2820, 3720, 1500, 300));

    spdQueryResult = new ui::Grid(ui::GridKind::Spread, this);
    spdQueryResult->setObjectName(QStringLiteral("spdQueryResult"));
    spdQueryResult->setGeometry(ui::TwipsRect(120, 4170, kSearchFormWidth - 240, 3000));
    // The grid itself lets several rows be selected; spdQueryResult_Click then keeps only the
    // clicked one.
    spdQueryResult->SetOperationMode(ui::SpreadOperationMode::MultiSelect);
    On(spdQueryResult, &ui::Grid::Click, [this](int row, int) { spdQueryResult_Click(row); });

    cmdSelectAll = newButton(this, "cmdSelectAll", u"全选(&A)", ui::TwipsRect(120, 7290, 1200, 400));
    cmdResultCancel = newButton(this, "cmdResultCancel", u"全不选(&N)", ui::TwipsRect(1440, 7290, 1200, 400));
    // Hidden from the start, though subSetResultButtons and the click handlers still set their
    // enabled state.
    cmdSelectAll->hide();
    cmdResultCancel->hide();
    On(cmdSelectAll, &QPushButton::clicked, [this] { cmdSelectAll_Click(); });
    On(cmdResultCancel, &QPushButton::clicked, [this] { cmdResultCancel_Click(); });
    cmdOK = newButton(this, "cmdOK", u"确定(&O)", ui::TwipsRect(kSearchFormWidth - 2760, 7290, 1200, 400));
    cmdExit = newButton(this, "cmdExit", u"取消(&C)", ui::TwipsRect(kSearchFormWidth - 1440, 7290, 1200, 400));
    On(cmdOK, &QPushButton::clicked, [this] { cmdOK_Click(); });
    On(cmdExit, &QPushButton::clicked, [this] { cmdExit_Click(); });
    // Escape acts as the cancel button, which leaves m_blnIfSelect false.
    SetCancelButton(cmdExit);

    // Tab moves from the conditions to the search button, the result list and then the two closing
    // buttons.
    setTabOrder(spdRedrQuery, cmdQuery);
    setTabOrder(cmdQuery, spdQueryResult);
    setTabOrder(spdQueryResult, cmdOK);
    setTabOrder(cmdOK, cmdExit);
}

void frmRedrSearch::Form_Load()
{
    // gintRedrSearchLoaded tells the reader information window that this window is loaded and may
    // be reused; FormUnload sets it back to 0.
    LIB_CenterForm(*this, 0);
    gintRedrSearchLoaded = 1;
    // No transaction is begun here: the window waits, shown or hidden, for
    // as long as the worker likes, and an open transaction would hold the
    // write lock (SQLite) or sit idle in a transaction (PostgreSQL) all that
    // time. The text-file search holds one for its own work only.
    subInitConditions();
    // The window opens in condition mode with front matching.
    optSel[0]->setChecked(true);
    optSel_Click(0);
    optFrontMatch->setChecked(true);
    m_intQueryOption = 0;
    fillLists();
    if (!txtCbo.isEmpty()) {
        // The opener's list index picks the row its text goes to: 0 the barcode row 2, 1 the cert
        // id row 1, 2 the id card row 4, 3 the name row 3, 4 the other-number row 10. An index
        // outside 0 to 4 places nothing.
        static constexpr int kPresetRow[5] = {2, 1, 4, 3, 10};
        if (idxCbo >= 0 && idxCbo <= 4)
            spdRedrQuery->SetTextMatrix(kPresetRow[idxCbo], 1, txtCbo);
    }
    cmdQuery->setEnabled(someConditionHeld());
    subInitSpd();
    m_blnIfSelect = false;
    subSetResultButtons(false);
    spdRedrQuery->SetActiveCell(1, 1);
    spdRedrQuery->setFocus();
    // A preset text enables the search, which then runs at once without the worker pressing Query,
    // and gintAutoSeek is cleared after it.
    if (cmdQuery->isEnabled()) {
        cmdQuery_Click();
        gintAutoSeek = 0;
    }
    gintRedrSearchLoaded = 1;
}

void frmRedrSearch::subInitConditions()
{
    // The condition grid has a caption column 0 and one entry column 1, with rows 1 to 12.
    spdRedrQuery->SetRedraw(false);
    spdRedrQuery->SetMaxCols(1);
    spdRedrQuery->SetMaxRows(12);
    spdRedrQuery->SetTextMatrix(0, 1, QStringLiteral("检 索 条 件"));
    spdRedrQuery->SetColWidthChars(0, 12);
    // The condition column takes the rest of the grid's width.
    spdRedrQuery->SetExtendLastCol(true);
    for (int row = 1; row <= 12; ++row) {
        const ConditionRow& condition = kConditionRows[row];
        // A row whose caption entry is empty shows the built-in default instead.
        QString caption = condition.cardCaption ? gstrRedrCertCaption[condition.caption] : gstrRedrCaption[condition.caption];
        if (caption.isEmpty())
            caption = QString::fromUtf16(kConditionDefaults[row]);
        spdRedrQuery->SetTextMatrix(row, 0, caption);
        // m_strCondField is filled here and read by buildQuery, so this must run before any
        // search.
        m_strCondField[static_cast<size_t>(row)] = QString::fromLatin1(condition.field);
        spdRedrQuery->SetLocked(row, 1, false);
        spdRedrQuery->SetRowHeight(row, 240);
    }
    spdRedrQuery->SetRedraw(true);
}

void frmRedrSearch::fillLists()
{
    // Rows 5 and 9 list reader types and departments by name, while codeList stores each entry's
    // code in m_typeCodes or m_deptCodes.
    spdRedrQuery->SetCellTypeComboBox(5, 1, codeList(gvarRedrType, m_typeCodes), false);
    spdRedrQuery->SetCellTypeComboBox(9, 1, codeList(gvarDepartment, m_deptCodes), false);
    // Rows 6, 7, 8, 11 and 12 list the entries of the shared item lists; unlike rows 5 and 9,
    // buildQuery reads them as text.
    const std::pair<int, const SelectResult*> typed[] = {
        {6, &gvarItemList11}, {7, &gvarItemList15}, {8, &gvarItemList12}, {11, &gvarItemList13}, {12, &gvarItemList14},
    };
    for (const auto& [row, list] : typed)
        spdRedrQuery->SetCellTypeComboBox(row, 1, itemList(*list), true);
}

void frmRedrSearch::subInitSpd()
{
    // The list is emptied to no rows and given its twelve headers and widths from kResultColumns.
    spdQueryResult->SetRedraw(false);
    lblQueryResult->setText(QStringLiteral("0"));
    spdQueryResult->SetMaxRows(0);
    spdQueryResult->SetMaxCols(12);
    for (int col = 1; col <= 12; ++col) {
        const ResultColumn& column = kResultColumns[col - 1];
        spdQueryResult->SetTextMatrix(0, col, QString::fromUtf16(column.header));
        spdQueryResult->SetColWidthChars(col, column.width);
    }
    // Row -1 applies the check-box type to column 1 of every row.
    spdQueryResult->SetCellTypeCheckBox(-1, 1);
    spdQueryResult->SetRedraw(true);
}

void frmRedrSearch::subSetResultButtons(bool enabled)
{
    cmdOK->setEnabled(enabled);
    cmdResultCancel->setEnabled(enabled);
    cmdSelectAll->setEnabled(enabled);
}

bool frmRedrSearch::someConditionHeld()
{
    // True once any condition row holds a non-blank text; spaces alone do not count.
    for (int row = 1; row <= 12; ++row) {
        if (!rt::Trim(spdRedrQuery->TextMatrix(row, 1)).isEmpty())
            return true;
    }
    return false;
}

void frmRedrSearch::trimAndUpperConditions()
{
    // Only the rows in kUpperRows change, and a cell is written back only when its text actually
    // changes.
    for (int row : kUpperRows) {
        const QString text = spdRedrQuery->TextMatrix(row, 1);
        const QString upper = rt::Trim(text).toUpper();
        if (upper != text)
            spdRedrQuery->SetTextMatrix(row, 1, upper);
    }
}

void frmRedrSearch::spdRedrQuery_KeyDown(int* keyCode)
{
    // 13 is the Enter key code; any other key is left to the grid, and Enter's code is cleared so
    // the grid takes no action of its own on it.
    if (*keyCode != 13)
        return;
    *keyCode = 0;
    // The conditions are normalized before the search reads them.
    trimAndUpperConditions();
    cmdQuery_Click();
}

void frmRedrSearch::optSel_Click(int index)
{
    // m_mode decides both which inputs show here and what buildQuery builds: 0 conditions, 1
    // barcode range, 2 cert id range, 3 expiry date range, 4 registration date range, 5 text file.
    m_mode = index;
    optSel[static_cast<size_t>(index)]->setChecked(true);
    fraSelOut->hide();
    const bool range = index == 1 || index == 2;
    const bool dates = index == 3 || index == 4;
    const bool file = index == 5;
    // In file mode the condition grid and match options are disabled, as buildQuery ignores the
    // conditions there.
    fraSelOut->setVisible(file);
    fraSearch->setEnabled(!file);
    spdRedrQuery->setEnabled(!file);
    lblFrom->setEnabled(index != 0);
    lblTo->setEnabled(index != 0);
    // Condition mode greys all four boxes and returns before touching their visibility or the
    // search button.
    if (index == 0) {
        for (QLineEdit* box : {txtFrom, txtTo, txtFromDate, txtToDate})
            setBoxLook(*box, false);
        return;
    }
    for (QLineEdit* box : {txtFrom, txtTo}) {
        setBoxLook(*box, range);
        box->setVisible(range);
    }
    for (QLineEdit* box : {txtFromDate, txtToDate}) {
        setBoxLook(*box, dates || file);
        box->setVisible(dates || file);
    }
    // In file mode Query is disabled: that search is started by the file button, through
    // FindReadersFromFile.
    cmdQuery->setEnabled(!file);
}

QString frmRedrSearch::buildQuery()
{
    // The operator follows the match option: LIKE for front match, "=" for exact.
    QString op;
    if (m_intQueryOption == 0)
        op = QStringLiteral(" LIKE ");
    else if (m_intQueryOption == 1)
        op = QStringLiteral(" = ");
    QString sql;
    for (const char* piece : kSelectPieces)
        sql += QString::fromLatin1(piece);
    const int mode = m_mode;
    // Both ends must be filled and of equal length. The length test keeps texts of other lengths
    // out of the text comparison: from A0010 to A0020 would otherwise take A002, which sorts
    // between them.
    if (mode == 1 || mode == 2) {
        const QString from = txtFrom->text();
        const QString to = txtTo->text();
        if (rt::Trim(from).isEmpty() || rt::Trim(to).isEmpty()) {
            LIB_ShowMsg(QStringLiteral("条码号或者证件号区间不许为空!"), 0);
            return {};
        }
        if (from.size() != to.size()) {
            LIB_ShowMsg(QStringLiteral("条码号或者证件号起止长度不一致!"), 0);
            return {};
        }
        const QString column = mode == 1 ? QStringLiteral("READER_CERT.redr_cert_id") : QStringLiteral("READER.cert_id");
        const QString lengthColumn = mode == 1 ? QStringLiteral("READER_CERT.redr_cert_id") : QStringLiteral("READER_CERT.cert_id");
        sql += QStringLiteral(" AND ") + column + QStringLiteral(">=") + LIB_SqlQuoteLookup(from);
        sql += QStringLiteral(" AND ") + column + QStringLiteral("<=") + LIB_SqlQuoteLookup(to);
        sql += QStringLiteral(" AND length(") + lengthColumn + QStringLiteral(") = ") + QString::number(from.size());
    } else if (mode == 3 || mode == 4) {
        // Both dates must parse; they are written back in yyyy-MM-dd form and compared as that
        // quoted text.
        const std::optional<QDate> from = typedDate(txtFromDate->text());
        const std::optional<QDate> to = typedDate(txtToDate->text());
        if (!from || !to) {
            LIB_ShowMsg(QStringLiteral("时间输入错误!"), 0);
            return {};
        }
        const QString fromText = from->toString(QStringLiteral("yyyy-MM-dd"));
        const QString toText = to->toString(QStringLiteral("yyyy-MM-dd"));
        txtFromDate->setText(fromText);
        txtToDate->setText(toText);
        const QString column = mode == 3 ? QStringLiteral("READER_cert.end_date") : QStringLiteral("reader.redr_reg_day");
        sql += QStringLiteral(" AND ") + column + QStringLiteral(">=") + LIB_SqlQuote(fromText);
        sql += QStringLiteral(" AND ") + column + QStringLiteral("<=") + LIB_SqlQuote(toText);
    } else if (mode == 5) {
        sql += ReaderFileSearchCondition();
    }
    // In every mode but the file mode the condition rows are added too, so a range or date search
    // is narrowed by any filled condition.
    if (mode != 5) {
        for (int row = 1; row <= 12; ++row) {
            const QString& field = m_strCondField[static_cast<size_t>(row)];
            if (row == 5 || row == 9) {
                // A code list's chosen entry becomes its code; no choice (an index below 0) or the
                // undecided entry, whose index lies past the codes, adds no condition.
                const int entry = spdRedrQuery->ComboIndex(row, 1);
                const QStringList& codes = ListCodes(row);
                if (entry >= 0 && entry < codes.size())
                    sql += QStringLiteral(" AND ") + field + QStringLiteral(" = ") + LIB_SqlQuote(codes.at(entry)) + u')';
                continue;
            }
            QString text = rt::Trim(spdRedrQuery->TextMatrix(row, 1));
            if (text.isEmpty())
                continue;
            // Fields compared through UPPER get an upper-cased value even if the text was never
            // normalized by Enter or by leaving the grid.
            if (field.startsWith(QLatin1String("(UPPER(")))
                text = text.toUpper();
            // A front match on the name WANG adds " AND (UPPER(READER.name)  LIKE " with the
            // quoted WANG%, then the prefix range, then the closing parenthesis.
            sql += QStringLiteral(" AND ") + field + op + GetMatchValue(m_intQueryOption, text);
            // The name's prefix as a range too: its index then serves.
            if (row == 3 && m_intQueryOption == 0)
                sql += PrefixRange(QStringLiteral("UPPER(READER.name)"), text);
            sql += u')';
        }
    }
    for (const char* piece : kOrderPieces)
        sql += QString::fromLatin1(piece);
    // An empty statement, returned only after a message, tells cmdQuery_Click that nothing is to
    // be run.
    return sql;
}

void frmRedrSearch::cmdQuery_Click()
{
    const QString sql = buildQuery();
    if (sql.isEmpty())
        return;
    gstrSQL = sql;
    // Every mode but the file mode is listed as its batches arrive; the file search below collects
    // all its batches before listing.
    if (m_mode != 5) {
        listQueryInBatches(sql);
        return;
    }
    Screen.SetMousePointer(vbHourglass);
    // A search that can list the whole library is read a batch at a time,
    // with the progress window and its Cancel once it runs long; a search
    // cancelled lists the readers read so far.
    std::vector<SelectResult> batches;
    FeedOptions feed;
    // The file search reads 2000 rows a batch.
    feed.batchRows = 2000;
    feed.firstBatchRows = 0;
    feed.progress.title = QStringLiteral("读者查询");
    const qint16 fed = LIB_DB_SelectFeed(
        sql,
        [&batches](const SelectResult& batch) {
            // Each batch is kept, and returning true asks for the next one.
            batches.push_back(batch);
            return true;
        },
        feed);
    // gintRet holds the failure code, or 0 on success.
    gintRet = fed < 0 ? fed : 0;
    if (fed < 0) {
        Screen.SetMousePointer(vbDefault);
        LIB_ErrorHandle();
        return;
    }
    SelectResult result;
    if (batches.empty()) {
        // No rows: the empty result as LIB_DB_Select gives it.
        result = SelectResult::Allocate(0, 12);
    } else {
        result = joined(batches);
    }
    // m_varRedrInfo now holds every card row of this search, and the previous result is released
    // as replaceLastRows sets out.
    replaceLastRows(m_varRedrInfo, result);
    subSetResultButtons(true);
    // A listing that fails reports its error and closes the window; -1 is subShowResult's failure
    // code.
    if (subShowResult(result) == -1) {
        Screen.SetMousePointer(vbDefault);
        LIB_ErrorHandle();
        Unload();
        return;
    }
    Screen.SetMousePointer(vbDefault);
}

void frmRedrSearch::listQueryInBatches(const QString& sql)
{
    Screen.SetMousePointer(vbHourglass);
    std::vector<SelectResult> batches;
    // lastCertId carries over between batches, so a reader whose card rows are split across two
    // batches still gets one line.
    QString lastCertId;
    bool failed = false;
    FeedOptions feed;
    // The batch sizes come from the shared ReaderSearchBatchSize settings.
    feed.firstBatchRows = ReaderSearchBatchSize().first;
    feed.batchRows = ReaderSearchBatchSize().rest;
    // The first screenful is drawn as soon as it is listed, the rest as the
    // batches come.
    feed.grid = spdQueryResult;
    feed.progress.title = QStringLiteral("读者查询");
    const qint16 fed = LIB_DB_SelectFeed(
        sql,
        [&](const SelectResult& batch) {
            try {
                if (batches.empty()) {
                    // The last list stays until the query has read rows: a
                    // statement refused at once leaves it as it was.
                    spdQueryResult->SetMaxRows(0);
                    spdQueryResult->setEnabled(true);
                }
                batches.push_back(batch);
                appendReaderRows(batch, lastCertId);
                // The hit count follows each batch.
                lblQueryResult->setText(QString::number(spdQueryResult->MaxRows()));
                return true;
            } catch (...) {
                // A failure while listing is stored as the current error and stops the feed by
                // returning false; it is reported once the feed has ended.
                LIB_SetErrFromCurrentException();
                failed = true;
                return false;
            }
        },
        feed);
    gintRet = fed < 0 ? fed : 0;
    if (fed < 0) {
        // Failed after its first rows were listed: the spread shows the last
        // result again, as a failed query leaves it.
        if (!batches.empty())
            subShowResult(m_varRedrInfo);
        Screen.SetMousePointer(vbDefault);
        LIB_ErrorHandle();
        return;
    }
    // Every card row read, a cancelled query's too; no rows: the empty
    // result as LIB_DB_Select gives it.
    replaceLastRows(m_varRedrInfo, batches.empty() ? SelectResult::Allocate(0, 12) : joined(batches));
    // The batches are dropped now that their rows are in m_varRedrInfo.
    batches.clear();
    subSetResultButtons(true);
    // A listing failure reports and closes the window, after the rows read have already replaced
    // the previous result.
    if (failed) {
        Screen.SetMousePointer(vbDefault);
        LIB_ErrorHandle();
        Unload();
        return;
    }
    // With no rows subShowResult greys the list and zeroes the count; otherwise the rows are
    // already listed, and the confirm buttons wait for a row to be picked.
    if (m_varRedrInfo.RowCount() == 0) {
        subShowResult(m_varRedrInfo);
    } else {
        lblQueryResult->setText(QString::number(spdQueryResult->MaxRows()));
        cmdOK->setEnabled(false);
        cmdResultCancel->setEnabled(false);
    }
    Screen.SetMousePointer(vbDefault);
}

void frmRedrSearch::appendReaderRows(const SelectResult& rows, QString& lastCertId)
{
    // One row per reader: the rows come by reader id, each reader's first
    // card row the one that sorts first.
    std::vector<qsizetype> shown;
    // listed is false on an empty grid, so the first row of a new list always shows even if its
    // cert id equals lastCertId.
    bool listed = spdQueryResult->MaxRows() > 0;
    // Field 2 is the reader's cert id: rows with ids R1, R1, R2 show rows 0 and 2, and lastCertId
    // ends as R2 for the next batch.
    for (qsizetype row = 0; row < rows.RowCount(); ++row) {
        QString certId = rows(row + 2, 2).toText();
        if (listed && certId == lastCertId)
            continue;
        shown.push_back(row);
        lastCertId = std::move(certId);
        listed = true;
    }
    int line = spdQueryResult->MaxRows();
    // The grid grows once, by the number of new lines, and then each line is filled.
    spdQueryResult->SetMaxRows(line + static_cast<int>(shown.size()));
    for (const qsizetype row : shown) {
        ++line;
        // The box is ticked when redr_flag is "0", under the header 已注销.
        spdQueryResult->SetCellChecked(line, 1, rows(row + 2, 0).toText() == u"0");
        // Columns 2 to 11 take fields 1 to 10; an empty field is not written.
        for (int col = 2; col <= 11; ++col) {
            // A new row's cell reads "" without a text of its own.
            const QString text = rows(row + 2, col - 1).toText();
            if (!text.isEmpty())
                spdQueryResult->SetTextMatrix(line, col, text);
        }
        // Column 12 shows field 11, the card flag, as its name.
        spdQueryResult->SetTextMatrix(line, 12, CertFlagText(rows(row + 2, 11).toText()));
    }
}

qint16 frmRedrSearch::subShowResult(const SelectResult& result)
{
    Screen.SetMousePointer(vbHourglass);
    // An empty result greys the list, zeroes the count and returns 1.
    if (result.RowCount() == 0) {
        spdQueryResult->SetMaxRows(0);
        spdQueryResult->setEnabled(false);
        subSetResultButtons(false);
        lblQueryResult->setText(QStringLiteral("0"));
        Screen.SetMousePointer(vbDefault);
        return 1;
    }
    try {
        const ui::Grid::ListFill fill(spdQueryResult);
        spdQueryResult->SetRedraw(false);
        // The list is rebuilt from nothing: last starts empty and the grid has no rows, so the
        // first row always shows.
        spdQueryResult->SetMaxRows(0);
        spdQueryResult->setEnabled(true);
        QString last;
        appendReaderRows(result, last);
        spdQueryResult->SetRedraw(true);
        lblQueryResult->setText(QString::number(spdQueryResult->MaxRows()));
        Screen.SetMousePointer(vbDefault);
        // A fresh list starts with no row picked, so OK and Deselect stay disabled until a click.
        cmdOK->setEnabled(false);
        cmdResultCancel->setEnabled(false);
        return 0;
    } catch (...) {
        spdQueryResult->SetRedraw(true);
        LIB_SetErrFromCurrentException();
        // -1 tells the caller that the error is stored for LIB_ErrorHandle.
        return -1;
    }
}

void frmRedrSearch::spdQueryResult_Click(int row)
{
    // Clicks on the header row or past the last row are ignored.
    if (row < 1 || row > spdQueryResult->MaxRows())
        return;
    // The clicked row keeps the state the grid gave it while every other row is deselected, so at
    // most one row is selected.
    const bool selected = spdQueryResult->RowSelected(row);
    for (int r = 1; r <= spdQueryResult->MaxRows(); ++r) {
        if (spdQueryResult->RowSelected(r))
            spdQueryResult->SetRowSelected(r, false);
    }
    spdQueryResult->SetRowSelected(row, selected);
    // OK and Deselect are enabled exactly when a row is selected.
    const bool any = spdQueryResult->SelectedRowCount() > 0;
    cmdOK->setEnabled(any);
    cmdResultCancel->setEnabled(any);
}

void frmRedrSearch::cmdSelectAll_Click()
{
    for (int r = 1; r <= spdQueryResult->MaxRows(); ++r)
        spdQueryResult->SetRowSelected(r, true);
    // The viewport is repainted so that every row's new selection shows.
    spdQueryResult->viewport()->update();
    cmdOK->setEnabled(true);
    cmdResultCancel->setEnabled(true);
}

void frmRedrSearch::cmdResultCancel_Click()
{
    for (int r = 1; r <= spdQueryResult->MaxRows(); ++r)
        spdQueryResult->SetRowSelected(r, false);
    // The active cell returns to the first row when there is one.
    if (spdQueryResult->MaxRows() > 0)
        spdQueryResult->SetActiveCell(1, 1);
    cmdOK->setEnabled(false);
    cmdResultCancel->setEnabled(false);
}

void frmRedrSearch::cmdOK_Click()
{
    // Only the first selected row is taken.
    for (int r = 1; r <= spdQueryResult->MaxRows(); ++r) {
        if (!spdQueryResult->RowSelected(r))
            continue;
        // The state name in column 12 turns back into a flag: 注销 gives "0", 挂失 "2", any other name
        // "1".
        const QString state = spdQueryResult->TextMatrix(r, 12);
        if (state == u"注销")
            m_strCertFlag = QStringLiteral("0");
        else if (state == u"挂失")
            m_strCertFlag = QStringLiteral("2");
        else
            m_strCertFlag = QStringLiteral("1");
        // Column 3 holds the cert id and column 2 the barcode, as appendReaderRows filled them.
        m_strRedrID = spdQueryResult->TextMatrix(r, 3);
        m_strRedrBarcode = spdQueryResult->TextMatrix(r, 2);
        break;
    }
    m_blnIfSelect = true;
    // The window is hidden, not unloaded, so the opener can read the chosen reader after ShowModal
    // returns and a later search can reuse the window.
    hide();
}

void frmRedrSearch::cmdExit_Click()
{
    m_blnIfSelect = false;
    // Closing without a choice leaves m_blnIfSelect false, which the opener reads as no reader
    // chosen.
    hide();
}

void frmRedrSearch::cmdFile_Click()
{
    // The previous target is saved and restored, so the format dialog writes to this window only
    // for this look-up.
    const QPointer<frmRedrSearch> kept = gfrmImportTarget;
    gfrmImportTarget = this;
    const QPointer<frmRedrSearch> self(this);
    // The search runs only if this window still exists when the look-up calls back.
    FindReadersFromFile([this, self] {
        if (self)
            cmdQuery_Click();
    });
    gfrmImportTarget = kept;
}

void frmRedrSearch::QueryUnload(bool& cancel)
{
    Q_UNUSED(cancel);
}

void frmRedrSearch::FormUnload()
{
    // An unloaded window reports no choice and tells the reader information window to build a new
    // one.
    m_blnIfSelect = false;
    gintRedrSearchLoaded = 0;
}

ReaderSearchBatches& ReaderSearchBatchSize()
{
    // One instance for the whole program, made on the first call.
    static ReaderSearchBatches batches;
    return batches;
}

frmRedrSearch& RedrSearchForm(QWidget* owner)
{
    // A loaded search window is reused with its conditions and list; otherwise a new one is made
    // with the given owner.
    if (auto* loaded = qobject_cast<frmRedrSearch*>(ui::FindLoadedForm(QStringLiteral("frmRedrSearch"))))
        return *loaded;
    return *new frmRedrSearch(owner);
}

// ===========================================================================
// frmDataType

frmDataType::frmDataType(QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmDataType"));
    setWindowTitle(QStringLiteral("数据导入格式选择"));
    setFixedSize(ui::TwipsSize(4035, 1590));
    fraBack = new QGroupBox(QStringLiteral("数据格式"), this);
    fraBack->setObjectName(QStringLiteral("fraBack"));
    fraBack->setGeometry(ui::TwipsRect(90, 60, 2550, 1380));
    optSelect[0] = newOption(fraBack, QStringLiteral("optSelect0"), u"回车换行", ui::TwipsRect(150, 300, 2200, 300));
    optSelect[1] = newOption(fraBack, QStringLiteral("optSelect1"), u"分隔符", ui::TwipsRect(150, 780, 1100, 300));
    txtInput = newBox(fraBack, "txtInput", ui::TwipsRect(1290, 735, 1080, 360));
    // Newline-separated values are the default layout.
    optSelect[0]->setChecked(true);
    On(optSelect[0], &QRadioButton::clicked, [this] { optSelect_Click(0); });
    On(optSelect[1], &QRadioButton::clicked, [this] { optSelect_Click(1); });
    cmdOk = newButton(this, "cmdOk", u"确定(&O)", ui::TwipsRect(2790, 150, 1110, 400));
    cmdCancel = newButton(this, "cmdCancel", u"取消(&C)", ui::TwipsRect(2790, 780, 1110, 400));
    // Enter confirms, Escape cancels.
    cmdOk->setDefault(true);
    SetCancelButton(cmdCancel);
    On(cmdOk, &QPushButton::clicked, [this] { cmdOk_Click(); });
    On(cmdCancel, &QPushButton::clicked, [this] { cmdCancel_Click(); });
    LoadAtFirstShow([this] { Form_Load(); });
}

frmDataType::~frmDataType() = default;

void frmDataType::Form_Load()
{
    LIB_CenterForm(*this, 0);
    optSelect[0]->setChecked(true);
    // Each load starts in newline mode with the delimiter box greyed.
    setBoxLook(*txtInput, false);
    optSelect[0]->setFocus();
}

void frmDataType::optSelect_Click(int index)
{
    // The delimiter box is usable only in delimiter mode, and takes the focus then.
    if (index == 0) {
        setBoxLook(*txtInput, false);
    } else {
        setBoxLook(*txtInput, true);
        txtInput->setFocus();
    }
}

void frmDataType::cmdOk_Click()
{
    // With no target the dialog only closes. Newline mode clears r_strInput; delimiter mode stores
    // the trimmed delimiter, and a blank one clears r_blnOpen so that no file is opened.
    if (gfrmImportTarget) {
        gfrmImportTarget->r_blnOpen = true;
        if (optSelect[0]->isChecked()) {
            gfrmImportTarget->r_strInput.clear();
        } else {
            const QString delimiter = rt::Trim(txtInput->text());
            gfrmImportTarget->r_strInput = delimiter;
            if (delimiter.isEmpty())
                gfrmImportTarget->r_blnOpen = false;
        }
    }
    Unload();
}

void frmDataType::cmdCancel_Click()
{
    // Cancel leaves no file to open.
    if (gfrmImportTarget) {
        gfrmImportTarget->r_strInput.clear();
        gfrmImportTarget->r_blnOpen = false;
    }
    Unload();
}

// ===========================================================================
// The batch look-up

QString ReaderFileSelectText()
{
    // The statement handed to the server procedure as STRSQL along with each value's condition.
    return QStringLiteral(" SELECT READER.cert_id ") + QStringLiteral(" FROM READER, READER_CERT ") +
           QStringLiteral(" WHERE READER.cert_id = READER_CERT.cert_id ");
}

QString ReaderFileSearchCondition()
{
    // The readers the file named, read by their key: as a correlated test on
    // each reader ("exists (select text from lt_tmp_table t where
    // READER.cert_id = t.text)", the same rows) SQLite walks every reader of
    // the library and looks each one up in the work table.
    return QStringLiteral(" AND READER.cert_id IN (SELECT text FROM lt_tmp_table)");
}

QString ReaderFileCondition(const QString& prefix, const QString& value)
{
    // The value quoted as LIB_SqlQuote quotes it, in one allocation: a file
    // makes one condition a value.
    QString condition;
    // The reserve covers the worst case, every character a quote and so doubled, plus the fixed
    // text; a value AB'C gives " AND ( ", the prefix, then 'AB''C' ) ".
    condition.reserve(prefix.size() + 2 * value.size() + 12);
    condition += QLatin1String(" AND ( ");
    condition += prefix;
    condition += u'\'';
    for (const QChar c : value) {
        if (c == u'\'')
            condition += u'\'';
        condition += c;
    }
    condition += QLatin1String("' ) ");
    return condition;
}

void FindReadersFromFile(const std::function<void()>& search)
{
    // Without a target window the search runs as it stands, with no file.
    frmRedrSearch* target = gfrmImportTarget;
    if (!target) {
        search();
        return;
    }
    // The target's file choice is reset so that only this dialog's answer counts.
    target->r_blnOpen = false;
    target->r_strInput.clear();
    {
        // The dialog is held through a QPointer because its buttons unload it.
        QPointer<frmDataType> dialog(new frmDataType(target));
        dialog->ShowModal();
        // Closed otherwise than by its buttons (its load failed): it goes.
        if (dialog && !dialog->IsUnloaded())
            LIB_UnloadForm(dialog.data());
    }
    // If the target window went away during the dialog, or no file is to be opened, the plain
    // search runs.
    if (!gfrmImportTarget || !target->r_blnOpen) {
        search();
        return;
    }
    target->dlgOpen.Owner = target;
    target->dlgOpen.FileName.clear();
    target->dlgOpen.Filters = {{QStringLiteral("文本文件(*.txt)"), QStringLiteral("*.txt")}};
    target->dlgOpen.ShowOpen();
    const QString fileName = target->dlgOpen.FileName;
    // An empty file name means the open dialog was cancelled.
    if (fileName.isEmpty()) {
        search();
        return;
    }
    Screen.SetMousePointer(vbHourglass);
    gstrSQL = ReaderFileSelectText();
    // The prefix follows the file's content option: cert ids or barcodes.
    const QString prefix = QString::fromUtf16(target->optOut[0]->isChecked() ? kCertIdPrefix : kBarcodePrefix);
    // The values go to the server as they are read, a batch at a time, so
    // that a file of any size takes the same memory. The work table's rows
    // live as long as this transaction, which begins with the first batch:
    // the server calls and the search that reads them share it.
    std::optional<DbTransaction> transaction;
    qint16 called = 0;
    const std::optional<ReaderFileCount> count =
        ReadReaderFile(fileName, target->r_strInput, [&](const QStringList& values) {
            if (!transaction) {
                // The first batch begins the transaction; later batches let events run first.
                transaction.emplace();
            } else {
                // A long file: the window answers between its batches. A
                // file of one batch is read before the window next paints,
                // which then draws the readers found.
                QCoreApplication::processEvents();
            }
            called = CallGetReaderData(gstrSQL, values, prefix);
            // A failed call stops the reading, and its -1 stays in called.
            return called == 0;
        });
    // r_blnOpen is cleared once the file has been read.
    target->r_blnOpen = false;
    // A file that cannot be read rolls back any batches already sent, reports the file and runs
    // the plain search.
    if (!count) {
        if (transaction)
            transaction->Rollback();
        Screen.SetMousePointer(vbDefault);
        LIB_ShowMsg(QStringLiteral("E无法读取文件 ") + QDir::toNativeSeparators(fileName), 0);
        search();
        return;
    }
    // A file without values is reported as a failed call: the general
    // run-time message. One whose every text was passed over says so below.
    if (!transaction && count->passedOver == 0) {
        // This call with no values returns -1, so the general run-time message below follows.
        transaction.emplace();
        called = CallGetReaderData(gstrSQL, {}, prefix);
    }
    Screen.SetMousePointer(vbDefault);
    // A transaction is always open at this point, begun either by the first batch or by the empty
    // call above.
    if (called == -1) {
        transaction->Rollback();
        // A failed call has reported itself (a second, empty box would say
        // nothing more); a file without values is reported here.
        if (count->values == 0)
            LIB_ErrorHandle();
    }
    // The search runs before the commit, while the work table still holds this file's rows.
    search();
    // The commit comes after the search, and a failed commit is reported.
    if (transaction && transaction->IsOpen() && transaction->Commit() < 0)
        LIB_ErrorHandle();
    // Texts that were neither barcodes nor cert ids are counted and reported after the search.
    if (called == 0 && count->passedOver > 0) {
        LIB_ShowMsg(QStringLiteral("I文件中有") + QString::number(count->passedOver) +
                        QStringLiteral("项不是条码号或者证件号，未查找!"),
                    0);
    }
}

qint16 CallGetReaderData(const QString& selectText, const QStringList& values, const QString& prefix)
{
    // The three parameters are removed first, so leftovers from an earlier call that failed part
    // way cannot clash with the new ones.
    OraParameters& parameters = gOraDatabase->Parameters();
    try {
        parameters.Remove(QStringLiteral("STRSQL"));
        parameters.Remove(QStringLiteral("ARRAYSIZE"));
        parameters.Remove(QStringLiteral("CONDITION"));
        // No values gives -1 without a server call and without an error of its own.
        if (values.isEmpty())
            return -1;
        const int n = static_cast<int>(values.size());
        parameters.Add(QStringLiteral("STRSQL"), selectText, ORAPARM_INPUT);
        parameters.Add(QStringLiteral("ARRAYSIZE"), Variant(static_cast<qint32>(n)), ORAPARM_INPUT);
        // A table parameter of n entries, each up to 1800 characters, holding one condition per
        // value.
        OraParameter& condition = parameters.AddTable(QStringLiteral("CONDITION"), ORAPARM_INPUT, ORATYPE_VARCHAR2, n, 1800);
        for (int i = 0; i < n; ++i)
            condition.Put_Value(ReaderFileCondition(prefix, values.at(i)), i);
        gOraDatabase->ExecuteSQL(QStringLiteral("Begin LT_COMMON.GetReaderData( :STRSQL, :ARRAYSIZE, :CONDITION); End;"));
        // They are removed again after a successful call.
        parameters.Remove(QStringLiteral("STRSQL"));
        parameters.Remove(QStringLiteral("ARRAYSIZE"));
        parameters.Remove(QStringLiteral("CONDITION"));
        return 0;
    } catch (...) {
        LIB_SetErrFromCurrentException();
        // The look-up's transaction is rolled back before the box, so that
        // nothing stays held while the worker reads it.
        if (gOraDatabase && gOraDatabase->connection().InTransaction())
            LIB_DB_Rollback();
        LIB_ErrorHandle();
        return -1;
    }
}

// ===========================================================================
// The reader information window's general search

void frmRedrInfo::cmdRedrQuery_Click()
{
    // A loaded search window is kept only for the same query text as last time; a new or changed
    // text, or both texts empty, unloads it so that Form_Load runs again with the new preset.
    if (gintRedrSearchLoaded == 1) {
        m_strSearchQuery = txtQuery->text();
        const bool keep = m_strSearchQuery == m_strLastQuery && (!m_strSearchQuery.isEmpty() || !m_strLastQuery.isEmpty());
        if (!keep)
            subUnloadRedrSearch();
    }
    const QPointer<frmRedrInfo> self(this);
    QPointer<frmRedrSearch> search(&RedrSearchForm(this));
    // The list index and text are handed over before showing, for Form_Load to read on the first
    // show.
    search->idxCbo = static_cast<qint16>(cboQuery->currentIndex());
    search->txtCbo = txtQuery->text();
    search->ShowModal();
    // This window may have been closed while the search was open; nothing more happens then, nor
    // when no reader was chosen.
    if (!self || IsUnloaded() || !search || !search->m_blnIfSelect)
        return;
    // The chosen reader becomes the current one through the shared globals that the tabs read.
    gstrRedrCertId = search->m_strRedrID;
    gstrRedrBarcode = search->m_strRedrBarcode;
    vsRedrInfo->SetRows(1);
    lRedrSearch = 0;
    subInitForm();
    // subInitForm may itself close the window.
    if (!self || IsUnloaded())
        return;
    Screen.SetMousePointer(vbHourglass);
    // The loans tab is selected and read for the new reader.
    subSelectLendInfo();
    Screen.SetMousePointer(vbDefault);
}

void frmRedrInfo::subUnloadRedrSearch()
{
    // A search window is unloaded only if one is loaded.
    if (auto* search = ui::FindLoadedForm(QStringLiteral("frmRedrSearch")))
        LIB_UnloadForm(search);
}
