#pragma once

// clsProgressBar puts the task-progress window frmShowRate in front of a long
// operation: the caller sets the title and the range, may name a window to
// lock, shows it, reports each step with ValueAdd and polls Interrupt.
// Releasing the object closes the window and unlocks the locked one.
//
// The operation runs on the user-interface thread, so the window repaints and
// sees its Cancel button only when the operation lets pending events run.

#include "core/form.h"

#include <QDateTime>
#include <QPointer>
#include <QProgressBar>

#include <functional>

class QLabel;
class QMovie;
class QPushButton;

// The progress bar of the common controls: range and position are Singles,
// Max must stay above Min and the position within the range, or the
// assignment fails with error 380 (Invalid property value).
class CommonProgressBar : public QProgressBar {
    Q_OBJECT

public:
    explicit CommonProgressBar(QWidget* parent = nullptr);

    float Max() const { return m_max; }
    void SetMax(float newMax);
    float Min() const { return m_min; }
    void SetMin(float newMin);
    float Value() const { return m_value; }
    void SetValue(float newValue);

private:
    void showPosition();

    float m_min = 0;
    float m_max = 100;
    float m_value = 0;
};

class frmShowRate : public Form {
    Q_OBJECT

public:
    explicit frmShowRate(QWidget* parent = nullptr);

    // Loads the window: topmost, centred, the animation playing. After a
    // failure the window has unloaded itself and the result is false.
    bool Load();

    QLabel* anmMove = nullptr;  // plays the file-moving animation
    QLabel* lblCount = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblRemain = nullptr;
    CommonProgressBar* prgTime = nullptr;
    QPushButton* cmdCancel = nullptr;

    // The animation playing, if any.
    QMovie* Animation() const { return m_animation; }
    void StopAnimation();

signals:
    void CancelOper();

protected:
    void FormUnload() override;

private:
    void openAnimation();

    QMovie* m_animation = nullptr;
};

class clsProgressBar : public QObject {
    Q_OBJECT

public:
    // The clock gives the time the elapsed time is counted by; the default is
    // the workstation's local time.
    using Clock = std::function<QDateTime()>;
    explicit clsProgressBar(Clock clock = {});
    ~clsProgressBar() override;
    clsProgressBar(const clsProgressBar&) = delete;
    clsProgressBar& operator=(const clsProgressBar&) = delete;

    // The members below load the window on first use. A window that fails to
    // load raises error 364 (Object was unloaded); the next use loads it anew.
    float Max();
    void SetMax(float newMax);
    float Min();
    void SetMin(float newMin);
    float value();
    void SetValue(float newValue);

    // Advances the bar by iPrg, stopping at Max, and shows the count and the
    // estimated time left. Always 0.
    qint16 ValueAdd(qint16 iPrg);
    // True: the window stays in front of all others; False: it goes behind
    // them. Its place and size stay. Always 0.
    qint16 TopMost(bool blnTopMost);
    QString Title();
    void SetTitle(const QString& title);
    // Shows the window modeless and starts counting the time.
    void Show();

    // True once the worker has pressed Cancel.
    bool Interrupt() const { return m_interrupt; }
    // The object is enabled again when this one is released; a window is
    // disabled at once.
    void SetLockSource(QObject* objSrc);

    // The window as it stands, without loading it.
    frmShowRate* Window() const { return m_window; }

private:
    frmShowRate& window();

    Clock m_clock;
    QPointer<frmShowRate> m_window;
    bool m_interrupt = false;
    QDateTime m_start;
    QPointer<QObject> m_lockSource;
};
