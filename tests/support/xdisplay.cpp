/*
 * Queries and drives the X server under a Qt application on the xcb platform, so tests can check
 * what the server shows rather than what Qt believes. Every public call first fetches the
 * connection, and each does nothing, or returns an empty or zero answer, when there is none. Reads
 * send a request and block on its reply, so the answer reflects every request sent before it. The
 * waits poll through QTest::qWaitFor, which keeps processing events meanwhile. WaitSettled and
 * WaitIdle share one unmapped SettleMark window per connection, whose resize, once answered, marks
 * the point the window manager has reached.
 */
#include "tests/support/xdisplay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace testsupport {

namespace {

// xcb hands each reply over as malloc'd memory for the caller to free; Reply wraps one so every
// early return releases it.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t* connection()
{
    // The X11 native interface is null on any other platform, such as offscreen, and OnXServer
    // relies on that null.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // The 1 passed as only_if_exists makes the server create no atom; a name it has never seen
    // comes back as XCB_ATOM_NONE.
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

QString textProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    // A property whose atom does not exist can be on no window, so no request is sent.
    if (property == XCB_ATOM_NONE)
        return {};
    // The length is counted in 32-bit units, so up to 16384 bytes are read; a longer title is cut
    // short.
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr));
    // Only format 8 holds bytes; a missing property or a 16- or 32-bit one reads as empty, which
    // XStateOf takes as no title.
    if (!reply || reply->format != 8)
        return {};
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return QString::fromUtf8(bytes, xcb_get_property_value_length(reply.get()));
}

}  // namespace

bool OnXServer()
{
    return connection() != nullptr;
}

XWindowState XStateOf(const QWidget& widget)
{
    XWindowState state;
    xcb_connection_t* c = connection();
    const QWidget* top = widget.window();
    // A top-level window that has no native window yet yields the default state: not viewable, an
    // empty geometry and no title.
    if (!c || !top->internalWinId())
        return state;
    const auto window = static_cast<xcb_window_t>(top->internalWinId());
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    state.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (geometry) {
        // Translating the client window's own origin to the root gives its screen position even
        // inside a window manager's frame, for which the geometry's x and y would be relative.
        const Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, window, geometry->root, 0, 0), nullptr));
        if (origin)
            state.rootGeometry = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    }
    state.title = textProperty(c, window, atom(c, "_NET_WM_NAME"));
    // An empty title from _NET_WM_NAME, whether absent or set empty, falls back to the older
    // WM_NAME property.
    if (state.title.isEmpty())
        state.title = textProperty(c, window, XCB_ATOM_WM_NAME);
    return state;
}

bool WaitViewable(const QWidget& window, int milliseconds)
{
    return QTest::qWaitFor([&] { return XStateOf(window).viewable; }, milliseconds);
}

namespace {

// An unmapped window on the program's own connection, there only to be
// resized. X hands a resize of a top-level window to the window manager,
// which takes the requests handed to it in order: the ConfigureNotify comes
// back once it has handled every request the program made before. Without a
// window manager X resizes the window at once. The event comes after every
// event X sent the program before it, so once the program has it, it has
// handled those too.
class SettleMark : public QAbstractNativeEventFilter {
public:
    explicit SettleMark(xcb_connection_t* c) : m_connection(c), m_window(xcb_generate_id(c))
    {
        // The mark lives on the first screen's root, as a top-level window whose configure
        // requests a window manager can redirect.
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // It is made one pixel wide at first, matching m_asked and m_seen, so answered() holds
        // before the first ask. InputOnly needs neither a border nor a background, and
        // StructureNotify makes the server report the window's own ConfigureNotify.
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, screen->root, -10, -10, m_asked, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~SettleMark() override
    {
        // The application may already be gone when the static mark is destroyed at exit.
        if (QCoreApplication* application = QCoreApplication::instance())
            application->removeNativeEventFilter(this);
    }
    SettleMark(const SettleMark&) = delete;
    SettleMark& operator=(const SettleMark&) = delete;

    xcb_connection_t* connection() const { return m_connection; }

    // Asks for a width the window has not had lately, and returns the
    // request's sequence number on the connection.
    uint32_t ask()
    {
        // The widths cycle through the odd numbers from 3 to 1001: 1 becomes 3, 999 becomes 1001,
        // and 1001 becomes 3 again. Each request thus differs from the last answer, so a stale
        // ConfigureNotify cannot match it.
        m_asked = m_asked % 1000 + 2;
        const xcb_void_cookie_t cookie = xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_WIDTH, &m_asked);
        xcb_flush(m_connection);
        return cookie.sequence;
    }

    // Only the latest request counts: a notify for an earlier width leaves this false.
    bool answered() const { return m_seen == m_asked; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override
    {
        Q_UNUSED(result);
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit of response_type only marks events sent by SendEvent, so it is masked off
        // before the type is compared.
        if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
            return false;
        const auto* configured = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (configured->window != m_window)
            return false;
        // The event is consumed: Qt never created this window and has nothing to do with its
        // notifies.
        m_seen = configured->width;
        return true;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_window;
    uint32_t m_asked = 1;
    uint32_t m_seen = 1;
};

SettleMark& settleMark(xcb_connection_t* c)
{
    // One mark serves every wait. A new connection, such as one from a new QGuiApplication,
    // replaces it, and the old filter is removed before the new one is installed.
    static std::unique_ptr<SettleMark> mark;
    if (!mark || mark->connection() != c) {
        mark.reset();
        mark = std::make_unique<SettleMark>(c);
    }
    return *mark;
}

}  // namespace

namespace {

// One round trip through the window manager: the program's queued calls (a
// raise among them) make their requests, then the mark is asked for and its
// answer waited for. The mark's sequence number; none past the deadline or
// off an X server.
std::optional<uint32_t> RoundTrip(const QDeadlineTimer& deadline)
{
    xcb_connection_t* c = connection();
    if (!c)
        return std::nullopt;
    SettleMark& mark = settleMark(c);
    // Posted events run first so that the program's queued calls issue their requests ahead of the
    // mark's; the mark's answer then follows theirs.
    QCoreApplication::sendPostedEvents();
    const uint32_t sequence = mark.ask();
    // The wait processes events, which is how the mark's filter gets to see its ConfigureNotify;
    // the time left on the shared deadline bounds it.
    if (!QTest::qWaitFor([&] { return mark.answered(); }, static_cast<int>(deadline.remainingTime())))
        return std::nullopt;
    return sequence;
}

}  // namespace

bool WaitSettled(int milliseconds)
{
    // A single deadline covers both rounds, so the second round gets only the time the first one
    // left.
    const QDeadlineTimer deadline(milliseconds);
    // Twice: the first round takes in every event X sent the program before
    // the call and every request the window manager had by then; the second
    // the requests the program made in answer to those events (a raise it
    // queued at a window's expose), carried out by the window manager in turn.
    return RoundTrip(deadline) && RoundTrip(deadline);
}

bool WaitIdle(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    // A failed first round, whether past the deadline or off an X server, ends the loop at once
    // with false.
    std::optional<uint32_t> last = RoundTrip(deadline);
    while (last) {
        const std::optional<uint32_t> sequence = RoundTrip(deadline);
        // Nothing asked between the last mark and this one.
        if (sequence && *sequence == *last + 1)
            return true;
        last = sequence;
    }
    return false;
}

QImage GrabFromScreen(const QWidget& window)
{
    // The rectangle is the client window's, so a window manager's frame is left out.
    const QRect place = XStateOf(window).rootGeometry;
    QScreen* screen = QGuiApplication::primaryScreen();
    // An unknown or unmapped window has an empty rectangle and grabs as a null image.
    if (!screen || place.isEmpty())
        return {};
    // Window 0 is the root: what the server shows there, not what Qt paints.
    return screen->grabWindow(0, place.x(), place.y(), place.width(), place.height()).toImage();
}

bool WaitDrawn(const QWidget& window, int milliseconds)
{
    // A null grab counts as single-coloured, so the wait goes on until the window is placed and
    // drawn.
    return QTest::qWaitFor([&] { return !SingleColour(GrabFromScreen(window)); }, milliseconds);
}

double SameFraction(const QImage& a, const QImage& b)
{
    // A null first image gives 0, and so does a null second image beside a non-null first, since
    // their sizes differ.
    if (a.isNull() || a.size() != b.size())
        return 0;
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    qint64 alike = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x)
            alike += (l[x] & 0xFFFFFF) == (r[x] & 0xFFFFFF);
    }
    return static_cast<double>(alike) / (static_cast<qint64>(left.width()) * left.height());
}

bool WaitShowsItself(QWidget& widget, double share, int milliseconds)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const auto shows = [&] {
        // Where X has the window, not where Qt believes it is.
        const QWidget* top = widget.window();
        // Position on screen: if X puts the top-level window at (200, 100) and the widget sits at
        // (10, 30) inside it with size 50 by 20, the grab covers (210, 130, 50, 20).
        const QRect place(XStateOf(*top).rootGeometry.topLeft() + widget.mapTo(top, QPoint(0, 0)), widget.size());
        if (!screen || place.isEmpty())
            return false;
        const QImage onScreen = screen->grabWindow(0, place.x(), place.y(), place.width(), place.height()).toImage();
        // widget.grab() renders what Qt paints and the screen grab is what the server shows, so a
        // covering window or an undrawn area lowers the match.
        return SameFraction(widget.grab().toImage(), onScreen) >= share;
    };
    return QTest::qWaitFor(shows, milliseconds);
}

bool SingleColour(const QImage& image)
{
    // A null image counts as single-coloured, which keeps WaitDrawn waiting on a window with no
    // place yet.
    if (image.isNull())
        return true;
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    // Every pixel is compared against the top-left one.
    const QRgb first = pixels.pixel(0, 0);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (line[x] != first)
                return false;
        }
    }
    return true;
}

QRect ScreenRect()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

namespace {

// The root's child that holds the window, and the root.
std::pair<xcb_window_t, xcb_window_t> frameOf(xcb_connection_t* c, xcb_window_t window)
{
    // The walk climbs one parent per request until the parent is the root. A window with no parent
    // is the root itself, and a failed query gives none for both.
    for (;;) {
        const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree)
            return {XCB_WINDOW_NONE, XCB_WINDOW_NONE};
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            return {window, tree->root};
        window = tree->parent;
    }
}

}  // namespace

int XStackPlace(const QWidget& widget)
{
    xcb_connection_t* c = connection();
    const QWidget* top = widget.window();
    if (!c || !top->internalWinId())
        return -1;
    const auto [frame, root] = frameOf(c, static_cast<xcb_window_t>(top->internalWinId()));
    if (frame == XCB_WINDOW_NONE)
        return -1;
    // The root's children come bottom first.
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return -1;
    // A top-level window absent from the root's children, or a failed query, gives -1.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (children[i] == frame)
            return i;
    }
    return -1;
}

quint32 XWindowOver(const QWidget& widget)
{
    xcb_connection_t* c = connection();
    const QWidget* top = widget.window();
    if (!c || !top->internalWinId())
        return 0;
    const auto [frame, root] = frameOf(c, static_cast<xcb_window_t>(top->internalWinId()));
    if (frame == XCB_WINDOW_NONE)
        return 0;
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return 0;
    // The root's children come bottom first; those above the frame are asked
    // about at once.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    int place = 0;
    // If the frame is not among the children, place ends at count and nothing lies above it.
    while (place < count && children[place] != frame)
        ++place;
    std::vector<std::pair<xcb_window_t, xcb_get_window_attributes_cookie_t>> above;
    for (int i = place + 1; i < count; ++i)
        above.emplace_back(children[i], xcb_get_window_attributes(c, children[i]));
    quint32 over = 0;
    for (const auto& [window, cookie] : above) {
        const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, cookie, nullptr));
        // The children run bottom to top, so the last viewable one overwrites the rest and ends up
        // the topmost; unmapped windows above are ignored.
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            over = window;
    }
    return over;
}

void XRaiseFrame(const QWidget& widget)
{
    xcb_connection_t* c = connection();
    const QWidget* top = widget.window();
    if (!c || !top->internalWinId())
        return;
    const xcb_window_t frame = frameOf(c, static_cast<xcb_window_t>(top->internalWinId())).first;
    if (frame == XCB_WINDOW_NONE)
        return;
    // STACK_MODE_ABOVE with no sibling puts the frame on top of all its siblings.
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, frame, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // The flush sends the request at once; callers wait for the result through WaitSettled.
    xcb_flush(c);
}

quint32 XTransientFor(const QWidget& widget)
{
    xcb_connection_t* c = connection();
    const QWidget* top = widget.window();
    if (!c || !top->internalWinId())
        return 0;
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, static_cast<xcb_window_t>(top->internalWinId()), XCB_ATOM_WM_TRANSIENT_FOR,
                            XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    // The request asks for one 32-bit WINDOW item; fewer than four bytes means the property is
    // missing or of another type.
    if (!reply || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

namespace {

xcb_window_t rootWindow(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

void fakeInput(xcb_connection_t* c, uint8_t type, uint8_t detail, int16_t x = 0, int16_t y = 0)
{
    // Motion is given in coordinates on the root window; button and key events need no window.
    xcb_test_fake_input(c, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? rootWindow(c) : XCB_NONE, x,
                        y, 0);
    // Each event is flushed at once so that presses and releases reach the server in the order
    // given.
    xcb_flush(c);
}

// The key code the server gives the keysym; 0 when no key has it.
xcb_keycode_t keyCode(xcb_connection_t* c, quint32 keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    // One request fetches the whole keyboard map, from min_keycode through max_keycode.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(count)), nullptr));
    if (!mapping)
        return 0;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    for (int code = 0; code < count; ++code) {
        for (int level = 0; level < perCode; ++level) {
            // A table of perCode keysyms per key code. With min_keycode 8 and four keysyms per
            // code, a match at index 122 is code 30, level 2, key code 38. The first match wins.
            if (symbols[code * perCode + level] == keysym)
                return static_cast<xcb_keycode_t>(setup->min_keycode + code);
        }
    }
    return 0;
}

// The keysyms withModifiers looks up for the Control and Shift modifiers.
constexpr quint32 kControlL = 0xffe3;
constexpr quint32 kShiftL = 0xffe1;

}  // namespace

void XPointerTo(QPoint global)
{
    if (xcb_connection_t* c = connection())
        fakeInput(c, XCB_MOTION_NOTIFY, 0, static_cast<int16_t>(global.x()), static_cast<int16_t>(global.y()));
}

void XPointerButton(bool press, int button)
{
    if (xcb_connection_t* c = connection())
        fakeInput(c, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, static_cast<uint8_t>(button));
}

namespace {

// Presses the keys of the modifiers, does `what`, and lets them go again.
template <typename What>
void withModifiers(xcb_connection_t* c, Qt::KeyboardModifiers modifiers, What what)
{
    std::vector<xcb_keycode_t> held;
    if (modifiers & Qt::ControlModifier)
        held.push_back(keyCode(c, kControlL));
    if (modifiers & Qt::ShiftModifier)
        held.push_back(keyCode(c, kShiftL));
    for (const xcb_keycode_t code : held)
        fakeInput(c, XCB_KEY_PRESS, code);
    what();
    // Keys are released in reverse order of pressing, so Control, pressed first, goes up last.
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        fakeInput(c, XCB_KEY_RELEASE, *it);
}

}  // namespace

void XKeyClick(quint32 keysym, Qt::KeyboardModifiers modifiers)
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    withModifiers(c, modifiers, [&] {
        // The code is looked up after the modifiers are down, and the key is pressed and released
        // while they are held.
        const xcb_keycode_t code = keyCode(c, keysym);
        fakeInput(c, XCB_KEY_PRESS, code);
        fakeInput(c, XCB_KEY_RELEASE, code);
    });
}

void XPointerClick(QPoint global, Qt::KeyboardModifiers modifiers)
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    // The pointer moves before any modifier goes down, so the click lands at the new position.
    XPointerTo(global);
    withModifiers(c, modifiers, [&] {
        XPointerButton(true);
        XPointerButton(false);
    });
}

XServerGrab::XServerGrab()
{
    if (xcb_connection_t* c = connection()) {
        // The flush makes the grab take effect now, not at the next request the program happens to
        // send.
        xcb_grab_server(c);
        xcb_flush(c);
    }
}

XServerGrab::~XServerGrab()
{
    if (xcb_connection_t* c = connection()) {
        // Ungrabbing lets the window manager's held requests run; the flush sends the ungrab even
        // if no further request follows.
        xcb_ungrab_server(c);
        xcb_flush(c);
    }
}

XFocusWithheld::XFocusWithheld(const QWidget& window)
    : m_window(static_cast<quint32>(window.window()->internalWinId()))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

XFocusWithheld::~XFocusWithheld()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool XFocusWithheld::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result)
{
    Q_UNUSED(result);
    if (eventType != "xcb_generic_event_t" || m_window == 0)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_FOCUS_IN && type != XCB_FOCUS_OUT)
        return false;
    // FocusIn and FocusOut share one layout.
    return reinterpret_cast<const xcb_focus_in_event_t*>(event)->event == m_window;
}

}  // namespace testsupport
