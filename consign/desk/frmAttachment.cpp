/*
 * Asks, before a copy with an attachment is lent, what goes out with it. Each time the dialog is
 * shown it copies the lending window's m_strAttachment property into the box. 包含 writes back the
 * trimmed box text and 不包含 writes an empty text, and either one then unloads the dialog. The close
 * box writes nothing, so the window keeps the text it set.
 */
#include "consign/desk/frmAttachment.h"

#include "platform/ui/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVariant>

namespace {

// The item table's attachment column holds at most twenty characters.
constexpr int kAttachmentLength = 20;

}  // namespace

frmAttachment::frmAttachment(QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAttachment"));
    setWindowTitle(QStringLiteral("附件判断"));

    lblTitle = new QLabel(QStringLiteral("是否包含以下附件（可以修改）："), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setGeometry(ui::TwipsRect(240, 240, 4200, 300));

    txtAttachment = new QLineEdit(this);
    txtAttachment->setObjectName(QStringLiteral("txtAttachment"));
    txtAttachment->setGeometry(ui::TwipsRect(240, 660, 4200, 330));
    txtAttachment->setMaxLength(kAttachmentLength);
    lblTitle->setBuddy(txtAttachment);

    cmdYes = new QPushButton(QStringLiteral("包含(&Y)"), this);
    cmdYes->setObjectName(QStringLiteral("cmdYes"));
    cmdYes->setGeometry(ui::TwipsRect(840, 1260, 1200, 360));
    cmdYes->setDefault(true);
    cmdNO = new QPushButton(QStringLiteral("不包含(&N)"), this);
    cmdNO->setObjectName(QStringLiteral("cmdNO"));
    cmdNO->setGeometry(ui::TwipsRect(2640, 1260, 1200, 360));
    // Without auto-default, focusing 不包含 does not make it the default button, so Enter keeps
    // meaning 包含.
    cmdNO->setAutoDefault(false);

    setFixedSize(ui::TwipsSize(4680, 1920));

    On(cmdYes, &QPushButton::clicked, [this] { cmdYes_Click(); });
    On(cmdNO, &QPushButton::clicked, [this] { cmdNO_Click(); });

    LIB_CenterForm(*this, 0);
}

void frmAttachment::showEvent(QShowEvent* event)
{
    Form::showEvent(event);
    // Trap runs the load on every show, so a reused dialog rereads the property each time.
    Trap([this] { Form_Load(); });
}

void frmAttachment::Form_Load()
{
    // m_frmLend is set only after construction, so the text is taken when the
    // dialog comes up rather than when it is built.
    txtAttachment->setText(m_frmLend ? m_frmLend->property(kAttachmentProperty).toString() : QString());
    txtAttachment->setFocus(Qt::ActiveWindowFocusReason);
    // With the whole text selected, the first key typed replaces the attachment rather than adding
    // to it.
    txtAttachment->selectAll();
}

void frmAttachment::setLendingAttachment(const QString& text)
{
    // If the lending window is already gone, the guarded pointer is null and the answer is
    // dropped.
    if (m_frmLend)
        m_frmLend->setProperty(kAttachmentProperty, text);
}

void frmAttachment::cmdYes_Click()
{
    setLendingAttachment(txtAttachment->text().trimmed());
    LIB_UnloadForm(this);
}

void frmAttachment::cmdNO_Click()
{
    setLendingAttachment(QString());
    LIB_UnloadForm(this);
}
