/*
 * Edits one circulation rule in a window of labelled boxes whose field numbers are the rule's
 * column positions, so box n shows column n of the row that ReadCircRule gives. The controls are
 * built at construction, and nothing is read until the window is first shown; Load then runs
 * openRule once, which reads intDealType and, for a change or a copy, strRuleNo, so both must be
 * set before that. An event filter on the boxes and choices checks each key against the field's
 * mask, shows the field's help when a control is reached and formats a box when it is left. Any
 * edit enables OK, whose save checks the code, builds the procedure's arguments from the controls
 * and hands them to SaveCircRule.
 */
#include "circrules/frmRuleEditNew.h"

#include "circrules/circrulestore.h"
#include "core/config.h"
#include "core/libdb.h"
#include "core/messages.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/format.h"
#include "platform/runtime/strings.h"
#include "platform/text/paths.h"
#include "platform/text/textfile.h"
#include "platform/ui/classickeys.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/screen.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("借阅规则管理");
// The full-width colon that ends a caption and that splits the lines of the help file.
const QString kColon = QStringLiteral("：");

// What a text box accepts from the keyboard.
enum class Mask { Any, Digits, Money };

// Typing limits of one box, looked up by field number each time they are needed rather than stored
// with the box.
struct FieldInput {
    Mask mask = Mask::Any;
    int integerDigits = 0;  // of a money box
    int maxLength = 0;      // 0: no limit
    QString leaveFormat;    // applied when the box loses the focus
};

// Field 0 is the code and 1 the name; 22 to 25 hold money; 26 to 29 are hidden texts that are only
// saved back. Any field not listed, hidden 2, 6 and 7 among them, has no limit.
FieldInput InputOf(int field)
{
    if (field == 0)
        return {Mask::Any, 0, 10, QStringLiteral("0000000000")};
    if (field == 1)
        return {Mask::Any, 0, 50, {}};
    if ((field >= 3 && field <= 5) || (field >= 8 && field <= 21) || field == 30)
        return {Mask::Digits, 0, 0, {}};
    // Five digits before the point; the leave format writes two decimals, so a box holding "12.5"
    // reads "12.50" once it loses the focus.
    if (field == 22)
        return {Mask::Money, 5, 10, QStringLiteral("######0.00")};
    if (field >= 23 && field <= 25)
        return {Mask::Money, 3, 8, QStringLiteral("####0.00")};
    if (field >= 26 && field <= 29)
        return {Mask::Any, 0, 10, {}};
    return {};
}

// The captions of the visible boxes' labels.
QString CaptionOf(int field)
{
    // Only visible boxes have a caption; the others get an empty one.
    switch (field) {
    case 0: return QStringLiteral("借阅规则代码：");
    case 1: return QStringLiteral("借阅规则名称：");
    case 3: return QStringLiteral("正常借期");
    case 4: return QStringLiteral("限借册数");
    case 5: return QStringLiteral("本地最大册数");
    case 8: return QStringLiteral("最大续借次数");
    case 9: return QStringLiteral("到期前续借天数");
    case 10: return QStringLiteral("首次续借时间");
    case 11: return QStringLiteral("附加续借时间");
    case 12: return QStringLiteral("预约(委托)到书保留天数");
    case 13: return QStringLiteral("最小使用天数");
    case 14: return QStringLiteral("到期前免催天数");
    case 15: return QStringLiteral("催还后使用天数");
    case 16: return QStringLiteral("允许过期次数");
    case 17: return QStringLiteral("首次催还时间");
    case 18: return QStringLiteral("二次催还时间");
    case 19: return QStringLiteral("三次催还时间");
    case 20: return QStringLiteral("免罚宽限期");
    case 21: return QStringLiteral("首次罚款天数");
    case 22: return QStringLiteral("首次罚款单价");
    case 23: return QStringLiteral("其他罚款单价");
    case 24: return QStringLiteral("技术处理费");
    case 25: return QStringLiteral("人工服务费");
    case 30: return QStringLiteral("保留本数");
    default: return {};
    }
}

bool IsDigit(const QString& typed)
{
    // Only a single ASCII digit counts, so an empty text or a text of several characters is not a
    // digit.
    return typed.size() == 1 && typed[0] >= u'0' && typed[0] <= u'9';
}

bool IsPoint(const QKeyEvent& key)
{
    if (key.text() == QLatin1String("."))
        return true;
    // The keypad's decimal key, whatever the keyboard layout writes with it.
    return key.modifiers().testFlag(Qt::KeypadModifier) && (key.key() == Qt::Key_Period || key.key() == Qt::Key_Comma);
}

// Keys that leave the box rather than type into it.
bool IsNavigation(const QKeyEvent& key)
{
    // These pass even in a masked box, so the worker can always leave it.
    return key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab || key.key() == Qt::Key_Escape;
}

// The mouse pointer shows the hourglass while the window works and the
// default again on every way out.
class Hourglass {
public:
    Hourglass() { Screen.SetMousePointer(vbHourglass); }
    ~Hourglass() { release(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
    // Called early, before a message, so the worker answers it with the normal pointer; the
    // destructor sets the default again on whichever return follows.
    void release() { Screen.SetMousePointer(vbDefault); }
};

// A box's leading number as the shortest decimal text: "" is 0, "12.50" 12.5.
QString NumberArgument(const QLineEdit* box)
{
    return rt::NumberText(rt::Val(box->text()));
}

QString Flag(bool set, const char* whenSet, const char* otherwise)
{
    // Each flag goes to the procedure as a quoted one-character literal, the same value that
    // loadRuleFields reads back.
    return LIB_SqlQuote(QString::fromLatin1(set ? whenSet : otherwise));
}

}  // namespace

// Only builds the controls; the rule is read when the window is first shown.
frmRuleEditNew::frmRuleEditNew(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmRuleEditNew"));
    setWindowTitle(kCaption);
    buildControls();
}

void frmRuleEditNew::buildControls()
{
    // Each box is stored in txtField at its field number and filtered by this window, so that
    // fieldOf can map an event back to its field.
    auto box = [this](int field, QWidget* owner) {
        auto* edit = new QLineEdit(owner);
        edit->setObjectName(QStringLiteral("txtField%1").arg(field));
        ui::SetControlArrayElement(edit, QStringLiteral("txtField"), field);
        const FieldInput input = InputOf(field);
        if (input.maxLength > 0)
            edit->setMaxLength(input.maxLength);
        edit->installEventFilter(this);
        txtField[static_cast<size_t>(field)] = edit;
        return edit;
    };
    auto label = [this](int field, QWidget* owner) {
        auto* caption = new QLabel(CaptionOf(field), owner);
        caption->setObjectName(QStringLiteral("lblField%1").arg(field));
        ui::SetControlArrayElement(caption, QStringLiteral("lblField"), field);
        lblField[static_cast<size_t>(field)] = caption;
        return caption;
    };
    auto check = [this](const char* name, const QString& caption, QWidget* owner) {
        auto* control = new QCheckBox(caption, owner);
        control->setObjectName(QString::fromLatin1(name));
        return control;
    };
    // A frame of label and box pairs, the given widgets first.
    auto fieldGrid = [&](QGroupBox* frame, std::initializer_list<int> fields, int columns) {
        auto* grid = new QGridLayout(frame);
        int at = 0;
        for (int field : fields) {
            // With c columns the n-th pair, counted from 0, goes to row n / c and grid columns
            // 2·(n % c) and the next one; every frame here passes 1, so in the basic frame field
            // 13 (pair 3) is in row 3.
            const int row = at / columns;
            const int column = (at % columns) * 2;
            grid->addWidget(label(field, frame), row, column);
            grid->addWidget(box(field, frame), row, column + 1);
            ++at;
        }
        return grid;
    };

    auto* layout = new QVBoxLayout(this);

    // The top row; the controls are made in the order Tab visits them.
    auto* top = new QHBoxLayout;
    top->addWidget(label(0, this));
    top->addWidget(box(0, this));
    top->addWidget(label(1, this));
    top->addWidget(box(1, this), 1);
    chkEnabled = check("chkEnabled", QStringLiteral("使用标志"), this);
    chkRead = check("chkRead", QStringLiteral("复印外借规则"), this);
    top->addWidget(chkEnabled);
    top->addWidget(chkRead);
    layout->addLayout(top);

    static const char16_t* const frameCaptions[] = {u"基  本", u"续  借", u"催  还", u"过期罚款", u"预  约", u"遗失赔偿"};
    for (int i = 0; i < 6; ++i) {
        fraRule[static_cast<size_t>(i)] = new QGroupBox(QString::fromUtf16(frameCaptions[i]), this);
        fraRule[static_cast<size_t>(i)]->setObjectName(QStringLiteral("fraRule%1").arg(i));
        ui::SetControlArrayElement(fraRule[static_cast<size_t>(i)], QStringLiteral("fraRule"), i);
        // Enabled by the loading once it knows what the window is for.
        fraRule[static_cast<size_t>(i)]->setEnabled(false);
    }

    {
        QGroupBox* basic = fraRule[0];
        QGridLayout* grid = fieldGrid(basic, {3, 4, 5, 13, 30}, 1);
        fraTimeUnit = new QGroupBox(QStringLiteral("计时单位"), basic);
        fraTimeUnit->setObjectName(QStringLiteral("fraTimeUnit"));
        auto* units = new QHBoxLayout(fraTimeUnit);
        static const char16_t* const captions[] = {u"以小时计", u"以天计"};
        for (int i = 0; i < 2; ++i) {
            auto* option = new QRadioButton(QString::fromUtf16(captions[i]), fraTimeUnit);
            option->setObjectName(QStringLiteral("optTimeUnit%1").arg(i));
            ui::SetControlArrayElement(option, QStringLiteral("optTimeUnit"), i);
            option->installEventFilter(this);
            units->addWidget(option);
            optTimeUnit[static_cast<size_t>(i)] = option;
        }
        // A new rule counts in days unless the worker picks hours.
        optTimeUnit[1]->setChecked(true);
        // Placed in the row after the last pair, across both the label and the box column.
        grid->addWidget(fraTimeUnit, grid->rowCount(), 0, 1, 2);
    }
    {
        QGroupBox* renew = fraRule[1];
        auto* grid = new QGridLayout(renew);
        chkRenew = check("chkRenew", QStringLiteral("允许续借"), renew);
        grid->addWidget(chkRenew, 0, 0, 1, 2);
        int row = 1;
        for (int field : {8, 9, 10, 11}) {
            grid->addWidget(label(field, renew), row, 0);
            grid->addWidget(box(field, renew), row++, 1);
        }
        fraRenewDay = new QGroupBox(QStringLiteral("续借起始日"), renew);
        fraRenewDay->setObjectName(QStringLiteral("fraRenewDay"));
        auto* days = new QHBoxLayout(fraRenewDay);
        static const char16_t* const captions[] = {u"续借日起", u"期满日起"};
        for (int i = 0; i < 2; ++i) {
            auto* option = new QRadioButton(QString::fromUtf16(captions[i]), fraRenewDay);
            option->setObjectName(QStringLiteral("optRenewDay%1").arg(i));
            ui::SetControlArrayElement(option, QStringLiteral("optRenewDay"), i);
            option->installEventFilter(this);
            days->addWidget(option);
            optRenewDay[static_cast<size_t>(i)] = option;
        }
        // A new rule renews from the renewal day unless the worker picks the expiry day.
        optRenewDay[0]->setChecked(true);
        grid->addWidget(fraRenewDay, row, 0, 1, 2);
    }
    fieldGrid(fraRule[2], {14, 15, 17, 18, 19}, 1);
    fieldGrid(fraRule[3], {16, 20, 21, 22, 23}, 1);
    {
        QGroupBox* reserve = fraRule[4];
        auto* grid = new QGridLayout(reserve);
        chkPreg = check("chkPreg", QStringLiteral("允许预约"), reserve);
        grid->addWidget(chkPreg, 0, 0, 1, 2);
        grid->addWidget(label(12, reserve), 1, 0);
        grid->addWidget(box(12, reserve), 1, 1);
    }
    fieldGrid(fraRule[5], {24, 25}, 1);

    auto* frames = new QGridLayout;
    for (int i = 0; i < 6; ++i)
        frames->addWidget(fraRule[static_cast<size_t>(i)], i / 3, i % 3);
    layout->addLayout(frames);

    // Kept for their columns' values; the worker never sees them.
    for (int field : {2, 6, 7, 26, 27, 28, 29}) {
        box(field, this);
        txtField[static_cast<size_t>(field)]->setVisible(false);
    }

    auto* bottom = new QHBoxLayout;
    fraHelp = new QGroupBox(this);
    fraHelp->setObjectName(QStringLiteral("fraHelp"));
    auto* help = new QVBoxLayout(fraHelp);
    for (int i = 0; i < 2; ++i) {
        lblHelp[static_cast<size_t>(i)] = new QLabel(fraHelp);
        lblHelp[static_cast<size_t>(i)]->setObjectName(QStringLiteral("lblHelp%1").arg(i));
        ui::SetControlArrayElement(lblHelp[static_cast<size_t>(i)], QStringLiteral("lblHelp"), i);
        lblHelp[static_cast<size_t>(i)]->setWordWrap(true);
        help->addWidget(lblHelp[static_cast<size_t>(i)]);
    }
    QFont textFont = lblHelp[1]->font();
    textFont.setPointSizeF(10.5);
    lblHelp[1]->setFont(textFont);
    bottom->addWidget(fraHelp, 1);
    auto* buttons = new QVBoxLayout;
    cmdOk = new QPushButton(QStringLiteral("确认(&O)"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    // Enter in a filtered control never reaches this default: the filter turns it into a move to
    // the next control.
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    // Escape cancels as 取消 does: what was typed is not saved.
    SetCancelButton(cmdCancel);
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    bottom->addLayout(buttons);
    layout->addLayout(bottom);

    // Their filter moves on with Enter and makes reaching them enable OK, as it does for the
    // option buttons.
    for (QCheckBox* control : {chkEnabled, chkPreg, chkRenew})
        control->installEventFilter(this);

    for (QLineEdit* edit : txtField) {
        // Any text change enables OK, including the changes made by loading and by the leave
        // format.
        if (edit)
            On(edit, &QLineEdit::textChanged, [this] { cmdOk->setEnabled(true); });
    }
    On(chkRead, &QCheckBox::clicked, [this] { cmdOk->setEnabled(true); });
    On(cmdOk, &QPushButton::clicked, [this] { save(); });
    On(cmdCancel, &QPushButton::clicked, [this] { Unload(); });
}

bool frmRuleEditNew::Load()
{
    // Showing the window again does not read the rule over what the worker changed.
    if (m_loaded)
        return true;
    m_loaded = true;
    Trap([this] { openRule(); });
    // False when the window was unloaded while the rule was being opened.
    return !IsUnloaded();
}

void frmRuleEditNew::showEvent(QShowEvent* event)
{
    Form::showEvent(event);
    Load();
}

void frmRuleEditNew::openRule()
{
    Hourglass hourglass;
    switch (intDealType) {
    // Nothing is read; only the in-use flag is preset, and the code stays open for typing.
    case DealNew:
        setWindowTitle(kCaption + QStringLiteral("- ") + QStringLiteral("新增"));
        for (QGroupBox* frame : fraRule)
            frame->setEnabled(true);
        chkEnabled->setChecked(true);
        break;
    case DealChange:
        setWindowTitle(kCaption + QStringLiteral("- ") + QStringLiteral("修改"));
        loadRuleFields();
        for (QGroupBox* frame : fraRule)
            frame->setEnabled(true);
        // The code is the rule's key; a change is saved under the code that was loaded.
        txtField[0]->setEnabled(false);
        // A rule that a composition or a loan refers to must stay in use; so
        // must one whose use could not be looked up.
        if (const RuleLookup used = CircRuleInUse(txtField[0]->text()); used != RuleLookup::No) {
            chkEnabled->setEnabled(false);
            if (used == RuleLookup::Failed)
                LIB_ErrorHandle();
        }
        // A copy-lending rule is told only by its code prefix, so a change cannot move a rule from
        // one kind to the other.
        chkRead->setChecked(txtField[0]->text().startsWith(QLatin1String("COPY")));
        chkRead->setEnabled(false);
        break;
    case DealCopy:
        setWindowTitle(kCaption + QStringLiteral("- ") + QStringLiteral("复制"));
        // The copy takes every setting but the code and the name, and save treats it as a new
        // rule.
        loadRuleFields();
        for (QGroupBox* frame : fraRule)
            frame->setEnabled(true);
        break;
    default:
        break;
    }
    // After loading, because filling the boxes fired textChanged and enabled OK; the window opens
    // with OK disabled until the worker edits something. For any other intDealType the frames also
    // stay disabled.
    cmdOk->setEnabled(false);
    readHelpTexts();
}

void frmRuleEditNew::loadRuleFields()
{
    SelectResult rule;
    // A failed read is reported and leaves the boxes as they were built; a missing rule leaves
    // them so without a message.
    if (ReadCircRule(strRuleNo, rule) != 0) {
        LIB_ErrorHandle();
        return;
    }
    if (rule.RowCount() < 1)
        return;
    // The select gives a NULL text as "" and a NULL number as 0.
    for (int column = 0; column < rule.FieldCount(); ++column) {
        const Variant& value = rule(2, column);
        const QString text = value.toText();
        switch (column) {
        case 0:
        case 1:
            // A copy keeps the code and the name empty, so the worker must type a new code.
            if (intDealType == DealChange)
                txtField[static_cast<size_t>(column)]->setText(text);
            break;
        case 2:
            // Any value but "H", an empty one included, selects days.
            optTimeUnit[text == QLatin1String("H") ? 0 : 1]->setChecked(true);
            break;
        case 6:
            chkPreg->setChecked(text == QLatin1String("1"));
            break;
        case 7:
            chkRenew->setChecked(text == QLatin1String("1"));
            break;
        case 32:
            chkEnabled->setChecked(text == QLatin1String("1"));
            break;
        case 22:
        case 23:
        case 24:
        case 25:
            // Shown as the box itself would show it after being left.
            txtField[static_cast<size_t>(column)]->setText(rt::Format(value, InputOf(column).leaveFormat));
            break;
        case 31:
            // "0" selects 续借日起, the same flag that saveRule writes for it.
            optRenewDay[text == QLatin1String("0") ? 0 : 1]->setChecked(true);
            break;
        case 33:
        case 34:
        // reg_day, upt_day and resp_wkr have no control; saveRule passes a resp_wkr value of its
        // own.
        case 35:
            break;
        default:
            // Reached by columns 3 to 5, 8 to 21 and 26 to 30, each of which has a box.
            txtField[static_cast<size_t>(column)]->setText(text);
            break;
        }
    }
}

void frmRuleEditNew::readHelpTexts()
{
    // Emptied first, so a missing folder or file leaves every field without an entry and showHelp
    // falls back to the captions.
    m_help.fill(QString());
    const QString folder = LIB_GetEnv(10).toText();
    if (folder.isEmpty())
        return;
    const std::optional<text::TextFile> file = text::ReadTextFile(text::ResolvePath(folder, QStringLiteral("cfg\\sys\\ruleedit.txt")));
    if (!file)
        return;
    // Split at line feeds with a trailing carriage return dropped, so files with either line
    // ending read alike.
    for (QString line : file->text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        // A line that does not begin with a field number (a blank line, a
        // note) is passed over rather than hiding the lines after it.
        if (line.size() < 2 || !IsDigit(line.left(1)) || !IsDigit(line.mid(1, 1)))
            continue;
        const int field = line.left(2).toInt();
        // The first line numbered above 50 ends the reading; any lines after it are not read.
        if (field > 50)
            break;
        const qsizetype colon = line.indexOf(kColon);
        // The entry is what follows the line's first full-width colon; a line without one sets
        // nothing, and a later line with the same number replaces the earlier entry. For example
        // "03正常借期：借期：按天计" stores "借期：按天计".
        if (colon >= 0)
            m_help[static_cast<size_t>(field)] = line.mid(colon + 1);
    }
}

void frmRuleEditNew::showHelp(int field)
{
    if (!m_helpShown) {
        // The first control reached after opening shows the general description of a rule instead
        // of that box's help.
        m_helpShown = true;
        lblHelp[0]->setText(QStringLiteral("借阅规则："));
        lblHelp[1]->setText(QStringLiteral("用于定义该读者类型，在当前馆藏地，借阅所属图书流通类型书刊的细则。"));
        return;
    }
    const QString& entry = m_help[static_cast<size_t>(field)];
    if (!entry.isEmpty()) {
        const qsizetype colon = entry.indexOf(kColon);
        // "借期：按天计" shows "借期：" as the title and "按天计" as the text; with no colon indexOf gives -1,
        // so the title is empty and the whole entry becomes the text.
        lblHelp[0]->setText(entry.left(colon + 1));
        lblHelp[1]->setText(entry.mid(colon + 1));
        return;
    }
    // Without an entry the label says what the box is; its trailing colon
    // belongs to the title only.
    const QString caption = lblField[static_cast<size_t>(field)] ? lblField[static_cast<size_t>(field)]->text() : QString();
    // For example "借阅规则代码：" stays the title and "借阅规则代码" becomes the text; a hidden box has no
    // label, so both are empty.
    QString textPart = caption;
    if (textPart.endsWith(kColon) || textPart.endsWith(u':'))
        textPart.chop(1);
    lblHelp[0]->setText(caption);
    lblHelp[1]->setText(textPart);
}

void frmRuleEditNew::leaveField(int field)
{
    // Leaving a box clears the help text but keeps its title.
    lblHelp[1]->clear();
    const QString& format = InputOf(field).leaveFormat;
    if (format.isEmpty())
        return;
    QLineEdit* edit = txtField[static_cast<size_t>(field)];
    const QString formatted = rt::Format(Variant(edit->text()), format);
    // Only a real change is written, so passing through an already formatted box does not enable
    // OK through textChanged.
    if (formatted != edit->text())
        edit->setText(formatted);
}

// True means that the key is swallowed and never reaches the box.
bool frmRuleEditNew::keyRefused(int field, const QKeyEvent& key)
{
    const FieldInput input = InputOf(field);
    if (input.mask == Mask::Any || IsNavigation(key))
        return false;
    if (input.mask == Mask::Digits) {
        // Backspace and keys that type nothing, such as arrows, Delete and Home, keep working;
        // only typed text is limited.
        if (key.key() == Qt::Key_Backspace || key.text().isEmpty())
            return false;
        return !IsDigit(key.text());
    }

    // Money: at most integerDigits before the point and two after it.
    QLineEdit* edit = txtField[static_cast<size_t>(field)];
    const QString text = edit->text();
    // With text selected, the key counts as typed at the start of the selection.
    const int caret = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const int point = static_cast<int>(text.indexOf(u'.'));
    const int length = static_cast<int>(text.size());
    // Taking the point out from between digits would join the two parts
    // beyond the box's digits.
    const bool pointInside = point > 0 && point < length - 1;
    // The point is inside when it is neither the first nor the last character. In "12.50" (point
    // at 2), Backspace with the caret at 3 and Delete with the caret at 2 are refused.
    if (key.key() == Qt::Key_Backspace)
        return pointInside && caret == point + 1;
    if (key.key() == Qt::Key_Delete)
        return pointInside && caret == point;
    if (IsPoint(key)) {
        // The point key is always swallowed and is put in by hand only when the box has none and
        // at most two characters would follow it: "1234" with the caret at 2 becomes "12.34", and
        // with the caret at 1 stays as it is.
        if (point < 0 && length - caret <= 2) {
            edit->setText(text.left(caret) + u'.' + text.mid(caret));
            edit->setCursorPosition(caret + 1);
        }
        return true;
    }
    if (IsDigit(key.text())) {
        // Without a point, a digit is refused once the text holds integerDigits characters: in box
        // 22, "12345" takes no sixth digit.
        if (point < 0)
            return length >= input.integerDigits;
        // Before the point the integer part sets the limit; after it, two decimals do.
        if (caret <= point)
            return point >= input.integerDigits;
        return length - point - 1 >= 2;
    }
    // Any other typed character is refused; keys that type nothing pass.
    return !key.text().isEmpty();
}

int frmRuleEditNew::fieldOf(const QObject* object) const
{
    for (size_t i = 0; i < txtField.size(); ++i) {
        if (txtField[i] && txtField[i] == object)
            return static_cast<int>(i);
    }
    return -1;
}

bool frmRuleEditNew::eventFilter(QObject* watched, QEvent* event)
{
    const int field = fieldOf(watched);
    // The choices that move on with Enter and enable OK when reached; chkRead is not among them.
    const bool choice = watched == chkEnabled || watched == chkPreg || watched == chkRenew || watched == optTimeUnit[0] ||
                        watched == optTimeUnit[1] || watched == optRenewDay[0] || watched == optRenewDay[1];
    if (field < 0 && !choice)
        return Form::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (ui::IsEnterKey(key)) {
            // Enter moves on as Tab does, in boxes and choices alike.
            focusNextChild();
            return true;
        }
        // In a choice any other key keeps its usual effect.
        if (field < 0)
            break;
        // Starts refused, so a failure inside keyRefused drops the key.
        bool refused = true;
        Trap([&] { refused = keyRefused(field, key); });
        return refused;
    }
    case QEvent::FocusIn: {
        // The window coming back to the front gives the focus back to the
        // control that had it; that is no arrival.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if ((reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) && watched == m_focused)
            break;
        m_focused = static_cast<QWidget*>(watched);
        if (field >= 0)
            Trap([&] { showHelp(field); });
        else
            cmdOk->setEnabled(true);
        break;
    }
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A box that loses the focus only because the window went behind another or a popup opened
        // is neither formatted nor stripped of its help text.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            break;
        if (field >= 0)
            Trap([&] { leaveField(field); });
        break;
    }
    default:
        break;
    }
    return Form::eventFilter(watched, event);
}

// A check that failed answers neither yes nor no: it is reported and nothing
// is saved.
void frmRuleEditNew::save()
{
    Hourglass hourglass;
    // Both release the hourglass first; refuse shows a fixed message code, report the last-error
    // record.
    auto refuse = [&](const char* message) {
        hourglass.release();
        LIB_ShowMsg(QString::fromLatin1(message), 0);
    };
    auto report = [&] {
        hourglass.release();
        LIB_ErrorHandle();
    };
    QString code = txtField[0]->text();
    if (intDealType == DealChange) {
        // The rule may have come into use since the window opened.
        if (!chkEnabled->isChecked()) {
            const RuleLookup used = CircRuleInUse(code);
            if (used == RuleLookup::Failed)
                return report();
            if (used == RuleLookup::Yes) {
                refuse("ELT702");
                // Checked again so that the worker sees the rule stays in use.
                chkEnabled->setChecked(true);
                return;
            }
        }
    } else {
        // A code of blanks counts as empty.
        if (rt::Trim(code).isEmpty())
            return refuse("ELT703");
        // A code that already starts with "COPY" is kept as typed; otherwise the typed code
        // follows the prefix in the "000000" format.
        if (chkRead->isChecked() && !code.startsWith(QLatin1String("COPY")))
            code = QStringLiteral("COPY") + rt::Format(Variant(code), QStringLiteral("000000"));
        // Checked on the code that is saved: the procedure would otherwise
        // overwrite the copy-lending rule the prefix names.
        const RuleLookup taken = CircRuleCodeTaken(code);
        if (taken == RuleLookup::Failed)
            return report();
        if (taken == RuleLookup::Yes)
            return refuse("ELT700");
    }
    switch (saveRule(code)) {
    case RuleSave::Saved:
        break;
    case RuleSave::CodeTaken:
        // Another workstation saved a rule under the code since the check.
        return refuse("ELT700");
    case RuleSave::Failed:
        return report();
    }
    cmdOk->setEnabled(false);
    hourglass.release();
    Unload();
}

// Anything but Saved leaves the transaction ended and the window with
// everything the worker typed, for the caller to tell the worker.
RuleSave frmRuleEditNew::saveRule(const QString& code)
{
    QStringList arguments;
    // An empty code gives no arguments, and SaveCircRule then calls nothing; only a change can get
    // here with one, because save refuses a new or copied rule without a code.
    if (!code.isEmpty()) {
        // The 34 arguments follow the column order from 0 to 32, then the text of LIB_GetEnv(4) in
        // resp_wkr's place; reg_day and upt_day are not passed. Columns 6 and 7 come from the
        // check boxes, 31 from the renewal-day choice and 32 from chkEnabled.
        arguments << LIB_SqlQuote(code) << LIB_SqlQuote(txtField[1]->text())
                  << Flag(optTimeUnit[0]->isChecked(), "H", "D");
        for (int field : {3, 4, 5})
            arguments << NumberArgument(txtField[static_cast<size_t>(field)]);
        arguments << Flag(chkPreg->isChecked(), "1", "0") << Flag(chkRenew->isChecked(), "1", "0");
        // Digit boxes 8 to 21 and money boxes 22 to 25 go alike as plain numbers, so "12.50" is
        // passed as 12.5.
        for (int field = 8; field <= 25; ++field)
            arguments << NumberArgument(txtField[static_cast<size_t>(field)]);
        for (int field = 26; field <= 29; ++field)
            arguments << LIB_SqlQuote(txtField[static_cast<size_t>(field)]->text());
        arguments << NumberArgument(txtField[30]) << Flag(optRenewDay[0]->isChecked(), "0", "1")
                  << Flag(chkEnabled->isChecked(), "1", "0") << LIB_SqlQuote(LIB_GetEnv(4).toText());
    }

    // A copy is saved as a new rule: it is inserted under its code first, so it cannot overwrite
    // an existing rule.
    return SaveCircRule(intDealType != DealChange, code, arguments);
}
