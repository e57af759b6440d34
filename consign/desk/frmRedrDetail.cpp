/*
 * Shows the whole record of the reader whose card barcode is gstrRedrBarcode, from one select that
 * joins reader, card, reader type and lending grade. The constructor builds 28 reader boxes, 8
 * card boxes, a sex box and a portrait. It lays them out in one grid beside the portrait and one
 * below it, then calls LoadRedrDetail. That routine clears every box, runs DetailQuery and maps
 * the first row's columns to boxes through ReaderColumn and kCertFirstColumn. A few boxes are
 * hidden and take no place in the grids, and any key that types a character closes the dialog.
 */
#include "consign/desk/frmRedrDetail.h"

#include "core/codetables.h"
#include "core/config.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/portrait.h"
#include "platform/ui/controlarray.h"
#include "core/readerpassword.h"
#include "platform/ui/readonlypanel.h"
#include "platform/ui/twips.h"
#include "shell/currentreader.h"

#include <QFrame>
#include <QBoxLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>

// The password box always shows this mask; DetailQuery selects no password column.
const QString frmRedrDetail::kPasswordMask = kReaderPasswordMask;

namespace {

// Reader boxes with a meaning of their own.
constexpr int kSexBox = 5;
// This box has no column in the query and is filled with kPasswordMask.
constexpr int kPasswordBox = 20;
// A hidden box, filled from the second of the two reader.code02 columns.
constexpr int kSecondCode02Box = 23;
// The one index without a QLineEdit: txtRedrField[24] stays null and txtRedrRemark stands in for
// it, which RedrFieldText and ClearRedrDetail account for.
constexpr int kRemarkBox = 24;
// Boxes 0 to 27; the query has 28 reader columns too, as the password box has none and redr_flag
// is selected but shown in no box.
constexpr int kReaderBoxes = 28;
// Card boxes: the reader id and the card flag are kept but not shown; the
// last one shows the issuing worker.
constexpr int kCertReaderIdBox = 1;
constexpr int kCertFlagBox = 6;
constexpr int kCertWorkerBox = 7;
constexpr int kCertBoxes = 8;

// The query's columns: the reader's boxes in order, without the password,
// then the reader's flag, then the card's boxes in order.
int ReaderColumn(int box)
{
    // Example: box 19 reads column 19 (reader.education); box 21 reads column 20 (reader.code01);
    // box 24, the remark, reads column 23; box 27 reads column 26 (reader.deposit).
    return box < kPasswordBox ? box : box - 1;
}
constexpr int kCertFirstColumn = kReaderBoxes;  // 27 reader columns and redr_flag before it

// The joins are inner ones, so a card whose reader has no reader_type or lend_grd row gives no
// row, and the dialog then opens with every box empty.
QString DetailQuery(const QString& card)
{
    return QStringLiteral("SELECT reader.cert_id, reader_type.redr_type_name, lend_grd.remark, reader.id_card, "
                          "reader.name, reader.sex, reader.birthday, reader.dept, reader.occupation, reader.duty, "
                          "reader.position, reader.address, reader.tele, reader.postcode, reader.email, "
                          "reader.total_lend_qty, reader.year_lend_qty, reader.volt_flag, reader.debt_flag, "
                          "reader.education, reader.code01, reader.code02, reader.code02, reader.remark, "
                          "reader.redr_reg_day, reader.redr_del_day, reader.deposit, reader.redr_flag, "
                          "reader_cert.redr_cert_id, reader_cert.cert_id, reader_cert.oper_date, "
                          "reader_cert.bgn_date, reader_cert.end_date, reader_cert.charge, reader_cert.cert_flag, "
                          "reader_cert.resp_wkr "
                          "FROM reader, reader_cert, reader_type, lend_grd "
                          "WHERE reader_cert.redr_cert_id = ") +
           LIB_SqlQuote(card) +
           QStringLiteral(" AND reader.cert_id = reader_cert.cert_id"
                          " AND reader.redr_type_code = reader_type.redr_type_code"
                          " AND reader.lend_grd = lend_grd.lend_grd");
}

// Any code other than M or F, the empty one included, leaves the sex box empty.
QString SexText(const QString& code)
{
    if (code == QLatin1String("M"))
        return QStringLiteral("男");
    if (code == QLatin1String("F"))
        return QStringLiteral("女");
    return {};
}

// A box of the panel: read-only, white, one line.
QLineEdit* NewBox(QWidget* parent, const QString& name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setMinimumWidth(ui::TwipsToScreenPixels(2250));
    return box;
}

}  // namespace

frmRedrDetail::frmRedrDetail(QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmRedrDetail"));
    setWindowTitle(QStringLiteral("读者详细信息"));
    setFocusPolicy(Qt::StrongFocus);

    // The panel is disabled so that no box takes the focus or the mouse and
    // the keys reach the dialog; its boxes still read as live ones.
    picRedrMore = new QFrame(this);
    picRedrMore->setObjectName(QStringLiteral("picRedrMore"));
    picRedrMore->setEnabled(false);
    ui::ShowLiveColoursWhenDisabled(*picRedrMore,
                                    {QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::Base});
    // Base is set to white in all three colour groups, so the disabled boxes keep a white ground.
    QPalette palette = picRedrMore->palette();
    palette.setColor(QPalette::Active, QPalette::Base, Qt::white);
    palette.setColor(QPalette::Inactive, QPalette::Base, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::Base, Qt::white);
    picRedrMore->setPalette(palette);

    // Each index but the remark gets a QLineEdit, registered as element i of the control array
    // "txtRedrField"; the remark box joins the same array as element 24.
    for (int i = 0; i < kReaderBoxes; ++i) {
        if (i != kRemarkBox) {
            txtRedrField[i] = NewBox(picRedrMore, QStringLiteral("txtRedrField%1").arg(i));
            ui::SetControlArrayElement(txtRedrField[i], QStringLiteral("txtRedrField"), i);
        }
    }
    txtRedrRemark = new QPlainTextEdit(picRedrMore);
    txtRedrRemark->setObjectName(QStringLiteral("txtRedrField%1").arg(kRemarkBox));
    ui::SetControlArrayElement(txtRedrRemark, QStringLiteral("txtRedrField"), kRemarkBox);
    txtRedrRemark->setReadOnly(true);
    txtRedrRemark->setFixedHeight(ui::TwipsToScreenPixels(900));
    // txtSex shows the decoded sex; box 5, which would hold the raw code, is hidden and never
    // filled.
    txtSex = NewBox(picRedrMore, QStringLiteral("txtSex"));
    for (int i = 0; i < kCertBoxes; ++i)
        txtRedrCertField[i] = NewBox(picRedrMore, QStringLiteral("txtRedrCertField%1").arg(i));
    // These four boxes are placed in neither grid; of them, all but the sex box still receive
    // their values in LoadRedrDetail.
    for (QLineEdit* hidden :
         {txtRedrField[kSexBox], txtRedrField[kSecondCode02Box], txtRedrCertField[kCertReaderIdBox], txtRedrCertField[kCertFlagBox]})
        hidden->hide();

    // An address of mail is the longest of the short values.
    txtRedrField[14]->setMinimumWidth(ui::TwipsToScreenPixels(2850));

    imgRedr = new QLabel(picRedrMore);
    imgRedr->setObjectName(QStringLiteral("imgRedr"));
    imgRedr->setScaledContents(true);
    imgRedr->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // With scaled contents and a fixed size, any portrait is stretched to this box whatever its
    // own proportions.
    imgRedr->setFixedSize(ui::TwipsSize(1800, 2280));

    // Beside the portrait who the reader is; below it how to reach the
    // reader, the reader's standing and the card.
    auto* top = new QGridLayout;
    auto* below = new QGridLayout;
    for (QGridLayout* grid : {top, below}) {
        grid->setHorizontalSpacing(ui::TwipsToScreenPixels(90));
        grid->setVerticalSpacing(ui::TwipsToScreenPixels(60));
    }
    // The caption goes into grid column 2*column and the box into the next one, spreading over
    // 2*span-1 columns. Example: column 0 with span 3 puts the caption in column 0 and the box in
    // columns 1 to 5, the width of a row of three pairs.
    const auto pair = [this](QGridLayout* grid, int row, int column, const QString& caption, QWidget* box, int span = 1) {
        auto* label = new QLabel(caption, picRedrMore);
        label->setBuddy(box);
        grid->addWidget(label, row, 2 * column);
        grid->addWidget(box, row, 2 * column + 1, 1, 2 * span - 1);
    };
    pair(top, 0, 0, QStringLiteral("证 件 号"), txtRedrField[0]);
    pair(top, 0, 1, QStringLiteral("条 码 号   "), txtRedrCertField[0]);
    pair(top, 1, 0, QStringLiteral("姓    名    "), txtRedrField[4]);
    pair(top, 1, 1, QStringLiteral("性    别    "), txtSex);
    pair(top, 2, 0, QStringLiteral("读者类型"), txtRedrField[1]);
    pair(top, 2, 1, QStringLiteral("借阅等级"), txtRedrField[2]);
    pair(top, 3, 0, QStringLiteral("身份证号   "), txtRedrField[3]);
    pair(top, 3, 1, QStringLiteral("生    日"), txtRedrField[6]);
    pair(top, 4, 0, QStringLiteral("单    位"), txtRedrField[7]);
    pair(top, 4, 1, QStringLiteral("职    业"), txtRedrField[8]);
    pair(top, 5, 0, QStringLiteral("职    称"), txtRedrField[9]);
    pair(top, 5, 1, QStringLiteral("职    位"), txtRedrField[10]);

    pair(below, 0, 0, QStringLiteral("文化程度"), txtRedrField[19]);
    pair(below, 0, 1, QStringLiteral("年 级 组"), txtRedrField[21]);
    pair(below, 0, 2, QStringLiteral("CODE2"), txtRedrField[22]);
    pair(below, 1, 0, QStringLiteral("电    话"), txtRedrField[12]);
    pair(below, 1, 1, QStringLiteral("邮    编"), txtRedrField[13]);
    pair(below, 1, 2, QStringLiteral("EMail"), txtRedrField[14]);
    pair(below, 2, 0, QStringLiteral("住    址   "), txtRedrField[11], 3);
    pair(below, 3, 0, QStringLiteral("累计借书"), txtRedrField[15]);
    pair(below, 3, 1, QStringLiteral("当年借书"), txtRedrField[16]);
    pair(below, 3, 2, QStringLiteral("违章状态"), txtRedrField[17]);
    pair(below, 4, 0, QStringLiteral("欠款状态"), txtRedrField[18]);
    pair(below, 4, 1, QStringLiteral("押    金 "), txtRedrField[27]);
    pair(below, 4, 2, QStringLiteral("密    码   "), txtRedrField[kPasswordBox]);
    pair(below, 5, 0, QStringLiteral("注册日期"), txtRedrField[25]);
    pair(below, 5, 1, QStringLiteral("注销日期"), txtRedrField[26]);
    pair(below, 5, 2, QStringLiteral("办证日期    "), txtRedrCertField[2]);
    pair(below, 6, 0, QStringLiteral("生效日期"), txtRedrCertField[3]);
    pair(below, 6, 1, QStringLiteral("失效日期"), txtRedrCertField[4]);
    pair(below, 6, 2, QStringLiteral("手 续 费"), txtRedrCertField[5]);
    pair(below, 7, 0, QStringLiteral("经 手 人 "), txtRedrCertField[kCertWorkerBox]);
    pair(below, 8, 0, QStringLiteral("说    明"), txtRedrRemark, 3);

    auto* head = new QHBoxLayout;
    head->addWidget(imgRedr, 0, Qt::AlignTop);
    head->addSpacing(ui::TwipsToScreenPixels(120));
    head->addLayout(top);
    auto* panel = new QVBoxLayout(picRedrMore);
    panel->addLayout(head);
    panel->addSpacing(ui::TwipsToScreenPixels(120));
    panel->addLayout(below);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picRedrMore);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A false return from LoadRedrDetail has already reported the error and unloaded the dialog;
    // the catch covers only exceptions and, unlike that path, returns before sizing and centring.
    try {
        LoadRedrDetail();
    } catch (...) {
        // Whatever failed while loading, the dialog is reported and closed.
        LIB_SetErrFromCurrentException();
        LIB_ErrorHandle();
        Unload();
        return;
    }
    adjustSize();
    LIB_CenterForm(*this, 0);
}

QString frmRedrDetail::RedrFieldText(int index) const
{
    // Index 24 is read from the plain-text remark box, since it has no QLineEdit.
    if (index == kRemarkBox)
        return txtRedrRemark->toPlainText();
    return txtRedrField.at(static_cast<std::size_t>(index))->text();
}

void frmRedrDetail::ClearRedrDetail()
{
    // The null test skips index 24, the remark, which has no QLineEdit.
    for (QLineEdit* box : txtRedrField) {
        if (box)
            box->clear();
    }
    txtRedrRemark->clear();
    for (QLineEdit* box : txtRedrCertField)
        box->clear();
    txtSex->clear();
}

bool frmRedrDetail::LoadRedrDetail()
{
    // Cleared first, so that a reload that finds no row leaves none of the previous reader's
    // values.
    ClearRedrDetail();
    gstrSQL = DetailQuery(gstrRedrBarcode);
    // The whole result stays in m_varRedrDetail after loading.
    gintRet = LIB_DB_Select(gstrSQL, m_varRedrDetail, 0);
    if (gintRet != 0) {
        LIB_ErrorHandle();
        Unload();
        return false;
    }
    // No ORDER BY: a card has one row, and only the first is shown.
    if (m_varRedrDetail.RowCount() == 0)
        return true;
    const SelectResult& row = m_varRedrDetail;
    for (int box = 0; box < kReaderBoxes; ++box) {
        // Row 2 is the result's first data row; the password box takes the mask and never reads a
        // column.
        const QString text = box == kPasswordBox ? kPasswordMask : row(2, ReaderColumn(box)).toText();
        if (box == kSexBox)
            txtSex->setText(SexText(text));
        else if (box == kRemarkBox)
            txtRedrRemark->setPlainText(text);
        else
            txtRedrField[box]->setText(text);
    }
    for (int box = 0; box < kCertBoxes; ++box) {
        const QString text = row(2, kCertFirstColumn + box).toText();
        // The worker box shows the name GetWorkerName gives for the stored code; the other card
        // boxes show their columns as they are.
        txtRedrCertField[box]->setText(box == kCertWorkerBox ? GetWorkerName(text) : text);
    }
    // A value longer than its box shows its beginning.
    for (QLineEdit* box : findChildren<QLineEdit*>())
        box->setCursorPosition(0);
    // No default picture: a reader without a portrait shows none.
    LoadReaderPortrait(row(2, 0).toText(), *imgRedr, QPixmap());
    return true;
}

void frmRedrDetail::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Keys that type nothing, such as arrows or a modifier alone, go on to Form's own handling
    // instead of closing the dialog.
    if (!event->text().isEmpty() || key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->accept();
        LIB_UnloadForm(this);
        return;
    }
    Form::keyPressEvent(event);
}
