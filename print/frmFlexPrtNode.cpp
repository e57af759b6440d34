/*
 * Opens a small modal window over a grid cell in which two MARC subfield names are typed and
 * checked. ShowNote stores the target cell and places the window. Return validates both names with
 * IsMarcSubfield and writes "cn;us." into a designer row or "$cn;us." into a print grid's key row;
 * Escape, a refused name or losing activation close it. On unload, a write into a print grid has
 * the first MarcColumnRefill among the grid's parents refill the column. m_inMessage keeps the
 * error box from closing the window.
 */
#include "print/frmFlexPrtNode.h"

#include "core/appinfo.h"
#include "platform/ui/classickeys.h"
#include "platform/ui/grid.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/twips.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

#include <cmath>

namespace {

constexpr int kKeyEscape = 27;

// Only Return, Enter and Escape get a code; everything else gives 0 and goes on to the box.
int keyAsciiOf(const QKeyEvent& key)
{
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
        return ui::vbKeyReturn;
    if (key.key() == Qt::Key_Escape)
        return kKeyEscape;
    return 0;
}

}  // namespace

frmFlexPrtNode::frmFlexPrtNode(QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmFlexPrtNode"));
    // The system colour of button shadows, the pop-up's own background.
    QPalette shade = palette();
    shade.setColor(QPalette::Window, palette().color(QPalette::Dark));
    setPalette(shade);
    setAutoFillBackground(true);

    frmCnt = new QFrame(this);
    frmCnt->setObjectName(QStringLiteral("frmCnt"));
    frmCnt->setFrameShape(QFrame::NoFrame);
    frmCnt->setGeometry(ui::TwipsRect(0, 0, 2100, 1080));

    lbl[1] = new QLabel(QStringLiteral("在此输入Marc子字段名："), frmCnt);
    lbl[1]->setObjectName(QStringLiteral("lbl1"));
    lbl[1]->setGeometry(ui::TwipsRect(60, 60, 1980, 255));

    lbl[0] = new QLabel(QStringLiteral("CN_Marc："), frmCnt);
    lbl[0]->setObjectName(QStringLiteral("lbl0"));
    lbl[0]->setGeometry(ui::TwipsRect(60, 420, 900, 255));
    txtCN = new QLineEdit(frmCnt);
    txtCN->setObjectName(QStringLiteral("txtCN"));
    txtCN->setMaxLength(4);
    txtCN->setGeometry(ui::TwipsRect(960, 375, 1080, 300));
    lbl[0]->setBuddy(txtCN);

    lbl[2] = new QLabel(QStringLiteral("US_Marc："), frmCnt);
    lbl[2]->setObjectName(QStringLiteral("lbl2"));
    lbl[2]->setGeometry(ui::TwipsRect(60, 765, 900, 255));
    txtUS = new QLineEdit(frmCnt);
    txtUS->setObjectName(QStringLiteral("txtUS"));
    txtUS->setMaxLength(4);
    txtUS->setGeometry(ui::TwipsRect(960, 720, 1080, 300));
    lbl[2]->setBuddy(txtUS);

    resize(ui::TwipsSize(2100, 1080));

    txtCN->installEventFilter(this);
    txtUS->installEventFilter(this);
}

frmFlexPrtNode::~frmFlexPrtNode() = default;

// "200a" gives 1, "" gives 0, and both "20a" and "200A" give -1.
int frmFlexPrtNode::IsMarcSubfield(const QString& text)
{
    if (text.isEmpty())
        return 0;
    if (text.size() < 4)
        return -1;
    for (int i = 0; i < 3; ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return -1;
    }
    if (text[3] < u'a' || text[3] > u'z')
        return -1;
    return 1;
}

void frmFlexPrtNode::ShowNote(ui::Grid& grid, int row, int col)
{
    m_grid = &grid;
    m_row = row;
    m_col = col;
    m_written = false;

    // Just below and to the right of the cell's top-left corner, on the
    // screen, whatever windows the grid sits in.
    const QPoint origin = grid.mapToGlobal(QPoint(0, 0));
    // The position is in twips: the cell's place in the grid plus the grid's screen origin, moved
    // 200 right and 400 down.
    const double left = grid.ColPos(col) + ui::ScreenPixelsToTwips(origin.x()) + 200;
    const double top = std::round(grid.RowPos(row) + ui::ScreenPixelsToTwips(origin.y()) + 400.0);

    // Shown with a frame the worker may size, as the pop-up always was.
    setWindowFlags((windowFlags() & ~Qt::FramelessWindowHint) | Qt::Dialog | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    // The title bar would show the program's name without a caption.
    setWindowTitle(QStringLiteral("Marc子字段"));
    // Changing the flags hides the window; it is placed after that.
    move(ui::TwipsPoint(left, top));
    txtCN->setFocus(Qt::OtherFocusReason);
    ShowModal();
}

void frmFlexPrtNode::txtBox_KeyPress(QLineEdit* box, int keyAscii)
{
    if (keyAscii == ui::vbKeyReturn) {
        // The check and the write see the same text: a name typed with a
        // blank would otherwise pass and go into the column key with it.
        const QString cn = txtCN->text().trimmed();
        const QString us = txtUS->text().trimmed();
        // Each name gives -1, 0 or 1, so a sum above 0 needs at least one valid name and the other
        // valid or empty: "200a" with "" passes, "200a" with "abc" fails.
        if (IsMarcSubfield(cn) + IsMarcSubfield(us) > 0) {
            if (m_grid) {
                // A designer row gets the key without "$" in its own cell, while a print grid gets
                // "$200a;." in its key row 1.
                if (m_grid->CellData(m_row, m_col).toString() == QLatin1String(kNewField))
                    m_grid->SetTextMatrix(m_row, m_col, cn + u';' + us + u'.');
                else
                    m_grid->SetTextMatrix(1, m_col, u'$' + cn + u';' + us + u'.');
                m_written = true;
            }
            Unload();
            return;
        }
        // Raised while the error box is up, so the deactivation it causes does not close the
        // pop-up.
        m_inMessage = true;
        ui::MessageRequest refusal;
        refusal.title = App::Title();
        refusal.text = QStringLiteral("Marc子字段格式错误!");
        refusal.icon = ui::MessageIcon::Error;
        refusal.buttons = ui::MessageButtons::OkCancel;
        const ui::MessageAnswer answer = ui::showMessage(refusal);
        m_inMessage = false;
        // Ok clears only the box where Return was pressed and returns focus to it; Cancel closes
        // without writing.
        if (answer == ui::MessageAnswer::Ok) {
            box->clear();
            box->setFocus(Qt::OtherFocusReason);
        } else {
            Unload();
        }
        return;
    }
    if (keyAscii == kKeyEscape)
        Unload();
}

bool frmFlexPrtNode::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == txtCN || watched == txtUS)) {
        const int keyAscii = keyAsciiOf(static_cast<const QKeyEvent&>(*event));
        // Handled keys are consumed, so the line edit never sees Return or Escape.
        if (keyAscii != 0) {
            auto* box = static_cast<QLineEdit*>(watched);
            Trap([this, box, keyAscii] { txtBox_KeyPress(box, keyAscii); });
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}

bool frmFlexPrtNode::event(QEvent* event)
{
    // Losing activation closes the window, except while the error box is up or once it is already
    // unloaded.
    if (event->type() == QEvent::WindowDeactivate && isVisible() && !m_inMessage && !IsUnloaded()) {
        Trap([this] { Unload(); });
        return true;
    }
    return Form::event(event);
}

void frmFlexPrtNode::reject()
{
    Unload();
}

void frmFlexPrtNode::FormUnload()
{
    // Nothing to refill if nothing was written or the grid is gone. Designer rows are never
    // refilled, and only the nearest parent implementing MarcColumnRefill is asked.
    if (!m_written || !m_grid)
        return;
    if (m_grid->CellData(m_row, m_col).toString() == QLatin1String(kNewField))
        return;
    for (QObject* owner = m_grid->parent(); owner; owner = owner->parent()) {
        if (auto* refill = dynamic_cast<MarcColumnRefill*>(owner)) {
            refill->subShowMarc(m_col);
            return;
        }
    }
}
