#include "shell/frmMain.h"

#include "platform/ui/commandbar.h"
#include "shell/addinhooks.h"

#include <QScopeGuard>

namespace {

// The item on the bar that an add-in item asks to stand beside; none when
// the key is empty or names no item on that bar. A missing anchor must not
// end the main window's load: the caller puts the item elsewhere instead.
const ui::CommandItem* anchorOn(const ui::CommandBar& menus, const ui::CommandBand& bar, const QString& key)
{
    if (key.isEmpty() || !menus.HasItem(key))
        return nullptr;
    const ui::CommandItem& anchor = menus.Item(key);
    return bar.Contains(anchor) ? &anchor : nullptr;
}

}  // namespace

void frmMain::MergeAddinMenus()
{
    AddinExtensionList extensions;
    gAddins->GetExtensByPath(QString::fromLatin1(kMainMenuExtensionPath), extensions);

    cmdBar->SetUpdateSwitch(false);
    const auto finished = qScopeGuard([this] { cmdBar->SetUpdateSwitch(true); });

    for (const std::shared_ptr<AddinExtension>& extension : extensions) {
        if (!extension)
            continue;
        // Only the menu right under the main menu counts; deeper segments are
        // not looked at. A sub-menu an add-in opened is a bar by its id, so
        // its items arrive under the main menu too.
        const QString menuKey = extension->GetChildPathKey(QString::fromLatin1(kMainMenuPathSegment));
        if (!cmdBar->HasBar(menuKey))
            continue;
        ui::CommandBand& bar = cmdBar->Bar(menuKey);

        for (const std::shared_ptr<AddinExtenItem>& entry : extension->Items()) {
            if (!entry || entry->ItemKey().compare(QLatin1String(kMenuItemKind), Qt::CaseInsensitive) != 0)
                continue;
            // An add-in neither replaces nor duplicates an item of the program
            // or of another add-in.
            const QString id = entry->GetAttributeValue(QStringLiteral("id"), {});
            if (id.isEmpty() || cmdBar->HasItem(id))
                continue;
            const ui::CommandItem* after = anchorOn(*cmdBar, bar, entry->GetAttributeValue(QStringLiteral("insertafter"), {}));
            const ui::CommandItem* before =
                anchorOn(*cmdBar, bar, entry->GetAttributeValue(QStringLiteral("insertbefore"), {}));

            ui::CommandItem& item = cmdBar->AddItem(id, {}, {}, ui::CommandStyle::Normal, {}, 0, 0);
            item.SetCaption(entry->GetAttributeValue(QStringLiteral("label"), {}));
            const bool opensMenu =
                entry->GetAttributeValue(QStringLiteral("menu"), {}).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            item.SetSubMenu(opensMenu);

            if (after)
                bar.InsertAfter(item, *after);
            else if (before)
                bar.InsertBefore(item, *before);
            else
                bar.Append(item);

            // Extensions are merged in collection order: a sub-menu's items
            // must come after the item that opens it.
            if (opensMenu && !cmdBar->HasBar(id))
                item.SetPopupBar(&cmdBar->AddBar(id, {}));
        }
    }
}
