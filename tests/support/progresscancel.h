#pragma once

// Watches the progress window of long work as the worker meets it: counts
// its showings and, when asked, stops the work as soon as it shows, by its
// Cancel or by its close box. The click or close is posted, so it arrives
// when the work next lets events run.

#include "core/progresswindow.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPushButton>

namespace testsupport {

class ProgressWatch : public QObject {
public:
    enum class OnShow { Count, Cancel, CloseBox };
    explicit ProgressWatch(OnShow onShow = OnShow::Count) : m_onShow(onShow) { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* rate = qobject_cast<frmShowRate*>(watched)) {
                ++shown;
                if (m_onShow == OnShow::Cancel)
                    QMetaObject::invokeMethod(rate->cmdCancel, &QPushButton::click, Qt::QueuedConnection);
                else if (m_onShow == OnShow::CloseBox)
                    QMetaObject::invokeMethod(rate, &QWidget::close, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    OnShow m_onShow;
};

// Clicks Cancel as soon as the progress window shows.
class CancelWhenShown : public ProgressWatch {
public:
    CancelWhenShown() : ProgressWatch(OnShow::Cancel) {}
};

}  // namespace testsupport
