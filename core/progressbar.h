#pragma once

// Xp_ProgressBar: a progress bar painted from pictures held inside the
// control, a framed trough with chunks (style 0) or a block that runs along
// it (any other style), in one of eight colour looks.
//
// The control paints as it goes: each accepted value adds chunks or moves the
// block on its own picture, which is kept between paints, and only a resize
// or a value at Max paints it anew from the empty trough. Every paint is a
// list of picture copies (XpDrawing); the last list stays readable, so that
// what was drawn where can be checked without reading pixels.

#include <QImage>
#include <QRect>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <array>
#include <vector>

// The pictures a paint copies from.
enum class XpPicture {
    Trough,  // the framed trough: a 3-pixel rim around the empty inside
    Blank,   // the empty inside, painted behind the running block
    Chunk0,  // the current look's pictures: Chunk0 gives the chunk size,
    Chunk1,  // Chunk2 is the chunk of style 0, and all three in turn form
    Chunk2,  // the running block of style 1
};

// One picture copy: the source rectangle of the picture stretched into the
// target rectangle of the control, in pixels.
struct XpDrawing {
    XpPicture picture = XpPicture::Trough;
    QRect target;
    QRect source;

    bool operator==(const XpDrawing&) const = default;
};

class Xp_ProgressBar : public QWidget {
    Q_OBJECT

public:
    explicit Xp_ProgressBar(QWidget* parent = nullptr);

    // The properties. A refused assignment shows why in a box titled "Error"
    // and changes nothing; an accepted one reports PropertyChanged.
    qint32 Min() const { return m_min; }
    void SetMin(qint32 newMin);  // not above Max, not below 0; does not repaint
    qint32 Max() const { return m_max; }
    void SetMax(qint32 newMax);  // not below Min; does not repaint
    qint32 value() const { return m_value; }
    void SetValue(qint32 newValue);  // between Min and Max; paints
    qint32 Style() const { return m_style; }
    void SetStyle(qint32 newStyle);  // 0 chunks, anything else the running block
    qint32 ProgressLook() const { return m_look; }
    // 0 to 7 pick a look (master, blue, bluemet, goldmet, grmet, greymet,
    // orangemet, redmet); another number is kept but leaves the pictures.
    // The new look shows from the next paint on.
    void SetProgressLook(qint32 newLook);

    // The hosting window's stored settings, under the names "Min", "Max",
    // "Value", "Style" and "ProgressLook". Reading takes Min, Max, Value and
    // Style as they are, unchecked and unpainted, and sets the look as an
    // assignment does. Writing leaves out the settings at their defaults.
    void ReadProperties(const QVariantMap& bag);
    QVariantMap WriteProperties() const;

    // The picture copies of the last paint (a value assignment or a repaint).
    const std::vector<XpDrawing>& LastDrawing() const { return m_lastDrawing; }
    // The block's left edge for its next step.
    int BlockPosition() const { return m_blockPosition; }
    // A picture as the next paint would copy it.
    const QImage& Picture(XpPicture picture) const;

    QSize sizeHint() const override;

signals:
    // An accepted assignment, under the property's stored name.
    void PropertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showRefusal(const QString& text) const;
    // Repaints before drawing when the control has been resized since its
    // last repaint and the resize has not been delivered yet (a hidden
    // control gets its resize only when it is shown).
    void catchUpWithSize();
    void fullRepaint(std::vector<XpDrawing>& drawing);
    void chunkStep(qint32 previousValue, std::vector<XpDrawing>& drawing);
    void blockStep(std::vector<XpDrawing>& drawing);
    void paint(std::vector<XpDrawing> drawing);
    void copyLook(qint32 look);

    qint32 m_min = 0;
    qint32 m_max = 100;
    qint32 m_value = 0;
    qint32 m_style = 0;
    qint32 m_look = 0;

    std::array<QImage, 3> m_chunks;  // the current look's pictures 0, 1 and 2

    // The drawing state, reset by every full repaint.
    int m_width = 0;
    int m_height = 0;
    int m_chunkWidth = 0;
    int m_chunkHeight = 0;
    int m_nextChunkX = 4;
    qint64 m_paintedUnits = 0;
    double m_stepThreshold = 0;
    bool m_full = false;
    int m_blockPosition = 4;
    bool m_repainted = false;  // a full repaint has set the state at least once

    QImage m_canvas;  // what the control shows, kept between paints
    std::vector<XpDrawing> m_lastDrawing;
};
