/*
 * Builds and drives the program's two wait boxes. frmWaitMsg is reached through Instance, which
 * reuses the box recorded in Loaded or else builds and loads a new one. Its timer hides and shows
 * both message labels every second until FormUnload stops the timer and clears the record.
 * libWaitMsg keeps one step counter: its 10 ms timer advances the counter through 0 to 99, and its
 * 50 ms timer also writes it to the bar, so the block runs across and starts again.
 */
#include "core/waitboxes.h"

#include "core/progressbar.h"
#include "platform/ui/colors.h"
#include "platform/ui/fonts.h"
#include "platform/ui/twips.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

namespace {

// The text colour in every state: a disabled box must not grey its message.
void SetTextColour(QLabel& label, const QColor& colour)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    // setColor without a colour group sets every group, Disabled included, which is what keeps the
    // text from greying.
    label.setPalette(palette);
}

// Borderless, no control box, and out of the task bar.
constexpr Qt::WindowFlags kWaitBoxFlags = Qt::Tool | Qt::FramelessWindowHint;

}  // namespace

frmWaitMsg::frmWaitMsg(QWidget* parent) : Form(parent, kWaitBoxFlags)
{
    setObjectName(QStringLiteral("frmWaitMsg"));
    setWindowTitle(QStringLiteral(" "));
    setFixedSize(ui::TwipsSize(5790, 480));

    const QFont font = ui::WindowFont(ui::kHeiTi, 18, {.bold = true, .italic = true});

    // The light-blue copy, opaque and one pixel right and two down, lies
    // behind the blue message as its shadow.
    lblMsg[1] = new QLabel(QStringLiteral("strWaitMsg"), this);
    // This label is made before lblMsg[0], so the later sibling stacks on top of it. Its
    // background fill makes it opaque.
    lblMsg[1]->setObjectName(QStringLiteral("lblMsg1"));
    lblMsg[1]->setGeometry(ui::TwipsRect(15, 30, 5685, 360));
    lblMsg[1]->setAutoFillBackground(true);
    SetTextColour(*lblMsg[1], ui::ColorFromBgr(0xFFC0C0));

    lblMsg[0] = new QLabel(QStringLiteral("strWaitMsg"), this);
    lblMsg[0]->setObjectName(QStringLiteral("lblMsg0"));
    lblMsg[0]->setGeometry(ui::TwipsRect(0, 0, 5715, 360));
    SetTextColour(*lblMsg[0], ui::ColorFromBgr(ui::vbBlue));

    for (QLabel* label : lblMsg) {
        label->setFont(font);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }

    tmrBlink = new QTimer(this);
    // Each tick runs under Trap, so a failure in the blink is reported and never reaches the event
    // loop.
    connect(tmrBlink, &QTimer::timeout, this, [this] { Trap([this] { tmrBlink_Timer(); }); });
}

QPointer<frmWaitMsg>& frmWaitMsg::Loaded()
{
    // The record is a QPointer, so it also clears itself when the box is destroyed without
    // unloading.
    static QPointer<frmWaitMsg> loaded;
    return loaded;
}

frmWaitMsg* frmWaitMsg::Instance()
{
    // A recorded box that has unloaded but is not yet destroyed is not reused; a new box is built
    // with no parent.
    if (Loaded() && !Loaded()->IsUnloaded())
        return Loaded();
    auto* box = new frmWaitMsg;
    return box->Load() ? box : nullptr;
}

bool frmWaitMsg::Load()
{
    // The box is recorded before anything can fail. On failure, the unload below reaches
    // FormUnload, which clears the record again.
    Loaded() = this;
    // Starting at false makes the first tick, one second in, hide the message; the next tick shows
    // it again.
    blnBlink = false;
    try {
        setEnabled(false);
        LIB_CenterForm(*this, 0);
        tmrBlink->start(1000);
        // Once, so that the box can paint before the caller goes on with its work.
        QCoreApplication::processEvents();
        return true;
    } catch (...) {
        LIB_UnloadForm(static_cast<QWidget*>(this));
        return false;
    }
}

void frmWaitMsg::tmrBlink_Timer()
{
    for (QLabel* label : lblMsg)
        label->setVisible(blnBlink);
    blnBlink = !blnBlink;
}

void frmWaitMsg::FormUnload()
{
    tmrBlink->stop();
    // Only this box's own record is cleared, so an older box that unloads late leaves a newer box
    // recorded.
    if (Loaded() == this)
        Loaded().clear();
}

libWaitMsg::libWaitMsg(QWidget* parent) : Form(parent, kWaitBoxFlags)
{
    setObjectName(QStringLiteral("libWaitMsg"));
    setWindowTitle(QStringLiteral(" "));
    // The size is not fixed, unlike frmWaitMsg's: resizeEvent stretches the label and the bar to
    // any width.
    resize(ui::TwipsSize(4575, 555));

    lbls = new QLabel(QStringLiteral("Searching"), this);
    lbls->setObjectName(QStringLiteral("lbls"));
    lbls->setGeometry(ui::TwipsRect(15, 30, 4560, 180));
    lbls->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    SetTextColour(*lbls, ui::ColorFromBgr(ui::vbRed));

    Xp_ProgressBar1 = new Xp_ProgressBar(this);
    Xp_ProgressBar1->setObjectName(QStringLiteral("Xp_ProgressBar1"));
    Xp_ProgressBar1->setGeometry(ui::TwipsRect(0, 240, 4575, 330));
    Xp_ProgressBar1->ReadProperties({{QStringLiteral("Style"), 1}, {QStringLiteral("ProgressLook"), 1}});

    Timer1 = new QTimer(this);
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, [this] { Trap([this] { Timer1_Timer(); }); });
    Timer2 = new QTimer(this);
    Timer2->setInterval(50);
    connect(Timer2, &QTimer::timeout, this, [this] { Trap([this] { Timer2_Timer(); }); });
}

bool libWaitMsg::Load()
{
    // Each load starts the block at the left.
    m_stepCount = 0;
    try {
        setEnabled(false);
        LIB_CenterForm(*this, 0);
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        lbls->setText(QStringLiteral("Searching..."));
        Xp_ProgressBar1->SetMax(100);
        Timer1->start();
        Timer2->start();
        return true;
    } catch (...) {
        LIB_UnloadForm(static_cast<QWidget*>(this));
        return false;
    }
}

void libWaitMsg::resizeEvent(QResizeEvent* event)
{
    Form::resizeEvent(event);
    lbls->resize(width(), lbls->height());
    Xp_ProgressBar1->resize(width(), Xp_ProgressBar1->height());
}

void libWaitMsg::Timer1_Timer()
{
    QCoreApplication::processEvents();
    // The bar shows 0 to 99. After showing 99 the counter stands at 100 until this tick sets it
    // back to 0.
    if (m_stepCount == 100)
        m_stepCount = 0;
    Xp_ProgressBar1->SetValue(static_cast<qint32>(m_stepCount));
    ++m_stepCount;
}

void libWaitMsg::Timer2_Timer()
{
    QCoreApplication::processEvents();
    // Max is set again on each tick, so a maximum changed elsewhere returns to 100 within 50 ms.
    Xp_ProgressBar1->SetMax(100);
    // At 100 this equals Max, which empties the bar and sends the block back
    // to the left.
    Xp_ProgressBar1->SetValue(static_cast<qint32>(m_stepCount));
}

void libWaitMsg::FormUnload()
{
    // Both timers stop, so no tick touches the bar once the box has unloaded.
    Timer1->stop();
    Timer2->stop();
}

void LIB_UnloadWaitMsg()
{
    try {
        // The QPointer overload is used, which also clears the record when the box unloads; with
        // no box recorded, nothing happens.
        LIB_UnloadForm(frmWaitMsg::Loaded());
    } catch (...) {
    }
}
