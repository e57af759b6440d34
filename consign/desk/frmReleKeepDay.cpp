/*
 * Collects the keep days of a request and shows the last valid day they give. Widgets sit at fixed
 * twip positions. Each time the dialog is shown, Form_Activate resets m_blnOk, recomputes the end
 * day from the caller's values and selects the keep days for overtyping. Every edit of the keep
 * days recomputes the end day. 确认 accepts only a non-empty value no greater than the maximum. 取消
 * and a window-system close reject, and the dialog is only hidden.
 */
#include "consign/desk/frmReleKeepDay.h"

#include "platform/runtime/conversion.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/twips.h"

#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

// The box's mask "######": up to six digits and nothing else.
constexpr int kKeepDayDigits = 6;

}  // namespace

frmReleKeepDay::frmReleKeepDay(QWidget* parent)
    : Form(parent,
           Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmReleKeepDay"));
    setWindowTitle(QStringLiteral("委托保留天数"));

    const char16_t* titles[] = {u"委托日期：", u"委托保留天数：", u"最大保留天数：", u"委托截止日期："};
    for (std::size_t i = 0; i < lblTitle.size(); ++i) {
        lblTitle[i] = new QLabel(QString::fromUtf16(titles[i]), this);
        lblTitle[i]->setObjectName(QStringLiteral("lblTitle%1").arg(i));
        ui::SetControlArrayElement(lblTitle[i], QStringLiteral("lblTitle"), static_cast<int>(i));
        // The title rows start at 300 twips and are 480 twips apart, next to the value widgets
        // placed at 300, 765, 1260 and 1740.
        lblTitle[i]->setGeometry(ui::TwipsRect(240, 300 + 480 * static_cast<int>(i), 1500, 300));
        lblTitle[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    lblBeginDate = new QLabel(this);
    lblBeginDate->setObjectName(QStringLiteral("lblBeginDate"));
    lblBeginDate->setGeometry(ui::TwipsRect(1800, 300, 1500, 300));

    txtKeepDay = new QLineEdit(this);
    txtKeepDay->setObjectName(QStringLiteral("txtKeepDay"));
    txtKeepDay->setGeometry(ui::TwipsRect(1800, 765, 1500, 330));
    txtKeepDay->setMaxLength(kKeepDayDigits);
    // The validator accepts the empty text, so an empty box is possible and is handled by 确认.
    txtKeepDay->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(kKeepDayDigits)), txtKeepDay));
    txtKeepDay->installEventFilter(this);
    lblTitle[1]->setBuddy(txtKeepDay);

    lblMaxKeepDay = new QLabel(this);
    lblMaxKeepDay->setObjectName(QStringLiteral("lblMaxKeepDay"));
    lblMaxKeepDay->setGeometry(ui::TwipsRect(1800, 1260, 1500, 300));
    lblMaxKeepDay->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    lblEndDate = new QLabel(this);
    lblEndDate->setObjectName(QStringLiteral("lblEndDate"));
    lblEndDate->setGeometry(ui::TwipsRect(1800, 1740, 1500, 300));

    cmdOK = new QPushButton(QStringLiteral("确认(&O)"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(ui::TwipsRect(600, 2280, 1100, 360));
    // Enter confirms, even while the focus is in the keep days box.
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(ui::TwipsRect(2100, 2280, 1100, 360));
    cmdCancel->setAutoDefault(false);
    SetCancelButton(cmdCancel);

    setFixedSize(ui::TwipsSize(3750, 2970));

    On(txtKeepDay, &QLineEdit::textChanged, [this] { txtKeepDay_Change(); });
    On(cmdOK, &QPushButton::clicked, [this] { cmdOK_Click(); });
    On(cmdCancel, &QPushButton::clicked, [this] { cmdCancel_Click(); });

    LIB_CenterForm(*this, 0);
}

// The dialog stays loaded after 取消 and is shown again for the next request, so the reset runs on
// every show, not once.
void frmReleKeepDay::showEvent(QShowEvent* event)
{
    Form::showEvent(event);
    Trap([this] { Form_Activate(); });
}

void frmReleKeepDay::Form_Activate()
{
    m_blnOk = false;
    // The caller may set the request day after the keep days, so the end day is recomputed from
    // both here.
    txtKeepDay_Change();
    txtKeepDay->setFocus(Qt::ActiveWindowFocusReason);
    txtKeepDay->selectAll();
}

bool frmReleKeepDay::eventFilter(QObject* watched, QEvent* event)
{
    // The box takes the whole of its text as the selection when it gets the
    // focus, so that typed digits replace the proposal.
    if (watched == txtKeepDay && event->type() == QEvent::FocusIn)
        txtKeepDay->selectAll();
    return Form::eventFilter(watched, event);
}

void frmReleKeepDay::txtKeepDay_Change()
{
    // The end day is the request day shown in lblBeginDate plus the whole keep days; for example,
    // 7 days after the request day.
    const QDateTime end = rt::DateAdd(QStringLiteral("d"), rt::Val(txtKeepDay->text()), Variant(lblBeginDate->text()));
    lblEndDate->setText(rt::Format(end, QStringLiteral("yyyy-mm-dd")));
}

void frmReleKeepDay::cmdOK_Click()
{
    m_blnOk = true;
    const QString keepDays = txtKeepDay->text();
    // The value equal to the maximum is accepted: with a maximum of 30, an entry of 30 closes the
    // dialog and 31 is replaced by 30.
    if (!keepDays.isEmpty() && rt::Val(keepDays) <= rt::Val(lblMaxKeepDay->text())) {
        done(QDialog::Accepted);
        return;
    }
    // Empty or beyond the reader type's longest period: the longest period is
    // proposed and the dialog waits for another 确认.
    txtKeepDay->setText(lblMaxKeepDay->text());
    txtKeepDay->setFocus(Qt::OtherFocusReason);
}

void frmReleKeepDay::cmdCancel_Click()
{
    m_blnOk = false;
    done(QDialog::Rejected);
}

void frmReleKeepDay::closeEvent(QCloseEvent* event)
{
    // A close that comes from unloading, or while the dialog is hidden, goes to the base class.
    if (IsUnloaded() || !isVisible()) {
        Form::closeEvent(event);
        return;
    }
    // Any other close is refused and answered as 取消, which rejects and hides the dialog.
    event->ignore();
    Trap([this] { cmdCancel_Click(); });
}
