/*
 * Tests of the add-in manager window working on a client add-ins folder of each test's own.
 * AddinManagerTest builds on ManagerTest<frmAddinManager>: SetUp gives every test a fresh folder
 * and a fresh global collection, installed() writes descriptors straight into that folder, and
 * open() loads the collection from it before it builds the window and fills its tree. That order
 * matters: anything written by installed() after open() is neither loaded nor listed. The tests
 * then drive the toolbar through install(), installFile() and tbStandard_ButtonClick(), and check
 * the collection, the tree, the files on disk and the message boxes the scripted answers expected.
 */
#include "addins/cAddinsCollection.h"
#include "addins/frmAddinManager.h"
#include "core/appinfo.h"
#include "core/config.h"
#include "platform/ui/busystrip.h"
#include "platform/ui/scriptedmessages.h"
#include "platform/ui/treeview.h"
#include "shell/mainsettings.h"
#include "core/progresswindow.h"
#include "tests/addins/cutinstall.h"
#include "tests/addins/managertest.h"
#include "tests/support/desktopopener.h"
#include "tests/support/progresscancel.h"
#include "tests/support/fixtures.h"
#include "tests/support/hostilexml.h"
#include "tests/support/testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPluginLoader>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <map>
#include <optional>

namespace {

using namespace addintest;
using testsupport::Package;
using testsupport::PngPicture;
using testsupport::Snapshot;
using testsupport::WritePackage;

// Fixture for one manager window over one add-ins folder; it owns the global gAddins for the
// length of a test.
class AddinManagerTest : public ManagerTest<frmAddinManager> {
protected:
    // Hands the base its package suffix and three Chinese prompt texts; the base keeps these for
    // its install helpers.
    AddinManagerTest() : ManagerTest({".hpz", "选择要安装的插件", "是否确定从", "中安装插件？"}) {}

    void SetUp() override
    {
        ManagerTest::SetUp();
        // A new folder for each test, so nothing a test installs carries over to the next one.
        addinsFolder = newFolder("client-addins");
        // Replaces the global collection, so AddinsCollection() is empty and fresh for each test;
        // DropCollection below releases it again.
        gAddins = std::make_unique<cAddinsCollection>();
        gAddins->SetConfigFile(QStringLiteral("addin.xml"));
    }
    void DropCollection() override { gAddins.reset(); }

    // Writes a descriptor as though an earlier install had left it, so call it before open(); the
    // result of mkpath is not checked, only the file's open is.
    void installed(const QString& folder, const QByteArray& xml)
    {
        QDir().mkpath(addinsFolder + u'/' + folder);
        QFile file(addinsFolder + u'/' + folder + QStringLiteral("/addin.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml);
    }

    // Loads the collection first, because RefreshAddinList builds the tree from what the
    // collection holds at that moment.
    void open()
    {
        gAddins->LoadAddins(addinsFolder);
        window = new frmAddinManager;
        window->RefreshAddinList();
    }

    // Dereferences the global collection, so it is valid only between SetUp and DropCollection.
    cAddinsCollection& addins() const { return *AddinsCollection(); }
    // The ids in collection order, comma-joined; for example "old,one,deep,two" after the mixed
    // package below.
    std::string ids() const { return Str(addins().Addins().Keys().join(u',')); }
    // The description a newly installed add-in shows until the next start, with the application's
    // title between the brackets.
    QString nextRun() const { return QStringLiteral("此插件将在您下次运行 [") + App::Title() + QStringLiteral("] 时启用"); }

    QString addinsFolder;
};

// With an empty folder the window opens at its fixed 491 by 307 size, and every button except
// Install is disabled.
TEST_F(AddinManagerTest, with_no_addin_the_tree_is_empty_and_only_install_is_enabled)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("插件管理器"));
    EXPECT_EQ(window->size(), QSize(491, 307));
    EXPECT_EQ(window->tvTree->NodeCount(), 0);
    EXPECT_TRUE(enabled("Install"));
    EXPECT_FALSE(enabled("UnInstall"));
    EXPECT_FALSE(enabled("Upgrade"));
    EXPECT_FALSE(enabled("Option"));
    EXPECT_EQ(window->lblDesc->text(), QString());
    EXPECT_FALSE(window->picProcess->isVisible());
}

TEST_F(AddinManagerTest, a_package_installs_its_readable_addins_as_status_0_and_refuses_the_rest_with_a_message)
{
    // An add-in with its own icon already stands before the install; its tree node shows an image
    // stored under its own key.
    installed(QStringLiteral("old"), R"x(<addin id="old" name="旧插件" icon="icon.png"/>)x");
    QFile icon(addinsFolder + QStringLiteral("/old/icon.png"));
    ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
    icon.write(PngPicture());
    icon.close();
    open();
    EXPECT_EQ(Str(window->tvTree->NodeImage(QStringLiteral("Kold"))), "Kold");
    // An install cut short since the start: the next install removes it.
    const QString left = CutInstallStage(addinsFolder);
    ASSERT_FALSE(left.isEmpty());
    installed(QFileInfo(left).fileName(), R"x(<addin id="left" name="残留"/>)x");

    // One package, four outcomes: an upper-case descriptor name is still taken, broken markup is
    // refused with the one message, a descriptor one level deeper installs, and a plain one
    // installs.
    install({{"one/ADDIN.XML", R"x(<addin id="one" name="一号" version="1.0"/>)x"},
             {"one/data.txt", "一"},
             {"bad/addin.xml", "<addin id=\"bad\"><broken></addin>"},
             {"bad/lib.dll", "x"},
             {"deep/er/addin.xml", R"x(<addin id="deep" name="深处"/>)x"},
             {"two/addin.xml", R"x(<addin id="two" name="二号"/>)x"}},
            {{.text = QStringLiteral("插件文件无效！")}});

    // Add-ins already present come first, then the new ones in package order; "bad" is missing
    // because it was refused.
    EXPECT_EQ(ids(), "old,one,deep,two");
    EXPECT_EQ(window->tvTree->Keys(), (QStringList{"Kold", "Kone", "Kdeep", "Ktwo"}));
    for (const char* id : {"one", "deep", "two"})
        EXPECT_EQ(addins().Addins().Item(QString::fromLatin1(id))->Status, cAddin::kInstalled) << id;
    // Without an icon of its own, after one with an icon: the default image.
    EXPECT_EQ(Str(window->tvTree->NodeImage(QStringLiteral("Kone"))), "Default");
    // The last installed add-in ends up selected, so the panel shows the next-run text.
    EXPECT_EQ(window->tvTree->SelectedKey(), QStringLiteral("Ktwo"));
    EXPECT_EQ(window->lblDesc->text(), nextRun());
    EXPECT_TRUE(enabled("UnInstall"));
    EXPECT_FALSE(enabled("Option"));
    EXPECT_TRUE(QFileInfo::exists(addinsFolder + QStringLiteral("/one/data.txt")));
    EXPECT_TRUE(QFileInfo::exists(addinsFolder + QStringLiteral("/deep/er/addin.xml")));
    // AddinPath is the folder that holds the descriptor, here deep/er, and not the package's top
    // folder.
    EXPECT_EQ(Str(addins().Addins().Item(QStringLiteral("deep"))->AddinPath), Str(addinsFolder + QStringLiteral("/deep/er")));
    // The refused add-in left nothing, and no staging folder stays.
    EXPECT_EQ(QDir(addinsFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"deep", "old", "one", "two"}));
    EXPECT_FALSE(window->picProcess->isVisible());
    EXPECT_FALSE(window->tvTree->HasNode(QStringLiteral("Default")));

    // The deep one is listed now but not loaded at the next start.
    cAddinsCollection next;
    next.SetConfigFile(QStringLiteral("addin.xml"));
    next.LoadAddins(addinsFolder);
    EXPECT_EQ(Str(next.Addins().Keys().join(u',')), "old,one,two");
}

// Every hostile descriptor from the shared set is paired with one "invalid" box; only "good" gets
// installed.
TEST_F(AddinManagerTest, a_package_whose_descriptors_do_not_read_installs_only_its_readable_addin)
{
    // Each of the unreadable descriptors is refused as a descriptor that
    // does not load, with the message, and the log says which file was
    // refused and why.
    open();
    const qsizetype logged = client.logLines().size();
    const QString invalid = QStringLiteral("插件文件无效！");
    const std::vector<testsupport::NamedXml>& unreadable = testsupport::UnreadableDescriptors();
    Package package;
    std::vector<ui::MessageCheck> boxes;
    for (const auto& [name, xml] : unreadable) {
        package.push_back({QByteArray(name) + "/addin.xml", xml});
        boxes.push_back({.text = invalid});
    }
    package.push_back({"good/addin.xml", R"x(<addin id="good" name="好"/>)x"});
    install(package, boxes);
    EXPECT_EQ(ids(), "good");
    EXPECT_EQ(QDir(addinsFolder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"good"});
    EXPECT_FALSE(window->picProcess->isVisible());
    const QStringList lines = client.logLines().mid(logged);
    // Exactly one log line per refused file, so no refusal goes unlogged and none is logged twice.
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(unreadable.size())) << Str(lines.join(u'\n'));
    for (const auto& [name, xml] : unreadable) {
        const QString file = QString::fromLatin1(name) + QStringLiteral("/addin.xml");
        EXPECT_EQ(lines.filter(file).size(), 1) << name << ": " << Str(lines.join(u'\n'));
    }
    // Three of the hostile descriptors are refused because they declare or name markup
    // declarations.
    EXPECT_EQ(lines.filter(QStringLiteral("markup declaration, or names one (<!ENTITY)")).size(), 3)
        << Str(lines.join(u'\n'));
}

// A package with no descriptor writes nothing, and the same holds for a file that is no archive.
TEST_F(AddinManagerTest, a_package_without_a_descriptor_or_that_is_no_archive_writes_nothing)
{
    open();
    install({{"one/readme.txt", "x"}}, {{.text = QStringLiteral("插件文件无效！")}});
    // Two boxes: the first is the question before the install, the second the error box checked
    // here.
    ASSERT_EQ(messages.messages().size(), 2u);
    EXPECT_EQ(messages.messages()[1].title, QStringLiteral("错误提示"));
    EXPECT_EQ(messages.messages()[1].icon, ui::MessageIcon::Error);
    EXPECT_EQ(Snapshot(addinsFolder), (std::map<std::string, QByteArray>{}));
    EXPECT_TRUE(QDir(addinsFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(window->tvTree->NodeCount(), 0);

    // Cancelling the dialog ends the install silently.
    messages.queueModal([](QDialog& dialog) { dialog.reject(); }, QLatin1String(ui::OpenFileDialog::kObjectName));
    window->tbStandard_ButtonClick(QStringLiteral("Install"));
    EXPECT_EQ(messages.messages().size(), 2u);
}

// Each case collides with the installed "sync" add-in or leaves the folder; the snapshot taken
// before must match after every one of them.
TEST_F(AddinManagerTest, an_installed_id_or_folder_refuses_the_addin_and_leaves_every_installed_file_as_it_was)
{
    installed(QStringLiteral("sync"), R"x(<addin id="sync" name="同步"/>)x");
    QFile keep(addinsFolder + QStringLiteral("/sync/lib.dll"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("installed library");
    keep.close();
    open();
    const auto before = Snapshot(addinsFolder);

    struct Case {
        const char* what;
        Package package;
    };
    const Case cases[] = {
        {"an installed id in another folder", {{"other/addin.xml", R"x(<addin id="SYNC" name="冒充"/>)x"}, {"other/x.dll", "x"}}},
        {"an installed folder name", {{"sync/addin.xml", R"x(<addin id="fresh" name="新"/>)x"}, {"sync/lib.dll", "evil"}}},
        {"an installed folder in other letters", {{"SYNC/addin.xml", R"x(<addin id="fresh2"/>)x"}}},
        {"a staging folder's name", {{".install-AbC123/addin.xml", R"x(<addin id="fresh3"/>)x"}}},
        {"a path out of the add-ins folder", {{"../outside/addin.xml", R"x(<addin id="out"/>)x"}, {"in/readme.txt", "x"}}},
    };
    // Five cases run against the same window, so each must also leave the collection and tree
    // unchanged for the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t shown = messages.messages().size();
        const bool outside = std::string(c.what).starts_with("a path");
        // A path that escapes the folder reads as an invalid package; the clashes of id or folder
        // show the CM206 coded message.
        install(c.package, {{.text = outside ? QStringLiteral("插件文件无效！") : QStringLiteral("CM206")}});
        // Two boxes per case: the install question and the refusal.
        EXPECT_EQ(messages.messages().size(), shown + 2);
        EXPECT_EQ(Snapshot(addinsFolder), before);
        EXPECT_EQ(ids(), "sync");
        EXPECT_EQ(window->tvTree->Keys(), QStringList{"Ksync"});
        EXPECT_FALSE(window->picProcess->isVisible());
    }
    // The escaping entry must not have been written beside the test's directory either.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("outside"))));
}

TEST_F(AddinManagerTest, uninstall_marks_the_addin_and_option_runs_only_for_a_loaded_addin_with_an_option)
{
    installed(QStringLiteral("a-plain"), R"x(<addin id="plain" name="无选项" description="普通插件"/>)x");
    installed(QStringLiteral("b-option"), R"x(<addin id="option" name="有选项" version="2.0" provider="澜汐">
  <Runtime><Import assembly="VorlexSample.dll" class="VorlexSample.Recorder"/></Runtime>
  <Option ShortCut="[Interface(Record,%C001%)]" Class="VorlexSample.Recorder"/>
</addin>)x");
    // Copies the sample library into b-option, so that add-in loads and its Option has a class to
    // run.
    const QString library = place(VORLEX_SAMPLE_ADDIN, QStringLiteral("client-addins/b-option/VorlexSample.dll"));
    // %C001% in the Option shortcut takes the worker's number, which the journal entry below then
    // records as text:0002.
    gstrWorkerNo = QStringLiteral("0002");
    open();
    // The folder names a-plain and b-option set the loading order, so "plain" is the node selected
    // first.
    EXPECT_EQ(window->tvTree->SelectedKey(), QStringLiteral("Kplain"));
    EXPECT_EQ(window->lblDesc->text(), QStringLiteral("普通插件"));
    EXPECT_TRUE(enabled("UnInstall"));
    EXPECT_FALSE(enabled("Option"));

    window->tvTree->ClickNode(QStringLiteral("Koption"));
    EXPECT_EQ(window->lblVersion->text(), QStringLiteral("2.0"));
    EXPECT_EQ(window->lblProvider->text(), QStringLiteral("澜汐"));
    ASSERT_TRUE(enabled("Option"));
    window->tbStandard_ButtonClick(QStringLiteral("Option"));
    EXPECT_EQ(journal(library), QStringList{QStringLiteral("Recorder.Record(text:0002)")});

    // Cancelling the confirmation leaves the add-in loaded; only Ok marks it.
    messages.queueAnswer(ui::MessageAnswer::Cancel, {.text = QStringLiteral("如果您卸载 有选项，那就不能再使用它提供的功能，您确定要卸载 有选项 吗？")});
    window->tbStandard_ButtonClick(QStringLiteral("UnInstall"));
    EXPECT_EQ(addins().Addins().Item(QStringLiteral("option"))->Status, cAddin::kLoaded);
    messages.queueAnswer(ui::MessageAnswer::Ok);
    window->tbStandard_ButtonClick(QStringLiteral("UnInstall"));
    EXPECT_EQ(messages.messages().back().title, QStringLiteral("卸载 有选项"));
    EXPECT_EQ(addins().Addins().Item(QStringLiteral("option"))->Status, cAddin::kMarked);
    // A marked add-in shows the uninstall image and the will-be-removed text, and all its buttons
    // are off.
    EXPECT_EQ(Str(window->tvTree->NodeImage(QStringLiteral("Koption"))), "Uninstall");
    EXPECT_EQ(window->lblDesc->text(), QStringLiteral("此插件将在您关闭 [") + App::Title() + QStringLiteral("] 时卸载"));
    EXPECT_FALSE(enabled("UnInstall"));
    EXPECT_FALSE(enabled("Option"));
    EXPECT_FALSE(enabled("Upgrade"));
    // Nothing is deleted now.
    EXPECT_TRUE(QFileInfo::exists(addinsFolder + QStringLiteral("/b-option/addin.xml")));
}

// Each package from HostilePackages fails to unpack whole; every one of them must leave the folder
// exactly as it was.
TEST_F(AddinManagerTest, a_package_that_does_not_unpack_whole_is_refused_by_its_entry_and_leaves_nothing)
{
    installed(QStringLiteral("sync"), R"x(<addin id="sync" name="同步"/>)x");
    open();
    const auto before = Snapshot(addinsFolder);
    const QStringList folders = QDir(addinsFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const HostilePackage& hostile :
         HostilePackages("hostile", "addin.xml", R"x(<addin id="hostile" name="恶意"/>)x")) {
        SCOPED_TRACE(hostile.what);
        const std::size_t shown = messages.messages().size();
        installHostile(hostile, QStringLiteral("插件文件无效！"));
        EXPECT_EQ(messages.messages().size(), shown + 2);
        EXPECT_EQ(messages.messages().back().title, QStringLiteral("错误提示"));
        EXPECT_EQ(messages.messages().back().icon, ui::MessageIcon::Error);
        EXPECT_EQ(ids(), "sync");
        EXPECT_EQ(window->tvTree->Keys(), QStringList{"Ksync"});
        // No add-in, no staging folder, nothing beside the folder.
        EXPECT_EQ(Snapshot(addinsFolder), before);
        EXPECT_EQ(QDir(addinsFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), folders);
        // Nothing may have been written outside the add-ins folder by an entry that tries to
        // escape it.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("escaped.txt"))));
        EXPECT_FALSE(window->picProcess->isVisible());
        EXPECT_FALSE(window->tvTree->HasNode(QStringLiteral("Default")));
    }
}

using testsupport::ProgressWatch;

// True while any top-level progress window (frmShowRate) is visible; this checks that the progress
// closes on every path.
bool progressWindowOpen()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](QWidget* window) { return qobject_cast<frmShowRate*>(window) && window->isVisible(); });
}

// Ten thousand entries test that progress shows once, that cancelling leaves nothing, and that a
// full install lands every file.
TEST_F(AddinManagerTest, a_package_of_ten_thousand_entries_installs_whole_with_its_progress_shown_and_can_be_cancelled)
{
    open();
    const int files = 10000;
    Package package{{"many/addin.xml", R"x(<addin id="many" name="众多"/>)x"}};
    for (int i = 0; i < files; ++i)
        package.emplace_back(QStringLiteral("many/part%1/file%2.txt").arg(i % 10).arg(i).toUtf8(), QByteArray::number(i));
    // Written once, installed three times.
    const QString packageFile = newPackagePath();
    testsupport::WritePackage(packageFile, package);

    // The worker stops the unpack as soon as the progress shows, by its
    // Cancel or its close box: nothing is installed and no message follows.
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        const std::size_t shown = messages.messages().size();
        ProgressWatch progress(closeBox ? ProgressWatch::OnShow::CloseBox : ProgressWatch::OnShow::Cancel);
        installFile(packageFile);
        EXPECT_EQ(progress.shown, 1);
        // Only the install question is shown: a cancelled unpack brings no further box.
        EXPECT_EQ(messages.messages().size(), shown + 1);
        EXPECT_EQ(window->tvTree->NodeCount(), 0);
        EXPECT_TRUE(QDir(addinsFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        EXPECT_FALSE(progressWindowOpen());
        EXPECT_FALSE(window->picProcess->isVisible());
    }

    ProgressWatch progress;
    installFile(packageFile);
    EXPECT_EQ(progress.shown, 1);
    EXPECT_FALSE(progressWindowOpen());
    EXPECT_EQ(ids(), "many");
    int found = 0;
    for (QDirIterator it(addinsFolder + QStringLiteral("/many"), QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++found;
    // The descriptor counts as one more file beside the ten thousand parts.
    EXPECT_EQ(found, files + 1);
    QFile last(addinsFolder + QStringLiteral("/many/part9/file9999.txt"));
    ASSERT_TRUE(last.open(QIODevice::ReadOnly));
    EXPECT_EQ(last.readAll(), "9999");
    EXPECT_EQ(QDir(addinsFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"many"});
    // Ten thousand files on the disk: gone many at a time, not one by one.
    testsupport::RemoveFolder(addinsFolder);
}

// 获取更多的插件 with an opener that ends in failure and with none: the worker
// is told the maker's page to open himself either way.
TEST_F(AddinManagerTest, more_addins_no_browser_could_show_is_told_with_its_address)
{
    open();
    // Both an opener that fails and no opener at all must lead to the same box naming the maker's
    // page.
    for (const auto kind : {testsupport::DesktopOpener::Kind::Failing, testsupport::DesktopOpener::Kind::None}) {
        SCOPED_TRACE(kind == testsupport::DesktopOpener::Kind::Failing ? "an opener that fails" : "no opener");
        testsupport::DesktopOpener opener(kind);
        const std::size_t before = messages.messages().size();
        messages.queueAnswer(ui::MessageAnswer::Ok);
        QTest::mouseClick(window->lblGetOther, Qt::LeftButton);
        // The box may come after the click returns, so the test waits for it rather than checking
        // at once.
        ASSERT_TRUE(testsupport::WaitForBoxes(messages, before + 1));
        EXPECT_EQ(Str(messages.messages().back().text),
                  "无法启动浏览器。请在浏览器中打开以下地址：\n" + Str(MakerHomePage()));
    }
    // The scripted messages recorded no unexpected or unmatched box over the two rounds.
    EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
}

}  // namespace
