#include "items/frmMarcNoSeek.h"

#include "core/config.h"
#include "core/formhelpers.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "core/startupreaders.h"
#include "core/texthelpers.h"
#include "core/unicodemarc.h"
#include "items/bookhits.h"
#include "items/frmBookInfo.h"
#include "marc/brieflist.h"
#include "marc/marcfields.h"
#include "marc/marcrecord.h"
#include "marc/searchterms.h"
#include "platform/runtime/strings.h"
#include "platform/ui/grid.h"
#include "platform/ui/screen.h"
#include "platform/ui/tabstrip.h"
#include "platform/ui/twips.h"
#include "shell/currentreader.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

std::array<SeekOperator, 3> gSeekOperator;
qint16 gintMarcNoSeekLoaded = 0;

namespace {

// The visible area, in twips: the five rows and the two buttons.
constexpr double kVisibleWidth = 8820;
constexpr double kVisibleHeight = 2340;
// The rows: the path list, the operator list, and the value box 50 right of
// the operator list.
constexpr double kLeft = 120;
constexpr double kTop = 105;
constexpr double kIndexWidth = 1560;
constexpr double kOperatorWidth = 1200;
constexpr double kGap = 60;
constexpr double kValueWidth = 5280;
constexpr double kValueHeight = 285;
constexpr double kButtonWidth = 1215;
constexpr double kButtonHeight = 360;

const QString kNoPath = QStringLiteral("<不定>");

// Up to this many hits the brief records are read by the hits' numbers
// (a statement of a few tens of kilobytes), beyond by the search itself.
constexpr qsizetype kBriefsByNumber = 2000;

// The dialog loaded now; the window's next opening unloads it first.
QPointer<frmMarcNoSeek> g_loaded;

}  // namespace

frmMarcNoSeek* LoadedMarcNoSeek()
{
    return g_loaded.data();
}

// ---- The lockable list ---------------------------------------------------

void LockableComboBox::mousePressEvent(QMouseEvent* event)
{
    if (m_locked) {
        setFocus(Qt::MouseFocusReason);
        return;
    }
    QComboBox::mousePressEvent(event);
}

void LockableComboBox::keyPressEvent(QKeyEvent* event)
{
    // A locked list still lets the focus move on.
    if (m_locked && event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void LockableComboBox::wheelEvent(QWheelEvent* event)
{
    if (m_locked)
        return;
    QComboBox::wheelEvent(event);
}

// ---- The dialog ------------------------------------------------------------

frmMarcNoSeek::frmMarcNoSeek(frmBookInfo* owner)
    : Form(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                      Qt::WindowCloseButtonHint),
      m_owner(owner)
{
    setObjectName(QStringLiteral("frmMarcNoSeek"));
    setWindowTitle(QStringLiteral("图书检索"));
    g_loaded = this;
    buildControls();
    // A failure of the load is reported and the dialog goes without showing.
    if (!Trap([this] { Form_Load(); }))
        Unload();
}

frmMarcNoSeek::~frmMarcNoSeek()
{
    if (g_loaded == this || !g_loaded)
        gintMarcNoSeekLoaded = 0;
}

void frmMarcNoSeek::buildControls()
{
    // The rows are as high as a list shows its text; the value box sits on
    // the list's top.
    auto* probe = new LockableComboBox(this);
    const double rowHeight = std::max<double>(ui::ScreenPixelsToTwips(probe->sizeHint().height()), 315.0);
    delete probe;
    const double pitch = rowHeight + 45;
    for (int i = 0; i < kRows; ++i) {
        const double top = kTop + i * pitch;
        cboIndex[i] = new LockableComboBox(this);
        cboIndex[i]->setObjectName(QStringLiteral("cboIndex_%1").arg(i));
        cboIndex[i]->setGeometry(ui::TwipsRect(kLeft, top, kIndexWidth, rowHeight));
        cboOperator[i] = new LockableComboBox(this);
        cboOperator[i]->setObjectName(QStringLiteral("cboOperator_%1").arg(i));
        cboOperator[i]->setGeometry(ui::TwipsRect(kLeft + kIndexWidth + kGap, top, kOperatorWidth, rowHeight));
        txtValue[i] = new ui::Grid(ui::GridKind::Flex, this);
        txtValue[i]->setObjectName(QStringLiteral("txtValue_%1").arg(i));
        On(cboIndex[i], &QComboBox::activated, [this, i] { cboIndex_Click(i); });
        On(cboOperator[i], &QComboBox::activated, [this] { cmdSearch->setEnabled(true); });
        On(txtValue[i], &ui::Grid::Click, [this, i] { StartValueEdit(i); });
        On(txtValue[i], &ui::Grid::EnterCell, [this, i] { StartValueEdit(i); });
        On(txtValue[i], &ui::Grid::GotFocus, [this, i] { StartValueEdit(i); });
        On(txtValue[i], &ui::Grid::ChangeEdit, [this, i] { txtValue_ChangeEdit(i); });
        On(txtValue[i], &ui::Grid::KeyPressEdit, [this, i](int, int, int* keyAscii) { txtValue_KeyPressEdit(i, *keyAscii); });
    }
    const double rowsBottom = kTop + kRows * pitch - 45;
    const double height = std::max(kVisibleHeight, rowsBottom + 90 + kButtonHeight + 105);
    const double buttonTop = height - kButtonHeight - 105;
    cmdSearch = new QPushButton(QStringLiteral("检索(&S)"), this);
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    cmdSearch->setGeometry(ui::TwipsRect(kVisibleWidth - 2 * kButtonWidth - 240, buttonTop, kButtonWidth, kButtonHeight));
    cmdSearch->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(ui::TwipsRect(kVisibleWidth - kButtonWidth - 180, buttonTop, kButtonWidth, kButtonHeight));
    cmdCancel->setAutoDefault(false);
    SetCancelButton(cmdCancel);
    On(cmdSearch, &QPushButton::clicked, [this] { cmdSearch_Click(); });
    On(cmdCancel, &QPushButton::clicked, [this] { cmdCancel_Click(); });

    // Out of view below the visible area: the hit list and its OK.
    const double below = height + 120;
    lblTitle = new QLabel(QStringLiteral("命中记录 "), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setGeometry(ui::TwipsRect(kLeft, below, 1000, 300));
    lblRecNum = new QLabel(this);
    lblRecNum->setObjectName(QStringLiteral("lblRecNum"));
    lblRecNum->setGeometry(ui::TwipsRect(kLeft + 1000, below, 1500, 300));
    spdBookLst = new ui::Grid(ui::GridKind::Spread, this);
    spdBookLst->setObjectName(QStringLiteral("spdBookLst"));
    spdBookLst->setGeometry(ui::TwipsRect(kLeft, below + 360, kVisibleWidth - 240, 3000));
    spdBookLst->SetMaxCols(6);
    spdBookLst->SetMaxRows(0);
    spdBookLst->SetColHidden(6, true);
    On(spdBookLst, &ui::Grid::TopLeftChange, [this](int, int, int newTopRow, int) { subShowPage(newTopRow); });
    cmdOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(ui::TwipsRect(kVisibleWidth - kButtonWidth - 180, below + 3480, kButtonWidth, kButtonHeight));
    cmdOK->setAutoDefault(false);
    cmdOK->setEnabled(false);
    On(cmdOK, &QPushButton::clicked, [this] { cmdOK_Click(); });

    setFixedSize(ui::TwipsSize(kVisibleWidth, height));
    for (int i = 0; i < kRows; ++i) {
        setTabOrder(i == 0 ? static_cast<QWidget*>(cboIndex[0]) : txtValue[i - 1], cboIndex[i]);
        setTabOrder(cboIndex[i], cboOperator[i]);
        setTabOrder(cboOperator[i], txtValue[i]);
    }
    setTabOrder(txtValue[kRows - 1], cmdSearch);
    setTabOrder(cmdSearch, cmdCancel);
}

void frmMarcNoSeek::Form_Load()
{
    LIB_CenterForm(*this, 0);
    gSeekOperator = {{{QStringLiteral("前方匹配"), QStringLiteral(" Like ")},
                      {QStringLiteral("任意匹配"), QStringLiteral(" Like ")},
                      {QStringLiteral("完全匹配"), QStringLiteral(" = ")}}};
    const int paths = std::clamp<int>(gintSearchPathCount, 0, static_cast<int>(gSearchPath.size()));
    for (int i = 0; i < kRows; ++i) {
        cboOperator[i]->clear();
        for (const SeekOperator& op : gSeekOperator)
            cboOperator[i]->addItem(op.Caption);
        cboIndex[i]->clear();
        for (int k = 0; k < paths; ++k)
            cboIndex[i]->addItem(gSearchPath[static_cast<size_t>(k)].Name);
        cboIndex[i]->addItem(kNoPath);
        cboOperator[i]->SetLocked(true);
        txtValue[i]->setGeometry(ui::TwipsRect(ui::ScreenPixelsToTwips(cboOperator[i]->geometry().right() + 1) + 50,
                                               ui::ScreenPixelsToTwips(cboIndex[i]->y()), kValueWidth, kValueHeight));
        LIB_InitFlexGrid(*txtValue[i]);
    }
    // Row i starts on path i; a list of fewer paths than rows leaves the
    // rows beyond it on "<不定>".
    for (int i = 0; i < kRows; ++i) {
        cboOperator[i]->setCurrentIndex(0);
        cboIndex[i]->setCurrentIndex(std::min(i, paths));
        cboIndex_Click(i);
    }
    if (m_owner) {
        ui::Grid& box = *m_owner->txtQuickSearch;
        if (box.Editing())
            box.SetTextMatrix(1, 1, box.EditText());
        if (!rt::Trim(box.TextMatrix(1, 1)).toUpper().isEmpty()) {
            const int path = m_owner->cboQuickSearch->currentIndex();
            if (path >= 0 && path < paths) {
                cboIndex[0]->setCurrentIndex(path);
                cboIndex_Click(0);
            }
            cboOperator[0]->setCurrentIndex(0);
            SetValueText(0, box.TextMatrix(1, 1));
            cmdSearch->setEnabled(true);
        }
    }
    if (cmdSearch->isEnabled() && gintAutoSeek == 1) {
        cmdSearch_Click();
        gintAutoSeek = 0;
    }
    if (IsUnloaded())
        return;
    gintMarcNoSeekLoaded = 1;
    if (m_owner)
        m_owner->yesSel = 0;
    // The worker types the first row's value at once.
    txtValue[0]->setFocus();
}

void frmMarcNoSeek::changeEvent(QEvent* event)
{
    Form::changeEvent(event);
    // Each activation waits for a choice or a value before it searches.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !IsUnloaded())
        cmdSearch->setEnabled(false);
}

void frmMarcNoSeek::FormUnload()
{
    gintMarcNoSeekLoaded = 0;
}

// ---- The rows --------------------------------------------------------------

QString frmMarcNoSeek::RowPathCode(int index) const
{
    const int k = cboIndex[index]->currentIndex();
    if (k < 0 || k >= cboIndex[index]->count() - 1 || k >= static_cast<int>(gSearchPath.size()))
        return QString();
    return gSearchPath[static_cast<size_t>(k)].Code;
}

QString frmMarcNoSeek::ValueText(int index)
{
    ui::Grid& box = *txtValue[index];
    if (box.Editing())
        box.SetTextMatrix(1, 1, box.EditText());
    return box.TextMatrix(1, 1);
}

void frmMarcNoSeek::SetValueText(int index, const QString& text)
{
    ui::Grid& box = *txtValue[index];
    box.SetTextMatrix(1, 1, text);
    if (box.Editing())
        box.SetEditText(text);
}

void frmMarcNoSeek::cboIndex_Click(int index)
{
    const QPointer<frmMarcNoSeek> self(this);
    // A failure here is reported and closes the dialog without a result.
    const bool done = Trap([&] {
        const int k = cboIndex[index]->currentIndex();
        if (k < 0)
            return;
        if (k == cboIndex[index]->count() - 1) {
            cboIndex[index]->setCurrentIndex(-1);
            cboOperator[index]->setCurrentIndex(-1);
            cboOperator[index]->SetLocked(true);
        } else {
            cboOperator[index]->setCurrentIndex(0);
            cboOperator[index]->SetLocked(false);
        }
        SetValueText(index, QString());
        cmdSearch->setEnabled(true);
    });
    if (!done && self)
        Unload();
}

void frmMarcNoSeek::StartValueEdit(int index)
{
    ui::Grid& box = *txtValue[index];
    if (box.Rows() < 2 || box.Cols() < 2 || box.Editing())
        return;
    box.SetActiveCell(1, 1);
    box.EditCell();
}

void frmMarcNoSeek::txtValue_ChangeEdit(int index)
{
    ui::Grid& box = *txtValue[index];
    if (box.Editing())
        box.SetTextMatrix(1, 1, box.EditText());
    QString all;
    for (int i = 0; i < kRows; ++i)
        all += txtValue[i]->TextMatrix(1, 1);
    cmdSearch->setEnabled(!rt::Trim(all).isEmpty());
}

void frmMarcNoSeek::txtValue_KeyPressEdit(int index, int& keyAscii)
{
    if (keyAscii != 13)
        return;
    // Enter searches from the box, whether or not 检索 is enabled, and
    // presses no button besides.
    keyAscii = 0;
    ui::Grid& box = *txtValue[index];
    if (box.Editing() && !box.EditText().isEmpty())
        box.SetTextMatrix(1, 1, box.EditText());
    if (box.TextMatrix(1, 1).isEmpty())
        return;
    cmdSearch_Click();
}

// ---- Search and cancel -------------------------------------------------------

void frmMarcNoSeek::cmdSearch_Click()
{
    const QPointer<frmMarcNoSeek> self(this);
    qint16 result = -1;
    // A failure of the search is reported and closes the dialog without a
    // result.
    if (!Trap([&] { result = intBookSeek(); })) {
        Screen.SetMousePointer(vbDefault);
        if (self)
            Unload();
        return;
    }
    if (!self)
        return;
    gintRet = result;
    if (result >= 0 && varBookLst.RowCount() > 0 && m_owner)
        m_owner->yesSel = -1;
    // Hidden, it stays loaded; the window takes the result over.
    hide();
}

void frmMarcNoSeek::cmdCancel_Click()
{
    if (m_owner)
        m_owner->yesSel = 0;
    LIB_UnloadForm(this);
}

qint16 frmMarcNoSeek::intBookSeek()
{
    QString select = QStringLiteral(" SELECT DISTINCT idx0.marc_rec_no");
    QString from = QStringLiteral(" FROM ");
    QString where;
    bool index = false;
    bool callNo = false;
    bool copy = false;
    bool noted = false;
    // The index rows with a condition, in row order.
    std::vector<int> indexRows;
    // Each row's condition in row order: an index row's group code, operator
    // and literal, or a copy or call number row's text.
    struct RowCondition {
        int indexRow = -1;
        QString code;
        QString sqlOp;
        QString literal;
        QString text;
    };
    std::vector<RowCondition> conditions;
    for (int i = 0; i < kRows; ++i) {
        if (cboIndex[i]->currentIndex() < 0)
            continue;
        const QString code = RowPathCode(i);
        QString v = rt::Trim(ValueText(i)).toUpper();
        if (code == u"05") {
            v = BM_EanToIsbn(v);
            SetValueText(i, v);
            v = rt::Trim(v);
        }
        if (BM_IsStopwordGroup(code))
            v = BM_RemoveStopwords(v);
        if (v.isEmpty())
            continue;
        noted = true;
        v = LIB_TrimBlanks(v);
        v = v.left(BM_CharsWithinBytes(v, gintIdxTermBytes)).toUpper();
        const int op = std::clamp(cboOperator[i]->currentIndex(), 0, 2);
        const QString pattern = op == 0 ? v + u'%' : op == 1 ? u'%' + v + u'%' : v;
        const QString& sqlOp = gSeekOperator[static_cast<size_t>(op)].SqlOp;
        QString condition;
        if (code == u"91") {
            condition = QStringLiteral("call_no_lst.call_no") + sqlOp + LIB_SqlQuoteLookup(pattern) + QStringLiteral(" And ");
            callNo = true;
        } else if (code == u"92") {
            condition = QStringLiteral("indi_acct.prop_no") + sqlOp + LIB_SqlQuoteLookup(pattern) + QStringLiteral(" AND ");
            copy = true;
        } else if (code == u"93") {
            condition = QStringLiteral("indi_acct.bar_code") + sqlOp + LIB_SqlQuoteLookup(pattern) + QStringLiteral(" AND ");
            copy = true;
        } else {
            index = true;
            indexRows.push_back(i);
            const QString alias = QStringLiteral("idx") + QString::number(i);
            const QString literal = BM_SqlTextLiteral(pattern);
            from += QStringLiteral(" marc_idx ") + alias + u',';
            where += u'(' + alias + QStringLiteral(".marc_idx_grp = ") + LIB_SqlQuote(code) + QStringLiteral(" AND ") +
                     u' ' + alias + QStringLiteral(".marc_idx_cont") + sqlOp + literal + QStringLiteral(") AND ");
            conditions.push_back({i, code, sqlOp, literal, QString()});
            continue;
        }
        where += condition;
        conditions.push_back({-1, QString(), QString(), QString(), condition});
    }
    if (!noted) {
        LIB_ShowMsg(QStringLiteral("EBM003"), 0);
        return -1;
    }
    // The joins go to idx0 when row 0 holds an index condition; otherwise to
    // the alias the select names, which the FROM list holds.
    QString joined = QStringLiteral("idx0");
    if (index) {
        select = QStringLiteral(" SELECT DISTINCT idx") + QString::number(indexRows.back()) + QStringLiteral(".marc_rec_no");
        if (indexRows.front() != 0)
            joined = QStringLiteral("idx") + QString::number(indexRows.back());
    }
    // Several index rows: the first one's terms under the alias the select
    // names, each of the others a set of the record numbers its terms give,
    // which the first one's numbers must be in. Joined alias by alias, SQLite
    // walked every hit of a wide term and looked each one up in the record
    // index, and then its table row, for the next row's term; read from the
    // term index alone, the terms cost what reading them costs (a number
    // looked up in a set costs less than one put into it, and the title, the
    // first path, is the widest term as a rule). The number is compared as
    // an expression, so that no plan looks the set's numbers up in the
    // record index that way instead.
    if (indexRows.size() > 1) {
        joined = QStringLiteral("idx") + QString::number(indexRows.front());
        select = QStringLiteral(" SELECT DISTINCT ") + joined + QStringLiteral(".marc_rec_no");
        from = QStringLiteral(" FROM  marc_idx ") + joined + u',';
        where.clear();
        for (const RowCondition& c : conditions) {
            if (c.indexRow < 0) {
                where += c.text;
            } else if (c.indexRow == indexRows.front()) {
                where += u'(' + joined + QStringLiteral(".marc_idx_grp = ") + LIB_SqlQuote(c.code) + QStringLiteral(" AND  ") +
                         joined + QStringLiteral(".marc_idx_cont") + c.sqlOp + c.literal + QStringLiteral(") AND ");
            } else {
                where += joined + QStringLiteral(".marc_rec_no || '' IN (SELECT marc_rec_no FROM marc_idx WHERE marc_idx_grp = ") +
                         LIB_SqlQuote(c.code) + QStringLiteral(" AND marc_idx_cont") + c.sqlOp + c.literal + QStringLiteral(") AND ");
            }
        }
    }
    if (!from.contains(QStringLiteral("marc_idx")))
        from = QStringLiteral(" FROM marc_idx idx0, ");
    if (copy) {
        if (index) {
            from += QStringLiteral(" indi_acct,");
            where += QStringLiteral(" indi_acct.marc_rec_no = ") + joined + QStringLiteral(".marc_rec_no AND ");
        } else {
            select = QStringLiteral(" SELECT DISTINCT indi_acct.marc_rec_no");
            from = QStringLiteral(" FROM indi_acct ");
        }
    }
    if (callNo) {
        if (index) {
            from += QStringLiteral(" call_no_lst,");
            where += QStringLiteral(" call_no_lst.marc_rec_no = ") + joined + QStringLiteral(".marc_rec_no AND ");
        } else if (copy) {
            // Both tables, each copy with its title's call numbers.
            select = QStringLiteral(" SELECT DISTINCT call_no_lst.marc_rec_no");
            from = QStringLiteral(" FROM indi_acct, call_no_lst ");
            where += QStringLiteral(" call_no_lst.marc_rec_no = indi_acct.marc_rec_no AND ");
        } else {
            select = QStringLiteral(" SELECT DISTINCT call_no_lst.marc_rec_no");
            from = QStringLiteral(" FROM call_no_lst ");
        }
    }
    gstrSQL = select + from.left(from.size() - 1) + QStringLiteral(" WHERE ") + where.left(where.size() - 4);

    Screen.SetMousePointer(vbHourglass);
    gintRet = LIB_DB_Select(gstrSQL, varBookLst, 0);
    if (gintRet < 0) {
        Screen.SetMousePointer(vbDefault);
        LIB_ErrorHandle();
        return -1;
    }
    cmdSearch->setEnabled(false);
    const qsizetype hits = varBookLst.RowCount();
    lblRecNum->setText(QString::number(hits));
    spdBookLst->SetRedraw(false);
    spdBookLst->SetMaxRows(0);
    spdBookLst->SetMaxRows(static_cast<int>(hits));
    for (int row = 1; row <= hits; ++row)
        spdBookLst->SetTextMatrix(row, 6, QStringLiteral("0"));
    spdBookLst->SetRedraw(true);
    cmdOK->setEnabled(hits > 0);
    if (hits > 0 && hits <= kBriefsByNumber) {
        // The hits' records by their numbers: the search, which may have
        // read tens of thousands of index terms, does not run a second time
        // as the subquery of the read.
        QStringList quoted;
        quoted.reserve(hits);
        for (qsizetype r = 0; r < hits; ++r)
            quoted << LIB_SqlQuoteLookup(varBookLst(r + 2, 0).toText());
        BM_LoadBriefList(quoted.join(u','), 0);
    } else if (hits > 0) {
        BM_LoadBriefList(gstrSQL, 0);
    }
    Screen.SetMousePointer(vbDefault);
    return 0;
}

// ---- The hit list below the visible area -------------------------------------

void frmMarcNoSeek::subShowPage(int intStartLine)
{
    const QPointer<frmMarcNoSeek> self(this);
    const bool done = Trap([&] {
        spdBookLst->SetRedraw(false);
        const int last = std::min(intStartLine + 9, spdBookLst->MaxRows());
        for (int row = std::max(intStartLine, 1); row <= last; ++row) {
            if (spdBookLst->TextMatrix(row, 6) != u"0")
                continue;
            gMarcRec = BM_ReadMarcRecord(varBookLst(row + 1, 0).toText());
            spdBookLst->SetTextMatrix(row, 1, BM_GetMarcElement(gMarcRec, 4));
            spdBookLst->SetTextMatrix(row, 2, BM_GetMarcElement(gMarcRec, 0));
            spdBookLst->SetTextMatrix(row, 3, BM_GetMarcElement(gMarcRec, 1));
            spdBookLst->SetTextMatrix(row, 4, BM_GetMarcElement(gMarcRec, 3));
            spdBookLst->SetTextMatrix(row, 5, varBookLst.FieldCount() > 1 ? varBookLst(row + 1, 1).toText() : QString());
            spdBookLst->SetTextMatrix(row, 6, QStringLiteral("1"));
        }
        spdBookLst->SetRedraw(true);
    });
    if (!done && self)
        Unload();
}

void frmMarcNoSeek::cmdOK_Click()
{
    hide();
    const int row = spdBookLst->ActiveRow();
    if (m_owner && row >= 1 && row <= varBookLst.RowCount())
        m_owner->m_strMarcNo = varBookLst(row + 1, 0).toText();
}

// ---- The window's opening ------------------------------------------------------

void frmBookInfo::cmdBookSeek_Click()
{
    if (gintMarcNoSeekLoaded == 1) {
        if (txtQuickSearch->Editing())
            txtQuickSearch->SetTextMatrix(1, 1, txtQuickSearch->EditText());
        m_strLastSeek = rt::Trim(txtQuickSearch->TextMatrix(1, 1)).toUpper();
        if (frmMarcNoSeek* loaded = LoadedMarcNoSeek())
            LIB_UnloadForm(loaded);
        else
            gintMarcNoSeekLoaded = 0;
    }
    const QPointer<frmBookInfo> self(this);
    QPointer<frmMarcNoSeek> dialog = new frmMarcNoSeek(this);
    if (dialog && !dialog->IsUnloaded())
        dialog->ShowModal();
    if (!self || IsUnloaded() || yesSel != -1 || !dialog)
        return;
    gvarBookHits = dialog->varBookLst;
    m_strBriefSql.clear();
    vsBookInfo->SetRows(1);
    frmBookInfoSet();
    if (!self || IsUnloaded())
        return;
    tbsBookInfo->Select(QStringLiteral("BaseInfo"));
}
