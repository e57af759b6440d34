#include "consign/allocation/frmKeepDayEdit.h"

#include "platform/runtime/conversion.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/fonts.h"
#include "platform/ui/twips.h"
#include "shell/workercheck.h"

#include <QDate>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

// The box's mask "######": up to six digits and nothing else.
constexpr int kKeepDayDigits = 6;

const KeepDayEditor::Design& ApplyEditDesign();
const KeepDayEditor::Design& FindEditDesign();

}  // namespace

KeepDayEditor::KeepDayEditor(KeepDayHandover& caller, const Design& design, QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_caller(caller)
{
    setObjectName(QString::fromLatin1(design.objectName));
    setWindowTitle(QStringLiteral("修改"));

    // Captions at the left, values in the middle, the buttons at the right.
    const int width = design.widthTwips;
    const int valueLeft = 1920;
    const int buttonLeft = width - 90 - 1200;
    const int valueWidth = buttonLeft - valueLeft - 120;
    for (std::size_t i = 0; i < lblTitle.size(); ++i) {
        lblTitle[i] = new QLabel(QString::fromUtf16(design.titles[i]), this);
        lblTitle[i]->setObjectName(QStringLiteral("lblTitle%1").arg(i));
        ui::SetControlArrayElement(lblTitle[i], QStringLiteral("lblTitle"), static_cast<int>(i));
        lblTitle[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Rows from the top: begin date, old keep days, new keep days, end date.
    const int rowTop[] = {150, 510, 870, 1230};
    lblTitle[0]->setGeometry(ui::TwipsRect(60, rowTop[0], valueLeft - 90, 300));
    lblTitle[2]->setGeometry(ui::TwipsRect(60, rowTop[1], valueLeft - 90, 300));
    lblTitle[1]->setGeometry(ui::TwipsRect(60, rowTop[2], valueLeft - 90, 300));
    lblTitle[3]->setGeometry(ui::TwipsRect(60, rowTop[3], valueLeft - 90, 300));

    lblBeginDate = new QLabel(this);
    lblBeginDate->setObjectName(QStringLiteral("lblBeginDate"));
    lblBeginDate->setGeometry(ui::TwipsRect(valueLeft, rowTop[0], valueWidth, 300));

    lblOldKeepDay = new QLabel(this);
    lblOldKeepDay->setObjectName(QStringLiteral("lblOldKeepDay"));
    lblOldKeepDay->setGeometry(ui::TwipsRect(valueLeft, rowTop[1], valueWidth, 300));
    lblOldKeepDay->setFrameStyle(QFrame::Box | QFrame::Plain);

    txtNewKeepDay = new QLineEdit(this);
    txtNewKeepDay->setObjectName(QStringLiteral("txtNewKeepDay"));
    txtNewKeepDay->setGeometry(ui::TwipsRect(valueLeft, rowTop[2] - 15, valueWidth, 330));
    txtNewKeepDay->setFont(ui::SongFont());
    txtNewKeepDay->setMaxLength(kKeepDayDigits);
    txtNewKeepDay->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(kKeepDayDigits)), txtNewKeepDay));
    txtNewKeepDay->installEventFilter(this);
    lblTitle[1]->setBuddy(txtNewKeepDay);

    lblEndDate = new QLabel(this);
    lblEndDate->setObjectName(QStringLiteral("lblEndDate"));
    lblEndDate->setWordWrap(design.endDateWraps);
    lblEndDate->setGeometry(ui::TwipsRect(valueLeft, rowTop[3], valueWidth, design.endDateWraps ? 420 : 300));

    cmdOK = new QPushButton(QString::fromUtf16(design.okCaption), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(ui::TwipsRect(buttonLeft, 150, 1080, 360));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(ui::TwipsRect(buttonLeft, 600, 1080, 360));
    cmdCancel->setAutoDefault(false);
    SetCancelButton(cmdCancel);

    // The window's outer size as designed, less its frame.
    setFixedSize(ui::TwipsSize(width - 90, design.heightTwips - 405));

    On(txtNewKeepDay, &QLineEdit::textChanged, [this] { txtNewKeepDay_Change(); });
    On(cmdOK, &QPushButton::clicked, [this] { cmdOK_Click(); });
    On(cmdCancel, &QPushButton::clicked, [this] { cmdCancel_Click(); });

    Trap([this] { Form_Load(); });
    LIB_CenterForm(*this, 0);
}

void KeepDayEditor::Form_Load()
{
    gblnDlgOk = false;
    lblBeginDate->setText(m_caller.m_strBeginDate.left(10));
    lblOldKeepDay->setText(m_caller.m_strKeepDay);
    // Filling the box computes an end date; the dialog still opens with the
    // stored one, so an OK without a change hands back what was there.
    txtNewKeepDay->setText(m_caller.m_strKeepDay);
    lblEndDate->setText(m_caller.m_strEndDate.left(10));
}

void KeepDayEditor::showEvent(QShowEvent* event)
{
    Form::showEvent(event);
    Trap([this] { Form_Activate(); });
}

void KeepDayEditor::Form_Activate()
{
    txtNewKeepDay->setFocus(Qt::ActiveWindowFocusReason);
}

bool KeepDayEditor::eventFilter(QObject* watched, QEvent* event)
{
    // The caret goes behind the keep days, so the worker edits them in place.
    if (watched == txtNewKeepDay && event->type() == QEvent::FocusIn)
        txtNewKeepDay->setCursorPosition(txtNewKeepDay->text().size());
    return Form::eventFilter(watched, event);
}

void KeepDayEditor::txtNewKeepDay_Change()
{
    // Callers hand in a valid begin date; should one not be, no end date can
    // follow from it and the label keeps what it shows.
    const QDate begin = QDate::fromString(lblBeginDate->text(), QStringLiteral("yyyy-MM-dd"));
    if (!begin.isValid())
        return;
    const QDateTime end = rt::DateAdd(QStringLiteral("d"), rt::Val(txtNewKeepDay->text()), begin);
    lblEndDate->setText(rt::Format(end, QStringLiteral("yyyy-mm-dd")));
}

void KeepDayEditor::cmdOK_Click()
{
    if (txtNewKeepDay->text().isEmpty()) {
        // An empty box is no answer: the old keep days come back and the
        // end date follows them.
        txtNewKeepDay->setText(lblOldKeepDay->text());
        txtNewKeepDay->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_caller.m_strKeepDay = txtNewKeepDay->text();
    m_caller.m_strEndDate = lblEndDate->text();
    gblnDlgOk = true;
    LIB_UnloadForm(this);
}

void KeepDayEditor::cmdCancel_Click()
{
    gblnDlgOk = false;
    LIB_UnloadForm(this);
}

frmApplyEdit::frmApplyEdit(KeepDayHandover& caller, QWidget* parent)
    : KeepDayEditor(caller, ApplyEditDesign(), parent)
{
}

frmFindEdit::frmFindEdit(KeepDayHandover& caller, QWidget* parent)
    : KeepDayEditor(caller, FindEditDesign(), parent)
{
}

namespace {

const KeepDayEditor::Design& ApplyEditDesign()
{
    static const KeepDayEditor::Design design{
        "frmApplyEdit",
        {u"委托日期：", u"现委托保留天数：", u"原委托保留天数：", u"委托截止日期："},
        u"确认(&O)",
        4500,
        2025,
        false,
    };
    return design;
}

const KeepDayEditor::Design& FindEditDesign()
{
    static const KeepDayEditor::Design design{
        "frmFindEdit",
        {u"委托到书日期：", u"现到书保留天数：", u"原到书保留天数：", u"到书保留截至日期："},
        u"确定(&O)",
        4680,
        2160,
        true,
    };
    return design;
}

}  // namespace
