/*
 * Builds the rule dialog, fills its lists from the database, and on 检索 shows one row of
 * gvarCircRule in the boxes. The constructor makes all 32 txtField boxes hidden. It then places
 * only the columns that kFieldPlaces lists, into the five frames. Form_Load keeps the three
 * code-and-name tables in m_varRedrType, m_varLocation and m_varCircType, and each list entry i is
 * row i + 2 of its table. cmdSearch_Click maps the current entries back to codes through those
 * tables. ShowCircRule then turns each column of the chosen rule row into box text or a check
 * mark, and ClearCircRule empties them again.
 */
#include "consign/desk/frmRedrRule.h"

#include "circrules/circrules.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "platform/runtime/format.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/twips.h"
#include "shell/currentreader.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Columns of the rule table (gvarCircRule) with a display of their own.
namespace RuleColumn {
// TimeUnit, Preg, Renew, the two fine prices and RenewBase get their own text or check box in
// ShowCircRule. Columns FirstUnshown to LastUnshown (24 to 29) are never written. Shown caps the
// columns read so that txtField, which has 32 boxes, is never indexed past its end.
constexpr int TimeUnit = 2, Preg = 6, Renew = 7, FirstFinePrice = 22, OtherFinePrice = 23, FirstUnshown = 24,
              LastUnshown = 29, RenewBase = 31;
// Shown is used only as the upper bound of ShowCircRule's loop.
constexpr int Shown = 32;  // 32 onwards: the rule's flags and book-keeping
}  // namespace RuleColumn

// The frames, and which of them shows each box with its label.
enum Frame { Basic, Reminder, Renewal, Fine, Request };

// column picks txtField(column), and the box is moved into the frame's grid beside a label made
// from caption.
struct FieldPlace {
    int column;
    Frame frame;
    const char16_t* caption;
};

// In the order each frame lists them.
const FieldPlace kFieldPlaces[] = {
    {0, Basic, u"规则代码 "},
    {1, Basic, u"规则名称 "},
    {2, Basic, u"计时单位"},
    {3, Basic, u"正常借期 "},
    {4, Basic, u"限借册数"},
    {5, Basic, u"最大借阅册数"},
    {13, Basic, u"最小使用天数"},
    {30, Basic, u"保留本数"},
    {14, Reminder, u"到期前免催天数 "},
    {15, Reminder, u"催还后允许再使用天数"},
    {17, Reminder, u"首次催还通知时间"},
    {18, Reminder, u"二次催还通知时间"},
    {19, Reminder, u"三次催还通知时间"},
    {8, Renewal, u"最大续借次数"},
    {9, Renewal, u"到期前续借天数"},
    {10, Renewal, u"首次续借时间"},
    {11, Renewal, u"附加续借时间 "},
    {31, Renewal, u"续借起始日"},
    {16, Fine, u"允许过期次数"},
    {20, Fine, u"免罚宽限期"},
    {21, Fine, u"首次罚款天数"},
    {22, Fine, u"首次罚款单价"},
    {23, Fine, u"其他罚款单价"},
    {12, Request, u"预约到期保留天数"},
};

// The entry of a code-and-name table whose code is the one given; -1 when
// the table has none.
int EntryOfCode(const SelectResult& table, const QString& code)
{
    // Data rows of a SelectResult start at index 2, so entry i of a list is row i + 2. Column 0
    // holds the code. The first match wins when codes repeat.
    for (qsizetype row = 0; row < table.RowCount(); ++row) {
        if (table(row + 2, 0).toText() == code)
            return static_cast<int>(row);
    }
    // -1 given to setCurrentIndex leaves the combo box with no current entry.
    return -1;
}

}  // namespace

frmRedrRule::frmRedrRule(QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmRedrRule"));
    setWindowTitle(QStringLiteral("读者借阅规则"));

    // Left: the reader's type and the location, locked, and the
    // circulation types to choose from.
    cmbRedrType = new QComboBox(this);
    cmbRedrType->setObjectName(QStringLiteral("cmbRedrType"));
    cmbLocation = new QComboBox(this);
    cmbLocation->setObjectName(QStringLiteral("cmbLocation"));
    // The two boxes only display values, so they take no focus and the event filter swallows their
    // mouse, wheel and key events.
    for (QComboBox* locked : {cmbRedrType, cmbLocation}) {
        locked->setFocusPolicy(Qt::NoFocus);
        locked->installEventFilter(this);
        locked->setMinimumWidth(ui::TwipsToScreenPixels(2400));
    }
    lstBookType = new QListWidget(this);
    lstBookType->setObjectName(QStringLiteral("lstBookType"));
    lstBookType->setMinimumWidth(ui::TwipsToScreenPixels(2400));
    cmdSearch = new QPushButton(QStringLiteral("检索(&S)"), this);
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    cmdExit = new QPushButton(QStringLiteral("返回(&E)"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    // No default button: Enter in the list does not search.
    cmdSearch->setAutoDefault(false);
    cmdExit->setAutoDefault(false);
    // Escape leaves as 返回 does.
    SetCancelButton(cmdExit);

    auto* left = new QVBoxLayout;
    // The buddy lets the label's mnemonic move focus to its widget.
    const auto caption = [this](const char16_t* text, QWidget* buddy) {
        auto* label = new QLabel(QString::fromUtf16(text), this);
        label->setBuddy(buddy);
        return label;
    };
    left->addWidget(caption(u"读者类型：", cmbRedrType));
    left->addWidget(cmbRedrType);
    left->addWidget(caption(u"馆藏地：", cmbLocation));
    left->addWidget(cmbLocation);
    left->addWidget(caption(u"图书类型：", lstBookType));
    left->addWidget(lstBookType, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSearch);
    buttons->addWidget(cmdExit);
    left->addLayout(buttons);

    // Right: the rule's settings in five frames.
    const char16_t* frameCaptions[] = {u"基  本", u"催  还", u"续  借", u"过期罚款", u"预  约"};
    std::array<QGridLayout*, 5> frameGrids{};
    // fraRule has five entries, the same count as frameCaptions, and their order matches the Frame
    // enum. That is why fraRule[Renewal] and frameGrids[Request] index the right frame.
    for (std::size_t i = 0; i < fraRule.size(); ++i) {
        fraRule[i] = new QGroupBox(QString::fromUtf16(frameCaptions[i]), this);
        fraRule[i]->setObjectName(QStringLiteral("fraRule%1").arg(i));
        ui::SetControlArrayElement(fraRule[i], QStringLiteral("fraRule"), static_cast<int>(i));
        frameGrids[i] = new QGridLayout(fraRule[i]);
        frameGrids[i]->setHorizontalSpacing(ui::TwipsToScreenPixels(90));
    }
    // Every box starts hidden. Only columns named in kFieldPlaces are reparented and shown, so 6,
    // 7 and 24 to 29 stay hidden children of the dialog.
    for (std::size_t i = 0; i < txtField.size(); ++i) {
        txtField[i] = new QLineEdit(this);
        txtField[i]->setObjectName(QStringLiteral("txtField%1").arg(i));
        ui::SetControlArrayElement(txtField[i], QStringLiteral("txtField"), static_cast<int>(i));
        txtField[i]->setFixedWidth(ui::TwipsToScreenPixels(1500));
        txtField[i]->hide();
    }
    // Column 1 holds the rule name, which gets a wider box than the numeric settings.
    txtField[1]->setFixedWidth(ui::TwipsToScreenPixels(2400));
    chkRenew = new QCheckBox(QStringLiteral("允许续借"), fraRule[Renewal]);
    chkRenew->setObjectName(QStringLiteral("chkRenew"));
    chkPreg = new QCheckBox(QStringLiteral("允许预约"), fraRule[Request]);
    chkPreg->setObjectName(QStringLiteral("chkPreg"));
    // The check boxes take the first grid row of their frames, so the frames' fields are added
    // below them.
    frameGrids[Renewal]->addWidget(chkRenew, 0, 0, 1, 2);
    frameGrids[Request]->addWidget(chkPreg, 0, 0, 1, 2);
    for (const FieldPlace& place : kFieldPlaces) {
        QGroupBox* frame = fraRule[place.frame];
        QGridLayout* grid = frameGrids[place.frame];
        QLineEdit* box = txtField[place.column];
        // Each place adds a new row below the grid's current rows, so a frame lists its fields in
        // table order.
        const int row = grid->rowCount();
        auto* label = new QLabel(QString::fromUtf16(place.caption), frame);
        grid->addWidget(label, row, 0);
        box->setParent(frame);
        grid->addWidget(box, row, 1);
        // The time unit's box is kept hidden; its label shows.
        if (place.column != RuleColumn::TimeUnit) {
            label->setBuddy(box);
            box->show();
        } else {
            box->hide();
        }
    }
    // An empty stretching row after the last field keeps the rows packed at the top of frames that
    // have fewer fields.
    for (QGridLayout* grid : frameGrids)
        grid->setRowStretch(grid->rowCount(), 1);

    auto* right = new QGridLayout;
    right->addWidget(fraRule[Basic], 0, 0);
    right->addWidget(fraRule[Reminder], 0, 1);
    right->addWidget(fraRule[Renewal], 1, 0);
    right->addWidget(fraRule[Fine], 1, 1);
    right->addWidget(fraRule[Request], 2, 0);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right);
    // The window size follows the layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    On(cmdSearch, &QPushButton::clicked, [this] { cmdSearch_Click(); });
    On(cmdExit, &QPushButton::clicked, [this] { LIB_UnloadForm(this); });

    // Form_Load runs before adjustSize, so the filled lists count toward the dialog's size.
    Trap([this] { Form_Load(); });
    lstBookType->setFocus();
    adjustSize();
    LIB_CenterForm(*this, 0);
}

// KeyPress is swallowed too, although NoFocus should keep key events from reaching these boxes.
bool frmRedrRule::eventFilter(QObject* watched, QEvent* event)
{
    // The reader's type and the location are shown, not chosen: the locked
    // lists take neither the mouse nor the wheel.
    if (watched == cmbRedrType || watched == cmbLocation) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
            return true;
        default:
            break;
        }
    }
    return Form::eventFilter(watched, event);
}

void frmRedrRule::Form_Load()
{
    m_strCertId = gstrCurCertId;
    // A failed read ends the loading; the dialog opens with what it filled.
    const auto read = [this](const QString& sql, SelectResult& result) {
        gstrSQL = sql;
        gintRet = LIB_DB_Select(gstrSQL, result, 0);
        if (gintRet == 0)
            return true;
        if (LIB_ErrorHandle() == -1)
            Unload();
        return false;
    };

    SelectResult reader;
    if (!read(QStringLiteral("SELECT redr_type_code FROM reader WHERE cert_id = ") + LIB_SqlQuote(m_strCertId), reader))
        return;
    // When the reader is not found, m_strRedrType stays empty. The reader type box then normally
    // shows no entry, and the search falls back to that empty code.
    if (reader.RowCount() > 0)
        m_strRedrType = reader(2, 0).toText();

    // The reads stop at the first failure, so the tables after it, and their lists, stay empty.
    if (!read(QStringLiteral("SELECT redr_type_code, redr_type_name FROM reader_type"), m_varRedrType) ||
        !read(QStringLiteral("SELECT location, location_name FROM location_lst"), m_varLocation) ||
        !read(QStringLiteral("SELECT circ_type_code, circ_type_name FROM circ_type_code"), m_varCircType))
        return;

    for (qsizetype row = 0; row < m_varRedrType.RowCount(); ++row)
        cmbRedrType->addItem(m_varRedrType(row + 2, 1).toText());
    // If the reader's type code is not in reader_type, the box shows nothing.
    cmbRedrType->setCurrentIndex(EntryOfCode(m_varRedrType, m_strRedrType));
    for (qsizetype row = 0; row < m_varLocation.RowCount(); ++row)
        cmbLocation->addItem(m_varLocation(row + 2, 1).toText());
    cmbLocation->setCurrentIndex(EntryOfCode(m_varLocation, LIB_GetEnv(3).toText()));
    for (qsizetype row = 0; row < m_varCircType.RowCount(); ++row)
        lstBookType->addItem(m_varCircType(row + 2, 1).toText());
    // The first circulation type is selected so that 检索 has a choice to search with at once.
    if (lstBookType->count() > 0)
        lstBookType->setCurrentRow(0);
}

void frmRedrRule::cmdSearch_Click()
{
    const int circType = lstBookType->currentRow();
    // With no circulation types loaded, 检索 does nothing.
    if (circType < 0)
        return;
    // The lists only name the reader's type and the workstation's location;
    // when either is missing from its list, the code lending would use is
    // searched all the same.
    const int redrType = cmbRedrType->currentIndex();
    const int location = cmbLocation->currentIndex();
    // The fallbacks are the same values Form_Load used to select the entries.
    const QString redrTypeCode = redrType >= 0 ? m_varRedrType(redrType + 2, 0).toText() : m_strRedrType;
    const QString locationCode = location >= 0 ? m_varLocation(location + 2, 0).toText() : LIB_GetEnv(3).toText();
    const QString circTypeCode = m_varCircType(circType + 2, 0).toText();

    // The search lending uses, so that the rule named is the rule applied.
    const qint16 index = FindCircRuleIndex(locationCode, circTypeCode, redrTypeCode);
    if (index >= 0) {
        ShowCircRule(gvarCircRule, index);
        return;
    }
    LIB_ShowMsg(QStringLiteral("ELT119"), 0);
    // Clearing keeps a previous rule's settings from showing next to the "not found" message.
    ClearCircRule();
}

void frmRedrRule::ClearCircRule()
{
    // All 32 boxes are cleared, the hidden ones included.
    for (QLineEdit* box : txtField)
        box->clear();
    chkRenew->setChecked(false);
    chkPreg->setChecked(false);
}

void frmRedrRule::ShowCircRule(const SelectResult& rules, qint16 index)
{
    using namespace RuleColumn;
    // Rule index 0 is data row 2 of the table.
    const qsizetype row = index + 2;
    // With a table of fewer than 32 columns, the boxes past its last column keep their earlier
    // text.
    const int columns = std::min(rules.FieldCount(), Shown);
    for (int k = 0; k < columns; ++k) {
        const Variant& value = rules(row, k);
        const QString text = value.toText();
        switch (k) {
        case TimeUnit:
            // Only "H" means hours; any other value, including an empty one, shows 天.
            txtField[k]->setText(text == QLatin1String("H") ? QStringLiteral("小时") : QStringLiteral("天"));
            break;
        case Preg:
            // Only the text "1" checks the box; empty or any other value unchecks it.
            chkPreg->setChecked(text == QLatin1String("1"));
            break;
        case Renew:
            chkRenew->setChecked(text == QLatin1String("1"));
            break;
        case FirstFinePrice:
            // rt::Format pads to two decimals, so a price of 0.5 shows as 0.50.
            txtField[k]->setText(rt::Format(value, QStringLiteral("######0.00")));
            break;
        case OtherFinePrice:
            txtField[k]->setText(rt::Format(value, QStringLiteral("####0.00")));
            break;
        case RenewBase:
            // "0" shows 续借日; every other value shows 期满日.
            txtField[k]->setText(text == QLatin1String("0") ? QStringLiteral("续借日") : QStringLiteral("期满日"));
            break;
        default:
            // Columns 24 to 29 are skipped, so their hidden boxes keep whatever text they had.
            if (k < FirstUnshown || k > LastUnshown)
                txtField[k]->setText(text);
            break;
        }
        // Moving the cursor to the start makes a text longer than its box show its beginning.
        txtField[k]->setCursorPosition(0);
    }
}
