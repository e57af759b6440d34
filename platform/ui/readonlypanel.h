#pragma once

// A panel of boxes that is disabled so that the worker can neither change
// nor focus them, yet still shows data that is current: its disabled text
// (and, for the roles given, its backgrounds) take the colours of live ones.

#include <QPalette>
#include <QWidget>

#include <initializer_list>

namespace ui {

void ShowLiveColoursWhenDisabled(QWidget& panel, std::initializer_list<QPalette::ColorRole> roles);

}  // namespace ui
