/*
 * Keeps one process-wide list of top-level windows in the order they were last used and restacks
 * windows from it. MarkUsedLast moves a window to the end of the list. BringToFront shows, raises
 * and activates a window, then marks it. RaiseOwnedWindows collects the owner's qualifying windows
 * and sorts them by their place in the list, so the window used last is raised last and ends on
 * top. The two modal functions raise the active modal window over the rest, and do nothing while a
 * pop-up menu is open.
 */
#include "platform/ui/ownedwindows.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace ui {

namespace {

// The windows in the order the worker last used them, the last at the end.
std::vector<QPointer<QWidget>>& usedInOrder()
{
    // QPointer turns null when its window is destroyed, so entries for closed windows linger as
    // nulls until the next MarkUsedLast prunes them.
    static std::vector<QPointer<QWidget>> used;
    return used;
}

}  // namespace

void MarkUsedLast(QWidget& window)
{
    auto& used = usedInOrder();
    // Dropping the window's earlier entry with the nulls keeps each window in the list at most
    // once, at its latest place.
    std::erase_if(used, [&window](const QPointer<QWidget>& w) { return !w || w == &window; });
    used.emplace_back(&window);
}

void BringToFront(QWidget& window)
{
    window.show();
    window.raise();
    window.activateWindow();
    MarkUsedLast(window);
}

bool IsOwnedWindow(const QWidget& window, const QWidget& owner)
{
    const Qt::WindowType type = window.windowType();
    return window.isWindow() && &window != &owner && window.isVisible() && !window.isMinimized() && !window.isModal() &&
           type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && window.parentWidget() &&
           window.parentWidget()->window() == &owner;
}

void RaiseOwnedWindows(const QWidget& owner)
{
    // While a modal window is open, raising modeless windows could put them over the box that
    // blocks them.
    if (QApplication::activeModalWidget())
        return;
    const auto& used = usedInOrder();
    std::vector<std::pair<std::ptrdiff_t, QWidget*>> owned;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!IsOwnedWindow(*top, owner))
            continue;
        const auto at = std::find(used.begin(), used.end(), top);
        // A window never marked gets -1, so it sorts before every used one; for example, ranks {2,
        // -1, 0} are raised in the order -1, 0, 2.
        owned.emplace_back(at == used.end() ? -1 : at - used.begin(), top);
    }
    // The sort is stable, so windows of equal rank (all the never-used ones) keep the
    // topLevelWidgets order.
    std::stable_sort(owned.begin(), owned.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [rank, window] : owned)
        window->raise();
}

void RaiseModalWindows()
{
    // An open pop-up menu lies over every window, the modal ones too.
    QWidget* front = QApplication::activeModalWidget();
    if (!front || QApplication::activePopupWidget())
        return;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != front && top->isVisible() && top->isModal())
            top->raise();
    }
    // The active modal window is raised after the other modal windows, so it ends above them.
    front->raise();
}

void RaiseFrontModalWindow()
{
    QWidget* front = QApplication::activeModalWidget();
    if (front && !QApplication::activePopupWidget())
        front->raise();
}

}  // namespace ui
