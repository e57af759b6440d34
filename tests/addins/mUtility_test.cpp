/*
 * Tests the path, folder, command-line, program-start and open-file helpers with tables of inputs
 * and expected results, naming the failing input with each check. The UtilityTest fixture gives
 * each test an empty temporary folder and points gstrPaths[0] at it for the test's length, so
 * helpers that resolve relative paths against the client folder work inside it. The tests that
 * start a program or show a dialog replace the outside world. A shell stub records the arguments
 * it receives, and ScriptedMessages answers the modal dialog and records what it showed.
 */
#include "addins/mUtility.h"
#include "core/config.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/scriptedmessages.h"
#include "tests/addins/sampleaddins.h"
#include "tests/support/str.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using testsupport::Str;

// A client folder of its own for each test, as gstrPaths[0] names it.
class UtilityTest : public ::testing::Test {
protected:
    // An ASSERT here stops the test before its body runs when the temporary folder could not be
    // made.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        // The old value is kept so that TearDown can put it back. Otherwise later tests would see
        // a folder that QTemporaryDir has already removed.
        previousProgramFolder = gstrPaths[0];
        // The client folder is stored with a trailing '/', as root + '/'.
        gstrPaths[0] = root + u'/';
    }
    // gtest runs TearDown even after a failed check in the body, so the global is restored in
    // every case.
    void TearDown() override { gstrPaths[0] = previousProgramFolder; }

    // Joins with '/' on every platform. The backslashes in the cases below are part of what the
    // tests check.
    QString path(const QString& relative) const { return root + u'/' + relative; }
    // A failed ASSERT inside this void helper returns only from makeFile, and the calling test
    // goes on. The default content "x" makes the file non-empty.
    void makeFile(const QString& relative, const QByteArray& content = "x") const
    {
        QFile file(path(relative));
        // Creates any missing parent folders first, so a single call can make a file several
        // levels deep.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // QTemporaryDir removes the folder and its contents when the fixture is destroyed.
    QTemporaryDir dir;
    QString root;
    QString previousProgramFolder;
};

// One row drives five functions. "C:\\a" is cut after its last separator to "C:\\". "b.txt" has no
// separator, so its folder is empty and SetTrailingSlash adds '/'. Mixed "themes/blue\\theme.xml"
// gets '\\' added. Only one separator is removed from "C:\\a\\\\". A drive letter ("x:y") or a
// leading '/' counts as full, while a "\\\\server" path does not.
TEST(UtilityPaths, cut_complete_and_recognise_paths_with_both_separators)
{
    struct Case {
        QString path;
        QString folder;      // GetFolderOfPath
        QString added;       // SetTrailingSlash, bAdd true
        QString removed;     // SetTrailingSlash, bAdd false
        // -1 when the path counts as full and 0 when it does not, for both functions.
        qint16 full;         // IsFullPath and PathHasDrive
    };
    const Case cases[] = {
        {QStringLiteral("C:\\a\\b.txt"), QStringLiteral("C:\\a\\"), QStringLiteral("C:\\a\\b.txt\\"), QStringLiteral("C:\\a\\b.txt"), -1},
        {QStringLiteral("b.txt"), QString(), QStringLiteral("b.txt/"), QStringLiteral("b.txt"), 0},
        {QStringLiteral("C:\\a\\"), QStringLiteral("C:\\a\\"), QStringLiteral("C:\\a\\"), QStringLiteral("C:\\a"), -1},
        {QStringLiteral("C:\\a"), QStringLiteral("C:\\"), QStringLiteral("C:\\a\\"), QStringLiteral("C:\\a"), -1},
        {QStringLiteral("C:\\a\\\\"), QStringLiteral("C:\\a\\\\"), QStringLiteral("C:\\a\\\\"), QStringLiteral("C:\\a\\"), -1},
        {QStringLiteral("x:y"), QString(), QStringLiteral("x:y/"), QStringLiteral("x:y"), -1},
        {QStringLiteral("\\\\server\\share\\a"), QStringLiteral("\\\\server\\share\\"), QStringLiteral("\\\\server\\share\\a\\"),
         QStringLiteral("\\\\server\\share\\a"), 0},
        {QStringLiteral("a\\b"), QStringLiteral("a\\"), QStringLiteral("a\\b\\"), QStringLiteral("a\\b"), 0},
        {QStringLiteral("/opt/vorlex/addins/x.xml"), QStringLiteral("/opt/vorlex/addins/"), QStringLiteral("/opt/vorlex/addins/x.xml/"),
         QStringLiteral("/opt/vorlex/addins/x.xml"), -1},
        {QStringLiteral("/opt/vorlex/"), QStringLiteral("/opt/vorlex/"), QStringLiteral("/opt/vorlex/"), QStringLiteral("/opt/vorlex"), -1},
        {QStringLiteral("themes/blue\\theme.xml"), QStringLiteral("themes/blue\\"), QStringLiteral("themes/blue\\theme.xml\\"),
         QStringLiteral("themes/blue\\theme.xml"), 0},
        {QString(), QString(), QString(), QString(), 0},
    };
    // Each check streams the input path, so a failure names its row.
    for (const Case& c : cases) {
        EXPECT_EQ(Str(GetFolderOfPath(c.path)), Str(c.folder)) << Str(c.path);
        EXPECT_EQ(Str(SetTrailingSlash(c.path, true)), Str(c.added)) << Str(c.path);
        EXPECT_EQ(Str(SetTrailingSlash(c.path, false)), Str(c.removed)) << Str(c.path);
        EXPECT_EQ(IsFullPath(c.path), c.full) << Str(c.path);
        EXPECT_EQ(PathHasDrive(c.path), c.full) << Str(c.path);
    }
}

// MakeFolderPath makes missing folders under the client folder and returns 0 on success. A leading
// backslash still means under the client folder. A path on a drive returns -1 and makes nothing.
TEST_F(UtilityTest, make_folder_path_creates_what_is_missing_under_the_right_root)
{
    // Made in advance so that the "have\\INNER\\x" row finds it under another case.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("Have/Inner"))));
    struct Case {
        QString argument;
        qint16 result;
        QString made;  // relative to the client folder; "" when nothing is
    };
    const Case cases[] = {
        {QStringLiteral("a\\b"), 0, QStringLiteral("a/b")},
        {QStringLiteral("\\c\\d"), 0, QStringLiteral("c/d")},
        {QStringLiteral("InfoCenter/News/1"), 0, QStringLiteral("InfoCenter/News/1")},
        // An existing folder in another case is used, not made again.
        {QStringLiteral("have\\INNER\\x"), 0, QStringLiteral("Have/Inner/x")},
        {root + QStringLiteral("/abs/e"), 0, QStringLiteral("abs/e")},
        {QStringLiteral("Q:\\vorlex\\news"), -1, QString()},
        {QStringLiteral("Q:vorlex"), -1, QString()},
    };
    for (const Case& c : cases) {
        // Only the top-level entries are compared, so a row expected to make nothing is checked at
        // that level only.
        const QStringList before = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        EXPECT_EQ(MakeFolderPath(c.argument), c.result) << Str(c.argument);
        if (c.made.isEmpty()) {
            EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before) << Str(c.argument);
        } else {
            EXPECT_TRUE(QFileInfo(path(c.made)).isDir()) << Str(c.argument);
        }
    }
    // The case-insensitive row must reuse "Have" and not make a lower-case sibling.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("have"))));
    // The drive rows must not be turned into a folder named "Q:" at the filesystem root.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/Q:")));
    // Everything there already: 0, nothing changes.
    EXPECT_EQ(MakeFolderPath(QStringLiteral("a\\b")), 0);
    // A file in the way: -1, and what was made before it stays.
    makeFile(QStringLiteral("f/file"));
    // "f/file" is a file, so the folder "g" cannot be made beneath it.
    EXPECT_EQ(MakeFolderPath(QStringLiteral("f\\file\\g")), -1);
    // The ".." step is resolved, so "g/i" is made under the client folder.
    EXPECT_EQ(MakeFolderPath(QStringLiteral("g\\h\\..\\i")), 0);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("g/i"))).isDir());
}

// DeleteFolderTree removes a folder only when it lies strictly inside the given root. The root
// itself, another root's folder, a ".." escape, a missing folder and a file all return 0 and leave
// everything in place. "\\SAMPLE", written with a backslash and in another case, resolves to
// addins/sample, returns -1 and goes.
TEST_F(UtilityTest, delete_folder_tree_deletes_only_a_strict_subfolder_of_its_root)
{
    const QString addins = path(QStringLiteral("addins"));
    makeFile(QStringLiteral("addins/sample/addin.xml"));
    makeFile(QStringLiteral("addins/sample/bin/readonly.dll"));
    // The read-only file shows that the deletion also removes files that cannot be written.
    QFile::setPermissions(path(QStringLiteral("addins/sample/bin/readonly.dll")), QFileDevice::ReadOwner);
    makeFile(QStringLiteral("themes/blue/theme.xml"));
    makeFile(QStringLiteral("addins/other/addin.xml"));
    struct Case {
        QString folder;
        qint16 result;
    };
    const Case cases[] = {
        {addins, 0},                                    // the root itself
        {path(QStringLiteral("themes/blue")), 0},       // another root's folder
        {addins + QStringLiteral("/../themes/blue"), 0},
        {addins + QStringLiteral("/missing"), 0},
        {addins + QStringLiteral("/other/addin.xml"), 0},  // a file
        {addins + QStringLiteral("\\SAMPLE"), -1},
    };
    // The deleting row is last, so the rows before it see the tree whole.
    for (const Case& c : cases)
        EXPECT_EQ(DeleteFolderTree(c.folder, addins, true), c.result) << Str(c.folder);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("addins/sample"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("addins/other/addin.xml"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("themes/blue/theme.xml"))));
}

// SetCurrentFolder returns -1 when it changes folder and 0 for a missing or empty path. It finds
// "Addins/One" from "addins\\one" regardless of case and separator.
TEST_F(UtilityTest, current_folder_and_quiet_file_delete)
{
    // The current folder belongs to the whole process. It is put back before the temporary folder
    // goes away.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("Addins/One"))));
    EXPECT_EQ(SetCurrentFolder(path(QStringLiteral("addins\\one"))), -1);
    EXPECT_EQ(Str(QDir::currentPath()), Str(path(QStringLiteral("Addins/One"))));
    EXPECT_EQ(SetCurrentFolder(path(QStringLiteral("missing"))), 0);
    EXPECT_EQ(SetCurrentFolder(QString()), 0);
    QDir::setCurrent(before);

    makeFile(QStringLiteral("News/1/news.xml"));
    // KillFileQuiet finds the file under another case and with backslashes.
    KillFileQuiet(path(QStringLiteral("news\\1\\NEWS.xml")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("News/1/news.xml"))));
    // Calls on a missing file or on a folder must return without raising anything.
    KillFileQuiet(path(QStringLiteral("News/1/news.xml")));  // gone already: nothing
    KillFileQuiet(path(QStringLiteral("News")));             // a folder: stays
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("News"))).isDir());
}

// SplitCommandLine follows Windows rules. Spaces and tabs divide words. Quotes group text and are
// dropped, and a quoted part joins its neighbours, so "a b"c gives "a bc". Backslashes are literal
// unless they stand before a quote. In x\\"y z" the two backslashes give one and the quote opens,
// giving x\y z. \" gives a literal quote. "" inside quotes gives one quote. A line of only spaces
// gives no words.
TEST(UtilityCommandLine, splits_as_a_windows_program_reads_its_command_line)
{
    struct Case {
        QString line;
        QStringList words;
    };
    const Case cases[] = {
        {QStringLiteral("prog a b"), {QStringLiteral("prog"), QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("  \"/opt/my tools/up date\"  0001   pw\t editions=zi4:1.0.0000"),
         {QStringLiteral("/opt/my tools/up date"), QStringLiteral("0001"), QStringLiteral("pw"),
          QStringLiteral("editions=zi4:1.0.0000")}},
        {QStringLiteral("p \"a b\"c d\"e f\""), {QStringLiteral("p"), QStringLiteral("a bc"), QStringLiteral("de f")}},
        {QStringLiteral("p a\\\\b \\\"q\\\" x\\\\\"y z\""), {QStringLiteral("p"), QStringLiteral("a\\\\b"), QStringLiteral("\"q\""),
                                                          QStringLiteral("x\\y z")}},
        {QStringLiteral("p \"say \"\"hi\"\"\""), {QStringLiteral("p"), QStringLiteral("say \"hi\"")}},
        {QStringLiteral("p \"\""), {QStringLiteral("p"), QString()}},
        {QStringLiteral("c:\\dir\\prog.exe x"), {QStringLiteral("c:\\dir\\prog.exe"), QStringLiteral("x")}},
        {QStringLiteral("   "), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.words) << Str(c.line);
}

// Every value from HostileArguments, once quoted and split again, must come back unchanged: alone,
// all on one line, and in every ordered pair.
TEST(UtilityCommandLine, a_quoted_argument_is_read_back_as_it_was)
{
    const QStringList& values = addintest::HostileArguments();
    for (const QString& value : values) {
        const QString line = QStringLiteral("p ") + QuoteCommandLineArgument(value);
        EXPECT_EQ(SplitCommandLine(line), (QStringList{QStringLiteral("p"), value})) << Str(line);
    }
    // All of them on one line, and each next to every other.
    QStringList quoted;
    for (const QString& value : values)
        quoted << QuoteCommandLineArgument(value);
    EXPECT_EQ(SplitCommandLine(QStringLiteral("p ") + quoted.join(u' ')), QStringList{QStringLiteral("p")} + values);
    // The pairs show that one value's quoting never takes in its neighbour, for example a trailing
    // backslash placed next to a quote.
    for (const QString& first : values) {
        for (const QString& second : values) {
            const QString line =
                QStringLiteral("p ") + QuoteCommandLineArgument(first) + u' ' + QuoteCommandLineArgument(second);
            EXPECT_EQ(SplitCommandLine(line), (QStringList{QStringLiteral("p"), first, second})) << Str(line);
        }
    }
    // A plain value is left as it is.
    EXPECT_EQ(Str(QuoteCommandLineArgument(QStringLiteral("0002"))), "0002");
    // A trailing backslash only matters before a quote, so a path without spaces needs no quoting.
    EXPECT_EQ(Str(QuoteCommandLineArgument(QStringLiteral("C:\\dir\\"))), "C:\\dir\\");
}

// StartProgram returns 0 when the program starts and -1 when it cannot be found. On failure it
// fills the error text.
TEST_F(UtilityTest, start_program_hands_the_program_its_arguments_apart_and_reports_a_missing_one)
{
    // The stub writes its arguments, one a line, and then renames the file
    // into place, so that a file that exists is whole.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("my tools"))));
    const QString stub = path(QStringLiteral("my tools/record args"));
    const QString record = path(QStringLiteral("args.txt"));
    {
        QFile file(stub);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // %1 becomes the record path inside single quotes. printf writes each argument on a line
        // of its own.
        file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part' && mv '%1.part' '%1'\n").arg(record).toUtf8());
    }
    // The stub must be executable by its owner before StartProgram can run it.
    ASSERT_TRUE(QFile::setPermissions(stub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    // Set in advance to show that a successful start leaves the error text alone.
    QString errorText = QStringLiteral("untouched");
    // The program path holds a space, so it is quoted. "pass word" must arrive as one argument,
    // and $HOME;x must arrive as written, not expanded.
    EXPECT_EQ(StartProgram(u'"' + stub + QStringLiteral("\" 0001 \"pass word\" $HOME;x editions=zi4:1.0.0007"),
                           vbNormalFocus, errorText),
              0);
    EXPECT_EQ(Str(errorText), "untouched");
    // The program runs on its own, so the file is polled. "$@" leaves out the program path, so
    // only the four arguments appear.
    EXPECT_EQ(addintest::WaitForFile(record).toStdString(), "0001\npass word\n$HOME;x\neditions=zi4:1.0.0007\n");

    // A missing path, a quoted missing path, an empty line and an empty quoted program name.
    const struct {
        QString line;
    } missing[] = {{path(QStringLiteral("nothing here")) + QStringLiteral(" a")}, {u'"' + path(QStringLiteral("none")) + u'"'},
                   {QString()}, {QStringLiteral("\"\" a")}};
    for (const auto& c : missing) {
        errorText.clear();
        EXPECT_EQ(StartProgram(c.line, vbNormalFocus, errorText), -1) << Str(c.line);
        EXPECT_FALSE(errorText.isEmpty()) << Str(c.line);
        // The error text must not include the arguments that follow the program.
        EXPECT_FALSE(errorText.contains(QStringLiteral(" a"))) << Str(errorText);
    }
}

// ShowOpenFileDialog opens in the given folder with the given title and filter, asks for an
// existing file, and returns the chosen path. It returns an empty string when cancelled.
TEST_F(UtilityTest, open_file_dialog_opens_in_the_folder_with_the_types_and_returns_the_chosen_file)
{
    makeFile(QStringLiteral("Update/LiveUpdate.exe"));
    ui::ScriptedMessages messages;
    // The scoped seam routes dialogs to the scripted answers while this test runs.
    ui::ScopedMessageSeam installed(messages);
    QString shownTitle;
    QString shownFolder;
    QStringList shownTypes;
    bool mustExist = false;
    // Runs when a modal dialog with the open-file dialog's object name appears. It notes what the
    // dialog shows, then picks the file and accepts.
    messages.queueModal(
        [&](QDialog& dialog) {
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            shownTitle = files.windowTitle();
            shownFolder = files.directory().absolutePath();
            shownTypes = files.nameFilters();
            mustExist = files.fileMode() == QFileDialog::ExistingFile;
            files.selectFile(path(QStringLiteral("Update/LiveUpdate.exe")));
            dialog.accept();
        },
        QLatin1String(ui::OpenFileDialog::kObjectName));
    // Pairs of a description and a pattern, each ending in a NUL, in the Windows filter form.
    const QString filter = QStringLiteral("执行程序(*.exe)") + QChar(0) + QStringLiteral("*.exe") + QChar(0) +
                           QStringLiteral("全部(*.*)") + QChar(0) + QStringLiteral("*.*") + QChar(0);
    EXPECT_EQ(Str(ShowOpenFileDialog(nullptr, QStringLiteral("选择升级执行程序"), filter, path(QStringLiteral("Update")))),
              Str(path(QStringLiteral("Update/LiveUpdate.exe"))));
    EXPECT_EQ(Str(shownTitle), "选择升级执行程序");
    EXPECT_EQ(Str(shownFolder), Str(path(QStringLiteral("Update"))));
    // One name filter for each pair, made of the description followed by " (*)".
    EXPECT_EQ(shownTypes, (QStringList{QStringLiteral("执行程序(*.exe) (*)"), QStringLiteral("全部(*.*) (*)")}));
    EXPECT_TRUE(mustExist);

    // A rejected dialog must give an empty result.
    messages.queueModal([](QDialog& dialog) { dialog.reject(); }, QLatin1String(ui::OpenFileDialog::kObjectName));
    EXPECT_EQ(Str(ShowOpenFileDialog(nullptr, QStringLiteral("t"), filter, root)), "");
    // The scripted seam must record no problem across both dialogs.
    EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
}

}  // namespace
