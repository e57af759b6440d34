/*
 * Runs the e-mail options dialog: a server tab, a signature tab and a body tab. At opening it
 * reads the login-time globals, ReadEmailSignatures and ReadEmailBody. OK hands everything to
 * SaveEmailOptions. Signatures live in spdName, one per row, with the text in a hidden column.
 * txtName edits one row's text at a time, the row held in m_intEditRow, and that text is written
 * back into the hidden column whenever another row is shown, a row is added, or OK is pressed. The
 * default signature is the row whose state column holds defaultMark(), and exactly one row is
 * meant to carry it while any row exists.
 */
#include "consign/allocation/frmEmailOption.h"

#include "consign/allocation/emailoption.h"
#include "core/messages.h"
#include "platform/runtime/strings.h"
#include "platform/ui/colors.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/grid.h"
#include "platform/ui/twips.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The hidden text column (3) carries each signature's text between switches, so the grid alone
// holds every signature until OK collects them.
constexpr int kNameCol = 1;
constexpr int kStateCol = 2;
constexpr int kTextCol = 3;
// Every single-line box takes at most 255 characters.
constexpr int kFieldLength = 255;

// Rows are compared with this mark to find the default, so the state column is locked in each row
// and only the buttons change it.
QString defaultMark()
{
    return QStringLiteral("默认签名");
}

QLineEdit* newTextBox(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMaxLength(kFieldLength);
    return box;
}

QTextEdit* newTextArea(QWidget* parent, const char* name)
{
    auto* area = new QTextEdit(parent);
    area->setObjectName(QString::fromLatin1(name));
    // The texts go into plain-text mails and files.
    area->setAcceptRichText(false);
    return area;
}

QPushButton* newButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Enter in a text box must not press a button of the dialog.
    button->setAutoDefault(false);
    return button;
}

QGroupBox* newFrame(QWidget* parent, int index, const QString& caption)
{
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(QStringLiteral("fraBack%1").arg(index));
    ui::SetControlArrayElement(frame, QStringLiteral("fraBack"), index);
    return frame;
}

// The text of a text area with the line ends the files and mails use.
QString areaText(const QTextEdit* area)
{
    // Qt's plain text ends lines with \n; each becomes \r\n, e.g. "a\nb" gives "a\r\nb".
    // setAreaText turns \r\n back into \n before showing.
    QString text = area->toPlainText();
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return text;
}

void setAreaText(QTextEdit* area, const QString& text)
{
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    area->setPlainText(plain);
}

void setBoxEnabled(QLineEdit* box, bool enabled)
{
    box->setEnabled(enabled);
    QPalette palette = box->palette();
    // A disabled box also gets the button-face background, so a box that takes no input looks
    // greyed.
    palette.setColor(QPalette::Base, ui::ColorFromBgr(enabled ? ui::vbWindowBackground : ui::vbButtonFace));
    box->setPalette(palette);
}

}  // namespace

frmEmailOption::frmEmailOption(QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmEmailOption"));
    setWindowTitle(QStringLiteral("邮件选项"));

    stEmailOption = new QTabWidget(this);
    stEmailOption->setObjectName(QStringLiteral("stEmailOption"));

    // 服务器设置
    auto* serverTab = new QWidget;
    fraBack[0] = newFrame(serverTab, 0, QStringLiteral("服务器"));
    txtSmtpAddress = newTextBox(fraBack[0], "txtSmtpAddress");
    txtEmailAddress = newTextBox(fraBack[0], "txtEmailAddress");
    chkSmtp = new QCheckBox(QStringLiteral("SMTP服务器需要身份验证"), fraBack[0]);
    chkSmtp->setObjectName(QStringLiteral("chkSmtp"));
    txtUser = newTextBox(fraBack[0], "txtUser");
    txtPassWord = newTextBox(fraBack[0], "txtPassWord");
    txtPassWord->setEchoMode(QLineEdit::Password);
    chkBak = new QCheckBox(QStringLiteral("发送邮件备份"), fraBack[0]);
    chkBak->setObjectName(QStringLiteral("chkBak"));
    auto* serverLayout = new QFormLayout(fraBack[0]);
    serverLayout->addRow(QStringLiteral("SMTP服务器地址："), txtSmtpAddress);
    serverLayout->addRow(QStringLiteral("发件人Email地址："), txtEmailAddress);
    serverLayout->addRow(chkSmtp);
    serverLayout->addRow(QStringLiteral("用户名："), txtUser);
    serverLayout->addRow(QStringLiteral("密码："), txtPassWord);
    serverLayout->addRow(chkBak);
    auto* serverTabLayout = new QVBoxLayout(serverTab);
    serverTabLayout->addWidget(fraBack[0]);
    stEmailOption->addTab(serverTab, QStringLiteral("服务器设置"));

    // 签名设置
    auto* signatureTab = new QWidget;
    fraBack[1] = newFrame(signatureTab, 1, QStringLiteral("签名"));
    // The grid starts with no rows; Form_Load fills it.
    spdName = new ui::Grid(ui::GridKind::Spread, fraBack[1]);
    spdName->setObjectName(QStringLiteral("spdName"));
    spdName->SetMaxCols(3);
    spdName->SetTextMatrix(0, kNameCol, QStringLiteral("名称"));
    spdName->SetTextMatrix(0, kStateCol, QStringLiteral("状态"));
    spdName->SetTextMatrix(0, kTextCol, QStringLiteral("内容"));
    spdName->SetColWidthChars(kNameCol, 19.25);
    spdName->SetColWidthChars(kStateCol, 11.87);
    // Column 3 holds the signature text and is never shown; txtName is its editor.
    spdName->SetColHidden(kTextCol, true);
    spdName->SetMaxRows(0);
    cmdNew = newButton(fraBack[1], "cmdNew", QStringLiteral("新增(N)"));
    cmdDelete = newButton(fraBack[1], "cmdDelete", QStringLiteral("删除(D)"));
    cmdDefault = newButton(fraBack[1], "cmdDefault", QStringLiteral("默认(&F)"));
    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(cmdNew);
    listButtons->addWidget(cmdDelete);
    listButtons->addWidget(cmdDefault);
    listButtons->addStretch();
    auto* listLayout = new QHBoxLayout(fraBack[1]);
    listLayout->addWidget(spdName);
    listLayout->addLayout(listButtons);
    fraBack[2] = newFrame(signatureTab, 2, QStringLiteral("编辑"));
    txtName = newTextArea(fraBack[2], "txtName");
    auto* editLayout = new QVBoxLayout(fraBack[2]);
    editLayout->addWidget(txtName);
    auto* signatureTabLayout = new QVBoxLayout(signatureTab);
    signatureTabLayout->addWidget(fraBack[1]);
    signatureTabLayout->addWidget(fraBack[2]);
    stEmailOption->addTab(signatureTab, QStringLiteral("签名设置"));

    // 正文设置
    auto* bodyTab = new QWidget;
    fraBack[4] = newFrame(bodyTab, 4, QStringLiteral("正文"));
    txtBody = newTextArea(fraBack[4], "txtBody");
    auto* bodyLayout = new QVBoxLayout(fraBack[4]);
    bodyLayout->addWidget(txtBody);
    auto* bodyTabLayout = new QVBoxLayout(bodyTab);
    bodyTabLayout->addWidget(fraBack[4]);
    stEmailOption->addTab(bodyTab, QStringLiteral("正文设置"));

    cmdOk = newButton(this, "cmdOk", QStringLiteral("确定(&O)"));
    cmdCancel = newButton(this, "cmdCancel", QStringLiteral("取消(&C)"));
    SetCancelButton(cmdCancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(stEmailOption);
    layout->addLayout(buttons);
    resize(ui::TwipsSize(7200, 6000));
    setFixedSize(size());

    // clicked comes only from the worker, not from setChecked, so Form_Load also calls
    // ApplySmtpRule once the box has its loaded state.
    On(chkSmtp, &QCheckBox::clicked, [this] { ApplySmtpRule(); });
    On(cmdNew, &QPushButton::clicked, [this] { cmdNew_Click(); });
    On(cmdDelete, &QPushButton::clicked, [this] { cmdDelete_Click(); });
    On(cmdDefault, &QPushButton::clicked, [this] { cmdDefault_Click(); });
    On(cmdOk, &QPushButton::clicked, [this] { cmdOk_Click(); });
    On(cmdCancel, &QPushButton::clicked, [this] { cmdCancel_Click(); });
    // A click on a row, or the active cell moved onto another row by the keys.
    On(spdName, &ui::Grid::Click, [this](int row, int) {
        // Row 0 is the header; a click there changes nothing.
        if (row > 0)
            ShowSignatureText();
    });
    On(spdName, &ui::Grid::EnterCell, [this](int row, int) {
        // Moving between cells of the row already being edited leaves txtName as it is instead of
        // storing and reloading the same text.
        if (row > 0 && row != m_intEditRow)
            ShowSignatureText();
    });

    // The tab strip comes first in the focus chain, and what the worker types
    // on opening would go to it and be lost.
    txtSmtpAddress->setFocus(Qt::OtherFocusReason);

    Trap([this] { Form_Load(); });
    LIB_CenterForm(*this, 0);
}

void frmEmailOption::Form_Load()
{
    // Clearing the grid and m_intEditRow first means the first ShowSignatureText of the load has
    // no earlier row to write txtName back into.
    spdName->SetMaxRows(0);
    m_intEditRow = 0;
    LoadEmailOptions();
    ApplySmtpRule();
}

void frmEmailOption::LoadEmailOptions()
{
    txtSmtpAddress->setText(gstrSmtpAddress);
    txtEmailAddress->setText(gstrEmailAddress);
    chkSmtp->setChecked(gintSmtpAuth == 1);
    txtUser->setText(gstrSmtpUser);
    txtPassWord->setText(gstrSmtpPassWord);
    chkBak->setChecked(gintEmailBak == 1);

    // The signature list and the body are read together; any read error is shown after both are in
    // place.
    const EmailSignatureList list = ReadEmailSignatures();
    // Row N holds the Nth signature, counting from 1.
    spdName->SetMaxRows(static_cast<int>(list.signatures.size()));
    int row = 1;
    for (const EmailSignature& signature : list.signatures) {
        spdName->SetTextMatrix(row, kNameCol, signature.name);
        spdName->SetTextMatrix(row, kStateCol, signature.isDefault ? defaultMark() : QString());
        spdName->SetTextMatrix(row, kTextCol, signature.text);
        spdName->SetLocked(row, kStateCol, true);
        ++row;
    }
    // With any signature, row 1 becomes active and ShowSignatureText shows its text and makes it
    // the row being edited.
    if (spdName->MaxRows() > 0) {
        spdName->SetActiveCell(1, kNameCol);
        ShowSignatureText();
    }

    const EmailBodyText body = ReadEmailBody();
    // Without a body file, the body already in gstrEmailBody is shown; with one, gstrEmailBody
    // takes the file's text even if the dialog is then cancelled.
    if (body.exists)
        gstrEmailBody = body.body;
    setAreaText(txtBody, gstrEmailBody);

    // A hand-edited file that cannot be read whole: the worker learns where,
    // and sees what could be read.
    for (const QString& error : {list.error, body.error}) {
        if (!error.isEmpty())
            LIB_ShowMsg(QStringLiteral("E") + error, 0);
    }
}

void frmEmailOption::ApplySmtpRule()
{
    const bool login = chkSmtp->isChecked();
    setBoxEnabled(txtUser, login);
    setBoxEnabled(txtPassWord, login);
}

void frmEmailOption::ShowSignatureText()
{
    // The text typed so far is trimmed and stored in the row it belongs to before the active row's
    // text is shown, e.g. editing row 2 and clicking row 3 keeps row 2's text and then shows row
    // 3's.
    if (m_intEditRow != 0)
        spdName->SetTextMatrix(m_intEditRow, kTextCol, rt::Trim(areaText(txtName)));
    const int active = spdName->ActiveRow();
    setAreaText(txtName, spdName->TextMatrix(active, kTextCol));
    // An active row of 0 or less leaves no row being edited, so the next switch writes nothing
    // back.
    m_intEditRow = active > 0 ? active : 0;
}

void frmEmailOption::keepEditedText()
{
    // The text being edited belongs to the row it was opened for, even when
    // the active cell has moved since; with no such row, to the active one.
    const int editRow = m_intEditRow > 0 ? m_intEditRow : spdName->ActiveRow();
    // The row is checked against the current row count, since a stale row number must not write
    // past the grid.
    if (spdName->MaxRows() > 0 && editRow > 0 && editRow <= spdName->MaxRows())
        spdName->SetTextMatrix(editRow, kTextCol, rt::Trim(areaText(txtName)));
}

void frmEmailOption::cmdNew_Click()
{
    keepEditedText();
    // The new row goes at the end; when the list was empty it becomes row 1 and gets the default
    // mark, so a non-empty list starts with a default.
    const int row = spdName->MaxRows() + 1;
    spdName->SetMaxRows(row);
    if (row == 1)
        spdName->SetTextMatrix(row, kStateCol, defaultMark());
    spdName->SetTextMatrix(row, kNameCol, QStringLiteral("新增签名"));
    spdName->SetLocked(row, kStateCol, true);
    spdName->SetActiveCell(row, kNameCol);
    // m_intEditRow is set directly: keepEditedText has already stored the previous text, and the
    // new row has no text yet, which txtName->clear() shows.
    m_intEditRow = row;
    txtName->clear();
}

void frmEmailOption::cmdDelete_Click()
{
    const int rows = spdName->MaxRows();
    const int active = spdName->ActiveRow();
    if (rows == 0 || active < 1)
        return;
    // The mark is read before the delete, since the rows below move up one place.
    const bool wasDefault = spdName->TextMatrix(active, kStateCol) == defaultMark();
    spdName->DeleteRows(active);
    spdName->SetMaxRows(rows - 1);
    // Resetting the edited row keeps ShowSignatureText from writing the deleted signature's text
    // into the row that moved into its place.
    m_intEditRow = 0;
    if (spdName->MaxRows() == 0) {
        txtName->clear();
        return;
    }
    // The row that takes the deleted one's place, or the new last row.
    const int next = std::min(active, spdName->MaxRows());
    spdName->SetActiveCell(next, kNameCol);
    // The default passes to the row that becomes active, so the list does not lose its default.
    if (wasDefault)
        spdName->SetTextMatrix(next, kStateCol, defaultMark());
    ShowSignatureText();
}

void frmEmailOption::cmdDefault_Click()
{
    const int active = spdName->ActiveRow();
    if (spdName->MaxRows() == 0 || active < 1)
        return;
    // Every mark is cleared before the active row is marked, so exactly one row is the default
    // afterwards.
    for (int row = 1; row <= spdName->MaxRows(); ++row)
        spdName->SetTextMatrix(row, kStateCol, QString());
    spdName->SetTextMatrix(active, kStateCol, defaultMark());
}

void frmEmailOption::cmdOk_Click()
{
    // A name still being typed in the grid counts as typed.
    if (spdName->Editing())
        spdName->FinishEditing(true);

    EmailServerOptions options;
    options.smtpAddress = txtSmtpAddress->text();
    options.emailAddress = txtEmailAddress->text();
    options.smtpAuth = chkSmtp->isChecked() ? 1 : 0;
    options.smtpUser = txtUser->text();
    options.smtpPassword = txtPassWord->text();
    options.emailBak = chkBak->isChecked() ? 1 : 0;

    // The text still in txtName is stored first, so the last edit is in the rows collected below.
    keepEditedText();
    std::vector<EmailSignature> signatures;
    for (int row = 1; row <= spdName->MaxRows(); ++row) {
        // Signatures are saved in grid order as name, whether the state column holds the default
        // mark, and text.
        signatures.push_back({spdName->TextMatrix(row, kNameCol), spdName->TextMatrix(row, kStateCol) == defaultMark(),
                              spdName->TextMatrix(row, kTextCol)});
    }

    QString error;
    // The body is saved with \r\n line ends from areaText; on failure nothing closes and the error
    // text from SaveEmailOptions is shown.
    if (!SaveEmailOptions(options, signatures, areaText(txtBody), &error)) {
        // The dialog stays open with what the worker typed, to try again.
        LIB_ShowMsg(QStringLiteral("E邮件选项没有保存成功：") + error, 0);
        return;
    }
    LIB_UnloadForm(this);
}

void frmEmailOption::cmdCancel_Click()
{
    LIB_UnloadForm(this);
}
