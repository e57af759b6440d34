// The main window with the real add-in collection and the sample library:
// what a worker sees of an add-in from one start to the next.

#include "addins/cAddinsCollection.h"
#include "addins/frmThemeManager.h"
#include "addins/liveupdate.h"
#include "addins/mRegisterTypeLib.h"
#include "core/libdb.h"
#include "platform/runtime/registrystore.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/forms.h"
#include "platform/ui/treeview.h"
#include "shell/addinhooks.h"
#include "shell/frmMain.h"
#include "platform/ui/desktop.h"
#include "shell/mainsettings.h"
#include "tests/addins/cutinstall.h"
#include "tests/shell/mainwindowfixture.h"
#include "tests/support/bestofthree.h"
#include "tests/support/hostilexml.h"
#include "tests/support/peakmemory.h"
#include "tests/support/str.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPluginLoader>
#include <QStringDecoder>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using testsupport::Str;

QStringList entriesOf(const QString& path)
{
    QStringList names = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// What a start sets aside is removed beside the worker's work, once the
// main window is up: this waits until the folder holds none of it.
bool asideRemoved(const QString& folder)
{
    return QTest::qWaitFor(
        [&] { return entriesOf(folder).filter(QStringLiteral(".removing")).isEmpty(); }, 60000);
}

QStringList journal(const QString& file)
{
    QObject* root = QPluginLoader(file).instance();
    return root ? root->property("calls").toStringList() : QStringList{QStringLiteral("(not loaded)")};
}

class AddinMainWindowTest : public shelltest::MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        RegisterAddins();
    }
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        gTheme.reset();
        gThemes.reset();
        gAddins.reset();
        AddinHooks() = MainWindowAddinHooks();
    }

    // An add-in folder of the client with its descriptor and, when asked, a
    // copy of the sample library; the library's path.
    QString addin(const QString& name, const QByteArray& xml, bool withLibrary = true) const
    {
        const QString path = gstrPaths[0] + QStringLiteral("addins/") + name;
        EXPECT_TRUE(QDir().mkpath(path));
        QFile file(path + QStringLiteral("/addin.xml"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml);
        const QString library = path + QStringLiteral("/VorlexSample.dll");
        if (withLibrary) {
            EXPECT_TRUE(QFile::copy(QString::fromUtf8(VORLEX_SAMPLE_ADDIN), library));
        }
        return library;
    }

    void startsBesideALargeStagingFolder(bool asideNameTaken);

    // The keys of the Tools menu as its drop-down shows them.
    static QStringList toolsMenu(const ui::CommandBar& menus)
    {
        QStringList keys;
        for (const QAction* action : menus.MenuOf(menus.Bar(QStringLiteral("mnuTool")))->actions()) {
            for (const ui::CommandItem* item : menus.Items())
                if (item->Action() == action)
                    keys << item->Key();
        }
        return keys;
    }
};

// A start with descriptors refused before Qt reads them takes at most this
// many times a usual start and the descriptors' reading and decoding.
constexpr long kStartCostRatio = 3;

constexpr char kSample[] = R"x(<addin id="sample" name="样例插件" version="1.0">
  <Runtime><Import assembly="VorlexSample.dll" class="VorlexSample.Recorder"/></Runtime>
  <Initialize><Process shortcut="[Interface(Record,%C001%)]" class="VorlexSample.Recorder"/></Initialize>
  <Extension path="%frmMain%\%MainMenu%\mnuTool">
    <MenuItem id="mnuSampleRecord" label="样例记录(&amp;R)" insertafter="mnuToolAddins"
              class="VorlexSample.Recorder" Shortcut="[Interface(Record,%C001%,%B001%)]"/>
    <MenuItem id="mnuSampleFail" label="样例出错" class="VorlexSample.Recorder" Shortcut="[Interface(Fail)]"/>
  </Extension>
</addin>)x";

TEST_F(AddinMainWindowTest, the_sample_addin_starts_once_stands_after_its_anchor_and_runs_with_the_workers_number)
{
    const QString library = addin(QStringLiteral("sample"), kSample);
    frmMain* main = loadMain();
    ASSERT_EQ(frmMain::Instance(), main);
    ASSERT_NE(AddinsCollection(), nullptr);
    EXPECT_EQ(Str(AddinsCollection()->Addins().Keys().join(u',')), "sample");
    EXPECT_EQ(AddinsCollection()->Addins().Item(1)->Status, cAddin::kLoaded);
    // The start-up process ran once, before the worker did anything.
    EXPECT_EQ(journal(library), QStringList{QStringLiteral("Recorder.Record(text:0002)")});

    ui::CommandBar& menus = *main->cmdBar;
    const QStringList tools = toolsMenu(menus);
    const qsizetype manager = tools.indexOf(QStringLiteral("mnuToolAddins"));
    ASSERT_GE(manager, 0);
    ASSERT_LT(manager + 1, tools.size());
    EXPECT_EQ(Str(tools[manager + 1]), "mnuSampleRecord");
    EXPECT_EQ(tools.last(), QStringLiteral("mnuSampleFail"));
    EXPECT_EQ(Str(menus.Item(QStringLiteral("mnuSampleRecord")).Caption()), "样例记录(&R)");

    menus.Item(QStringLiteral("mnuSampleRecord")).Click();
    const QString handle = QString::number(static_cast<qint64>(reinterpret_cast<quintptr>(gOraDatabase.get())));
    EXPECT_EQ(journal(library).mid(1), QStringList{QStringLiteral("Recorder.Record(text:0002|int:") + handle + u')'});
    EXPECT_NE(gOraDatabase, nullptr);

    // A failing add-in command shows the coded run-time message.
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = QStringLiteral("ECM206")});
    menus.Item(QStringLiteral("mnuSampleFail")).Click();
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(journal(library).size(), 3);
    closeMain(*main);
}

TEST_F(AddinMainWindowTest, an_addin_marked_for_removal_is_unregistered_and_gone_after_the_exit_and_the_next_start)
{
    const QString library = addin(QStringLiteral("sample"), kSample);
    addin(QStringLiteral("other"), R"x(<addin id="other"/>)x", false);
    frmMain* main = loadMain();
    ASSERT_EQ(Str(AddinsCollection()->Addins().Keys().join(u',')), "other,sample");
    // As the add-in manager marks it.
    AddinsCollection()->Addins().Item(QStringLiteral("sample"))->Status = cAddin::kMarked;
    // It keeps working until the exit.
    main->cmdBar->Item(QStringLiteral("mnuSampleRecord")).Click();
    EXPECT_EQ(journal(library).size(), 2);
    closeMain(*main);
    ASSERT_EQ(frmMain::Instance(), nullptr);

    EXPECT_FALSE(QFileInfo::exists(gstrPaths[0] + QStringLiteral("addins/sample")));
    EXPECT_TRUE(QFileInfo::exists(gstrPaths[0] + QStringLiteral("addins/other/addin.xml")));
    EXPECT_TRUE(QFileInfo::exists(gstrPaths[0] + QStringLiteral("addins")));
    QStringList classes;
    rt::RegistryStore().EnumerateKeys(rt::registry::HKEY_CLASSES_ROOT, QStringLiteral("CLSID"), classes);
    EXPECT_EQ(classes, QStringList());
    EXPECT_EQ(gAddins, nullptr);

    database.connectClient();
    main = loadMain();
    EXPECT_EQ(Str(AddinsCollection()->Addins().Keys().join(u',')), "other");
    EXPECT_FALSE(main->cmdBar->HasItem(QStringLiteral("mnuSampleRecord")));
    closeMain(*main);
}

// A theme whose descriptor colours the main window's band.
QByteArray bandTheme(const char* id, const char* name, const char* colour)
{
    return QByteArray("<theme id=\"") + id + "\" name=\"" + name +
           "\"><Form id=\"frmMain\"><Controls><Control id=\"pic\"><ApplyParam><Property><Name>BackColor</Name>"
           "<Type>RGBColor</Type><Value>" + colour + "</Value></Property></ApplyParam></Control></Controls></Form></theme>";
}

TEST_F(AddinMainWindowTest, a_theme_applied_in_the_theme_manager_is_the_one_the_next_start_applies)
{
    const QString themes = gstrPaths[0] + QStringLiteral("themes/");
    for (const auto& [themeFolder, xml] : {std::pair{"divo.vorlex.zi4.a.1", bandTheme("first", "第一", "10,20,30")},
                                      std::pair{"divo.vorlex.zi4.b.1", bandTheme("second", "第二", "200,100,50")}}) {
        ASSERT_TRUE(QDir().mkpath(themes + QString::fromLatin1(themeFolder)));
        QFile file(themes + QString::fromLatin1(themeFolder) + QStringLiteral("/theme.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml);
    }
    frmMain* main = loadMain();
    // No saved id names a theme: the first one is applied.
    EXPECT_EQ(Str(gstrStyleID), "first");
    EXPECT_EQ(main->pic->palette().color(QPalette::Window), QColor(10, 20, 30));

    main->cmdBar->Item(QStringLiteral("mnuToolTheme")).Click();
    auto* manager = qobject_cast<frmThemeManager*>(ui::FindLoadedForm(QStringLiteral("frmThemeManager")));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->tvTree->Keys(), (QStringList{"Afirst", "Ksecond"}));
    manager->tvTree->ClickNode(QStringLiteral("Ksecond"));
    manager->tbStandard_ButtonClick(QStringLiteral("Apply"));
    EXPECT_EQ(main->pic->palette().color(QPalette::Window), QColor(200, 100, 50));
    manager->tvTree->ClickNode(QStringLiteral("Kfirst"));
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QStringLiteral("您确定要卸载界面主题 第一 吗？")});
    manager->tbStandard_ButtonClick(QStringLiteral("UnInstall"));
    EXPECT_FALSE(QFileInfo::exists(themes + QStringLiteral("divo.vorlex.zi4.a.1")));
    closeMain(*main);
    ASSERT_EQ(frmMain::Instance(), nullptr);

    database.connectClient();
    gstrStyleID.clear();
    main = loadMain();
    EXPECT_EQ(Str(gstrStyleID), "second");
    EXPECT_EQ(main->pic->palette().color(QPalette::Window), QColor(200, 100, 50));
    closeMain(*main);
}

TEST_F(AddinMainWindowTest, themes_and_addins_whose_descriptors_do_not_read_are_passed_over_at_start)
{
    const QString themes = gstrPaths[0] + QStringLiteral("themes/divo.vorlex.zi4.");
    const QString library = addin(QStringLiteral("sample"), kSample);
    ASSERT_TRUE(QDir().mkpath(themes + QStringLiteral("good.1")));
    QFile good(themes + QStringLiteral("good.1/theme.xml"));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write(bandTheme("good", "好", "10,20,30"));
    good.close();

    // Each unreadable descriptor stands as an add-in and as a theme, or
    // neither does (a usual start, with the good add-in and theme alone).
    const std::vector<testsupport::NamedXml>& unreadable = testsupport::UnreadableDescriptors();
    const auto descriptorFiles = [&](const char* name) {
        return QStringList{gstrPaths[0] + QStringLiteral("addins/%1/addin.xml").arg(QLatin1String(name)),
                           themes + QStringLiteral("%1.1/theme.xml").arg(QLatin1String(name))};
    };
    const auto place = [&](bool placed) {
        for (const auto& [name, xml] : unreadable) {
            for (const QString& file : descriptorFiles(name)) {
                if (!placed) {
                    ASSERT_TRUE(QDir(QFileInfo(file).path()).removeRecursively());
                    continue;
                }
                ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
                QFile descriptor(file);
                ASSERT_TRUE(descriptor.open(QIODevice::WriteOnly));
                descriptor.write(xml);
            }
        }
    };
    // What reading and decoding the descriptors costs, each file once, with
    // a look at each character: what a refusal that reads no markup may cost.
    const auto decoding = [&] {
        const long started = testsupport::ProcessCpuUs();
        char32_t sum = 0;
        for (const auto& [name, xml] : unreadable) {
            for (const QString& file : descriptorFiles(name)) {
                QFile descriptor(file);
                EXPECT_TRUE(descriptor.open(QIODevice::ReadOnly));
                const QByteArray bytes = descriptor.readAll();
                QStringDecoder decoder(
                    QStringConverter::encodingForData(bytes, u'<').value_or(QStringConverter::Utf8));
                const QString text = decoder.decode(bytes);
                for (const QChar c : text)
                    sum += c.unicode();
            }
        }
        EXPECT_NE(sum, 0u);
        return testsupport::ProcessCpuUs() - started;
    };

    // A start with the descriptors placed or not, checked as a worker would
    // see it: the good add-in and theme taken, each refusal in the log; with
    // the memory it took.
    qint64 usualBytes = 0;
    const auto start = [&](bool withUnreadable) {
        // The library stays loaded from one start to the next: each start
        // adds its start-up call to what the journal held.
        const QStringList journalled = journal(library);
        const qsizetype logged = folder.logLines().size();
        const testsupport::PeakMemoryWatch memory;
        EXPECT_TRUE(memory.usable());
        const long started = testsupport::ProcessCpuUs();
        frmMain* main = loadMain();
        const long cpuUs = testsupport::ProcessCpuUs() - started;
        const qint64 grownBytes = memory.grownBytes();
        if (main == nullptr || frmMain::Instance() != main) {
            ADD_FAILURE() << "the main window did not load";
            return -1L;
        }
        EXPECT_EQ(Str(AddinsCollection()->Addins().Keys().join(u',')), "sample");
        EXPECT_EQ(journal(library), journalled + QStringList{QStringLiteral("Recorder.Record(text:0002)")});
        const QStringList lines = folder.logLines().mid(logged);
        for (const auto& [name, xml] : unreadable) {
            for (const QString& file : descriptorFiles(name)) {
                const QString named = file.section(u'/', -3);
                EXPECT_EQ(lines.filter(named).size(), withUnreadable ? 1 : 0) << name << ": " << Str(lines.join(u'\n'));
            }
        }
        if (withUnreadable) {
            EXPECT_EQ(lines.filter(QStringLiteral("names one (<!ELEMENT)")).size(), 2) << Str(lines.join(u'\n'));
            EXPECT_LT(grownBytes, usualBytes + (qint64{48} << 20)) << "a usual start grew by " << usualBytes << " bytes";
        } else {
            usualBytes = std::max(usualBytes, grownBytes);
        }
        EXPECT_EQ(Str(gstrStyleID), "good");
        EXPECT_EQ(main->pic->palette().color(QPalette::Window), QColor(10, 20, 30));
        EXPECT_EQ(messages.stepsLeft(), 0u);
        closeMain(*main);
        database.connectClient();
        return cpuUs;
    };

    // The start with the unreadable descriptors is weighed against a usual
    // start and the descriptors' decoding, measured by the test itself: a
    // reader that spends on them more than a few times their decoding fails,
    // however it spends it. Read naively, the theme and the add-in behind a
    // second byte-order mark alone held the start for minutes, and each
    // content model nested two million deep cost a second and a half and
    // over a hundred megabytes.
    const testsupport::Weighing weighed = testsupport::BestOfThree(
        kStartCostRatio,
        [&](int) {
        place(false);
        const long usualUs = start(false);
        place(true);
        return usualUs < 0 ? -1 : usualUs + decoding();
        },
        [&](int) { return start(true); });
    EXPECT_TRUE(weighed.within(kStartCostRatio))
        << "a start with the unreadable descriptors took " << weighed.costUs
        << " us, a usual start and the descriptors' decoding " << weighed.referenceUs << " us";
}

TEST_F(AddinMainWindowTest, staging_folders_cut_installs_left_are_neither_loaded_nor_run_and_go_at_the_next_start)
{
    // Installs killed while they unpacked: each package's descriptor stands
    // at its staging folder's top and in a folder of its own, with a
    // start-up program that would be given the worker's password.
    const QString addins = gstrPaths[0] + QStringLiteral("addins");
    const QString themes = gstrPaths[0] + QStringLiteral("themes");
    ASSERT_TRUE(QDir().mkpath(addins));
    ASSERT_TRUE(QDir().mkpath(themes));
    const QString addinStage = addintest::CutInstallStage(addins);
    const QString themeStage = addintest::CutInstallStage(themes);
    ASSERT_FALSE(addinStage.isEmpty());
    ASSERT_FALSE(themeStage.isEmpty());
    const QByteArray staged = R"x(<addin id="staged" name="暂存">
  <Initialize><Process shortcut="[Program(/bin/true,%C002%)]"/></Initialize>
</addin>)x";
    for (const QString& descriptor : {addinStage + QStringLiteral("/addin.xml"), addinStage + QStringLiteral("/staged/addin.xml")}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(descriptor).path()));
        QFile file(descriptor);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(staged);
    }
    for (const QString& descriptor :
         {themeStage + QStringLiteral("/theme.xml"), themeStage + QStringLiteral("/divo.vorlex.zi4.staged.1/theme.xml")}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(descriptor).path()));
        QFile file(descriptor);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bandTheme("staged", "暂存", "1,2,3"));
    }
    addin(QStringLiteral("sample"), kSample);
    std::vector<ui::DesktopRequest> started;
    const ui::DesktopHandler previous = ui::SetDesktopHandler([&](const ui::DesktopRequest& request) {
        started.push_back(request);
        return true;
    });

    frmMain* main = loadMain();
    ui::SetDesktopHandler(previous);
    ASSERT_EQ(frmMain::Instance(), main);
    EXPECT_EQ(Str(AddinsCollection()->Addins().Keys().join(u',')), "sample");
    EXPECT_TRUE(started.empty()) << Str(started.front().target) << " " << Str(started.front().arguments.join(u' '));
    EXPECT_TRUE(gThemes->Themes().empty());
    EXPECT_TRUE(asideRemoved(addins));
    EXPECT_TRUE(asideRemoved(themes));
    EXPECT_EQ(entriesOf(addins), QStringList{QStringLiteral("sample")});
    EXPECT_EQ(entriesOf(themes), QStringList());
    closeMain(*main);
}

// A cut install may leave tens of thousands of files: removing them before
// the main window shows held the start up for seconds, also when an earlier
// start had left the name it is set aside under.
void AddinMainWindowTest::startsBesideALargeStagingFolder(bool asideNameTaken)
{
    const QString addins = gstrPaths[0] + QStringLiteral("addins");
    ASSERT_TRUE(QDir().mkpath(addins));
    const QString stage = addintest::CutInstallStage(addins);
    ASSERT_FALSE(stage.isEmpty());
    constexpr int kFolders = 100;
    for (int i = 0; i < kFolders; ++i) {
        const QString inner = stage + QStringLiteral("/d%1").arg(i);
        ASSERT_TRUE(QDir().mkpath(inner));
        for (int j = 0; j < 100; ++j) {
            QFile file(inner + QStringLiteral("/f%1.bin").arg(j));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    const QString ownAside = QFileInfo(stage).fileName() + QStringLiteral(".removing");
    if (asideNameTaken) {
        ASSERT_TRUE(QDir().mkpath(addins + u'/' + ownAside + QStringLiteral("/earlier")));
    }
    addin(QStringLiteral("sample"), kSample);

    // The add-ins folder as it stands when the main window first shows, and
    // how many of the stage's folders stand set aside then.
    QStringList atShow;
    int setAsideAtShow = -1;
    class ShowWatch : public QObject {
    public:
        explicit ShowWatch(std::function<void()> seen) : m_seen(std::move(seen)) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && qobject_cast<frmMain*>(watched))
                m_seen();
            return false;
        }

    private:
        std::function<void()> m_seen;
    } watch([&] {
        if (!atShow.isEmpty())
            return;
        atShow = entriesOf(addins);
        for (const QString& name : atShow.filter(QStringLiteral(".removing"))) {
            const QStringList inside = entriesOf(addins + u'/' + name);
            if (inside != QStringList{QStringLiteral("earlier")})
                setAsideAtShow = static_cast<int>(inside.size());
        }
    });
    qApp->installEventFilter(&watch);
    frmMain* main = loadMain();
    qApp->removeEventFilter(&watch);
    ASSERT_EQ(frmMain::Instance(), main);
    EXPECT_EQ(Str(AddinsCollection()->Addins().Keys().join(u',')), "sample");
    const QStringList aside = atShow.filter(QStringLiteral(".removing"));
    EXPECT_EQ(aside.size(), asideNameTaken ? 2 : 1) << Str(atShow.join(u','));
    EXPECT_TRUE(aside.contains(ownAside)) << Str(atShow.join(u','));
    EXPECT_EQ(atShow.size(), aside.size() + 1) << Str(atShow.join(u','));
    EXPECT_EQ(setAsideAtShow, kFolders);
    EXPECT_TRUE(asideRemoved(addins));
    EXPECT_EQ(entriesOf(addins), QStringList{QStringLiteral("sample")});
    closeMain(*main);
}

TEST_F(AddinMainWindowTest, a_large_staging_folder_is_set_aside_at_once_and_removed_after_the_main_window_is_up)
{
    startsBesideALargeStagingFolder(false);
}

TEST_F(AddinMainWindowTest, a_large_staging_folder_whose_aside_name_an_earlier_start_left_is_set_aside_all_the_same)
{
    startsBesideALargeStagingFolder(true);
}

}  // namespace
