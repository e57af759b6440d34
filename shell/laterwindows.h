#pragma once

// Windows of the subsystems built after the shell are opened by name through
// the forms registry; each registers a factory at start-up. The main window
// never includes them: what it asks of one (a desk's page, the set-up before
// the first show, a manager's refresh, a statistics head, the viewers' and
// the override dialog's settings) is a typed interface of core/pages.h that
// the window implements, reached with pages::Of.

#include <QString>

class QWidget;

namespace ui {
class CommandItem;
}

// The loaded window of that name, else a new one with the owner given. When
// no subsystem has registered the window yet, the worker is told plainly that
// the command chosen (the item's caption as CommandCaption gives it) is not
// available in this version, and the result is nullptr.
QWidget* OpenLaterWindow(const QString& name, const QString& command, QWidget* owner);

// The caption of a menu or toolbar item as the worker reads it: without the
// access-key marker ("界面主题(&T)" is 界面主题, "&&" an ampersand) and without
// the trailing "..." of an item that opens a dialog.
QString CommandCaption(const ui::CommandItem& item);
