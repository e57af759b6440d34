/*
 * Builds each command-bar picture by running a drawing function on a 16 by 16 transparent pixmap
 * with antialiasing on and wrapping the result in a QIcon. The list pictures start from
 * DrawListSheet's ruled sheet and add their mark over it; the others draw alone.
 */
#include "platform/ui/toolicons.h"

#include <QPixmap>

QIcon DrawToolIcon(const std::function<void(QPainter&)>& draw)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    // The painter is ended before the pixmap goes into the icon, so the icon holds the finished
    // drawing.
    painter.end();
    return QIcon(pixmap);
}

void DrawListSheet(QPainter& p, int lines)
{
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(2, 1, 10, 13);
    p.setPen(QColor(70, 110, 190));
    // Lines are 3 pixels apart from y 4: four lines lie at 4, 7, 10 and 13, inside the sheet that
    // runs from y 1 to 14.
    for (int i = 0; i < lines; ++i)
        p.drawLine(4, 4 + 3 * i, 10, 4 + 3 * i);
}

QIcon ApplyToolIcon()
{
    return DrawToolIcon([](QPainter& p) {
        DrawListSheet(p, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 60, 40));
        // A vertical and a horizontal bar crossing over the sheet's lower right make the plus.
        p.drawRect(10, 7, 2, 8);
        p.drawRect(7, 10, 8, 2);
    });
}

QIcon ApplyListToolIcon()
{
    return DrawToolIcon([](QPainter& p) { DrawListSheet(p, 4); });
}

QIcon ProgramToolIcon()
{
    return DrawToolIcon([](QPainter& p) {
        p.setPen(QColor(90, 30, 30));
        p.setBrush(QColor(180, 40, 40));
        p.drawRect(3, 1, 10, 14);
        p.setPen(QColor(240, 220, 160));
        p.drawLine(5, 1, 5, 14);
    });
}

QIcon FindToolIcon()
{
    return DrawToolIcon([](QPainter& p) {
        p.setPen(QPen(QColor(40, 70, 150), 2));
        p.setBrush(QColor(200, 225, 250));
        p.drawEllipse(QRectF(2, 2, 8, 8));
        p.setPen(QPen(QColor(120, 80, 30), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(10, 10, 14, 14);
    });
}

QIcon FindListToolIcon()
{
    return DrawToolIcon([](QPainter& p) {
        DrawListSheet(p, 4);
        p.setPen(QPen(QColor(20, 150, 40), 2));
        // The tick is drawn over the lower right of the ruled sheet.
        p.drawPolyline(QPolygon({QPoint(8, 11), QPoint(10, 14), QPoint(15, 8)}));
    });
}

QIcon ConnectToolIcon()
{
    return DrawToolIcon([](QPainter& p) {
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(QColor(230, 200, 120));
        p.drawRect(1, 10, 13, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 130, 60));
        // The arrow's point rests on the tray drawn just before.
        p.drawPolygon(QPolygon({QPoint(5, 1), QPoint(10, 1), QPoint(10, 5), QPoint(13, 5), QPoint(7, 11),
                                QPoint(2, 5), QPoint(5, 5)}));
    });
}
