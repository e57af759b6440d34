#include "shell/frmFindText.h"

#include "core/pages.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/scriptedmessages.h"
#include "shell/shelldialogs.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/windowtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

using ui::Grid;
using ui::GridKind;

using testsupport::Str;

// The cells of a grid as its kind addresses them: a flexible grid from row
// and column 0 with the fixed ones first; a spreadsheet with its column
// headers in row 0 and its row headers in column 0.
using Cells = std::vector<QStringList>;

Grid* MakeGrid(GridKind kind, QWidget* parent, const QString& name, const Cells& cells)
{
    auto* grid = new Grid(kind, parent);
    grid->setObjectName(name);
    const int rows = static_cast<int>(cells.size());
    const int cols = static_cast<int>(cells.front().size());
    if (kind == GridKind::Flex) {
        grid->SetCols(cols);
        grid->SetRows(rows);
        grid->SetFixedRows(1);
        grid->SetFixedCols(0);
    } else {
        grid->SetMaxRows(rows - 1);
        grid->SetMaxCols(cols - 1);
    }
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            if (!cells[static_cast<std::size_t>(row)][col].isEmpty())
                grid->SetTextMatrix(row, col, cells[static_cast<std::size_t>(row)][col]);
        }
    }
    return grid;
}

// A plain window of the program, in the forms registry.
QWidget* MakeWindow(const QString& name, QWidget* parent = nullptr, ui::FormKind kind = ui::FormKind::Owned)
{
    auto* window = new QWidget(parent, parent && kind == ui::FormKind::Owned ? Qt::Window : Qt::WindowFlags());
    window->setObjectName(name);
    ui::RegisterForm(window, kind);
    return window;
}

frmFindText* LoadedTool()
{
    for (const ui::LoadedForm& form : ui::LoadedForms()) {
        if (auto* tool = qobject_cast<frmFindText*>(form.window.data()))
            return tool;
    }
    return nullptr;
}

class FindText : public testsupport::WindowTest {
protected:

    // The tool opened by the main window's command, with that owner.
    frmFindText* Open(QWidget* owner)
    {
        ShowFindText(owner);
        frmFindText* tool = LoadedTool();
        EXPECT_NE(tool, nullptr);
        // The tool takes the focus before the worker types: no activation
        // left over arrives in the middle of a search.
        if (tool) {
            EXPECT_TRUE(becameActive(tool));
        }
        return tool;
    }

    template <typename Control>
    Control* control(const char* name) const
    {
        frmFindText* tool = LoadedTool();
        auto* found = tool ? tool->findChild<Control*>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void type(const QString& keys) const
    {
        QLineEdit* edit = control<QComboBox>("cmbValue")->lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, keys);
    }

    void click(const char* name) const
    {
        QAbstractButton* button = control<QAbstractButton>(name);
        const bool indicator = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
        const int middle = button->height() / 2;
        QTest::mouseClick(button, Qt::LeftButton, {}, indicator ? QPoint(middle, middle) : button->rect().center());
    }

    bool enabled(const char* name) const { return control<QWidget>(name)->isEnabled(); }

    QStringList recentTexts() const
    {
        QStringList texts;
        auto* box = control<QComboBox>("cmbValue");
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }

    // One click on 查找下一个 and what the worker saw: the box shown, else
    // the cell the tool selected, as "grid row,col". Before the click every
    // grid is parked on its corner, which no case holds text in, so the grid
    // whose cell moved is the one with the hit.
    QString next(const std::vector<Grid*>& grids)
    {
        for (Grid* grid : grids)
            grid->Select(0, 0);
        const std::size_t shown = m_messages.messages().size();
        click("cmdFind");
        if (m_messages.messages().size() > shown)
            return m_messages.messages().back().text;
        QStringList hits;
        for (Grid* grid : grids) {
            if (grid->Row() != 0 || grid->Col() != 0)
                hits << QStringLiteral("%1 %2,%3").arg(grid->objectName()).arg(grid->Row()).arg(grid->Col());
        }
        return hits.join(QStringLiteral("; "));
    }

    // Clicks once per step; a step ending in "！" is the end-of-pass box,
    // answered with OK.
    void expectSteps(const std::vector<Grid*>& grids, const QStringList& steps)
    {
        for (qsizetype i = 0; i < steps.size(); ++i) {
            if (steps[i].endsWith(QStringLiteral("！")))
                m_messages.queueAnswer(ui::MessageAnswer::Ok, {.text = steps[i]});
            EXPECT_EQ(Str(next(grids)), Str(steps[i])) << "click " << i + 1;
        }
    }

    // Waits until the window is the program's active window. Not
    // qWaitForWindowActive: to Qt an owner counts as active while a window it
    // owns is, so that would not wait for the frame while the tool is active.
    static bool becameActive(QWidget* window)
    {
        return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
    }

    // The worker goes from the tool to another window of the program.
    static void activate(QWidget* window)
    {
        window->activateWindow();
        ASSERT_TRUE(becameActive(window));
    }

    // The suite's own name for the base's script.
    ui::ScriptedMessages& m_messages = messages;
};

// ---------------------------------------------------------------------------
// One grid: visiting order, matching, hidden cells

struct OrderCase {
    const char* name;
    GridKind kind;
    bool backward;
    QStringList steps;
};

void PrintTo(const OrderCase& c, std::ostream* os)
{
    *os << c.name;
}

class FindTextOrder : public FindText, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(FindTextOrder, three_hits_then_the_end_of_the_pass_then_the_first_again)
{
    const OrderCase& c = GetParam();
    // The same three cells in both kinds; "AB" is found with case off.
    const Cells flex = {{"h0", "h1", "h2"}, {"", "", "xaby"}, {"AB", "", ""}, {"", "cab", ""}};
    const Cells spread = {{"", "H1", "H2", "H3"}, {"", "", "", "xaby"}, {"", "AB", "", ""}, {"", "", "cab", ""}};
    QWidget* window = MakeWindow(QStringLiteral("frmList"));
    Grid* grid = MakeGrid(c.kind, window, QStringLiteral("g"), c.kind == GridKind::Flex ? flex : spread);
    window->show();
    grid->setFocus();
    Open(window);
    type(QStringLiteral("ab"));
    if (c.backward)
        click("optWay0");

    expectSteps({grid}, c.steps);
    // The flexible grid is asked to edit its hit; the worker stays in the tool.
    EXPECT_EQ(grid->Editing(), c.kind == GridKind::Flex);
    EXPECT_TRUE(LoadedTool()->isAncestorOf(QApplication::focusWidget()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindTextOrder,
    ::testing::Values(
        OrderCase{"flex_forward", GridKind::Flex, false,
                  {"g 1,2", "g 2,0", "g 3,1", "已搜索指定区域！", "g 1,2"}},
        OrderCase{"flex_backward", GridKind::Flex, true,
                  {"g 3,1", "g 2,0", "g 1,2", "已搜索指定区域！", "g 3,1"}},
        OrderCase{"spread_forward", GridKind::Spread, false,
                  {"g 1,3", "g 2,1", "g 3,2", "已搜索指定区域！", "g 1,3"}},
        OrderCase{"spread_backward", GridKind::Spread, true,
                  {"g 3,2", "g 2,1", "g 1,3", "已搜索指定区域！", "g 3,2"}}),
    [](const ::testing::TestParamInfo<OrderCase>& c) { return std::string(c.param.name); });

TEST_F(FindText, a_text_in_no_cell_says_so_with_an_exclamation_each_pass)
{
    QWidget* window = MakeWindow(QStringLiteral("frmList"));
    Grid* grid = MakeGrid(GridKind::Flex, window, QStringLiteral("g"), {{"h0", "h1"}, {"ab", "cd"}});
    window->show();
    grid->setFocus();
    Open(window);
    type(QStringLiteral("zz"));

    expectSteps({grid}, {"未找到搜索文本！", "未找到搜索文本！"});

    ASSERT_EQ(m_messages.messages().size(), 2U);
    const ui::MessageRequest& box = m_messages.messages().front();
    EXPECT_EQ(Str(box.title), "提示");
    EXPECT_EQ(box.icon, ui::MessageIcon::Warning);
    EXPECT_EQ(box.buttons, ui::MessageButtons::Ok);
}

struct MatchCase {
    const char* name;
    const char* typed;
    bool whole;
    bool caseSensitive;
    const char* step;
};

void PrintTo(const MatchCase& c, std::ostream* os)
{
    *os << c.name;
}

class FindTextMatch : public FindText, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(FindTextMatch, whole_cell_and_case_options_and_blanks)
{
    const MatchCase& c = GetParam();
    QWidget* window = MakeWindow(QStringLiteral("frmList"));
    Grid* grid = MakeGrid(GridKind::Flex, window, QStringLiteral("g"),
                          {{"", "", "", ""}, {"abc", "AB", "ab ", "ab"}});
    window->show();
    grid->setFocus();
    Open(window);
    type(QString::fromLatin1(c.typed));
    if (c.whole)
        click("chkWhole");
    if (c.caseSensitive)
        click("chkCase");

    expectSteps({grid}, {QString::fromUtf8(c.step)});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindTextMatch,
    ::testing::Values(MatchCase{"contains", "ab", false, false, "g 1,0"},
                      MatchCase{"contains_with_case", "AB", false, true, "g 1,1"},
                      MatchCase{"whole_cell_without_case", "ab", true, false, "g 1,1"},
                      MatchCase{"whole_cell_with_case_leaves_the_blank_behind", "ab", true, true, "g 1,3"},
                      MatchCase{"the_search_text_is_trimmed", "  ab  ", true, true, "g 1,3"},
                      MatchCase{"a_longer_text_is_in_no_cell", "abcd", false, false, "未找到搜索文本！"}),
    [](const ::testing::TestParamInfo<MatchCase>& c) { return std::string(c.param.name); });

TEST_F(FindText, a_spreadsheet_header_is_found_forward_only_and_row_headers_never)
{
    QWidget* window = MakeWindow(QStringLiteral("frmList"));
    Grid* grid = MakeGrid(GridKind::Spread, window, QStringLiteral("g"),
                          {{"", "Title", "Author"}, {"", "a", "b"}, {"Vol", "c", "d"}});
    window->show();
    grid->setFocus();
    Open(window);

    type(QStringLiteral("Title"));
    expectSteps({grid}, {"g 0,1"});
    type(QStringLiteral("Vol"));
    expectSteps({grid}, {"未找到搜索文本！"});

    click("optWay0");
    type(QStringLiteral("Title"));
    expectSteps({grid}, {"未找到搜索文本！"});
}

struct HiddenCase {
    const char* name;
    GridKind kind;
    bool hideRow;  // else the column
    bool backward;
    const char* step;
};

void PrintTo(const HiddenCase& c, std::ostream* os)
{
    *os << c.name;
}

class FindTextHidden : public FindText, public ::testing::WithParamInterface<HiddenCase> {};

TEST_P(FindTextHidden, hidden_cells)
{
    const HiddenCase& c = GetParam();
    // The text is only in the last row's middle cell, which is hidden by its
    // row or its column.
    const Cells flex = {{"h0", "h1", "h2"}, {"x", "y", "z"}, {"x", "ab", "z"}};
    const Cells spread = {{"", "H1", "H2", "H3"}, {"", "x", "y", "z"}, {"", "x", "ab", "z"}};
    QWidget* window = MakeWindow(QStringLiteral("frmList"));
    Grid* grid = MakeGrid(c.kind, window, QStringLiteral("g"), c.kind == GridKind::Flex ? flex : spread);
    if (c.hideRow)
        grid->SetRowHidden(2, true);
    else
        grid->SetColHidden(c.kind == GridKind::Flex ? 1 : 2, true);
    window->show();
    grid->setFocus();
    Open(window);
    type(QStringLiteral("ab"));
    if (c.backward)
        click("optWay0");

    expectSteps({grid}, {QString::fromUtf8(c.step)});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindTextHidden,
    ::testing::Values(
        HiddenCase{"flex_row_skipped", GridKind::Flex, true, false, "未找到搜索文本！"},
        HiddenCase{"flex_row_read_when_the_search_starts_there", GridKind::Flex, true, true, "g 2,1"},
        HiddenCase{"spread_row_searched", GridKind::Spread, true, false, "g 2,2"},
        HiddenCase{"spread_row_searched_backward", GridKind::Spread, true, true, "g 2,2"},
        HiddenCase{"flex_column_skipped", GridKind::Flex, false, false, "未找到搜索文本！"},
        HiddenCase{"spread_column_skipped", GridKind::Spread, false, true, "未找到搜索文本！"}),
    [](const ::testing::TestParamInfo<HiddenCase>& c) { return std::string(c.param.name); });

// ---------------------------------------------------------------------------
// Going on from a hit

TEST_F(FindText, a_new_text_after_a_hit_goes_on_from_the_hit_and_joins_the_recent_texts)
{
    QWidget* window = MakeWindow(QStringLiteral("frmList"));
    Grid* grid = MakeGrid(GridKind::Flex, window, QStringLiteral("g"), {{"", "", ""}, {"cd", "ab", "cd"}});
    window->show();
    grid->setFocus();
    Open(window);

    type(QStringLiteral("ab"));
    expectSteps({grid}, {"g 1,1"});
    EXPECT_TRUE(recentTexts().isEmpty());
    type(QStringLiteral("cd"));
    // Not the cd before the hit: the search goes on after it.
    expectSteps({grid}, {"g 1,2", "已搜索指定区域！", "g 1,0"});
    EXPECT_EQ(recentTexts(), QStringList{QStringLiteral("cd")});
    // The box still holds what the worker typed.
    EXPECT_EQ(Str(control<QComboBox>("cmbValue")->currentText()), "cd");
}

TEST_F(FindText, turning_round_after_a_hit_finds_the_same_cell_again)
{
    QWidget* window = MakeWindow(QStringLiteral("frmList"));
    Grid* grid = MakeGrid(GridKind::Flex, window, QStringLiteral("g"), {{"", "", ""}, {"ab", "ab", "x"}});
    window->show();
    grid->setFocus();
    Open(window);
    type(QStringLiteral("ab"));

    expectSteps({grid}, {"g 1,0", "g 1,1"});
    click("optWay0");
    expectSteps({grid}, {"g 1,1", "g 1,0", "已搜索指定区域！"});
    click("optWay1");
    expectSteps({grid}, {"g 1,0"});
}

TEST_F(FindText, turning_round_at_the_edge_of_the_grid_finds_the_same_cell_again)
{
    QWidget* window = MakeWindow(QStringLiteral("frmList"));
    Grid* grid = MakeGrid(GridKind::Flex, window, QStringLiteral("g"), {{"", "", ""}, {"ab", "x", "ab"}});
    window->show();
    grid->setFocus();
    Open(window);
    type(QStringLiteral("ab"));

    // The search goes on one column past the last hit: past the last column
    // and before the first there is no cell, and nothing is read there.
    expectSteps({grid}, {"g 1,0", "g 1,2"});
    click("optWay0");
    expectSteps({grid}, {"g 1,2", "g 1,0"});
    click("optWay1");
    expectSteps({grid}, {"g 1,0", "g 1,2", "已搜索指定区域！"});
}

TEST_F(FindText, enter_in_the_text_box_searches)
{
    QWidget* window = MakeWindow(QStringLiteral("frmList"));
    Grid* grid = MakeGrid(GridKind::Flex, window, QStringLiteral("g"), {{"", ""}, {"x", "ab"}});
    window->show();
    grid->setFocus();
    Open(window);
    type(QStringLiteral("ab"));

    QTest::keyClick(control<QComboBox>("cmbValue")->lineEdit(), Qt::Key_Return);

    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_TRUE(recentTexts().isEmpty());
}

TEST_F(FindText, the_find_button_follows_the_trimmed_text)
{
    QWidget* window = MakeWindow(QStringLiteral("frmList"));
    MakeGrid(GridKind::Flex, window, QStringLiteral("g"), {{"", ""}, {"x", "ab"}})->setFocus();
    window->show();
    frmFindText* tool = new frmFindText(window);
    // Nothing to search before an owner is given.
    EXPECT_FALSE(enabled("cmdFind"));
    tool->SetSearchOwner(nullptr);
    EXPECT_FALSE(enabled("optSearch0"));

    tool->show();
    tool->SetSearchOwner(window);
    EXPECT_TRUE(enabled("cmdFind"));
    type(QStringLiteral("   "));
    EXPECT_FALSE(enabled("cmdFind"));
    type(QStringLiteral(" a "));
    EXPECT_TRUE(enabled("cmdFind"));
}

TEST_F(FindText, cancel_keeps_the_found_text_hides_the_tool_and_the_next_search_starts_afresh)
{
    QWidget* window = MakeWindow(QStringLiteral("frmList"));
    Grid* grid = MakeGrid(GridKind::Flex, window, QStringLiteral("g"), {{"", "", ""}, {"ab", "x", "ab"}});
    window->show();
    grid->setFocus();
    frmFindText* tool = Open(window);
    type(QStringLiteral("ab"));
    expectSteps({grid}, {"g 1,0"});

    click("cmdCancel");
    EXPECT_FALSE(tool->isVisible());
    EXPECT_EQ(recentTexts(), QStringList{QStringLiteral("ab")});
    // The worker is back in the list window when he gives the command again.
    activate(window);

    EXPECT_EQ(Open(window), tool);
    EXPECT_TRUE(tool->isVisible());
    EXPECT_EQ(recentTexts(), QStringList{QStringLiteral("ab")});
    // No hit is pending any more: a new pass.
    expectSteps({grid}, {"g 1,0", "g 1,2"});
}

TEST_F(FindText, escape_hides_the_tool_as_cancel_does_and_keeps_its_recent_texts)
{
    QWidget* window = MakeWindow(QStringLiteral("frmList"));
    Grid* grid = MakeGrid(GridKind::Flex, window, QStringLiteral("g"), {{"", "", ""}, {"ab", "x", "ab"}});
    window->show();
    grid->setFocus();
    QPointer<frmFindText> tool = Open(window);
    EXPECT_TRUE(control<QPushButton>("cmdFind")->isDefault());
    type(QStringLiteral("ab"));
    expectSteps({grid}, {"g 1,0"});

    QTest::keyClick(control<QComboBox>("cmbValue")->lineEdit(), Qt::Key_Escape);
    ASSERT_TRUE(tool);
    EXPECT_FALSE(tool->isVisible());
    EXPECT_TRUE(ui::IsFormLoaded(tool)) << "hidden, as 取消 hides it";
    EXPECT_EQ(recentTexts(), QStringList{QStringLiteral("ab")});
}

TEST_F(FindText, cancel_without_a_hit_adds_nothing)
{
    QWidget* window = MakeWindow(QStringLiteral("frmList"));
    Grid* grid = MakeGrid(GridKind::Flex, window, QStringLiteral("g"), {{"", ""}, {"x", "y"}});
    window->show();
    grid->setFocus();
    Open(window);
    type(QStringLiteral("ab"));
    expectSteps({grid}, {"未找到搜索文本！"});

    click("cmdCancel");

    EXPECT_TRUE(recentTexts().isEmpty());
}

TEST_F(FindText, closing_the_tool_unloads_it_and_loses_the_recent_texts)
{
    QWidget* window = MakeWindow(QStringLiteral("frmList"));
    Grid* grid = MakeGrid(GridKind::Flex, window, QStringLiteral("g"), {{"", ""}, {"ab", "cd"}});
    window->show();
    grid->setFocus();
    QPointer<frmFindText> tool = Open(window);
    type(QStringLiteral("ab"));
    expectSteps({grid}, {"g 1,0"});
    type(QStringLiteral("cd"));
    expectSteps({grid}, {"g 1,1"});
    ASSERT_EQ(recentTexts(), QStringList{QStringLiteral("cd")});

    tool->close();
    testsupport::DeleteLaterNow();
    EXPECT_TRUE(tool.isNull());
    activate(window);

    Open(window);
    EXPECT_TRUE(recentTexts().isEmpty());
}

// ---------------------------------------------------------------------------
// The opener

TEST_F(FindText, the_opener_loads_the_tool_once_modeless_and_owned)
{
    QWidget* window = MakeWindow(QStringLiteral("frmList"));
    window->show();

    frmFindText* tool = Open(window);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->parentWidget(), window);
    EXPECT_TRUE(tool->isWindow());
    EXPECT_TRUE(tool->isVisible());
    EXPECT_FALSE(tool->isModal());
    EXPECT_EQ(Str(tool->windowTitle()), "查找文本");

    EXPECT_EQ(Open(window), tool);
    int tools = 0;
    for (const ui::LoadedForm& form : ui::LoadedForms())
        tools += qobject_cast<frmFindText*>(form.window.data()) ? 1 : 0;
    EXPECT_EQ(tools, 1);
}

// ---------------------------------------------------------------------------
// Scopes

// The main window with three child windows: frmA holds grids a1 and a2 and
// owns the dialog frmDialog (grid d1), frmB holds b1 and b2 and is the
// active child; frmHidden (grid h1) is loaded but never shown, frmDisabled
// (grid x1) is disabled. Every grid holds "ab" once.
class FindTextScopes : public FindText {
protected:
    void SetUp() override
    {
        m_frame = new QMainWindow;
        m_frame->setObjectName(QStringLiteral("frmMain"));
        ui::RegisterForm(m_frame, ui::FormKind::Main);
        m_area = new QMdiArea(m_frame);
        m_frame->setCentralWidget(m_area);

        QWidget* a = child(QStringLiteral("frmA"));
        m_grids.push_back(MakeGrid(GridKind::Flex, a, QStringLiteral("a1"), {{"", ""}, {"x", "ab"}}));
        m_grids.push_back(MakeGrid(GridKind::Spread, a, QStringLiteral("a2"), {{"", "", ""}, {"", "ab", ""}}));
        QWidget* b = child(QStringLiteral("frmB"));
        m_b1 = MakeGrid(GridKind::Flex, b, QStringLiteral("b1"), {{"", ""}, {"ab", "x"}});
        m_grids.push_back(m_b1);
        m_b2 = MakeGrid(GridKind::Flex, b, QStringLiteral("b2"), {{"", ""}, {"x", "x"}, {"ab", "x"}});
        m_grids.push_back(m_b2);
        m_lineEdit = new QLineEdit(b);
        QWidget* hidden = MakeWindow(QStringLiteral("frmHidden"), m_frame);
        m_grids.push_back(MakeGrid(GridKind::Spread, hidden, QStringLiteral("h1"), {{"", ""}, {"", "ab"}}));
        QWidget* disabled = MakeWindow(QStringLiteral("frmDisabled"), m_frame);
        m_grids.push_back(MakeGrid(GridKind::Flex, disabled, QStringLiteral("x1"), {{"", ""}, {"x", "ab"}}));
        disabled->setEnabled(false);
        disabled->show();
        QWidget* dialog = MakeWindow(QStringLiteral("frmDialog"), a);
        m_grids.push_back(MakeGrid(GridKind::Flex, dialog, QStringLiteral("d1"), {{"", ""}, {"ab", "x"}}));
        dialog->show();

        m_frame->show();
        m_area->setActiveSubWindow(m_area->subWindowList().at(1));
        m_b2->setFocus();
    }

    QWidget* child(const QString& name)
    {
        QWidget* window = MakeWindow(name, nullptr, ui::FormKind::MdiChild);
        m_area->addSubWindow(window)->show();
        return window;
    }

    // Picks the scope and gives the command again, which rebuilds the list.
    void chooseScope(const char* option)
    {
        Open(m_frame);
        click(option);
        Open(m_frame);
    }

    QMainWindow* m_frame = nullptr;
    QMdiArea* m_area = nullptr;
    std::vector<Grid*> m_grids;
    Grid* m_b1 = nullptr;
    Grid* m_b2 = nullptr;
    QLineEdit* m_lineEdit = nullptr;
};

TEST_F(FindTextScopes, the_current_grid_is_the_active_control_of_the_active_child)
{
    chooseScope("optSearch0");
    type(QStringLiteral("ab"));
    expectSteps(m_grids, {"b2 2,0", "已搜索指定区域！"});
}

TEST_F(FindTextScopes, the_current_window_is_searched_grid_by_grid_in_creation_order)
{
    chooseScope("optSearch1");
    type(QStringLiteral("ab"));
    expectSteps(m_grids, {"b1 1,0", "b2 2,0", "已搜索指定区域！", "b1 1,0"});
}

TEST_F(FindTextScopes, all_windows_are_the_loaded_enabled_ones_in_load_order_each_grid_once)
{
    chooseScope("optSearch2");
    type(QStringLiteral("ab"));
    expectSteps(m_grids, {"a1 1,1", "a2 1,1", "b1 1,0", "b2 2,0", "h1 1,1", "d1 1,0", "已搜索指定区域！"});
}

TEST_F(FindTextScopes, backward_over_all_windows_the_grids_are_still_taken_in_list_order)
{
    chooseScope("optSearch2");
    click("optWay0");
    type(QStringLiteral("ab"));
    expectSteps(m_grids, {"a1 1,1", "a2 1,1", "b1 1,0", "b2 2,0", "h1 1,1", "d1 1,0", "已搜索指定区域！"});
}

TEST_F(FindTextScopes, an_active_control_that_is_no_grid_finds_nothing)
{
    m_lineEdit->setText(QStringLiteral("ab"));
    m_lineEdit->setFocus();
    chooseScope("optSearch0");
    type(QStringLiteral("ab"));
    expectSteps(m_grids, {"未找到搜索文本！"});
}

TEST_F(FindTextScopes, without_an_open_child_the_current_scopes_are_empty)
{
    for (QMdiSubWindow* sub : m_area->subWindowList())
        delete sub;
    for (const char* scope : {"optSearch0", "optSearch1"}) {
        chooseScope(scope);
        type(QStringLiteral("ab"));
        // Nothing to search: no box.
        expectSteps({}, {""});
    }
}

TEST_F(FindTextScopes, all_windows_is_offered_only_when_the_owner_is_the_frame)
{
    Open(m_frame);
    EXPECT_TRUE(enabled("optSearch2"));
    QWidget* window = MakeWindow(QStringLiteral("frmList"));
    window->show();
    Open(window);
    EXPECT_FALSE(enabled("optSearch2"));
    EXPECT_TRUE(enabled("optSearch0"));
    EXPECT_TRUE(enabled("optSearch1"));
}

TEST_F(FindTextScopes, opened_by_name_the_tool_takes_its_owner_through_its_interface)
{
    // As the main window's command opens it: through the forms registry.
    RegisterShellDialogs();
    QWidget* loaded = ui::LoadFormByName(QStringLiteral("frmFindText"), m_frame);
    auto* tool = qobject_cast<pages::FindText*>(loaded);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(loaded, LoadedTool());
    loaded->show();
    tool->SetSearchOwner(m_frame);
    EXPECT_TRUE(enabled("optSearch2")) << "the frame's windows are offered";
    QWidget* window = MakeWindow(QStringLiteral("frmList"));
    window->show();
    tool->SetSearchOwner(window);
    EXPECT_FALSE(enabled("optSearch2"));
}

TEST_F(FindTextScopes, a_window_loaded_after_the_command_waits_for_the_next_command)
{
    chooseScope("optSearch2");
    QWidget* later = MakeWindow(QStringLiteral("frmLater"), m_frame);
    m_grids.push_back(MakeGrid(GridKind::Flex, later, QStringLiteral("l1"), {{"", ""}, {"ab", "x"}}));
    type(QStringLiteral("ab"));
    expectSteps(m_grids, {"a1 1,1", "a2 1,1", "b1 1,0", "b2 2,0", "h1 1,1", "d1 1,0", "已搜索指定区域！"});

    Open(m_frame);
    expectSteps(m_grids, {"a1 1,1", "a2 1,1", "b1 1,0", "b2 2,0", "h1 1,1", "d1 1,0", "l1 1,0", "已搜索指定区域！"});
}

// ---------------------------------------------------------------------------
// Deactivation and selection modes

class FindTextLeaving : public FindTextScopes, public ::testing::WithParamInterface<bool> {};

TEST_P(FindTextLeaving, leaving_the_tool_rebuilds_the_list_from_the_scope_chosen_then)
{
    const bool backward = GetParam();
    Open(m_frame);  // the current grid: b2
    click("optSearch2");
    if (backward)
        click("optWay0");
    type(QStringLiteral("ab"));
    // Picking the scope changed nothing yet.
    expectSteps(m_grids, {"b2 2,0"});

    // The worker clicks into the frame and comes back: all windows now, and
    // the search goes on at the stored cell, row 2, in the first grid of the
    // new list. That grid, a1, has no row 2 and is passed over whole.
    activate(m_frame);
    activate(LoadedTool());
    expectSteps(m_grids, {"a2 1,1", "b1 1,0", "b2 2,0", "h1 1,1", "d1 1,0", "已搜索指定区域！"});
}

INSTANTIATE_TEST_SUITE_P(Directions, FindTextLeaving, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& c) {
                             return std::string(c.param ? "backward" : "forward");
                         });

TEST_F(FindTextScopes, after_leaving_the_tool_the_empty_text_is_searched)
{
    chooseScope("optSearch1");
    type(QStringLiteral("a"));
    type(QString());
    EXPECT_FALSE(enabled("cmdFind"));

    activate(m_frame);
    activate(LoadedTool());

    EXPECT_TRUE(enabled("cmdFind"));
    // Contains: the first cell that holds text (b1's header row is empty).
    expectSteps(m_grids, {"b1 1,0"});
    // Whole cell: the first empty cell after the stored one, which is in
    // the next grid (its corner holds text).
    click("chkWhole");
    m_b2->SetTextMatrix(0, 0, QStringLiteral("t"));
    expectSteps(m_grids, {"b2 0,1"});
}

TEST_F(FindText, the_selection_mode_of_a_grid_is_given_back_when_the_tool_leaves_it)
{
    QWidget* window = MakeWindow(QStringLiteral("frmList"));
    Grid* flex = MakeGrid(GridKind::Flex, window, QStringLiteral("f"), {{"", ""}, {"x", "ab"}});
    Grid* spread = MakeGrid(GridKind::Spread, window, QStringLiteral("s"), {{"", "", ""}, {"", "ab", ""}});
    flex->SetSelectionMode(ui::flexSelectionByRow);
    spread->SetOperationMode(ui::SpreadOperationMode::SingleSelect);
    window->show();
    Open(window);
    click("optSearch1");
    Open(window);
    type(QStringLiteral("ab"));

    expectSteps({flex, spread}, {"f 1,1"});
    // The window changes the mode while the tool is on the grid; going on to
    // the next grid gives the grid its mode back.
    flex->SetSelectionMode(ui::flexSelectionFree);
    expectSteps({flex, spread}, {"s 1,1"});
    EXPECT_EQ(flex->SelectionMode(), ui::flexSelectionByRow);

    spread->SetOperationMode(ui::SpreadOperationMode::Normal);
    expectSteps({flex, spread}, {"已搜索指定区域！"});
    EXPECT_EQ(spread->OperationMode(), ui::SpreadOperationMode::SingleSelect);

    // Leaving the tool gives it back too.
    expectSteps({flex, spread}, {"f 1,1"});
    flex->SetSelectionMode(ui::flexSelectionListBox);
    activate(window);
    EXPECT_EQ(flex->SelectionMode(), ui::flexSelectionByRow);
}

TEST_F(FindText, grids_in_frames_are_taken_where_they_were_put_into_the_window)
{
    QWidget* window = MakeWindow(QStringLiteral("frmList"));
    Grid* first = MakeGrid(GridKind::Flex, window, QStringLiteral("g1"), {{"", ""}, {"ab", "x"}});
    auto* frame = new QGroupBox(window);
    Grid* second = MakeGrid(GridKind::Spread, frame, QStringLiteral("g2"), {{"", "", ""}, {"", "ab", ""}});
    Grid* third = MakeGrid(GridKind::Flex, window, QStringLiteral("g3"), {{"", ""}, {"x", "ab"}});
    window->show();
    Open(window);
    click("optSearch1");
    Open(window);
    type(QStringLiteral("ab"));

    expectSteps({first, second, third}, {"g1 1,0", "g2 1,1", "g3 1,1", "已搜索指定区域！"});
}

}  // namespace
