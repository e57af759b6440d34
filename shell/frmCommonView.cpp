#include "shell/frmCommonView.h"

#include "core/messages.h"
#include "core/sysparams.h"
#include "platform/text/textfile.h"
#include "platform/ui/fonts.h"
#include "platform/ui/twips.h"
#include "shell/richtextprint.h"

#include <QPushButton>
#include <QTextEdit>

#include <optional>

namespace {

// The agreement's system parameter.
constexpr qint16 kAgreementParameter = 16;

// The margins of the printed agreement, in twips from the sheet's edges.
constexpr int kPrintMargin = 1400;

}  // namespace

frmCommonView::frmCommonView(QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmCommonView"));
    setWindowTitle(QStringLiteral("Vorlex 最终用户许可协议"));
    setFont(ui::SongFont());
    // The frame is the window manager's; the controls were placed in this
    // area.
    setFixedSize(ui::TwipsSize(4695, 5280));

    rtxtLicense = new QTextEdit(this);
    rtxtLicense->setObjectName(QStringLiteral("rtxtLicense"));
    rtxtLicense->setReadOnly(true);
    rtxtLicense->setGeometry(ui::TwipsRect(60, 75, 4590, 4755));

    cmdPrint = new QPushButton(QStringLiteral("打印(&P)"), this);
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    cmdPrint->setAutoDefault(false);
    cmdPrint->setGeometry(ui::TwipsRect(60, 4905, 1035, 300));

    cmdOk = new QPushButton(QStringLiteral("确定"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdOk->setGeometry(ui::TwipsRect(3615, 4905, 1035, 300));

    On(cmdPrint, &QPushButton::clicked, [this] { cmdPrint_Click(); });
    On(cmdOk, &QPushButton::clicked, [this] { cmdOk_Click(); });

    Form_Load();
}

void frmCommonView::Form_Load()
{
    rtxtLicense->setPlainText(LIB_GetSysPara(kAgreementParameter).toText());
}

void frmCommonView::subLoadViewFile(const QString& path)
{
    if (path.isEmpty())
        return;
    const std::optional<text::TextFile> file = text::ReadTextFile(path);
    if (file)
        rtxtLicense->setPlainText(file->text);
}

void frmCommonView::cmdPrint_Click()
{
    QString reason;
    if (PrintRichText(*rtxtLicense, kPrintMargin, kPrintMargin, kPrintMargin, kPrintMargin, windowTitle(), &reason))
        return;
    // The window stays open, so the worker can try again once the printer
    // is back.
    LIB_ShowMsg(QStringLiteral("E许可协议未能打印：没有可用的打印机，或打印机未接受文档。\n%1").arg(reason), 0);
}

void frmCommonView::cmdOk_Click()
{
    Unload();
}
