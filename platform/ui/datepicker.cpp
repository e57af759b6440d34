#include "platform/ui/datepicker.h"

#include <QKeyEvent>

#include <algorithm>

namespace ui {

DatePicker::DatePicker(QWidget* parent) : QDateEdit(parent) {}

bool DatePicker::event(QEvent* event)
{
    // Taken before QWidget::event hands Tab to QDateTimeEdit's
    // focusNextPrevChild, which would select the next part instead. That
    // override is left alone: a typed separator and Ctrl+Left or Right still
    // move between the parts through it.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool backward =
            key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if ((backward || key->key() == Qt::Key_Tab) && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            QWidget::focusNextPrevChild(!backward);
            return true;
        }
    }
    return QDateEdit::event(event);
}

void DatePicker::keyPressEvent(QKeyEvent* event)
{
    const bool left = event->key() == Qt::Key_Left;
    if ((left || event->key() == Qt::Key_Right) && !(event->modifiers() & ~Qt::KeypadModifier) && sectionCount() > 0) {
        // A whole part at a time, as Tab moved before; at the first or the
        // last part the selection stays.
        const int part = std::clamp(currentSectionIndex() + (left ? -1 : 1), 0, sectionCount() - 1);
        setSelectedSection(sectionAt(part));
        event->accept();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

}  // namespace ui
