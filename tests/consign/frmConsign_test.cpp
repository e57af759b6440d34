/*
 * Drives the consignment desk through the main window as a worker would, and checks several
 * things: which commands open the desk under which rights, what each mode entry leaves on screen,
 * and the layout of its bar, captions and grids. It also checks how scans in its boxes are read,
 * how its lists and title grid answer clicks, and how cancelling the reader's own request
 * renumbers the request queues in the database. ConsignDesk registers the windows once per suite,
 * seeds two locations and the command barcode for each test, and clears the global reader and
 * query state afterwards. Tests grant rights, open the main window with activeMain and the desk
 * with openDesk or a key, and queue the answer to every expected message box before the action
 * that raises it.
 */
#include "consign/desk/frmConsign.h"

#include "circrules/barreadrule.h"
#include "core/appinfo.h"
#include "core/codetables.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/oplog.h"
#include "platform/runtime/settings.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/grid.h"
#include "platform/ui/twips.h"
#include "shell/currentreader.h"
#include "shell/frmMain.h"
#include "shell/shelldialogs.h"
#include "tests/circrules/barreadrulefixture.h"
#include "tests/shell/mainwindowfixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <map>

namespace {

using ui::CommandStyle;
using ui::MessageAnswer;

using testsupport::Str;

// The three desk rights; the command table below ties 4026 to Apply, 4027 to Lend and 4028 to
// Return.
const QStringList kAllDeskRights = {"4026", "4027", "4028"};

class ConsignDesk : public shelltest::MainWindowFixture {
protected:
    // Runs once for the suite, so the dialogs and desk windows can be found by name before any
    // test loads a form.
    static void SetUpTestSuite()
    {
        RegisterShellDialogs();
        RegisterConsignDeskWindows();
    }

    void SetUp() override
    {
        // The base setup runs first because the seeds below go through its library().
        MainWindowFixture::SetUp();
        // C01 and D01 are the location codes that the title grid and request queue tests write
        // into their rows.
        library().AddLocation({.code = "C01", .name = "西校区书库", .campus = "C2"});
        library().AddLocation({.code = "D01", .name = "东校区书库", .campus = "C3"});
        // Each test starts with NEXT0001 as the command barcode; the scan cases replace it per
        // case.
        setCommandBarcode(QStringLiteral("NEXT0001"));
        // Drops any reading rule left by an earlier test, so reader scans are only trimmed and
        // upper-cased unless a test sets a rule.
        testsupport::ForgetBarReadRule();
    }

    void TearDown() override
    {
        // The globals cleared here are set by tests or by the desk: the current card by
        // OwnRequestCancel, the reader barcode by the reader items, and the query field when the
        // desk closes.
        MainWindowFixture::TearDown();
        testsupport::ForgetBarReadRule();
        gstrCurCertId.clear();
        gstrRedrBarcode.clear();
        gintQuerySelect = 0;
    }

    void setCommandBarcode(const QString& barcode)
    {
        // Replaces the whole parameter table, so parameter 1 is written again with every call and
        // parameter 22 carries the barcode.
        gvarSysParams = testsupport::MakeResult({"sys_para_code", "sys_para_value"},
                                                {{"1", "澜汐大学图书馆"}, {"22", barcode}});
    }

    // The worker's rights as the login reads them.
    void grantRights(const QStringList& rights)
    {
        // Every rights row is deleted first, so a list that leaves out a right keeps no earlier
        // grant of it.
        database.run({"DELETE FROM user_auth_lst"});
        library().GrantRights(QStringLiteral("0002"), rights);
        // Reloads gvarRights from the table for worker 0002. Because this is a gtest ASSERT inside
        // a void helper, a failing select ends this helper and not the test.
        ASSERT_EQ(LIB_DB_Select("SELECT modu_code FROM user_auth_lst WHERE wkr_no='0002'", gvarRights, 0), 0);
    }

    // The main window, active, as the worker has it after the login.
    frmMain* activeMain()
    {
        // The window is activated so that the key clicks a test sends to it are delivered. EXPECT
        // rather than ASSERT lets the pointer be returned even if activation times out.
        frmMain* main = loadMain();
        main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(main));
        return main;
    }

    // Looks the desk up among the loaded forms by its form name; the tests read nullptr here as
    // "no desk is open".
    static frmConsign* desk() { return qobject_cast<frmConsign*>(ui::FindLoadedForm(QStringLiteral("frmConsign"))); }

    // The desk opened from the main window's Apply command with every right.
    frmConsign* openDesk(frmMain& main)
    {
        // Uses the menu command, so the rights granted beforehand must include 4026 for a desk to
        // appear.
        main.cmdBar->Item("mnuConsignApply").Click();
        frmConsign* opened = desk();
        EXPECT_NE(opened, nullptr);
        return opened;
    }

    static void typeAndEnter(QLineEdit& box, const QString& text)
    {
        // The whole text is set at once before Return, as a scanner delivers a scan followed by
        // Enter, so the desk's handler sees the complete value.
        box.setText(text);
        QTest::keyClick(&box, Qt::Key_Return);
    }

    static QPoint cellPoint(const ui::Grid& grid, int row, int col)
    {
        // A hidden header adds no offset, so its size counts as 0.
        const int headerWidth = grid.verticalHeader()->isVisible() ? grid.verticalHeader()->width() : 0;
        const int headerHeight = grid.horizontalHeader()->isVisible() ? grid.horizontalHeader()->height() : 0;
        // Grid positions are divided by 15 to give pixels, and the middle of the cell is taken.
        // For example, a column at 900 that is 600 wide gives (900 + 300) / 15 = 80; with a
        // visible header 40 wide, x = 40.
        return {(grid.ColPos(col) + grid.ColWidth(col) / 2) / 15 - headerWidth,
                (grid.RowPos(row) + grid.RowHeight(row) / 2) / 15 - headerHeight};
    }

    static void clickCell(ui::Grid& grid, int row, int col)
    {
        // The click goes to the viewport, whose coordinates are those cellPoint returns after the
        // header sizes are taken off.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cellPoint(grid, row, col));
    }
};

// What a mode entry leaves on the screen.
struct ModeScreen {
    // The value expected in m_intDeskMode: 0 for Apply, 1 for Lend, 2 for Return.
    qint16 mode;
    int frame;               // the frame in front
    // Whether fraBack[0] is enabled after the entry.
    bool readerFrameEnabled;
    // Whether the mode's own frame, fraBack[frame], is enabled after the entry.
    bool workingFrameEnabled;
    const char* focus;       // the box with the focus
    const char16_t* label3;  // the caption of box 3
};

const std::map<std::string, ModeScreen>& modeScreens()
{
    // Built once. Apply and Lend leave the reader frame open with the focus in the reader box;
    // Return closes it and opens its working frame 4 with the focus in the return box.
    static const std::map<std::string, ModeScreen> screens = {
        {"Apply", {0, 2, true, false, "txtReader", u"证件号："}},
        {"Lend", {1, 3, true, false, "txtReader", u"证件号："}},
        {"Return", {2, 4, false, true, "txtReturnBook", u"条码号："}},
    };
    return screens;
}

// Checks everything one mode entry must leave behind. at() throws for a page name missing from the
// table.
void expectScreen(const frmConsign& d, const std::string& page)
{
    SCOPED_TRACE(page);
    const ModeScreen& s = modeScreens().at(page);
    EXPECT_EQ(d.m_intDeskMode, s.mode);
    EXPECT_EQ(d.WorkingFrame(), s.frame);
    // A second frame check for the mode's own frame: for Return, fraBack[4].
    EXPECT_EQ(d.fraBack[0]->isEnabled(), s.readerFrameEnabled);
    EXPECT_EQ(d.fraBack[static_cast<std::size_t>(s.frame)]->isEnabled(), s.workingFrameEnabled);
    ASSERT_NE(d.focusWidget(), nullptr);
    EXPECT_EQ(Str(d.focusWidget()->objectName()), s.focus);
    // Caption 3 depends on the mode: the card-number caption for Apply and Lend, the barcode
    // caption for Return.
    EXPECT_EQ(Str(d.lblTitle[3]->text()), Str(QString::fromUtf16(s.label3)));
    // The Apply item is the only mode item on the bar, and it is checked only in Apply mode.
    EXPECT_EQ(d.tbConsign->Item("Apply").Checked(), page == "Apply");
    // No reader is loaded after an entry, so all five reader items must be both disabled and
    // unchecked.
    for (const char* key : {"Detail", "Auth", "Rule", "ApplyList", "LendDetail"}) {
        EXPECT_FALSE(d.tbConsign->Item(key).Enabled()) << key << ": no reader after a mode entry";
        EXPECT_FALSE(d.tbConsign->Item(key).Checked()) << key;
    }
    if (page == "Apply") {
        // In Apply mode with no list pressed, the request grid is the title grid and not one of
        // the lists.
        EXPECT_EQ(d.RequestGrid(), d.spdApplyBook);
    }
}

// ---------------------------------------------------------------------------
// Opening from the main window

TEST_F(ConsignDesk, each_command_of_the_main_window_opens_the_desk_in_its_mode_only_with_its_right)
{
    struct Command {
        const char* how;  // an item of the main window, or a key pressed in it
        const char* item;
        Qt::Key key;
        const char* right;
        const char* page;
    };
    // Keys have no item; Key_unknown marks the menu and toolbar rows.
    const Command commands[] = {
        {"menu", "mnuConsignApply", Qt::Key_unknown, "4026", "Apply"},
        {"toolbar", "Apply", Qt::Key_unknown, "4026", "Apply"},
        {"F1", nullptr, Qt::Key_F1, "4026", "Apply"},
        {"F2", nullptr, Qt::Key_F2, "4027", "Lend"},
        {"F3", nullptr, Qt::Key_F3, "4028", "Return"},
    };
    for (const Command& c : commands) {
        // Each command runs twice, first with only its own right withdrawn from the three, then
        // with all three.
        for (const bool granted : {false, true}) {
            SCOPED_TRACE(std::string(c.how) + (granted ? " with the right" : " without the right"));
            QStringList rights = kAllDeskRights;
            if (!granted)
                rights.removeAll(QString::fromLatin1(c.right));
            grantRights(rights);
            frmMain* main = activeMain();
            const std::size_t before = messages.messages().size();
            // The refusal box is queued with an Ok answer before the command, so the command does
            // not block on it.
            if (!granted)
                messages.queueAnswer(MessageAnswer::Ok, {.code = "ECM504"});
            // A row with a key presses that key; otherwise the row's how decides between the
            // toolbar and the menu item.
            if (c.key != Qt::Key_unknown)
                QTest::keyClick(main, c.key);
            else if (QLatin1String(c.how) == QLatin1String("toolbar"))
                main->tbToolBar->Item(QString::fromLatin1(c.item)).Click();
            else
                main->cmdBar->Item(QString::fromLatin1(c.item)).Click();

            // A refused command raises exactly one box and a granted one raises none.
            EXPECT_EQ(messages.messages().size(), before + (granted ? 0 : 1));
            frmConsign* d = desk();
            if (!granted) {
                EXPECT_EQ(d, nullptr) << "nothing is opened";
            } else {
                ASSERT_NE(d, nullptr);
                // The title is the same for all five commands, whichever mode the desk opens in.
                EXPECT_EQ(Str(d->windowTitle()), "委托申请");
                ASSERT_NE(main->mdiArea()->activeSubWindow(), nullptr);
                EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), d);
                // The desk opens as the active, maximized subwindow of the main window's MDI area.
                EXPECT_TRUE(main->mdiArea()->activeSubWindow()->isMaximized());
                expectScreen(*d, c.page);
            }
            // Every form is destroyed, so the next run starts with no desk loaded.
            testsupport::DestroyLoadedForms();
        }
    }
}

TEST_F(ConsignDesk, the_keys_switch_modes_on_the_open_desk_and_a_refused_right_leaves_the_mode_and_screen)
{
    grantRights(kAllDeskRights);
    frmMain* main = activeMain();
    frmConsign* d = openDesk(*main);
    ASSERT_NE(d, nullptr);

    struct Step {
        Qt::Key key;
        const char* right;  // withdrawn before the key when not null
        const char* page;   // the mode afterwards
    };
    // The first four steps switch freely. Withdrawals then add up, because rights is not reset
    // between steps. Once 4027 and then 4026 are gone, F2 and F1 leave Return in place. F3 in
    // Return enters Return again and raises no box. After 4028 is gone too, no right is left and
    // F3 is refused.
    const Step steps[] = {
        {Qt::Key_F2, nullptr, "Lend"},   {Qt::Key_F3, nullptr, "Return"}, {Qt::Key_F1, nullptr, "Apply"},
        {Qt::Key_F3, nullptr, "Return"}, {Qt::Key_F2, "4027", "Return"},  {Qt::Key_F1, "4026", "Return"},
        {Qt::Key_F3, nullptr, "Return"}, {Qt::Key_F3, "4028", "Return"},
    };
    QStringList rights = kAllDeskRights;
    for (const Step& s : steps) {
        SCOPED_TRACE(Str(QKeySequence(s.key).toString()) + " to " + s.page);
        if (s.right) {
            rights.removeAll(QString::fromLatin1(s.right));
            grantRights(rights);
            messages.queueAnswer(MessageAnswer::Ok, {.code = "ECM504"});
        }
        const std::size_t before = messages.messages().size();
        // The key is sent to the desk's focused box, where a worker's key press would land.
        QWidget* focus = d->focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, s.key);
        // Each step that withdraws a right adds exactly one refusal box.
        EXPECT_EQ(messages.messages().size(), before + (s.right ? 1 : 0));
        expectScreen(*d, s.page);
    }
}

TEST_F(ConsignDesk, the_returns_grid_is_emptied_when_the_desk_opens_and_keeps_its_rows_through_the_modes)
{
    grantRights(kAllDeskRights);
    frmMain* main = activeMain();
    frmConsign* d = openDesk(*main);
    ASSERT_NE(d, nullptr);
    // The returns grid is empty as soon as the desk opens.
    EXPECT_EQ(d->spdReturnBook->MaxRows(), 0);
    d->ShowPage(QStringLiteral("Return"));
    // Two rows with C0001 in row 1 show whether a mode switch empties the grid.
    d->spdReturnBook->SetMaxRows(2);
    d->spdReturnBook->SetTextMatrix(1, 1, QStringLiteral("C0001"));
    for (const char* page : {"Apply", "Lend", "Return"}) {
        SCOPED_TRACE(page);
        d->ShowPage(QString::fromLatin1(page));
        EXPECT_EQ(d->spdReturnBook->MaxRows(), 2);
        EXPECT_EQ(Str(d->spdReturnBook->TextMatrix(1, 1)), "C0001");
    }
}

TEST_F(ConsignDesk, F1_pressed_in_the_desk_does_one_thing_the_desks_apply_with_its_right_check)
{
    // The worker may lend but not take requests: both the main window's
    // command and the desk's item would ask for 4026, so two boxes would tell
    // that F1 ran twice, and none that it ran not at all.
    grantRights({"4027"});
    frmMain* main = activeMain();
    QTest::keyClick(main, Qt::Key_F2);
    frmConsign* d = desk();
    ASSERT_NE(d, nullptr);
    expectScreen(*d, "Lend");

    messages.queueAnswer(MessageAnswer::Ok, {.code = "ECM504"});
    // F1 is pressed in the desk's reader box while only 4027 is held, so 4026 is missing.
    QTest::keyClick(d->txtReader, Qt::Key_F1);
    // One box means the desk's check ran once and the main window's F1 handler did not run as
    // well.
    EXPECT_EQ(messages.messages().size(), 1u);
    expectScreen(*d, "Lend");

    // Once 4026 is granted, the same key switches to Apply without another box, so the count stays
    // at 1.
    grantRights({"4026", "4027"});
    QTest::keyClick(d->txtReader, Qt::Key_F1);
    EXPECT_EQ(messages.messages().size(), 1u);
    expectScreen(*d, "Apply");
    EXPECT_EQ(ui::LoadedForms().size(), 3u) << "the main window, the override dialog and one desk";
}

// ---------------------------------------------------------------------------
// The window

TEST_F(ConsignDesk, the_command_bar_holds_its_items_in_order_and_the_standard_band_without_apply)
{
    grantRights(kAllDeskRights);
    frmMain* main = activeMain();
    frmConsign* d = openDesk(*main);
    ASSERT_NE(d, nullptr);
    struct Item {
        const char* key;
        const char* caption;
        const char* tip;
        CommandStyle style;
        const char* shortcut;
    };
    // Eleven items, five of them separators; only Apply carries a shortcut.
    const Item items[] = {
        {"Split1", "", "", CommandStyle::Separator, ""},
        {"Apply", "委托申请", "委托申请", CommandStyle::Check, "F1"},
        {"Split2", "", "", CommandStyle::Separator, ""},
        {"Detail", "详细信息", "读者详细信息", CommandStyle::Normal, ""},
        {"Auth", "基本权限", "读者基本权限", CommandStyle::Normal, ""},
        {"Rule", "借阅规则", "读者借阅规则", CommandStyle::Normal, ""},
        {"Split3", "", "", CommandStyle::Separator, ""},
        {"ApplyList", "申请列表", "读者申请列表", CommandStyle::Check, ""},
        {"Split4", "", "", CommandStyle::Separator, ""},
        {"LendDetail", "借阅信息", "书刊借阅信息", CommandStyle::Check, ""},
        {"Split5", "", "", CommandStyle::Separator, ""},
    };
    const ui::CommandBar& bar = *d->tbConsign;
    ASSERT_EQ(bar.Items().size(), std::size(items));
    for (std::size_t i = 0; i < std::size(items); ++i) {
        const Item& e = items[i];
        SCOPED_TRACE(e.key);
        const ui::CommandItem& item = *bar.Items()[i];
        EXPECT_EQ(Str(item.Key()), e.key);
        EXPECT_EQ(item.Style(), e.style);
        if (e.style != CommandStyle::Separator) {
            EXPECT_EQ(Str(item.Caption()), e.caption);
            EXPECT_EQ(Str(item.ToolTipText()), e.tip);
            // Each non-separator item's image is keyed by the item's own key.
            EXPECT_EQ(Str(item.Image()), e.key);
        }
        // Checked for separators as well: an empty text gives an empty key sequence.
        EXPECT_EQ(item.Shortcut(), QKeySequence(QString::fromLatin1(e.shortcut)));
    }
    ASSERT_NE(bar.DisplayedBar(), nullptr);
    // The displayed band holds every item except Apply.
    EXPECT_EQ(Str(bar.DisplayedBar()->Key()), "Standard");
    EXPECT_EQ(Str(bar.DisplayedBar()->Caption()), "工具栏");
    std::vector<std::string> band;
    for (const ui::CommandItem* item : bar.DisplayedBar()->Controls())
        band.push_back(Str(item->Key()));
    EXPECT_EQ(band, (std::vector<std::string>{"Split1", "Detail", "Auth", "Rule", "Split3", "ApplyList", "Split4",
                                              "LendDetail", "Split5"}));
    // Lend and Return have images in the image list but no items on the bar.
    EXPECT_FALSE(bar.HasItem("Lend"));
    EXPECT_FALSE(bar.HasItem("Return"));
    for (const char* image : {"Apply", "Lend", "Return", "Detail", "Auth", "Rule", "ApplyList", "LendDetail", "lt"})
        EXPECT_TRUE(d->ilsToolBar.Exists(QString::fromLatin1(image))) << image;
}

TEST_F(ConsignDesk, every_caption_is_whole_inside_its_frame_and_the_grids_have_their_titles)
{
    grantRights(kAllDeskRights);
    frmMain* main = activeMain();
    frmConsign* d = openDesk(*main);
    ASSERT_NE(d, nullptr);
    // A main window on a screen of 1024 by 768.
    main->resize(1024, 740);
    // One expected caption for each lblTitle entry, in index order.
    const char16_t* const captions[] = {u"姓名：", u"性别：", u"单位：", u"证件号：", u"读者类型：", u"失效日期：",
                                        u"借书册数(已借/最大)：", u"借书册数(年度/总计)：", u"欠款情况：",
                                        u"查询条件：", u"查询内容：", u"书刊条码：", u"书刊条码："};
    for (std::size_t i = 0; i < d->lblTitle.size(); ++i) {
        SCOPED_TRACE(i);
        const QLabel& label = *d->lblTitle[i];
        EXPECT_EQ(Str(label.text()), Str(QString::fromUtf16(captions[i])));
        // A width at least as large as the size hint means the caption is not cut off.
        EXPECT_GE(label.width(), label.sizeHint().width()) << "the caption is not cut";
        EXPECT_TRUE(label.parentWidget()->rect().contains(label.geometry())) << "the label lies inside its frame";
        ASSERT_NE(label.buddy(), nullptr);
        // Every label has a buddy box, and the label must not overlap it.
        EXPECT_FALSE(label.geometry().intersects(label.buddy()->geometry())) << "the label stands clear of its box";
    }
    for (int i = 0; i <= 5; ++i)
        EXPECT_TRUE(d->rect().contains(d->fraBack[static_cast<std::size_t>(i)]->geometry())) << "frame " << i;
    // The reader frame starts at or below the bottom of the command bar.
    EXPECT_GE(d->fraBack[0]->y(), d->tbConsign->height()) << "the reader frame stands under the bar";

    // Each grid's titles sit in row 0 from column 1 on. The code and flag columns are the only
    // hidden ones.
    const std::vector<std::pair<ui::Grid*, std::vector<const char*>>> grids = {
        {d->spdApplyBook, {"索书号", "题名", "责任者", "出版社", "馆藏地", "可借", "在馆", "已委托", "提交申请", "code", "flag"}},
        {d->spdApplyList, {"删除申请", "索书号", "馆藏地", "委托日期", "委托截止日期", "优先序号", "题名", "责任者", "出版社", "code"}},
        {d->spdLendDetail, {"索书号", "财产号", "馆藏地", "借出时间", "应还时间", "题名", "责任者", "出版社"}},
        {d->spdLendBook, {"条码号", "题名", "索书号", "借出时间", "应还时间", "馆藏地", "借阅状态", "责任者", "出版社", "书刊状态"}},
        {d->spdReturnBook, {"条码号", "题名", "索书号", "馆藏地", "借出时间", "应还时间", "超期天数", "责任者", "出版社"}},
        {d->spdVolt, {"处理状态", "处罚日期", "违章类型", "财产号", "馆藏地", "实际罚款额", "交款时间", "票据号", "停借截至日期", "经手人", "说明"}},
    };
    for (const auto& [grid, titles] : grids) {
        SCOPED_TRACE(Str(grid->objectName()));
        ASSERT_EQ(grid->MaxCols(), static_cast<int>(titles.size()));
        for (std::size_t c = 0; c < titles.size(); ++c) {
            const int col = static_cast<int>(c) + 1;
            EXPECT_EQ(Str(grid->TextMatrix(0, col)), titles[c]);
            EXPECT_EQ(grid->ColHidden(col), QLatin1String(titles[c]) == QLatin1String("code") ||
                                                     QLatin1String(titles[c]) == QLatin1String("flag"));
        }
        EXPECT_EQ(grid->MaxRows(), 0);
        // Every working grid sits at the same twip position, each inside its own frame.
        EXPECT_EQ(grid->pos(), ui::TwipsPoint(90, 855)) << "every working grid at its designed place";
    }
    EXPECT_EQ(d->cmbQuery->count(), 4);
    EXPECT_EQ(Str(d->cmbQuery->itemText(0)), "索书号");
    EXPECT_EQ(Str(d->cmbQuery->itemText(3)), "出版社");
}

TEST_F(ConsignDesk, resizing_gives_the_request_and_violation_frames_and_their_grids_the_room_and_keeps_the_others)
{
    grantRights(kAllDeskRights);
    frmMain* main = activeMain();
    frmConsign* d = openDesk(*main);
    ASSERT_NE(d, nullptr);
    // Sizes recorded while the desk is maximized, to compare against after each resize.
    const QSize lendFrame = d->fraBack[3]->size();
    const QSize readerFrame = d->fraBack[0]->size();
    const QSize lendGrid = d->spdLendBook->size();
    auto* frame = qobject_cast<QMdiSubWindow*>(d->parentWidget());
    ASSERT_NE(frame, nullptr);
    // The subwindow is restored from maximized so that resize() takes effect.
    frame->showNormal();
    for (const QSize size : {QSize(1200, 800), QSize(900, 700), QSize(120, 120)}) {
        SCOPED_TRACE(Str(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
        frame->resize(size);
        // The frames' designed top is 184. If fraBack[2] is at 190, for example, shift is 6 and
        // the frames must be 226 shorter than the desk.
        const int shift = d->fraBack[2]->y() - 184;  // a band taller than designed moves the frames down
        for (const std::size_t f : {std::size_t{2}, std::size_t{5}}) {
            // For a desk of 1000 by 700 with no shift, frames 2 and 5 become 988 by 480. At 120 by
            // 120, both sizes bottom out at 0.
            EXPECT_EQ(d->fraBack[f]->width(), std::max(0, d->width() - 12));
            EXPECT_EQ(d->fraBack[f]->height(), std::max(0, d->height() - 220 - shift));
        }
        // All three request grids share frame 2 and fill it less 13 by 64: 975 by 416 in the
        // example above.
        for (ui::Grid* grid : {d->spdApplyBook, d->spdApplyList, d->spdLendDetail}) {
            EXPECT_EQ(grid->width(), std::max(0, d->fraBack[2]->width() - 13));
            EXPECT_EQ(grid->height(), std::max(0, d->fraBack[2]->height() - 64));
        }
        EXPECT_EQ(d->spdVolt->width(), std::max(0, d->fraBack[5]->width() - 13));
        EXPECT_EQ(d->spdVolt->height(), std::max(0, d->fraBack[5]->height() - 64));
        // The lend frame, the reader frame and the lend grid keep the sizes they had before
        // resizing.
        EXPECT_EQ(d->fraBack[3]->size(), lendFrame);
        EXPECT_EQ(d->fraBack[0]->size(), readerFrame);
        EXPECT_EQ(d->spdLendBook->size(), lendGrid);
    }
}

// ---------------------------------------------------------------------------
// The boxes

TEST_F(ConsignDesk, the_command_barcode_re_enters_the_mode_from_the_request_and_lend_boxes_only)
{
    struct Case {
        const char* name;
        const char* parameter;  // system parameter 22
        const char* page;       // the mode the scan is made in
        const char* scanned;
        bool reEntered;
        // A scan taken as a book finds no copy of that barcode: the box
        // saying so (a message code, or a literal text), "" for none.
        const char* code = "";
        const char* text = "";
    };
    // A scan is trimmed and upper-cased before the compare, so " next0001 " matches NEXT0001. A
    // lower-case parameter never matches, and a blank scan against an empty parameter raises
    // nothing. In Return mode the barcode is looked up as a book.
    const Case cases[] = {
        {"request box, typed in lower case", "NEXT0001", "Apply", " next0001 ", true},
        {"lend box", "NEXT0001", "Lend", "NEXT0001", true},
        {"lend box, another barcode", "NEXT0001", "Lend", "NEXT0002", false, "", "该书条码不存在。"},
        {"lend box, a parameter in lower case never matches", "next0001", "Lend", "next0001", false, "", "该书条码不存在。"},
        {"lend box, an empty parameter never matches", "", "Lend", " ", false},
        {"return box takes it as a book", "NEXT0001", "Return", "NEXT0001", false, "ELT130", "该书不存在！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grantRights(kAllDeskRights);
        setCommandBarcode(QString::fromLatin1(c.parameter));
        frmMain* main = activeMain();
        frmConsign* d = openDesk(*main);
        ASSERT_NE(d, nullptr);
        // After entering the mode, the screen is set up as if a reader had been loaded, so that a
        // re-entry has something to clear.
        d->ShowPage(QString::fromLatin1(c.page));
        // As a loaded reader leaves it: the working frame open, the reader
        // items on, a list pressed.
        const std::string page = c.page;
        const int frame = modeScreens().at(page).frame;
        d->fraBack[0]->setEnabled(page == "Return");
        d->fraBack[static_cast<std::size_t>(frame)]->setEnabled(true);
        for (const char* key : {"Detail", "Auth", "Rule", "ApplyList", "LendDetail"})
            d->tbConsign->Item(key).SetEnabled(true);
        // A reader name and three rows in each grid show whether the re-entry clears them.
        d->txtDetail[0]->setText(QStringLiteral("张三"));
        d->spdApplyBook->SetMaxRows(3);
        d->spdLendBook->SetMaxRows(3);
        QLineEdit* box = page == "Apply" ? d->txtApplyBook : page == "Lend" ? d->txtLendBook : d->txtReturnBook;
        box->setFocus();
        // A box is queued only for cases that expect one; code may be empty when a literal text is
        // matched.
        if (*c.text)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = c.code, .text = QString::fromUtf8(c.text)});

        typeAndEnter(*box, QString::fromLatin1(c.scanned));
        // No steps left means each queued box was raised and answered.
        EXPECT_EQ(messages.stepsLeft(), 0u);
        if (c.reEntered) {
            expectScreen(*d, page);
            EXPECT_EQ(Str(d->txtDetail[0]->text()), "");
            // Only Apply and Lend re-enter, so the other operand of this choice is the lend grid.
            EXPECT_EQ((page == "Apply" ? d->spdApplyBook : d->spdLendBook)->MaxRows(), 0) << "the mode's grid is emptied";
        } else {
            EXPECT_EQ(d->m_intDeskMode, modeScreens().at(page).mode);
            EXPECT_TRUE(d->fraBack[static_cast<std::size_t>(frame)]->isEnabled()) << "the reader stays";
            EXPECT_EQ(Str(d->txtDetail[0]->text()), "张三");
            EXPECT_EQ(d->focusWidget(), box);
        }
        // In both outcomes the scanned box is emptied.
        EXPECT_EQ(Str(box->text()), "") << "the box is emptied for the next scan";
        testsupport::DestroyLoadedForms();
    }
}

// A plain test with no window: ReaderCardOfScan reads only the reading-rule globals set here.
TEST(ConsignDeskScan, the_reader_box_reads_the_card_trimmed_upper_cased_and_through_the_reading_rule_when_it_is_in_use)
{
    struct Case {
        qint16 used;
        const char* scanned;
        const char* card;
    };
    // With the rule off, a scan is only trimmed and upper-cased. With it on and a segment from 3
    // of length 6, XXD00012ZZ gives the characters from the third on, D00012. A scan too short for
    // the segment is kept as it stands.
    const Case cases[] = {
        {0, "  d0001  ", "D0001"},
        {0, "   ", ""},
        {0, "xxd00012zz", "XXD00012ZZ"},
        {1, " xxd00012zz ", "D00012"},
        {1, "ab", "AB"},  // shorter than the rule's segment: left as scanned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scanned);
        // Reset for each case so values from the previous case do not carry over.
        testsupport::ForgetBarReadRule();
        gblnBarReadByPosition = true;
        gBarReadSegments = {{QStringLiteral("3"), QStringLiteral("6")}, {}};
        gintBarReadUsed = c.used;
        EXPECT_EQ(Str(ReaderCardOfScan(QString::fromLatin1(c.scanned))), c.card);
    }
    // Cleared again so the globals set here do not reach later tests.
    testsupport::ForgetBarReadRule();
}

TEST_F(ConsignDesk, a_scan_the_reading_rule_makes_empty_or_a_blank_scan_loads_no_reader_and_changes_nothing)
{
    grantRights(kAllDeskRights);
    frmMain* main = activeMain();
    frmConsign* d = openDesk(*main);
    ASSERT_NE(d, nullptr);
    // Separator mode: a campus-card track without its fields reads as no card.
    gintBarReadUsed = 1;
    // The rule is on and reads by separator rather than by position.
    gblnBarReadByPosition = false;
    for (const char* scanned : {"1234567025", "   "}) {
        SCOPED_TRACE(scanned);
        d->txtReader->setFocus();
        typeAndEnter(*d->txtReader, QString::fromLatin1(scanned));
        // A scan that reads as no card is still cleared from the box, and the Apply entry screen
        // stays as it was.
        EXPECT_EQ(Str(d->txtReader->text()), "");
        expectScreen(*d, "Apply");
    }
    for (QLineEdit* box : {d->txtApplyBook, d->txtLendBook, d->txtReturnBook}) {
        SCOPED_TRACE(Str(box->objectName()));
        // The request and lend frames are enabled so their boxes take the blank scans.
        d->fraBack[2]->setEnabled(true);
        d->fraBack[3]->setEnabled(true);
        typeAndEnter(*box, QStringLiteral("   "));
    }
    // Blank book scans change neither the mode nor the frame, and raise no box.
    EXPECT_EQ(d->m_intDeskMode, 0);
    EXPECT_EQ(d->WorkingFrame(), 2);
    EXPECT_TRUE(messages.messages().empty());
}

// ---------------------------------------------------------------------------
// The lists

TEST_F(ConsignDesk, pressing_one_list_item_disables_the_other_and_releasing_it_returns_to_the_titles)
{
    grantRights(kAllDeskRights);
    frmMain* main = activeMain();
    frmConsign* d = openDesk(*main);
    ASSERT_NE(d, nullptr);
    ui::CommandItem& applyList = d->tbConsign->Item("ApplyList");
    ui::CommandItem& lendDetail = d->tbConsign->Item("LendDetail");
    // Both list items are enabled by hand because no reader is loaded.
    applyList.SetEnabled(true);
    lendDetail.SetEnabled(true);
    // Two rows set before the click show that pressing the item shows the list as it stands and
    // does not reload it.
    d->spdApplyList->SetMaxRows(2);

    applyList.Click();
    EXPECT_TRUE(applyList.Checked());
    // While one list is pressed, the other list item is disabled; releasing it enables the other
    // again and returns the request grid to the titles.
    EXPECT_FALSE(lendDetail.Enabled());
    EXPECT_EQ(d->RequestGrid(), d->spdApplyList);
    EXPECT_EQ(d->spdApplyList->MaxRows(), 2) << "the list is shown as last loaded";
    applyList.Click();
    EXPECT_TRUE(lendDetail.Enabled());
    EXPECT_EQ(d->RequestGrid(), d->spdApplyBook);

    d->spdLendDetail->SetMaxRows(2);
    lendDetail.Click();
    EXPECT_TRUE(lendDetail.Checked());
    EXPECT_FALSE(applyList.Enabled());
    EXPECT_EQ(d->RequestGrid(), d->spdLendDetail);
    lendDetail.Click();
    EXPECT_TRUE(applyList.Enabled());
    EXPECT_EQ(d->RequestGrid(), d->spdApplyBook);
}

TEST_F(ConsignDesk, the_query_field_is_saved_at_close_and_chosen_again_at_the_next_opening_without_taking_the_focus)
{
    struct Case {
        const char* stored;  // nullptr: nothing stored yet
        int opensWith;
        int chosen;
    };
    // A stored 2 or 3 opens on that entry. Nothing stored, 7 (past the four entries) and x (not a
    // number) all open on entry 0. The value chosen afterwards is what must be saved.
    const Case cases[] = {{nullptr, 0, 2}, {"2", 2, 3}, {"3", 3, 0}, {"7", 0, 1}, {"x", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "nothing");
        // The setting is deleted first, so each case starts only from what it stores.
        rt::DeleteSetting(App::Title(), QStringLiteral("Settings"), QStringLiteral("QuerySelect"));
        if (c.stored)
            rt::SaveSetting(App::Title(), QStringLiteral("Settings"), QStringLiteral("QuerySelect"), QString::fromLatin1(c.stored));
        grantRights(kAllDeskRights);
        frmMain* main = activeMain();
        frmConsign* d = openDesk(*main);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->cmbQuery->currentIndex(), c.opensWith);
        // Restoring the query field leaves the focus in the reader box.
        EXPECT_EQ(d->focusWidget(), d->txtReader);

        // Frame 2 is enabled so the request box can take the focus when the choice changes.
        d->fraBack[2]->setEnabled(true);
        d->cmbQuery->setCurrentIndex(c.chosen);
        EXPECT_EQ(d->focusWidget(), d->txtApplyBook) << "a later choice puts the worker into the request box";
        EXPECT_TRUE(d->close());
        // Deferred deletes run now, so the closed desk is gone before the next checks.
        testsupport::DeleteLaterNow();
        EXPECT_EQ(desk(), nullptr);
        // At close, the choice goes both to the global and to the stored setting.
        EXPECT_EQ(gintQuerySelect, c.chosen);
        EXPECT_EQ(Str(rt::GetSetting(App::Title(), QStringLiteral("Settings"), QStringLiteral("QuerySelect"), {})),
                  std::to_string(c.chosen));
        testsupport::DestroyLoadedForms();
    }
}

TEST_F(ConsignDesk, choosing_a_row_of_the_title_grid_sets_the_call_number_and_a_title_row_drops_its_location_rows)
{
    grantRights(kAllDeskRights);
    frmMain* main = activeMain();
    frmConsign* d = openDesk(*main);
    ASSERT_NE(d, nullptr);
    d->fraBack[2]->setEnabled(true);
    ui::Grid& grid = *d->spdApplyBook;
    // Two titles, not in the library, with the location rows listed under them.
    const std::vector<std::vector<const char*>> rows = {
        {"ZZ9/1", "题名一", "西校区书库", "2", "1", "0", "C01"},
        {"", "", "东校区书库", "1", "1", "0", "D01"},
        {"", "", "总馆书库", "1", "0", "1", "A01"},
        {"ZZ9/2", "题名二", "西校区书库", "1", "1", "0", "C01"},
        {"", "", "东校区书库", "1", "1", "0", "D01"},
    };
    // Rows fill columns 1, 2, 5, 6, 7, 8 and 10: call number, title, location, three counts and
    // the hidden location code.
    grid.SetMaxRows(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int row = static_cast<int>(r) + 1;
        const std::vector<int> cols = {1, 2, 5, 6, 7, 8, 10};
        for (std::size_t c = 0; c < cols.size(); ++c)
            grid.SetTextMatrix(row, cols[c], QString::fromUtf8(rows[r][c]));
    }
    // Pairs each row's call number with its location, to show which rows exist.
    const auto column1 = [&grid] {
        std::vector<std::string> texts;
        for (int row = 1; row <= grid.MaxRows(); ++row)
            texts.push_back(Str(grid.TextMatrix(row, 1)) + "|" + Str(grid.TextMatrix(row, 5)));
        return texts;
    };
    const std::vector<std::string> listed = column1();

    // Choosing row 0, the header, leaves the call number empty.
    d->spdApplyBook_RowChosen(0);
    EXPECT_EQ(Str(d->m_varCallNo.toText()), "") << "the header row does nothing";

    // Row 3 is a location row with no call number of its own, so the title above it, ZZ9/1,
    // supplies the call number.
    clickCell(grid, 3, 2);
    EXPECT_EQ(Str(d->m_varCallNo.toText()), "ZZ9/1");
    EXPECT_EQ(column1(), listed) << "a location row only changes the call number";
    EXPECT_EQ(Str(grid.TextMatrix(3, 0)), "*");
    // The chosen row is marked with * in column 0 and coloured 0xFFFFC0.
    EXPECT_EQ(grid.RowBackColor(3), 0xFFFFC0);

    // Moving to row 5 takes ZZ9/2 and returns row 3 to no marker and white.
    clickCell(grid, 5, 3);
    EXPECT_EQ(Str(d->m_varCallNo.toText()), "ZZ9/2");
    EXPECT_EQ(Str(grid.TextMatrix(3, 0)), "") << "the row left loses its marker";
    EXPECT_EQ(grid.RowBackColor(3), 0xFFFFFF);
    EXPECT_EQ(Str(grid.TextMatrix(5, 0)), "*");

    clickCell(grid, 5, 2);
    EXPECT_EQ(Str(grid.TextMatrix(5, 0)), "*") << "a move inside the row leaves the marker";
    EXPECT_EQ(grid.RowBackColor(5), 0xFFFFC0);

    // Choosing title row 1 drops its two location rows and lists its locations again. This title
    // has none in the library, so 5 rows become 3 and the title row's location and count cells are
    // emptied.
    clickCell(grid, 1, 3);
    EXPECT_EQ(Str(d->m_varCallNo.toText()), "ZZ9/1");
    EXPECT_EQ(column1(), (std::vector<std::string>{"ZZ9/1|", "ZZ9/2|西校区书库", "|东校区书库"}))
        << "the title row's locations are listed anew (this title has none in the library)";
    for (int col : {5, 6, 7, 8, 10})
        EXPECT_EQ(Str(grid.TextMatrix(1, col)), "") << col;
    EXPECT_EQ(Str(grid.TextMatrix(1, 2)), "题名一");
}

TEST_F(ConsignDesk, the_reader_items_open_the_reader_dialogs_by_name_with_the_card_of_the_mode)
{
    grantRights(kAllDeskRights);
    frmMain* main = activeMain();
    frmConsign* d = openDesk(*main);
    ASSERT_NE(d, nullptr);
    struct Case {
        const char* page;
        const char* item;
        const char* dialog;
        const char* barcode;  // what the detail dialog is given; nullptr: not changed
    };
    // Detail passes the reader box's card in Apply and Lend and txtDetail[3] in Return. Auth and
    // Rule leave the reader barcode unchanged.
    const Case cases[] = {
        {"Apply", "Detail", "frmRedrDetail", "D0001"},
        {"Lend", "Detail", "frmRedrDetail", "D0001"},
        {"Return", "Detail", "frmRedrDetail", "D0077"},
        {"Apply", "Auth", "frmRedrAuth", nullptr},
        {"Apply", "Rule", "frmRedrRule", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.item);
        d->ShowPage(QString::fromLatin1(c.page));
        // As a loaded reader leaves the desk.
        d->txtReader->setText(QStringLiteral("D0001"));
        d->txtDetail[3]->setText(QStringLiteral("D0077"));
        d->tbConsign->Item(c.item).SetEnabled(true);
        // A marker value shows whether the item wrote the reader barcode.
        gstrRedrBarcode = QStringLiteral("unchanged");
        QWidget* owner = nullptr;
        // The named dialog is answered when it appears, and its parent is recorded.
        messages.queueModal([&owner](QDialog& dialog) { owner = dialog.parentWidget(); }, QString::fromLatin1(c.dialog));
        d->tbConsign->Item(c.item).Click();
        EXPECT_EQ(Str(gstrRedrBarcode), c.barcode ? c.barcode : "unchanged");
        EXPECT_EQ(owner, d) << "shown modally over the desk";
    }
}

class OwnRequestCancel : public ConsignDesk {
protected:
    // One title queued by R1 to R4 at C01 and by S1 to S3 at D01, each queue numbered from 1. R2
    // is the loaded reader, with his C01 request shown as place 2 in the pressed apply list.
    void SetUp() override
    {
        ConsignDesk::SetUp();
        title = library().AddTitle({});
        for (const char* reader : {"R1", "R2", "R3", "R4"}) {
            library().AddReader({.certId = reader});
            library().AddRequest({.reader = reader, .title = title, .holding = "C01", .pickup = "A01"});
        }
        // The same title's queue at another holding location.
        for (const char* reader : {"S1", "S2", "S3"}) {
            library().AddReader({.certId = reader});
            library().AddRequest({.reader = reader, .title = title, .holding = "D01", .pickup = "A01"});
        }
        gstrCurCertId = "R2";
        grantRights(kAllDeskRights);
        main = activeMain();
        d = openDesk(*main);
        ASSERT_NE(d, nullptr);
        // R2's open requests as the reader loading listed them.
        d->fraBack[2]->setEnabled(true);
        d->tbConsign->Item("ApplyList").SetEnabled(true);
        d->tbConsign->Item("ApplyList").Click();
        d->spdApplyList->SetMaxRows(1);
        // The row gives the call number in column 2, the location in column 3, the place in column
        // 6 and the location code in column 10.
        d->spdApplyList->SetTextMatrix(1, 2, title.callNo);
        d->spdApplyList->SetTextMatrix(1, 3, QStringLiteral("西校区书库"));
        d->spdApplyList->SetTextMatrix(1, 6, QStringLiteral("2"));
        d->spdApplyList->SetTextMatrix(1, 10, QStringLiteral("C01"));
    }

    // Reader → (place, state) of the title's requests.
    std::map<std::string, std::pair<qint64, std::string>> queue()
    {
        // The map is keyed by reader alone, so a reader with two rows for the title keeps only the
        // last one read. The two-location test uses its own query for that reason.
        const db::Rowset rows = database.connect()->Query(
            QStringLiteral("SELECT cert_id, relegate_no, relegate_flag FROM relegate_lst WHERE call_no = '%1'").arg(title.callNo));
        std::map<std::string, std::pair<qint64, std::string>> result;
        for (qsizetype r = 0; r < rows.rowCount; ++r)
            result[Str(rows.value(r, 0).toText())] = {rows.value(r, 1).toLong(), Str(rows.value(r, 2).toText())};
        return result;
    }

    using Queue = std::map<std::string, std::pair<qint64, std::string>>;
    // Every request is open (flag "0") and numbered from 1 within its location's queue.
    const Queue before = {{"R1", {1, "0"}}, {"R2", {2, "0"}}, {"R3", {3, "0"}}, {"R4", {4, "0"}},
                          {"S1", {1, "0"}}, {"S2", {2, "0"}}, {"S3", {3, "0"}}};

    demo::FixtureBuilder::TitleKeys title;
    frmMain* main = nullptr;
    frmConsign* d = nullptr;
};

TEST_F(OwnRequestCancel, cancelled_at_the_question_nothing_changes)
{
    ASSERT_EQ(queue(), before);
    // Cancel is the answer to the confirmation box that column 1 of the list row raises.
    messages.queueAnswer(MessageAnswer::Cancel, {.code = "QCM003"});
    clickCell(*d->spdApplyList, 1, 1);
    EXPECT_EQ(queue(), before);
    EXPECT_EQ(messages.messages().size(), 1u);
}

TEST_F(OwnRequestCancel, confirmed_the_request_is_cancelled_and_those_behind_it_move_up_in_its_queue_only)
{
    messages.queueAnswer(MessageAnswer::Ok, {.code = "QCM003"});
    clickCell(*d->spdApplyList, 1, 1);
    // R2's request gets place 0 and flag "2". R3 and R4 move from 3 and 4 up to 2 and 3, and the
    // D01 queue stays as it was.
    const Queue after = {{"R1", {1, "0"}}, {"R2", {0, "2"}}, {"R3", {2, "0"}}, {"R4", {3, "0"}},
                         {"S1", {1, "0"}}, {"S2", {2, "0"}}, {"S3", {3, "0"}}};
    EXPECT_EQ(queue(), after);
    EXPECT_EQ(messages.messages().size(), 1u) << "no message on success";
    // A successful cancel writes no log row of type 44.
    EXPECT_EQ(database.connect()->Query("SELECT count(*) FROM log_detl WHERE log_type LIKE '44%'").value(0, 0).toLong(), 0)
        << "no operation-log row";
    EXPECT_NE(desk(), nullptr);
}

// The suite's other modules write requests without the key this database
// keeps (one open request per reader and title): R2 waits at D01 as well,
// with S4 behind him. The cancel takes him out of both queues, and both close
// up.
TEST_F(OwnRequestCancel, a_reader_waiting_at_two_holding_locations_leaves_both_queues_and_both_close_up)
{
    // The unique index is dropped so R2 can hold a second open request for the title.
    database.run({QStringLiteral("DROP INDEX relegate_lst_open_uk")});
    library().AddRequest({.reader = "R2", .title = title, .holding = "D01", .pickup = "A01"});
    library().AddReader({.certId = "S4"});
    library().AddRequest({.reader = "S4", .title = title, .holding = "D01", .pickup = "A01"});
    const auto queues = [&] {
        // Ordering by location and then by reader keeps the expected text stable.
        const db::Rowset rows = database.connect()->Query(
            QStringLiteral("SELECT cert_id, location, relegate_no, relegate_flag FROM relegate_lst WHERE call_no = '%1' "
                           "ORDER BY location, cert_id")
                .arg(title.callNo));
        std::string text;
        for (qsizetype r = 0; r < rows.rowCount; ++r) {
            for (int c = 0; c < 4; ++c)
                text += (c ? " " : "") + Str(rows.value(r, c).toText());
            text += "\n";
        }
        return text;
    };
    messages.queueAnswer(MessageAnswer::Ok, {.code = "QCM003"});

    clickCell(*d->spdApplyList, 1, 1);

    // R2 leaves both queues. At D01, S1 to S3 keep 1 to 3 and S4 ends at 4.
    EXPECT_EQ(queues(), "R1 C01 1 0\nR2 C01 0 2\nR3 C01 2 0\nR4 C01 3 0\n"
                        "R2 D01 0 2\nS1 D01 1 0\nS2 D01 2 0\nS3 D01 3 0\nS4 D01 4 0\n");
    EXPECT_EQ(messages.messages().size(), 1u) << "no message on success";
    EXPECT_NE(desk(), nullptr);
}

TEST_F(OwnRequestCancel, a_request_another_desk_cancelled_first_is_reported_and_nothing_changes)
{
    // Another desk's cancel is simulated by writing R2's row as cancelled before the click.
    database.run({QStringLiteral("UPDATE relegate_lst SET relegate_flag='2', relegate_no=0 WHERE cert_id='R2'")});
    Queue expected = before;
    expected["R2"] = {0, "2"};
    messages.queueAnswer(MessageAnswer::Ok, {.code = "QCM003"});
    // The second box carries kRowsChangedMessage from its second character on.
    messages.queueAnswer(MessageAnswer::Ok, {.text = QString::fromUtf16(kRowsChangedMessage).mid(1)});
    clickCell(*d->spdApplyList, 1, 1);
    // Only the direct update remains in the table; no other row is renumbered.
    EXPECT_EQ(queue(), expected);
    EXPECT_EQ(messages.messages().size(), 2u);
    EXPECT_NE(desk(), nullptr) << "a refused cancel keeps the desk";
}

}  // namespace
