/*
 * Builds the read-only rights dialog of one reader and fills it in two reads: the reader row of
 * strCertId gives the reader's type code, and that code's reader_type row gives the seven values.
 * The constructor lays out the boxes first and then runs Form_Load through Trap, so adjustSize and
 * LIB_CenterForm work on boxes that already hold their texts. keyPressEvent closes the dialog
 * through LIB_UnloadForm.
 */
#include "consign/desk/frmRedrAuth.h"

#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/selectresult.h"
#include "platform/ui/readonlypanel.h"
#include "platform/ui/twips.h"
#include "shell/currentreader.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

frmRedrAuth::frmRedrAuth(QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmRedrAuth"));
    setWindowTitle(QStringLiteral("读者基本权限"));
    setFocusPolicy(Qt::StrongFocus);

    // Disabled so that no box takes the focus and the keys reach the
    // dialog; the boxes still read as live ones.
    picBack = new QFrame(this);
    picBack->setObjectName(QStringLiteral("picBack"));
    picBack->setEnabled(false);
    ui::ShowLiveColoursWhenDisabled(*picBack, {QPalette::Text, QPalette::WindowText, QPalette::Base});

    auto* form = new QFormLayout(picBack);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(ui::TwipsToScreenPixels(90));
    form->setVerticalSpacing(ui::TwipsToScreenPixels(90));
    // Each entry ties a box pointer to its object name and caption; the entries' order is the
    // order of the form's rows, top to bottom.
    const struct {
        QLineEdit** box;
        const char* name;
        const char16_t* caption;
    } boxes[] = {
        {&txtRedrTypeName, "txtRedrTypeName", u"读者类型："}, {&txtRedrAttr1, "txtRedrAttr1", u"属性一："},
        {&txtRedrAttr2, "txtRedrAttr2", u"属性二："},         {&txtRedrAttr3, "txtRedrAttr3", u"属性三："},
        {&txtMaxLendQty, "txtMaxLendQty", u"最大册数："},     {&txtMaxDebtAmt, "txtMaxDebtAmt", u"最大欠款额："},
        {&txtMaxPregQty, "txtMaxPregQty", u"最大预约册数："},
    };
    for (const auto& b : boxes) {
        *b.box = new QLineEdit(picBack);
        (*b.box)->setObjectName(QString::fromLatin1(b.name));
        (*b.box)->setReadOnly(true);
        (*b.box)->setMinimumWidth(ui::TwipsToScreenPixels(2400));
        form->addRow(QString::fromUtf16(b.caption), *b.box);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picBack);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Trap([this] { Form_Load(); });
    adjustSize();
    LIB_CenterForm(*this, 0);
}

void frmRedrAuth::Form_Load()
{
    // The reader id is taken once, at loading; a later change of gstrCurCertId does not change an
    // open dialog.
    strCertId = gstrCurCertId;
    // A failed read ends the loading; the dialog opens with what it filled.
    const auto failed = [this] {
        // Only a -1 from LIB_ErrorHandle unloads the dialog; any other answer lets it open with
        // the boxes filled so far.
        if (LIB_ErrorHandle() == -1)
            Unload();
    };

    SelectResult reader;
    gstrSQL = QStringLiteral("SELECT redr_type_code FROM reader WHERE cert_id = ") + LIB_SqlQuote(strCertId);
    gintRet = LIB_DB_Select(gstrSQL, reader, 0);
    if (gintRet != 0) {
        failed();
        return;
    }
    // A reader id with no reader row leaves every box empty and reports nothing; the same holds
    // for a type code without its reader_type row.
    if (reader.RowCount() == 0)
        return;

    SelectResult type;
    gstrSQL = QStringLiteral("SELECT redr_type_name, redr_attr_1, redr_attr_2, redr_attr_3, max_lend_qty, "
                             "max_debt_amt, max_preg_qty FROM reader_type WHERE redr_type_code = ") +
              LIB_SqlQuote(reader(2, 0).toText());
    gintRet = LIB_DB_Select(gstrSQL, type, 0);
    if (gintRet != 0) {
        failed();
        return;
    }
    if (type.RowCount() == 0)
        return;
    // Numbers in their plain conversion to text: no fixed decimals.
    const std::array<QLineEdit*, 7> boxes = {txtRedrTypeName, txtRedrAttr1,  txtRedrAttr2, txtRedrAttr3,
                                             txtMaxLendQty,   txtMaxDebtAmt, txtMaxPregQty};
    // Column i of the reader_type select goes to box i, so the select's column list and the array
    // above must stay in the same order; a new limit needs both a column and a box.
    for (int column = 0; column < static_cast<int>(boxes.size()); ++column)
        boxes[column]->setText(type(2, column).toText());
}

void frmRedrAuth::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Keys that type nothing, such as arrows or Shift alone, go on to Form's own handling.
    if (!event->text().isEmpty() || key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->accept();
        LIB_UnloadForm(this);
        return;
    }
    Form::keyPressEvent(event);
}
