#include "shell/frmOption.h"

#include "core/appinfo.h"
#include "platform/runtime/conversion.h"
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

// A check box's value as the option values keep it: 0 clear, 1 ticked,
// 2 greyed. A value the box cannot show is shown ticked.
void setCheckValue(QCheckBox* box, double value)
{
    if (value == 2) {
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
        return;
    }
    box->setCheckState(value == 0 ? Qt::Unchecked : Qt::Checked);
}

qint16 checkValue(const QCheckBox* box)
{
    switch (box->checkState()) {
    case Qt::Unchecked:
        return 0;
    case Qt::PartiallyChecked:
        return 2;
    case Qt::Checked:
        break;
    }
    return 1;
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
    setCheckValue(chkFineLend, gintFineLend);
    setCheckValue(chkFineReturn, gintFineReturn);
    optReturnClear[gintReturnClear == 1 ? 0 : 1]->setChecked(true);
    setCheckValue(chkSdsd, rt::Val(gstrSdsd));
}

void frmOption::cmdOK_Click()
{
    // The hidden controls hold the values the dialog opened with, so they
    // are written back unchanged.
    gintFineLend = checkValue(chkFineLend);
    gintFineReturn = checkValue(chkFineReturn);
    gintReturnClear = optReturnClear[0]->isChecked() ? 1 : 0;
    saveOption(QStringLiteral("Settings"), QStringLiteral("FineLend"), gintFineLend);
    saveOption(QStringLiteral("Settings"), QStringLiteral("FineReturn"), gintFineReturn);
    saveOption(QStringLiteral("Settings"), QStringLiteral("ReturnClear"), gintReturnClear);
    gstrSdsd = QString::number(checkValue(chkSdsd));
    rt::SaveSetting(App::Title(), QStringLiteral("Option"), QStringLiteral("Sdsd"), gstrSdsd);
    LIB_UnloadForm(this);
}

QString ZI4_CutCheckDigit(const QString& text)
{
    if (rt::Val(gstrSdsd) != 1)
        return text;
    // A scanner's trailing blank is not the check digit.
    const QString scanned = rt::RTrim(text);
    if (scanned.isEmpty())
        return scanned;
    return scanned.left(scanned.size() - 1);
}
