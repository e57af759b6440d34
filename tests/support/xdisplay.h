#pragma once

// What the X server itself says of a window, for the tests that run on a
// real X server (the "display" label): the offscreen platform, and Qt's own
// isVisible(), call a window shown that X never mapped, so these ask the
// server. Valid only while the application runs on the xcb platform.

#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

class QWidget;

namespace testsupport {

struct XWindowState {
    bool viewable = false;    // mapped, and every ancestor up to the root too
    QRect rootGeometry;       // the client window's place on the screen
    QString title;            // _NET_WM_NAME, else WM_NAME
};

// How long a wait on the X server may take before it counts as failed. Every
// wait ends on its event, so this is a guard only, set far above a quiet
// machine's need: with four tests a core on a loaded machine the display run
// went from five seconds to a hundred, and a window manager's activation from
// a tenth of a second to over three.
constexpr int kScreenWait = 30000;

// True when the application runs on an X server (the xcb platform).
bool OnXServer();

// The X server's account of the window's top-level window. The requests are
// answered after everything Qt sent before them, so the state is current.
XWindowState XStateOf(const QWidget& window);

// Waits, processing events, until X reports the window viewable, for at most
// `milliseconds` (a window manager maps a window in its own time).
bool WaitViewable(const QWidget& window, int milliseconds = kScreenWait);

// Waits, processing events, until the program has handled every event the
// X server sent it before the call and made the requests those asked of it,
// and the window manager has carried out every request the program made
// until then (a map, a move, a raise). A window manager carries out a raise
// in its own time, and X maps a pop-up menu at once without it: a menu
// opened before that time lies under the raised window. A test waits for
// this before it opens a menu, and before it reads the stack. True once
// settled, false after `milliseconds`.
bool WaitSettled(int milliseconds = kScreenWait);

// Waits, processing events, until the program asks nothing of the X server
// for a whole round trip through the window manager: nothing keeps it busy
// (windows raised again and again). For at most `milliseconds`.
bool WaitIdle(int milliseconds = kScreenWait);

// The window that lies over the window's top-level window on the screen:
// the topmost viewable window X stacks above it (a window manager's frame,
// a menu); 0 when none does.
quint32 XWindowOver(const QWidget& window);

// The screen's pixels where the window lies, as the X server has them (not
// what Qt would paint): a window that X never drew shows what lies beneath.
QImage GrabFromScreen(const QWidget& window);

// Waits, processing events, until the screen where the window lies is not a
// single colour (the window has drawn itself there), for at most
// `milliseconds`.
bool WaitDrawn(const QWidget& window, int milliseconds = kScreenWait);

// The share of pixels two images of one size have alike (0 when the sizes
// differ).
double SameFraction(const QImage& a, const QImage& b);

// Waits, processing events, until the screen where the widget lies shows
// what the widget paints (at least `share` of its pixels alike): the widget
// is drawn and nothing else lies over it. For at most `milliseconds`.
bool WaitShowsItself(QWidget& widget, double share = 0.9, int milliseconds = kScreenWait);

// True when every pixel of the image has the same colour.
bool SingleColour(const QImage& image);

// The screen's size as the X server has it.
QRect ScreenRect();

// The window's top-level window on the screen's stack: the child of the root
// that holds it (a window manager's frame, or the window itself on a bare
// server), and its place among the root's children counted from the bottom;
// -1 when the server does not know it.
int XStackPlace(const QWidget& window);

// Raises the frame of the window's top-level window to the top of the
// screen's stack, as a window manager does at the worker's click on it.
void XRaiseFrame(const QWidget& window);

// The window the top-level window's WM_TRANSIENT_FOR names; 0 when none.
quint32 XTransientFor(const QWidget& window);

// The worker's pointer and keys, sent through the X server (XTest) as a
// mouse and a keyboard send them: the server hands each to the window under
// the pointer, or with the focus, as it hands a worker's, through whatever
// grabs stand. The program has them once WaitSettled returns.
//
//     XPointerTo(from); XPointerButton(true); XPointerTo(to); XPointerButton(false);
//     XKeyClick('c', Qt::ControlModifier);
//     ASSERT_TRUE(WaitSettled());
void XPointerTo(QPoint global);
void XPointerButton(bool press, int button = 1);
// A key by its X keysym (a Latin letter is its own), with the modifiers'
// keys (Control, Shift) held around it.
void XKeyClick(quint32 keysym, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A click of the left button there, with the modifiers' keys held around it.
void XPointerClick(QPoint global, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// While it lives, the X server carries out the requests of the program
// alone: the window manager's wait, as on a machine too busy to run it. What
// the program asked of the window manager meanwhile is carried out after.
class XServerGrab {
public:
    XServerGrab();
    ~XServerGrab();
    XServerGrab(const XServerGrab&) = delete;
    XServerGrab& operator=(const XServerGrab&) = delete;
};

// While it lives, the application never hears that X gave the window's
// top-level window the focus, nor that it took the focus away again: as
// under a window manager whose focus follows the pointer, which gives the
// focus back to the window under the pointer before the window shown
// elsewhere took it.
class XFocusWithheld : public QAbstractNativeEventFilter {
public:
    explicit XFocusWithheld(const QWidget& window);
    ~XFocusWithheld() override;
    XFocusWithheld(const XFocusWithheld&) = delete;
    XFocusWithheld& operator=(const XFocusWithheld&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    quint32 m_window = 0;
};

}  // namespace testsupport
