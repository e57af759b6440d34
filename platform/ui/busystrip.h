#pragma once

// The busy strip of the managers (add-ins, themes, messages): a white strip
// with an end cap at either side and a picture that a timer moves from left
// to right across it while the window works, jumping back to the left once
// it has run past the right end.
//
// The strip keeps its positions in twips, as the windows place it: every tick
// moves the picture 15 twips to the right; when its left edge lies beyond the
// strip's width minus 100 twips, it jumps to -200. The timer runs at 50 ms
// from the moment the strip is made (it moves the hidden picture); ShowBusy
// speeds it up to 20 ms, HideBusy stops it. Where the strip stands is the
// window's business: it moves the strip itself before ShowBusy.
//
// The named parts are the windows' own control names: imgProcessLeft,
// imgProcessRight, imgProcess and the timer tmProcess.

#include <QWidget>

class QLabel;
class QTimer;

namespace ui {

class BusyStrip : public QWidget {
    Q_OBJECT

public:
    // The strip's design size and its parts', in twips.
    static constexpr int kCapWidth = 60;
    static constexpr int kPictureWidth = 330;
    static constexpr int kPictureHeight = 165;
    // The timer's intervals, at rest and while busy, in milliseconds.
    static constexpr int kRestInterval = 50;
    static constexpr int kBusyInterval = 20;
    // One tick's step, the margin at the right end and where the picture
    // starts again, in twips.
    static constexpr int kStep = 15;
    static constexpr int kRightMargin = 100;
    static constexpr int kRestart = -200;

    // A hidden strip of the given size in twips, its caps at its ends, its
    // picture hidden and its timer running at kRestInterval.
    BusyStrip(QWidget* parent, int widthTwips, int heightTwips);
    ~BusyStrip() override;

    // Shows the strip and its picture and runs the timer at kBusyInterval.
    void ShowBusy();
    // Hides the strip and its picture and stops the timer.
    void HideBusy();
    // Shown by ShowBusy and not yet hidden.
    bool Busy() const { return m_busy; }

    // One tick of the timer: the picture one step on, or back to the start.
    void Tick();

    // The picture's left edge in twips, relative to the strip.
    int PictureLeft() const { return m_pictureLeft; }
    void SetPictureLeft(int twips);
    // The strip's width in twips, as it was made or last resized.
    int WidthTwips() const { return m_widthTwips; }

    // Moves the strip so that its top-left corner stands at the given place
    // of its parent, in twips.
    void MoveTwips(int left, int top);
    // Gives the strip a new size in twips; the right cap moves to its end at
    // once, also while the strip is hidden.
    void ResizeTwips(int width, int height);

    QLabel* LeftCap() const { return m_left; }
    QLabel* RightCap() const { return m_right; }
    QLabel* Picture() const { return m_picture; }
    QTimer* Timer() const { return m_timer; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCaps();

    QLabel* m_left = nullptr;
    QLabel* m_right = nullptr;
    QLabel* m_picture = nullptr;
    QTimer* m_timer = nullptr;
    int m_widthTwips = 0;
    int m_pictureLeft = 0;
    bool m_busy = false;
};

}  // namespace ui
