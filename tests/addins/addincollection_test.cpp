/*
 * Checks the add-in collection: how descriptors in the add-ins folder are read into add-ins, the
 * keyed collection, how extension paths match, how shortcuts are parsed and their macros expanded,
 * and how start-up processes, menu items, interface calls and programs are run.
 * AddinCollectionTest gives each test a client folder and an add-ins folder inside it. Message
 * boxes are answered by a scripted seam, and the desktop handler is swapped only when a test asks
 * for it. Tests write descriptors and library copies with descriptor() and library() first, then
 * call load(). Calls into the sample library leave entries in the journal of the library copy,
 * which journalOf reads.
 */
#include "addins/addinbridge.h"
#include "addins/cAddin.h"
#include "addins/cAddinsCollection.h"
#include "addins/mRegisterTypeLib.h"
#include "core/appinfo.h"
#include "core/config.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/sysparams.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/ui/desktop.h"
#include "platform/ui/scriptedmessages.h"
#include "tests/addins/sampleaddins.h"
#include "tests/support/fixtures.h"
#include "tests/support/pagepictures.h"
#include "tests/support/testdatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace addintest;

// The path a menu item is run or checked against; extensions at this path or below it match.
constexpr char kMenuPath[] = "%frmMain%\\%MainMenu%";
constexpr char kToolPath[] = "%frmMain%\\%MainMenu%\\mnuTool";
// The sample library's class that the sample add-ins import; its calls are what the journals
// record.
constexpr char kRecorder[] = "VorlexSample.Recorder";

// An object put into the running-object table that raises an error whose
// text repeats its arguments, as a careless add-in might.
class EchoingObject : public addin::AddinObject {
public:
    // Ignores the method name and always raises error 1000. Its description is a fixed prefix
    // followed by the arguments joined with '/', so a masked log line shows one "***" per
    // argument.
    addin::CallResult callMethod(const QString&, std::span<QVariant* const> arguments) override
    {
        QStringList texts;
        for (const QVariant* argument : arguments)
            texts << argument->toString();
        return addin::CallResult::raised(1000, QStringLiteral("登录失败：") + texts.join(u'/'), texts.join(u'|'));
    }
};

class AddinCollectionTest : public AddinLibraryTest {
protected:
    // Paths[0] ends in a slash because %A001% hands it on unchanged. The current folder is the
    // client's so the load test can check that it is still current afterwards.
    void SetUp() override
    {
        AddinLibraryTest::SetUp();
        gstrPaths[0] = client.path() + u'/';
        addinsFolder = dir.filePath(QStringLiteral("addins"));
        QDir().mkpath(addinsFolder);
        QDir::setCurrent(client.path());
    }
    void TearDown() override
    {
        // Each test must end with no problem recorded by the scripted messages.
        EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
        // The desktop handler is restored only when a test replaced it, because previousDesktop is
        // filled only then.
        if (desktopReplaced)
            ui::SetDesktopHandler(previousDesktop);
        testsupport::ResetClientState();
    }

    // Writes the descriptor of an add-in folder; its folder.
    QString descriptor(const QString& folder, const QByteArray& xml) const
    {
        // Creates the folder first, so a descriptor can be written for a folder that does not yet
        // exist. Returns the folder, so callers can put pictures and libraries beside the
        // descriptor.
        const QString path = addinsFolder + u'/' + folder;
        QDir().mkpath(path);
        QFile file(path + QStringLiteral("/addin.xml"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml);
        return path;
    }
    // The sample library copied into the add-in's folder under the name.
    QString library(const QString& folder, const QString& name = QStringLiteral("VorlexSample.dll")) const
    {
        // Returns the path place() gives for the copy; the sample tests use it as the journal's
        // key.
        return place(VORLEX_SAMPLE_ADDIN, QStringLiteral("addins/") + folder + u'/' + name);
    }

    void load()
    {
        // The descriptor name is set before loading; LoadAddins looks in each subfolder for a file
        // of that name.
        addins.SetConfigFile(QStringLiteral("addin.xml"));
        addins.LoadAddins(addinsFolder);
    }

    // The keys in collection order. An add-in without an id shows as an empty entry, as in
    // "full,,comment,text".
    std::string ids() const { return Str(addins.Addins().Keys().join(u',')); }

    static QStringList journalOf(const QString& file) { return journal(file); }

    testsupport::TestClientFolder client{QString()};
    ui::ScriptedMessages messages;
    // Declared after messages, so the seam is removed before the messages it points to are
    // destroyed.
    ui::ScopedMessageSeam installed{messages};
    ui::DesktopHandler previousDesktop;
    bool desktopReplaced = false;
    cAddinsCollection addins;
    QString addinsFolder;
};

TEST_F(AddinCollectionTest, the_descriptor_names_are_read_by_their_rules_and_bad_folders_are_skipped_or_kept_as_far_as_read)
{
    {
        // A real 16x16 picture, so DemoIcon gets its size. The pic attribute names a file that is
        // never written, so DemoPic stays null.
        QImage icon(16, 16, QImage::Format_RGB32);
        icon.fill(Qt::red);
        // Attribute names are read only in the case the reader expects: Name, ID, Class, Assembly
        // and Path in capitals are not read. Element names are read in any case. The Other element
        // is ignored.
        const QString folder = descriptor(QStringLiteral("a-full"), R"x(<?xml version="1.0" encoding="utf-8"?>
<addin id="full" ID="CAPS" Name="大写" version="1.2" provider="澜汐" icon="icon.png" pic="missing.png"
       url="http://example/up" description="样例插件">
  <Requires><anything/></Requires>
  <runtime>
    <IMPORT assembly="VorlexSample.dll" class="VorlexSample.Recorder"/>
    <Import assembly="VorlexSample.dll" Class="Upper.Class"/>
    <Import assembly="Second.dll" class="vorlexsample.RECORDER"/>
    <Import Assembly="VorlexSample.dll" class="Upper.Assembly"/>
    <Import assembly="C:\addins\Elsewhere.dll" class="VorlexSample.Viewer"/>
    <Other assembly="VorlexSample.dll" class="Ignored.Class"/>
  </runtime>
  <Initialize>
    <Process shortcut="[Interface(Record,%C001%)]" class="VorlexSample.Recorder"/>
    <Process Shortcut="[Interface(Record)]" class="VorlexSample.Recorder"/>
  </Initialize>
  <option shortcut="[Interface(First)]" CLASS="First.Class" other="x"/>
  <Option x:ShortCut="[Interface(Record,%C001%)]" xmlns:x="urn:x"/>
  <EXTENSION path="%frmMain%\%MainMenu%\mnuTool">
    <MenuItem ID="mnuSample" Label="样例(&amp;S)" class="VorlexSample.Recorder" Shortcut="[Interface(Record)]"/>
    <MenuItem xmlns:a="urn:a" xmlns:b="urn:b" a:label="first" b:label="second" id="mnuTwo"/>
    <Bare/>
  </EXTENSION>
  <Extension Path="%frmMain%\%MainMenu%\mnuHelp"><MenuItem id="mnuNoPath"/></Extension>
</addin>)x");
        icon.save(folder + QStringLiteral("/icon.png"));
        library(QStringLiteral("a-full"));
        library(QStringLiteral("a-full"), QStringLiteral("Second.dll"));
    }
    // The id differs only in case from "full", so this add-in is dropped and the first one read
    // keeps the key.
    descriptor(QStringLiteral("b-same-id"), R"x(<addin id="FULL" name="second of the id"/>)x");
    // No id: kept under the empty key.
    descriptor(QStringLiteral("c-no-id"), R"x(<addin name="无编号"/>)x");
    // The comment inside the second extension ends the reading of this descriptor.
    descriptor(QStringLiteral("d-comment"), R"x(<addin id="comment">
  <Extension path="%frmMain%\%MainMenu%\mnuTool"><MenuItem id="mnuKept"/></Extension>
  <Extension path="%frmMain%\%MainMenu%\mnuHelp"><MenuItem id="mnuLost"/><!-- a remark --><MenuItem id="mnuAfter"/></Extension>
  <Extension path="%frmMain%\%MainMenu%\mnuFile"><MenuItem id="mnuLater"/></Extension>
</addin>)x");
    // Not well-formed: the folder is skipped.
    descriptor(QStringLiteral("e-not-xml"), "<addin id=\"broken\"><unclosed></addin>");
    // A folder without a descriptor is skipped too.
    QDir().mkpath(addinsFolder + QStringLiteral("/f-no-descriptor"));
    // An extension that holds only text adds no extension, but the add-in is kept.
    descriptor(QStringLiteral("g-text"), R"x(<addin id="text"><Extension path="x">text</Extension></addin>)x");

    // The import whose assembly is written in capitals names no file; the
    // drive's file is taken as it stands.
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QStringLiteral("注册文件失败")});
    // Each failed registration shows one message, answered Ok. The path in the second message is
    // the drive path exactly as written.
    messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QStringLiteral("注册C:\\addins\\Elsewhere.dll文件失败")});
    load();

    // The ids follow the folders' alphabetical order; the letter prefixes on the folder names fix
    // that order.
    EXPECT_EQ(ids(), "full,,comment,text");
    EXPECT_EQ(Str(addins.Path()), Str(addinsFolder));
    ASSERT_EQ(messages.messages().size(), 2u);
    for (const ui::MessageRequest& shown : messages.messages()) {
        EXPECT_EQ(shown.title, QStringLiteral("提示"));
        EXPECT_EQ(shown.icon, ui::MessageIcon::Error);
    }
    // However its imports ended, the load leaves the program's folder current.
    EXPECT_EQ(Str(QDir::currentPath()), Str(QFileInfo(client.path()).canonicalFilePath()));

    // Items are numbered from 1.
    const std::shared_ptr<cAddin> full = addins.Addins().Item(1);
    EXPECT_EQ(full->Status, cAddin::kLoaded);
    EXPECT_EQ(Str(full->ID), "full");
    // Only a lower-case name attribute is read, so the capitalised Name leaves the name empty. In
    // the same way ID="CAPS" does not replace id.
    EXPECT_EQ(Str(full->Name), "");
    EXPECT_EQ(Str(full->Version), "1.2");
    EXPECT_EQ(Str(full->Provider), "澜汐");
    EXPECT_EQ(Str(full->UpgradeURL), "http://example/up");
    EXPECT_EQ(Str(full->Description), "样例插件");
    EXPECT_EQ(full->DemoIcon.size(), QSize(16, 16));
    EXPECT_TRUE(full->DemoPic.isNull());
    const QString fullFolder = addinsFolder + QStringLiteral("/a-full");
    EXPECT_EQ(Str(full->AddinFileName), Str(fullFolder + QStringLiteral("/addin.xml")));
    EXPECT_EQ(Str(full->AddinPath), Str(fullFolder));

    // One assembly a class, the first import's; the import whose class is
    // written in capitals makes one under the empty key, without an object.
    EXPECT_EQ(Str(full->Assemblys().Keys().join(u',')), "VorlexSample.Recorder,");
    // The import whose Class is capitalised has no class to key by, so its assembly sits under the
    // empty key with no object created.
    EXPECT_FALSE(full->GetAssemblyByKey(QString())->HoldsObject());
    // Assembly keys compare in any case.
    const std::shared_ptr<cAssembly> recorder = full->GetAssemblyByKey(QStringLiteral("VORLEXSAMPLE.recorder"));
    ASSERT_TRUE(recorder);
    // The file is the first import's, although a later import named Second.dll for the same class.
    EXPECT_EQ(Str(recorder->AssemblyFile), Str(fullFolder + QStringLiteral("/VorlexSample.dll")));
    EXPECT_TRUE(recorder->HoldsObject());
    // Both libraries were registered: the class now names the second.
    const StoreDump store = dump();
    // The registration store's server entry for the sample's class points at Second.dll, so the
    // later registration overwrote the first one's entry.
    EXPECT_NE(std::find(store.begin(), store.end(),
                        "CLSID\\{7B1C2D3E-4F50-4A6B-8C7D-9E0F1A2B3C4D}\\InprocServer32||1|" +
                            Str(fullFolder + QStringLiteral("/Second.dll")) + "\\0"),
              store.end());

    // Both Process elements are kept. The second one's capitalised Shortcut is not read, so its
    // shortcut is empty.
    ASSERT_EQ(full->AddinInitProcess.size(), 2u);
    EXPECT_EQ(Str(full->AddinInitProcess[0]->ShortCut), "[Interface(Record,%C001%)]");
    EXPECT_EQ(Str(full->AddinInitProcess[0]->ClassName), kRecorder);
    EXPECT_EQ(Str(full->AddinInitProcess[1]->ShortCut), "");
    ASSERT_TRUE(full->AddinOption);
    // The ShortCut comes from the second Option's prefixed attribute, matched by its local name.
    // The class stays the one from the first Option's CLASS, since the second Option has none.
    EXPECT_EQ(Str(full->AddinOption->ShortCut), "[Interface(Record,%C001%)]");
    EXPECT_EQ(Str(full->AddinOption->ClassName), "First.Class");

    ASSERT_EQ(full->Extensions().size(), 2u);
    const cExtension& tool = *full->Extensions()[0];
    EXPECT_EQ(Str(tool.Path()), kToolPath);
    // Bare, which has no attributes, is still an item.
    ASSERT_EQ(tool.ItemList().size(), 3u);
    const cExtenItem& sample = *tool.ItemList()[0];
    EXPECT_EQ(Str(sample.ItemKey()), "MenuItem");
    EXPECT_EQ(Str(sample.GetAttributeValue(QStringLiteral("id"))), "mnuSample");
    // Item attributes are looked up in any case; "&amp;" is unescaped to "&".
    EXPECT_EQ(Str(sample.GetAttributeValue(QStringLiteral("LABEL"))), "样例(&S)");
    EXPECT_EQ(Str(sample.GetAttributeValue(QStringLiteral("shortcut"))), "[Interface(Record)]");
    // A missing attribute gives the default that was passed in.
    EXPECT_EQ(Str(sample.GetAttributeValue(QStringLiteral("menu"), QStringLiteral("none"))), "none");
    // Of two label attributes in different namespaces, the first one is taken.
    EXPECT_EQ(Str(tool.ItemList()[1]->GetAttributeValue(QStringLiteral("label"))), "first");
    EXPECT_EQ(Str(tool.ItemList()[2]->ItemKey()), "Bare");
    EXPECT_EQ(Str(tool.ItemList()[2]->GetAttributeValue(QStringLiteral("id"), QStringLiteral("d"))), "d");
    // The capitalised Path is not read, so that extension's path is empty.
    EXPECT_EQ(Str(full->Extensions()[1]->Path()), "");

    // The add-in without an id is there under the empty key.
    EXPECT_EQ(Str(addins.Addins().Item(QString())->Name), "无编号");

    // A comment stops the reading: the first extension is kept, the one that
    // holds it and the ones after it are not.
    const std::shared_ptr<cAddin> comment = addins.Addins().Item(QStringLiteral("COMMENT"));
    EXPECT_EQ(comment->Status, cAddin::kLoaded);
    ASSERT_EQ(comment->Extensions().size(), 1u);
    EXPECT_EQ(Str(comment->Extensions()[0]->ItemList()[0]->GetAttributeValue(QStringLiteral("id"))), "mnuKept");
    EXPECT_TRUE(addins.Addins().Item(QStringLiteral("text"))->Extensions().empty());
    // The load leaves no error pending.
    EXPECT_EQ(Err.Number, 0);
}

TEST_F(AddinCollectionTest, initialize_without_loading_reads_the_identity_only_and_a_bad_descriptor_returns_minus_one)
{
    const QString folder = descriptor(QStringLiteral("identity"), R"x(<addin id="only" name="只读身份">
  <Runtime><Import assembly="VorlexSample.dll" class="VorlexSample.Recorder"/></Runtime>
  <Initialize><Process shortcut="[Interface(Record)]" class="VorlexSample.Recorder"/></Initialize>
  <Option ShortCut="[Interface(Record)]" Class="VorlexSample.Recorder"/>
  <Extension path="%frmMain%\%MainMenu%\mnuTool"><MenuItem id="mnuX"/></Extension>
</addin>)x");
    library(QStringLiteral("identity"));
    cAddin addin;
    // With false, only the identity is read: no assemblies, processes, option or extensions, and
    // nothing is registered.
    EXPECT_EQ(addin.Initialize(folder + QStringLiteral("/addin.xml"), false), 0);
    EXPECT_EQ(Str(addin.ID), "only");
    EXPECT_EQ(Str(addin.Name), "只读身份");
    EXPECT_EQ(addin.Assemblys().Count(), 0);
    EXPECT_TRUE(addin.AddinInitProcess.empty());
    EXPECT_FALSE(addin.AddinOption);
    EXPECT_TRUE(addin.Extensions().empty());
    // An empty dump: Initialize(…, false) registered nothing.
    EXPECT_EQ(dump(), StoreDump());

    descriptor(QStringLiteral("bad"), "not xml at all");
    // An unreadable descriptor and an absent one both return -1. AddinPath is still set to the
    // descriptor's folder, and no message is shown.
    for (const QString& path : {addinsFolder + QStringLiteral("/bad/addin.xml"), addinsFolder + QStringLiteral("/none/addin.xml")}) {
        cAddin bad;
        EXPECT_EQ(bad.Initialize(path, true), -1) << Str(path);
        EXPECT_EQ(Str(bad.AddinPath), Str(QFileInfo(path).path()));
    }
    EXPECT_TRUE(messages.messages().empty());
}

// The worker sees an add-in without its picture: why goes to the log.
TEST_F(AddinCollectionTest, a_picture_refused_as_an_addins_icon_or_picture_is_logged_and_the_addin_loads)
{
    const QString folder = descriptor(QStringLiteral("pictures"),
                                      R"x(<addin id="pics" name="图" icon="bomb.png" pic="pipe.png"/>)x");
    QFile bomb(folder + QStringLiteral("/bomb.png"));
    ASSERT_TRUE(bomb.open(QIODevice::WriteOnly));
    // A picture whose header claims 100000x100000 pixels; the load refuses it as an icon.
    bomb.write(testsupport::PngClaiming(100000, 100000));
    bomb.close();
    // A named pipe in place of the picture file; it is refused and logged in the same way.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe.png")).constData(), 0600), 0);
    // A missing picture is no refusal.
    descriptor(QStringLiteral("missing"), R"x(<addin id="missing" icon="none.png"/>)x");
    // The log's length before the load, so only the lines the load adds are checked.
    const qsizetype logged = client.logLines().size();
    load();
    // Both add-ins load. "missing" comes first because its folder name sorts before "pictures".
    EXPECT_EQ(ids(), "missing,pics");
    EXPECT_TRUE(addins.Addins().Item(QStringLiteral("pics"))->DemoIcon.isNull());
    const QStringList lines = client.logLines().mid(logged);
    // Exactly two lines, one for each refused picture, each naming the add-in and the file. The
    // missing none.png adds no line.
    ASSERT_EQ(lines.size(), 2) << Str(lines.join(u'\n'));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("pics")) && lines[0].contains(QStringLiteral("bomb.png"))) << Str(lines[0]);
    EXPECT_TRUE(lines[1].contains(QStringLiteral("pics")) && lines[1].contains(QStringLiteral("pipe.png"))) << Str(lines[1]);
}

TEST_F(AddinCollectionTest, keys_keep_their_order_compare_in_any_case_and_a_second_key_raises_457)
{
    KeyedCollection<cAddin> collection;
    auto first = std::make_shared<cAddin>();
    auto second = std::make_shared<cAddin>();
    collection.Add(first, QStringLiteral("Sync"));
    collection.Add(second, QStringLiteral("other"));
    // A key that differs only in case is a duplicate: Add raises 457 and the collection is left as
    // it was.
    try {
        collection.Add(std::make_shared<cAddin>(), QStringLiteral("SYNC"));
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), 457);
    }
    EXPECT_EQ(collection.Count(), 2);
    EXPECT_EQ(collection.Item(1), first);
    EXPECT_EQ(collection.Item(QStringLiteral("OTHER")), second);
    // Remove finds its key in any case. The items after the removed one move up, so second becomes
    // item 1.
    collection.Remove(QStringLiteral("sYNC"));
    EXPECT_EQ(collection.Item(1), second);
}

// The extension's path, the path it is checked against, and whether ValidPath accepts that path.
struct PathCase {
    const char* extensionPath;
    const char* given;
    bool valid;
};

TEST_F(AddinCollectionTest, an_extension_lies_at_a_path_or_below_it_and_names_the_segment_after_a_key)
{
    // Segments compare in any case. An extension matches at the given path or below it.
    // "%MainMenu%X" fails because whole segments are compared, not text prefixes. A shorter path
    // or an empty one fails.
    const PathCase paths[] = {
        {"%frmMain%\\%MainMenu%", kMenuPath, true},
        {"%FRMMAIN%\\%mainmenu%", kMenuPath, true},
        {"%frmMain%\\%MainMenu%\\mnuTool", kMenuPath, true},
        {"%frmMain%\\%MainMenu%\\mnuTool\\Deeper", kMenuPath, true},
        {"%frmMain%\\%MainMenu%X", kMenuPath, false},
        {"%frmMain%", kMenuPath, false},
        {"%frmMain%\\%Toolbar%\\Standard", kMenuPath, false},
        {"", kMenuPath, false},
        {"%frmMain%\\%Toolbar%\\Standard", "%frmMain%\\%Toolbar%\\Standard", true},
    };
    for (const PathCase& c : paths) {
        SCOPED_TRACE(std::string(c.extensionPath) + " / " + c.given);
        cExtension extension;
        extension.SetPath(QString::fromUtf8(c.extensionPath));
        EXPECT_EQ(extension.ValidPath(QString::fromUtf8(c.given)), c.valid);
    }

    struct KeyCase {
        const char* path;
        const char* key;
        const char* child;
    };
    // GetChildPathKey gives the segment after the first segment equal to the key, compared in any
    // case. It gives an empty value when the key is the last segment, is absent, or is followed by
    // an empty segment from a doubled backslash.
    const KeyCase keys[] = {
        {"%frmMain%\\%MainMenu%\\mnuTool", "%MainMenu%", "mnuTool"},
        {"%frmMain%\\%mainmenu%\\mnuTool\\Sub", "%MAINMENU%", "mnuTool"},
        {"%frmMain%\\%MainMenu%", "%MainMenu%", ""},
        {"%frmMain%\\%Toolbar%\\Standard", "%MainMenu%", ""},
        {"%frmMain%\\%MainMenu%\\\\mnuTool", "%MainMenu%", ""},
        {"a\\%MainMenu%\\%MainMenu%\\b", "%MainMenu%", "%MainMenu%"},
    };
    for (const KeyCase& c : keys) {
        SCOPED_TRACE(c.path);
        cExtension extension;
        extension.SetPath(QString::fromUtf8(c.path));
        EXPECT_EQ(Str(extension.GetChildPathKey(QString::fromUtf8(c.key))), c.child);
    }
    cExtension fresh;
    // An empty path splits into one empty segment. Splitting keeps empty parts, including the one
    // after a trailing backslash.
    EXPECT_EQ(fresh.Segments(), QStringList{QString()});
    fresh.SetPath(QStringLiteral("a\\\\b\\"));
    EXPECT_EQ(fresh.Segments(), (QStringList{"a", "", "b", ""}));
}

struct ShortcutCase {
    const char* text;
    bool parses;
    const char* kind;
    const char* name;
    // argv always starts with an empty element 0, so these are the expected values from element 1
    // on.
    std::vector<Variant> arguments;  // after element 0
};

TEST_F(AddinCollectionTest, a_shortcut_is_cut_at_the_first_brackets_and_parentheses_without_trimming)
{
    // Worker values, so that %C001% and %c002% expand to known text.
    gstrWorkerNo = QStringLiteral("0002");
    gstrWorkerPwd = QStringLiteral("pw-2345");
    // The text is cut at the first '[', '(', ')' and ']', and nothing is trimmed: the spaces stay
    // in " Interface" and " Record". Arguments that are not exact macros, such as " %C001%",
    // "plain.txt" and the empty one after the trailing comma, give empty values. Text between ')'
    // and ']' is ignored. Parsing fails when a bracket or parenthesis is missing or out of order,
    // when the first ']' falls inside the parentheses, or when the name is empty.
    const ShortcutCase cases[] = {
        {"[Interface(Record,%C001%,%c002%)]", true, "Interface", "Record", {"0002", "pw-2345"}},
        {"before [program(notepad)] after", true, "program", "notepad", {}},
        {"[ Interface(Record)]", true, " Interface", "Record", {}},
        {"[Interface( Record, %C001%,plain.txt,)]", true, "Interface", " Record", {Variant(), Variant(), Variant()}},
        {"[Interface(Record,%C001%) trailing]", true, "Interface", "Record", {"0002"}},
        {"[Interface(Record,%C001%", false, "", "", {}},
        {"[Interface(Record,%C001%]", false, "", "", {}},
        {"Interface(Record)]", false, "", "", {}},
        {"][Interface(Record)]", false, "", "", {}},
        {"[Interface()]", false, "", "", {}},
        {"[Interface)(]", false, "", "", {}},
        {"[Interface(a]b)]", false, "", "", {}},
        {"", false, "", "", {}},
    };
    for (const ShortcutCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = addins.ParseShortcut(QString::fromUtf8(c.text));
        ASSERT_EQ(parsed.has_value(), c.parses);
        if (!parsed)
            continue;
        EXPECT_EQ(Str(parsed->kind), c.kind);
        EXPECT_EQ(Str(parsed->name), c.name);
        std::vector<Variant> expected{Variant()};
        expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(parsed->argv, expected);
    }
}

TEST_F(AddinCollectionTest, each_macro_gives_its_value_and_anything_else_an_empty_value)
{
    // Every global that a macro reads is set to a known value, so each expected value below can be
    // traced to its source.
    gstrPaths[0] = QStringLiteral("/clients/vorlex/");
    gstrDbName = QStringLiteral("VORLEXDB");
    gstrDbUser = QStringLiteral("circ");
    gstrDbPassword = QStringLiteral("db-secret");
    gstrWorkerNo = QStringLiteral("0002");
    gstrWorkerPwd = QStringLiteral("pw-2345");
    // A system-parameter table: %D003%, %D004% and %d007% read the values stored under codes 1, 99
    // and 16.
    gvarSysParams = testsupport::MakeResult({"sys_para_code", "sys_para_value"},
                                            {{"1", "澜汐大学图书馆"}, {"99", "9.2.0"}, {"16", "借阅协议"}});
    QWidget window;
    auto* panel = new QWidget(&window);
    panel->setObjectName(QStringLiteral("picPanel"));
    auto* first = new QWidget(panel);
    first->setObjectName(QStringLiteral("cmdFind"));
    auto* second = new QWidget(&window);
    second->setObjectName(QStringLiteral("CMDFIND"));
    addins.SetMainForm(&window);
    // An object's address as the integer Variant that %b001% and %OBJECT% give.
    const auto handle = [](const void* object) { return Variant(static_cast<qint64>(reinterpret_cast<quintptr>(object))); };

    struct Case {
        const char* argument;
        Variant value;
    };
    // Macro letters compare in any case, but the %OBJECT% prefix must be in capitals. The control
    // name after it compares in any case: "cmdfind" gives the panel's child, created before the
    // window's own "CMDFIND". Any text that is not an exact macro, even with a space around it,
    // gives an empty value.
    const Case cases[] = {
        {"%A001%", "/clients/vorlex/"},
        {"%b001%", handle(gOraDatabase.get())},
        {"%B002%", "VORLEXDB"},
        {"%B003%", "circ"},
        {"%b004%", "db-secret"},
        {"%C001%", "0002"},
        {"%c002%", "pw-2345"},
        {"%D001%", QStringLiteral("%1.%2.%3").arg(App::Major).arg(App::Minor).arg(App::Revision)},
        {"%D003%", "澜汐大学图书馆"},
        {"%D004%", "9.2.0"},
        {"%d007%", "借阅协议"},
        {"%E001%", "VORLEX 3.5"},
        {"%E002%", QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()},
        {"%OBJECT%cmdfind", handle(first)},
        {"%OBJECT%picPanel", handle(panel)},
        {"%object%cmdFind", Variant()},
        {"%OBJECT%cmdNone", Variant()},
        {" %C001%", Variant()},
        {"%C001% ", Variant()},
        {"readme.txt", Variant()},
        {"", Variant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(addins.ExpandShortcutArg(QString::fromUtf8(c.argument)), c.value);
    }
}

// Each add-in imports Recorder and Viewer from its own copy of the sample library.
class SampleAddinsTest : public AddinCollectionTest {
protected:
    // An add-in importing the sample's classes from its own copy of the
    // library, with the given start-up processes and extensions.
    QString sampleAddin(const QString& folder, const QString& id, const QByteArray& body)
    {
        // The returned library path is the key of this add-in's journal.
        descriptor(folder, "<addin id=\"" + id.toUtf8() +
                               "\"><Runtime><Import assembly=\"VorlexSample.dll\" class=\"VorlexSample.Recorder\"/>"
                               "<Import assembly=\"VorlexSample.dll\" class=\"VorlexSample.Viewer\"/></Runtime>" +
                               body + "</addin>");
        return library(folder);
    }
};

TEST_F(SampleAddinsTest, start_up_processes_run_in_order_and_menu_items_of_one_id_all_run_in_collection_order)
{
    gstrWorkerNo = QStringLiteral("0002");
    // Two Initialize elements: the processes of both run, in descriptor order. The second one's
    // class is written in lower case and still reaches Recorder.
    const QString first = sampleAddin(QStringLiteral("a"), QStringLiteral("first"), R"x(
<Initialize>
  <Process shortcut="[Interface(Record,%C001%,1)]" class="VorlexSample.Recorder"/>
  <Process shortcut="[Interface(Show)]" class="VorlexSample.Viewer"/>
</Initialize>
<Initialize><Process shortcut="[Interface(Record,second)]" class="vorlexsample.recorder"/></Initialize>
<Extension path="%frmMain%\%MainMenu%\mnuTool">
  <MenuItem id="mnuShared" class="VorlexSample.Recorder" Shortcut="[Interface(Record,%C001%)]"/>
  <CommandItem id="mnuCommand" class="VorlexSample.Recorder" Shortcut="[Interface(Record,command)]"/>
</Extension>
<Extension path="%frmMain%\%MainMenu%X"><MenuItem id="mnuShared" class="VorlexSample.Recorder" Shortcut="[Interface(Record,beside)]"/></Extension>)x");
    const QString second = sampleAddin(QStringLiteral("b"), QStringLiteral("second"), R"x(
<Extension path="%frmMain%\%MainMenu%\mnuHelp\Deep">
  <menuitem ID="MNUSHARED" class="VorlexSample.Recorder" shortcut="[Interface(Record,deep)]"/>
</Extension>)x");
    load();
    ASSERT_EQ(ids(), "first,second");

    addins.RunAddinInitProcesses();
    // The unknown argument passes an empty value.
    EXPECT_EQ(journalOf(first), (QStringList{"Recorder.Record(text:0002|empty)", "Viewer.Show()", "Recorder.Record(empty)"}));
    EXPECT_EQ(journalOf(second), QStringList());

    // The item key and id compare in any case. The items at mnuTool and at mnuHelp\Deep both lie
    // below the menu path; the one at "%MainMenu%X" does not.
    addins.RunExtenItemById(QString::fromLatin1(kMenuPath), QStringLiteral("menuitem"), QStringLiteral("mnushared"));
    // Both items run, in collection order; an Interface command runs on the
    // object of the first add-in that imported its class, so both reach the
    // first add-in's Recorder.
    EXPECT_EQ(journalOf(first).mid(3), (QStringList{"Recorder.Record(text:0002)", "Recorder.Record(empty)"}));
    EXPECT_EQ(journalOf(second), QStringList());

    // A command item's id does not run on the menu path, nor a menu item on
    // the toolbar's.
    addins.RunExtenItemById(QString::fromLatin1(kMenuPath), QStringLiteral("MenuItem"), QStringLiteral("mnuCommand"));
    addins.RunExtenItemById(QStringLiteral("%frmMain%\\%Toolbar%\\Standard"), QStringLiteral("MenuItem"),
                            QStringLiteral("mnuShared"));
    // Five entries: the three from start-up and the two menu items. Nothing else ran.
    EXPECT_EQ(journalOf(first).size(), 5);
    EXPECT_EQ(journalOf(second).size(), 0);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(SampleAddinsTest, an_interface_class_runs_on_the_first_addin_that_imported_it_and_a_program_starts)
{
    const QString first = sampleAddin(QStringLiteral("a"), QStringLiteral("first"), "");
    const QString second = sampleAddin(QStringLiteral("b"), QStringLiteral("second"), "");
    load();
    // The class is found in any case, and the call runs on the first add-in's object.
    addins.ExcuteExtenShortcut(QStringLiteral("VORLEXSAMPLE.RECORDER"), QStringLiteral("[Interface(Record,%E001%)]"));
    // A class nobody imported, an unknown kind and a text that is no shortcut
    // do nothing.
    addins.ExcuteExtenShortcut(QStringLiteral("Nobody.Class"), QStringLiteral("[Interface(Record)]"));
    addins.ExcuteExtenShortcut(QString::fromLatin1(kRecorder), QStringLiteral("[Method(Record)]"));
    addins.ExcuteExtenShortcut(QString::fromLatin1(kRecorder), QStringLiteral("Record"));
    EXPECT_EQ(journalOf(first), QStringList{"Recorder.Record(text:VORLEX 3.5)"});
    EXPECT_EQ(journalOf(second), QStringList());

    std::vector<ui::DesktopRequest> started;
    // Records each start instead of launching anything, and reports success. The previous handler
    // is kept so TearDown can restore it.
    previousDesktop = ui::SetDesktopHandler([&](const ui::DesktopRequest& request) {
        started.push_back(request);
        return true;
    });
    desktopReplaced = true;
    gstrWorkerNo = QStringLiteral("0002");
    // A Program shortcut passes no class. Its first argument is the program; the rest are expanded
    // macros.
    addins.ExcuteExtenShortcut(QString(), QStringLiteral("[PROGRAM(") + first + QStringLiteral(",%C001%,%E001%)]"));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(Str(started[0].target), Str(first));
    // Every argument but the last has a comma after it, as the real start below shows as well.
    EXPECT_EQ(started[0].arguments, (QStringList{"0002,", "VORLEX 3.5"}));
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(AddinCollectionTest, a_started_program_receives_each_macro_value_as_one_argument)
{
    // A real start, as the worker's menu item makes it: the program records
    // the arguments it was given.
    const QString program = dir.filePath(QStringLiteral("tools/record args"));
    // The program's path contains a space, and the program writes the arguments it received to
    // this file.
    const QString record = dir.filePath(QStringLiteral("args"));
    WriteArgumentRecorder(program, record);
    gstrDbPassword = QStringLiteral("db \"secret\" --drop");
    gstrDbName = QStringLiteral("VORLEXDB");
    gvarSysParams = testsupport::MakeResult({"sys_para_code", "sys_para_value"}, {{"1", "澜汐 \"大学\" 图书馆\\"}});
    gstrPaths[0] = QStringLiteral("C:\\Program Files\\Vorlex\\");
    const QString shortcut = QStringLiteral("[Program(") + program +
                             QStringLiteral(",%C002%,%B004%,%D003%,%A001%,%E001%,readme.txt,%C002%)]");
    // Each value from HostileArguments, used as the worker's password, must arrive as one argument
    // with nothing added but the trailing comma.
    const QStringList& values = HostileArguments();
    for (const QString& password : values) {
        SCOPED_TRACE(Str(password));
        gstrWorkerPwd = password;
        // The record is removed first, so a start that fails cannot pass by reusing the previous
        // value's record.
        QFile::remove(record);
        addins.ExcuteExtenShortcut(QString(), shortcut);
        // A text that is no macro passes an empty value: the comma alone.
        EXPECT_EQ(RecordedArguments(record),
                  (QStringList{password + u',', gstrDbPassword + u',', LIB_GetSysPara(1).toText() + u',', gstrPaths[0] + u',',
                               QStringLiteral("VORLEX 3.5,"), QStringLiteral(","), password}));
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(SampleAddinsTest, a_failing_command_shows_the_coded_message_and_no_password_reaches_the_box_or_the_log)
{
    gstrWorkerPwd = QStringLiteral("pw-2345");
    gstrDbPassword = QStringLiteral("db-secret");
    addin::Host().registerRunningObject(QStringLiteral("Vorlex.Echo"), std::make_shared<EchoingObject>());
    descriptor(QStringLiteral("echo"), R"x(<addin id="echo"><Runtime><Import assembly="VorlexSample.dll" class="Vorlex.Echo"/></Runtime></addin>)x");
    library(QStringLiteral("echo"));
    const QString first = sampleAddin(QStringLiteral("f"), QStringLiteral("sample"), "");
    load();
    const qsizetype logged = client.logLines().size();

    struct Case {
        const char* what;
        const char* className;
        const char* shortcut;
    };
    const Case cases[] = {
        {"an add-in's error repeating its arguments", "Vorlex.Echo", "[Interface(Login,%C002%,%B004%)]"},
        {"the add-in's own error", kRecorder, "[Interface(Fail,%B004%)]"},
        {"a missing method", kRecorder, "[Interface(NoSuchMethod,%C002%)]"},
        {"a program that is not there", "", "[Program(no-such-program-here,%C002%,%B004%)]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each failure must show exactly one message, which this answer consumes; stepsLeft()
        // checks that it was used. The error is cleared afterwards.
        messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QStringLiteral("CM206")});
        addins.ExcuteExtenShortcut(QString::fromLatin1(c.className), QString::fromLatin1(c.shortcut));
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(Err.Number, 0);
    }
    ASSERT_EQ(messages.messages().size(), 4u);
    const QStringList lines = client.logLines().mid(logged);
    EXPECT_GE(lines.size(), 4);
    // The echoed arguments are written to the log as "***", and neither password shows in any log
    // line or message box.
    EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("登录失败：***/***"))) << Str(lines.join(u'\n'));
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("pw-2345"))) << Str(line);
        EXPECT_FALSE(line.contains(QStringLiteral("db-secret"))) << Str(line);
    }
    for (const ui::MessageRequest& shown : messages.messages()) {
        EXPECT_FALSE(shown.text.contains(QStringLiteral("pw-2345")));
        EXPECT_FALSE(shown.title.contains(QStringLiteral("pw-2345")));
    }
    // Only Fail ran on the sample, and it was given the real value: hiding applies to what is
    // shown and logged, not to what the add-in is passed.
    EXPECT_EQ(journalOf(first), QStringList{"Recorder.Fail(text:db-secret)"});
    // Removed so the echoing object does not outlive this test.
    addin::Host().revokeRunningObject(QStringLiteral("Vorlex.Echo"));
}

TEST_F(SampleAddinsTest, marked_addins_are_unregistered_dropped_and_deleted_and_nothing_outside_an_addins_folder_goes)
{
    const QString first = sampleAddin(QStringLiteral("a"), QStringLiteral("first"), "");
    descriptor(QStringLiteral("b"), R"x(<addin id="kept"/>)x");
    descriptor(QStringLiteral("c"), R"x(<addin id="third"><Runtime><Import assembly="Other.dll" class="VorlexGhost.Ghost"/></Runtime></addin>)x");
    const QString third = place(VORLEX_GHOST_ADDIN, QStringLiteral("addins/c/Other.dll"));
    load();
    ASSERT_EQ(ids(), "first,kept,third");
    // The third's library is no longer registered: its unregistration fails.
    ASSERT_TRUE(RegisterComLibrary(third, false));
    // And an add-in installed with its descriptor in the add-ins folder itself.
    QFile::copy(addinsFolder + QStringLiteral("/b/addin.xml"), addinsFolder + QStringLiteral("/addin.xml"));
    // A descriptor placed directly in the add-ins folder. Removing this add-in must not delete the
    // add-ins folder or its descriptor.
    auto root = std::make_shared<cAddin>();
    ASSERT_EQ(root->Initialize(addinsFolder + QStringLiteral("/addin.xml"), false), 0);
    root->ID = QStringLiteral("root");
    addins.Addins().Add(root, root->ID);

    for (const char* id : {"first", "third", "root"})
        addins.Addins().Item(QString::fromLatin1(id))->Status = cAddin::kMarked;
    // The objects are released before the add-ins are removed, so the libraries are no longer held
    // when their folders are deleted.
    addins.ReleaseAddinAssemblies();
    EXPECT_FALSE(addins.Addins().Item(1)->GetAssemblyByKey(QString::fromLatin1(kRecorder))->HoldsObject());
    addins.RemoveMarkedAddins();

    EXPECT_EQ(ids(), "kept");
    EXPECT_FALSE(QFileInfo::exists(addinsFolder + QStringLiteral("/a")));
    EXPECT_FALSE(QFileInfo::exists(addinsFolder + QStringLiteral("/c")));
    EXPECT_TRUE(QFileInfo::exists(addinsFolder + QStringLiteral("/b/addin.xml")));
    EXPECT_TRUE(QFileInfo::exists(addinsFolder + QStringLiteral("/addin.xml")));
    // The sample's registration is gone with its add-in.
    EXPECT_EQ(dump(), (StoreDump{"CLSID|", "TypeLib|"}));
    EXPECT_TRUE(messages.messages().empty());
}

}  // namespace
