/*
 * Checks the check list view, which keeps items under case-sensitive keys. Each item has a text, a
 * small-icon key and a tick, and is addressed by a 1-based position. The fixture gives the control
 * two image lists, one for item icons and one for the header. Several inputs raise a control error
 * number and add nothing: a duplicate or unknown key, a position outside 1..Count, or an icon that
 * its list lacks. ItemClick reports a position only for the user's clicks and arrow keys, not for
 * Select, Remove or Clear. ColumnClick reports header clicks.
 */
#include "platform/ui/checklistview.h"
#include "platform/ui/controlerrors.h"
#include "platform/ui/imagelist.h"
#include "tests/support/runtimeerrors.h"

#include <QHeaderView>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testsupport::RaisedErrorNumber;
using ui::CheckListView;

// A solid 16-pixel square. The colour only has to give a non-null icon.
QIcon Swatch(Qt::GlobalColor colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

class CheckListViewTest : public ::testing::Test {
protected:
    // icons and headerIcons are declared before window, so they are destroyed after the window and
    // its child list, which were handed their addresses.
    CheckListViewTest()
    {
        icons.Add(QStringLiteral("Readed"), Swatch(Qt::gray));
        icons.Add(QStringLiteral("UnReaded"), Swatch(Qt::yellow));
        headerIcons.Add(QStringLiteral("UnChecked"), Swatch(Qt::white));
        headerIcons.Add(QStringLiteral("Checked"), Swatch(Qt::green));
        window.resize(300, 300);
        // The window is the list's Qt parent and deletes it, so the raw pointer is never deleted
        // here.
        list = new CheckListView(&window);
        list->setGeometry(5, 5, 200, 280);
        list->SetSmallIcons(&icons);
        list->SetColumnHeaderIcons(&headerIcons);
        list->SetHeaderText(QStringLiteral("消息列表"));
    }

    void addThree()
    {
        // K1, K2 and K3 land at positions 1, 2 and 3, in the order they are added.
        list->Add(QStringLiteral("K1"), QStringLiteral("第一条"), QStringLiteral("Readed"));
        list->Add(QStringLiteral("K2"), QStringLiteral("第二条"), QStringLiteral("UnReaded"));
        list->Add(QStringLiteral("K3"), QStringLiteral("第三条"), QStringLiteral("Readed"));
    }

    void clickItem(int index)
    {
        // ItemRect takes the 1-based position. The click lands 20 pixels right of the row's
        // centre, in viewport coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->ItemRect(index).center() + QPoint(20, 0));
    }

    ui::ImageList icons;
    ui::ImageList headerIcons;
    QWidget window;
    CheckListView* list = nullptr;
};

TEST_F(CheckListViewTest, items_are_kept_by_key_with_text_icon_and_tick)
{
    addThree();
    EXPECT_EQ(list->Count(), 3);
    // Positions are 1-based: K2, added second, is at 2, and Key(3) returns the third key.
    EXPECT_EQ(list->Index(QStringLiteral("K2")), 2);
    EXPECT_EQ(list->Key(3), QStringLiteral("K3"));
    EXPECT_EQ(list->Text(2), QStringLiteral("第二条"));
    EXPECT_EQ(list->SmallIcon(2), QStringLiteral("UnReaded"));
    EXPECT_FALSE(list->Checked(1));
    // topLevelItem uses Qt's 0-based index, so topLevelItem(1) is position 2 and topLevelItem(2)
    // below is position 3.
    EXPECT_FALSE(list->topLevelItem(1)->icon(0).isNull());

    list->SetSmallIcon(2, QStringLiteral("Readed"));
    list->SetChecked(3, true);
    list->SetText(1, QStringLiteral("改过"));
    EXPECT_EQ(list->SmallIcon(2), QStringLiteral("Readed"));
    EXPECT_TRUE(list->Checked(3));
    EXPECT_EQ(list->topLevelItem(2)->checkState(0), Qt::Checked) << "the worker sees the tick";
    EXPECT_EQ(list->Text(1), QStringLiteral("改过"));

    // Removing position 2 shifts K3 from position 3 to position 2.
    list->Remove(2);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Index(QStringLiteral("K3")), 2);
    EXPECT_FALSE(list->HasKey(QStringLiteral("K2")));
    EXPECT_FALSE(list->HasKey(QStringLiteral("k3"))) << "keys keep their case";
}

TEST_F(CheckListViewTest, wrong_keys_positions_and_icons_raise_the_controls_errors)
{
    addThree();
    const struct {
        const char* name;
        std::function<void()> call;
        int error;
    } cases[] = {
        {"a key listed already",
         [&] { list->Add(QStringLiteral("K2"), QStringLiteral("again"), QStringLiteral("Readed")); },
         ui::controlErr::KeyNotUnique},
        {"a key nobody carries", [&] { list->Index(QStringLiteral("K9")); }, ui::controlErr::ElementNotFound},
        {"position 0", [&] { list->Text(0); }, ui::controlErr::IndexOutOfBounds},
        {"past the end", [&] { list->SetChecked(4, true); }, ui::controlErr::IndexOutOfBounds},
        {"an icon the list lacks", [&] { list->SetSmallIcon(1, QStringLiteral("Nope")); },
         ui::controlErr::ElementNotFound},
        {"a header icon the list lacks", [&] { list->SetHeaderIcon(QStringLiteral("Nope")); },
         ui::controlErr::ElementNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // RaisedErrorNumber runs the call and gives back the number it raised, which must match
        // the expected constant.
        EXPECT_EQ(RaisedErrorNumber(c.call), c.error);
    }
    EXPECT_EQ(list->Count(), 3) << "the refused item is not added";
}

TEST_F(CheckListViewTest, the_header_shows_its_text_and_icon)
{
    EXPECT_EQ(list->HeaderText(), QStringLiteral("消息列表"));
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("消息列表"));
    // The fixture sets no header icon, so the icon key reads back as an empty string.
    EXPECT_EQ(list->HeaderIcon(), QString());
    list->SetHeaderIcon(QStringLiteral("Checked"));
    EXPECT_EQ(list->HeaderIcon(), QStringLiteral("Checked"));
    EXPECT_FALSE(list->headerItem()->icon(0).isNull());
    list->SetHeaderWidth(150);
    EXPECT_EQ(list->HeaderWidth(), 150);
}

TEST_F(CheckListViewTest, the_workers_clicks_raise_item_click_and_column_click_but_selecting_in_code_does_not)
{
    addThree();
    window.show();
    // Mouse and key events are only delivered once the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy items(list, &CheckListView::ItemClick);
    QSignalSpy columns(list, &CheckListView::ColumnClick);

    // Select takes a position and moves the selection in code, which the test expects to report no
    // ItemClick.
    list->Select(1);
    EXPECT_EQ(list->SelectedIndex(), 1);
    EXPECT_EQ(items.count(), 0);

    clickItem(3);
    ASSERT_EQ(items.count(), 1);
    EXPECT_EQ(items.takeFirst().at(0).toInt(), 3);
    EXPECT_EQ(list->SelectedIndex(), 3);

    // The item selected already, clicked again.
    clickItem(3);
    // Clicking the already selected row still reports, so ItemClick is not tied to a change of
    // selection.
    ASSERT_EQ(items.count(), 1);
    EXPECT_EQ(items.takeFirst().at(0).toInt(), 3);

    // The keys move the selection as a click does.
    list->setFocus();
    // From position 3, Up moves the selection to 2, and that move is reported with position 2.
    QTest::keyClick(list, Qt::Key_Up);
    ASSERT_EQ(items.count(), 1);
    EXPECT_EQ(items.takeFirst().at(0).toInt(), 2);

    QHeaderView* header = list->header();
    // The click goes to the middle of the first header section, in the header viewport's
    // coordinates.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionSize(0) / 2, header->height() / 2));
    EXPECT_EQ(columns.count(), 1);

    list->Remove(2);
    list->Clear();
    EXPECT_EQ(items.count(), 0) << "the list's own moves of the selection are no click";
    // After Clear no item is left, and SelectedIndex reads 0.
    EXPECT_EQ(list->SelectedIndex(), 0);
}

}  // namespace
