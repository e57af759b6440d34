/*
 * Tests pages::Of, which reaches a widget through one of the page interfaces it declares with
 * Q_INTERFACES. When the widget lacks the interface, or is null, Of raises runtime error 438; its
 * text names the widget's object name, or Nothing for null, followed by the interface's id.
 */
#include "core/pages.h"

#include "platform/runtime/runtimeerror.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A widget that declares only the Desk interface and records the key it is asked to show.
class PagedDesk : public QWidget, public pages::Desk {
    Q_OBJECT
    Q_INTERFACES(pages::Desk)

public:
    void ShowPage(const QString& key) override { shown = key; }
    QString shown;
};

TEST(Pages, a_window_with_the_interface_is_reached_through_it)
{
    PagedDesk desk;
    pages::Of<pages::Desk>(&desk).ShowPage(QStringLiteral("ApplyList"));
    EXPECT_EQ(desk.shown.toStdString(), "ApplyList");
}

TEST(Pages, a_window_without_it_raises_438_naming_the_window_and_the_interface)
{
    QWidget plain;
    plain.setObjectName(QStringLiteral("frmFind"));
    PagedDesk desk;
    desk.setObjectName(QStringLiteral("frmConsign"));
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* description;
    } const cases[] = {
        {"no interface at all", [&] { pages::Of<pages::Desk>(&plain); },
         "Object doesn't support this property or method (frmFind: vorlex.circ.pages.Desk)"},
        {"another interface", [&] { pages::Of<pages::Initialize>(&desk); },
         "Object doesn't support this property or method (frmConsign: vorlex.circ.pages.Initialize)"},
        {"no window", [] { pages::Of<pages::Refresh>(nullptr); },
         "Object doesn't support this property or method (Nothing: vorlex.circ.pages.Refresh)"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Reached only when the call returned without raising.
            ADD_FAILURE() << c.name << ": no error raised";
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.number(), 438) << c.name;
            EXPECT_EQ(error.description().toStdString(), c.description) << c.name;
        }
    }
}

}  // namespace

#include "pages_test.moc"
