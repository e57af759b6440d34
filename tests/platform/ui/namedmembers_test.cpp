/*
 * Tests the lookup of controls by their classic name and control-array index, and the setting of
 * classic members and declared Qt properties by name. Each case builds a fresh Window, so a
 * setting made in one case never leaks into the next. A setter's result is checked together with
 * what it did to the widget, so a refused setting must also leave the widget as it was. The method
 * test checks that only a fixed set of method names can be called, whatever slots or invokables
 * the widget has.
 */
#include "platform/ui/namedmembers.h"

#include "platform/ui/controlarray.h"
#include "platform/ui/grid.h"
#include "tests/support/str.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using testsupport::Str;

// A window with one control of each kind the classic members reach.
struct Window {
    // Builds one control of each kind on a 600×400 form, with the label at (10, 10, 100, 20) so
    // that the twip cases below can predict its geometry exactly.
    Window()
    {
        form.setObjectName(QStringLiteral("frmProbe"));
        form.setGeometry(0, 0, 600, 400);
        label = new QLabel(QStringLiteral("old"), &form);
        label->setObjectName(QStringLiteral("lblName"));
        label->setGeometry(10, 10, 100, 20);
        button = new QPushButton(&form);
        button->setObjectName(QStringLiteral("cmdOk"));
        frame = new QGroupBox(&form);
        frame->setObjectName(QStringLiteral("fraBox"));
        box = new QLineEdit(frame);
        box->setObjectName(QStringLiteral("txtField3"));
        // Marks the box as element 3 of the array "txtField", so it can be found by the array name
        // and an index but not by its own object name "txtField3".
        ui::SetControlArrayElement(box, QStringLiteral("txtField"), 3);
        // The grid is 2×2, so column index 5 lies outside it and the ColWidth case for that column
        // must be refused.
        grid = new ui::Grid(ui::GridKind::Flex, &form);
        grid->setObjectName(QStringLiteral("grdList"));
        grid->SetRows(2);
        grid->SetCols(2);
        action = new QAction(&form);
        action->setObjectName(QStringLiteral("mnuExit"));
    }

    // The form owns every other control through Qt parenting and destroys them with itself, so the
    // pointer fields below are non-owning and never deleted here.
    QWidget form;
    QLabel* label = nullptr;
    QPushButton* button = nullptr;
    QGroupBox* frame = nullptr;
    QLineEdit* box = nullptr;
    ui::Grid* grid = nullptr;
    QAction* action = nullptr;
};

TEST(NamedMembers, controls_are_found_by_classic_name_and_array_index_in_any_case)
{
    Window w;
    // An array element is found only by its array name together with its index. The bare name, the
    // element's own object name and a wrong index all return nullptr. A plain control is found
    // only with index -1, never with 0. Names match in any case, and QAction children are found as
    // well as widgets.
    EXPECT_EQ(ui::FindNamedControl(&w.form, QStringLiteral("TXTFIELD"), 3), w.box);
    EXPECT_EQ(ui::FindNamedControl(&w.form, QStringLiteral("txtField"), -1), nullptr);
    EXPECT_EQ(ui::FindNamedControl(&w.form, QStringLiteral("txtField3"), -1), nullptr);
    EXPECT_EQ(ui::FindNamedControl(&w.form, QStringLiteral("txtField"), 2), nullptr);
    EXPECT_EQ(ui::FindNamedControl(&w.form, QStringLiteral("lblname"), -1), w.label);
    EXPECT_EQ(ui::FindNamedControl(&w.form, QStringLiteral("lblName"), 0), nullptr);
    EXPECT_EQ(ui::FindNamedControl(&w.form, QStringLiteral("MNUEXIT"), -1), w.action);
    EXPECT_EQ(Str(ui::ClassicControlName(w.box)), "txtField");
    EXPECT_EQ(ui::ControlArrayIndex(w.label), -1);
}

// One row of the property table: the object to set is chosen per Window, then the member name, any
// index arguments, the value, whether SetNamedProperty should report success, and a check run
// afterwards on the same Window.
struct PropertyCase {
    const char* name;
    std::function<QObject*(Window&)> target;
    const char* member;
    QStringList indexes;
    QVariant value;
    bool done;
    std::function<bool(Window&)> check;  // what the setting changed, or that nothing changed
};

TEST(NamedMembers, classic_members_and_declared_properties_take_their_values)
{
    // Each accessor picks its object from the Window made for the case, because every case builds
    // a new Window.
    auto form = [](Window& w) -> QObject* { return &w.form; };
    auto label = [](Window& w) -> QObject* { return w.label; };
    auto button = [](Window& w) -> QObject* { return w.button; };
    auto frame = [](Window& w) -> QObject* { return w.frame; };
    auto box = [](Window& w) -> QObject* { return w.box; };
    auto grid = [](Window& w) -> QObject* { return w.grid; };
    auto action = [](Window& w) -> QObject* { return w.action; };
    // A 24×12 pixmap, so the label case can confirm that the picture arrived by checking its size.
    QPixmap picture(24, 12);
    picture.fill(Qt::red);
    // Colours read as numbers with red in the low byte: 255 gives red, 16711680 (0xFF0000) gives
    // blue, and "&H00FF00" gives green. Geometry is given in twips at 15 per pixel: Left 300 moves
    // x from 10 to 20, and Width 3000 gives 200. Grid widths are stored unconverted, so 1200 reads
    // back as 1200. A refused value leaves the defaults in place, for example QLineEdit's
    // maxLength of 32767.
    const std::vector<PropertyCase> cases = {
        {"label colour from a number", label, "BackColor", {}, 255, true,
         [](Window& w) { return w.label->palette().color(QPalette::Window) == QColor(255, 0, 0) && w.label->autoFillBackground(); }},
        {"text colour from a text", box, "forecolor", {}, QStringLiteral("16711680"), true,
         [](Window& w) { return w.box->palette().color(QPalette::Text) == QColor(0, 0, 255); }},
        {"colour in hex", label, "ForeColor", {}, QStringLiteral("&H00FF00"), true,
         [](Window& w) { return w.label->palette().color(QPalette::WindowText) == QColor(0, 255, 0); }},
        {"colour that is no number", label, "BackColor", {}, QStringLiteral("red"), false,
         [](Window& w) { return !w.label->autoFillBackground(); }},
        {"label caption", label, "Caption", {}, QStringLiteral("新"), true, [](Window& w) { return w.label->text() == QStringLiteral("新"); }},
        {"button caption", button, "CAPTION", {}, QStringLiteral("确定"), true, [](Window& w) { return w.button->text() == QStringLiteral("确定"); }},
        {"frame caption", frame, "Caption", {}, QStringLiteral("框"), true, [](Window& w) { return w.frame->title() == QStringLiteral("框"); }},
        {"window caption", form, "Caption", {}, QStringLiteral("窗"), true, [](Window& w) { return w.form.windowTitle() == QStringLiteral("窗"); }},
        {"menu caption", action, "Caption", {}, QStringLiteral("退出"), true, [](Window& w) { return w.action->text() == QStringLiteral("退出"); }},
        {"no caption on a text box", box, "Caption", {}, QStringLiteral("x"), false, [](Window& w) { return w.box->windowTitle().isEmpty(); }},
        {"label picture", label, "Picture", {}, QVariant::fromValue(picture), true, [](Window& w) { return w.label->pixmap().size() == QSize(24, 12); }},
        {"button picture", button, "Picture", {}, QVariant::fromValue(picture), true, [](Window& w) { return !w.button->icon().isNull(); }},
        {"picture from a text", label, "Picture", {}, QStringLiteral("a.bmp"), false, [](Window& w) { return w.label->pixmap().isNull(); }},
        {"no picture on a text box", box, "Picture", {}, QVariant::fromValue(picture), false, [](Window&) { return true; }},
        {"hidden by a number", box, "Visible", {}, QStringLiteral("0"), true, [](Window& w) { return w.box->isHidden(); }},
        {"disabled by a word", button, "Enabled", {}, QStringLiteral("false"), true, [](Window& w) { return !w.button->isEnabled(); }},
        {"menu disabled", action, "Enabled", {}, QStringLiteral("0"), true, [](Window& w) { return !w.action->isEnabled(); }},
        {"truth it cannot read", button, "Enabled", {}, QStringLiteral("maybe"), false, [](Window& w) { return w.button->isEnabled(); }},
        {"font", label, "FontName", {}, QStringLiteral("Noto Sans CJK SC"), true,
         [](Window& w) { return w.label->font().family() == QStringLiteral("Noto Sans CJK SC"); }},
        {"font size", label, "FontSize", {}, QStringLiteral("14.5"), true, [](Window& w) { return w.label->font().pointSizeF() == 14.5; }},
        {"bold", label, "FontBold", {}, QStringLiteral("-1"), true, [](Window& w) { return w.label->font().bold(); }},
        {"left in twips", label, "Left", {}, QStringLiteral("300"), true, [](Window& w) { return w.label->geometry() == QRect(20, 10, 100, 20); }},
        {"top in twips", label, "Top", {}, 450, true, [](Window& w) { return w.label->geometry() == QRect(10, 30, 100, 20); }},
        {"width in twips", label, "Width", {}, QStringLiteral("3000"), true, [](Window& w) { return w.label->geometry() == QRect(10, 10, 200, 20); }},
        {"height in twips", label, "height", {}, QStringLiteral("600"), true, [](Window& w) { return w.label->geometry() == QRect(10, 10, 100, 40); }},
        {"negative width", label, "Width", {}, QStringLiteral("-15"), false, [](Window& w) { return w.label->width() == 100; }},
        {"column width", grid, "ColWidth", {QStringLiteral("1")}, QStringLiteral("1200"), true, [](Window& w) { return w.grid->ColWidth(1) == 1200; }},
        {"row height", grid, "RowHeight", {QStringLiteral("0")}, 600, true, [](Window& w) { return w.grid->RowHeight(0) == 600; }},
        {"column beyond the grid", grid, "ColWidth", {QStringLiteral("5")}, 1200, false, [](Window&) { return true; }},
        {"column width without index", grid, "ColWidth", {}, 1200, false, [](Window&) { return true; }},
        {"column width on a label", label, "ColWidth", {QStringLiteral("0")}, 1200, false, [](Window&) { return true; }},
        {"grid colour", grid, "BackColorSel", {}, QStringLiteral("65280"), true, [](Window& w) { return w.grid->BackColorSel() == 65280; }},
        {"grid lines", grid, "gridcolor", {}, 255, true, [](Window& w) { return w.grid->GridColor() == 255; }},
        {"grid colour on a label", label, "GridColor", {}, 255, false, [](Window&) { return true; }},
        {"index on a plain member", label, "Caption", {QStringLiteral("1")}, QStringLiteral("x"), false,
         [](Window& w) { return w.label->text() == QStringLiteral("old"); }},
        {"declared property in other case", label, "TOOLTIP", {}, QStringLiteral("提示"), true,
         [](Window& w) { return w.label->toolTip() == QStringLiteral("提示"); }},
        {"declared number", box, "maxLength", {}, QStringLiteral("12"), true, [](Window& w) { return w.box->maxLength() == 12; }},
        {"declared number from no number", box, "maxLength", {}, QStringLiteral("many"), false, [](Window& w) { return w.box->maxLength() == 32767; }},
        {"declared truth", box, "readOnly", {}, QStringLiteral("True"), true, [](Window& w) { return w.box->isReadOnly(); }},
        {"declared enumeration by key", box, "echoMode", {}, QStringLiteral("Password"), true,
         [](Window& w) { return w.box->echoMode() == QLineEdit::Password; }},
        {"read-only property", label, "hasSelectedText", {}, QStringLiteral("True"), false, [](Window&) { return true; }},
        {"member it lacks", label, "Tone", {}, QStringLiteral("x"), false, [](Window&) { return true; }},
        {"the array mark is no member", box, "_vorlex_array_index", {}, 0, false,
         [](Window& w) { return ui::ControlArrayIndex(w.box) == 3; }},
    };
    // SCOPED_TRACE adds the case name to any failure. The done flag and the check are asserted
    // separately, so a setter that reports failure but still changes the widget is caught.
    for (const PropertyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        EXPECT_EQ(ui::SetNamedProperty(c.target(w), QString::fromLatin1(c.member), c.indexes, c.value), c.done);
        EXPECT_TRUE(c.check(w));
    }
}

TEST(NamedMembers, only_the_listed_methods_answer)
{
    Window w;
    // Shows the form, so that the methods that need a shown window are tried on a visible one.
    w.form.show();
    // Move takes left then top in twips, so 150 and 300 become 10 and 20 pixels. It is refused
    // with no arguments or with a non-numeric one.
    EXPECT_TRUE(ui::CallNamedMethod(w.label, QStringLiteral("move"), {QStringLiteral("150"), QStringLiteral("300")}));
    EXPECT_EQ(w.label->geometry(), QRect(10, 20, 100, 20));
    EXPECT_FALSE(ui::CallNamedMethod(w.label, QStringLiteral("Move"), {}));
    EXPECT_FALSE(ui::CallNamedMethod(w.label, QStringLiteral("Move"), {QStringLiteral("x")}));
    // Refresh takes no arguments, so passing one is refused.
    EXPECT_TRUE(ui::CallNamedMethod(w.label, QStringLiteral("Refresh"), {}));
    EXPECT_FALSE(ui::CallNamedMethod(w.label, QStringLiteral("Refresh"), {QStringLiteral("1")}));
    // ZOrder with no argument puts the label last among the form's children, on top of the others.
    // With 1 it puts the label first, behind the others. Any other value, such as 2, is refused.
    EXPECT_TRUE(ui::CallNamedMethod(w.label, QStringLiteral("ZOrder"), {}));
    EXPECT_EQ(w.form.children().back(), w.label);
    EXPECT_TRUE(ui::CallNamedMethod(w.label, QStringLiteral("ZORDER"), {QStringLiteral("1")}));
    EXPECT_EQ(w.form.children().front(), w.label);
    EXPECT_FALSE(ui::CallNamedMethod(w.label, QStringLiteral("ZOrder"), {QStringLiteral("2")}));
    w.button->setEnabled(false);
    // SetFocus on a disabled control reports failure.
    EXPECT_FALSE(ui::CallNamedMethod(w.button, QStringLiteral("SetFocus"), {}));
    // Slots and invokables of the window are not reachable.
    for (const char* name : {"close", "hide", "deleteLater", "showMinimized", "clear", "setText"})
        EXPECT_FALSE(ui::CallNamedMethod(w.box, QString::fromLatin1(name), {QStringLiteral("x")})) << name;
    // close is refused on the form as well, and the form stays visible, which shows that the call
    // did nothing.
    EXPECT_FALSE(ui::CallNamedMethod(&w.form, QStringLiteral("close"), {}));
    EXPECT_TRUE(w.form.isVisible());
    // Refresh is a method of widgets, so on a QAction it is refused.
    EXPECT_FALSE(ui::CallNamedMethod(w.action, QStringLiteral("Refresh"), {}));
}

}  // namespace
