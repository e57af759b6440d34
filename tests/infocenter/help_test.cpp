/*
 * Tests the help window, which builds a contents tree from help books in the module's folder under
 * the client folder's help folder and shows pages in a browser pane. The fixture installs a
 * message table holding the run-error entry, writes each book as help/<module
 * folder>/<book>/help_toc.xml, and queues one Ok answer per box a case expects, so the box count
 * can be checked exactly. Describe flattens the tree to one line per node: indentation, text, key
 * or stored page, and image. That lets each case compare the whole tree at once. HelpWindowTest
 * adds a two-page book for navigation, history, the contents pane and splitter, printing, the
 * configured start page, and picture loading.
 */
#include "infocenter/frmHelp.h"
#include "core/config.h"
#include "platform/ui/browserpane.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/forms.h"
#include "platform/ui/printer.h"
#include "platform/ui/tabstrip.h"
#include "platform/ui/treeview.h"
#include "platform/ui/twips.h"
#include "tests/infocenter/clientfoldertest.h"
#include "tests/support/fixtures.h"
#include "tests/support/pagepictures.h"
#include "tests/support/pdftools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

using infocentertest::Str;

const QString kHelpMissing = QStringLiteral("没有找到相关帮助文档！");
// The text the fixture's message table gives code ECM206; the fault cases expect boxes with this
// code and text.
const QString kRunError = QStringLiteral("系统运行错误！");

// A help book: its folder under the module's help folder and its
// help_toc.xml (none when null).
struct Book {
    // The book's folder name, directly under the module help folder.
    const char* folder;
    QByteArray toc = {};  // null: the book has none
};

// A box the window shows: a message code, or a literal text.
struct Shown {
    // Left empty for boxes given as literal text, such as the missing-help box.
    const char* code;
    const char* text;
};

class HelpTest : public infocentertest::ClientFolderTest {
protected:
    void SetUp() override
    {
        ClientFolderTest::SetUp();
        // Swapped for a one-row table, so the window can look up ECM206 by msg_id; TearDown puts
        // the saved table back after the base TearDown.
        previousMessages = gvarMessages;
        gvarMessages = testsupport::MakeResult({u"msg_id"_qs, u"msg_content"_qs}, {{u"ECM206"_qs, kRunError}});
    }
    void TearDown() override
    {
        ClientFolderTest::TearDown();
        gvarMessages = previousMessages;
    }

    // Each book's folder is created even when it has no contents file, so the "books without a
    // contents file" case has real, empty book folders.
    void writeBooks(const QString& moduleFolder, const std::vector<Book>& books) const
    {
        for (const Book& book : books) {
            const QString folder = u"help/"_qs + moduleFolder + u'/' + QString::fromUtf8(book.folder);
            ASSERT_TRUE(QDir().mkpath(path(folder)));
            if (!book.toc.isNull())
                writeFile(folder + u"/help_toc.xml"_qs, book.toc);
        }
    }
    // Queues one Ok answer per expected box, with its code and text; the tests then compare the
    // count of boxes shown against the number queued.
    void queue(const std::vector<Shown>& shown)
    {
        for (const Shown& s : shown) {
            messages.queueAnswer(ui::MessageAnswer::Ok,
                                 {.code = QString::fromUtf8(s.code), .text = QString::fromUtf8(s.text)});
        }
    }

    // The window as an opener shows it: the module named, then shown.
    frmHelp* open(const QString& moduleId)
    {
        auto* window = new frmHelp();
        // The module ID is set on the window's HelpViewer page before show, the order the comment
        // above gives for an opener.
        pages::Of<pages::HelpViewer>(window).SetModuleID(moduleId);
        window->show();
        return window;
    }

    SelectResult previousMessages;
};

// The tree, a line per node in tree order: indentation by depth, the text,
// the key (or the stored page, relative to the help folder) and the image.
QStringList Describe(const frmHelp& window, const QString& helpFolder)
{
    // Walks the tree depth first from each top-level item, so the lines come in display order.
    const ui::TreeView& tree = *window.tvHelp;
    QStringList lines;
    std::function<void(const QTreeWidgetItem*, int)> walk = [&](const QTreeWidgetItem* node, int depth) {
        // The stored page path is shortened by replacing the help folder with "~", which keeps the
        // expected lines independent of the temporary folder.
        QString page = window.HelpPageOf(node);
        page.replace(helpFolder, QStringLiteral("~"));
        const QString key = tree.KeyOf(node);
        // A node with a key prints the key; a page node has no key and prints "@" and its page.
        // For example, a level-1 node with no href and the name 一 prints "  一 Tlevel1一 List",
        // which is text, then element name plus name as key, then image.
        lines << QString(depth * 2, u' ') + node->text(0) + u' ' + (key.isEmpty() ? u'@' + page : key) + u' ' +
                     tree.ImageOf(node);
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1);
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        walk(tree.topLevelItem(i), 0);
    return lines;
}

// Wraps raw entry elements in a toc element whose title attribute is title. The caller supplies
// every entry element, including any newlines between them.
QByteArray Toc(const char* title, const char* entries)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<toc title=\"") + title + "\">\n" + entries +
           "</toc>\n";
}

// Folder matching ignores case and needs exactly the three dot-separated parts. An empty module
// matches only a folder ending in the bare dot, and a fourth part or a different module never
// matches.
TEST_F(HelpTest, the_module_folder_is_the_three_parts_in_any_case_and_nothing_more)
{
    struct Case {
        const char* folder;
        const char* module;
        bool matches;
    } cases[] = {
        {"qzhelp.vorlex.zi4", "zi4", true},
        {"QZHELP.VORLEX.ZI4", "zi4", true},
        {"QzHelp.Vorlex.zi4", "ZI4", true},
        {"qzhelp.vorlex.zi4.old", "zi4", false},
        {"qzhelp.vorlex", "zi4", false},
        {"qzhelp.vorlex.zi5", "zi4", false},
        {"divo.vorlex.zi4", "zi4", false},
        {"qzhelp.vorlex.", "", true},
        {"qzhelp.vorlex.zi4", "", false},
        {"qzhelp.vorlex", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frmHelp::IsModuleHelpFolder(QString::fromUtf8(c.folder), QString::fromUtf8(c.module)), c.matches)
            << c.folder << " for '" << c.module << "'";
    }
}

// Only the zi4 module, in any case, puts its name in the caption. A trailing space or another
// module gives the plain caption.
TEST_F(HelpTest, the_caption_names_this_module_and_no_other)
{
    struct Case {
        const char* module;
        const char* caption;
    } cases[] = {
        {"zi4", "澜汐帮助【借阅转办】"}, {"ZI4", "澜汐帮助【借阅转办】"}, {"Zi4", "澜汐帮助【借阅转办】"},
        {"", "澜汐帮助"},               {"zi5", "澜汐帮助"},             {"zi4 ", "澜汐帮助"},
    };
    for (const Case& c : cases) {
        // No help folder: each opening says so.
        queue({{"", "没有找到相关帮助文档！"}});
        frmHelp* window = open(QString::fromUtf8(c.module));
        EXPECT_EQ(Str(window->windowTitle()), c.caption) << "'" << c.module << "'";
        window->Unload();
    }
}

// Folders are visited in name order; the upper-case folder sorts first, so it alone is read. Book
// b has no contents file and is skipped without a box. Book c's page entry has no key, stores its
// folder, a backslash and the href, and uses the Index image.
TEST_F(HelpTest, the_books_of_the_first_matching_folder_are_read_and_the_others_pass_unseen)
{
    // Name order: the capitals come first and win; the four-part folder and a
    // later match are never read.
    writeBooks(u"QZHELP.VORLEX.ZI4"_qs, {{"a", Toc("甲", "<level1 name=\"一\"/>\n")},
                                         {"b", nullptr},
                                         {"c", Toc("丙", "<level1 name=\"三\" href=\"p.htm\"/>\n")}});
    writeBooks(u"qzhelp.vorlex.zi4"_qs, {{"a", Toc("乙", "<level1 name=\"二\"/>\n")}});
    writeBooks(u"qzhelp.vorlex.zi4.old"_qs, {{"a", Toc("丁", "<level1 name=\"四\"/>\n")}});
    frmHelp* window = open(u"zi4"_qs);
    EXPECT_EQ(Describe(*window, path(u"help"_qs)),
              (QStringList{u"甲 K甲 List"_qs, u"  一 Tlevel1一 List"_qs, u"丙 K丙 List"_qs,
                           u"  三 @~/QZHELP.VORLEX.ZI4/c\\p.htm Index"_qs}));
    // Reading skips book b and both unread folders without showing any box.
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(HelpTest, without_a_book_that_reads_the_window_says_so_and_a_malformed_one_says_nothing)
{
    struct Case {
        const char* name;
        const char* moduleFolder;  // none: no help folder at all
        std::vector<Book> books;
        bool saysMissing;
    } cases[] = {
        {"no help folder", nullptr, {}, true},
        {"no module folder", "qzhelp.vorlex.zi5", {{"a", "<toc title=\"甲\"><level1 name=\"一\"/></toc>"}}, true},
        {"a module folder without books", "qzhelp.vorlex.zi4", {}, true},
        {"books without a contents file", "qzhelp.vorlex.zi4", {{"a", nullptr}, {"b", nullptr}}, true},
        {"a contents file that is not well-formed", "qzhelp.vorlex.zi4", {{"a", "<toc title=\"甲\"><level1 name="}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a removed help folder, so earlier books can't leak into the next
        // case.
        QDir(path(u"help"_qs)).removeRecursively();
        // A null module folder leaves no help folder at all.
        if (c.moduleFolder) {
            ASSERT_TRUE(QDir().mkpath(path(u"help"_qs)));
            writeBooks(QString::fromUtf8(c.moduleFolder), c.books);
        }
        const std::size_t before = messages.messages().size();
        if (c.saysMissing)
            queue({{"", "没有找到相关帮助文档！"}});
        frmHelp* window = open(u"zi4"_qs);
        // Every case ends with an empty tree. The malformed contents file yields no node and,
        // unlike the others, no box.
        EXPECT_EQ(window->tvHelp->NodeCount(), 0);
        ASSERT_EQ(messages.messages().size(), before + (c.saysMissing ? 1 : 0));
        if (c.saysMissing) {
            // The missing-help box carries the fixed title shown here and a single Ok button.
            EXPECT_EQ(Str(messages.messages().back().title), "提示");
            EXPECT_EQ(messages.messages().back().buttons, ui::MessageButtons::Ok);
        }
        // The browser shows the start page or nothing; the window is there.
        EXPECT_TRUE(window->isVisible());
        window->Unload();
    }
}

TEST_F(HelpTest, entries_hang_under_the_latest_entry_of_the_level_above_and_a_fault_ends_its_book)
{
    // Each entry hangs under the latest entry one level up. A fault shows ECM206 and drops the
    // rest of its book: a level 2 under a page node, a level with nothing one level above it,
    // level 0, a repeated book title, a repeated key, or a name without a number. The level rounds
    // half to even: 1.5 becomes 2 and has no level 1 above it, while 2.5 becomes 2 under 一 but
    // keeps "level2.5" in its key.
    struct Case {
        const char* name;
        std::vector<Book> books;
        QStringList tree;
        std::vector<Shown> shown;
    } cases[] = {
        {"levels 1 2 2 1, all branches",
         {{"a", Toc("书", "<level1 name=\"一\"/><level2 name=\"一甲\"/><level2 name=\"一乙\"/><level1 name=\"二\"/>")}},
         {u"书 K书 List"_qs, u"  一 Tlevel1一 List"_qs, u"    一甲 Tlevel2一甲 List"_qs,
          u"    一乙 Tlevel2一乙 List"_qs, u"  二 Tlevel1二 List"_qs},
         {}},
        {"levels 1 2 3 1 3: the last under the earlier level 2",
         {{"a", Toc("书", "<level1 name=\"一\"/><level2 name=\"一甲\"/><level3 name=\"子\"/>"
                          "<level1 name=\"二\"/><level3 name=\"丑\" href=\"chou.htm\"/>")}},
         {u"书 K书 List"_qs, u"  一 Tlevel1一 List"_qs, u"    一甲 Tlevel2一甲 List"_qs,
          u"      子 Tlevel3子 List"_qs, u"      丑 @~/qzhelp.vorlex.zi4/a\\chou.htm Index"_qs, u"  二 Tlevel1二 List"_qs},
         {}},
        {"a level 2 after a level-1 page ends the book",
         {{"a", Toc("书", "<level1 name=\"页\" href=\"ye.htm\"/><level2 name=\"下\"/><level1 name=\"后\"/>")},
          {"b", Toc("册", "<level1 name=\"另\"/>")}},
         {u"书 K书 List"_qs, u"  页 @~/qzhelp.vorlex.zi4/a\\ye.htm Index"_qs, u"册 K册 List"_qs,
          u"  另 Tlevel1另 List"_qs},
         {{"ECM206", "系统运行错误！"}}},
        {"a level with none above it, and a level 0",
         {{"a", Toc("书", "<level1 name=\"一\"/><level3 name=\"三\"/><level1 name=\"后\"/>")},
          {"b", Toc("册", "<level0 name=\"零\"/>")}},
         {u"书 K书 List"_qs, u"  一 Tlevel1一 List"_qs, u"册 K册 List"_qs},
         {{"ECM206", "系统运行错误！"}, {"ECM206", "系统运行错误！"}, {"", "没有找到相关帮助文档！"}}},
        {"two books of one title: the second adds nothing",
         {{"a", Toc("书", "<level1 name=\"一\"/>")}, {"b", Toc("书", "<level1 name=\"二\"/>")}},
         {u"书 K书 List"_qs, u"  一 Tlevel1一 List"_qs},
         {{"ECM206", "系统运行错误！"}}},
        {"two branches of one element name and name collide, in any book",
         {{"a", Toc("书", "<level1 name=\"一\"/><level2 name=\"同\"/><level1 name=\"二\"/><level2 name=\"同\"/>"
                          "<level1 name=\"三\"/>")},
          {"b", Toc("册", "<level1 name=\"同\"/><level1 name=\"异\"/>")}},
         {u"书 K书 List"_qs, u"  一 Tlevel1一 List"_qs, u"    同 Tlevel2同 List"_qs, u"  二 Tlevel1二 List"_qs,
          u"册 K册 List"_qs, u"  同 Tlevel1同 List"_qs, u"  异 Tlevel1异 List"_qs},
         {{"ECM206", "系统运行错误！"}}},
        {"the only book failing is no book found",
         {{"a", Toc("书", "<level2 name=\"二\"/>")}},
         {u"书 K书 List"_qs},
         {{"ECM206", "系统运行错误！"}, {"", "没有找到相关帮助文档！"}}},
        {"names without a level number, and the level rounded half to even",
         {{"a", Toc("书", "<level1.5 name=\"半\"/>")},
          {"b", Toc("册", "<level1 name=\"一\"/><level2.5 name=\"二\"/><item name=\"无\"/><level1 name=\"后\"/>")}},
         {u"书 K书 List"_qs, u"册 K册 List"_qs, u"  一 Tlevel1一 List"_qs, u"    二 Tlevel2.5二 List"_qs},
         {{"ECM206", "系统运行错误！"}, {"ECM206", "系统运行错误！"}, {"", "没有找到相关帮助文档！"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path(u"help"_qs)).removeRecursively();
        // Every case uses the same module folder, so books a and b are read in that order.
        writeBooks(u"qzhelp.vorlex.zi4"_qs, c.books);
        const std::size_t before = messages.messages().size();
        queue(c.shown);
        frmHelp* window = open(u"zi4"_qs);
        EXPECT_EQ(Describe(*window, path(u"help"_qs)), c.tree);
        // The boxes shown must match the queued list in number, faults and any missing-help box
        // alike.
        EXPECT_EQ(messages.messages().size(), before + c.shown.size());
        window->Unload();
    }
}

// Only the lower-case title, name and href attributes are read; differently cased ones count as
// absent.
TEST_F(HelpTest, attributes_are_found_by_their_exact_names)
{
    writeBooks(u"qzhelp.vorlex.zi4"_qs,
               {{"a", "<toc Title=\"大\"><level1 Name=\"大\" HREF=\"x.htm\"/><level1 name=\"页\" href=\"\"/></toc>"}});
    frmHelp* window = open(u"zi4"_qs);
    // "Title", "Name" and "HREF" are not the attributes read: an untitled book,
    // an unnamed branch, and a page whose href is empty.
    EXPECT_EQ(Describe(*window, path(u"help"_qs)),
              (QStringList{u" K List"_qs, u"   Tlevel1 List"_qs, u"  页 @~/qzhelp.vorlex.zi4/a\\ Index"_qs}));
}

// Adds one book with a branch and two page entries, plus both page files, so the clicks below load
// real pages.
class HelpWindowTest : public HelpTest {
protected:
    void SetUp() override
    {
        HelpTest::SetUp();
        writeBooks(u"qzhelp.vorlex.zi4"_qs,
                   {{"guide", Toc("借阅转办指南", "<level1 name=\"入门\"/><level2 name=\"申请\" href=\"apply.htm\"/>"
                                              "<level2 name=\"转办\" href=\"pass.htm\"/>")}});
        writeFile(u"help/qzhelp.vorlex.zi4/guide/apply.htm"_qs, "<html><body><p>APPLY PAGE</p></body></html>");
        writeFile(u"help/qzhelp.vorlex.zi4/guide/pass.htm"_qs, "<html><body><p>PASS PAGE</p></body></html>");
    }

    // Returns null unless exactly one node has the text, so the ASSERT_NE on the result catches
    // both a missing node and an ambiguous one.
    QTreeWidgetItem* page(frmHelp& window, const QString& text) const
    {
        const QList<QTreeWidgetItem*> found = window.tvHelp->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.size() == 1 ? found[0] : nullptr;
    }

    // The worker's click on the node, where the tree shows it.
    static void clickNode(frmHelp& window, QTreeWidgetItem* node)
    {
        // Expanding everything first gives nested nodes a visible, non-empty rectangle to click.
        window.tvHelp->expandAll();
        const QRect place = window.tvHelp->visualItemRect(node);
        ASSERT_FALSE(place.isEmpty());
        QTest::mouseClick(window.tvHelp->viewport(), Qt::LeftButton, {}, place.center());
    }

    static QString shownText(frmHelp& window) { return window.wbHelp->View()->toPlainText().trimmed(); }

    static void moveOver(QWidget& handle, int x)
    {
        // The left button is reported as held while the event goes straight to the handle at y 2.
        // A drag only follows if an earlier mousePress started one, as the last check of the
        // splitter test shows.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 2), handle.mapToGlobal(QPointF(x, 2)), Qt::NoButton,
                         Qt::LeftButton, {});
        QCoreApplication::sendEvent(&handle, &move);
    }
};

// A page node loads its folder, a backslash and its file. A branch or book node sets the empty
// address, and a branch also clears the view.
TEST_F(HelpWindowTest, a_page_node_opens_its_page_and_books_and_branches_the_empty_address)
{
    frmHelp* window = open(u"zi4"_qs);
    EXPECT_EQ(Str(window->wbHelp->LocationURL()), "");
    QTreeWidgetItem* apply = page(*window, u"申请"_qs);
    ASSERT_NE(apply, nullptr);
    clickNode(*window, apply);
    EXPECT_EQ(window->wbHelp->LocationURL(), path(u"help/qzhelp.vorlex.zi4/guide"_qs) + u"\\apply.htm"_qs);
    EXPECT_EQ(Str(shownText(*window)), "APPLY PAGE");

    clickNode(*window, page(*window, u"入门"_qs));
    EXPECT_EQ(Str(window->wbHelp->LocationURL()), "");
    EXPECT_EQ(Str(shownText(*window)), "");
    clickNode(*window, window->tvHelp->Node(u"K借阅转办指南"_qs));
    EXPECT_EQ(Str(window->wbHelp->LocationURL()), "");
}

// Each node's picture follows its own expanded state. Collapsing the book leaves the child
// branch's picture as ListOpen, since the child itself stays expanded.
TEST_F(HelpWindowTest, expanding_opens_the_book_picture_and_collapsing_closes_it)
{
    frmHelp* window = open(u"zi4"_qs);
    const QString book = u"K借阅转办指南"_qs;
    EXPECT_EQ(Str(window->tvHelp->NodeImage(book)), "List");
    window->tvHelp->Node(book)->setExpanded(true);
    EXPECT_EQ(Str(window->tvHelp->NodeImage(book)), "ListOpen");
    window->tvHelp->Node(u"Tlevel1入门"_qs)->setExpanded(true);
    EXPECT_EQ(Str(window->tvHelp->NodeImage(u"Tlevel1入门"_qs)), "ListOpen");
    window->tvHelp->Node(book)->setExpanded(false);
    EXPECT_EQ(Str(window->tvHelp->NodeImage(book)), "List");
    EXPECT_EQ(Str(window->tvHelp->NodeImage(u"Tlevel1入门"_qs)), "ListOpen");
}

// Prev and Next enable from the browser's history. One page gives neither; a second page enables
// Prev; going back swaps the two states.
TEST_F(HelpWindowTest, prev_and_next_follow_the_browsers_history)
{
    frmHelp* window = open(u"zi4"_qs);
    ui::CommandItem& prev = window->tbStandard->Item(u"Prev"_qs);
    ui::CommandItem& next = window->tbStandard->Item(u"Next"_qs);
    auto states = [&] { return std::make_pair(prev.Enabled(), next.Enabled()); };
    EXPECT_EQ(states(), std::make_pair(false, false));
    clickNode(*window, page(*window, u"申请"_qs));
    EXPECT_EQ(states(), std::make_pair(false, false));
    clickNode(*window, page(*window, u"转办"_qs));
    EXPECT_EQ(states(), std::make_pair(true, false));
    prev.Click();
    EXPECT_EQ(Str(shownText(*window)), "APPLY PAGE");
    EXPECT_EQ(states(), std::make_pair(false, true));
    next.Click();
    EXPECT_EQ(Str(shownText(*window)), "PASS PAGE");
    EXPECT_EQ(states(), std::make_pair(true, false));
}

TEST_F(HelpWindowTest, the_contents_switch_and_the_close_image_show_and_hide_the_contents)
{
    frmHelp* window = open(u"zi4"_qs);
    ui::CommandItem& contents = window->tbStandard->Item(u"Cata"_qs);
    auto shown = [&] {
        return window->picHead->isVisibleTo(window) && window->tvHelp->isVisibleTo(window) &&
               window->imgSplitter->isVisibleTo(window);
    };
    auto hidden = [&] {
        return !window->picHead->isVisibleTo(window) && !window->tvHelp->isVisibleTo(window) &&
               !window->imgSplitter->isVisibleTo(window);
    };
    EXPECT_TRUE(contents.Checked());
    EXPECT_TRUE(shown());
    // The contents start shown at the design width.
    EXPECT_EQ(window->ContentsWidth(), frmHelp::kDesignContentsWidth);
    EXPECT_EQ(Str(contents.ToolTipText()), "目录");

    contents.Click();
    EXPECT_FALSE(contents.Checked());
    EXPECT_TRUE(hidden());
    EXPECT_EQ(window->ContentsWidth(), 0);
    // Hidden, the contents leave the page pane 30 twips from the left edge.
    EXPECT_EQ(window->picBrowse->x(), ui::TwipsToScreenPixels(30));
    EXPECT_EQ(Str(contents.ToolTipText()), "显示目录");

    contents.Click();
    EXPECT_TRUE(contents.Checked());
    EXPECT_TRUE(shown());
    // Reopening restores 2500 twips after a round trip through pixels, so the stored width is
    // whatever 2500 twips becomes as whole pixels and back.
    EXPECT_EQ(window->ContentsWidth(), ui::ScreenPixelsToTwips(ui::TwipsToScreenPixels(2500)));
    EXPECT_EQ(window->tvHelp->width(), window->imgSplitter->x());
    EXPECT_EQ(Str(contents.ToolTipText()), "隐藏目录");

    QTest::mouseClick(window->imgClose, Qt::LeftButton);
    EXPECT_FALSE(contents.Checked());
    EXPECT_TRUE(hidden());
    EXPECT_EQ(window->ContentsWidth(), 0);
    EXPECT_EQ(Str(contents.ToolTipText()), "显示目录");

    // Hidden, the contents keep no width across a resize.
    window->resize(window->width() + 40, window->height());
    EXPECT_EQ(window->ContentsWidth(), 0);
}

TEST_F(HelpWindowTest, the_splitter_stops_500_short_of_either_side_and_the_layout_keeps_room_for_the_page)
{
    frmHelp* window = open(u"zi4"_qs);
    QWidget& handle = *window->imgSplitter;
    EXPECT_FALSE(window->picSplitter->isVisibleTo(window));
    // A press on the handle shows picSplitter at the handle's x with half the handle's width, as
    // the drag marker.
    QTest::mousePress(&handle, Qt::LeftButton, {}, QPoint(1, 5));
    EXPECT_TRUE(window->picSplitter->isVisibleTo(window));
    EXPECT_EQ(window->picSplitter->x(), handle.x());
    EXPECT_EQ(window->picSplitter->width(), handle.width() / 2);

    moveOver(handle, 5000);
    // A drag far to the right stops 500 twips short of the outer width.
    EXPECT_EQ(window->picSplitter->x(), ui::TwipsToScreenPixels(window->OuterWidth() - 500));
    QTest::mouseRelease(&handle, Qt::LeftButton, {}, QPoint(1, 5));
    EXPECT_FALSE(window->picSplitter->isVisibleTo(window));
    // After the release, the layout leaves the page 1500 twips of picBack, so the contents width
    // is capped there and then rounded through pixels.
    const int limit = ui::ScreenPixelsToTwips(window->picBack->width()) - 1500;
    EXPECT_EQ(window->ContentsWidth(), ui::ScreenPixelsToTwips(ui::TwipsToScreenPixels(limit)));
    EXPECT_EQ(window->tvHelp->width(), handle.x());
    EXPECT_EQ(window->picBrowse->x(), handle.x() + 2);

    QTest::mousePress(&handle, Qt::LeftButton, {}, QPoint(1, 5));
    moveOver(handle, -5000);
    EXPECT_EQ(window->picSplitter->x(), ui::TwipsToScreenPixels(500));
    QTest::mouseRelease(&handle, Qt::LeftButton, {}, QPoint(1, 5));
    // Dragging far left stops at 500 twips, and after the pixel round trip the stored width is 495
    // rather than 500.
    EXPECT_EQ(window->ContentsWidth(), 495);

    // A move without a press drags nothing.
    moveOver(handle, 300);
    EXPECT_FALSE(window->picSplitter->isVisibleTo(window));
    EXPECT_EQ(window->ContentsWidth(), 495);
}

TEST_F(HelpWindowTest, a_narrow_window_widens_to_3000_and_a_smaller_one_narrows_the_contents)
{
    frmHelp* window = open(u"zi4"_qs);
    window->resize(40, window->height());
    // Resizing to 40 pixels is not kept; the window grows back to kMinimumWidth, and QTRY_COMPARE
    // waits for that to happen.
    QTRY_COMPARE(window->OuterWidth(), frmHelp::kMinimumWidth);
    // 3000 wide leaves a picBack too narrow for the contents: the layout
    // gives them what is left beside the page's 1500.
    EXPECT_EQ(window->ContentsWidth(),
              ui::ScreenPixelsToTwips(
                  ui::TwipsToScreenPixels(ui::ScreenPixelsToTwips(window->picBack->width()) - 1500)));
    // The corner image sits flush with the window's bottom-right corner.
    EXPECT_EQ(window->imgCorner->geometry().bottomRight(), window->rect().bottomRight());
}

TEST_F(HelpWindowTest, print_prints_the_page_shown)
{
    frmHelp* window = open(u"zi4"_qs);
    clickNode(*window, page(*window, u"转办"_qs));
    const QString pdf = path(u"page.pdf"_qs);
    // Printing goes to a PDF file so pdftotext can read the output back; the default printer is
    // restored right after the click.
    Printer.UsePdfStandIn(pdf);
    window->tbStandard->Item(u"Print"_qs).Click();
    Printer.UseDefaultPrinter();
    const QString text = testsupport::RunTool(u"pdftotext"_qs, {pdf, u"-"_qs});
    EXPECT_TRUE(text.contains(u"PASS PAGE"_qs)) << Str(text);
}

// Search, Upgrade and both tab selections leave the address, the contents width, the node count,
// the caption, the tab state and the contents switch unchanged, and they show no box.
TEST_F(HelpWindowTest, search_upgrade_and_the_tabs_do_nothing)
{
    frmHelp* window = open(u"zi4"_qs);
    clickNode(*window, page(*window, u"申请"_qs));
    auto state = [&] {
        return QStringList{window->wbHelp->LocationURL(), QString::number(window->ContentsWidth()),
                           QString::number(window->tvHelp->NodeCount()), window->windowTitle(),
                           QString::number(window->tbsHelp->SelectedIndex() > 0),
                           QString::number(window->tbStandard->Item(u"Cata"_qs).Checked())};
    };
    const QStringList before = state();
    window->tbStandard->Item(u"Search"_qs).Click();
    window->tbStandard->Item(u"Upgrade"_qs).Click();
    EXPECT_TRUE(window->tbsHelp->Select(2));
    EXPECT_TRUE(window->tbsHelp->Select(1));
    EXPECT_EQ(state(), before);
    EXPECT_EQ(Str(window->tbsHelp->Caption(1)), "帮助   ");
    EXPECT_EQ(Str(window->tbsHelp->Caption(2)), "如何...");
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(HelpWindowTest, the_start_page_comes_from_the_help_server_of_the_configuration_file)
{
    server.answer("/index.php", {.body = "<html><body>START</body></html>", .headers = {{"Content-Type", "text/html"}}});
    // SERVER holds the base address ending in a slash; the window asks that server for /index.php,
    // and that one request is the only one it makes.
    writeFile(u"vorlex.ini"_qs, "[HELP]\r\nSERVER=" + server.url(u"/"_qs).toUtf8() + "\r\n");
    frmHelp* window = open(u"zi4"_qs);
    EXPECT_EQ(window->wbHelp->LocationURL(), server.url(u"/index.php"_qs));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/index.php");
    EXPECT_EQ(Str(shownText(*window)), "START");
    window->Unload();

    // Only an http or https server is opened.
    writeFile(u"vorlex.ini"_qs, "[HELP]\r\nSERVER=file:///etc\r\n");
    window = open(u"zi4"_qs);
    EXPECT_EQ(Str(window->wbHelp->LocationURL()), "");
    // A file: server is not opened, so the request count stays at the one request from the first
    // window.
    EXPECT_EQ(server.requests().size(), 1u);
}

// A help page may show a picture from its own folder but not one reached through ../ or by a file:
// address. The start page from the server shows neither a file: address nor an absolute disk path.
TEST_F(HelpWindowTest, a_help_page_shows_its_own_pictures_and_the_start_page_none_from_the_disk)
{
    writeFile(u"secret.png"_qs, testsupport::PngPicture());
    writeFile(u"help/qzhelp.vorlex.zi4/guide/pic.png"_qs, testsupport::PngPicture());
    const QString secret = path(u"secret.png"_qs);
    const QString secretAddress = u"file://"_qs + secret;
    writeFile(u"help/qzhelp.vorlex.zi4/guide/apply.htm"_qs,
              (u"<p>APPLY PAGE</p><img src=\"pic.png\"><img src=\"../../../secret.png\"><img src=\"%1\">"_qs)
                  .arg(secretAddress)
                  .toUtf8());
    server.answer("/index.php", {.body = (u"<p>START</p><img src=\"%1\"><img src=\"%2\">"_qs)
                                             .arg(secretAddress, secret)
                                             .toUtf8()});
    writeFile(u"vorlex.ini"_qs, "[HELP]\r\nSERVER=" + server.url(u"/"_qs).toUtf8() + "\r\n");
    frmHelp* window = open(u"zi4"_qs);
    QTextBrowser& view = *window->wbHelp->View();
    ASSERT_TRUE(shownText(*window).startsWith(u"START"_qs)) << Str(shownText(*window));
    for (const QString& src : {secretAddress, secret})
        EXPECT_FALSE(testsupport::PictureShown(view, src)) << Str(src);

    clickNode(*window, page(*window, u"申请"_qs));
    ASSERT_TRUE(shownText(*window).startsWith(u"APPLY PAGE"_qs)) << Str(shownText(*window));
    EXPECT_TRUE(testsupport::PictureShown(view, u"pic.png"_qs));
    for (const QString& src : {u"../../../secret.png"_qs, secretAddress})
        EXPECT_FALSE(testsupport::PictureShown(view, src)) << Str(src);
}

TEST_F(HelpWindowTest, the_window_is_known_by_name_and_takes_its_module_from_the_opener)
{
    // Registration makes the frmHelp name loadable by LoadFormByName.
    RegisterHelpViewer();
    QWidget* window = ui::LoadFormByName(u"frmHelp"_qs, nullptr);
    ASSERT_NE(qobject_cast<frmHelp*>(window), nullptr);
    pages::Of<pages::HelpViewer>(window).SetModuleID(u"ZI4"_qs);
    window->show();
    EXPECT_EQ(Str(window->windowTitle()), "澜汐帮助【借阅转办】");
    // Four nodes: the book, its branch and the two page entries.
    EXPECT_EQ(static_cast<frmHelp*>(window)->tvHelp->NodeCount(), 4);
    // Escape closes it, as any dialog's close box.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(ui::FindLoadedForm(u"frmHelp"_qs), nullptr);
}

}  // namespace
