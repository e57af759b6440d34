/*
 * Draws the command-bar icons in code onto 16 by 16 transparent pixmaps. Each icon passes
 * DrawToolIcon a drawing lambda, and the list icons share the ruled-sheet base from DrawListSheet.
 */
#include "shell/toolicons.h"

#include <QPixmap>

QIcon DrawToolIcon(const std::function<void(QPainter&)>& draw)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    // The painter is ended before the pixmap is handed to QIcon.
    painter.end();
    return QIcon(pixmap);
}

void DrawListSheet(QPainter& p, int lines)
{
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(2, 1, 10, 13);
    p.setPen(QColor(70, 110, 190));
    // Ruled lines are 3 pixels apart from y 4. With 4 lines they fall at 4, 7, 10 and 13, all
    // inside the sheet, which spans y 1 to 14.
    for (int i = 0; i < lines; ++i)
        p.drawLine(4, 4 + 3 * i, 10, 4 + 3 * i);
}

QIcon ApplyToolIcon()
{
    return DrawToolIcon([](QPainter& p) {
        DrawListSheet(p, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 60, 40));
        // A red plus is drawn over the sheet's lower right corner.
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
