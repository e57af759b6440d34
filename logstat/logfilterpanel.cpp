/*
 * Builds and fills the filter panel shared by the log search and log statistics windows, and reads
 * its choices back as codes. Two fixed tables supply the business types and the workers that have
 * no lib_worker row; small helpers place each control by grid cell and change the lists with their
 * signals blocked. LoadPanel sets both dates and then loads the business types. Their
 * preselection, through ChooseBizType, loads the log types, and entry 0 of those, through
 * ChooseLogType, sets the transaction-content boxes; the workers and computers load after that.
 * Every select shares gstrSQL, gvarResult and gintRet, so each loader finishes reading gvarResult
 * before the next select overwrites it.
 */
#include "logstat/logfilterpanel.h"

#include "core/config.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/texthelpers.h"
#include "platform/runtime/strings.h"
#include "platform/ui/colors.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/deskcontrols.h"
#include "platform/ui/twips.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace logstat {

namespace {

// One entry of cboType: the name it shows, and the business code that the first character of a log
// type is compared with.
struct BizType {
    const char16_t* name;
    const char* code;
};
// cboType's entries in their order; entry 0 is no filter.
constexpr BizType kBizTypes[kBizTypeEntries] = {
    {u"[不限]", "0"}, {u"采访", "1"}, {u"编目", "2"}, {u"典藏", "3"},
    {u"流通", "4"},   {u"期刊", "5"}, {u"统计", "7"}, {u"系统", "6"},
};

// The entries of workers that have no lib_worker row, after the workers.
struct FixedWorker {
    // Padded with blanks to four characters, as WorkerItemText pads a worker's code, so these
    // items line up with the workers' items and cut back the same way.
    const char* code;
    const char16_t* name;
};
// Appended after the workers by LoadLogWorkers, also when the list holds only the logged-in
// worker.
constexpr FixedWorker kFixedWorkers[] = {
    {"OPAC", u"OPAC"},
    {"APP ", u"应用服务"},
    {"SMS ", u"短信服务"},
    {"IVR ", u"语音自助"},
};

// Entry 0 of every list; the Chosen methods read entry 0 as no filter and return an empty text for
// it.
const QString kAll = QStringLiteral("[不限]");
// Separates a code from its name in list items; LIB_GetToken cuts at it to take the code back.
const QString kFourBlanks = QStringLiteral("    ");

// The background of a transaction-content box that takes text; kClosedBox is the background of a
// read-only one.
constexpr qint32 kOpenBox = 0xFFFFFF;
constexpr qint32 kClosedBox = 0xC0C0C0;

// The places of the controls: a cell of the panel's grid of rows and
// columns, each a label and its control.
constexpr int kLeft = 120;
constexpr int kTop = 300;
constexpr int kRowStep = 420;
constexpr int kColumnStep = 4080;
constexpr int kLabelWidth = 1140;
constexpr int kControlWidth = 2760;
constexpr int kControlHeight = 330;

struct Place {
    int row;     // from 1
    int column;  // from 1
};

// The control stands to the right of its label. Cell {2,3} gives left 120 + 2·4080 + 1140 = 9420
// and top 300 + 420 = 720, with a size of 2760 by 330 twips.
QRect controlRect(Place place)
{
    return ui::TwipsRect(kLeft + (place.column - 1) * kColumnStep + kLabelWidth, kTop + (place.row - 1) * kRowStep,
                         kControlWidth, kControlHeight);
}

QLabel* newCaption(QWidget* parent, const QString& caption, Place place, QWidget* buddy)
{
    auto* label = new QLabel(caption, parent);
    // The label fills its cell's first 1080 twips and sits 30 twips lower and 30 shorter than its
    // control.
    label->setGeometry(ui::TwipsRect(kLeft + (place.column - 1) * kColumnStep, kTop + (place.row - 1) * kRowStep + 30,
                                     kLabelWidth - 60, kControlHeight - 30));
    label->setBuddy(buddy);
    return label;
}

// Sets the Base role, which is the background behind the text, from a BGR number like the panel's
// colour constants.
void setBoxColour(QLineEdit& box, qint32 bgr)
{
    QPalette palette = box.palette();
    palette.setColor(QPalette::Base, ui::ColorFromBgr(bgr));
    box.setPalette(palette);
}

// The list's entries replaced, with no signal and nothing chosen yet.
void clearList(QComboBox& list)
{
    const QSignalBlocker blocked(list);
    list.clear();
}

void addEntry(QComboBox& list, const QString& text)
{
    const QSignalBlocker blocked(list);
    list.addItem(text);
}

// Chooses an entry and raises no signal; callers that need the reaction run it themselves.
void selectSilently(QComboBox& list, int entry)
{
    const QSignalBlocker blocked(list);
    list.setCurrentIndex(entry);
}

// Runs the select in gstrSQL and refills the list: "[不限]", then the item
// each row of gvarResult gives. A failure is reported and leaves the list as
// it was; false then.
bool reloadList(QComboBox& list, const std::function<QString(qsizetype row)>& itemOfRow)
{
    gintRet = LIB_DB_Select(gstrSQL, gvarResult, 0);
    if (gintRet < 0) {
        LIB_ErrorHandle();
        return false;
    }
    clearList(list);
    addEntry(list, kAll);
    // The data rows of gvarResult are numbered from 2 to RowCount()+1. With three rows, the items
    // come from rows 2, 3 and 4 and follow "[不限]".
    for (qsizetype r = 2; r <= gvarResult.RowCount() + 1; ++r)
        addEntry(list, itemOfRow(r));
    return true;
}

}  // namespace

QString BizTypeCode(const QString& name)
{
    // The search starts at entry 1, so "[不限]" falls through to "0" as any unlisted text does.
    for (int i = 1; i < kBizTypeEntries; ++i) {
        if (name == QString::fromUtf16(kBizTypes[i].name))
            return QString::fromLatin1(kBizTypes[i].code);
    }
    return QStringLiteral("0");
}

QString BizTypeName(const QString& logType)
{
    if (logType.isEmpty())
        return {};
    // Only the first character counts: a log type starting with '4' gives 流通. Entry 0 is skipped,
    // so '0' gives an empty text.
    const QChar first = logType.at(0);
    for (int i = 1; i < kBizTypeEntries; ++i) {
        if (first == QLatin1Char(kBizTypes[i].code[0]))
            return QString::fromUtf16(kBizTypes[i].name);
    }
    return {};
}

int BizTypeEntryOfHead(const QString& logHead)
{
    if (rt::Trim(logHead).isEmpty())
        return 0;
    // This is the untrimmed first character. A leading blank is not a digit and so gives entry 0.
    const QChar first = logHead.at(0);
    const int d = first >= QLatin1Char('0') && first <= QLatin1Char('9') ? first.digitValue() : 0;
    // 8 and 9 name no business type; the main window never passes them.
    // They choose no filter, as a head that names nothing does.
    if (d == 6)
        return 7;
    if (d == 7)
        return 6;
    return d < kBizTypeEntries ? d : 0;
}

QString WorkerItemText(const QString& code, const QString& name, bool nameTrimmed)
{
    // leftJustified only pads, so a code longer than four characters is kept whole. For example,
    // code "AB" with name " CD " and nameTrimmed gives "AB  " + four blanks + "CD".
    return rt::Trim(code).leftJustified(4, u' ') + kFourBlanks + (nameTrimmed ? rt::Trim(name) : name);
}

// The head is held by reference, so LoadPanel reads the window's string as it stands at that
// moment. That string must outlive the panel.
LogFilterPanel::LogFilterPanel(LogPanelMode mode, const QString& logHead,
                               std::function<void(const std::function<void()>&)> trap, QWidget* parent)
    : QGroupBox(QStringLiteral("查询条件"), parent), m_mode(mode), m_logHead(logHead), m_trap(std::move(trap))
{
    setObjectName(QStringLiteral("fraCondition"));
    buildControls();
    // The size comes from the layout constants, not from the children's sizes.
    resize(ui::TwipsSize(DesignWidth(), DesignHeight()));
}

int LogFilterPanel::DesignWidth() const
{
    const int columns = m_mode == LogPanelMode::Search ? 3 : 2;
    // The search window gives 2·120 + 2·4080 + 1140 + 2760 = 12300 twips; the statistics window,
    // with one column step fewer, gives 8220.
    return 2 * kLeft + (columns - 1) * kColumnStep + kLabelWidth + kControlWidth;
}

int LogFilterPanel::DesignHeight() const
{
    const int rows = m_mode == LogPanelMode::Search ? 4 : 3;
    // The search window gives 300 + 3·420 + 330 + 180 = 2070 twips; the statistics window gives
    // 1650.
    return kTop + (rows - 1) * kRowStep + kControlHeight + 180;
}

void LogFilterPanel::buildControls()
{
    const bool search = m_mode == LogPanelMode::Search;
    // The places each window gives the controls; the Tab order follows the
    // rows of the search window in both.
    const Place from{1, 1}, to{1, 2};
    // The statistics window puts the worker at row 3, column 2, after the computer; the search
    // window puts it beside the dates.
    const Place worker = search ? Place{1, 3} : Place{3, 2};
    const Place computer = search ? Place{2, 1} : Place{3, 1};
    const Place type = search ? Place{2, 2} : Place{2, 1};
    const Place detail = search ? Place{2, 3} : Place{2, 2};

    DTPicker1[0] = desk::NewDatePicker(this, "DTPicker1_0", controlRect(from));
    newCaption(this, QStringLiteral("起始日期"), from, DTPicker1[0]);
    DTPicker1[1] = desk::NewDatePicker(this, "DTPicker1_1", controlRect(to));
    newCaption(this, QStringLiteral("截止日期"), to, DTPicker1[1]);
    cboWkr = desk::NewList(this, "cboWkr", controlRect(worker));
    newCaption(this, QStringLiteral("工作人员"), worker, cboWkr);
    cboCpt = desk::NewList(this, "cboCpt", controlRect(computer));
    newCaption(this, QStringLiteral("计算机名"), computer, cboCpt);
    cboType = desk::NewList(this, "cboType", controlRect(type));
    newCaption(this, QStringLiteral("业务类型"), type, cboType);
    cboTypeDetail = desk::NewList(this, "cboTypeDetail", controlRect(detail));
    newCaption(this, QStringLiteral("操作类型"), detail, cboTypeDetail);
    for (QComboBox* list : {cboWkr, cboCpt, cboType, cboTypeDetail})
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    if (search) {
        txtMarc = desk::NewBox(this, "txtMarc", controlRect({3, 1}));
        newCaption(this, QStringLiteral("MARC记录号"), {3, 1}, txtMarc);
        txtPropNo = desk::NewBox(this, "txtPropNo", controlRect({3, 2}));
        newCaption(this, QStringLiteral("财产号"), {3, 2}, txtPropNo);
        txtCertId = desk::NewBox(this, "txtCertId", controlRect({3, 3}));
        newCaption(this, QStringLiteral("读者证件号"), {3, 3}, txtCertId);
        // Each data box and its label become element k of the control arrays txtData and lblData,
        // and they are also kept in the panel's own arrays.
        for (int k = 0; k < 3; ++k) {
            const Place place{4, k + 1};
            txtData[static_cast<size_t>(k)] =
                desk::NewBox(this, QStringLiteral("txtData_%1").arg(k).toLatin1().constData(), controlRect(place));
            QLabel* label = newCaption(this, DefaultDataCaption(k), place, txtData[static_cast<size_t>(k)]);
            label->setObjectName(QStringLiteral("lblData_%1").arg(k));
            ui::SetControlArrayElement(label, QStringLiteral("lblData"), k);
            ui::SetControlArrayElement(txtData[static_cast<size_t>(k)], QStringLiteral("txtData"), k);
            lblData[static_cast<size_t>(k)] = label;
        }
        setTabOrder(DTPicker1[0], DTPicker1[1]);
        setTabOrder(DTPicker1[1], cboWkr);
        setTabOrder(cboWkr, cboCpt);
        setTabOrder(cboCpt, cboType);
        setTabOrder(cboType, cboTypeDetail);
        setTabOrder(cboTypeDetail, txtMarc);
        setTabOrder(txtMarc, txtPropNo);
        setTabOrder(txtPropNo, txtCertId);
        setTabOrder(txtCertId, txtData[0]);
        setTabOrder(txtData[0], txtData[1]);
        setTabOrder(txtData[1], txtData[2]);
    } else {
        setTabOrder(DTPicker1[0], DTPicker1[1]);
        setTabOrder(DTPicker1[1], cboType);
        setTabOrder(cboType, cboTypeDetail);
        setTabOrder(cboTypeDetail, cboCpt);
        setTabOrder(cboCpt, cboWkr);
    }

    // The worker's choices; choices made in code run the reactions
    // themselves (ChooseBizType, ChooseLogType).
    connect(cboType, &QComboBox::activated, this, [this](int) { m_trap([this] { onBizTypeChosen(); }); });
    // Only activated(), which the worker's own pick raises, is connected, so the blocked fills and
    // silent selections never run a reaction a second time.
    connect(cboTypeDetail, &QComboBox::activated, this, [this](int) { m_trap([this] { onLogTypeChosen(); }); });
}

QString LogFilterPanel::DefaultDataCaption(int k)
{
    static const QString captions[3] = {QStringLiteral("事务内容一"), QStringLiteral("事务内容二"),
                                        QStringLiteral("事务内容三")};
    // k must lie in 0..2; nothing checks the bound.
    return captions[k];
}

void LogFilterPanel::LoadPanel(const QDate& today)
{
    DTPicker1[0]->setDate(today);
    DTPicker1[1]->setDate(today);
    LoadBizTypes();
    LoadLogWorkers();
    LoadComputers();
}

void LogFilterPanel::LoadBizTypes()
{
    clearList(*cboType);
    for (const BizType& type : kBizTypes)
        addEntry(*cboType, QString::fromUtf16(type.name));
    // The preselection runs onBizTypeChosen, which loads cboTypeDetail. A failed log-type select
    // leaves that list as it was and chooses nothing in it.
    ChooseBizType(BizTypeEntryOfHead(m_logHead));
}

void LogFilterPanel::ChooseBizType(int entry)
{
    selectSilently(*cboType, entry);
    onBizTypeChosen();
}

void LogFilterPanel::ChooseLogType(int entry)
{
    selectSilently(*cboTypeDetail, entry);
    onLogTypeChosen();
}

void LogFilterPanel::onBizTypeChosen()
{
    // Entry 0 ([不限]), or no entry at all (-1), loads every log type. Any other entry loads only
    // the types whose code starts with the chosen business code.
    if (cboType->currentIndex() <= 0)
        LoadLogTypes();
    else
        LoadLogTypesByBiz(BizTypeCode(cboType->currentText()));
}

void LogFilterPanel::LoadLogTypes()
{
    gstrSQL = QStringLiteral(" SELECT distinct log_type,log_name ") + QStringLiteral("  FROM log_type ") +
              QStringLiteral("  ORDER BY log_type ");
    fillLogTypes();
}

void LogFilterPanel::LoadLogTypesByBiz(const QString& code)
{
    gstrSQL = QStringLiteral(" SELECT distinct log_type,log_name ") + QStringLiteral("   FROM log_type ") +
              QStringLiteral("   WHERE substr(log_type,1,1) = ") + LIB_SqlQuote(code) +
              QStringLiteral("   ORDER BY log_type ");
    fillLogTypes();
}

void LogFilterPanel::fillLogTypes()
{
    // Each item is log_type + four blanks + log_name, which the readers cut back at the blanks.
    // ChooseLogType(0) runs only after a successful fill.
    if (reloadList(*cboTypeDetail, [](qsizetype r) { return gvarResult(r, 0).toText() + kFourBlanks + gvarResult(r, 1).toText(); }))
        ChooseLogType(0);
}

void LogFilterPanel::onLogTypeChosen()
{
    // The statistics window has no data boxes (txtData and lblData are null there), so it returns
    // before touching them.
    if (m_mode != LogPanelMode::Search)
        return;
    // All three boxes close and lose their text first. Entry 0 then opens all three under the
    // default captions; a chosen log type opens only the boxes whose names it gives.
    closeDataBoxes();
    if (cboTypeDetail->currentIndex() <= 0) {
        for (int k = 0; k < 3; ++k)
            openDataBox(k);
        return;
    }
    QString item = cboTypeDetail->currentText();
    // The code is the text before the first four blanks.
    LoadDataNames(LIB_GetToken(item, kFourBlanks));
}

void LogFilterPanel::closeDataBoxes()
{
    for (int k = 0; k < 3; ++k) {
        QLineEdit& box = *txtData[static_cast<size_t>(k)];
        setBoxColour(box, kClosedBox);
        box.setReadOnly(true);
        box.clear();
        lblData[static_cast<size_t>(k)]->setText(DefaultDataCaption(k));
    }
}

void LogFilterPanel::openDataBox(int k)
{
    QLineEdit& box = *txtData[static_cast<size_t>(k)];
    setBoxColour(box, kOpenBox);
    box.setReadOnly(false);
}

void LogFilterPanel::LoadDataNames(const QString& code)
{
    gstrSQL = QStringLiteral(" SELECT distinct data_name1,data_name2,data_name3 ") +
              QStringLiteral("   FROM log_type ") + QStringLiteral("   WHERE log_type = ") + LIB_SqlQuote(code);
    // If the select fails, all three boxes stay closed, as closeDataBoxes left them.
    gintRet = LIB_DB_Select(gstrSQL, gvarResult, 0);
    if (gintRet < 0) {
        LIB_ErrorHandle();
        return;
    }
    if (gvarResult.RowCount() < 1)
        return;
    // Only the first data row (row 2) is read. An empty name leaves its box closed under the
    // default caption.
    for (int k = 0; k < 3; ++k) {
        const QString name = gvarResult(2, k).toText();
        if (name.isEmpty())
            continue;
        lblData[static_cast<size_t>(k)]->setText(name);
        openDataBox(k);
    }
}

void LogFilterPanel::LoadLogWorkers()
{
    // Not trimmed for this test: a head of blanks also limits the list to
    // the logged-in worker.
    const bool singleWorker = !m_logHead.isEmpty();
    gstrSQL = QStringLiteral(" SELECT distinct wkr_no, wkr_name ") + QStringLiteral(" FROM lib_worker ");
    if (singleWorker)
        gstrSQL += QStringLiteral(" WHERE wkr_no = ") + LIB_SqlQuote(gstrWorkerNo);
    gstrSQL += QStringLiteral(" ORDER BY wkr_no ");
    // The search window trims names on both sides; the statistics window keeps them as the select
    // returns them.
    const bool nameTrimmed = m_mode == LogPanelMode::Search;
    if (!reloadList(*cboWkr, [nameTrimmed](qsizetype r) {
            return WorkerItemText(gvarResult(r, 0).toText(), gvarResult(r, 1).toText(), nameTrimmed);
        }))
        return;
    for (const FixedWorker& fixed : kFixedWorkers)
        addEntry(*cboWkr, QString::fromLatin1(fixed.code) + kFourBlanks + QString::fromUtf16(fixed.name));
    // Entry 1 whatever it holds: a logged-in worker without a lib_worker
    // row gets the OPAC entry.
    selectSilently(*cboWkr, singleWorker ? 1 : 0);
    // Disabled so that the filter stays on the logged-in worker.
    if (singleWorker)
        cboWkr->setEnabled(false);
}

void LogFilterPanel::LoadComputers()
{
    gstrSQL = QStringLiteral(" SELECT distinct comp_name ") + QStringLiteral("  FROM loca_comp_lst ") +
              QStringLiteral("  ORDER BY comp_name ");
    // Entry 0, [不限], is chosen only after a successful select; a failure keeps the old entries and
    // choice.
    if (reloadList(*cboCpt, [](qsizetype r) { return gvarResult(r, 0).toText(); }))
        selectSilently(*cboCpt, 0);
}

QString LogFilterPanel::DateText(int picker) const
{
    return DTPicker1[static_cast<size_t>(picker)]->date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString LogFilterPanel::ChosenBizType() const
{
    // Converts the shown name back to its code; entry 0 or no entry gives an empty text.
    return cboType->currentIndex() >= 1 ? BizTypeCode(cboType->currentText()) : QString();
}

QString LogFilterPanel::ChosenLogType() const
{
    if (cboTypeDetail->currentIndex() < 1)
        return {};
    QString item = cboTypeDetail->currentText();
    // The search window cuts at the first blank, the statistics window at
    // the four blanks; a code holds no blank, so both give the code.
    return LIB_GetToken(item, m_mode == LogPanelMode::Search ? QStringLiteral(" ") : kFourBlanks);
}

QString LogFilterPanel::ChosenWorker() const
{
    if (cboWkr->currentIndex() < 1)
        return {};
    QString item = cboWkr->currentText();
    // Both cuts give the code after the trim. "AB" is padded to "AB" + six blanks, so three or
    // four blanks first occur right after "AB". The fixed item "APP " + four blanks gives "APP" in
    // the same way.
    return rt::Trim(LIB_GetToken(item, m_mode == LogPanelMode::Search ? QStringLiteral("   ") : kFourBlanks));
}

QString LogFilterPanel::ChosenComputer() const
{
    // The computer name is returned exactly as listed, since items hold only comp_name.
    return cboCpt->currentIndex() >= 1 ? cboCpt->currentText() : QString();
}

}  // namespace logstat
