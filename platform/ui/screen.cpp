#include "platform/ui/screen.h"

#include <QCursor>
#include <QGuiApplication>

ScreenObject Screen;

namespace {
Qt::CursorShape cursorFor(int pointer)
{
    switch (pointer) {
    case vbHourglass: return Qt::WaitCursor;
    case vbArrow: return Qt::ArrowCursor;
    default: return Qt::ArrowCursor;
    }
}
}  // namespace

void ScreenObject::SetMousePointer(int pointer)
{
    if (pointer == m_pointer)
        return;
    // Qt keeps a stack of override cursors; the program keeps one pointer, so
    // at most one override is ever pushed.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (m_pointer != vbDefault)
            QGuiApplication::restoreOverrideCursor();
        if (pointer != vbDefault)
            QGuiApplication::setOverrideCursor(QCursor(cursorFor(pointer)));
    }
    m_pointer = pointer;
}
