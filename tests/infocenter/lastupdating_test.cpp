// The release-notes viewer driven as a worker drives it: the three displays
// and the menu that switches them, groups that fold, zoom, opening an item's
// document, and the header's sorting and column dragging.

#include "infocenter/frmLastUpdating.h"

#include "core/appinfo.h"
#include "platform/ui/desktop.h"
#include "platform/ui/grid.h"
#include "tests/support/desktopopener.h"
#include "tests/support/str.h"
#include "tests/support/windowtest.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Menu = frmLastUpdating::MenuItem;

using testsupport::Str;

// A null catalog writes the item with no catalog attribute at all, which is not the same as an
// empty one; b4 uses this to give an item no catalogue.
struct Note {
    QString catalog;
    QString subject;
};

// Every item gets the same description, date and level, so only subject and catalog tell the rows
// apart. The signature property carries the same value that Open passes to SetUpdateSource. If the
// file cannot be opened, ASSERT_TRUE records a fatal failure but only returns from this helper, so
// SetUp goes on.
void WriteDocument(const QString& path, const QString& issueTime, const std::vector<Note>& notes)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><updating><properties>"
                                 "<property name=\"数字签名\" value=\"qz.vorlex.zi4\"/>"
                                 "<property name=\"发布时间\" value=\"%1\"/></properties>")
                      .arg(issueTime);
    for (const Note& note : notes) {
        // isNull, not isEmpty, picks the form: a default-constructed QString drops the attribute,
        // while any other string, even an empty one, is written as the catalog.
        xml += note.catalog.isNull()
                   ? QStringLiteral("<item subject=\"%1\" descript=\"说明\" date=\"2026-11-01\" level=\"1\"/>").arg(note.subject)
                   : QStringLiteral("<item subject=\"%1\" catalog=\"%2\" descript=\"说明\" date=\"2026-11-01\" level=\"1\"/>")
                         .arg(note.subject, note.catalog);
    }
    xml += QStringLiteral("</updating>");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml.toUtf8());
}

// SetUp writes two documents into one folder. Each test then calls Open once, and the helpers read
// the window's grid with row 0 as the header and column 0 holding the group picture.
class ReleaseNotesViewer : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A blank in the folder's name: the document still opens as itself.
        folder = dir.filePath(QStringLiteral("Update/借阅 转办"));
        ASSERT_TRUE(QDir().mkpath(folder));
        // a.xml has the earlier issue time, and two of its three items share a catalogue. b.xml
        // has the later one, two catalogues that differ only in case, and one item with none.
        // Together they cover every grouping rule below.
        WriteDocument(folder + QStringLiteral("/a.xml"), QStringLiteral("2026-10-01"),
                      {{QStringLiteral("借阅"), QStringLiteral("a1")},
                       {QStringLiteral("预约"), QStringLiteral("a2")},
                       {QStringLiteral("借阅"), QStringLiteral("a3")}});
        WriteDocument(folder + QStringLiteral("/b.xml"), QStringLiteral("2026-11-30"),
                      {{QStringLiteral("借阅"), QStringLiteral("b1")},
                       {QStringLiteral("Ui"), QStringLiteral("b2")},
                       {QStringLiteral("UI"), QStringLiteral("b3")},
                       {QString(), QStringLiteral("b4")}});
    }

    // SetUpdateSource must come before ReadyToShow, because the load happens at that first show.
    // The window is held through a QPointer so a test can tell whether it was destroyed.
    frmLastUpdating& Open(const QString& path)
    {
        window = new frmLastUpdating();
        window->SetUpdateSource(QStringLiteral("qz.vorlex.zi4"), path);
        // The load runs at the first show, with what the opener set.
        EXPECT_TRUE(window->ReadyToShow());
        return *window;
    }

    ui::Grid& grid() { return *window->vsUpdating; }

    // Each row below the header: "+key" / "-key" for a group row (collapsed
    // or expanded), the subject for an item row, "(hidden)" after a hidden
    // row.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        // In the flat list, column 1 holds the issue time (the "发布" header), so the subject moves
        // to column 2. In the grouped displays it stays in column 1.
        const int textCol = window->m_DisplayMode == frmLastUpdating::kFlatList ? 2 : 1;
        // Row 0 is the header, so the data rows are 1 to Rows() - 1.
        for (int row = 1; row < grid().Rows(); ++row) {
            std::string line;
            if (window->IsGroupRow(row))
                line = (window->IsGroupExpanded(row) ? "-" : "+") + Str(grid().TextMatrix(row, 1));
            else
                line = Str(grid().TextMatrix(row, textCol).section(QStringLiteral("\r\n"), 0, 0));
            if (grid().RowHidden(row))
                line += " (hidden)";
            rows.push_back(line);
        }
        return rows;
    }

    // The last column holds the item's file path; its caption is empty and it is hidden, so it
    // shows up as "(hidden)" alone.
    std::vector<std::string> Headers()
    {
        std::vector<std::string> headers;
        for (int col = 0; col < grid().Cols(); ++col)
            headers.push_back(Str(grid().TextMatrix(0, col)) + (grid().ColHidden(col) ? "(hidden)" : ""));
        return headers;
    }

    QPoint CellCentre(int row, int col)
    {
        // The grid counts the header as row 0 while the model does not, so grid row r is model row
        // r - 1; CellCentre(1, 0) is the picture cell of the first data row.
        const QModelIndex index = grid().model()->index(row - 1, col);
        return grid().visualRect(index).center();
    }

    void ClickHeader(int col)
    {
        QHeaderView* header = grid().horizontalHeader();
        // sectionViewportPosition takes a logical index, so the click lands on column col wherever
        // that column has been dragged to.
        const int x = header->sectionViewportPosition(col) + header->sectionSize(col) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }

    // The menu chosen from column 0's header, as the worker chooses it.
    void Choose(Menu item)
    {
        // The answer is queued before the click because the popup opens while the header click is
        // being handled. An answer of -1 closes the menu with nothing chosen.
        messages.queueMenu(item);
        ClickHeader(0);
    }

    QTemporaryDir dir;
    QString folder;
    QPointer<frmLastUpdating> window;
};

// Groups follow the documents' issue times. Inside each group the items come in reverse of their
// order in the file (a3 before a1), because the item loaded last is listed first.
const std::vector<std::string> kByIssueTime = {"-2026-10-01", "a3", "a2", "a1", "-2026-11-30", "b4", "b3", "b2", "b1"};

TEST_F(ReleaseNotesViewer, loads_the_folder_captioned_and_grouped_by_issue_time_newest_loaded_first)
{
    // The path ends in a separator; the missing-folder test passes one without it.
    Open(folder + u'/');
    EXPECT_EQ(Str(window->windowTitle()), Str(App::Title() + QStringLiteral(" - 最新更新")));
    EXPECT_EQ(window->m_DisplayMode, frmLastUpdating::kByIssueTime);
    // The by-issue-time display has six columns. The last one, hidden, carries the path that is
    // checked next.
    EXPECT_EQ(Headers(), (std::vector<std::string>{"", "内容", "分类", "时间", "级别", "(hidden)"}));
    EXPECT_EQ(Rows(), kByIssueTime);
    // The subject and its description share one cell, with two blanks indenting the description
    // line.
    EXPECT_EQ(Str(grid().TextMatrix(2, 1)), "a3\r\n  说明");
    EXPECT_EQ(grid().TextMatrix(2, 5), QDir(folder).absoluteFilePath(QStringLiteral("a.xml")));
    // 9 points is the starting size. Zoom steps and the reset after a display change are measured
    // from it.
    EXPECT_EQ(grid().FontSize(), 9.0);
    EXPECT_TRUE(window->mnuPop.Item(Menu::mnuDisplayByGroup).checked);
    EXPECT_TRUE(window->mnuPop.Item(Menu::mnuDisplayByIssueID).checked);
    EXPECT_FALSE(window->mnuPop.Item(Menu::mnuDisplayByCatalog).checked);
}

// A note's description of a title line and a long paragraph: the
// paragraph, in Chinese with its own punctuation, is one run of more
// characters than a name may hold, and no name.
TEST_F(ReleaseNotesViewer, a_note_with_a_long_paragraph_behind_a_title_line_is_shown_whole)
{
    // The sentence repeated 150 times gives one paragraph of over 4000 characters, and the ASSERT
    // makes sure of that length.
    const QString paragraph = QStringLiteral("借阅转办流程调整后，委托申请在划到后保留七天，逾期自动释放。").repeated(150);
    ASSERT_GT(paragraph.size(), 4000);
    const QString folderOfOne = dir.filePath(QStringLiteral("Update/长说明"));
    ASSERT_TRUE(QDir().mkpath(folderOfOne));
    QFile file(folderOfOne + QStringLiteral("/c.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The descript attribute holds a literal line break between the title line and the paragraph.
    // XML attribute normalisation turns it into a blank, which is why the cell expected below has
    // "流程说明 " directly followed by the paragraph.
    file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<updating>\n  <properties>\n"
                              "    <property name=\"数字签名\" value=\"qz.vorlex.zi4\"/>\n"
                              "    <property name=\"发布时间\" value=\"2026-12-01\"/>\n  </properties>\n"
                              "  <item subject=\"c1\" catalog=\"借阅\" date=\"2026-12-01\" level=\"1\"\n"
                              "        descript=\"流程说明\n%1\"/>\n</updating>\n")
                   .arg(paragraph)
                   .toUtf8());
    file.close();
    Open(folderOfOne + u'/');
    ASSERT_EQ(Rows(), (std::vector<std::string>{"-2026-12-01", "c1"}));
    // A line break in a value reads as a blank.
    EXPECT_EQ(grid().TextMatrix(2, 1), QStringLiteral("c1\r\n  流程说明 ") + paragraph);
}

TEST_F(ReleaseNotesViewer, a_missing_folder_shows_the_header_alone_and_the_commands_still_work)
{
    // No folder exists here, so the load finds no items. Only the header row is left, and
    // UpdatingCount is 0.
    Open(dir.filePath(QStringLiteral("missing")));
    EXPECT_EQ(grid().Rows(), 1);
    EXPECT_EQ(window->UpdatingCount(), 0);
    int opened = 0;
    // The handler counts every desktop request and returns the one it replaced, so it can be put
    // back afterwards. With no rows there is no document to open, so the count must stay 0.
    const ui::DesktopHandler previous = ui::SetDesktopHandler([&](const ui::DesktopRequest&) { return ++opened, true; });
    // Choosing by-catalogue and then the group toggle ends in the flat list. Zoom-in steps 9 to
    // 9.5 even with an empty grid. The document command finds no current row.
    for (Menu item : {Menu::mnuDisplayByCatalog, Menu::mnuDisplayByGroup, Menu::mnuFontZoomIn, Menu::mnnViewInExplorer})
        Choose(item);
    // F5 opens no popup, so only the four menu choices are counted in messages.menus().
    QTest::keyClick(&grid(), Qt::Key_F5);
    ui::SetDesktopHandler(previous);
    EXPECT_EQ(window->m_DisplayMode, frmLastUpdating::kFlatList);
    EXPECT_EQ(grid().Rows(), 1);
    EXPECT_EQ(grid().FontSize(), 9.5);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(messages.menus().size(), 4u);
}

// Display modes are plain numbers here: 0 groups by issue time, 1 by catalogue, and 2 is the flat
// list that the previous test names kFlatList.
TEST_F(ReleaseNotesViewer, the_menu_switches_catalogue_flat_and_back_to_the_grouping_chosen_last)
{
    Open(folder);
    struct Step {
        Menu item;
        int mode;
        bool issueChecked, catalogChecked, groupChecked, groupingEnabled;
        std::vector<std::string> rows;
    };
    // Trace: catalogue twice stays mode 1. Group then turns grouping off (mode 2) and disables
    // both grouping choices. Group again brings back catalogue, the grouping chosen last. Issue
    // time gives mode 0, and the two group toggles go 0 to 2 and back to 0. Catalogue groups come
    // in the order each catalogue first appears reading a.xml then b.xml, so 借阅 (from a1) comes
    // before 预约, Ui and UI, and inside a group later items come first: b1, a3, a1.
    const std::vector<Step> steps = {
        // Catalogues in their first order; case tells "Ui" and "UI" apart;
        // items without one form a group with an empty label.
        {Menu::mnuDisplayByCatalog, 1, false, true, true, true,
         {"-借阅", "b1", "a3", "a1", "-预约", "a2", "-Ui", "b2", "-UI", "b3", "-", "b4"}},
        {Menu::mnuDisplayByCatalog, 1, false, true, true, true,
         {"-借阅", "b1", "a3", "a1", "-预约", "a2", "-Ui", "b2", "-UI", "b3", "-", "b4"}},
        {Menu::mnuDisplayByGroup, 2, false, true, false, false, {"a1", "a2", "a3", "b1", "b2", "b3", "b4"}},
        {Menu::mnuDisplayByGroup, 1, false, true, true, true,
         {"-借阅", "b1", "a3", "a1", "-预约", "a2", "-Ui", "b2", "-UI", "b3", "-", "b4"}},
        {Menu::mnuDisplayByIssueID, 0, true, false, true, true, kByIssueTime},
        {Menu::mnuDisplayByGroup, 2, true, false, false, false, {"a1", "a2", "a3", "b1", "b2", "b3", "b4"}},
        {Menu::mnuDisplayByGroup, 0, true, false, true, true, kByIssueTime},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const Step& step = steps[i];
        Choose(step.item);
        EXPECT_EQ(window->m_DisplayMode, step.mode);
        EXPECT_EQ(window->mnuPop.Item(Menu::mnuDisplayByIssueID).checked, step.issueChecked);
        EXPECT_EQ(window->mnuPop.Item(Menu::mnuDisplayByCatalog).checked, step.catalogChecked);
        EXPECT_EQ(window->mnuPop.Item(Menu::mnuDisplayByGroup).checked, step.groupChecked);
        EXPECT_EQ(window->mnuPop.Item(Menu::mnuDisplayByIssueID).enabled, step.groupingEnabled);
        EXPECT_EQ(window->mnuPop.Item(Menu::mnuDisplayByCatalog).enabled, step.groupingEnabled);
        EXPECT_EQ(Rows(), step.rows);
    }
    // From by-issue-time, one more group toggle gives the flat list. Its header adds 发布 at column
    // 1, and the first flat row shows a.xml's issue time there.
    Choose(Menu::mnuDisplayByGroup);
    EXPECT_EQ(Headers(), (std::vector<std::string>{"", "发布", "内容", "分类", "时间", "级别", "(hidden)"}));
    EXPECT_EQ(Str(grid().TextMatrix(1, 1)), "2026-10-01");
    // Every popup came from column 0's header, with the menu's captions.
    ASSERT_FALSE(messages.menus().empty());
    std::vector<std::string> captions;
    // Only the first popup's captions are checked; "-" entries are the separators.
    for (const ui::PopupMenuItem& item : messages.menus().front().items)
        captions.push_back(Str(item.caption));
    EXPECT_EQ(captions, (std::vector<std::string>{"分组显示", "-", "发布时间分组", "更新分类分组", "-",
                                                  "放大文本                ＋", "缩小文本                －", "-",
                                                  "在浏览器中查看    F5"}));
}

TEST_F(ReleaseNotesViewer, a_group_folds_by_a_press_on_its_picture_or_a_double_click_beside_it)
{
    Open(folder);
    window->resize(900, 600);
    // The fold happens on the press itself: the rows are checked before the release is sent. Grid
    // row 1 is the a.xml group, and column 0 is its picture.
    QTest::mousePress(grid().viewport(), Qt::LeftButton, {}, CellCentre(1, 0));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"+2026-10-01", "a3 (hidden)", "a2 (hidden)", "a1 (hidden)", "-2026-11-30",
                                                "b4", "b3", "b2", "b1"}));
    QTest::mouseRelease(grid().viewport(), Qt::LeftButton, {}, CellCentre(1, 0));
    // A press elsewhere on the row does nothing; a double-click there folds.
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, CellCentre(5, 2));
    EXPECT_FALSE(grid().RowHidden(6));
    QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, CellCentre(5, 2));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"+2026-10-01", "a3 (hidden)", "a2 (hidden)", "a1 (hidden)", "+2026-11-30",
                                                "b4 (hidden)", "b3 (hidden)", "b2 (hidden)", "b1 (hidden)"}));
    // Pressing the picture of a folded group opens it again, so a3 shows with no "(hidden)".
    QTest::mousePress(grid().viewport(), Qt::LeftButton, {}, CellCentre(1, 0));
    QTest::mouseRelease(grid().viewport(), Qt::LeftButton, {}, CellCentre(1, 0));
    EXPECT_EQ(Rows()[1], "a3");
    // Zoomed, then the display changed: 9 points and every group open.
    QTest::keyClick(&grid(), Qt::Key_Plus);
    EXPECT_EQ(grid().FontSize(), 9.5);
    Choose(Menu::mnuDisplayByCatalog);
    Choose(Menu::mnuDisplayByIssueID);
    EXPECT_EQ(grid().FontSize(), 9.0);
    EXPECT_EQ(Rows(), kByIssueTime);
    // Rows that do not exist are no groups.
    EXPECT_FALSE(window->IsGroupRow(0));
    EXPECT_FALSE(window->IsGroupRow(grid().Rows()));
    EXPECT_FALSE(window->IsGroupExpanded(-1));
}

TEST_F(ReleaseNotesViewer, the_pointer_is_a_hand_over_group_rows_only)
{
    Open(folder);
    window->resize(900, 600);
    // The window must be shown and exposed for mouse moves over the viewport to update its cursor.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    QWidget* viewport = grid().viewport();
    const struct {
        int row;
        int col;
        Qt::CursorShape shape;
    } moves[] = {{2, 1, Qt::ArrowCursor}, {1, 3, Qt::PointingHandCursor}, {5, 0, Qt::PointingHandCursor},
                 {6, 2, Qt::ArrowCursor}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.row);
        QTest::mouseMove(viewport, CellCentre(move.row, move.col));
        EXPECT_EQ(viewport->cursor().shape(), move.shape);
    }
}

TEST_F(ReleaseNotesViewer, zoom_goes_by_half_points_between_8_and_15)
{
    Open(folder);
    struct Step {
        Qt::Key key;
        int times;
        double size;
    };
    // Trace from 9: minus gives 8.5, then 8, then 8 again as the floor. Fourteen presses of plus
    // add 7 points, giving 15, the ceiling; another plus stays at 15, and minus gives 14.5. The
    // menu zoom then moves by the same half point.
    const Step steps[] = {
        {Qt::Key_Minus, 1, 8.5}, {Qt::Key_Minus, 1, 8.0}, {Qt::Key_Minus, 1, 8.0},
        {Qt::Key_Plus, 14, 15.0}, {Qt::Key_Plus, 1, 15.0}, {Qt::Key_Minus, 1, 14.5},
    };
    for (const Step& step : steps) {
        for (int i = 0; i < step.times; ++i)
            QTest::keyClick(&grid(), step.key);
        EXPECT_EQ(grid().FontSize(), step.size);
    }
    Choose(Menu::mnuFontZoomOut);
    EXPECT_EQ(grid().FontSize(), 14.0);
    Choose(Menu::mnuFontZoomIn);
    EXPECT_EQ(grid().FontSize(), 14.5);
    // The group labels grow with the text, bold.
    EXPECT_EQ(grid().CellFont(1, 1).pointSizeF(), 14.5);
    EXPECT_TRUE(grid().CellFont(1, 1).bold());
}

TEST_F(ReleaseNotesViewer, an_items_document_opens_by_F5_or_the_menu_and_a_group_row_opens_nothing)
{
    Open(folder);
    window->resize(900, 600);
    std::vector<ui::DesktopRequest> requests;
    // The handler records each request and reports success, so no real program is started. The
    // previous handler is put back after the loop.
    const ui::DesktopHandler previous = ui::SetDesktopHandler([&](const ui::DesktopRequest& request) {
        requests.push_back(request);
        return true;
    });
    struct Case {
        int row;
        bool viaMenu;
        const char* document;  // none for a group row
    };
    // Grid row 1 is a group. Row 2 is a3 from a.xml. Row 7 is b3 (b group at 5, b4 at 6), from
    // b.xml.
    const Case cases[] = {{1, false, nullptr}, {1, true, nullptr}, {2, false, "a.xml"}, {7, true, "b.xml"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        requests.clear();
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, CellCentre(c.row, 2));
        EXPECT_EQ(grid().Row(), c.row);
        // The document command is enabled only on item rows.
        EXPECT_EQ(window->mnuPop.Item(Menu::mnnViewInExplorer).enabled, c.document != nullptr);
        if (c.viaMenu) {
            if (c.document)
                Choose(Menu::mnnViewInExplorer);
            else
                window->mnnViewInExplorer_Click();
        } else {
            QTest::keyClick(&grid(), Qt::Key_F5);
        }
        if (!c.document) {
            EXPECT_TRUE(requests.empty());
            continue;
        }
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].kind, ui::DesktopRequest::Kind::OpenUrl);
        // The target is a file URL, parsed in strict mode; turned back into a local path, it must
        // name the document itself, blank in the folder name included.
        EXPECT_EQ(Str(QUrl(requests[0].target, QUrl::StrictMode).toLocalFile()),
                  Str(QDir(folder).absoluteFilePath(QString::fromLatin1(c.document))));
    }
    ui::SetDesktopHandler(previous);
}

// No program opens the document: an opener that starts and then ends in
// failure (xdg-open with nothing behind it), or none at all. The worker is
// told, with the document's path as he would type it, not its escaped file
// address.
TEST_F(ReleaseNotesViewer, a_document_nothing_opens_is_told_with_its_path)
{
    Open(folder);
    window->resize(900, 600);
    const QString path = QDir::toNativeSeparators(QDir(folder).absoluteFilePath(QStringLiteral("a.xml")));
    // Each pass installs its own DesktopOpener, which lasts only for that pass: first one that is
    // started but ends in failure, then none at all.
    for (const auto kind : {testsupport::DesktopOpener::Kind::Failing, testsupport::DesktopOpener::Kind::None}) {
        const bool failing = kind == testsupport::DesktopOpener::Kind::Failing;
        SCOPED_TRACE(failing ? "an opener that fails" : "no opener");
        testsupport::DesktopOpener opener(kind);
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, CellCentre(2, 2));
        // The hidden last column of the clicked row holds the path of a.xml, so the warning below
        // can be traced to that document.
        ASSERT_EQ(Str(grid().TextMatrix(grid().Row(), grid().Cols() - 1)), Str(QDir(folder).absoluteFilePath(u"a.xml"_qs)));
        const std::size_t before = messages.messages().size();
        // The OK answer is queued before F5. WaitForBoxes then waits until the box count grows by
        // one, so the box does not have to come before keyClick returns.
        messages.queueAnswer(ui::MessageAnswer::Ok);
        QTest::keyClick(&grid(), Qt::Key_F5);
        ASSERT_TRUE(testsupport::WaitForBoxes(messages, before + 1));
        const ui::MessageRequest& box = messages.messages().back();
        EXPECT_EQ(box.icon, ui::MessageIcon::Warning);
        // The path in the text is in native separators, not the file URL that was handed to the
        // opener.
        EXPECT_EQ(Str(box.text), Str(u"无法启动浏览器。请在浏览器中打开以下地址：\n"_qs + path));
        if (failing) {
            // Only the failing opener was asked to open something, and it was asked exactly once,
            // for a.xml.
            ASSERT_EQ(opener.opened().size(), 1);
            EXPECT_EQ(Str(QUrl(opener.opened().front(), QUrl::StrictMode).toLocalFile()),
                      Str(QDir(folder).absoluteFilePath(u"a.xml"_qs)));
        }
    }
}

TEST_F(ReleaseNotesViewer, only_the_flat_list_sorts_and_column_0_and_the_path_keep_their_places)
{
    Open(folder);
    window->resize(900, 600);
    // Header clicks do not sort a grouped display.
    ClickHeader(2);
    EXPECT_EQ(Rows(), kByIssueTime) << "grouped rows keep their order";
    Choose(Menu::mnuDisplayByGroup);
    // Every item has the same date, so a stable sort by 时间 leaves the flat order as it is; the
    // content sort that follows then starts from the file order.
    ClickHeader(4);  // 时间: all equal, a stable sort keeps the order
    ClickHeader(2);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a1", "a2", "a3", "b1", "b2", "b3", "b4"}));
    // A second click on the same column reverses the order: b4 first.
    ClickHeader(2);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"b4", "b3", "b2", "b1", "a3", "a2", "a1"}));
    messages.queueMenu(-1);
    // Column 0's header opens the menu rather than sorting, even when the menu is closed with
    // nothing chosen.
    ClickHeader(0);  // the menu, closed unchosen; no sort
    EXPECT_EQ(Rows()[0], "b4");

    QHeaderView* header = grid().horizontalHeader();
    // Column 0 cannot be dragged, and the path column cannot be reached by a drag (from visual 2
    // to 6). The captions stay as they were, and column 0 still shows its header picture.
    header->moveSection(0, 3);
    header->moveSection(3, 0);
    header->moveSection(2, 6);
    EXPECT_EQ(Headers(), (std::vector<std::string>{"", "发布", "内容", "分类", "时间", "级别", "(hidden)"}));
    EXPECT_FALSE(grid().CellPicture(0, 0).isNull());
    // An allowed drag between two ordinary columns changes what the grid reports: 分类 and 时间 swap
    // places.
    header->moveSection(3, 4);
    EXPECT_EQ(Headers(), (std::vector<std::string>{"", "发布", "内容", "时间", "分类", "级别", "(hidden)"}));
}

TEST_F(ReleaseNotesViewer, escape_leaves_the_window_open_and_unloading_releases_the_items)
{
    Open(folder);
    window->show();
    // Escape is sent to the grid and then to the window. After pending events are processed the
    // window must still exist, still be shown, and still be loaded.
    QTest::keyClick(&grid(), Qt::Key_Escape);
    QTest::keyClick(window.data(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->IsUnloaded());
    // Seven items: three from a.xml and four from b.xml. Unload empties m_Updatings.
    EXPECT_EQ(window->UpdatingCount(), 7);
    window->Unload();
    EXPECT_TRUE(window->m_Updatings.empty());
}

}  // namespace
