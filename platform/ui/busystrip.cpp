/*
 * Builds the busy strip from three labels on a white widget: two end caps and the sliding picture,
 * whose pixmaps are painted here, plus a timer whose ticks call Tick. The strip's width and the
 * picture's left edge are both kept in twips. Each resize path, ResizeTwips or a pixel resize from
 * the window, places the caps again and recomputes the picture's pixel position from those twips.
 * ShowBusy and HideBusy switch visibility and the timer's pace.
 */
#include "platform/ui/busystrip.h"

#include "platform/ui/twips.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

namespace ui {

namespace {

// An end cap: the strip's rounded edge, a grey frame closing the white ground.
QPixmap capPicture(QSize size, bool left)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x7F, 0x9D, 0xB9), 1));
    p.setBrush(QColor(0xE8, 0xEE, 0xF4));
    // A rounded rectangle cut in half: its round side outward.
    const int w = size.width();
    // The rectangle is twice the cap's width, placed so only one rounded half falls inside the
    // pixmap: for the left cap it runs from 0.5 to 2w+0.5, for the right from -w-0.5 to w-0.5. The
    // half-pixel offsets put the 1-pixel pen on pixel centres.
    const QRectF body = left ? QRectF(0.5, 0.5, 2.0 * w, size.height() - 1.0)
                             : QRectF(-w - 0.5, 0.5, 2.0 * w, size.height() - 1.0);
    p.drawRoundedRect(body, 3, 3);
    return pixmap;
}

// The moving picture: three blocks of the classic busy bar, darker at the head.
QPixmap movingPicture(QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const int blocks = 3;
    const int gap = 1;
    // Two 1-pixel gaps split the width among three blocks of at least 1 pixel each: a 22-pixel
    // picture gives (22 - 2) / 3 = 6-pixel blocks, and leftover pixels stay transparent at the
    // right.
    const int blockWidth = qMax(1, (size.width() - gap * (blocks - 1)) / blocks);
    for (int i = 0; i < blocks; ++i) {
        QLinearGradient shade(0, 0, 0, size.height());
        // The tone falls from 0xA0 for the leftmost block to 0x40 for the rightmost, so the block
        // leading the rightward movement is darkest; the red at the top is tone + 0x40, at most
        // 0xE0.
        const int tone = 0x40 + 0x30 * (blocks - 1 - i);
        shade.setColorAt(0, QColor(tone + 0x40, 0xD0, 0x70));
        shade.setColorAt(1, QColor(tone, 0xA0, 0x30));
        p.fillRect(QRect(i * (blockWidth + gap), 0, blockWidth, size.height()), shade);
    }
    return pixmap;
}

}  // namespace

BusyStrip::BusyStrip(QWidget* parent, int widthTwips, int heightTwips)
    : QWidget(parent), m_widthTwips(widthTwips)
{
    setObjectName(QStringLiteral("picProcess"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // Sized before the picture is placed, since SetPictureLeft centres the picture using the
    // strip's height.
    resize(TwipsSize(widthTwips, heightTwips));

    const QSize capSize = TwipsSize(kCapWidth, heightTwips);
    m_left = new QLabel(this);
    m_left->setObjectName(QStringLiteral("imgProcessLeft"));
    m_left->setPixmap(capPicture(capSize, true));
    m_left->resize(capSize);
    m_right = new QLabel(this);
    m_right->setObjectName(QStringLiteral("imgProcessRight"));
    m_right->setPixmap(capPicture(capSize, false));
    m_right->resize(capSize);

    const QSize pictureSize = TwipsSize(kPictureWidth, kPictureHeight);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("imgProcess"));
    m_picture->setPixmap(movingPicture(pictureSize));
    m_picture->resize(pictureSize);
    m_picture->hide();
    SetPictureLeft(0);

    placeCaps();
    // The strip starts hidden, but the timer below still ticks and moves the hidden picture.
    QWidget::hide();

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("tmProcess"));
    m_timer->setInterval(kRestInterval);
    connect(m_timer, &QTimer::timeout, this, &BusyStrip::Tick);
    m_timer->start();
}

BusyStrip::~BusyStrip() = default;

void BusyStrip::ShowBusy()
{
    QWidget::show();
    // Brought in front of its siblings so the window's other controls do not cover it.
    raise();
    m_timer->setInterval(kBusyInterval);
    m_picture->show();
    // The caps are raised again now that the picture shows, so the picture stays beneath them.
    placeCaps();
    // start restarts the timer, so the new interval counts from now.
    m_timer->start();
    m_busy = true;
}

void BusyStrip::HideBusy()
{
    QWidget::hide();
    m_picture->hide();
    // m_pictureLeft is kept, so the next ShowBusy continues from where the picture stopped.
    m_timer->stop();
    m_busy = false;
}

void BusyStrip::Tick()
{
    // On a 3000-twip strip the picture steps 0, 15, ... 2895, 2910; since 2910 > 2900, the next
    // tick puts it at -200, starting partly outside the strip's left edge.
    if (m_pictureLeft > m_widthTwips - kRightMargin)
        SetPictureLeft(kRestart);
    else
        SetPictureLeft(m_pictureLeft + kStep);
}

void BusyStrip::SetPictureLeft(int twips)
{
    m_pictureLeft = twips;
    // Vertically centred between the strip's edges.
    const int top = (height() - m_picture->height()) / 2;
    // Only the horizontal position is kept in twips; the vertical one is recomputed in pixels on
    // each call, so a height change re-centres the picture.
    m_picture->move(TwipsToScreenPixels(twips), top);
}

void BusyStrip::MoveTwips(int left, int top)
{
    move(TwipsPoint(left, top));
}

void BusyStrip::ResizeTwips(int width, int height)
{
    // Stored before resizing so the resizeEvent that follows finds the twips already matching the
    // new pixels and keeps them instead of converting back from pixels.
    m_widthTwips = width;
    resize(TwipsSize(width, height));
    // Called here as well because a hidden widget gets its resize event only when shown, and the
    // caps must move at once.
    placeCaps();
    SetPictureLeft(m_pictureLeft);
}

void BusyStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A width set in pixels by the window: keep the twips unless they name
    // the same pixels already.
    if (TwipsToScreenPixels(m_widthTwips) != width())
        m_widthTwips = ScreenPixelsToTwips(width());
    placeCaps();
    SetPictureLeft(m_pictureLeft);
}

void BusyStrip::placeCaps()
{
    // The caps stand in front of the picture, which slides beneath them.
    m_left->move(0, 0);
    // The right cap sits flush with the right edge, recomputed in pixels on every resize.
    m_right->move(width() - m_right->width(), 0);
    m_left->raise();
    m_right->raise();
}

}  // namespace ui
