/*
 * Drives a TabStrip inside a plain window through its key and position calls, mouse clicks, key
 * presses and code, checking the error numbers it raises and when its Click and KeyDown signals
 * come. The fixture fills the strip with the seven tabs of kTabs and records, for every Click, the
 * key selected at that moment, so a test sees both that one Click came and that the selection had
 * already changed. Positions given to the strip count from one while the wrapped QTabBar counts
 * from zero, so helpers that reach the bar subtract one. Tests that press keys or need focus first
 * show and activate the window.
 */
#include "platform/ui/controlerrors.h"
#include "platform/ui/tabstrip.h"
#include "tests/support/runtimeerrors.h"

#include <QApplication>
#include <QSignalSpy>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using testsupport::RaisedErrorNumber;
using ui::TabStrip;

// The first tabs of the reader information window, in their order.
struct TabDefinition {
    const char* key;
    const char16_t* caption;
};

// Seven tabs; the tests reach LendInfo as position 6 and Rule as position 3, so the order here
// fixes those numbers.
const TabDefinition kTabs[] = {
    {"BaseAuth", u"基本权限"}, {"PartInfo", u"详细信息"}, {"Rule", u"适应规则"},        {"CertLost", u"证件挂失"},
    {"CertInfo", u"办证情况"}, {"LendInfo", u"书刊借阅"}, {"LendHistoryInfo", u"借阅历史"},
};
// Position of LendInfo in kTabs counted from one, the way the strip numbers its tabs.
constexpr int kLendInfo = 6;

void addTabs(TabStrip& strip)
{
    // Added in array order, so the first entry becomes position 1; keys go in as Latin-1 text and
    // captions from UTF-16.
    for (const TabDefinition& tab : kTabs)
        strip.Add(QString::fromLatin1(tab.key), QString::fromUtf16(tab.caption));
}

class TabStripTest : public ::testing::Test {
protected:
    TabStripTest()
    {
        window.resize(760, 320);
        strip = new TabStrip(&window);
        // The strip sits at (10, 8) and is 740 by 300; the client-area test moves and resizes it
        // from exactly these numbers.
        strip->setGeometry(10, 8, 740, 300);
        addTabs(*strip);
        // Every Click, with the tab selected when it came.
        QObject::connect(strip, &TabStrip::Click, [this] { clicks << strip->SelectedKey(); });
    }

    bool showActive()
    {
        window.show();
        window.activateWindow();
        // Mouse and key events need an active window; callers ASSERT on this, so a window that
        // never activates stops the test at once.
        return QTest::qWaitForWindowActive(&window);
    }

    QTabBar& bar() const { return *strip->TabBarWidget(); }

    // The strip's position 1 is the bar's tab 0, hence index - 1; the click lands in the centre of
    // that tab's rectangle.
    void clickTab(int index) { QTest::mouseClick(&bar(), Qt::LeftButton, {}, bar().tabRect(index - 1).center()); }

    QWidget window;
    TabStrip* strip = nullptr;
    QStringList clicks;
};

TEST_F(TabStripTest, tabs_are_numbered_from_one_and_found_by_their_keys)
{
    EXPECT_EQ(strip->Count(), 7);
    EXPECT_EQ(strip->Index("LendInfo"), kLendInfo);
    EXPECT_EQ(strip->Key(kLendInfo), "LendInfo");
    EXPECT_EQ(strip->Caption(kLendInfo), QString::fromUtf16(u"书刊借阅"));
    // The bar shows the caption, not the key, at an index one lower than the strip's.
    EXPECT_EQ(bar().tabText(kLendInfo - 1), QString::fromUtf16(u"书刊借阅")) << "the worker reads the caption";
    EXPECT_TRUE(strip->HasKey("Rule"));
    EXPECT_FALSE(strip->HasKey("rule")) << "keys are compared with their case";
    EXPECT_FALSE(strip->HasKey(""));

    // Position 3 is Rule; giving it a new caption leaves its key unchanged.
    strip->SetCaption(3, QString::fromUtf16(u"适用规则"));
    EXPECT_EQ(strip->Caption(3), QString::fromUtf16(u"适用规则"));

    struct Case {
        const char* name;
        std::function<void()> call;
        int error;
    } const cases[] = {
        {"a key no tab carries", [&] { strip->Index("lendinfo"); }, ui::controlErr::ElementNotFound},
        {"the empty key", [&] { strip->Index(""); }, ui::controlErr::InvalidKey},
        {"a key already taken", [&] { strip->Add("Rule", "x"); }, ui::controlErr::KeyNotUnique},
        {"position 0", [&] { strip->Key(0); }, ui::controlErr::IndexOutOfBounds},
        {"past the last tab", [&] { strip->Caption(8); }, ui::controlErr::IndexOutOfBounds},
        {"selecting past the last tab", [&] { strip->Select(8); }, ui::controlErr::IndexOutOfBounds},
        {"selecting an unknown key", [&] { strip->Select("Credit"); }, ui::controlErr::ElementNotFound},
    };
    // RaisedErrorNumber runs the call and yields the number it raised, so comparing with an
    // optional also fails when nothing was raised.
    for (const Case& c : cases)
        EXPECT_EQ(RaisedErrorNumber(c.call), std::optional<int>(c.error)) << c.name;
    // The refused Add of Rule must not have appended a tab before raising.
    EXPECT_EQ(strip->Count(), 7) << "the refused key added no tab";
    EXPECT_TRUE(clicks.isEmpty());

    // A tab without a key is reached by its position only.
    EXPECT_EQ(strip->Add({}, "plain"), 8);
    // A keyless tab reports the empty key, which HasKey and Index refuse, so only its position
    // reaches it.
    EXPECT_EQ(strip->Key(8), "");
}

TEST_F(TabStripTest, a_click_comes_for_every_selection_by_mouse_keys_or_code_also_of_the_selected_tab)
{
    ASSERT_TRUE(showActive());
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* selectedAfter;
    } const cases[] = {
        {"mouse on the selected tab", [&] { clickTab(kLendInfo); }, "LendInfo"},
        {"mouse on another tab", [&] { clickTab(2); }, "PartInfo"},
        {"Space on the selected tab", [&] { QTest::keyClick(&bar(), Qt::Key_Space); }, "LendInfo"},
        {"arrow to the next tab", [&] { QTest::keyClick(&bar(), Qt::Key_Right); }, "LendHistoryInfo"},
        {"access key of the selected tab",
         [&] {
             // The & makes L the access key, so Alt+L reaches the tab that is already selected.
             strip->SetCaption(kLendInfo, QString::fromUtf16(u"书刊借阅(&L)"));
             QTest::keyClick(&bar(), Qt::Key_L, Qt::AltModifier);
         },
         "LendInfo"},
        {"access key of another tab",
         [&] {
             strip->SetCaption(3, QString::fromUtf16(u"适应规则(&R)"));
             QTest::keyClick(&bar(), Qt::Key_R, Qt::AltModifier);
         },
         "Rule"},
        {"code, the selected tab", [&] { EXPECT_TRUE(strip->Select(kLendInfo)); }, "LendInfo"},
        {"code, the selected tab by its key", [&] { EXPECT_TRUE(strip->Select("LendInfo")); }, "LendInfo"},
        {"code, another tab", [&] { EXPECT_TRUE(strip->Select("Rule")); }, "Rule"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from LendInfo selected and the bar focused; this Select may itself
        // raise a Click, which is why the record is cleared only afterwards.
        strip->Select(kLendInfo);
        bar().setFocus();
        clicks.clear();
        c.act();
        // Exactly one Click, and its handler already saw the new key; the LendInfo cases show that
        // choosing the current tab again still raises Click.
        EXPECT_EQ(clicks, QStringList{c.selectedAfter}) << "one Click, with the tab already selected";
        EXPECT_EQ(strip->SelectedKey(), c.selectedAfter);
        EXPECT_EQ(strip->SelectedIndex(), strip->Index(c.selectedAfter));
    }
}

TEST_F(TabStripTest, a_disabled_tab_is_selected_neither_by_the_worker_nor_by_code)
{
    ASSERT_TRUE(showActive());
    strip->Select(2);
    // Tab 3 lies between the selected tab 2 and tab 4, so both the click on it and the arrow past
    // it are tested.
    strip->SetTabEnabled(3, false);
    EXPECT_FALSE(strip->TabEnabled(3));
    EXPECT_TRUE(strip->TabEnabled(2));
    clicks.clear();

    clickTab(3);
    EXPECT_FALSE(strip->Select(3));
    EXPECT_FALSE(strip->Select("Rule"));
    EXPECT_TRUE(clicks.isEmpty());
    EXPECT_EQ(strip->SelectedIndex(), 2);

    bar().setFocus();
    QTest::keyClick(&bar(), Qt::Key_Right);
    // Right from position 2 skips the disabled position 3 and lands on CertLost at 4.
    EXPECT_EQ(clicks, QStringList{"CertLost"}) << "the arrow passes over the disabled tab";

    strip->SetTabEnabled(3, true);
    clickTab(3);
    EXPECT_EQ(strip->SelectedKey(), "Rule") << "enabled again, it can be chosen";
}

TEST_F(TabStripTest, the_selections_the_strip_makes_by_itself_raise_no_click)
{
    // A strip without a parent that is never shown; the spy counts Clicks from before any tab
    // exists.
    TabStrip fresh;
    QSignalSpy freshClicks(&fresh, &TabStrip::Click);
    // With no tabs the selected position is 0 and the key empty.
    EXPECT_EQ(fresh.SelectedIndex(), 0);
    EXPECT_EQ(fresh.SelectedKey(), "");
    addTabs(fresh);
    EXPECT_EQ(fresh.SelectedIndex(), 1) << "the first tab added is the selected one";

    // Selecting from code may raise a Click, so the spy is cleared before the strip's own changes
    // are counted.
    fresh.Select(4);
    freshClicks.clear();
    // Disabling the selected tab makes the strip move the selection by itself.
    fresh.SetTabEnabled(4, false);
    EXPECT_NE(fresh.SelectedIndex(), 4) << "a disabled tab does not stay selected";
    fresh.Remove(fresh.SelectedIndex());
    EXPECT_EQ(fresh.Count(), 6);
    // LendInfo was at 6; it moves to 5 because the removed tab, the one the selection had moved
    // to, lay before it.
    EXPECT_EQ(fresh.Index("LendInfo"), 5) << "the tabs after it moved up";
    fresh.Clear();
    EXPECT_EQ(fresh.Count(), 0);
    EXPECT_EQ(fresh.SelectedIndex(), 0);
    EXPECT_EQ(fresh.SelectedKey(), "");
    EXPECT_EQ(freshClicks.count(), 0);

    fresh.Add("Suggest", QString::fromUtf16(u"荐购历史"));
    // Adding to the emptied strip selects the new tab, again with no Click.
    EXPECT_EQ(fresh.SelectedKey(), "Suggest");
    EXPECT_EQ(freshClicks.count(), 0);
}

TEST_F(TabStripTest, keys_on_the_strip_arrive_as_key_down_and_a_handler_may_swallow_them)
{
    ASSERT_TRUE(showActive());
    strip->Select("LendHistoryInfo");
    bar().setFocus();
    std::vector<std::pair<int, int>> keys;
    bool swallow = false;
    // KeyDown passes a pointer to the key code; a handler that sets it to 0 keeps the strip from
    // acting on the key.
    QObject::connect(strip, &TabStrip::KeyDown, [&](int* keyCode, int shift) {
        keys.emplace_back(*keyCode, shift);
        if (swallow)
            *keyCode = 0;
    });
    QTest::keyClick(&bar(), Qt::Key_Insert);
    // The pairs are the key code and shift state as the signal passes them: Insert as 45, Shift as
    // 16, with shift 1 while Shift is held.
    QTest::keyClick(&bar(), Qt::Key_Insert, Qt::ShiftModifier);
    // The Shift key comes down first, as a key of its own.
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{45, 0}, {16, 1}, {45, 1}}));

    clicks.clear();
    swallow = true;
    // From LendHistoryInfo, Left and Space would each select and raise Click if they were not
    // swallowed.
    QTest::keyClick(&bar(), Qt::Key_Left);
    QTest::keyClick(&bar(), Qt::Key_Space);
    EXPECT_TRUE(clicks.isEmpty()) << "swallowed keys select nothing";
    EXPECT_EQ(strip->SelectedKey(), "LendHistoryInfo");
}

TEST_F(TabStripTest, the_client_area_lies_inside_the_strip_below_its_tabs_in_the_parents_coordinates)
{
    window.show();
    const QRect client = strip->ClientRect();
    EXPECT_EQ(client, QRect(strip->ClientLeft(), strip->ClientTop(), strip->ClientWidth(), strip->ClientHeight()));
    EXPECT_TRUE(strip->geometry().contains(client));
    // The style may let the tab bar's base overlap the pane below, so the client top may rise by
    // that many pixels.
    const int overlap = strip->style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, strip);
    // bottom() + 1 is the first row under the bar in the strip's coordinates; adding y() brings it
    // into the parent's.
    EXPECT_GE(strip->ClientTop(), strip->y() + bar().geometry().bottom() + 1 - overlap) << "below the tabs";
    EXPECT_GT(strip->ClientHeight(), 200);
    EXPECT_GT(strip->ClientWidth(), 700);

    strip->move(40, 30);
    // The strip went from (10, 8) to (40, 30), so the client rectangle, kept in the parent's
    // coordinates, shifts by (30, 22).
    EXPECT_EQ(strip->ClientRect(), client.translated(30, 22)) << "it moves with the strip";
    strip->resize(600, 260);
    // Shrinking from 740 by 300 to 600 by 260 keeps the top-left and pulls the bottom-right in by
    // (140, 40).
    EXPECT_EQ(strip->ClientRect().bottomRight(), client.translated(30, 22).bottomRight() - QPoint(140, 40));
}

TEST_F(TabStripTest, a_click_on_a_tab_gives_the_strip_the_focus_so_that_its_keys_arrive_at_once)
{
    // A box beside the strip holds the focus first, as the query box of the
    // information windows does.
    auto* other = new QWidget(&window);
    // StrongFocus lets the box take the focus from setFocus and hold it until the tab click.
    other->setFocusPolicy(Qt::StrongFocus);
    // Placed below the strip, which ends at y 308, so no tab click can land on it.
    other->setGeometry(10, 310, 100, 8);
    ASSERT_TRUE(showActive());
    int lastKey = 0;
    QObject::connect(strip, &TabStrip::KeyDown, [&lastKey](int* keyCode, int) { lastKey = *keyCode; });
    // The last tab twice, so the second click hits a tab already selected, then a tab further
    // left.
    for (const int tab : {kLendInfo + 1, kLendInfo + 1, 2}) {
        SCOPED_TRACE(tab);
        other->setFocus();
        ASSERT_TRUE(other->hasFocus());
        clickTab(tab);
        EXPECT_TRUE(strip->hasFocus()) << "the click left the focus where it was";
        // The key goes where the focus is, as the keyboard's does.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        lastKey = 0;
        // Sending to the focus widget rather than the bar shows that the focus really moved to the
        // strip.
        QTest::keyClick(focus, Qt::Key_Insert);
        EXPECT_EQ(lastKey, 45) << "Insert did not reach the strip";
    }
}

}  // namespace
