/*
 * Exercises the theme add-in from finding folders to applying settings. cThemesCollection finds a
 * module's theme folders and reads each descriptor's header through cTheme::Initialize.
 * cTheme::LoadTheme reads the descriptor's Form and Control entries into before, apply and after
 * lists, and cTheme::ApplyTheme sets those entries on registered windows. Tests build real Qt
 * windows registered with ui::RegisterForm and write descriptors and pictures under a temporary
 * folder made the program folder through gstrPaths[0]. They read the daily log to see which
 * settings were refused. Later tests pin down which members and picture files a theme may touch,
 * and that none of them makes the loader block on a FIFO.
 */
#include "addins/cTheme.h"
#include "addins/cThemesCollection.h"
#include "core/config.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "tests/support/fixtures.h"
#include "tests/support/pagepictures.h"
#include "tests/support/str.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::Str;

QString Utf8(const char* text)
{
    // Test tables hold UTF-8 literals, Chinese among them, so they are turned into QString this
    // way.
    return QString::fromUtf8(text);
}

// A control that records every change of its tip and of its font, so a test
// sees how often and in which order a theme set them. Its own members (Note,
// Level, Flag) are no appearance, and a theme never reaches them.
class RecordingBox final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Note READ note WRITE setNote)
    Q_PROPERTY(int Level READ level WRITE setLevel)
    Q_PROPERTY(bool Flag READ flag WRITE setFlag)

public:
    using QWidget::QWidget;
    // Note reads back only the last entry recorded, whichever member or event added it.
    QString note() const { return m_notes.isEmpty() ? QString() : m_notes.back(); }
    void setNote(const QString& note) { m_notes.push_back(note); }
    int level() const { return m_level; }
    // Setting Level or Flag also leaves a note, so a test expecting no notes can see whether a
    // theme reached these members.
    void setLevel(int level) { m_level = level; m_notes.push_back(QStringLiteral("level %1").arg(level)); }
    bool flag() const { return m_flag; }
    void setFlag(bool flag) { m_flag = flag; m_notes.push_back(flag ? QStringLiteral("flag on") : QStringLiteral("flag off")); }
    const QStringList& notes() const { return m_notes; }

protected:
    // Tips and fonts change through QWidget's own setters, not through these properties, so their
    // change events are the only place to see them. A font note reads, for example, "size 7 bold".
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTipChange)
            m_notes.push_back(toolTip());
        else if (event->type() == QEvent::FontChange)
            m_notes.push_back(QStringLiteral("size %1%2").arg(font().pointSizeF()).arg(font().bold() ? " bold" : ""));
        // Passing the event on keeps QWidget's own handling of it.
        return QWidget::event(event);
    }

private:
    QStringList m_notes;
    int m_level = 0;
    bool m_flag = false;
};

void writeFile(const QString& path, const QByteArray& content)
{
    // mkpath makes the whole folder chain, so a caller names only the file.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void writePicture(const QString& path, int width, int height)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    // A solid-colour PNG of the given size; tests tell pictures apart by their sizes.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(path, "PNG"));
}

class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path() + u'/';
        previousProgramFolder = gstrPaths[0];
        previousWorkingFolder = QDir::currentPath();
        // Pointing the program folder at root puts everything the test writes under it. TearDown
        // restores it together with the working folder, which ApplyTheme is seen to change.
        gstrPaths[0] = root;
    }
    void TearDown() override
    {
        gstrPaths[0] = previousProgramFolder;
        QDir::setCurrent(previousWorkingFolder);
    }

    // A theme folder under root/themes with the descriptor and a demo icon.
    QString themeFolder(const QString& folderName, const QByteArray& descriptor)
    {
        // Folder paths end with a slash, as ThemePath reports them.
        const QString folder = root + QStringLiteral("themes/") + folderName + u'/';
        writeFile(folder + QStringLiteral("theme.xml"), descriptor);
        writePicture(folder + QStringLiteral("icon.png"), 16, 16);
        return folder;
    }

    // The daily log lines written since the test began.
    QStringList logged() const { return client.logLines().mid(m_logStart); }

    // client is declared before m_logStart, so it is built first and m_logStart's initializer can
    // count the log lines that existed when the test began.
    testsupport::TestClientFolder client{QString()};
    QTemporaryDir dir;
    QString root;
    QString previousProgramFolder;
    QString previousWorkingFolder;

private:
    qsizetype m_logStart = client.logLines().size();
};

// ---- The value conversions -------------------------------------------------

TEST(ThemeConversions, rgb_and_hexadecimal_colours_and_type_words)
{
    struct Colour {
        const char* text;
        qint32 rgb;  // as RGBColor
    };
    // RGBColor text is red,green,blue packed as red + green*256 + blue*65536. So 0,0,255 gives
    // 255*65536 = 16711680, and 16,32,64 gives 16 + 8192 + 4194304 = 4202512, with blanks allowed.
    // A part over 255 is cut to 255, so 300 gives 255, and a fourth part is ignored, so 1,2,3,4
    // gives 197121. Fewer than three parts, an empty or non-numeric part, a negative part or 70000
    // give 0.
    const Colour rgb[] = {
        {"255,0", 0},          {"300,0,0", 255},   {"0,0,255", 16711680}, {"0,255,0", 65280},
        {"1,2,3,4", 197121},   {" 16 , 32 , 64 ", 4202512},  {"a,0,0", 0},  {"", 0},
        {"0,,0", 0},           {"70000,0,0", 0},  {"-1,0,0", 0},     {"255,255,255", 16777215},
    };
    for (const Colour& c : rgb)
        EXPECT_EQ(ThemeRgbColor(Utf8(c.text)), c.rgb) << c.text;

    // StrColor text is a hexadecimal number behind 0x, &H or ##, taken as it stands with no byte
    // swapping, so 0x00FF00 gives 65280. 0xFFFFFFFF wraps to -1 as a 32-bit value, while more than
    // 32 bits, no digits, bad digits or a missing prefix give 0.
    const Colour hex[] = {
        {"0x00FF00", 65280}, {"0x0000FF", 255},  {"&H0000ff", 255}, {"##FF0000", 16711680},
        {"0xFFFFFFFF", -1},  {"0x", 0},          {"0xGG", 0},       {"FF", 0},
        {"0x100000000", 0},  {"", 0},
    };
    for (const Colour& c : hex)
        EXPECT_EQ(ThemeStrColor(Utf8(c.text)), c.rgb) << c.text;

    struct Word {
        const char* word;
        qint32 code;
    };
    // The type words map to 1 through 9 with case ignored; any other word, Color included, and the
    // empty word give 0.
    const Word words[] = {
        {"CBool", 1},    {"Integer", 2},  {"Long", 3},     {"String", 4},    {"Double", 5},  {"Picture", 6},
        {"RGBColor", 7}, {"StrColor", 8}, {"LongColor", 9}, {"longcolor", 9}, {"Color", 0},   {"", 0},
    };
    for (const Word& w : words)
        EXPECT_EQ(ThemeTypeCode(Utf8(w.word)), w.code) << w.word;
}

// ---- The theme folders -----------------------------------------------------

TEST(ThemeFolderNames, five_parts_with_the_program_and_the_module_code)
{
    struct Case {
        const char* name;
        int module;
        bool theme;
    };
    // A name qualifies when its first three dot-separated parts are divo, vorlex and the module's
    // code, case ignored, with at least five parts in all, even empty ones. Four parts, another
    // code, another module number or other leading parts fail.
    const Case cases[] = {
        {"divo.vorlex.zi4.a.b", 6, true},  {"DIVO.Vorlex.ZI4.a.b.c", 6, true}, {"divo.vorlex.zi4.c", 6, false},
        {"divo.vorlex.xx1.d.e", 6, false}, {"divo.vorlex.zi4.a.b", 5, false},  {"divo.vorlex.zi4..", 6, true},
        {"vorlex.divo.zi4.a.b", 6, false}, {"divo", 6, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsThemeFolderName(Utf8(c.name), ThemeModuleCode(c.module)), c.theme) << c.name << " " << c.module;
}

QByteArray descriptor(const char* attributes)
{
    // Every descriptor names icon.png, which themeFolder writes beside it, so only the attributes
    // passed in decide whether the theme is usable.
    return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<theme ") + attributes + " icon=\"icon.png\"/>";
}

TEST_F(ThemeTest, the_collection_holds_each_usable_theme_folder_of_the_module_once)
{
    themeFolder(QStringLiteral("divo.vorlex.zi4.a.b"), descriptor("id=\"Plain\""));
    themeFolder(QStringLiteral("divo.vorlex.zi4.c"), descriptor("id=\"FourParts\""));
    themeFolder(QStringLiteral("divo.vorlex.xx1.d.e"), descriptor("id=\"OtherModule\""));
    themeFolder(QStringLiteral("DIVO.Vorlex.ZI4.a.b.c"), descriptor("id=\"Upper\""));
    // Two folders whose ids differ only in case; the first in name order is the one kept.
    themeFolder(QStringLiteral("divo.vorlex.zi4.dup.1"), descriptor("id=\"Twin\" name=\"first\""));
    themeFolder(QStringLiteral("divo.vorlex.zi4.dup.2"), descriptor("id=\"TWIN\" name=\"second\""));
    // No id and a missing pic both make a theme unusable, and the folder without theme.xml has
    // nothing to read, so none of these three is listed.
    themeFolder(QStringLiteral("divo.vorlex.zi4.noid.1"), descriptor("name=\"no id\""));
    themeFolder(QStringLiteral("divo.vorlex.zi4.nopic.1"), descriptor("id=\"NoPic\" pic=\"missing.png\""));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("themes/divo.vorlex.zi4.empty.1")));

    cThemesCollection themes;
    themes.SetModule(6);
    themes.SetConfigFile(QStringLiteral("theme.xml"));
    ASSERT_TRUE(themes.LoadThemes(root + QStringLiteral("themes/")));
    // The path is kept without the trailing slash it was given.
    EXPECT_EQ(Str(themes.Path()), Str(root + QStringLiteral("themes")));

    // The listed ids in collection order, rebuilt after each load.
    auto ids = [&] {
        std::vector<std::string> found;
        for (const std::shared_ptr<Theme>& theme : themes.Themes())
            found.push_back(Str(theme->ID()));
        return found;
    };
    // Name order: upper-case letters before lower-case ones.
    const std::vector<std::string> expected = {"Upper", "Plain", "Twin"};
    EXPECT_EQ(ids(), expected);
    EXPECT_EQ(Str(themes.item(QStringLiteral("twin"))->Name()), "first");
    // item counts from 1 and also finds an id regardless of case.
    EXPECT_EQ(themes.item(QStringLiteral("twin")), themes.item(3));
    EXPECT_EQ(themes.FindTheme(QStringLiteral("UPPER")), themes.item(1));
    EXPECT_EQ(themes.item(4), nullptr);
    EXPECT_EQ(themes.item(QStringLiteral("NoPic")), nullptr);
    EXPECT_EQ(themes.SelectedItem(), nullptr);
    // A copy of a listed theme is refused because its id is already there.
    EXPECT_FALSE(themes.Add(std::make_shared<cTheme>(*themes.item(2))));

    // An empty path reloads the same folder, finding what was added since.
    themeFolder(QStringLiteral("divo.vorlex.zi4.later.1"), descriptor("id=\"Later\""));
    ASSERT_TRUE(themes.LoadThemes(QString()));
    EXPECT_EQ(ids(), (std::vector<std::string>{"Upper", "Plain", "Twin", "Later"}));
    EXPECT_EQ(Str(themes.Path()), Str(root + QStringLiteral("themes")));

    // Another module's code finds none of them.
    themes.SetModule(5);
    ASSERT_TRUE(themes.LoadThemes(QString()));
    EXPECT_TRUE(ids().empty());

    // A missing themes folder: false, and nothing left from before.
    themes.SetModule(6);
    ASSERT_TRUE(themes.LoadThemes(QString()));
    // The failing load still empties the list and records the new path.
    EXPECT_FALSE(themes.LoadThemes(root + QStringLiteral("nothemes")));
    EXPECT_TRUE(ids().empty());
    EXPECT_EQ(Str(themes.Path()), Str(root + QStringLiteral("nothemes")));
}

// ---- The descriptor's header and body --------------------------------------

TEST_F(ThemeTest, initialize_reads_the_header_and_keeps_path_and_id_when_the_theme_is_unusable)
{
    struct Case {
        const char* name;
        const char* xml;  // nullptr: no file
        bool usable;
        const char* id;
        bool icon;
        bool pic;
        bool parsed;  // ConfigFile and ThemePath set
    };
    // Header attribute names match in any case and under any namespace prefix. pic may use
    // backslashes, and skin\pic.png reads the 40 by 30 picture under the theme folder. Without an
    // id, or with an icon or pic that is missing or is no picture, the theme is unusable but keeps
    // its id and paths; an empty icon just means none. When the file is not XML or is absent,
    // ConfigFile and ThemePath stay empty.
    const Case cases[] = {
        {"whole header", R"(<Theme ID="Blue" NAME="蓝色" Description="d" version="1.2" icon="icon.png" pic="skin\pic.png" url="http://x/"/>)", true, "Blue", true, true, true},
        {"prefixed names in other case", R"(<t:theme xmlns:t="urn:t" xmlns:a="urn:a" a:Id="P" a:Name="n"/>)", true, "P", false, false, true},
        {"no id", R"(<theme name="n" icon="icon.png"/>)", false, "", false, false, true},
        {"empty icon", R"(<theme id="E" icon=""/>)", true, "E", false, false, true},
        {"missing icon", R"(<theme id="M" icon="gone.png"/>)", false, "M", false, false, true},
        {"missing picture", R"(<theme id="M" pic="gone.png"/>)", false, "M", false, false, true},
        {"not a picture", R"(<theme id="N" pic="theme.xml"/>)", false, "N", false, false, true},
        {"not xml", "<theme id=\"X\"", false, "", false, false, false},
        {"no file", nullptr, false, "", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder named after it, so its descriptor and pictures stay apart
        // from the others.
        const QString folder = root + Utf8(c.name) + u'/';
        const QString file = folder + QStringLiteral("theme.xml");
        if (c.xml)
            writeFile(file, c.xml);
        // Both pictures are written for every case, so only the descriptor decides what loads.
        writePicture(folder + QStringLiteral("icon.png"), 16, 16);
        writePicture(folder + QStringLiteral("skin/pic.png"), 40, 30);

        cTheme theme;
        EXPECT_EQ(theme.Initialize(file), c.usable);
        EXPECT_EQ(Str(theme.ID()), c.id);
        EXPECT_EQ(Str(theme.ConfigFile()), c.parsed ? Str(file) : "");
        EXPECT_EQ(Str(theme.ThemePath()), c.parsed ? Str(folder) : "");
        EXPECT_EQ(!theme.DemoIcon().isNull(), c.icon);
        EXPECT_EQ(!theme.DemoPic().isNull(), c.pic);
        // No theme starts out selected, usable or not.
        EXPECT_FALSE(theme.Selected());
    }

    cTheme whole;
    ASSERT_TRUE(whole.Initialize(root + QStringLiteral("whole header/theme.xml")));
    EXPECT_EQ(Str(whole.Name()), "蓝色");
    EXPECT_EQ(Str(whole.Description()), "d");
    EXPECT_EQ(Str(whole.Version()), "1.2");
    EXPECT_EQ(Str(whole.UpgradeURL()), "http://x/");
    EXPECT_EQ(whole.DemoPic().size(), QSize(40, 30));
}

// The entries as one line each: window, control, index, then the three lists.
std::vector<std::string> summary(const cTheme& theme)
{
    std::vector<std::string> lines;
    // Each item reads as a kind letter (P for property, M for method), then name, type code and
    // values joined by |, as in PColWidth:3=1|900.
    auto list = [](const std::vector<ThemeParam>& params) {
        QStringList items;
        for (const ThemeParam& param : params)
            items.push_back(QStringLiteral("%1%2:%3=%4").arg(param.kind == 1 ? QStringLiteral("P") : QStringLiteral("M")).arg(param.name).arg(param.type).arg(param.values.join(u'|')));
        return items.join(u',');
    };
    // A form's own entry shows its control as -, and an entry without an index shows -1.
    for (const ThemeEntry& entry : theme.Entries())
        lines.push_back(Str(QStringLiteral("%1 %2 %3 [%4] [%5] [%6]")
                                .arg(entry.formName, entry.controlName.isEmpty() ? QStringLiteral("-") : entry.controlName)
                                .arg(entry.index)
                                .arg(list(entry.beforeParams), list(entry.applyParams), list(entry.afterParams))));
    return lines;
}

TEST_F(ThemeTest, load_reads_forms_controls_and_their_three_lists_in_document_order)
{
    struct Case {
        const char* name;
        const char* body;
        bool result;
        std::vector<std::string> entries;
    };
    // In the first case, a Property with two names and two types keeps the last of each (ColWidth,
    // Long = 3) but gathers both values, and a second AfterParam adds nothing. Element names match
    // in any case. Forms without an id or with an empty one, a control without an id and form
    // themes with no items yield no entry, while a control with no items still does. A non-numeric
    // index, or 40000, makes LoadTheme return false, keeping only the entries before it.
    const Case cases[] = {
        {"window and controls",
         R"(<Form id="frmA">
              <formtheme><applyparam><property><name>Caption</name><type>String</type><value>t</value></property></applyparam></formtheme>
              <Controls>
                <Control id="lblInfo" index="1"><BeforeParam><Method><Value>1</Value><Name>ZOrder</Name></Method></BeforeParam></Control>
                <Control id="grdList"><AfterParam><Property><Name>a</Name><Name>ColWidth</Name><Type>Color</Type><Type>Long</Type><Value>1</Value><Value>900</Value></Property></AfterParam>
                  <AfterParam><Property><Name>ignored</Name></Property></AfterParam></Control>
              </Controls>
            </Form>)",
         true,
         {"frmA - -1 [] [PCaption:4=t] []", "frmA lblInfo 1 [MZOrder:0=1] [] []", "frmA grdList -1 [] [] [PColWidth:3=1|900]"}},
        {"form and control without id, empty form theme",
         R"(<Form><FormTheme><ApplyParam><Property><Name>Caption</Name><Type>String</Type><Value>x</Value></Property></ApplyParam></FormTheme></Form>
            <Form id=""><FormTheme><ApplyParam/></FormTheme></Form>
            <Form id="frmB"><FormTheme/><FormTheme>  </FormTheme><Controls><Control index="2"><ApplyParam/></Control><Control id="c"><!-- nothing --></Control></Controls></Form>)",
         true,
         {"frmB c -1 [] [] []"}},
        {"items of other names, methods with a type",
         R"(<Form id="frmC"><FormTheme><ApplyParam><Setting><Name>x</Name></Setting>
              <Method><Name>Refresh</Name><Type>Long</Type></Method><Property><Value>v</Value></Property>
              text between</ApplyParam></FormTheme></Form>)",
         true,
         {"frmC - -1 [] [MRefresh:0=,P:0=v] []"}},
        {"index that is no number",
         R"(<Form id="frmD"><Controls><Control id="a" index="0"><ApplyParam/></Control><Control id="b" index="x"><ApplyParam/></Control><Control id="c"><ApplyParam/></Control></Controls></Form>)",
         false,
         {"frmD a 0 [] [] []"}},
        {"index too large", R"(<Form id="frmE"><Controls><Control id="a" index="40000"><ApplyParam/></Control></Controls></Form>)", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = root + QStringLiteral("theme.xml");
        // Each case rewrites the same descriptor, wrapping its body in a theme with id T.
        writeFile(file, QByteArray("<theme id=\"T\">") + c.body + "</theme>");
        cTheme theme;
        ASSERT_TRUE(theme.Initialize(file));
        EXPECT_EQ(theme.LoadTheme(), c.result);
        EXPECT_EQ(summary(theme), c.entries);
        // A second reading replaces the first.
        EXPECT_EQ(theme.LoadTheme(), c.result);
        // Comparing only the count shows the entries were not added twice.
        EXPECT_EQ(summary(theme).size(), c.entries.size());
    }

    // A descriptor that can no longer be parsed: an empty list, and true.
    const QString file = root + QStringLiteral("theme.xml");
    writeFile(file, R"(<theme id="T"><Form id="f"><FormTheme><ApplyParam/></FormTheme></Form></theme>)");
    cTheme theme;
    ASSERT_TRUE(theme.Initialize(file));
    ASSERT_TRUE(theme.LoadTheme());
    EXPECT_EQ(theme.Entries().size(), 1u);
    // Broken XML clears the earlier entry and still returns true, unlike a bad index, which
    // returns false and keeps what came before.
    writeFile(file, "<theme id=\"T\"><Form>");
    EXPECT_TRUE(theme.LoadTheme());
    EXPECT_TRUE(theme.Entries().empty());
}

// ---- Applying to the loaded windows ----------------------------------------

// A window as the program's windows are built: a control array, a grid and a
// recording control.
struct ProbeWindow {
    ProbeWindow(const char* name, ui::FormKind kind)
    {
        window = new QWidget;
        window->setObjectName(Utf8(name));
        window->resize(400, 300);
        for (int i = 0; i < 2; ++i) {
            labels[i] = new QLabel(QStringLiteral("label %1").arg(i), window);
            labels[i]->setObjectName(QStringLiteral("lblInfo_%1").arg(i));
            // Array membership comes from SetControlArrayElement, not from the object name, so a
            // theme reaches these two as lblInfo with index 0 or 1.
            ui::SetControlArrayElement(labels[i], QStringLiteral("lblInfo"), i);
        }
        // Named like the array's elements but outside it.
        loose = new QLabel(window);
        loose->setObjectName(QStringLiteral("lblInfo"));
        grid = new ui::Grid(ui::GridKind::Flex, window);
        grid->setObjectName(QStringLiteral("grdList"));
        // Three rows and three columns, so indices 1 and 2 of ColWidth and RowHeight exist.
        grid->SetRows(3);
        grid->SetCols(3);
        box = new RecordingBox(window);
        box->setObjectName(QStringLiteral("picBox"));
        // Registered with its kind; frmAbsent, which no test registers, is passed over by
        // ApplyTheme.
        ui::RegisterForm(window, kind);
    }
    ~ProbeWindow()
    {
        ui::UnregisterForm(window);
        delete window;
    }

    QWidget* window = nullptr;
    QLabel* labels[2] = {};
    QLabel* loose = nullptr;
    ui::Grid* grid = nullptr;
    RecordingBox* box = nullptr;
};

QByteArray property(const char* name, const char* type, std::vector<const char*> values)
{
    // A null type leaves out the Type element, and each value becomes one Value element in order.
    QByteArray xml = QByteArray("<Property><Name>") + name + "</Name>";
    if (type)
        xml += QByteArray("<Type>") + type + "</Type>";
    for (const char* value : values)
        xml += QByteArray("<Value>") + value + "</Value>";
    return xml + "</Property>";
}

QByteArray method(const char* name, std::vector<const char*> values)
{
    QByteArray xml = QByteArray("<Method><Name>") + name + "</Name>";
    for (const char* value : values)
        xml += QByteArray("<Value>") + value + "</Value>";
    return xml + "</Method>";
}

class ApplyTest : public ThemeTest {
protected:
    // A theme in its own folder with that body; loaded.
    std::unique_ptr<cTheme> theme(const QByteArray& body)
    {
        // Every theme here is written to the same folder, whose name passes the module 6 check
        // above, so each call overwrites the previous descriptor and returns a theme already
        // loaded.
        const QString folder = root + QStringLiteral("themes/divo.vorlex.zi4.probe.1/");
        writeFile(folder + QStringLiteral("theme.xml"), "<theme id=\"Probe\">" + body + "</theme>");
        auto made = std::make_unique<cTheme>();
        EXPECT_TRUE(made->Initialize(folder + QStringLiteral("theme.xml")));
        EXPECT_TRUE(made->LoadTheme());
        return made;
    }

    static QByteArray control(const char* form, const char* id, const char* index, const QByteArray& apply)
    {
        // A null index leaves out the attribute, so the entry gets index -1.
        return QByteArray("<Form id=\"") + form + "\"><Controls><Control id=\"" + id + "\"" +
               (index ? QByteArray(" index=\"") + index + "\"" : QByteArray()) + "><ApplyParam>" + apply +
               "</ApplyParam></Control></Controls></Form>";
    }
};

TEST_F(ApplyTest, items_that_cannot_apply_change_nothing)
{
    ProbeWindow probe("frmProbe", ui::FormKind::Owned);
    struct Case {
        const char* name;
        QByteArray item;
    };
    // Each case reads into exactly one entry, ApplyTheme still returns true, yet the box records
    // nothing. The cases cover: no value; an unknown or missing type; four values; an index on a
    // member that takes none; an absent member; a value that does not convert; a truth word not
    // read as one; a method not among those a theme may call; and ZOrder with four values.
    const Case cases[] = {
        {"no value", property("toolTip", "String", {})},
        {"unknown type word", property("toolTip", "Color", {"x"})},
        {"no type", property("toolTip", nullptr, {"x"})},
        {"four values", property("toolTip", "String", {"a", "b", "c", "d"})},
        {"index on a plain member", property("toolTip", "String", {"1", "x"})},
        {"member it lacks", property("Caption", "String", {"x"})},
        {"value the member refuses", property("FontSize", "Integer", {"many"})},
        {"truth it cannot read", property("FontBold", "CBool", {"yes"})},
        {"a method nobody listed", method("setNote", {"x"})},
        {"a method with four values", method("ZOrder", {"0", "0", "0", "0"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<cTheme> made = theme(control("frmProbe", "picBox", nullptr, c.item));
        ASSERT_EQ(made->Entries().size(), 1u);
        EXPECT_TRUE(made->ApplyTheme());
        EXPECT_TRUE(probe.box->notes().isEmpty()) << Str(probe.box->notes().join(u','));
    }

    // A window's own slots and invokables are out of reach: it stays.
    std::unique_ptr<cTheme> made = theme("<Form id=\"frmProbe\"><FormTheme><ApplyParam>" + method("close", {}) +
                                         method("deleteLater", {}) + method("hide", {}) + "</ApplyParam></FormTheme></Form>");
    probe.window->show();
    EXPECT_TRUE(made->ApplyTheme());
    // Delivers posted deferred deletes, so a deleteLater that had got through would take effect
    // before the visibility check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(probe.window->isVisible());
}

TEST_F(ApplyTest, windows_and_controls_are_found_by_name_and_index_and_every_item_applies_once_per_application)
{
    ProbeWindow probe("frmProbe", ui::FormKind::Owned);
    ProbeWindow hidden("frmHiddenProbe", ui::FormKind::Hidden);
    std::unique_ptr<cTheme> made = theme(
        // Two entries for one control, both applied in file order, found in any case.
        control("FRMPROBE", "PICBOX", nullptr, property("tooltip", "String", {"first"}) + property("FONTSIZE", "Long", {"7"})) +
        control("frmProbe", "picBox", nullptr,
                property("toolTip", "String", {"second"}) + property("FontBold", "CBool", {"True"}) +
                property("FontBold", "LongColor", {"0"}) + property("FontBold", "Integer", {"-1"})) +
        // The array's element by its index; the loose label outside the array.
        control("frmProbe", "lblInfo", "1", property("Caption", "String", {"element one"})) +
        control("frmProbe", "lblInfo", nullptr, property("Caption", "String", {"outside"})) +
        control("frmProbe", "lblInfo", "5", property("Caption", "String", {"no such element"})) +
        // A window that is not loaded, and a hidden one that is.
        control("frmAbsent", "picBox", nullptr, property("toolTip", "String", {"absent"})) +
        "<Form id=\"frmHiddenProbe\"><FormTheme><ApplyParam>" + property("Caption", "String", {"hidden themed"}) +
        property("BackColor", "RGBColor", {"0,0,255"}) + "</ApplyParam></FormTheme></Form>" +
        // An indexed grid member and grid colours.
        control("frmProbe", "grdList", nullptr,
                property("ColWidth", "Long", {"1", "1500"}) + property("RowHeight", "Integer", {"2", "600"}) +
                property("BackColorFixed", "StrColor", {"0x00FF00"}) + property("GridColor", "LongColor", {"255"})));

    // Box notes for one application, traced: tip "first" and size 7 come from the upper-case
    // entry. Then come tip "second" and the three FontBold settings, where CBool True and Integer
    // -1 read as bold and LongColor 0 as not bold.
    const QStringList once{"first", "size 7", "second", "size 7 bold", "size 7", "size 7 bold"};
    EXPECT_TRUE(made->ApplyTheme());
    EXPECT_EQ(probe.box->notes(), once);
    EXPECT_EQ(Str(probe.labels[0]->text()), "label 0");
    // Index 1 reaches only array element 1, and index 5 finds no element and changes nothing.
    EXPECT_EQ(Str(probe.labels[1]->text()), "element one");
    // Without an index, lblInfo names the loose label, not the array.
    EXPECT_EQ(Str(probe.loose->text()), "outside");
    EXPECT_EQ(Str(hidden.window->windowTitle()), "hidden themed");
    // The hidden window is themed but stays hidden.
    EXPECT_FALSE(hidden.window->isVisible());
    // RGBColor 0,0,255 packs to 16711680 and shows as blue, so packing and display agree.
    EXPECT_EQ(hidden.window->palette().color(QPalette::Window), QColor(0, 0, 255));
    EXPECT_TRUE(hidden.box->notes().isEmpty());
    // Grid sizes take the index as their first value and read back exactly as written.
    EXPECT_EQ(probe.grid->ColWidth(1), 1500);
    EXPECT_EQ(probe.grid->RowHeight(2), 600);
    EXPECT_EQ(probe.grid->BackColorFixed(), 65280);
    EXPECT_EQ(probe.grid->GridColor(), 255);

    // A second application carries out each item exactly once more (from
    // the control's own font, so that each font setting is a change again).
    probe.box->setFont(QFont());
    const qsizetype before = probe.box->notes().size();
    EXPECT_TRUE(made->ApplyTheme());
    EXPECT_EQ(probe.box->notes().mid(before), once);
}

TEST_F(ApplyTest, methods_take_their_values_as_texts_and_lists_run_before_apply_after)
{
    ProbeWindow probe("frmProbe", ui::FormKind::Owned);
    // The labels' order among the window's children is their stacking order.
    auto order = [&] {
        std::vector<std::string> names;
        for (QObject* child : probe.window->children())
            if (child == probe.labels[0] || child == probe.labels[1])
                names.push_back(Str(child->objectName()));
        return names;
    };
    ASSERT_EQ(order(), (std::vector<std::string>{"lblInfo_0", "lblInfo_1"}));
    // ZOrder without a value brings the element forward (the last child is
    // drawn on top); with 1 it goes back.
    std::unique_ptr<cTheme> made = theme(control("frmProbe", "lblInfo", "0", method("ZOrder", {})));
    EXPECT_TRUE(made->ApplyTheme());
    EXPECT_EQ(order(), (std::vector<std::string>{"lblInfo_1", "lblInfo_0"}));
    made = theme(control("frmProbe", "lblInfo", "0", method("zorder", {"1"})));
    EXPECT_TRUE(made->ApplyTheme());
    EXPECT_EQ(order(), (std::vector<std::string>{"lblInfo_0", "lblInfo_1"}));

    // Move with three values: left, top, width in twips; the height stays.
    const int height = probe.box->height();
    made = theme(control("frmProbe", "picBox", nullptr, method("Move", {"150", "300", "1500"})));
    EXPECT_TRUE(made->ApplyTheme());
    // Fifteen twips make one pixel here: 150, 300 and 1500 become 10, 20 and 100.
    EXPECT_EQ(probe.box->geometry(), QRect(10, 20, 100, height));

    // The three lists in their order whatever the document's order.
    made = theme(R"(<Form id="frmProbe"><Controls><Control id="picBox"><AfterParam>)" +
                 property("toolTip", "String", {"after"}) + "</AfterParam><ApplyParam>" + property("toolTip", "String", {"apply"}) +
                 "</ApplyParam><BeforeParam>" + property("toolTip", "String", {"before"}) +
                 "</BeforeParam></Control></Controls></Form>");
    EXPECT_TRUE(made->ApplyTheme());
    // The notes run before, apply, after, although the document lists the after list first.
    EXPECT_EQ(probe.box->notes(), (QStringList{"before", "apply", "after"}));
}

TEST_F(ApplyTest, pictures_load_relative_to_the_theme_or_from_a_full_path_and_an_empty_one_clears)
{
    ProbeWindow probe("frmProbe", ui::FormKind::Owned);
    const QString folder = root + QStringLiteral("themes/divo.vorlex.zi4.probe.1/");
    writePicture(folder + QStringLiteral("skin/top.png"), 30, 20);
    // A full path is taken as it stands; it names a file of the theme.
    const QString elsewhere = folder + QStringLiteral("pics/side.png");
    writePicture(elsewhere, 12, 8);
    // The working folder moves to pics, so a relative picture name that resolved against it would
    // miss skin/top.png.
    QDir::setCurrent(folder + QStringLiteral("pics"));

    std::unique_ptr<cTheme> made = theme(
        control("frmProbe", "lblInfo", "0", property("Picture", "Picture", {"skin\\top.png"})) +
        control("frmProbe", "lblInfo", "1", property("Picture", "Picture", {elsewhere.toUtf8().constData()})) +
        "<Form id=\"frmProbe\"><FormTheme><ApplyParam>" + property("Picture", "Picture", {"skin/top.png"}) +
        "</ApplyParam></FormTheme></Form>");
    EXPECT_TRUE(made->ApplyTheme());
    EXPECT_EQ(probe.labels[0]->pixmap().size(), QSize(30, 20));
    EXPECT_EQ(probe.labels[1]->pixmap().size(), QSize(12, 8));
    // A window's picture shows on a child label of this name.
    auto* backdrop = probe.window->findChild<QLabel*>(QStringLiteral("_vorlex_picture"));
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->pixmap().size(), QSize(30, 20));
    // After applying, the working folder is the program folder, root, and no longer the pics
    // folder set above.
    EXPECT_EQ(Str(QDir(QDir::currentPath()).canonicalPath()), Str(QDir(root).canonicalPath()));

    // A picture that does not load leaves the old one; an empty text clears it.
    made = theme(control("frmProbe", "lblInfo", "0", property("Picture", "Picture", {"skin\\gone.png"})) +
                 control("frmProbe", "lblInfo", "1", property("Picture", "Picture", {""})) +
                 "<Form id=\"frmProbe\"><FormTheme><ApplyParam>" + property("Picture", "Picture", {""}) +
                 "</ApplyParam></FormTheme></Form>");
    EXPECT_TRUE(made->ApplyTheme());
    // skin\gone.png does not load, so element 0 keeps the 30 by 20 picture from the first theme.
    EXPECT_EQ(probe.labels[0]->pixmap().size(), QSize(30, 20));
    EXPECT_TRUE(probe.labels[1]->pixmap().isNull());
    // An empty window picture removes the backdrop label itself.
    EXPECT_EQ(probe.window->findChild<QLabel*>(QStringLiteral("_vorlex_picture")), nullptr);
}

TEST_F(ApplyTest, the_first_entries_apply_when_reading_broke_off)
{
    ProbeWindow probe("frmProbe", ui::FormKind::Owned);
    const QString folder = root + QStringLiteral("themes/divo.vorlex.zi4.probe.1/");
    writeFile(folder + QStringLiteral("theme.xml"),
              "<theme id=\"Probe\">" + control("frmProbe", "picBox", nullptr, property("toolTip", "String", {"kept"})) +
                  control("frmProbe", "lblInfo", "one", property("Caption", "String", {"x"})) +
                  control("frmProbe", "picBox", nullptr, property("toolTip", "String", {"lost"})) + "</theme>");
    cTheme made;
    ASSERT_TRUE(made.Initialize(folder + QStringLiteral("theme.xml")));
    // The index "one" is no number, so reading stops there and returns false. Only the first entry
    // was kept, and it still applies while the third never does.
    EXPECT_FALSE(made.LoadTheme());
    EXPECT_TRUE(made.ApplyTheme());
    EXPECT_EQ(probe.box->notes(), QStringList{"kept"});
}

// ---- What a theme may not do -----------------------------------------------

// A window as a desk is built: the box the worker scans barcodes into, the
// button that runs the desk's command, a note box, a title and a control with
// members of its own.
struct DeskWindow {
    DeskWindow()
    {
        window = new QWidget;
        window->setObjectName(QStringLiteral("frmDesk"));
        window->resize(400, 300);
        barcode = new QLineEdit(window);
        barcode->setObjectName(QStringLiteral("txtBarcode"));
        ok = new QPushButton(QStringLiteral("确定"), window);
        ok->setObjectName(QStringLiteral("cmdOk"));
        ok->move(0, 40);
        // clicks counts every clicked signal of the button, however it was triggered.
        QObject::connect(ok, &QPushButton::clicked, [this] { ++clicks; });
        note = new QTextEdit(window);
        note->setObjectName(QStringLiteral("txtNote"));
        note->setPlainText(QStringLiteral("备注"));
        title = new QLabel(QStringLiteral("委托申请"), window);
        title->setObjectName(QStringLiteral("lblTitle"));
        box = new RecordingBox(window);
        box->setObjectName(QStringLiteral("picBox"));
        ui::RegisterForm(window, ui::FormKind::Owned);
    }
    ~DeskWindow()
    {
        ui::UnregisterForm(window);
        delete window;
    }

    QWidget* window = nullptr;
    QLineEdit* barcode = nullptr;
    QPushButton* ok = nullptr;
    QTextEdit* note = nullptr;
    QLabel* title = nullptr;
    RecordingBox* box = nullptr;
    int clicks = 0;
};

// The settings for the desk window itself (control nullptr) or one control.
QByteArray deskEntry(const char* control, const QByteArray& apply)
{
    // Without a control, the settings go to the window's FormTheme; otherwise they go to that one
    // control of frmDesk.
    if (!control)
        return "<Form id=\"frmDesk\"><FormTheme><ApplyParam>" + apply + "</ApplyParam></FormTheme></Form>";
    return QByteArray("<Form id=\"frmDesk\"><Controls><Control id=\"") + control + "\"><ApplyParam>" + apply +
           "</ApplyParam></Control></Controls></Form>";
}

TEST_F(ApplyTest, only_members_of_appearance_are_set_and_the_others_are_refused_and_logged)
{
    struct Case {
        const char* control;  // nullptr: the window
        const char* member;
        const char* type;
        const char* value;
        std::function<bool(const DeskWindow&)> unchanged;
    };
    // Each refused member is tried on a fresh desk. They are members of behaviour, such as
    // shortcut, enabled, visible, default, read-only, echo mode, modality and opacity; members of
    // identity or content, such as objectName, html, text and styleSheet; and the box's own
    // properties. unchanged checks the starting value, for instance maxLength staying at
    // QLineEdit's default 32767. The &lt; and &gt; entities become < and > when the XML is read,
    // so those values arrive as markup.
    const Case cases[] = {
        {"cmdOk", "shortcut", "String", "Return", [](const DeskWindow& d) { return d.ok->shortcut().isEmpty(); }},
        {"cmdOk", "objectName", "String", "cmdGone", [](const DeskWindow& d) { return d.ok->objectName() == QStringLiteral("cmdOk"); }},
        {nullptr, "windowOpacity", "Double", "0", [](const DeskWindow& d) { return d.window->windowOpacity() == 1.0; }},
        {"txtNote", "html", "String", R"(&lt;img src="/etc/hostname"&gt;)",
         [](const DeskWindow& d) { return d.note->toPlainText() == QStringLiteral("备注"); }},
        {"cmdOk", "Enabled", "CBool", "False", [](const DeskWindow& d) { return d.ok->isEnabled(); }},
        {"cmdOk", "Visible", "CBool", "0", [](const DeskWindow& d) { return !d.ok->isHidden(); }},
        {"cmdOk", "default", "CBool", "True", [](const DeskWindow& d) { return !d.ok->isDefault(); }},
        {"txtBarcode", "text", "String", "0001", [](const DeskWindow& d) { return d.barcode->text().isEmpty(); }},
        {"txtBarcode", "readOnly", "CBool", "True", [](const DeskWindow& d) { return !d.barcode->isReadOnly(); }},
        {"txtBarcode", "echoMode", "String", "Password", [](const DeskWindow& d) { return d.barcode->echoMode() == QLineEdit::Normal; }},
        {"txtBarcode", "maxLength", "Integer", "1", [](const DeskWindow& d) { return d.barcode->maxLength() == 32767; }},
        {"lblTitle", "styleSheet", "String", "QLabel { image: url(/etc/hostname) }",
         [](const DeskWindow& d) { return d.title->styleSheet().isEmpty(); }},
        {"lblTitle", "openExternalLinks", "CBool", "True", [](const DeskWindow& d) { return !d.title->openExternalLinks(); }},
        {nullptr, "windowModality", "String", "ApplicationModal",
         [](const DeskWindow& d) { return d.window->windowModality() == Qt::NonModal; }},
        // The control's own members, and one nobody has.
        {"picBox", "Note", "String", "x", [](const DeskWindow& d) { return d.box->notes().isEmpty(); }},
        {"picBox", "Level", "Long", "7", [](const DeskWindow& d) { return d.box->notes().isEmpty(); }},
        {"picBox", "Tone", "String", "x", [](const DeskWindow&) { return true; }},
        // A caption or a tip that would show as a page, naming local files.
        {"lblTitle", "Caption", "String", R"(&lt;img src="/etc/hostname"&gt;)",
         [](const DeskWindow& d) { return d.title->text() == QStringLiteral("委托申请"); }},
        {"picBox", "toolTip", "String", R"(&lt;b&gt;提示&lt;/b&gt;&lt;img src="/dev/zero"&gt;)",
         [](const DeskWindow& d) { return d.box->toolTip().isEmpty() && d.box->notes().isEmpty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        DeskWindow desk;
        // The entry's colour, after the refused member, still applies.
        std::unique_ptr<cTheme> made = theme(deskEntry(c.control, property(c.member, c.type, {c.value}) +
                                                                      property("BackColor", "RGBColor", {"0,0,255"})));
        QWidget* target = c.control ? desk.window->findChild<QWidget*>(Utf8(c.control)) : desk.window;
        ASSERT_NE(target, nullptr);
        // Only log lines written while applying count.
        const qsizetype before = logged().size();
        EXPECT_TRUE(made->ApplyTheme());
        EXPECT_TRUE(c.unchanged(desk));
        EXPECT_EQ(target->palette().color(QPalette::Window), QColor(0, 0, 255));
        const QStringList lines = logged().mid(before);
        // One refused item gives one log line, naming the member between blanks, the target as
        // frmDesk or frmDesk.control, and the theme id Probe.
        EXPECT_EQ(lines.size(), 1) << Str(lines.join(u'\n'));
        const QString line = lines.value(0);
        EXPECT_TRUE(line.contains(u' ' + Utf8(c.member) + u' ')) << Str(line);
        EXPECT_TRUE(line.contains(c.control ? QStringLiteral("frmDesk.") + Utf8(c.control) : QStringLiteral("frmDesk")))
            << Str(line);
        EXPECT_TRUE(line.contains(QStringLiteral("Probe"))) << Str(line);
    }

    // Every member of appearance still applies, and none is logged.
    DeskWindow desk;
    const QString folder = root + QStringLiteral("themes/divo.vorlex.zi4.probe.1/");
    writePicture(folder + QStringLiteral("skin/ok.png"), 16, 12);
    const qsizetype before = logged().size();
    // Allowed here: captions, colours, font name, size and bold, position and size in twips, a
    // plain tip, flat, alignment and a picture; none of them logs anything.
    std::unique_ptr<cTheme> made = theme(
        deskEntry(nullptr, property("Caption", "String", {"委托申请台"}) + property("BackColor", "StrColor", {"0x00FF00"})) +
        deskEntry("cmdOk", property("Caption", "String", {"提交"}) + property("ForeColor", "LongColor", {"255"}) +
                               property("FontName", "String", {"Noto Sans CJK SC"}) + property("FontSize", "Double", {"12"}) +
                               property("FontBold", "CBool", {"True"}) + property("Left", "Long", {"150"}) +
                               property("Top", "Long", {"300"}) + property("Width", "Long", {"1500"}) +
                               property("Height", "Long", {"450"}) + property("toolTip", "String", {"提交申请 &lt;5 本"}) +
                               property("flat", "CBool", {"True"}) + property("Picture", "Picture", {"skin\\ok.png"})) +
        deskEntry("lblTitle", property("alignment", "String", {"AlignRight"}) + property("Caption", "String", {"申请"})));
    EXPECT_TRUE(made->ApplyTheme());
    EXPECT_EQ(Str(desk.window->windowTitle()), "委托申请台");
    EXPECT_EQ(desk.window->palette().color(QPalette::Window), QColor(0, 255, 0));
    EXPECT_EQ(Str(desk.ok->text()), "提交");
    // LongColor 255 is red, the low byte.
    EXPECT_EQ(desk.ok->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
    EXPECT_EQ(Str(desk.ok->font().family()), "Noto Sans CJK SC");
    EXPECT_EQ(desk.ok->font().pointSizeF(), 12.0);
    EXPECT_TRUE(desk.ok->font().bold());
    // Left 150, Top 300, Width 1500 and Height 450 twips become 10, 20, 100 and 30 pixels.
    EXPECT_EQ(desk.ok->geometry(), QRect(10, 20, 100, 30));
    // The escaped < arrives as a plain character and shows as text.
    EXPECT_EQ(Str(desk.ok->toolTip()), "提交申请 <5 本");
    EXPECT_TRUE(desk.ok->isFlat());
    // The button's picture becomes its icon at the picture's own 16 by 12 size.
    EXPECT_EQ(desk.ok->iconSize(), QSize(16, 12));
    EXPECT_TRUE(desk.title->alignment() & Qt::AlignRight);
    EXPECT_EQ(Str(desk.title->text()), "申请");
    EXPECT_EQ(logged().size(), before) << Str(logged().join(u'\n'));
}

TEST_F(ApplyTest, enter_in_the_barcode_box_never_fires_a_button_the_theme_named)
{
    DeskWindow desk;
    int entered = 0;
    QObject::connect(desk.barcode, &QLineEdit::returnPressed, [&] { ++entered; });
    // The theme tries to give cmdOk the shortcut Return, which is refused.
    std::unique_ptr<cTheme> made = theme(deskEntry("cmdOk", property("shortcut", "String", {"Return"})));
    EXPECT_TRUE(made->ApplyTheme());
    desk.window->show();
    desk.window->activateWindow();
    // Keys reach the focused widget only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(desk.window));
    desk.barcode->setFocus();
    // The scanner types the barcode and Enter.
    QTest::keyClicks(desk.barcode, QStringLiteral("0001234"));
    QTest::keyClick(desk.barcode, Qt::Key_Return);
    EXPECT_EQ(desk.clicks, 0);
    // Enter fired returnPressed once, never clicked the button, and left the scanned text intact.
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(Str(desk.barcode->text()), "0001234");
}

// Runs the step. Should it wait on the FIFO that has no writer, a writer
// comes after a minute to let it go on, and the test fails instead of
// hanging: the loader must never wait for one.
bool returnsWithoutWaiting(const QString& fifo, const std::function<void()>& step)
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool released = false;
    // The watchdog waits on finished for up to a minute. Only if step has not set done by then
    // does it mark released and open the FIFO for writing.
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (finished.wait_for(lock, std::chrono::minutes(1), [&] { return done; }))
            return;
        released = true;
        lock.unlock();
        // With O_NONBLOCK this open fails at once when no one has the FIFO open for reading. When
        // a reader is stuck opening it, both opens succeed, and closing at once gives that reader
        // end of file so step can go on.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    });
    step();
    {
        // done is set under the mutex, so the watchdog's predicate cannot miss it between checking
        // and waiting.
        const std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
    // released is read after join, when the watchdog has finished writing it; true means step
    // returned within the minute without help.
    return !released;
}

TEST_F(ApplyTest, pictures_outside_the_theme_folder_or_not_regular_files_are_refused_at_once)
{
    ProbeWindow probe("frmProbe", ui::FormKind::Owned);
    const QString folder = root + QStringLiteral("themes/divo.vorlex.zi4.probe.1/");
    writePicture(folder + QStringLiteral("skin/top.png"), 30, 20);
    writePicture(root + QStringLiteral("themes/outside.png"), 12, 8);
    const QString elsewhere = root + QStringLiteral("pics/side.png");
    writePicture(elsewhere, 12, 8);
    ASSERT_TRUE(QFile::link(elsewhere, folder + QStringLiteral("skin/link.png")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("pics"), folder + QStringLiteral("away")));
    // skin/link.png leads to a file outside the folder, away leads to an outside folder, and
    // dangling.png leads to nothing.
    ASSERT_TRUE(QFile::link(QStringLiteral("nowhere.png"), folder + QStringLiteral("skin/dangling.png")));
    const QString fifo = folder + QStringLiteral("skin/pipe.png");
    // Opening this FIFO for reading would block until a writer came, which returnsWithoutWaiting
    // turns into a failure.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    {
        // Sparse: the test hands over no more than the file's name.
        QFile big(folder + QStringLiteral("skin/big.bmp"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // One byte over kThemePictureMaxBytes, so only the file's size can cause the refusal.
        ASSERT_TRUE(big.resize(kThemePictureMaxBytes + 1));
    }
    // None of these names a regular picture held by the theme folder. They are: a path climbing
    // out with / or with \; a link to an outside file; a path through a linked outside folder; a
    // FIFO; an oversized file; a folder; and a dangling link.
    const char* const cases[] = {
        "../outside.png", R"(skin\..\..\outside.png)", "skin/link.png", "away/side.png",
        "skin/pipe.png",  "skin/big.bmp",                "skin",          "skin/dangling.png",
    };
    for (const char* written : cases) {
        SCOPED_TRACE(written);
        // ApplyTheme moves the working folder, so root is set again before each case.
        QDir::setCurrent(root);
        // As a setting: the label keeps its own picture.
        std::unique_ptr<cTheme> made =
            theme(control("frmProbe", "lblInfo", "0", property("Picture", "Picture", {written})) +
                  control("frmProbe", "lblInfo", "1", property("Picture", "Picture", {"skin/top.png"})));
        qsizetype before = logged().size();
        EXPECT_TRUE(returnsWithoutWaiting(fifo, [&] { EXPECT_TRUE(made->ApplyTheme()); })) << "the theme waited on a FIFO";
        // The refused picture leaves element 0 empty, while element 1 in the same theme still gets
        // top.png.
        EXPECT_TRUE(probe.labels[0]->pixmap().isNull());
        EXPECT_EQ(probe.labels[1]->pixmap().size(), QSize(30, 20));
        QStringList lines = logged().mid(before);
        EXPECT_EQ(lines.size(), 1) << Str(lines.join(u'\n'));
        // The one log line quotes the name as the descriptor wrote it.
        EXPECT_TRUE(lines.value(0).contains(Utf8(written))) << Str(lines.value(0));

        // As the demo icon of the header: the theme is not usable.
        const QString header = root + QStringLiteral("themes/divo.vorlex.zi4.probe.1/theme.xml");
        writeFile(header, QByteArray("<theme id=\"Probe\" icon=\"") + written + "\"/>");
        cTheme listed;
        before = logged().size();
        // The header icon goes through the same checks; a refusal makes Initialize return false
        // and logs one line.
        EXPECT_TRUE(returnsWithoutWaiting(fifo, [&] { EXPECT_FALSE(listed.Initialize(header)); }))
            << "the theme waited on a FIFO";
        EXPECT_TRUE(listed.DemoIcon().isNull());
        lines = logged().mid(before);
        EXPECT_EQ(lines.size(), 1) << Str(lines.join(u'\n'));
        EXPECT_TRUE(lines.value(0).contains(Utf8(written))) << Str(lines.value(0));
    }

    // A link that stays inside the folder is the theme's own picture.
    std::unique_ptr<cTheme> made = theme(control("frmProbe", "lblInfo", "0", property("Picture", "Picture", {"skin/alias.png"})));
    // The link is made after the theme was read, and it still loads, so the file is looked up only
    // when applying; it points to top.png beside it.
    ASSERT_TRUE(QFile::link(QStringLiteral("top.png"), folder + QStringLiteral("skin/alias.png")));
    const qsizetype before = logged().size();
    EXPECT_TRUE(made->ApplyTheme());
    EXPECT_EQ(probe.labels[0]->pixmap().size(), QSize(30, 20));
    EXPECT_EQ(logged().size(), before);
}

TEST_F(ApplyTest, a_full_path_names_a_regular_picture_anywhere_and_anything_else_is_refused_at_once)
{
    ProbeWindow probe("frmProbe", ui::FormKind::Owned);
    const QString folder = root + QStringLiteral("themes/divo.vorlex.zi4.probe.1/");
    const QString pics = root + QStringLiteral("pics/");
    writePicture(folder + QStringLiteral("skin/top.png"), 30, 20);
    writePicture(pics + QStringLiteral("side.png"), 12, 8);
    ASSERT_TRUE(QFile::link(pics + QStringLiteral("side.png"), pics + QStringLiteral("alias.png")));
    const QString fifo = pics + QStringLiteral("pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, pics + QStringLiteral("to-pipe.png")));
    // A link with a picture's name leading to a device whose reads never end.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), pics + QStringLiteral("to-zero.png")));
    {
        // Sparse: the test hands over no more than the file's name.
        QFile big(pics + QStringLiteral("big.bmp"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(kThemePictureMaxBytes + 1));
    }
    // A few hundred bytes that would unpack into 1.6 GB, outside the theme
    // folder and inside it.
    const QByteArray bomb = testsupport::PngClaiming(20000, 20000);
    writeFile(pics + QStringLiteral("bomb.png"), bomb);
    writeFile(folder + QStringLiteral("skin/bomb.png"), bomb);
    // A full path may lead anywhere, and links are followed, but the end must be a regular file
    // within kThemePictureMaxBytes whose picture is not too large. Relative names still resolve
    // under the theme folder.
    struct Case {
        QString written;
        QSize shown;         // the picture set; invalid: refused
        const char* reason;  // in the refusal's line of the daily log
    } const cases[] = {
        {pics + QStringLiteral("side.png"), QSize(12, 8), nullptr},
        // A link to a regular file is followed, wherever it leads.
        {pics + QStringLiteral("alias.png"), QSize(12, 8), nullptr},
        {R"(skin\top.png)", QSize(30, 20), nullptr},
        {fifo, QSize(), "不是普通文件"},
        {QStringLiteral("/dev/zero"), QSize(), "不是普通文件"},
        {pics + QStringLiteral("to-pipe.png"), QSize(), "不是普通文件"},
        {pics + QStringLiteral("to-zero.png"), QSize(), "不是普通文件"},
        {pics + QStringLiteral("big.bmp"), QSize(), "文件太大"},
        {pics + QStringLiteral("bomb.png"), QSize(), "图片太大"},
        {QStringLiteral("skin/bomb.png"), QSize(), "图片太大"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.written));
        QDir::setCurrent(root);
        // Clearing first means an empty pixmap, of size 0 by 0, marks a refusal.
        probe.labels[0]->clear();
        std::unique_ptr<cTheme> made = theme(
            control("frmProbe", "lblInfo", "0", property("Picture", "Picture", {c.written.toUtf8().constData()})));
        const qsizetype before = logged().size();
        EXPECT_TRUE(returnsWithoutWaiting(fifo, [&] { EXPECT_TRUE(made->ApplyTheme()); })) << "the theme waited on a FIFO";
        EXPECT_EQ(probe.labels[0]->pixmap().size(), c.shown.isValid() ? c.shown : QSize(0, 0));
        const QStringList lines = logged().mid(before);
        EXPECT_EQ(lines.size(), c.reason ? 1 : 0) << Str(lines.join(u'\n'));
        if (c.reason) {
            // The log line names the path as written and the reason text given in the case.
            EXPECT_TRUE(lines.value(0).contains(c.written)) << Str(lines.value(0));
            EXPECT_TRUE(lines.value(0).contains(Utf8(c.reason))) << Str(lines.value(0));
        }
    }

    // The header's pictures are named under the theme folder: a full path
    // there names nothing, and a picture too large is refused and logged.
    const QString header = folder + QStringLiteral("theme.xml");
    struct HeaderCase {
        QByteArray icon;
        const char* reason;
    } const headerCases[] = {
        {(pics + QStringLiteral("side.png")).toUtf8(), nullptr},
        {"skin/bomb.png", "图片太大"},
    };
    for (const HeaderCase& c : headerCases) {
        SCOPED_TRACE(c.icon.toStdString());
        writeFile(header, "<theme id=\"Probe\" icon=\"" + c.icon + "\"/>");
        cTheme listed;
        const qsizetype before = logged().size();
        EXPECT_FALSE(listed.Initialize(header));
        EXPECT_TRUE(listed.DemoIcon().isNull());
        const QStringList lines = logged().mid(before);
        // The full-path icon is unusable without any log line, while the oversized picture inside
        // the folder is logged with its reason.
        EXPECT_EQ(lines.size(), c.reason ? 1 : 0) << Str(lines.join(u'\n'));
        if (c.reason) {
            EXPECT_TRUE(lines.value(0).contains(Utf8(c.reason))) << Str(lines.value(0));
        }
    }
}

}  // namespace

#include "theme_test.moc"
