/*
 * Exercises TreeView, a tree of QTreeWidgetItem nodes found by string keys, with node images named
 * by key in an attached ImageList. The tests check which calls raise the control error numbers and
 * leave the tree unchanged, where nodes are placed, how image keys are resolved against the list
 * across detaching and reattaching, when NodeClick, Expand and Collapse are emitted, and that the
 * key index follows nodes removed through TreeView's calls or straight through the Qt item calls.
 * Icons are solid squares, so a node's image is told by the colour of its centre pixel.
 */
#include "platform/ui/controlerrors.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/treeview.h"
#include "tests/support/runtimeerrors.h"

#include <QLineEdit>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::RaisedErrorNumber;
using ui::TreeView;

// A one-colour 16 by 16 picture, so the list's images differ by colour alone.
QIcon filled(Qt::GlobalColor colour)
{
    QPixmap picture(16, 16);
    picture.fill(colour);
    return QIcon(picture);
}

QRgb iconColour(const QTreeWidgetItem* node)
{
    // Renders the node's column-0 icon at 16 by 16 and reads pixel (8, 8), which for a filled()
    // icon is its colour.
    return node->icon(0).pixmap(16, 16).toImage().pixel(8, 8);
}

TEST(TreeViewTest, duplicate_and_unknown_keys_raise_the_controls_errors_and_change_nothing)
{
    TreeView tree;
    ui::ImageList images;
    images.Add(QStringLiteral("Default"), filled(Qt::gray));
    tree.SetImageList(&images);
    tree.AddNode(QStringLiteral("Ka"), QStringLiteral("甲"), QStringLiteral("Default"));
    struct Case {
        const char* what;
        std::function<void()> call;
        int number;
    };
    // Each call is refused with its number; "kA" differs from Ka only in case, so keys are
    // compared with their case.
    const Case cases[] = {
        {"a key already there", [&] { tree.AddNode(QStringLiteral("Ka"), QStringLiteral("again")); },
         ui::controlErr::KeyNotUnique},
        {"a child of no node", [&] { tree.AddNode(QStringLiteral("Kb"), {}, {}, TreeView::Place::Child, QStringLiteral("Kx")); },
         ui::controlErr::ElementNotFound},
        {"an image the list lacks", [&] { tree.AddNode(QStringLiteral("Kc"), {}, QStringLiteral("None")); },
         ui::controlErr::ElementNotFound},
        {"removing no node", [&] { tree.RemoveNode(QStringLiteral("Kx")); }, ui::controlErr::ElementNotFound},
        {"selecting no node", [&] { tree.SelectNode(QStringLiteral("kA")); }, ui::controlErr::ElementNotFound},
        {"the text of no node", [&] { tree.NodeText(QStringLiteral("Kx")); }, ui::controlErr::ElementNotFound},
        {"a node image the list lacks", [&] { tree.SetNodeImage(QStringLiteral("Ka"), QStringLiteral("None")); },
         ui::controlErr::ElementNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RaisedErrorNumber(c.call), c.number);
    }
    // None of the refused calls added a node or changed Ka's image.
    EXPECT_EQ(tree.Keys(), QStringList{QStringLiteral("Ka")});
    EXPECT_EQ(tree.NodeImage(QStringLiteral("Ka")), QStringLiteral("Default"));
}

TEST(TreeViewTest, nodes_go_last_first_or_under_a_key_and_removing_one_takes_its_children)
{
    TreeView tree;
    tree.AddNode(QStringLiteral("K1"), QStringLiteral("一"));
    tree.AddNode(QStringLiteral("K2"), QStringLiteral("二"));
    // Place::First puts this node before K1 and K2 though it is added after them; an empty text is
    // accepted.
    tree.AddNode(QStringLiteral("Default"), QString(), {}, TreeView::Place::First);
    tree.AddNode(QStringLiteral("K2a"), QStringLiteral("二甲"), {}, TreeView::Place::Child, QStringLiteral("K2"));
    // Keys come in tree order with a child right after its parent.
    EXPECT_EQ(tree.Keys(), (QStringList{"Default", "K1", "K2", "K2a"}));
    EXPECT_EQ(tree.NodeCount(), 4);
    EXPECT_EQ(tree.NodeText(QStringLiteral("K2a")), QStringLiteral("二甲"));
    // Adding selects nothing.
    EXPECT_FALSE(tree.HasSelection());
    // Removing K2 also removes its child K2a and its key.
    tree.RemoveNode(QStringLiteral("K2"));
    EXPECT_EQ(tree.Keys(), (QStringList{"Default", "K1"}));
    tree.ClearNodes();
    EXPECT_EQ(tree.NodeCount(), 0);
}

TEST(TreeViewTest, images_come_by_key_from_the_attached_list_and_return_after_detach_and_attach)
{
    TreeView tree;
    ui::ImageList images;
    images.Add(QStringLiteral("Default"), filled(Qt::gray));
    tree.SetImageList(&images);
    tree.AddNode(QStringLiteral("K1"), QStringLiteral("一"), QStringLiteral("Default"));

    // Detaching clears the icons taken from the list, while each node keeps its image key.
    tree.SetImageList(nullptr);
    EXPECT_TRUE(tree.Node(QStringLiteral("K1"))->icon(0).isNull());
    // Detached, an image key is taken as it is.
    tree.AddNode(QStringLiteral("K2"), QStringLiteral("二"), QStringLiteral("K2"));
    // The list gains K2 only now, after the node named it.
    images.Add(QStringLiteral("K2"), filled(Qt::red));

    // Reattaching looks each node's image key up again: K1 gets gray back and K2 the red added
    // while detached.
    tree.SetImageList(&images);
    EXPECT_EQ(iconColour(tree.Node(QStringLiteral("K1"))), QColor(Qt::gray).rgb());
    EXPECT_EQ(iconColour(tree.Node(QStringLiteral("K2"))), QColor(Qt::red).rgb());
    tree.SetNodeImage(QStringLiteral("K2"), QStringLiteral("Default"));
    EXPECT_EQ(iconColour(tree.Node(QStringLiteral("K2"))), QColor(Qt::gray).rgb());
}

TEST(TreeViewTest, node_click_comes_from_the_worker_and_click_node_but_not_from_select_node)
{
    TreeView tree;
    tree.AddNode(QStringLiteral("K1"), QStringLiteral("一"));
    tree.AddNode(QStringLiteral("K2"), QStringLiteral("二"));
    tree.AddNode(QStringLiteral("K2a"), QStringLiteral("二甲"), {}, TreeView::Place::Child, QStringLiteral("K2"));
    tree.resize(200, 200);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    QSignalSpy clicks(&tree, &TreeView::NodeClick);
    QSignalSpy expands(&tree, &TreeView::Expand);
    QSignalSpy collapses(&tree, &TreeView::Collapse);

    // SelectNode changes the selection silently; ClickNode selects and raises NodeClick as the
    // worker's click does.
    tree.SelectNode(QStringLiteral("K1"));
    EXPECT_EQ(clicks.count(), 0);
    tree.ClickNode(QStringLiteral("K2"));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(tree.Node(QStringLiteral("K1"))).center());
    // A click on the selected node raises it again, once.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(tree.Node(QStringLiteral("K1"))).center());
    // Down goes from K1 to K2, not to K2a, because K2 is still collapsed; the arrow raises
    // NodeClick too.
    QTest::keyClick(tree.viewport(), Qt::Key_Down);
    std::vector<QString> keys;
    for (const QList<QVariant>& click : clicks)
        keys.push_back(click[0].toString());
    // One NodeClick for ClickNode, two for the mouse clicks on K1 and one for the arrow, in that
    // order.
    EXPECT_EQ(keys, (std::vector<QString>{"K2", "K1", "K1", "K2"}));
    EXPECT_EQ(tree.SelectedKey(), QStringLiteral("K2"));

    // Expanding and collapsing through the Qt calls still raises Expand and Collapse, each
    // carrying the node's key.
    tree.expandItem(tree.Node(QStringLiteral("K2")));
    tree.collapseItem(tree.Node(QStringLiteral("K2")));
    ASSERT_EQ(expands.count(), 1);
    EXPECT_EQ(expands[0][0].toString(), QStringLiteral("K2"));
    ASSERT_EQ(collapses.count(), 1);
    EXPECT_EQ(collapses[0][0].toString(), QStringLiteral("K2"));
}

TEST(TreeViewTest, the_focus_arriving_chooses_no_node_and_a_node_without_key_keeps_its_image_and_tag)
{
    TreeView tree;
    ui::ImageList images;
    images.Add(QStringLiteral("Page"), filled(Qt::blue));
    tree.SetImageList(&images);
    tree.AddNode(QStringLiteral("K1"), QStringLiteral("一"));
    // A node without a key is reached only through the item pointer AddNode returns.
    QTreeWidgetItem* page = tree.AddNode({}, QStringLiteral("页"), QStringLiteral("Page"), TreeView::Place::Child,
                                         QStringLiteral("K1"));
    tree.SetTagOf(page, QStringLiteral("a\\page.htm"));
    EXPECT_EQ(tree.ImageOf(page), QStringLiteral("Page"));
    EXPECT_EQ(tree.TagOf(page), QStringLiteral("a\\page.htm"));
    // A node never tagged has an empty tag, and a null item an empty image name.
    EXPECT_EQ(tree.TagOf(tree.Node(QStringLiteral("K1"))), QString());
    EXPECT_EQ(tree.ImageOf(nullptr), QString());

    QWidget window;
    auto* before = new QLineEdit(&window);
    tree.setParent(&window);
    // The window must not take the tree with it: the tree is the test's.
    struct Unparent {
        TreeView& tree;
        ~Unparent() { tree.setParent(nullptr); }
    } unparent{tree};
    tree.move(0, 40);
    window.resize(200, 240);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy clicks(&tree, &TreeView::NodeClick);
    // Neither Tab focus nor another reason raises NodeClick for the node the focus makes current.
    for (Qt::FocusReason reason : {Qt::TabFocusReason, Qt::OtherFocusReason}) {
        before->setFocus();
        tree.setFocus(reason);
        EXPECT_EQ(clicks.count(), 0) << reason;
    }
    // The node it made current is chosen by the worker's click, once.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(tree.Node(QStringLiteral("K1"))).center());
    // The click on K1 raises exactly one NodeClick, carrying K1.
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].toString(), QStringLiteral("K1"));
}

TEST(TreeViewTest, keys_of_nodes_removed_in_any_way_are_free_again_and_the_others_stay_found)
{
    struct Case {
        const char* how;
        std::function<void(TreeView&)> remove;
        QStringList keysLeft;
    };
    // Each case builds a fresh tree with K1 over K1a over K1a1, and K2; removing K1 by any path
    // must release its descendants' keys too.
    const Case cases[] = {
        {"RemoveNode", [](TreeView& tree) { tree.RemoveNode(QStringLiteral("K1")); }, {QStringLiteral("K2")}},
        {"deleting the item", [](TreeView& tree) { delete tree.Node(QStringLiteral("K1")); }, {QStringLiteral("K2")}},
        {"taking the top-level item",
         [](TreeView& tree) { delete tree.takeTopLevelItem(0); }, {QStringLiteral("K2")}},
        {"taking a child", [](TreeView& tree) { delete tree.Node(QStringLiteral("K1"))->takeChild(0); },
         {QStringLiteral("K1"), QStringLiteral("K2")}},
        {"ClearNodes", [](TreeView& tree) { tree.ClearNodes(); }, {}},
        {"Qt's clear", [](TreeView& tree) { tree.clear(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TreeView tree;
        tree.AddNode(QStringLiteral("K1"), QStringLiteral("一"));
        tree.AddNode(QStringLiteral("K1a"), QStringLiteral("一甲"), {}, TreeView::Place::Child, QStringLiteral("K1"));
        tree.AddNode(QStringLiteral("K1a1"), QStringLiteral("子"), {}, TreeView::Place::Child, QStringLiteral("K1a"));
        tree.AddNode(QStringLiteral("K2"), QStringLiteral("二"));
        c.remove(tree);
        EXPECT_EQ(tree.Keys(), c.keysLeft);
        // A removed key can be added again without KeyNotUnique and KeyOf gives it back; a
        // remaining key must still find its item.
        for (const QString& key : {QStringLiteral("K1"), QStringLiteral("K1a"), QStringLiteral("K1a1"), QStringLiteral("K2")}) {
            const bool left = c.keysLeft.contains(key);
            EXPECT_EQ(tree.HasNode(key), left) << key.toStdString();
            if (left)
                EXPECT_EQ(tree.KeyOf(tree.Node(key)), key);
            else
                EXPECT_EQ(tree.KeyOf(tree.AddNode(key, QStringLiteral("again"))), key) << key.toStdString();
        }
    }
}

}  // namespace
