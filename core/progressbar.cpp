/*
 * Paints the Xp_ProgressBar on a canvas it keeps between paints, from pictures built once and
 * shared by every control: a framed trough, a blank piece and, for each of eight colours, three
 * chunk pictures of rising strength. Each control copies its look's three chunks into m_chunks.
 * SetValue and resizeEvent collect picture copies (XpDrawing) from fullRepaint, chunkStep or
 * blockStep, and paint applies them to m_canvas, keeps the list and asks for a repaint that
 * paintEvent serves by copying the canvas. fullRepaint must run before any step, since it sets the
 * width, height and chunk size the steps read.
 */
#include "core/progressbar.h"

#include "platform/ui/messageseam.h"

#include <QPainter>
#include <QResizeEvent>

namespace {

// The pictures are part of the control's design. The trough is 59 x 13 with
// a 3-pixel rim, as the repaint's source rectangles expect; a chunk is 8
// pixels wide, so that chunks 10 pixels apart leave a 2-pixel gap and the
// block's half-chunk segments, 5 pixels apart, a 1-pixel one.
constexpr int kTroughWidth = 59;
constexpr int kTroughHeight = 13;
constexpr int kChunkWidth = 8;
constexpr int kChunkHeight = 9;
static_assert(kChunkWidth % 2 == 0, "the block's segments are half a chunk wide");

const QColor kTroughBorder(104, 104, 104);
const QColor kTroughShade(190, 190, 190);
const QColor kTroughInside(255, 255, 255);

struct XpPictures {
    QImage trough;
    QImage blank;
    std::array<std::array<QImage, 3>, 8> looks;
};

// A chunk picture: the look's colour in the middle rows, lighter towards the
// top and darker towards the bottom, faded towards the trough by strength
// (the block's tail is fainter than its head).
QImage ChunkPicture(const QColor& colour, double strength)
{
    // Positive shades go through QColor::lighter and negative ones through darker by their size,
    // so 170 gives a lighter top row, 100 keeps the colour and -135 darkens the bottom row.
    static constexpr std::array<int, kChunkHeight> kShades = {170, 140, 115, 100, 100, 100, -110, -120, -135};
    QImage picture(kChunkWidth, kChunkHeight, QImage::Format_RGB32);
    for (int y = 0; y < kChunkHeight; ++y) {
        const int shade = kShades[static_cast<size_t>(y)];
        const QColor row = shade < 0 ? colour.darker(-shade) : colour.lighter(shade);
        // Blends each channel from the white inside towards the row's colour and rounds; for
        // example, channel 56 at strength 0.35 gives 255 + (56 - 255) * 0.35 + 0.5 = 185.85, which
        // becomes 185.
        const auto fade = [&](int part, int inside) { return static_cast<int>(inside + (part - inside) * strength + 0.5); };
        const QColor faded(fade(row.red(), kTroughInside.red()), fade(row.green(), kTroughInside.green()),
                           fade(row.blue(), kTroughInside.blue()));
        for (int x = 0; x < kChunkWidth; ++x)
            picture.setPixelColor(x, y, faded);
    }
    return picture;
}

const XpPictures& Pictures()
{
    // Built on first use and held for the life of the program; every control reads the same
    // pictures.
    static const XpPictures pictures = [] {
        XpPictures made;
        made.trough = QImage(kTroughWidth, kTroughHeight, QImage::Format_RGB32);
        made.trough.fill(kTroughInside);
        // Two rings from the outside in: the border colour on the outermost pixels, the shade
        // colour one pixel in. The rest stays the inside colour.
        for (int ring = 0; ring < 2; ++ring) {
            const QColor colour = ring == 0 ? kTroughBorder : kTroughShade;
            for (int x = ring; x < kTroughWidth - ring; ++x) {
                made.trough.setPixelColor(x, ring, colour);
                made.trough.setPixelColor(x, kTroughHeight - 1 - ring, colour);
            }
            for (int y = ring; y < kTroughHeight - ring; ++y) {
                made.trough.setPixelColor(ring, y, colour);
                made.trough.setPixelColor(kTroughWidth - 1 - ring, y, colour);
            }
        }
        made.blank = QImage(kChunkWidth, kChunkHeight, QImage::Format_RGB32);
        made.blank.fill(kTroughInside);
        // master, blue, bluemet, goldmet, grmet, greymet, orangemet, redmet
        static const std::array<QColor, 8> kLookColours = {
            QColor(56, 185, 56),  QColor(49, 106, 197), QColor(90, 135, 200), QColor(205, 165, 50),
            QColor(80, 160, 100), QColor(140, 140, 150), QColor(235, 135, 40), QColor(205, 45, 45),
        };
        // Index 0 is the faintest (0.35) and 2 is full strength, which is the order blockStep
        // draws from tail to head.
        for (size_t look = 0; look < kLookColours.size(); ++look) {
            made.looks[look] = {ChunkPicture(kLookColours[look], 0.35), ChunkPicture(kLookColours[look], 0.65),
                                ChunkPicture(kLookColours[look], 1.0)};
        }
        return made;
    }();
    return pictures;
}

}  // namespace

Xp_ProgressBar::Xp_ProgressBar(QWidget* parent) : QWidget(parent)
{
    // Sets the chunk pictures before the first full repaint, which takes the chunk size from
    // m_chunks[0].
    copyLook(0);
}

const QImage& Xp_ProgressBar::Picture(XpPicture picture) const
{
    switch (picture) {
    case XpPicture::Trough: return Pictures().trough;
    case XpPicture::Blank: return Pictures().blank;
    case XpPicture::Chunk0: return m_chunks[0];
    case XpPicture::Chunk1: return m_chunks[1];
    // Chunk2 leaves the switch so that it, like any value outside the enum, returns the strongest
    // chunk.
    case XpPicture::Chunk2: break;
    }
    return m_chunks[2];
}

QSize Xp_ProgressBar::sizeHint() const
{
    return {150, 20};
}

void Xp_ProgressBar::showRefusal(const QString& text) const
{
    ui::showMessage({.code = {}, .title = QStringLiteral("Error"), .text = text, .icon = ui::MessageIcon::Error,
                     .buttons = ui::MessageButtons::Ok});
}

void Xp_ProgressBar::SetMin(qint32 newMin)
{
    // Checked against the current Max first. A value already above a lowered Min is not checked
    // and is not moved.
    if (newMin > m_max) {
        showRefusal(QStringLiteral("Minimum can NOT be biger than maximum !"));
        return;
    }
    if (newMin < 0) {
        showRefusal(QStringLiteral("Minimum can NOT be smaller then 0 !"));
        return;
    }
    m_min = newMin;
    emit PropertyChanged(QStringLiteral("Min"));
}

void Xp_ProgressBar::SetMax(qint32 newMax)
{
    if (newMax < m_min) {
        showRefusal(QStringLiteral("Maximum can NOT be smaller than minimum !"));
        return;
    }
    m_max = newMax;
    emit PropertyChanged(QStringLiteral("Max"));
}

void Xp_ProgressBar::SetValue(qint32 newValue)
{
    if (newValue > m_max) {
        showRefusal(QStringLiteral("Value can NOT be higher than Maximum !"));
        return;
    }
    if (newValue < m_min) {
        showRefusal(QStringLiteral("Value can NOT be smaller than minimum !"));
        return;
    }
    std::vector<XpDrawing> drawing;
    // The first paint, or a size that no resizeEvent has reported yet, starts from a fresh trough.
    if (!m_repainted || size() != QSize(m_width, m_height))
        fullRepaint(drawing);
    // chunkStep compares against the old value to tell whether the bar went back.
    const qint32 previousValue = m_value;
    m_value = newValue;
    emit PropertyChanged(QStringLiteral("Value"));
    // A block that reaches Max is cleared by a full repaint rather than stepped.
    if (m_style == 0)
        chunkStep(previousValue, drawing);
    else if (m_value == m_max)
        fullRepaint(drawing);
    else
        blockStep(drawing);
    paint(std::move(drawing));
}

void Xp_ProgressBar::SetStyle(qint32 newStyle)
{
    m_style = newStyle;
    emit PropertyChanged(QStringLiteral("Style"));
}

void Xp_ProgressBar::SetProgressLook(qint32 newLook)
{
    m_look = newLook;
    copyLook(newLook);
    emit PropertyChanged(QStringLiteral("ProgressLook"));
}

void Xp_ProgressBar::copyLook(qint32 look)
{
    // An unknown look keeps the pictures already copied.
    if (look < 0 || look > 7)
        return;
    m_chunks = Pictures().looks[static_cast<size_t>(look)];
}

void Xp_ProgressBar::ReadProperties(const QVariantMap& bag)
{
    // Set straight into the fields, with no range checks and no PropertyChanged except the one
    // from SetProgressLook.
    m_min = bag.value(QStringLiteral("Min"), 0).toInt();
    m_max = bag.value(QStringLiteral("Max"), 100).toInt();
    m_value = bag.value(QStringLiteral("Value"), 0).toInt();
    m_style = bag.value(QStringLiteral("Style"), 0).toInt();
    SetProgressLook(bag.value(QStringLiteral("ProgressLook"), 0).toInt());
}

QVariantMap Xp_ProgressBar::WriteProperties() const
{
    QVariantMap bag;
    // Leaves out settings at their defaults, so ReadProperties's defaults bring them back.
    const auto write = [&bag](const char* name, qint32 setting, qint32 defaultSetting) {
        if (setting != defaultSetting)
            bag.insert(QString::fromLatin1(name), setting);
    };
    write("Min", m_min, 0);
    write("Max", m_max, 100);
    write("Value", m_value, 0);
    write("Style", m_style, 0);
    write("ProgressLook", m_look, 0);
    return bag;
}

void Xp_ProgressBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A value assignment may already have caught up with this size.
    if (m_repainted && size() == QSize(m_width, m_height))
        return;
    std::vector<XpDrawing> drawing;
    fullRepaint(drawing);
    paint(std::move(drawing));
}

void Xp_ProgressBar::fullRepaint(std::vector<XpDrawing>& drawing)
{
    m_width = width();
    m_height = height();
    const int w = m_width;
    const int h = m_height;
    // Clamped so that a collapsed control never asks QImage for a negative size.
    m_canvas = QImage(std::max(w, 0), std::max(h, 0), QImage::Format_RGB32);
    m_canvas.fill(palette().color(backgroundRole()));
    // Whatever an earlier step of this paint drew is gone with the clearing.
    drawing.clear();
    // Nine pieces: four 3 x 3 corners from the trough's corners (column 56 is 59 - 3), four edges
    // stretched from thin strips, and the inside stretched from the trough's 51 x 7 middle.
    drawing.push_back({XpPicture::Trough, {0, 0, 3, 3}, {0, 0, 3, 3}});
    drawing.push_back({XpPicture::Trough, {w - 3, 0, 3, 3}, {56, 0, 3, 3}});
    drawing.push_back({XpPicture::Trough, {w - 3, h - 3, 3, 3}, {56, 10, 3, 3}});
    drawing.push_back({XpPicture::Trough, {0, h - 3, 3, 3}, {0, 10, 3, 3}});
    drawing.push_back({XpPicture::Trough, {3, 0, w - 6, 3}, {3, 0, 12, 3}});
    drawing.push_back({XpPicture::Trough, {w - 3, 3, 3, h - 6}, {56, 3, 3, 3}});
    drawing.push_back({XpPicture::Trough, {3, h - 3, w - 6, 3}, {3, 10, 1, 3}});
    drawing.push_back({XpPicture::Trough, {0, 3, 3, h - 6}, {0, 3, 3, 3}});
    drawing.push_back({XpPicture::Trough, {3, 3, w - 6, h - 6}, {4, 4, 51, 7}});

    // Chunks and the block start one pixel inside the 3-pixel rim. The threshold starts at the
    // current value, so the next step draws up to it.
    m_blockPosition = 4;
    m_chunkWidth = m_chunks[0].width();
    m_chunkHeight = m_chunks[0].height();
    m_nextChunkX = 4;
    m_paintedUnits = static_cast<qint64>(m_value) - m_min;
    m_stepThreshold = static_cast<double>(m_paintedUnits);
    m_full = false;
    m_repainted = true;
}

void Xp_ProgressBar::chunkStep(qint32 previousValue, std::vector<XpDrawing>& drawing)
{
    // At or below Min, or going back, the bar starts over; the repaint sets the threshold so this
    // value is drawn.
    if (m_value <= m_min || m_value < previousValue)
        fullRepaint(drawing);
    // With Min 0 and Max 100 the threshold rises by 1 per drawn step, so after a value of 30 a
    // second 30 draws nothing and 31 draws.
    if (m_value < m_min + m_stepThreshold)
        return;
    // The threshold moves only on a bar whose Max is 100, or at 0: kept as the
    // control always drew, though it holds back other bars' first steps after 0.
    if (m_max == 100 || m_value == 0)
        m_stepThreshold += (static_cast<double>(m_max) - m_min) / 100.0;
    m_paintedUnits = static_cast<qint64>(m_value) - m_min;
    const double range = static_cast<double>(m_max) - m_min;
    // An empty range (Min equal to Max) has nothing to fill.
    const double filledWidth = range > 0 ? static_cast<double>(m_paintedUnits) * m_width / range : 0.0;
    const QRect wholeChunk = m_chunks[2].rect();
    while (m_nextChunkX < filledWidth && !m_full) {
        // Near the right edge the last chunk is cut to end at the rim. At width 150 the chunk at
        // 144 is 3 wide, and the bar is then full.
        if (m_nextChunkX + 10 >= m_width) {
            const int widthLeft = m_width - 3 - m_nextChunkX;
            if (widthLeft > 0)
                drawing.push_back({XpPicture::Chunk2, {m_nextChunkX, 3, widthLeft, m_height - 6}, wholeChunk});
            m_full = true;
            break;
        }
        drawing.push_back({XpPicture::Chunk2, {m_nextChunkX, 3, m_chunkWidth, m_height - 6}, wholeChunk});
        m_nextChunkX += 10;
    }
}

void Xp_ProgressBar::blockStep(std::vector<XpDrawing>& drawing)
{
    // The block is three half-chunk pieces 5 pixels apart, from faintest at p to strongest at p +
    // 10. Each step moves it 5 pixels right, drawing over its own pieces and blanking the old tail
    // at p - 5.
    const int p = m_blockPosition;
    const int half = m_chunkWidth / 2;
    const int h = m_height - 6;
    // Positions 2 and 4 are the block's starting places, with no tail behind them to clear.
    if (p != 2 && p != 4)
        drawing.push_back({XpPicture::Blank, {p - 5, 3, half, h}, Pictures().blank.rect()});
    if (p + 20 < m_width)
        drawing.push_back({XpPicture::Chunk2, {p + 10, 3, half, h}, m_chunks[2].rect()});
    if (p + 10 < m_width)
        drawing.push_back({XpPicture::Chunk1, {p + 5, 3, half, h}, m_chunks[1].rect()});
    if (p + 5 < m_width)
        drawing.push_back({XpPicture::Chunk0, {p, 3, half, h}, m_chunks[0].rect()});
    // Once the tail reaches the right edge, the rest up to the rim is blanked and the block starts
    // again at 2.
    if (p + 5 >= m_width) {
        const int widthLeft = m_width - 3 - p;
        if (widthLeft > 0)
            drawing.push_back({XpPicture::Blank, {p, 3, widthLeft, h}, Pictures().blank.rect()});
        m_blockPosition = 2;
    } else {
        m_blockPosition = p + 5;
    }
}

void Xp_ProgressBar::paint(std::vector<XpDrawing> drawing)
{
    // The canvas is null until a full repaint at a non-zero size; the list is still kept for
    // LastDrawing.
    if (!m_canvas.isNull()) {
        QPainter painter(&m_canvas);
        for (const XpDrawing& copy : drawing) {
            // A control smaller than its rim has pieces of no size; they are
            // left out rather than drawn mirrored.
            if (copy.target.width() <= 0 || copy.target.height() <= 0)
                continue;
            painter.drawImage(copy.target, Picture(copy.picture), copy.source);
        }
    }
    m_lastDrawing = std::move(drawing);
    // Only schedules paintEvent; the pixels are already on the canvas.
    update();
}

void Xp_ProgressBar::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // Drawn at its own size, without scaling, so a resize shows only after the full repaint that
    // follows it.
    painter.drawImage(0, 0, m_canvas);
}
