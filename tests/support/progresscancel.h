#pragma once

// Clicks the Cancel of a long read's progress window as soon as it is shown,
// as the worker does: the click is posted, so it arrives when the read next
// lets events run. Counts the showings.

#include "core/progresswindow.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPushButton>

namespace testsupport {

class CancelWhenShown : public QObject {
public:
    CancelWhenShown() { qApp->installEventFilter(this); }
    ~CancelWhenShown() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* rate = qobject_cast<frmShowRate*>(watched)) {
                ++shown;
                QMetaObject::invokeMethod(rate->cmdCancel, &QPushButton::click, Qt::QueuedConnection);
            }
        }
        return false;
    }
};

}  // namespace testsupport
