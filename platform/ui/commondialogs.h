#pragma once

// The desktop's colour and font choosers, run through the message seam under
// the captions the Chinese desktop gives them ("颜色", "字体") and the object
// names the tests answer them by ("dlgColor", "dlgFont").

#include <QColor>
#include <QFont>

#include <optional>

class QWidget;

namespace ui {

// Loads Qt's own Chinese texts, so the desktop's dialogs (save file, printer
// and page set-up, the choosers) speak Chinese as the Chinese desktop's did
// and as every window of the program does. Without the translation files
// (Debian's qt6-translations-l10n) they stay in English. Once is enough.
void InstallDesktopTranslation();

// The colour chosen, or nothing when the worker cancelled.
std::optional<QColor> ChooseColor(QWidget* owner, const QColor& current);

// The font chosen, or nothing when the worker cancelled.
std::optional<QFont> ChooseFont(QWidget* owner, const QFont& current);

}  // namespace ui
