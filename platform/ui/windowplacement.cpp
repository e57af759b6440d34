#include "platform/ui/windowplacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ui {

namespace {

// The size a window with no size of its own and no layout to ask takes, as
// the desktop gave a new window.
constexpr QSize kFallbackSize(640, 480);

const char* const kPlacedProperty = "vorlexPlacedForShowing";

bool isPlacedWindow(const QWidget& window)
{
    if (!window.isWindow())
        return false;
    switch (window.windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::Desktop:
        return false;
    default:
        return true;
    }
}

class ShowGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The show event comes before Qt hands the window to the window
        // system, so a size given here is the size it is shown at.
        if (event->type() == QEvent::Show && watched->isWidgetType())
            PlaceForShowing(*static_cast<QWidget*>(watched));
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void PlaceForShowing(QWidget& window)
{
    if (!isPlacedWindow(window))
        return;
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const Qt::WindowStates state = window.windowState();
    const bool firstShow = !window.property(kPlacedProperty).toBool();
    window.setProperty(kPlacedProperty, true);

    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        // Later shows keep what the window manager or the worker made of it.
        if (firstShow || window.width() <= 0 || window.height() <= 0) {
            window.setGeometry(state & Qt::WindowFullScreen ? screen->geometry() : area);
            window.setWindowState(state);
        }
        return;
    }
    if (window.width() > 0 && window.height() > 0)
        return;
    QSize size = window.sizeHint().expandedTo(window.minimumSizeHint());
    if (size.width() <= 0 || size.height() <= 0)
        size = size.expandedTo(kFallbackSize);
    size = size.expandedTo(window.minimumSize()).boundedTo(area.size()).boundedTo(window.maximumSize());
    window.resize(size.expandedTo(QSize(1, 1)));
}

void InstallShowGuard()
{
    static ShowGuard* guard = nullptr;
    if (guard || !qApp)
        return;
    guard = new ShowGuard(qApp);
    qApp->installEventFilter(guard);
}

}  // namespace ui
