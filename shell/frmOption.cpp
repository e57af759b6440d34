#include "shell/frmOption.h"

#include "core/appinfo.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/twips.h"
#include "shell/mainsettings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

QCheckBox* makeCheckBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// A box the worker left as it was shown keeps the value it was shown from;
// one the worker changed takes 1 or 0.
qint16 switchValue(const QAbstractButton* control, bool shown, qint16 value)
{
    if (control->isChecked() == shown)
        return value;
    return control->isChecked() ? 1 : 0;
}

void saveOption(const QString& section, const QString& key, qint16 value)
{
    rt::SaveSetting(App::Title(), section, key, QString::number(value));
}

}  // namespace

frmOption::frmOption(QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(QStringLiteral("系统选项"));

    sstOption = new QTabWidget(this);
    sstOption->setObjectName(QStringLiteral("sstOption"));
    sstOption->setGeometry(ui::TwipsRect(120, 120, 6120, 4110));
    auto* page = new QWidget;
    sstOption->addTab(page, QStringLiteral("通用设置"));

    // Places on the page are counted from below the tab's row of captions.
    constexpr int kCaptionRow = 360;
    chkSdsd = makeCheckBox(page, "chkSdsd", QStringLiteral("图书条码忽略校验位"));
    chkSdsd->move(ui::TwipsPoint(180, 570 - kCaptionRow));

    fraOption[0] = new QGroupBox(QStringLiteral("基本设置"), page);
    fraOption[0]->setGeometry(ui::TwipsRect(180, 960 - kCaptionRow, 5700, 1095));
    chkFineLend = makeCheckBox(fraOption[0], "chkFineLend", QStringLiteral("借书时可以处理超期罚款"));
    chkFineLend->move(ui::TwipsPoint(240, 330));
    chkFineReturn = makeCheckBox(fraOption[0], "chkFineReturn", QStringLiteral("还书时可以处理超期罚款"));
    chkFineReturn->move(ui::TwipsPoint(240, 690));

    fraOption[1] = new QGroupBox(QStringLiteral("还书清屏"), page);
    fraOption[1]->setGeometry(ui::TwipsRect(180, 2190 - kCaptionRow, 5700, 1095));
    optReturnClear[0] = new QRadioButton(QStringLiteral("切换不同读者时清屏"), fraOption[1]);
    optReturnClear[0]->move(ui::TwipsPoint(240, 330));
    optReturnClear[1] = new QRadioButton(QStringLiteral("不清屏"), fraOption[1]);
    optReturnClear[1]->move(ui::TwipsPoint(240, 690));
    for (std::size_t i = 0; i < fraOption.size(); ++i) {
        fraOption[i]->setObjectName(QStringLiteral("fraOption%1").arg(i));
        ui::SetControlArrayElement(fraOption[i], QStringLiteral("fraOption"), static_cast<int>(i));
        optReturnClear[i]->setObjectName(QStringLiteral("optReturnClear%1").arg(i));
        ui::SetControlArrayElement(optReturnClear[i], QStringLiteral("optReturnClear"), static_cast<int>(i));
        fraOption[i]->hide();
    }

    cmdOK = new QPushButton(QStringLiteral("确认(&O)"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(ui::TwipsRect(4230, 4380, 1000, 320));
    cmdCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(ui::TwipsRect(5375, 4380, 1000, 320));
    for (QPushButton* button : {cmdOK, cmdCancel})
        button->setAutoDefault(false);
    // Enter confirms from any control; Escape cancels.
    cmdOK->setDefault(true);
    SetCancelButton(cmdCancel);
    // The worker starts at the page's first option, not on the tab's caption.
    chkSdsd->setFocus(Qt::OtherFocusReason);

    setFixedSize(ui::TwipsSize(6480, 4785));

    On(cmdOK, &QPushButton::clicked, [this] { cmdOK_Click(); });
    On(cmdCancel, &QPushButton::clicked, [this] { LIB_UnloadForm(this); });

    Trap([this] { Form_Load(); });
    LIB_CenterForm(*this, 0);
}

void frmOption::Form_Load()
{
    // Each control shows its switch as the desks read it, so that a value
    // written by hand that the desk takes for off is not shown ticked.
    m_shown = {FineHandledAtLend(), FineHandledAtReturn(), ReturnListClearedForNextReader(), CheckDigitCut()};
    chkFineLend->setChecked(m_shown.fineLend);
    chkFineReturn->setChecked(m_shown.fineReturn);
    optReturnClear[m_shown.returnClear ? 0 : 1]->setChecked(true);
    chkSdsd->setChecked(m_shown.sdsd);
}

void frmOption::cmdOK_Click()
{
    // A switch the worker did not change is written back as it was read:
    // rewriting a hand-written 3 or -1 as the box's 1 would turn it on.
    gintFineLend = switchValue(chkFineLend, m_shown.fineLend, gintFineLend);
    gintFineReturn = switchValue(chkFineReturn, m_shown.fineReturn, gintFineReturn);
    gintReturnClear = switchValue(optReturnClear[0], m_shown.returnClear, gintReturnClear);
    saveOption(QStringLiteral("Settings"), QStringLiteral("FineLend"), gintFineLend);
    saveOption(QStringLiteral("Settings"), QStringLiteral("FineReturn"), gintFineReturn);
    saveOption(QStringLiteral("Settings"), QStringLiteral("ReturnClear"), gintReturnClear);
    if (chkSdsd->isChecked() != m_shown.sdsd)
        gstrSdsd = chkSdsd->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    rt::SaveSetting(App::Title(), QStringLiteral("Option"), QStringLiteral("Sdsd"), gstrSdsd);
    LIB_UnloadForm(this);
}

QString ZI4_CutCheckDigit(const QString& text)
{
    if (!CheckDigitCut())
        return text;
    // A scanner's trailing blank is not the check digit.
    const QString scanned = rt::RTrim(text);
    if (scanned.isEmpty())
        return scanned;
    return scanned.left(scanned.size() - 1);
}
