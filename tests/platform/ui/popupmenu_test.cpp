/*
 * Tests PopupMenu through the column menu that information windows build. Items are loaded and
 * unloaded at the end of the list, and the menu is shown through the installed message seam, which
 * chooses an index or -1. The scripted seam records each shown menu and reports a scripted choice
 * that is not a visible, enabled item. A seam that does not handle menus closes each one unchosen.
 */
#include "platform/ui/popupmenu.h"
#include "platform/ui/scriptedmessages.h"
#include "tests/support/runtimeerrors.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using testsupport::RaisedErrorNumber;
using ui::PopupMenu;
using ui::PopupMenuItem;

// The column menu as the information windows build it for a grid: item 0 is
// the hidden anchor, items 1 and up stand for the columns that have a
// header, ticked while the column is shown.
struct Column {
    const char16_t* header;
    bool hidden;
};

// Loads the anchor if the menu is empty, then loads one more item whenever column n has no item
// yet. With an empty menu and three columns, the menu grows to four items. A menu that already
// holds items reuses them and loads only those still missing.
void buildColumnMenu(PopupMenu& menu, const std::vector<Column>& columns)
{
    if (menu.Count() == 0)
        menu.Load();
    int n = 0;
    for (const Column& column : columns) {
        ++n;
        if (menu.Count() - 1 < n)
            menu.Load();
        PopupMenuItem& item = menu.Item(n);
        item.caption = QString::fromUtf16(column.header);
        item.checked = !column.hidden;
        item.visible = true;
    }
    // The anchor is hidden after the loop, because Load makes every new item visible.
    menu.Item(0).visible = false;
}

void clearColumnMenu(PopupMenu& menu)
{
    // Unloads from the end until two items remain, the anchor and the first column, which the next
    // build reuses.
    while (menu.Count() > 2)
        menu.UnloadLast();
}

class PopupMenuTest : public ::testing::Test {
protected:
    ui::ScriptedMessages messages;
    ui::ScopedMessageSeam installed{messages};
};

TEST_F(PopupMenuTest, a_menu_built_at_run_time_shows_its_items_and_gives_back_the_index_chosen)
{
    PopupMenu menu;
    buildColumnMenu(menu, {{u"条码号", false}, {u"证件号", false}, {u"职业", true}});
    ASSERT_EQ(menu.Count(), 4);

    // Queues the index the scripted seam will choose when the next menu pops up.
    messages.queueMenu(3);
    EXPECT_EQ(menu.Popup(QPoint(120, 80)), 3);
    ASSERT_EQ(messages.menus().size(), 1u);
    const ui::PopupMenuRequest& shown = messages.menus()[0];
    EXPECT_EQ(shown.position, QPoint(120, 80));
    // The values are listed per item in the order caption, checked, visible, enabled. The anchor
    // is hidden but enabled, and the hidden column 职业 is listed but unticked.
    const std::vector<PopupMenuItem> expected = {
        {QString(), false, false, true},
        {QString::fromUtf16(u"条码号"), true, true, true},
        {QString::fromUtf16(u"证件号"), true, true, true},
        {QString::fromUtf16(u"职业"), false, true, true},
    };
    EXPECT_EQ(shown.items, expected);

    messages.queueMenu(-1);
    EXPECT_EQ(menu.Popup(QPoint(0, 0)), -1) << "closed without a choice";
    EXPECT_EQ(messages.problems().join('\n').toStdString(), "");
}

TEST_F(PopupMenuTest, items_are_loaded_and_unloaded_as_the_window_needs_them)
{
    PopupMenu menu;
    EXPECT_EQ(menu.Load(QStringLiteral("a")), 0);
    EXPECT_EQ(menu.Item(0).caption, "a");
    EXPECT_TRUE(menu.Item(0).visible);
    EXPECT_TRUE(menu.Item(0).enabled);
    EXPECT_FALSE(menu.Item(0).checked);

    buildColumnMenu(menu, {{u"条码号", false}, {u"证件号", false}, {u"姓名", false}, {u"单位", true}});
    EXPECT_EQ(menu.Count(), 5);
    clearColumnMenu(menu);
    EXPECT_EQ(menu.Count(), 2) << "the anchor and the first item stay for the next menu";
    buildColumnMenu(menu, {{u"索书号", false}});
    EXPECT_EQ(menu.Count(), 2);
    EXPECT_EQ(menu.Item(1).caption, QString::fromUtf16(u"索书号"));

    // With two items, index 2 and index -1 both raise SubscriptOutOfRange rather than returning an
    // item.
    EXPECT_EQ(RaisedErrorNumber([&] { menu.Item(2); }), std::optional<int>(vbErr::SubscriptOutOfRange));
    EXPECT_EQ(RaisedErrorNumber([&] { menu.Item(-1); }), std::optional<int>(vbErr::SubscriptOutOfRange));
    // Two unloads empty the menu, and the third has nothing left to unload.
    menu.UnloadLast();
    menu.UnloadLast();
    menu.UnloadLast();
    EXPECT_EQ(menu.Count(), 0) << "unloading an empty menu does nothing";
}

TEST_F(PopupMenuTest, a_choice_that_is_no_visible_enabled_item_is_a_fault_of_the_script_and_chooses_nothing)
{
    PopupMenu menu;
    buildColumnMenu(menu, {{u"条码号", false}, {u"证件号", false}});
    menu.Item(2).enabled = false;
    // Each choice is rejected for a different reason: 0 is the hidden anchor, 2 was disabled
    // above, and 3 is past the last item. Each gives -1 and exactly one reported problem.
    for (int choice : {0, 2, 3}) {
        SCOPED_TRACE(choice);
        ui::ScriptedMessages script;
        ui::ScopedMessageSeam scripted(script);
        script.queueMenu(choice);
        EXPECT_EQ(menu.Popup(QPoint()), -1);
        EXPECT_EQ(script.problems().size(), 1);
    }

    ui::ScriptedMessages script;
    ui::ScopedMessageSeam scripted(script);
    // With nothing queued, the popup closes unchosen and the seam reports it.
    EXPECT_EQ(menu.Popup(QPoint()), -1) << "a menu nobody expected closes unchosen";
    EXPECT_EQ(script.problems().size(), 1);
    script.queueMenu(1);
    EXPECT_EQ(script.problems().size(), 2) << "a choice never asked for is reported";
    EXPECT_EQ(menu.Popup(QPoint()), 1);
}

// A seam that knows only boxes and modal windows.
class BoxesOnlySeam : public ui::MessageSeam {
public:
    // Overrides only message boxes, input boxes and modal windows. Popup is expected to give -1
    // through this seam.
    ui::MessageAnswer showMessage(const ui::MessageRequest&) override { return ui::MessageAnswer::Ok; }
    ui::InputAnswer inputBox(const ui::InputRequest&) override { return ui::InputAnswer::cancel(); }
    int runModal(QDialog&) override { return 0; }
};

TEST_F(PopupMenuTest, a_seam_that_shows_no_menus_closes_each_unchosen)
{
    BoxesOnlySeam boxesOnly;
    ui::ScopedMessageSeam installedBoxesOnly(boxesOnly);
    PopupMenu menu;
    menu.Load(QStringLiteral("a"));
    EXPECT_EQ(menu.Popup(QPoint()), -1);
}

}  // namespace
