/*
 * Builds a fixed-size tool window with three exclusive payment options and OK and cancel buttons,
 * all placed in twips, and records the choice in m_sel. Form_Load clears every option and disables
 * OK. A click on any option enables OK. OK turns the checked option into 0, 1 or 2 and hides the
 * window, while cancel hides it without touching m_sel.
 */
#include "fines/frmSelPay.h"

#include "platform/ui/controlarray.h"
#include "platform/ui/fonts.h"
#include "platform/ui/twips.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

frmSelPay::frmSelPay(QWidget* parent)
    : Form(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmSelPay"));
    setWindowTitle(QStringLiteral("请选择罚款方式"));
    setFont(ui::SongFont());

    fraPay = new QGroupBox(this);
    fraPay->setObjectName(QStringLiteral("fraPay"));
    fraPay->setGeometry(ui::TwipsRect(120, 60, 3000, 1500));
    auto* group = new QButtonGroup(this);
    const char16_t* captions[] = {u"现金", u"刷卡", u"预付款扣除"};
    for (std::size_t i = 0; i < optPay.size(); ++i) {
        optPay[i] = new QRadioButton(QString::fromUtf16(captions[i]), fraPay);
        optPay[i]->setObjectName(QStringLiteral("optPay%1").arg(i));
        ui::SetControlArrayElement(optPay[i], QStringLiteral("optPay"), static_cast<int>(i));
        // The tops fall at 180, 600 and 1020 twips, and each button's id in the group equals its
        // index.
        optPay[i]->setGeometry(ui::TwipsRect(360, 180 + 420 * static_cast<int>(i), 2400, 330));
        group->addButton(optPay[i], static_cast<int>(i));
    }
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(ui::TwipsRect(3360, 180, 1100, 390));
    cmdExit = new QPushButton(QStringLiteral("取消"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setGeometry(ui::TwipsRect(3360, 780, 1100, 390));
    cmdOK->setAutoDefault(false);
    cmdExit->setAutoDefault(false);
    SetCancelButton(cmdExit);
    setFixedSize(ui::TwipsSize(4680, 1740));

    On(group, &QButtonGroup::idClicked, [this] { optPay_Click(); });
    On(cmdOK, &QPushButton::clicked, [this] { cmdOk_Click(); });
    On(cmdExit, &QPushButton::clicked, [this] { cmdExit_Click(); });

    // When Trap reports that Form_Load failed, the form is unloaded instead of being left half set
    // up.
    if (!Trap([this] { Form_Load(); }))
        Unload();
}

void frmSelPay::Form_Load()
{
    m_sel = -1;
    // Nothing is chosen until the worker chooses.
    auto* group = optPay[0]->group();
    // An exclusive group will not uncheck its checked button, so exclusivity is dropped while all
    // three are cleared and then restored.
    group->setExclusive(false);
    for (QRadioButton* option : optPay)
        option->setChecked(false);
    group->setExclusive(true);
    cmdOK->setEnabled(false);
    LIB_CenterForm(*this, 0);
}

void frmSelPay::optPay_Click()
{
    cmdOK->setEnabled(true);
}

void frmSelPay::cmdOk_Click()
{
    // OK is enabled only after an option is clicked, so one of the three is checked here; anything
    // other than the first two reads as 2.
    m_sel = optPay[0]->isChecked() ? 0 : optPay[1]->isChecked() ? 1 : 2;
    hide();
}

void frmSelPay::cmdExit_Click()
{
    hide();
}

void frmSelPay::closeEvent(QCloseEvent* event)
{
    // While the form is unloading, or when the window is already hidden, the close goes through as
    // usual.
    if (IsUnloaded() || !isVisible()) {
        Form::closeEvent(event);
        return;
    }
    event->ignore();
    Trap([this] { cmdExit_Click(); });
}
