#include "core/progresswindow.h"

#include "core/config.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/text/paths.h"
#include "platform/ui/messageseam.h"

#include <QLabel>
#include <QMovie>
#include <QPushButton>

#include <cmath>

namespace {

// The common controls' bar shows its position in steps of this many parts
// of the range.
constexpr int kPositionSteps = 10000;

// A Single as the runtime writes it: seven significant digits.
QString SingleText(float number)
{
    return rt::NumberText(QString::number(static_cast<double>(number), 'g', 7).toDouble());
}

}  // namespace

CommonProgressBar::CommonProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, kPositionSteps);
    setTextVisible(false);
    showPosition();
}

void CommonProgressBar::SetMax(float newMax)
{
    if (newMax <= m_min)
        throw RuntimeError(vbErr::InvalidPropertyValue, {}, QStringLiteral("ProgressBar"));
    m_max = newMax;
    // The position stays inside the range, as the common controls keep it.
    m_value = std::min(m_value, m_max);
    showPosition();
}

void CommonProgressBar::SetMin(float newMin)
{
    if (newMin >= m_max)
        throw RuntimeError(vbErr::InvalidPropertyValue, {}, QStringLiteral("ProgressBar"));
    m_min = newMin;
    m_value = std::max(m_value, m_min);
    showPosition();
}

void CommonProgressBar::SetValue(float newValue)
{
    if (newValue < m_min || newValue > m_max)
        throw RuntimeError(vbErr::InvalidPropertyValue, {}, QStringLiteral("ProgressBar"));
    m_value = newValue;
    showPosition();
}

void CommonProgressBar::showPosition()
{
    const double share = (static_cast<double>(m_value) - m_min) / (static_cast<double>(m_max) - m_min);
    setValue(static_cast<int>(std::lround(share * kPositionSteps)));
}

frmShowRate::frmShowRate(QWidget* parent)
    // A fixed dialog with a close box but no minimise or maximise buttons,
    // kept out of the task bar as a tool window.
    : Form(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmShowRate"));
    setWindowTitle(QStringLiteral("任务进度"));
    setFixedSize(380, 172);

    anmMove = new QLabel(this);
    anmMove->setObjectName(QStringLiteral("anmMove"));
    anmMove->setGeometry(54, 8, 272, 60);
    anmMove->setAlignment(Qt::AlignCenter);

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblCount->setGeometry(12, 74, 356, 16);

    lblTitle = new QLabel(QStringLiteral("剩余时间："), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setGeometry(12, 94, 72, 16);

    lblRemain = new QLabel(this);
    lblRemain->setObjectName(QStringLiteral("lblRemain"));
    lblRemain->setGeometry(84, 94, 284, 16);

    prgTime = new CommonProgressBar(this);
    prgTime->setObjectName(QStringLiteral("prgTime"));
    prgTime->setGeometry(12, 114, 356, 18);

    cmdCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(288, 140, 80, 24);
    On(cmdCancel, &QPushButton::clicked, [this] { emit CancelOper(); });
    // Escape asks the operation to stop, as 取消 does; the window stays
    // under the running operation. Enter does not: the window has no
    // default button, and a scanner's Enter must not stop the operation.
    cmdCancel->setAutoDefault(false);
    SetCancelButton(cmdCancel);
}

bool frmShowRate::Load()
{
    try {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        // At the top centre first, then centred as every window is.
        LIB_CenterForm(*this, 1);
        LIB_CenterForm(*this, 0);
        openAnimation();
        return true;
    } catch (...) {
        LIB_UnloadForm(static_cast<QWidget*>(this));
        return false;
    }
}

void frmShowRate::openAnimation()
{
    // The installation's clip is "CF\FileMove.avi". Qt plays no AVI, so a GIF
    // of the same name beside it stands in for it; without either the window
    // simply shows no animation.
    const QString folder = LIB_GetEnv(14).toText();
    if (folder.isEmpty())
        return;
    for (const char* name : {"CF\\FileMove.avi", "CF\\FileMove.gif"}) {
        auto* movie = new QMovie(text::ResolvePath(folder, QString::fromLatin1(name)), QByteArray(), this);
        if (!movie->isValid()) {
            delete movie;
            continue;
        }
        // The clip repeats until it is stopped, whatever loop count the file
        // holds; a still picture simply stays.
        connect(movie, &QMovie::finished, movie, [movie] {
            if (movie->frameCount() != 1)
                movie->start();
        });
        anmMove->setMovie(movie);
        movie->start();
        m_animation = movie;
        return;
    }
}

void frmShowRate::StopAnimation()
{
    if (m_animation)
        m_animation->stop();
}

void frmShowRate::FormUnload()
{
    StopAnimation();
}

clsProgressBar::clsProgressBar(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
{
}

clsProgressBar::~clsProgressBar()
{
    if (m_window) {
        m_window->StopAnimation();
        LIB_UnloadForm(m_window);
    }
    if (m_lockSource) {
        if (auto* widget = qobject_cast<QWidget*>(m_lockSource.data()))
            widget->setEnabled(true);
    }
}

frmShowRate& clsProgressBar::window()
{
    // A window the worker closed, or one that failed to load, is gone: the
    // next use loads a new one, which stays hidden until shown.
    if (m_window && !m_window->IsUnloaded())
        return *m_window;
    m_window = new frmShowRate;
    connect(m_window, &frmShowRate::CancelOper, this, [this] { m_interrupt = true; });
    if (!m_window->Load())
        throw RuntimeError(vbErr::ObjectUnloaded);
    return *m_window;
}

float clsProgressBar::Max()
{
    return window().prgTime->Max();
}

void clsProgressBar::SetMax(float newMax)
{
    window().prgTime->SetMax(newMax);
}

float clsProgressBar::Min()
{
    return window().prgTime->Min();
}

void clsProgressBar::SetMin(float newMin)
{
    window().prgTime->SetMin(newMin);
}

float clsProgressBar::value()
{
    return window().prgTime->Value();
}

void clsProgressBar::SetValue(float newValue)
{
    window().prgTime->SetValue(newValue);
}

qint16 clsProgressBar::ValueAdd(qint16 iPrg)
{
    frmShowRate& rate = window();
    CommonProgressBar& bar = *rate.prgTime;
    if (bar.Value() + iPrg >= bar.Max())
        bar.SetValue(bar.Max());
    else
        bar.SetValue(bar.Value() + iPrg);

    // Counted on the full date and time, so that an operation running over
    // midnight does not count backwards. Before Show the start is the
    // runtime's empty time, midnight.
    const QDateTime now = m_clock();
    const QDateTime start = m_start.isValid() ? m_start : QDateTime(now.date(), QTime(0, 0));
    const qint64 elapsed = rt::DateDiff(QStringLiteral("s"), start, now);
    const double done = bar.Value();
    if (done != 0) {
        const double remaining = rt::BankersRound((static_cast<double>(bar.Max()) - done) * static_cast<double>(elapsed) / done);
        // The seconds as a time of day, written as the runtime writes a time.
        rate.lblRemain->setText(rt::Format(rt::DateAdd(QStringLiteral("s"), remaining, Variant("00:00:00")), QString()));
    } else {
        // Nothing done yet gives no estimate.
        rate.lblRemain->clear();
    }
    rate.lblCount->setText(QStringLiteral("总计 ") + SingleText(bar.Max()) + QStringLiteral("条") + QStringLiteral(", 现 ") +
                           SingleText(bar.Value()) + QStringLiteral("条"));
    return 0;
}

qint16 clsProgressBar::TopMost(bool blnTopMost)
{
    frmShowRate& rate = window();
    const QRect place = rate.geometry();
    const bool shown = rate.isVisible();
    // Changing the flag takes the window off the screen; it comes back where it was.
    rate.setWindowFlag(Qt::WindowStaysOnTopHint, blnTopMost);
    if (shown) {
        rate.setGeometry(place);
        rate.show();
    }
    if (blnTopMost)
        rate.raise();
    else
        rate.lower();
    return 0;
}

QString clsProgressBar::Title()
{
    return window().windowTitle();
}

void clsProgressBar::SetTitle(const QString& title)
{
    window().setWindowTitle(title);
}

void clsProgressBar::Show()
{
    frmShowRate& rate = window();
    // It stands for the window the work runs in, as a box does: no window
    // manager keeps that window, or the main window, over it and its Cancel.
    ui::BelongToOwner(rate);
    rate.show();
    m_start = m_clock();
}

void clsProgressBar::SetLockSource(QObject* objSrc)
{
    m_lockSource = objSrc;
    if (auto* widget = qobject_cast<QWidget*>(objSrc); widget && widget->isWindow())
        widget->setEnabled(false);
}
