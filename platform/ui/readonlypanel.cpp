/*
 * Copies each given role's active colour into the palette's disabled group, so a disabled panel
 * shows live colours.
 */
#include "platform/ui/readonlypanel.h"

namespace ui {

void ShowLiveColoursWhenDisabled(QWidget& panel, std::initializer_list<QPalette::ColorRole> roles)
{
    QPalette palette = panel.palette();
    for (const QPalette::ColorRole role : roles)
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    panel.setPalette(palette);
}

}  // namespace ui
