#include "platform/ui/colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace ui {

namespace {

// The desktop's colour indexes (the low byte of a system colour) and the
// palette roles that play their part in Qt.
bool paletteRoleOf(int index, QPalette::ColorGroup& group, QPalette::ColorRole& role)
{
    group = QPalette::Active;
    switch (index) {
    case 0: role = QPalette::Mid; return true;               // scroll bar
    case 1: role = QPalette::Dark; return true;              // desktop
    case 2: role = QPalette::Highlight; return true;         // active caption
    case 3: role = QPalette::Mid; return true;               // inactive caption
    case 4: role = QPalette::Window; return true;            // menu
    case 5: role = QPalette::Base; return true;              // window background
    case 6: role = QPalette::Shadow; return true;            // window frame
    case 7: role = QPalette::WindowText; return true;        // menu text
    case 8: role = QPalette::Text; return true;              // window text
    case 9: role = QPalette::HighlightedText; return true;   // caption text
    case 10: role = QPalette::Button; return true;           // active border
    case 11: role = QPalette::Button; return true;           // inactive border
    case 12: role = QPalette::Dark; return true;             // application workspace
    case 13: role = QPalette::Highlight; return true;        // highlight
    case 14: role = QPalette::HighlightedText; return true;  // highlighted text
    case 15: role = QPalette::Button; return true;           // button face
    case 16: role = QPalette::Mid; return true;              // button shadow
    case 17: group = QPalette::Disabled; role = QPalette::Text; return true;  // grey text
    case 18: role = QPalette::ButtonText; return true;       // button text
    case 19: role = QPalette::Text; return true;             // inactive caption text
    case 20: role = QPalette::Light; return true;            // button highlight
    case 21: role = QPalette::Shadow; return true;           // 3-D dark shadow
    case 22: role = QPalette::Midlight; return true;         // 3-D light
    case 23: role = QPalette::ToolTipText; return true;      // tool-tip text
    case 24: role = QPalette::ToolTipBase; return true;      // tool-tip background
    default: return false;
    }
}

}  // namespace

QColor ColorFromBgr(qint32 bgr)
{
    const auto value = static_cast<quint32>(bgr);
    if (IsSystemColor(bgr)) {
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
        if ((value & 0x7FFFFF00u) != 0 || !paletteRoleOf(static_cast<int>(value & 0xFFu), group, role))
            return QColor(Qt::black);
        return QGuiApplication::palette().color(group, role);
    }
    return QColor(static_cast<int>(value & 0xFFu), static_cast<int>((value >> 8) & 0xFFu),
                  static_cast<int>((value >> 16) & 0xFFu));
}

qint32 BgrFromColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return static_cast<qint32>(static_cast<quint32>(rgb.red()) | (static_cast<quint32>(rgb.green()) << 8)
                               | (static_cast<quint32>(rgb.blue()) << 16));
}

}  // namespace ui
