#pragma once

// The date picker of the windows. It is one stop in the Tab order, as the
// pickers of the system always were, so that Tab walks a window's criteria
// box by box: Tab and Shift+Tab leave it whatever part is selected, Left and
// Right move between its year, month and day, Up and Down change the part
// selected. QDateEdit on its own stops once for each part.

#include <QDateEdit>

class QEvent;
class QKeyEvent;

namespace ui {

class DatePicker : public QDateEdit {
    Q_OBJECT

public:
    explicit DatePicker(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace ui
