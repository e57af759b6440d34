/*
 * Checks the registry of windows by name. A factory registered under a name makes its window on
 * the first load. Later loads and FindLoadedForm hand back that same window until it is deleted. A
 * name with no factory loads nothing.
 */
#include "platform/ui/forms.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace {

TEST(FormsByName, a_registered_window_is_made_once_and_found_by_its_name_while_it_lives)
{
    int made = 0;
    QWidget owner;
    ui::RegisterFormFactory(QStringLiteral("frmSample"), [&](QWidget* parent) {
        ++made;
        auto* window = new QWidget(parent);
        // Registering the window it makes is what lets FindLoadedForm and a second load find it by
        // name.
        ui::RegisterForm(window);
        return window;
    });
    EXPECT_TRUE(ui::HasFormFactory(QStringLiteral("frmSample")));
    EXPECT_EQ(ui::FindLoadedForm(QStringLiteral("frmSample")), nullptr);

    QPointer<QWidget> first = ui::LoadFormByName(QStringLiteral("frmSample"), &owner);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->objectName(), QStringLiteral("frmSample"));
    EXPECT_EQ(first->parentWidget(), &owner);
    EXPECT_EQ(ui::LoadFormByName(QStringLiteral("frmSample"), &owner), first.data()) << "a loaded window is not made twice";
    EXPECT_EQ(made, 1);

    // Once deleted, the window is no longer found, so the next load calls the factory again and
    // made reaches 2.
    delete first.data();
    EXPECT_EQ(ui::FindLoadedForm(QStringLiteral("frmSample")), nullptr);
    QPointer<QWidget> second = ui::LoadFormByName(QStringLiteral("frmSample"), &owner);
    EXPECT_EQ(made, 2);
    delete second.data();
}

TEST(FormsByName, a_window_nobody_registered_is_not_made)
{
    EXPECT_FALSE(ui::HasFormFactory(QStringLiteral("frmNotYetBuilt")));
    EXPECT_EQ(ui::LoadFormByName(QStringLiteral("frmNotYetBuilt"), nullptr), nullptr);
}

}  // namespace
