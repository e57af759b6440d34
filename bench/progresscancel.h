#pragma once

// Presses the progress window's Cancel as soon as it shows, while it lives:
// a long list then stops once its first batch is listed, which is what the
// worker sees first.

#include "core/progresswindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPushButton>

namespace bench {

class CancelProgressAtShow : public QObject {
public:
    CancelProgressAtShow()
    {
        qApp->installEventFilter(this);
        Restart();
    }
    ~CancelProgressAtShow() override { qApp->removeEventFilter(this); }

    // Starts the clock of the next ShownAfter.
    void Restart()
    {
        m_clock.start();
        m_shownAfter = -1;
    }
    // Milliseconds from Restart to the window's showing (the first screenful
    // is listed by then); -1 when it has not shown.
    double ShownAfter() const { return m_shownAfter; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* rate = qobject_cast<frmShowRate*>(watched)) {
                if (m_shownAfter < 0)
                    m_shownAfter = m_clock.nsecsElapsed() / 1e6;
                QMetaObject::invokeMethod(rate->cmdCancel, &QPushButton::click, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    QElapsedTimer m_clock;
    double m_shownAfter = -1;
};

}  // namespace bench
