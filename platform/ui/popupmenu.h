#pragma once

// A pop-up menu that a window builds while it runs, as the windows' menu
// control arrays were built: items are loaded and unloaded as the window
// needs them (one for each column a grid lists, say), each with its caption,
// check mark, visibility and enabled state, and a hidden item keeps its
// index. Shown, the menu waits until the worker chooses an item or closes it
// and gives back the chosen index; the window then runs its item's click.
// It is shown through the message seam, so a test chooses from its script
// (ScriptedMessages::queueMenu) and no test waits for a person.

#include "platform/ui/messageseam.h"

#include <QPoint>
#include <QString>

#include <vector>

namespace ui {

class PopupMenu {
public:
    int Count() const { return static_cast<int>(m_items.size()); }

    // Loads one more item at the end, visible, enabled and without a check
    // mark, and returns its index.
    int Load(const QString& caption = {});
    // Unloads the last item; nothing when there is none.
    void UnloadLast();

    // An index that is no item raises run-time error 9.
    PopupMenuItem& Item(int index);
    const PopupMenuItem& Item(int index) const;

    // Shows the menu at a point of the screen (global pixels), or at the
    // mouse pointer, and waits until it closes. The index of the item chosen;
    // -1 when the worker closed the menu without a choice.
    int Popup(const QPoint& position) const;
    int Popup() const;

private:
    std::vector<PopupMenuItem> m_items;
};

}  // namespace ui
