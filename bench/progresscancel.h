#pragma once

// Presses the progress window's Cancel as soon as it shows, while it lives:
// a long list then stops once its first batch is listed, which is what the
// worker sees first.

#include "core/progresswindow.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>

namespace bench {

class CancelProgressAtShow : public QObject {
public:
    CancelProgressAtShow() { qApp->installEventFilter(this); }
    ~CancelProgressAtShow() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* rate = qobject_cast<frmShowRate*>(watched))
                QMetaObject::invokeMethod(rate->cmdCancel, &QPushButton::click, Qt::QueuedConnection);
        }
        return false;
    }
};

}  // namespace bench
