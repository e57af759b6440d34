/*
 * Holds the menu's items in a vector in load order. Load appends a default item with its caption,
 * and UnloadLast drops the tail. Item checks the index and raises run-time error 9. Popup hands
 * the items and a screen point to popupMenu, using the cursor position when no point is given.
 */
#include "platform/ui/popupmenu.h"

#include "platform/runtime/runtimeerror.h"

#include <QCursor>

namespace ui {

int PopupMenu::Load(const QString& caption)
{
    PopupMenuItem item;
    item.caption = caption;
    m_items.push_back(item);
    return Count() - 1;
}

void PopupMenu::UnloadLast()
{
    if (!m_items.empty())
        m_items.pop_back();
}

PopupMenuItem& PopupMenu::Item(int index)
{
    // The non-const overload goes through the const one, so the bounds check lives in one place.
    return const_cast<PopupMenuItem&>(static_cast<const PopupMenu&>(*this).Item(index));
}

const PopupMenuItem& PopupMenu::Item(int index) const
{
    if (index < 0 || index >= Count())
        throw RuntimeError(vbErr::SubscriptOutOfRange, {}, QStringLiteral("PopupMenu"));
    return m_items[static_cast<std::size_t>(index)];
}

int PopupMenu::Popup(const QPoint& position) const
{
    return popupMenu({m_items, position});
}

int PopupMenu::Popup() const
{
    return Popup(QCursor::pos());
}

}  // namespace ui
