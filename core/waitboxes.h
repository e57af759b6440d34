#pragma once

// The two wait boxes: frmWaitMsg, a message in large letters that blinks
// once a second, and libWaitMsg, a topmost "Searching..." box with a block
// running along a progress bar. Both are borderless, kept out of the task
// bar, and disabled, so that they take no mouse or keyboard input.

#include "core/form.h"

#include <QPointer>

#include <array>

class QLabel;
class QTimer;
class Xp_ProgressBar;

class frmWaitMsg : public Form {
    Q_OBJECT

public:
    explicit frmWaitMsg(QWidget* parent = nullptr);

    // The box the program has loaded: set by Load, cleared when it unloads.
    // Reading it never loads a box.
    static QPointer<frmWaitMsg>& Loaded();
    // The program's one wait box, loaded when it is not (nullptr when its
    // load failed).
    static frmWaitMsg* Instance();

    // Disables and centres the box and starts the blinking. After a failure
    // the box has unloaded itself and the result is false.
    bool Load();

    // The message and, behind it, its light-blue shadow.
    std::array<QLabel*, 2> lblMsg{};
    QTimer* tmrBlink = nullptr;
    // The phase of the blinking: the labels show at the next tick when True.
    bool blnBlink = false;

    void tmrBlink_Timer();

protected:
    void FormUnload() override;
};

class libWaitMsg : public Form {
    Q_OBJECT

public:
    explicit libWaitMsg(QWidget* parent = nullptr);

    // Disables, centres and raises the box and starts the running block.
    // After a failure the box has unloaded itself and the result is false.
    bool Load();

    QLabel* lbls = nullptr;
    Xp_ProgressBar* Xp_ProgressBar1 = nullptr;
    QTimer* Timer1 = nullptr;  // every 10 ms: the block steps
    QTimer* Timer2 = nullptr;  // every 50 ms: the block steps again
    qint64 StepCount() const { return m_stepCount; }

    void Timer1_Timer();
    void Timer2_Timer();

protected:
    void FormUnload() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    qint64 m_stepCount = 0;
};

// Unloads the loaded frmWaitMsg, if any. Failures are ignored.
void LIB_UnloadWaitMsg();
