/*
 * GoogleTest tests that drive the allocation desk window frmFind, either from the main window's
 * commands or built on its own, and read its widgets, grids and members back for assertions. The
 * AllocationDesk fixture grants worker 0002 rights, fills the global CNMARC display settings and
 * opens the desk through menu or toolbar items. The AllocationDeskScan fixture seeds copies,
 * readers, one overdue loan and three requests, then builds frmFind directly and scans barcodes
 * into it. Each test queues the answer to a message or dialog before the action that raises it,
 * then checks how many queued steps are left. Globals such as gstrSdsd, gTitleFieldCN,
 * gMarcShowPara, gvarRights and gvarSysParams are set during a test and reset in TearDown, so one
 * test's settings do not reach the next.
 */
#include "consign/allocation/frmFind.h"

#include "consign/allocation/locationgroups.h"
#include "consign/desk/frmAttachment.h"
#include "core/codetables.h"
#include "core/libdb.h"
#include "core/sysparams.h"
#include "marc/marcpara.h"
#include "platform/ui/colors.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/twips.h"
#include "shell/frmMain.h"
#include "shell/mainsettings.h"
#include "shell/shelldialogs.h"
#include "tests/consign/deskreaderfixture.h"
#include "tests/shell/mainwindowfixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

using ui::CommandStyle;
using ui::MessageAnswer;

using testsupport::Str;

// Returns a combo box's item texts in list order as std::string, so a test can compare the whole
// list with one vector; an empty combo gives an empty vector.
std::vector<std::string> Entries(const QComboBox& combo)
{
    std::vector<std::string> entries;
    for (int i = 0; i < combo.count(); ++i)
        entries.push_back(Str(combo.itemText(i)));
    return entries;
}

// Toolbar keys of the four pages, indexed by the page number FrontPage returns; expectPage relies
// on this order matching the first four frames of fraBack.
const char* const kPageKeys[] = {"Find", "ApplyList", "FindList", "Connect"};

class AllocationDesk : public shelltest::MainWindowFixture {
protected:
    // Runs once for the whole suite, before any test clicks a command that opens one of these
    // windows.
    static void SetUpTestSuite()
    {
        RegisterShellDialogs();
        RegisterAllocationWindows();
    }

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // Every test starts with right 4029; tests that need other rights call grantRights again,
        // which replaces this grant.
        grantRights({"4029"});
        // The display elements of a CNMARC record as the library's parameters
        // give them: title, author (element 1) and publisher (element 3).
        gTitleFieldCN = {"200a", "200e", "200d", ""};
        // The first display table gets eleven default rows; only rows 2 and 8 carry field lists,
        // so any other row the desk reads stays empty.
        gMarcShowPara[0].assign(11, MarcParaRow{});
        gMarcShowPara[0][2].MarcField = "200f,701a,702a";
        gMarcShowPara[0][8].MarcField = "210c";
    }

    void TearDown() override
    {
        // The globals are reset after the base teardown so the next test starts with no title
        // fields, an empty display table and gstrSdsd "0", which keeps the last barcode character.
        MainWindowFixture::TearDown();
        gTitleFieldCN.clear();
        gMarcShowPara[0].clear();
        gstrSdsd = QStringLiteral("0");
    }

    // The worker's rights as the login reads them.
    void grantRights(const QStringList& rights)
    {
        // Deleting every stored right first makes the given list replace the earlier grant instead
        // of adding to it.
        database.run({"DELETE FROM user_auth_lst"});
        library().GrantRights(QStringLiteral("0002"), rights);
        // Reloads gvarRights from the table for worker 0002; ASSERT_EQ only works in a function
        // returning void, which is why this helper returns nothing.
        ASSERT_EQ(LIB_DB_Select("SELECT modu_code FROM user_auth_lst WHERE wkr_no='0002'", gvarRights, 0), 0);
    }

    void setSysParams(const std::vector<std::vector<Variant>>& extra)
    {
        // The row with code "1" always comes first; the extra rows follow it, so a parameter left
        // out of extra is absent from gvarSysParams altogether rather than kept from before.
        std::vector<std::vector<Variant>> rows = {{"1", "澜汐大学图书馆"}};
        rows.insert(rows.end(), extra.begin(), extra.end());
        gvarSysParams = testsupport::MakeResult({"sys_para_code", "sys_para_value"}, rows);
    }

    // Waiting until the main window is active makes later focus checks and key clicks go to this
    // window.
    frmMain* activeMain()
    {
        frmMain* main = loadMain();
        main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(main));
        return main;
    }

    // Looks up the loaded form by its name; qobject_cast of a null pointer gives nullptr, which
    // the tests read as "no desk is open".
    static frmFind* desk() { return qobject_cast<frmFind*>(ui::FindLoadedForm(QStringLiteral("frmFind"))); }

    // Opens the desk the way a worker does, through the main window's menu; the default key shows
    // page 0.
    frmFind* openDesk(frmMain& main, const char* menuKey = "mnuConsignFind")
    {
        main.cmdBar->Item(QString::fromLatin1(menuKey)).Click();
        frmFind* opened = desk();
        EXPECT_NE(opened, nullptr);
        return opened;
    }

    // Fills the box at once and presses Return, as a barcode scanner does.
    static void typeAndEnter(QLineEdit& box, const QString& text)
    {
        box.setText(text);
        QTest::keyClick(&box, Qt::Key_Return);
    }

    // Every box of the item panel of page 书刊划到, in the panel's order.
    static std::vector<QLineEdit*> panelBoxes(const frmFind& d)
    {
        // Eleven boxes; the tests set and check them all together.
        return {d.txtBookName, d.txtState,  d.txtLocation, d.txtCallno, d.txtPropno, d.txtBarCode,
                d.txtAuthor,   d.txtPubl,   d.txtPrice,    d.txtInDate, d.txtAttach};
    }

    // Locations of three groups; two desks (location_sort '3') in group 01
    // and one in group 02, listed by their sequence, not their codes.
    void addGroupsAndDesks()
    {
        // Codes are added out of their sort order: P02 and P01 share campus 01, B01 and B02 share
        // campus 02, X01 stands alone in 27.
        library().AddLocation({.code = "B01", .name = "东区阅览室", .campus = "02"});
        library().AddLocation({.code = "B02", .name = "东区书库", .campus = "02"});
        library().AddLocation({.code = "P02", .name = "南区借书处", .campus = "01"});
        library().AddLocation({.code = "P01", .name = "北区借书处", .campus = "01"});
        library().AddLocation({.code = "X01", .name = "校外书库", .campus = "27"});
        // Only the campus-02 locations get a location_dept. B02's oper_type is '1', so it is not a
        // desk, and the sequences put P02 before P01 even though its code sorts later.
        database.run({"UPDATE location_lst SET location_dept = '东区分馆' WHERE location_property = '02'",
                      "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('P02', '3', 1)",
                      "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('P01', '3', 2)",
                      "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('B01', '3', 3)",
                      "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('B02', '1', 1)"});
    }
};

// What a page switch leaves on the screen.
// A page just chosen has its barcode box emptied and the focus in it.
void expectPage(const frmFind& d, int page, bool justChosen = true)
{
    // Names the page in every failure message that follows.
    SCOPED_TRACE(std::string("page ") + kPageKeys[page]);
    EXPECT_EQ(d.FrontPage(), page);
    // Exactly one page item may be checked and exactly one of the first four frames visible, both
    // at index page.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.tbFind->Item(QString::fromLatin1(kPageKeys[i])).Checked(), i == page) << kPageKeys[i];
        EXPECT_EQ(d.fraBack[static_cast<std::size_t>(i)]->isVisible(), i == page) << kPageKeys[i];
    }
    // A separator click leaves the boxes untouched, so their emptiness and focus are not checked
    // then.
    if (!justChosen)
        return;
    // Only pages 0 and 3 have a barcode box; pages 1 and 2 check nothing more.
    if (page == 0) {
        EXPECT_EQ(d.focusWidget(), d.txtFindBook);
        EXPECT_EQ(d.txtFindBook->text(), QString());
    } else if (page == 3) {
        EXPECT_EQ(d.focusWidget(), d.txtConnectBook);
        EXPECT_EQ(d.txtConnectBook->text(), QString());
    }
}

// ---------------------------------------------------------------------------
// Opening from the main window

TEST_F(AllocationDesk, each_command_of_the_main_window_opens_the_desk_on_its_page_only_with_right_4029)
{
    // One command: whether it sits in the menu or on the toolbar, its item key, and the page it
    // must show.
    struct Command {
        const char* how;
        const char* item;
        int page;
    };
    const Command commands[] = {
        {"menu", "mnuConsignFind", 0},     {"menu", "mnuConsignApplyList", 1}, {"menu", "mnuConsignFindList", 2},
        {"menu", "mnuConsignConnect", 3},  {"toolbar", "Find", 0},            {"toolbar", "ApplyList", 1},
        {"toolbar", "FindList", 2},        {"toolbar", "Connect", 3},
    };
    for (const Command& c : commands) {
        // Each command is tried first without right 4029 and then with it, so a refused open
        // leaves nothing that the granted try could reuse.
        for (const bool granted : {false, true}) {
            SCOPED_TRACE(std::string(c.how) + " " + c.item + (granted ? " with the right" : " without the right"));
            // The refused case holds four neighbouring rights, so only the absence of 4029 causes
            // the refusal.
            grantRights(granted ? QStringList{"4029"} : QStringList{"4026", "4027", "4028", "4030"});
            frmMain* main = activeMain();
            // The message count is taken here so only messages raised by this click are counted.
            const std::size_t before = messages.messages().size();
            if (!granted)
                messages.queueAnswer(MessageAnswer::Ok, {.code = "ECM504"});
            if (QLatin1String(c.how) == QLatin1String("toolbar"))
                main->tbToolBar->Item(QString::fromLatin1(c.item)).Click();
            else
                main->cmdBar->Item(QString::fromLatin1(c.item)).Click();

            EXPECT_EQ(messages.messages().size(), before + (granted ? 0u : 1u));
            frmFind* d = desk();
            if (!granted) {
                EXPECT_EQ(d, nullptr) << "nothing is opened";
            } else {
                ASSERT_NE(d, nullptr);
                EXPECT_EQ(Str(d->windowTitle()), "委托划到");
                ASSERT_NE(main->mdiArea()->activeSubWindow(), nullptr);
                EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), d);
                // The desk opens maximized inside the MDI area and is its active subwindow.
                EXPECT_TRUE(main->mdiArea()->activeSubWindow()->isMaximized());
                expectPage(*d, c.page);
            }
            // Closing every loaded form makes the next iteration open a new desk rather than bring
            // this one forward.
            testsupport::DestroyLoadedForms();
        }
    }
}

// A second command reuses the open desk: it only switches the page and keeps what other pages
// hold.
TEST_F(AllocationDesk, a_page_chosen_in_the_main_window_brings_the_open_desk_forward_with_its_contents)
{
    frmMain* main = activeMain();
    frmFind* d = openDesk(*main);
    ASSERT_NE(d, nullptr);
    // One row on page 0's grid lets the test check that switching pages away and back keeps it.
    d->AddNewestRow(*d->spdFind, {QStringLiteral("I242.4/1")});
    d->txtConnectBook->setText(QStringLiteral("typed"));

    main->cmdBar->Item("mnuConsignFindList").Click();
    EXPECT_EQ(desk(), d) << "one instance";
    expectPage(*d, 2);
    main->cmdBar->Item("mnuConsignFind").Click();
    expectPage(*d, 0);
    EXPECT_EQ(d->spdFind->MaxRows(), 1) << "the other pages keep their contents";
    EXPECT_EQ(Str(d->spdFind->TextMatrix(1, 1)), "I242.4/1");
}

// ---------------------------------------------------------------------------
// The window

TEST_F(AllocationDesk, the_command_bar_holds_the_six_items_on_the_standard_band)
{
    frmMain* main = activeMain();
    frmFind* d = openDesk(*main);
    ASSERT_NE(d, nullptr);
    // The key, caption and style each toolbar item must have, in toolbar order.
    struct Item {
        const char* key;
        const char* caption;
        CommandStyle style;
    };
    const Item items[] = {
        {"Split1", "", CommandStyle::Separator},        {"Find", "书刊划到", CommandStyle::Check},
        {"ApplyList", "申请清单", CommandStyle::Check}, {"FindList", "划到清单", CommandStyle::Check},
        {"Connect", "书刊接收", CommandStyle::Check},    {"Split2", "", CommandStyle::Separator},
    };
    const ui::CommandBar& bar = *d->tbFind;
    // The item count and the band's control count must both be six before the loop indexes them.
    ASSERT_EQ(bar.Items().size(), std::size(items));
    const ui::CommandBand& band = bar.Bar(QStringLiteral("Standard"));
    EXPECT_EQ(Str(band.Caption()), "工具栏");
    EXPECT_EQ(bar.DisplayedBar(), &band);
    ASSERT_EQ(band.Controls().size(), std::size(items));
    for (std::size_t i = 0; i < std::size(items); ++i) {
        const Item& e = items[i];
        SCOPED_TRACE(e.key);
        const ui::CommandItem& item = *bar.Items()[i];
        EXPECT_EQ(Str(item.Key()), e.key);
        EXPECT_EQ(band.Controls()[i], &item);
        EXPECT_EQ(item.Style(), e.style);
        // Separators carry no caption, tooltip or image, so the checks stop at their style.
        if (e.style == CommandStyle::Separator)
            continue;
        EXPECT_EQ(Str(item.Caption()), e.caption);
        EXPECT_EQ(Str(item.ToolTipText()), e.caption);
        // Each page item's image has the same key as the item and must be in the bar's image list.
        EXPECT_EQ(Str(item.Image()), e.key);
        EXPECT_TRUE(bar.Images().Exists(item.Image()));
    }
}

// Page items behave like radio buttons, while clicking a separator changes nothing.
TEST_F(AllocationDesk, the_page_items_act_as_one_radio_group_and_other_keys_do_nothing)
{
    frmMain* main = activeMain();
    frmFind* d = openDesk(*main);
    ASSERT_NE(d, nullptr);
    expectPage(*d, 0);
    // Two rows set before the loop must still be there after every click, whichever page is shown.
    d->spdFind->SetMaxRows(2);

    struct Step {
        const char* key;
        int page;  // in front afterwards
    };
    // Clicking ApplyList twice and Find twice checks that clicking the page already in front keeps
    // it there; the separator steps keep the page from the step before them.
    const Step steps[] = {
        {"ApplyList", 1}, {"ApplyList", 1}, {"Connect", 3}, {"Split1", 3}, {"FindList", 2},
        {"Split2", 2},    {"Find", 0},      {"Find", 0},    {"Connect", 3}, {"Find", 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        // What is typed in the barcode boxes goes when their page is chosen.
        d->txtFindBook->setText(QStringLiteral("C0001"));
        d->txtConnectBook->setText(QStringLiteral("C0002"));
        // As the worker clicks it: a click on a checked item would clear it.
        d->tbFind->Item(QString::fromLatin1(s.key)).Click();
        // Split1 and Split2 are the only keys that are not pages; for them expectPage skips the
        // box checks and the texts typed above must survive.
        const bool pageKey = QString::fromLatin1(s.key).startsWith(QLatin1String("Split")) == false;
        expectPage(*d, s.page, pageKey);
        if (!pageKey) {
            EXPECT_EQ(Str(d->txtFindBook->text()), "C0001");
            EXPECT_EQ(Str(d->txtConnectBook->text()), "C0002");
        }
        EXPECT_EQ(d->spdFind->MaxRows(), 2) << "the allocations stay listed";
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(AllocationDesk, the_pages_hold_their_grids_with_their_columns_and_no_rows)
{
    frmMain* main = activeMain();
    frmFind* d = openDesk(*main);
    ASSERT_NE(d, nullptr);
    struct GridCase {
        ui::Grid* grid;
        QStringList titles;
        std::vector<int> hidden;
    };
    // Column titles by 1-based column and the columns that start hidden; titles in angle brackets
    // name hidden data columns, and page 1's grid hides none.
    const GridCase cases[] = {
        {d->spdFind,
         {"索书号", "馆藏地", "财产号", "题名", "委托馆藏地", "证件号", "姓名", "到书日期", "到书保留截止日期", "", "", "",
          "<MARC_REC_NO>"},
         {10, 11, 12, 13}},
        {d->spdFindList,
         {"索书号", "馆藏地", "财产号", "题名", "委托馆藏地", "证件号", "姓名", "到书日期", "到书保留截止日期",
          "读者条码号", "电话", "移动电话", "<MARC_REC_NO>", "<RELEGATE_KEEP_DAYS>", "送书地"},
         {13, 14}},
        {d->spdConnect,
         {"索书号", "馆藏地", "财产号", "题名", "委托馆藏地", "证件号", "姓名", "到书日期", "到书保留截止日期",
          "<MARC_REC_NO>"},
         {10}},
        {d->spdApplyList,
         {"索书号", "题名", "责任者", "出版社", "委托馆藏地", "证件号", "姓名", "馆藏地", "可借数量", "在馆数量", "电话",
          "移动电话", "邮箱", "已借/最大", "密集库排架号", "送书地"},
         {}},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(Str(c.grid->objectName()));
        EXPECT_EQ(c.grid->MaxRows(), 0);
        ASSERT_EQ(c.grid->MaxCols(), c.titles.size());
        for (int col = 1; col <= c.grid->MaxCols(); ++col) {
            // Row 0 holds the titles; titles[col - 1] turns the 1-based column into the list's
            // index.
            EXPECT_EQ(c.grid->TextMatrix(0, col), c.titles[col - 1]) << col;
            const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), col) != c.hidden.end();
            EXPECT_EQ(c.grid->ColHidden(col), hidden) << col;
        }
    }
    // All four date pickers start on today's date.
    const QDate today = QDate::currentDate();
    for (QDateEdit* picker : {d->dtpApplyBegin, d->dtpApplyEnd, d->dtpFindBegin, d->dtpFindEnd})
        EXPECT_EQ(picker->date(), today) << Str(picker->objectName());
    // The first option of optType starts chosen and chkSend starts unchecked.
    EXPECT_TRUE(d->optType[0]->isChecked());
    EXPECT_FALSE(d->chkSend->isChecked());

    // Kept for the allocations grid, created hidden and never shown.
    ASSERT_NE(d->tbConnect, nullptr);
    EXPECT_TRUE(d->tbConnect->isHidden());
    std::vector<std::string> buttons;
    // Each toolbar action is listed as "objectName text", in the order it was added.
    for (QAction* action : d->tbConnect->actions())
        buttons.push_back(Str(action->objectName()) + " " + Str(action->text()));
    EXPECT_EQ(buttons, (std::vector<std::string>{"Connect 接收", "Print 打印"}));
}

// The frames and grids are laid out from the window's size, with the design's margins given in
// twips.
TEST_F(AllocationDesk, the_pages_and_their_grids_follow_the_window_size)
{
    frmMain* main = activeMain();
    frmFind* d = openDesk(*main);
    ASSERT_NE(d, nullptr);
    // Twips become screen pixels through the platform's conversion, so the expected numbers hold
    // at any screen DPI.
    const auto px = [](double twips) { return ui::TwipsToScreenPixels(twips); };
    struct Page {
        ui::Grid* grid;
        double margin;  // of the grid's height, in twips
    };
    // Each grid's height margin in twips: its page's height less the grid's height.
    const Page pages[] = {{d->spdFind, 2450}, {d->spdApplyList, 1460}, {d->spdFindList, 1880}, {d->spdConnect, 2450}};
    // d->size() is read once, before the loop starts, so the third size is the maximized size the
    // window opened with.
    for (const QSize size : {QSize(1200, 800), QSize(900, 640), d->size()}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        // The subwindow leaves its maximized state so the window can take the size set next.
        main->mdiArea()->activeSubWindow()->showNormal();
        d->resize(size);
        for (std::size_t i = 0; i < 4; ++i) {
            const QFrame& page = *d->fraBack[i];
            SCOPED_TRACE(Str(page.objectName()));
            // Each page frame is 200 twips narrower than the window.
            EXPECT_EQ(page.width(), d->width() - px(200));
            // Under the command bar, as high as the window less 1000 twips
            // from the design's top of the pages.
            EXPECT_GE(page.y(), d->tbFind->height());
            // The page frame's bottom is 1000 twips above the window's bottom, plus 450 twips, so
            // it ends 550 twips above the bottom edge whatever the height.
            EXPECT_EQ(page.y() + page.height(), d->height() - px(1000) + px(450));
            EXPECT_EQ(pages[i].grid->width(), page.width() - px(200));
            // For example page 1's grid is 1460 twips lower than its page, and pages 0 and 3 leave
            // 2450 twips.
            EXPECT_EQ(pages[i].grid->height(), page.height() - px(pages[i].margin));
        }
        // Nothing above the grid of page 书刊划到 is covered by it.
        EXPECT_GE(d->spdFind->y(), d->fraBack[4]->geometry().bottom());
    }
}

TEST_F(AllocationDesk, the_attachment_dialog_reaches_the_attachment_by_its_property)
{
    frmMain* main = activeMain();
    frmFind* d = openDesk(*main);
    ASSERT_NE(d, nullptr);
    // The attachment dialog reads and writes m_strAttachment through kAttachmentProperty.
    d->m_strAttachment = QStringLiteral("光盘1张");
    EXPECT_EQ(Str(d->property(kAttachmentProperty).toString()), "光盘1张");
    // QObject::setProperty returns true only when the name is a declared property, so this also
    // checks the declaration.
    EXPECT_TRUE(d->setProperty(kAttachmentProperty, QString()));
    EXPECT_EQ(Str(d->m_strAttachment), "");
}

TEST_F(AllocationDesk, the_newest_row_alone_is_highlighted_on_top)
{
    frmMain* main = activeMain();
    frmFind* d = openDesk(*main);
    ASSERT_NE(d, nullptr);
    ui::Grid& grid = *d->spdFind;
    // AddNewestRow inserts at row 1; the second call gives fewer cells than the first to show the
    // rest of the new row stays empty.
    d->AddNewestRow(grid, {"A/1", "总馆借书处"});
    ASSERT_EQ(grid.MaxRows(), 1);
    EXPECT_EQ(grid.RowBackColor(1), frmFind::kNewestRowColor);
    d->AddNewestRow(grid, {"B/2"});
    ASSERT_EQ(grid.MaxRows(), 2);
    EXPECT_EQ(Str(grid.TextMatrix(1, 1)), "B/2");
    EXPECT_EQ(Str(grid.TextMatrix(1, 2)), "") << "no cell of the row below leaks into the new one";
    EXPECT_EQ(grid.RowBackColor(1), frmFind::kNewestRowColor);
    EXPECT_EQ(Str(grid.TextMatrix(2, 1)), "A/1");
    EXPECT_EQ(Str(grid.TextMatrix(2, 2)), "总馆借书处");
    // The row pushed down to row 2 goes back to the default window background, so only row 1 is
    // highlighted.
    EXPECT_EQ(grid.RowBackColor(2), ui::vbWindowBackground);
}

// ---------------------------------------------------------------------------
// The barcode box

TEST_F(AllocationDesk, enter_in_an_empty_or_blank_box_only_clears_the_item_panel)
{
    frmMain* main = activeMain();
    frmFind* d = openDesk(*main);
    ASSERT_NE(d, nullptr);
    // Both settings of gstrSdsd are tried: "1" cuts the last character of the scan, and a blank
    // text must still count as empty after the cut.
    for (const bool cutCheckDigit : {false, true}) {
        gstrSdsd = cutCheckDigit ? QStringLiteral("1") : QStringLiteral("0");
        for (const char* typed : {"", "   "}) {
            SCOPED_TRACE(std::string("\"") + typed + "\"" + (cutCheckDigit ? " cutting the check digit" : ""));
            // Filling every box first shows that Enter clears each one.
            for (QLineEdit* box : panelBoxes(*d))
                box->setText(QStringLiteral("before"));
            d->txtFindBook->setFocus();
            typeAndEnter(*d->txtFindBook, QString::fromLatin1(typed));
            for (QLineEdit* box : panelBoxes(*d))
                EXPECT_EQ(Str(box->text()), "") << Str(box->objectName());
            EXPECT_EQ(Str(d->txtFindBook->text()), "");
            EXPECT_EQ(d->focusWidget(), d->txtFindBook);
            // No grid row and, below, no message show that nothing was looked up.
            EXPECT_EQ(d->spdFind->MaxRows(), 0);
        }
    }
    EXPECT_TRUE(messages.messages().empty()) << "nothing is looked up";
}

TEST_F(AllocationDesk, the_item_panel_shows_the_copy_with_its_record_names_and_the_scanned_barcode)
{
    // The record's title, author and publisher reach the panel through the display settings filled
    // in SetUp.
    const auto title = library().AddTitle({.title = "围城", .author = "钱锺书", .publisher = "人民文学出版社"});
    frmMain* main = activeMain();
    frmFind* d = openDesk(*main);
    ASSERT_NE(d, nullptr);
    // A copy's row built by hand in the column order ShowItemPanel reads; location A01 must come
    // out as its name from the code tables.
    const SelectResult item = testsupport::MakeResult(
        {"prop_no", "marc_rec_no", "location", "call_no", "bar_code", "book_stat_code", "book_lend_flag", "attachment",
         "lend_grd", "circ_type_code", "price", "in_date"},
        {{"F000000007", title.marcNo, "A01", title.callNo, "C0007", "41", "0", "光盘1张", "1", "01", "36.50",
          "2024-03-05"}});
    // The scan box holds lower case and blanks, yet the panel shows bar_code from the row,
    // "C0007".
    d->txtFindBook->setText(QStringLiteral(" c0007 "));
    d->ShowItemPanel(item);
    const std::vector<std::pair<QLineEdit*, std::string>> expected = {
        {d->txtBookName, "围城"},
        {d->txtState, Str(GetBookStateText(QStringLiteral("41")))},
        {d->txtLocation, "总馆借书处"},
        {d->txtCallno, Str(title.callNo)},
        {d->txtPropno, "F000000007"},
        {d->txtBarCode, "C0007"},
        {d->txtAuthor, "钱锺书"},
        {d->txtPubl, "人民文学出版社"},
        {d->txtPrice, "36.50"},
        {d->txtInDate, "2024-03-05"},
        {d->txtAttach, "光盘1张"},
    };
    // State code 41 comes out as its text from the code tables.
    EXPECT_EQ(Str(GetBookStateText(QStringLiteral("41"))), "可借");
    for (const auto& [box, text] : expected) {
        EXPECT_EQ(Str(box->text()), text) << Str(box->objectName());
        EXPECT_TRUE(box->isReadOnly()) << Str(box->objectName());
        // Each box is read-only and gray: 0xC0C0C0 in BGR order.
        EXPECT_EQ(ui::BgrFromColor(box->palette().color(QPalette::Base)), 0xC0C0C0) << Str(box->objectName());
    }
    // ClearItemPanel empties the same eleven boxes.
    d->ClearItemPanel();
    for (QLineEdit* box : panelBoxes(*d))
        EXPECT_EQ(Str(box->text()), "") << Str(box->objectName());
}

// ---------------------------------------------------------------------------
// System parameter 56

TEST_F(AllocationDesk, parameter_56_is_read_once_when_the_window_opens_and_absent_relaxes_the_checks)
{
    struct Case {
        const char* name;
        std::vector<std::vector<Variant>> params;
        const char* para56;
    };
    // The cases "absent" and "empty" both leave m_strPara56 as the empty string.
    const Case cases[] = {
        {"absent", {}, ""},
        {"0", {{"56", "0"}}, "0"},
        {"1", {{"56", "1"}}, "1"},
        {"empty", {{"56", ""}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parameters are set before the desk opens, since the desk reads them while it loads.
        setSysParams(c.params);
        frmMain* main = activeMain();
        frmFind* d = openDesk(*main);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(Str(d->m_strPara56), c.para56);
        // A later change takes effect when the window is next opened.
        setSysParams({{"56", "9"}});
        // A menu click on the open desk only brings it forward and does not read parameter 56
        // again.
        main->cmdBar->Item("mnuConsignFind").Click();
        EXPECT_EQ(Str(d->m_strPara56), c.para56);
        // Closing the desk makes the next case read the parameters afresh.
        testsupport::DestroyLoadedForms();
    }
}

// ---------------------------------------------------------------------------
// Location groups and desks

TEST_F(AllocationDesk, the_group_lists_name_each_group_and_end_with_all_groups)
{
    addGroupsAndDesks();
    frmMain* main = activeMain();
    frmFind* d = openDesk(*main);
    ASSERT_NE(d, nullptr);
    // C1 is the workstation's location's group (the fixture's A01): a code of
    // no fixed name, named by its position; 02 by its one location_dept.
    const std::vector<std::string> groups = {"借书处", "东区分馆", "新增组03", "新增组04", "所有馆藏组"};
    // All four group combos carry the same list and start on its first group.
    for (QComboBox* combo : {d->cmbApplyTeam, d->cmbApplyTeamII, d->cmbFindTeam, d->cmbFindTeamII}) {
        SCOPED_TRACE(Str(combo->objectName()));
        EXPECT_EQ(Entries(*combo), groups);
        EXPECT_EQ(combo->currentIndex(), 0);
    }
    // The group codes sit in m_varTeam, read at the indices shown.
    ASSERT_EQ(d->m_varTeam.RowCount(), 4);
    EXPECT_EQ(Str(d->m_varTeam(2, 0).toText()), "01");
    EXPECT_EQ(Str(d->m_varTeam(5, 0).toText()), "C1");
    // The desks of the first group, by their sequence, then "所有馆藏地", chosen.
    EXPECT_EQ(Entries(*d->cmbApplyLocation), (std::vector<std::string>{"南区借书处", "北区借书处", "所有馆藏地"}));
    // The "all locations" entry comes last, at index 2 here, and is the one chosen when a group is
    // listed.
    EXPECT_EQ(d->cmbApplyLocation->currentIndex(), 2);
    EXPECT_FALSE(d->spdApplyList->ColHidden(8)) << "every holding location: the location column shows";
    // ChosenCode gives an empty code for the "all locations" entry.
    EXPECT_EQ(Str(ChosenCode(*d->cmbApplyLocation, d->m_varApplyLocation)), "");
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(AllocationDesk, a_group_choice_lists_its_desks_and_a_desk_choice_hides_the_location_column)
{
    addGroupsAndDesks();
    frmMain* main = activeMain();
    frmFind* d = openDesk(*main);
    ASSERT_NE(d, nullptr);
    // The combo changed, the index chosen in it, and what cmbApplyLocation and column 8 show
    // afterwards.
    struct Step {
        const char* combo;
        int index;
        std::vector<std::string> desks;  // cmbApplyLocation afterwards
        int chosenDesk;
        const char* code;  // of the chosen desk
        bool columnHidden;
    };
    // Group 1, the one with location_dept 东区分馆, has B01 only. Index 4, all groups, lists the desks
    // of every group in order of sequence: P02, P01, B01. B02 never appears because it is not a
    // desk. Group 03 has no desk, so only the "all" entry remains.
    const Step steps[] = {
        {"cmbApplyTeamII", 1, {"东区阅览室", "所有馆藏地"}, 1, "", false},
        {"cmbApplyLocation", 0, {"东区阅览室", "所有馆藏地"}, 0, "B01", true},
        {"cmbApplyTeamII", 4, {"南区借书处", "北区借书处", "东区阅览室", "所有馆藏地"}, 3, "", false},
        {"cmbApplyLocation", 1, {"南区借书处", "北区借书处", "东区阅览室", "所有馆藏地"}, 1, "P01", true},
        {"cmbApplyTeamII", 2, {"所有馆藏地"}, 0, "", false},
        {"cmbApplyTeamII", 0, {"南区借书处", "北区借书处", "所有馆藏地"}, 2, "", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.combo) + " " + std::to_string(s.index));
        // Combos are found by their object name, so every step can name the combo it changes.
        auto* combo = d->findChild<QComboBox*>(QString::fromLatin1(s.combo));
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(s.index);
        EXPECT_EQ(Entries(*d->cmbApplyLocation), s.desks);
        EXPECT_EQ(d->cmbApplyLocation->currentIndex(), s.chosenDesk);
        EXPECT_EQ(Str(ChosenCode(*d->cmbApplyLocation, d->m_varApplyLocation)), s.code);
        // Choosing one desk hides column 8, the location column; the "all" entry shows it.
        EXPECT_EQ(d->spdApplyList->ColHidden(8), s.columnHidden);
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(AllocationDesk, a_failed_group_read_is_reported_and_the_window_opens_with_parameter_56_read)
{
    addGroupsAndDesks();
    setSysParams({{"56", "0"}});
    // The groups are read; the read of the first group's name fails.
    database.run({"ALTER TABLE location_lst RENAME COLUMN location_dept TO location_dept_gone"});
    // Renaming location_dept before the desk opens lets the groups themselves be read while
    // reading the first group's name fails.
    frmMain* main = activeMain();
    // One Ok answer is queued for the error message the failed read shows.
    messages.queueAnswer(MessageAnswer::Ok);
    frmFind* d = openDesk(*main);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(messages.stepsLeft(), 0u) << "the failure is reported";
    EXPECT_TRUE(ui::IsFormLoaded(d));
    // Parameter 56 has to be read before the groups load; an empty value would relax the checks.
    EXPECT_EQ(Str(d->m_strPara56), "0") << "read first: a failed load must not relax the debt and overdue checks";
    for (QComboBox* combo :
         {d->cmbApplyTeam, d->cmbApplyTeamII, d->cmbFindTeam, d->cmbFindTeamII, d->cmbApplyLocation}) {
        // After the failure no combo gets even its "all" entry.
        EXPECT_EQ(combo->count(), 0) << Str(combo->objectName()) << ": no entry, not even the \"all\" one";
    }
    expectPage(*d, 0);
}

TEST_F(AllocationDesk, a_failed_desk_read_is_reported_and_leaves_the_desk_list_as_it_was)
{
    addGroupsAndDesks();
    frmMain* main = activeMain();
    frmFind* d = openDesk(*main);
    ASSERT_NE(d, nullptr);
    // Renaming the table only after the desk opens lets the start-up reads succeed and the later
    // desk reads fail.
    database.run({"ALTER TABLE location_sort RENAME TO location_sort_gone"});
    messages.queueAnswer(MessageAnswer::Ok);
    // Choosing group 1 triggers a desk read that fails; the message is answered, and the list of
    // group 01's desks stays as it was.
    d->cmbApplyTeamII->setCurrentIndex(1);
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(Entries(*d->cmbApplyLocation), (std::vector<std::string>{"南区借书处", "北区借书处", "所有馆藏地"}));
    EXPECT_EQ(d->m_varApplyLocation.RowCount(), 2);
    EXPECT_EQ(d->spdApplyList->ColHidden(8), false);

    messages.queueAnswer(MessageAnswer::Ok);
    // Called directly, LoadGroupLocations returns -1 when the read fails and does not touch the
    // combo.
    EXPECT_EQ(d->LoadGroupLocations(QStringLiteral("02")), -1);
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(d->cmbApplyLocation->count(), 3);
    // The table gets its name back before the test ends.
    database.run({"ALTER TABLE location_sort_gone RENAME TO location_sort"});
}

TEST(LocationGroupNames, a_group_is_named_by_its_one_dept_else_its_code_else_its_position)
{
    // Four department results: no row, one name, one blank name, and two names.
    const SelectResult none = testsupport::MakeResult({"location_dept"}, {});
    const SelectResult one = testsupport::MakeResult({"location_dept"}, {{"东区分馆"}});
    const SelectResult blank = testsupport::MakeResult({"location_dept"}, {{""}});
    const SelectResult two = testsupport::MakeResult({"location_dept"}, {{"甲"}, {"乙"}});
    struct Case {
        const char* code;
        qsizetype position;
        const SelectResult* depts;
        const char* name;
    };
    // A single non-blank department names the group. Otherwise codes 01 to 05 and 13 have fixed
    // names, and any other code is named 新增组 plus its two-digit position: code 27 at 12 gives
    // 新增组12, and code "1" at 3 gives 新增组03.
    const Case cases[] = {
        {"01", 1, &none, "借书处"},     {"02", 2, &none, "阅览室"},   {"03", 3, &two, "其他藏书处"},
        {"04", 4, &blank, "赠送交换对象"}, {"05", 5, &none, "远程分馆"}, {"13", 6, &none, "分馆"},
        {"01", 1, &one, "东区分馆"},    {"27", 7, &none, "新增组07"}, {"27", 12, &two, "新增组12"},
        {"1", 3, &none, "新增组03"},    {"", 1, &none, "新增组01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " at " + std::to_string(c.position));
        EXPECT_EQ(Str(LocationGroupName(QString::fromLatin1(c.code), c.position, *c.depts)), c.name);
    }
}

// ---------------------------------------------------------------------------
// Scans that allocate

// The desk on 2026-12-01 with parameter 56 "0": two copies of a title stand
// at B01, the first with a CD; three readers wait for the title there: the
// first has an overdue loan, the second and third may borrow. Rule 1 keeps an
// allocated copy 10 days at the pick-up location.
class AllocationDeskScan : public desktest::DeskReaderFixture {
public:
    using CopyKeys = demo::FixtureBuilder::CopyKeys;

    void SetUp() override
    {
        DeskReaderFixture::SetUp();
        // Every circulation rule gets keep_book_qty 0.
        database.run({"UPDATE circ_rule SET keep_book_qty = 0"});
        // The price notice starts at 20.00; the copies cost 25.00.
        setSystemParameters({{6, "20"}, {56, "0"}});
        // Loading the code tables has to succeed, since grid rows and panel boxes show names taken
        // from them.
        ASSERT_EQ(LoadBaseCodeTables(), 0);
        title = library.AddTitle({.title = "围城", .author = "钱锺书"});
        // Both copies stand at B01; only the first gets an attachment, so only its scan asks about
        // it.
        withCd = library.AddCopy({.title = title, .location = "B01"});
        database.run({"UPDATE item SET attachment = '光盘1张' WHERE prop_no = '" + withCd.propNo + "'"});
        plain = library.AddCopy({.title = title, .location = "B01"});
        first = addReader({}).certId;
        // The first reader's loan was lent 40 days ago for 30 days, so it is 10 days overdue.
        library.AddLoan(
            {.reader = first, .copy = library.AddCopy({.location = "C01"}), .lentDaysAgo = 40, .loanDays = 30});
        second = library.AddReader({.name = "李四"}).certId;
        third = library.AddReader({.name = "王五"}).certId;
        // Requests are placed 3, 2 and 1 days ago, so the queue order is first, second, third; the
        // first and third pick up at A01, the second at C01.
        library.AddRequest({.reader = first, .title = title, .holding = "B01", .pickup = "A01", .daysAgo = 3});
        library.AddRequest({.reader = second, .title = title, .holding = "B01", .pickup = "C01", .daysAgo = 2});
        library.AddRequest({.reader = third, .title = title, .holding = "B01", .pickup = "A01", .daysAgo = 1});
    }

    void TearDown() override
    {
        // gstrSdsd is reset before the base teardown so a test that set it does not leak the
        // setting.
        gstrSdsd = QStringLiteral("0");
        DeskReaderFixture::TearDown();
    }

    frmFind& openFind()
    {
        // The desk is built without the main window; QPointer find becomes null once the window is
        // destroyed.
        find = new frmFind;
        find->show();
        // Page Find has to be in front before a scan goes into its barcode box.
        find->ShowPage(QStringLiteral("Find"));
        return *find;
    }

    void scan(const QString& typed)
    {
        find->txtFindBook->setText(typed);
        // Return on the barcode box starts the lookup.
        QTest::keyClick(find->txtFindBook, Qt::Key_Return);
    }

    // The attachment question, answered with the text as shown.
    void confirmAttachment()
    {
        // Queues a handler for the frmAttachment dialog that clicks cmdYes once the dialog is
        // shown.
        messages.queueModal([](QDialog& shown) { static_cast<frmAttachment&>(shown).cmdYes->click(); },
                            QStringLiteral("frmAttachment"));
    }

    std::vector<std::string> rowOf(int row) const
    {
        std::vector<std::string> cells;
        // Reads every column of one spdFind row, 1-based, hidden columns included.
        for (int col = 1; col <= find->spdFind->MaxCols(); ++col)
            cells.push_back(Str(find->spdFind->TextMatrix(row, col)));
        return cells;
    }

    std::vector<std::string> expectedRow(const CopyKeys& copy, const QString& reader, const char* name,
                                         const char* pickup) const
    {
        // Today is 2026-12-01 and rule 1 keeps a copy 10 days, so the hold ends 2026-12-11. Three
        // empty cells come before the MARC record number, the last column.
        return {Str(copy.callNo), "东校区书库", Str(copy.propNo), "围城", pickup, Str(reader), name,
                "2026-12-01", "2026-12-11", "", "", "", Str(copy.marcNo)};
    }

    demo::FixtureBuilder::TitleKeys title;
    CopyKeys withCd;
    CopyKeys plain;
    QString first, second, third;
    QPointer<frmFind> find;
};

TEST_F(AllocationDeskScan, a_scan_typed_in_lower_case_allocates_and_adds_the_newest_row_on_top)
{
    frmFind& d = openFind();
    // The attachment question comes before the Ok for message ILT104, so both are queued in that
    // order before scanning.
    confirmAttachment();
    messages.queueAnswer(MessageAnswer::Ok, {.code = "ILT104"});
    // Leading and trailing blanks and lower case are typed to show the scan is trimmed and
    // upper-cased before the lookup.
    scan(QStringLiteral("  ") + withCd.barcode.toLower() + QStringLiteral(" "));
    ASSERT_EQ(messages.stepsLeft(), 0u) << Str(messages.problems().join(u'\n'));

    // The first requester is overdue; the second gets the copy.
    EXPECT_EQ(rows("SELECT cert_id FROM lend_lst WHERE prop_no = '" + withCd.propNo + "'"), Str(second + "\n"));
    ASSERT_EQ(d.spdFind->MaxRows(), 1);
    EXPECT_EQ(rowOf(1), expectedRow(withCd, second, "李四", "西校区书库"));
    EXPECT_EQ(d.spdFind->RowBackColor(1), frmFind::kNewestRowColor);
    // The panel shows the copy with the barcode as allocated, in upper case.
    EXPECT_EQ(Str(d.txtBarCode->text()), Str(withCd.barcode));
    EXPECT_EQ(Str(d.txtPropno->text()), Str(withCd.propNo));
    EXPECT_EQ(Str(d.txtBookName->text()), "围城");
    EXPECT_EQ(Str(d.txtAttach->text()), "光盘1张");
    EXPECT_EQ(Str(d.txtPrice->text()), "25.00");
    // Ready for the next scan.
    EXPECT_EQ(Str(d.txtFindBook->text()), "");
    EXPECT_EQ(d.focusWidget(), d.txtFindBook);
    // The queue of three requests stays loaded, with m_intQueueRow at 1 after the allocation.
    EXPECT_EQ(d.m_varQueue.RowCount(), 3);
    EXPECT_EQ(d.m_intQueueRow, 1);
    EXPECT_EQ(Str(d.m_varApplicant(2, 0).toText()), Str(second));

    // The next allocation goes on top; only it is highlighted.
    messages.queueAnswer(MessageAnswer::Ok, {.code = "ILT104"});
    // The second copy has no attachment, so only message ILT104 is queued.
    scan(plain.barcode);
    ASSERT_EQ(messages.stepsLeft(), 0u) << Str(messages.problems().join(u'\n'));
    ASSERT_EQ(d.spdFind->MaxRows(), 2);
    // The third reader gets the plain copy with pickup A01; the earlier row moves down to row 2.
    EXPECT_EQ(rowOf(1), expectedRow(plain, third, "王五", "总馆借书处"));
    EXPECT_EQ(d.spdFind->RowBackColor(1), frmFind::kNewestRowColor);
    EXPECT_EQ(rowOf(2), expectedRow(withCd, second, "李四", "西校区书库"));
    EXPECT_EQ(d.spdFind->RowBackColor(2), ui::vbWindowBackground);
    // The attachment box is empty because the plain copy has no attachment.
    EXPECT_EQ(Str(d.txtAttach->text()), "");
    EXPECT_TRUE(ui::IsFormLoaded(&d));
}

TEST_F(AllocationDeskScan, the_check_digit_option_cuts_the_last_character_before_the_barcode_is_looked_up)
{
    // No price notice and no attachment question in the way.
    setSystemParameters({{6, "100"}, {56, "0"}});
    // With no attachments left, no scan asks the attachment question.
    database.run({"UPDATE item SET attachment = NULL"});
    frmFind& d = openFind();
    struct Case {
        const char* name;
        bool option;
        QString typed;
        const char* allocated;  // the property number of the new top row; "" none
    };
    // The "off" case keeps the extra "7", so the lookup finds no copy and a message says no reader
    // has requested the book. With the option on, the "7" is cut and withCd is found. In the last
    // case the trailing blank goes first, then the "3", then the text is trimmed and upper-cased
    // to plain's barcode.
    const Case cases[] = {
        // Without the option the whole text is the barcode, which no copy carries.
        {"off", false, withCd.barcode + "7", ""},
        {"on", true, withCd.barcode + "7", "withCd"},
        // A scanner's trailing blank goes before the check digit; then the trim and upper case.
        {"on, lower case and a trailing blank", true, " " + plain.barcode.toLower() + "3 ", "plain"},
    };
    // Counts the allocations so far; each successful case adds exactly one row.
    int rowsBefore = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gstrSdsd = c.option ? QStringLiteral("1") : QStringLiteral("0");
        const std::string allocated = c.allocated;
        // The no-requester message is queued only for the case that allocates nothing.
        if (allocated.empty())
            messages.queueAnswer(MessageAnswer::Ok, {.text = "没有任何读者委托该书。"});
        scan(c.typed);
        EXPECT_EQ(messages.stepsLeft(), 0u) << Str(messages.problems().join(u'\n'));
        if (allocated.empty()) {
            EXPECT_EQ(d.spdFind->MaxRows(), rowsBefore);
            continue;
        }
        ASSERT_EQ(d.spdFind->MaxRows(), ++rowsBefore);
        // Column 3 holds the property number, which tells the two copies apart.
        const CopyKeys& copy = allocated == "withCd" ? withCd : plain;
        EXPECT_EQ(Str(d.spdFind->TextMatrix(1, 3)), Str(copy.propNo));
        EXPECT_EQ(Str(d.txtBarCode->text()), Str(copy.barcode));
        EXPECT_EQ(Str(d.txtFindBook->text()), "");
    }
}

}  // namespace
