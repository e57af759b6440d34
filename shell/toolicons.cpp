#include "shell/toolicons.h"

#include <QPixmap>

QIcon DrawToolIcon(const std::function<void(QPainter&)>& draw)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    painter.end();
    return QIcon(pixmap);
}

void DrawListSheet(QPainter& p, int lines)
{
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(2, 1, 10, 13);
    p.setPen(QColor(70, 110, 190));
    for (int i = 0; i < lines; ++i)
        p.drawLine(4, 4 + 3 * i, 10, 4 + 3 * i);
}
