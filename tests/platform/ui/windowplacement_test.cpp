/*
 * Checks PlaceForShowing on dialogs before they are shown, against the primary screen's available
 * area. A window set maximised takes that area and keeps its maximised state; a window of zero
 * width gets a positive size within the screen, at least its layout's minimum hint when it has a
 * layout; a window that already has a size keeps it, and so does a maximised one whose geometry
 * was changed after its first placing. A child widget is not touched.
 */
#include "platform/ui/windowplacement.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

QRect workingArea()
{
    // Available geometry leaves out the screen's reserved areas, so it is what a maximised window
    // is expected to fill.
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// A window whose controls are placed by hand, as the print preview's are:
// its layout asks for nothing.
void placeByHand(QDialog& window)
{
    auto* label = new QLabel(QStringLiteral("委托申请清单"), &window);
    label->move(10, 10);
}

TEST(PlaceForShowing, a_window_maximised_before_its_first_show_takes_the_working_area_and_stays_maximised)
{
    QDialog window;
    placeByHand(window);
    window.setWindowState(Qt::WindowMaximized);
    ui::PlaceForShowing(window);
    EXPECT_EQ(window.geometry(), workingArea());
    EXPECT_TRUE(window.windowState().testFlag(Qt::WindowMaximized));
}

TEST(PlaceForShowing, a_window_of_no_width_takes_its_layouts_size_or_a_usable_one_within_the_screen)
{
    struct Case {
        const char* name;
        bool withLayout;
    };
    for (const Case& c : {Case{"laid out", true}, Case{"placed by hand", false}}) {
        SCOPED_TRACE(c.name);
        QDialog window;
        if (c.withLayout) {
            auto* layout = new QVBoxLayout(&window);
            layout->addWidget(new QLabel(QStringLiteral("到书通知：读者证号与姓名")));
        } else {
            placeByHand(window);
        }
        // Width 0 with a nonzero height still counts as a window without a size.
        window.resize(0, 20);
        ui::PlaceForShowing(window);
        EXPECT_GT(window.width(), 0);
        EXPECT_GT(window.height(), 0);
        EXPECT_LE(window.width(), workingArea().width());
        EXPECT_LE(window.height(), workingArea().height());
        if (c.withLayout) {
            EXPECT_GE(window.width(), window.minimumSizeHint().width());
        }
    }
}

TEST(PlaceForShowing, a_window_with_a_size_of_its_own_keeps_it_and_a_later_show_keeps_what_became_of_a_maximised_one)
{
    QDialog sized;
    sized.resize(300, 200);
    ui::PlaceForShowing(sized);
    EXPECT_EQ(sized.size(), QSize(300, 200));

    QDialog maximised;
    maximised.setWindowState(Qt::WindowMaximized);
    ui::PlaceForShowing(maximised);
    // The geometry set after the first placing must survive the second call even though the state
    // says maximised again.
    maximised.setGeometry(50, 60, 400, 300);  // as a window manager or the worker left it
    maximised.setWindowState(Qt::WindowMaximized);
    ui::PlaceForShowing(maximised);
    EXPECT_EQ(maximised.geometry(), QRect(50, 60, 400, 300));
}

TEST(PlaceForShowing, a_child_widget_is_left_alone)
{
    QDialog window;
    auto* child = new QLabel(&window);
    child->resize(0, 0);
    // A zero-size child keeps its size, since only windows are placed.
    ui::PlaceForShowing(*child);
    EXPECT_EQ(child->size(), QSize(0, 0));
}

}  // namespace
