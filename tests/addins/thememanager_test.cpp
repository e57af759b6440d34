/*
 * Tests the theme manager window against a temporary themes folder, checking tree keys, node texts
 * and images, button states, message boxes, the files left on disk and what a fresh load would
 * find. Each test writes theme folders with descriptors, then calls open, which loads them into
 * the global collection and builds the window. ManagerTest supplies install, the scripted message
 * answers, the log and the enabled checks. SetUp puts a new global collection in place and
 * DropCollection clears it together with the current theme and the saved style id. Node keys carry
 * the state: "A" before the current theme's id, "K" before every other.
 */
#include "addins/cThemesCollection.h"
#include "addins/frmThemeManager.h"
#include "core/config.h"
#include "db/demotheme.h"
#include "platform/ui/busystrip.h"
#include "platform/ui/desktop.h"
#include "platform/ui/scriptedmessages.h"
#include "platform/ui/treeview.h"
#include "shell/mainsettings.h"
#include "tests/addins/managertest.h"
#include "tests/support/fixtures.h"
#include "tests/support/hostilexml.h"
#include "tests/support/testdatabase.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

using namespace addintest;
using testsupport::Package;
using testsupport::PngPicture;
using testsupport::Snapshot;
using testsupport::WritePackage;

// A descriptor's header: the id (none when null), the name and what else the
// test gives.
QByteArray descriptor(const char* id, const char* name, const QByteArray& more = {})
{
    // The extra attributes in more are appended as they are, so they must start with a space;
    // descriptor("a", "b", " version=\"1\"") gives <theme id="a" name="b" version="1"/>, and a
    // null id leaves the id attribute out.
    QByteArray xml = "<theme";
    if (id)
        xml += QByteArray(" id=\"") + id + "\"";
    return xml + " name=\"" + name + "\"" + more + "/>";
}

class ThemeManagerTest : public ManagerTest<frmThemeManager> {
protected:
    // Hands ManagerTest the package suffix and the texts this manager uses when choosing a package
    // and asking to confirm it.
    ThemeManagerTest() : ManagerTest({".htz", "选择要安装的界面主题", "是否确定从 ", " 中安装界面主题？"}) {}

    void SetUp() override
    {
        // The base SetUp runs first because newFolder and the window helpers depend on it.
        ManagerTest::SetUp();
        themesFolder = newFolder("client-themes");
        auto themes = std::make_unique<cThemesCollection>();
        // nextStart repeats this module number and config file name, so both collections read the
        // folder the same way.
        themes->SetModule(6);
        themes->SetConfigFile(QStringLiteral("theme.xml"));
        gThemes = std::move(themes);
    }
    // Clears the global theme, the collection and the saved style id, so that no test sees another
    // test's current theme.
    void DropCollection() override
    {
        gTheme.reset();
        gThemes.reset();
        gstrStyleID.clear();
    }

    // Paths are relative to the themes folder; each entry of more is written beside theme.xml, and
    // names such as "skin/back.png" land in subfolders.
    void installed(const QString& folder, const QByteArray& xml, const Package& more = {})
    {
        writeFile(folder + QStringLiteral("/theme.xml"), xml);
        for (const auto& [name, bytes] : more)
            writeFile(folder + u'/' + QString::fromUtf8(name), bytes);
    }
    void writeFile(const QString& relative, const QByteArray& bytes)
    {
        const QString path = themesFolder + u'/' + relative;
        // Parent folders are created first because QFile does not create missing directories.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // An ASSERT inside a void helper ends only this helper, so the calling test goes on after
        // the failure is reported.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The style id is set before loading so that the window built here marks that id as current.
    // The id is compared exactly, as the last check of the first test shows.
    void open(const char* styleId)
    {
        gstrStyleID = QString::fromLatin1(styleId);
        // The load must succeed here, unlike in nextStart, which ignores the result.
        ASSERT_TRUE(gThemes->LoadThemes(themesFolder));
        // A new window is made on every call, so callers delete the old one first when they
        // reopen.
        window = new frmThemeManager;
        window->RefreshThemeList();
    }

    cThemesCollection& themes() const { return *ThemesCollection(); }
    // Ids in collection order joined by commas, for example "cur,ab,cd" after a two-theme package
    // is installed.
    std::string ids() const
    {
        QStringList list;
        for (const auto& theme : themes().NewEnum())
            list << theme->ID();
        return Str(list.join(u','));
    }
    // Tree keys in display order, for example "Acur,Kab,Kcd".
    std::string keys() const { return Str(window->tvTree->Keys().join(u',')); }
    // Loads the folder from disk into a separate collection, which shows what survives without the
    // live collection. Its order can differ from the live one: after the same install the live
    // collection gives "cur,ab,cd" while this gives "ab,cd,cur".
    std::string nextStart() const
    {
        cThemesCollection next;
        next.SetModule(6);
        next.SetConfigFile(QStringLiteral("theme.xml"));
        next.LoadThemes(themesFolder);
        QStringList list;
        for (const auto& theme : next.NewEnum())
            list << theme->ID();
        return Str(list.join(u','));
    }
    // Calls back() on the shown messages, so at least one box must have been shown before this is
    // called.
    const ui::MessageRequest& lastBox() const { return messages.messages().back(); }

    QString themesFolder;
};

TEST_F(ThemeManagerTest, the_window_lists_the_themes_in_collection_order_with_the_current_one_marked)
{
    // The icon attribute and the i.png file give this node its own image, keyed like the node; the
    // second theme has no icon and gets "Default".
    installed(QStringLiteral("divo.vorlex.zi4.a.1"), descriptor("first", "第一", " icon=\"i.png\" url=\"http://x\""),
              {{"i.png", PngPicture()}});
    installed(QStringLiteral("divo.vorlex.zi4.b.1"), descriptor("Current", "青瓷", " version=\"2.1\""));
    open("Current");
    EXPECT_EQ(window->windowTitle(), QStringLiteral("主题管理器"));
    EXPECT_EQ(window->size(), QSize(492, 307));
    // Collection order is kept, and only the node whose id equals the saved style id gets the "A"
    // prefix.
    EXPECT_EQ(keys(), "Kfirst,ACurrent");
    EXPECT_EQ(window->tvTree->NodeText(QStringLiteral("ACurrent")), QStringLiteral("青瓷(当前应用主题)"));
    EXPECT_EQ(Str(window->tvTree->NodeImage(QStringLiteral("Kfirst"))), "Kfirst");
    EXPECT_EQ(Str(window->tvTree->NodeImage(QStringLiteral("ACurrent"))), "Default");
    // The first node is the collection's first theme, not the current one.
    EXPECT_EQ(Str(window->tvTree->SelectedKey()), "Kfirst");
    EXPECT_TRUE(enabled("UnInstall"));
    EXPECT_TRUE(enabled("Apply"));
    EXPECT_TRUE(enabled("Upgrade"));

    // Clicking the current node fills the version label from its descriptor and turns off all
    // three item buttons.
    window->tvTree->ClickNode(QStringLiteral("ACurrent"));
    EXPECT_EQ(window->lblVersion->text(), QStringLiteral("2.1"));
    EXPECT_FALSE(enabled("UnInstall"));
    EXPECT_FALSE(enabled("Apply"));
    EXPECT_FALSE(enabled("Upgrade"));

    // The current id is compared exactly: another letter case is not current.
    delete window;
    window = nullptr;
    open("current");
    EXPECT_EQ(keys(), "Kfirst,KCurrent");
}

TEST_F(ThemeManagerTest, the_buttons_follow_the_node_and_the_number_of_nodes)
{
    // Each case rebuilds the folder from its ids, opens with its style id and optionally clicks a
    // node before the buttons are read.
    struct Case {
        const char* what;
        const char* styleId;
        std::vector<const char*> ids;
        const char* click;  // null: the first node as the list left it
        bool uninstall, apply;
    };
    // With a single theme, Uninstall stays off even when that theme is not current. Only with two
    // themes and the other one selected do both item buttons turn on.
    const Case cases[] = {
        {"one theme, not current", "other", {"only"}, nullptr, false, true},
        {"one theme, current", "only", {"only"}, nullptr, false, false},
        {"no theme", "x", {}, nullptr, false, false},
        {"two themes, the current", "b", {"a", "b"}, "Ab", false, false},
        {"two themes, the other", "b", {"a", "b"}, nullptr, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from an empty themes folder, so the themes of one case never reach the
        // next.
        QDir(themesFolder).removeRecursively();
        QDir().mkpath(themesFolder);
        for (const char* id : c.ids)
            installed(QStringLiteral("divo.vorlex.zi4.%1.1").arg(QString::fromLatin1(id)), descriptor(id, id));
        delete window;
        window = nullptr;
        open(c.styleId);
        if (c.click)
            window->tvTree->ClickNode(QString::fromLatin1(c.click));
        EXPECT_EQ(enabled("UnInstall"), c.uninstall);
        EXPECT_EQ(enabled("Apply"), c.apply);
        // Upgrade is off in every case, and Install is on even with no themes.
        EXPECT_FALSE(enabled("Upgrade"));
        EXPECT_TRUE(enabled("Install"));
    }

    // A node whose theme is gone from the collection disables the item buttons.
    window->tvTree->AddNode(QStringLiteral("Kgone"), QStringLiteral("旧"));
    window->tvTree->ClickNode(QStringLiteral("Kgone"));
    EXPECT_FALSE(enabled("UnInstall"));
    EXPECT_FALSE(enabled("Apply"));
}

TEST_F(ThemeManagerTest, a_package_with_two_theme_folders_adds_both_and_shows_the_last)
{
    installed(QStringLiteral("divo.vorlex.zi4.cur.1"), descriptor("cur", "当前"));
    open("cur");
    // Package paths are relative to the themes folder. Each folder's descriptor and the files
    // beside it go in together.
    install({{"divo.vorlex.zi4.a.b/theme.xml", descriptor("ab", "甲乙", " icon=\"icon.png\"")},
             {"divo.vorlex.zi4.a.b/icon.png", PngPicture()},
             {"divo.vorlex.zi4.c.d/theme.xml",
              descriptor("cd", "丙丁", " version=\"3.0\" description=\"丙丁主题\" pic=\"skin/show.png\"")},
             {"divo.vorlex.zi4.c.d/skin/show.png", PngPicture()}});
    // The only box is the confirm question; a good install shows nothing after it.
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].title, QStringLiteral("确定"));
    EXPECT_EQ(messages.messages()[0].icon, ui::MessageIcon::Question);
    // New themes are appended in package order, and the selection moves to the last one added.
    EXPECT_EQ(ids(), "cur,ab,cd");
    EXPECT_EQ(keys(), "Acur,Kab,Kcd");
    EXPECT_EQ(Str(window->tvTree->NodeImage(QStringLiteral("Kab"))), "Kab");
    // No icon of its own: the default image.
    EXPECT_EQ(Str(window->tvTree->NodeImage(QStringLiteral("Kcd"))), "Default");
    EXPECT_EQ(Str(window->tvTree->SelectedKey()), "Kcd");
    EXPECT_EQ(window->lblVersion->text(), QStringLiteral("3.0"));
    EXPECT_EQ(window->lblDesc->text(), QStringLiteral("丙丁主题"));
    // The preview comes from the descriptor's pic attribute, read relative to the theme's folder,
    // and is scaled to the label.
    EXPECT_FALSE(window->imgShow->pixmap().isNull());
    EXPECT_TRUE(window->imgShow->hasScaledContents());
    EXPECT_TRUE(enabled("UnInstall"));
    EXPECT_TRUE(enabled("Apply"));
    // The progress strip is hidden again once the install ends, and no "Default" node is left in
    // the tree.
    EXPECT_FALSE(window->picProcess->isVisible());
    EXPECT_FALSE(window->tvTree->HasNode(QStringLiteral("Default")));
    EXPECT_EQ(nextStart(), "ab,cd,cur");

    // A folder whose name is no theme folder's: listed until the program
    // ends, not loaded at the next start.
    install({{"plain/theme.xml", descriptor("plain", "朴素")}});
    EXPECT_EQ(ids(), "cur,ab,cd,plain");
    EXPECT_EQ(Str(window->tvTree->SelectedKey()), "Kplain");
    EXPECT_EQ(nextStart(), "ab,cd,cur");
}

TEST_F(ThemeManagerTest, a_package_whose_descriptor_does_not_read_is_refused_whole_and_logged)
{
    // A package with any of the unreadable descriptors is refused with the
    // descriptor it names, installs nothing (its readable theme neither),
    // and the log says which file was refused and why.
    installed(QStringLiteral("divo.vorlex.zi4.cur.1"), descriptor("cur", "当前"));
    open("cur");
    // UnreadableDescriptors yields named cases of descriptor text; each case gets its own folder
    // named after the case.
    for (const auto& [name, xml] : testsupport::UnreadableDescriptors()) {
        SCOPED_TRACE(name);
        const QString folder = QStringLiteral("divo.vorlex.zi4.%1.1").arg(QLatin1String(name));
        // The log size is taken first so that only the lines written by this install are checked.
        const qsizetype logged = client.logLines().size();
        // The readable theme comes first in the package, yet it must not be installed once a later
        // descriptor fails.
        install({{"divo.vorlex.zi4.a.1/theme.xml", descriptor("good", "好")},
                 {folder.toUtf8() + "/theme.xml", xml}},
                {{.text = QStringLiteral("界面主题文件无效！\n") + folder + QStringLiteral("\\theme.xml")}});
        EXPECT_EQ(ids(), "cur");
        EXPECT_EQ(nextStart(), "cur");
        // Only the original folder is left: neither the good theme nor any staging folder remains.
        EXPECT_EQ(QDir(themesFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("divo.vorlex.zi4.cur.1")});
        const QStringList lines = client.logLines().mid(logged);
        ASSERT_EQ(lines.size(), 1) << Str(lines.join(u'\n'));
        EXPECT_TRUE(lines[0].contains(folder + QStringLiteral("/theme.xml"))) << Str(lines[0]);
    }
    EXPECT_FALSE(window->picProcess->isVisible());
}

TEST_F(ThemeManagerTest, the_link_opens_the_makers_home_page_as_the_addin_managers_does)
{
    QStringList opened;
    // Records the opened target instead of opening it. The previous handler is restored before the
    // checks, so a failed check cannot leave this one in place.
    const ui::DesktopHandler previous = ui::SetDesktopHandler([&](const ui::DesktopRequest& request) {
        opened << request.target;
        return true;
    });
    open("x");
    window->lblGetOther_Click();
    ui::SetDesktopHandler(previous);
    EXPECT_EQ(opened, QStringList{MakerHomePage()});
    EXPECT_EQ(window->lblGetOther->text(), QStringLiteral("获取更多的主题"));
}

TEST_F(ThemeManagerTest, packages_that_add_nothing_leave_the_installed_themes_as_they_were)
{
    installed(QStringLiteral("divo.vorlex.zi4.cur.1"), descriptor("cur", "当前", " icon=\"icon.png\""),
              {{"icon.png", PngPicture()}, {"skin/back.png", PngPicture()}});
    open("cur");
    // Expected text of the box that refuses a package whose theme clashes with one already on
    // disk.
    const QString errorBox = QStringLiteral("CM206");
    const QString invalid = QStringLiteral("界面主题文件无效！");
    struct Case {
        const char* what;
        Package package;
        // The boxes expected after the confirm; the count check below adds one for the confirm
        // itself.
        std::vector<ui::MessageCheck> boxes;
        // The folders of the themes folder afterwards, besides the installed one.
        QStringList left;
    };
    // Order matters: the id-less case leaves its folder on disk, unloaded and without a box, so
    // every later case lists that folder as left over.
    const Case cases[] = {
        {"no descriptor", {{"divo.vorlex.zi4.x.1/readme.txt", "x"}}, {{.text = invalid}}, {}},
        {"a descriptor without an id",
         {{"divo.vorlex.zi4.noid.1/theme.xml", descriptor(nullptr, "无名")}, {"divo.vorlex.zi4.noid.1/a.txt", "a"}},
         {},
         {"divo.vorlex.zi4.noid.1"}},
        {"an installed id in another letter case",
         {{"divo.vorlex.zi4.dup.1/theme.xml", descriptor("CUR", "冒充")}, {"divo.vorlex.zi4.dup.1/skin/x.png", PngPicture()}},
         {{.text = errorBox}},
         {"divo.vorlex.zi4.noid.1"}},
        {"an installed folder",
         {{"divo.vorlex.zi4.cur.1/theme.xml", descriptor("fresh", "新")},
          {"divo.vorlex.zi4.cur.1/icon.png", "evil"},
          {"divo.vorlex.zi4.cur.1/skin/new.png", PngPicture()}},
         {{.text = errorBox}},
         {"divo.vorlex.zi4.noid.1"}},
        {"an installed id below a new folder",
         {{"divo.vorlex.zi4.new.1/deep/theme.xml", descriptor("cur", "冒充")}, {"divo.vorlex.zi4.new.1/deep/a.png", PngPicture()}},
         {{.text = errorBox}},
         {"divo.vorlex.zi4.noid.1"}},
        {"an installed folder in other letters",
         {{"DIVO.vorlex.zi4.CUR.1/theme.xml", descriptor("fresh2", "新二")}},
         {{.text = errorBox}},
         {"divo.vorlex.zi4.noid.1"}},
        {"a staging folder's name",
         {{".install-AbC123/divo.vorlex.zi4.st.1/theme.xml", descriptor("staged", "暂存")}},
         {{.text = errorBox}},
         {"divo.vorlex.zi4.noid.1"}},
        // The package goes in whole or not at all: the theme after the
        // refused one leaves no folder to be found at the next start.
        {"a refused theme refuses the whole package",
         {{"divo.vorlex.zi4.late.1/theme.xml", descriptor("late", "迟到")},
          {"divo.vorlex.zi4.dup.2/theme.xml", descriptor("cur", "冒充")},
          {"divo.vorlex.zi4.late2.1/theme.xml", descriptor("late2", "迟到二")}},
         {{.text = errorBox}},
         {"divo.vorlex.zi4.noid.1"}},
        {"a path out of the themes folder",
         {{"../outside/theme.xml", descriptor("out", "外")}, {"../outside.txt", "x"}},
         {{.text = invalid}},
         {"divo.vorlex.zi4.noid.1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = Snapshot(themesFolder + QStringLiteral("/divo.vorlex.zi4.cur.1"));
        const std::size_t shown = messages.messages().size();
        install(c.package, c.boxes);
        // Each install shows the confirm plus the listed boxes; for example, the "an installed
        // folder" case shows two.
        EXPECT_EQ(messages.messages().size(), shown + 1 + c.boxes.size());
        // Boxes that say the descriptor is invalid carry the error title and icon.
        if (!c.boxes.empty() && c.boxes[0].text == invalid) {
            EXPECT_EQ(lastBox().title, QStringLiteral("错误提示"));
            EXPECT_EQ(lastBox().icon, ui::MessageIcon::Error);
        }
        // The installed theme's files are compared byte for byte, so for example the "evil"
        // icon.png must not replace the real one.
        EXPECT_EQ(Snapshot(themesFolder + QStringLiteral("/divo.vorlex.zi4.cur.1")), before);
        EXPECT_EQ(ids(), "cur");
        EXPECT_EQ(keys(), "Acur");
        EXPECT_FALSE(window->picProcess->isVisible());
        QStringList folders = QDir(themesFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        folders.removeOne(QStringLiteral("divo.vorlex.zi4.cur.1"));
        EXPECT_EQ(folders, c.left);
    }
    // dir is the base fixture's folder; nothing from the "../" paths may appear there.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("outside"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("outside.txt"))));
    // The theme without an id is skipped at the next start too.
    EXPECT_EQ(nextStart(), "cur");

    // Cancelling the dialog ends the install silently.
    const std::size_t shown = messages.messages().size();
    // Rejects the file dialog, found by its object name, before the Install button opens it.
    messages.queueModal([](QDialog& dialog) { dialog.reject(); }, QLatin1String(ui::OpenFileDialog::kObjectName));
    window->tbStandard_ButtonClick(QStringLiteral("Install"));
    EXPECT_EQ(messages.messages().size(), shown);
}

TEST_F(ThemeManagerTest, apply_moves_the_mark_sets_the_saved_id_and_themes_the_loaded_windows)
{
    installed(QStringLiteral("divo.vorlex.zi4.cur.1"), descriptor("cur", "当前"));
    // The Form section sets the caption of lblCap index 1 when this theme is applied; lblCap index
    // 0 keeps its own text.
    installed(QStringLiteral("divo.vorlex.zi4.new.1"),
              R"(<theme id="new" name="新装"><Form id="frmThemeManager"><Controls><Control id="lblCap" index="1"><ApplyParam>
<Property><Name>Caption</Name><Type>String</Type><Value>说明：</Value></Property></ApplyParam></Control></Controls></Form></theme>)");
    open("cur");
    // Sets the current theme to "cur" so that applying can be seen to replace it.
    gTheme = themes().item(QStringLiteral("cur"));
    window->tvTree->ClickNode(QStringLiteral("Knew"));
    window->tbStandard_ButtonClick(QStringLiteral("Apply"));
    EXPECT_EQ(Str(gstrStyleID), "new");
    EXPECT_EQ(gTheme, themes().item(QStringLiteral("new")));
    EXPECT_EQ(keys(), "Kcur,Anew");
    EXPECT_EQ(window->tvTree->NodeText(QStringLiteral("Anew")), QStringLiteral("新装(当前应用主题)"));
    EXPECT_EQ(window->lblCap[1]->text(), QStringLiteral("说明："));
    EXPECT_EQ(window->lblCap[0]->text(), QStringLiteral("版本："));

    // A theme taken out of the collection behind the list: refused, and the
    // first theme applied instead.
    window->tvTree->ClickNode(QStringLiteral("Kcur"));
    // The tree still shows "Kcur" after the removal, so Apply looks up an id that the collection
    // no longer has.
    themes().Remove(QStringLiteral("cur"));
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QStringLiteral("选定主题应用失败！")});
    window->tbStandard_ButtonClick(QStringLiteral("Apply"));
    EXPECT_EQ(lastBox().title, QStringLiteral("提示"));
    EXPECT_EQ(lastBox().icon, ui::MessageIcon::Error);
    EXPECT_EQ(Str(gstrStyleID), "new");
    EXPECT_EQ(gTheme, themes().item(QStringLiteral("new")));
    // After the refusal the first theme left, "new", is applied again; the saved id stays "new"
    // and the tree shows only that node.
    EXPECT_EQ(keys(), "Anew");
}

TEST_F(ThemeManagerTest, uninstall_refuses_the_current_theme_and_deletes_another_at_once)
{
    installed(QStringLiteral("divo.vorlex.zi4.cur.1"), descriptor("cur", "当前"));
    installed(QStringLiteral("divo.vorlex.zi4.old.1"), descriptor("old", "旧装"), {{"skin/locked.png", PngPicture()}});
    const QString locked = themesFolder + QStringLiteral("/divo.vorlex.zi4.old.1/skin/locked.png");
    // The file is made read-only for its owner, yet the confirmed uninstall still removes the
    // whole folder.
    QFile::setPermissions(locked, QFileDevice::ReadOwner);
    open("cur");

    window->tvTree->ClickNode(QStringLiteral("Acur"));
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QStringLiteral("不能卸载当前应用主题！")});
    // The button is off for the current node; the refusal stands behind it.
    window->tbStandard_ButtonClick(QStringLiteral("UnInstall"));
    EXPECT_EQ(lastBox().title, QStringLiteral("提示"));
    EXPECT_EQ(lastBox().icon, ui::MessageIcon::Error);
    EXPECT_FALSE(enabled("UnInstall"));
    EXPECT_EQ(ids(), "cur,old");

    window->tvTree->ClickNode(QStringLiteral("Kold"));
    // Cancel at the confirm leaves the theme listed and its files on disk.
    messages.queueAnswer(ui::MessageAnswer::Cancel, {.text = QStringLiteral("您确定要卸载界面主题 旧装 吗？")});
    window->tbStandard_ButtonClick(QStringLiteral("UnInstall"));
    EXPECT_EQ(lastBox().title, QStringLiteral("卸载 旧装"));
    EXPECT_EQ(lastBox().icon, ui::MessageIcon::Question);
    EXPECT_EQ(ids(), "cur,old");
    EXPECT_TRUE(QFileInfo::exists(locked));

    // No text is given for this answer, so any confirm box is accepted.
    messages.queueAnswer(ui::MessageAnswer::Ok);
    window->tbStandard_ButtonClick(QStringLiteral("UnInstall"));
    EXPECT_EQ(ids(), "cur");
    EXPECT_EQ(keys(), "Acur");
    EXPECT_FALSE(QFileInfo::exists(themesFolder + QStringLiteral("/divo.vorlex.zi4.old.1")));
    EXPECT_FALSE(enabled("UnInstall"));
}

TEST_F(ThemeManagerTest, a_theme_from_the_package_root_is_listed_and_its_uninstall_keeps_the_themes_folder)
{
    installed(QStringLiteral("divo.vorlex.zi4.cur.1"), descriptor("cur", "当前"));
    open("cur");
    // theme.xml sits at the package root rather than in a theme folder; the theme is still loaded
    // and listed.
    install({{"theme.xml", descriptor("root", "根")}, {"root.txt", "r"}});
    EXPECT_EQ(ids(), "cur,root");
    EXPECT_EQ(keys(), "Acur,Kroot");
    // The snapshot is taken after the install. The uninstall removes the theme from the collection
    // and the tree, but the themes folder must match this snapshot.
    const auto before = Snapshot(themesFolder);

    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QStringLiteral("您确定要卸载界面主题 根 吗？")});
    window->tbStandard_ButtonClick(QStringLiteral("UnInstall"));
    EXPECT_EQ(ids(), "cur");
    EXPECT_EQ(keys(), "Acur");
    EXPECT_EQ(Snapshot(themesFolder), before);

    // A second root theme cannot take the descriptor's place.
    install({{"theme.xml", descriptor("root2", "根二")}, {"root2.txt", "r"}}, {{.text = QStringLiteral("CM206")}});
    EXPECT_EQ(ids(), "cur");
    EXPECT_EQ(Snapshot(themesFolder), before);
}

TEST_F(ThemeManagerTest, the_demo_theme_installs_from_a_package_and_upgrade_does_nothing)
{
    // Opens on an empty folder with the demo theme's id saved as the style id.
    open("DefaultTheme");
    EXPECT_EQ(keys(), "");
    Package package;
    for (const demo::DemoFile& file : demo::SampleThemeFiles())
        package.emplace_back(file.path.toUtf8(), file.bytes);
    install(package);
    EXPECT_EQ(ids(), "DefaultTheme");
    // The node gets a "K" key although its id equals the saved style id, and Uninstall is off with
    // a single node.
    EXPECT_EQ(keys(), "KDefaultTheme");
    EXPECT_EQ(window->tvTree->NodeText(QStringLiteral("KDefaultTheme")), QStringLiteral("青瓷"));
    EXPECT_FALSE(enabled("UnInstall"));

    const std::size_t shown = messages.messages().size();
    // Upgrade is forced on and triggered: it shows no box, changes no node and leaves the saved id
    // alone.
    window->Button(QStringLiteral("Upgrade"))->setEnabled(true);
    window->Button(QStringLiteral("Upgrade"))->trigger();
    EXPECT_EQ(messages.messages().size(), shown);
    EXPECT_EQ(keys(), "KDefaultTheme");
    EXPECT_EQ(Str(gstrStyleID), "DefaultTheme");
}

TEST_F(ThemeManagerTest, a_package_that_does_not_unpack_whole_or_holds_a_theme_twice_is_refused_whole)
{
    installed(QStringLiteral("divo.vorlex.zi4.cur.1"), descriptor("cur", "当前"), {{"skin/back.png", PngPicture()}});
    installed(QStringLiteral("divo.vorlex.zi4.ok.1"), descriptor("ok", "好"), {{"skin/back.png", PngPicture()}});
    open("cur");
    const auto before = Snapshot(themesFolder);
    // Entry names are kept to show that no staging folder or extra entry survives a refused
    // package.
    const QStringList folders = QDir(themesFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QString invalid = QStringLiteral("界面主题文件无效！");
    // HostilePackages supplies the malformed archive cases; each entry holds a description, the
    // files, the entry renames applied to the archive, and the path the error box names. The ok
    // case renames theme.xm~ to theme.xml inside the archive, so one name appears twice.
    std::vector<HostilePackage> hostiles = HostilePackages("divo.vorlex.zi4.hostile.1", "theme.xml", descriptor("hostile", "恶意"));
    // The installed theme's own folder and descriptor, twice.
    hostiles.push_back({"an installed theme's descriptor twice",
                        {{"divo.vorlex.zi4.ok.1/theme.xml", descriptor("ok", "好")},
                         {"divo.vorlex.zi4.ok.1/skin/back.png", "evil"},
                         {"divo.vorlex.zi4.ok.1/theme.xm~", descriptor("ok", "好")}},
                        {},
                        {{.name = "divo.vorlex.zi4.ok.1/theme.xm~", .newName = "divo.vorlex.zi4.ok.1/theme.xml", .claimedSize = {}, .crc = {}}},
                        QStringLiteral("divo.vorlex.zi4.ok.1\\theme.xml")});
    // One new id in two new folders: the second would be taken in over the first.
    hostiles.push_back({"one id in two folders",
                        {{"divo.vorlex.zi4.twin.1/theme.xml", descriptor("twin", "双一")},
                         {"divo.vorlex.zi4.twin.2/theme.xml", descriptor("TWIN", "双二")}},
                        {},
                        {},
                        QStringLiteral("divo.vorlex.zi4.twin.2\\theme.xml")});
    // installHostile expects the invalid-descriptor text for every case.
    for (const HostilePackage& hostile : hostiles) {
        SCOPED_TRACE(hostile.what);
        const std::size_t shown = messages.messages().size();
        installHostile(hostile, invalid);
        // Two boxes per package: the confirm and the error.
        EXPECT_EQ(messages.messages().size(), shown + 2);
        EXPECT_EQ(lastBox().title, QStringLiteral("错误提示"));
        EXPECT_EQ(lastBox().icon, ui::MessageIcon::Error);
        EXPECT_EQ(ids(), "cur,ok");
        EXPECT_EQ(keys(), "Acur,Kok");
        // No theme, no staging folder, nothing beside the folder.
        EXPECT_EQ(Snapshot(themesFolder), before);
        EXPECT_EQ(QDir(themesFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), folders);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("escaped.txt"))));
        EXPECT_FALSE(window->picProcess->isVisible());
        EXPECT_FALSE(window->tvTree->HasNode(QStringLiteral("Default")));
    }
    // A fresh load finds only the two themes that were there at the start.
    EXPECT_EQ(nextStart(), "cur,ok");
}

}  // namespace
