/*
 * Tests of cAssembly, which binds an add-in object by its class name, forwards calls to it by
 * method name, and can also start an external program with the same argument list. Binding first
 * looks in the host's running-object table and otherwise registers the library file and creates
 * the class, falling back to a log line or an error box when that fails. The AssemblyTest fixture
 * installs scripted messages as the message seam, and teardown fails the test on any problem they
 * recorded. ProgramAssemblyTest additionally swaps the desktop handler so that program starts are
 * recorded and answered instead of run. Most tests load the sample library, make calls, and then
 * compare the add-in's journal, the store dump and the messages shown.
 */
#include "addins/addinbridge.h"
#include "addins/cAssembly.h"
#include "addins/mRegisterTypeLib.h"
#include "core/lasterror.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/ui/desktop.h"
#include "platform/ui/scriptedmessages.h"
#include "tests/addins/sampleaddins.h"
#include "tests/support/runtimeerrors.h"
#include "tests/support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using namespace addintest;
using testsupport::RaisedError;

// An object an add-in put into the running-object table: it journals its
// calls and whether it still exists.
class RunningObject : public addin::AddinObject {
public:
    // The flag is set here and cleared in the destructor, so a test can see the moment the last
    // shared owner lets go of the object.
    RunningObject(QStringList& calls, bool& alive) : m_calls(calls), m_alive(alive) { m_alive = true; }
    ~RunningObject() override { m_alive = false; }
    addin::CallResult callMethod(const QString& name, std::span<QVariant* const> arguments) override
    {
        // Each call is journaled as its name plus its argument count, for example "Anything/2" for
        // a call with two arguments.
        m_calls << name + u'/' + QString::number(arguments.size());
        return addin::CallResult::done();
    }

private:
    // Both members are references into the test's locals, which must outlive every RunningObject
    // the host still holds.
    QStringList& m_calls;
    bool& m_alive;
};

class AssemblyTest : public AddinLibraryTest {
protected:
    void TearDown() override
    {
        // Joining the problems one per line makes a failure show all of them at once instead of
        // only the first.
        EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
        // Shared client state is reset so that the next test does not see this one's registrations
        // or settings.
        testsupport::ResetClientState();
    }

    static std::vector<Variant> args(std::initializer_list<Variant> values)
    {
        // Slot 0 is left empty and the real arguments start at index 1, as the journals show:
        // args({}) yields one element, and its call journals no arguments at all.
        std::vector<Variant> argv{Variant()};
        argv.insert(argv.end(), values);
        return argv;
    }

    // The sample library, registered, and the assembly holding one of its
    // Recorders.
    void loadRecorder(const QString& className = QStringLiteral("VorlexSample.Recorder"))
    {
        // recorderFile keeps the sample path so that tests can read its journal and creation count
        // afterwards.
        recorderFile = sample();
        ASSERT_TRUE(RegisterComLibrary(recorderFile, true));
        recorder.ClassName = className;
        recorder.AssemblyFile = recorderFile;
        ASSERT_TRUE(recorder.LoadAssemblyLibrary(recorderFile));
        // ASSERTs in a helper only return from the helper, which is why every caller wraps
        // loadRecorder in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(recorder.HoldsObject());
    }

    QString recorderFile;
    cAssembly recorder;
    testsupport::TestClientFolder client{QString()};
    ui::ScriptedMessages messages;
    // It is declared after messages, so it is destroyed first and never points at a destroyed
    // seam.
    ui::ScopedMessageSeam installed{messages};
};

TEST_F(AssemblyTest, a_registered_class_is_created_by_its_progid_and_called_by_name)
{
    // The mixed-case ProgID still finds the class, so matching by class name ignores case.
    ASSERT_NO_FATAL_FAILURE(loadRecorder(QStringLiteral("vorlexsample.RECORDER")));
    // Exactly one object is created for the assembly; the calls below reuse it.
    EXPECT_EQ(created(recorderFile), 1);

    struct Case {
        const char* method;
        std::vector<Variant> argv;
        const char* journaled;
    };
    // Arguments are journaled with a type tag each, and an empty Variant journals as "empty".
    const Case cases[] = {
        {"Record", args({}), "Recorder.Record()"},
        {"record", args({"甲", qint64(42), Variant()}), "Recorder.record(text:甲|int:42|empty)"},
        {"FIVE", args({"a", "b", "c", "d", qint64(5)}), "Recorder.FIVE(text:a|text:b|text:c|text:d|int:5)"},
        {"Change", args({"kept"}), "Recorder.Change(text:kept)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        std::vector<Variant> argv = c.argv;
        EXPECT_TRUE(recorder.CallProcessByName(QString::fromUtf8(c.method), argv));
        // This is an ASSERT so that constLast() is never reached on an empty journal.
        ASSERT_FALSE(journal(recorderFile).isEmpty());
        EXPECT_EQ(Str(journal(recorderFile).constLast()), c.journaled);
        // What the method did to its argument stays with the add-in.
        EXPECT_EQ(argv, c.argv);
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(AssemblyTest, six_arguments_or_none_at_all_call_nothing_and_show_nothing)
{
    ASSERT_NO_FATAL_FAILURE(loadRecorder());
    // Six values plus slot 0 make seven elements. The call still returns true, yet nothing reaches
    // the add-in, while FIVE above shows that five arguments do get through.
    std::vector<Variant> six = args({"1", "2", "3", "4", "5", "6"});
    EXPECT_TRUE(recorder.CallProcessByName(QStringLiteral("Record"), six));
    std::vector<Variant> noArray;
    // This vector lacks even slot 0, and it is likewise ignored without an error.
    EXPECT_TRUE(recorder.CallProcessByName(QStringLiteral("Record"), noArray));
    EXPECT_EQ(journal(recorderFile), QStringList());
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(AssemblyTest, a_failing_call_is_reported_as_the_coded_run_time_message_and_ends_the_command)
{
    ASSERT_NO_FATAL_FAILURE(loadRecorder());
    // These cover three kinds of failure: a method that does not exist, "Five" called with one
    // argument where the five-argument method expects five, and a method that raises its own
    // error.
    const char* failing[] = {"NoSuchMethod", "Five", "Fail"};
    for (const char* method : failing) {
        SCOPED_TRACE(method);
        // The message count is taken per case, so that each failure is shown to add exactly one
        // box.
        const std::size_t before = messages.messages().size();
        // The coded message "ECM206", shown by its code without the message
        // table a logged-in client has.
        messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QStringLiteral("CM206")});
        std::vector<Variant> argv = args({"x"});
        EXPECT_FALSE(recorder.CallProcessByName(QString::fromUtf8(method), argv));
        // Err.Number is expected back at 0 after the box, so the failed call's error does not
        // linger for later code.
        ASSERT_EQ(messages.messages().size(), before + 1);
        EXPECT_EQ(messages.messages().back().icon, ui::MessageIcon::Error);
        EXPECT_EQ(Err.Number, 0);
    }
    // Only Fail actually ran and journaled before failing; the missing method and the mismatched
    // call never reached the add-in's code.
    EXPECT_EQ(journal(recorderFile), QStringList{QStringLiteral("Recorder.Fail(text:x)")});
}

TEST_F(AssemblyTest, a_call_by_name_tells_a_missing_method_wrong_arguments_and_the_methods_own_error_apart)
{
    const QString file = sample();
    ASSERT_TRUE(RegisterComLibrary(file, true));
    // The object is created directly rather than through cAssembly, so the raw raised error can be
    // inspected without any box.
    const auto object = addin::CreateObjectByProgID(QStringLiteral("VorlexSample.Recorder"));
    ASSERT_TRUE(object);
    struct Case {
        const char* method;
        int arguments;
        int number;
        const char* description;
        const char* source;
    };
    // Missing methods and argument mismatches get the standard numbers and texts with an empty
    // source. ObjectName given a text instead of a handle counts as a wrong argument. Only the
    // method's own failure carries the add-in's number, description and source.
    const Case cases[] = {
        {"Missing", 0, 438, "Object doesn't support this property or method", ""},
        {"Five", 4, 450, "Wrong number of arguments or invalid property assignment", ""},
        {"ObjectName", 1, 450, "Wrong number of arguments or invalid property assignment", ""},
        {"fail", 0, static_cast<int>(0x80040000u) + 513, "样例方法出错", "VorlexSample.Recorder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // All values are built before their addresses are taken, and the vector is never resized
        // afterwards, so the pointers stay valid.
        std::vector<QVariant> values(static_cast<std::size_t>(c.arguments), QVariant(QStringLiteral("text")));
        std::vector<QVariant*> references;
        for (QVariant& value : values)
            references.push_back(&value);
        // RaisedError yields the runtime error thrown inside the lambda, or nothing if the lambda
        // returns normally.
        const auto raised = RaisedError([&] { addin::CallByName(*object, QString::fromUtf8(c.method), references); });
        ASSERT_TRUE(raised);
        EXPECT_EQ(raised->number(), c.number);
        EXPECT_EQ(Str(raised->description()), c.description);
        EXPECT_EQ(Str(raised->source()), c.source);
    }
}

TEST_F(AssemblyTest, an_object_handle_reaches_the_add_in_whole)
{
    ASSERT_NO_FATAL_FAILURE(loadRecorder());
    QObject control;
    control.setObjectName(QStringLiteral("cmdFind"));
    // The address travels as a 64-bit integer through quintptr, so no bits are lost on a 64-bit
    // build.
    const auto handle = static_cast<qint64>(reinterpret_cast<quintptr>(&control));
    // The point of the test: a handle above 32 bits would be cut by a 32-bit integer.
    if (sizeof(void*) == 8) {
        EXPECT_GT(static_cast<quint64>(handle), 0xFFFFFFFFull);
    }
    std::vector<Variant> argv = args({handle});
    EXPECT_TRUE(recorder.CallProcessByName(QStringLiteral("ObjectName"), argv));
    // The add-in turns the handle back into the QObject and journals its objectName, which proves
    // the full pointer arrived.
    EXPECT_EQ(journal(recorderFile), QStringList{QStringLiteral("Recorder.ObjectName=cmdFind")});
}

TEST_F(AssemblyTest, an_object_in_the_running_object_table_is_bound_before_anything_is_created)
{
    const QString file = sample();
    QStringList calls;
    bool alive = false;
    // The host's shared_ptr is the object's only owner until an assembly binds it.
    addin::Host().registerRunningObject(QStringLiteral("VorlexSample.Recorder"),
                                        std::make_shared<RunningObject>(calls, alive));
    {
        cAssembly assembly;
        // The name's case differs from the registration, and the binding still succeeds.
        assembly.ClassName = QStringLiteral("VORLEXSAMPLE.recorder");
        EXPECT_TRUE(assembly.LoadAssemblyLibrary(file));
        ASSERT_TRUE(assembly.HoldsObject());
        std::vector<Variant> argv = args({"a", "b"});
        EXPECT_TRUE(assembly.CallProcessByName(QStringLiteral("Anything"), argv));
        // The count is 2 because slot 0 is not passed on.
        EXPECT_EQ(calls, QStringList{QStringLiteral("Anything/2")});
        // Nothing was registered or created for it.
        EXPECT_EQ(dump(), StoreDump());

        // Revoking removes only the table's reference; the assembly still holds the object, so it
        // stays alive.
        addin::Host().revokeRunningObject(QStringLiteral("vorlexsample.RECORDER"));
        EXPECT_TRUE(alive);
        // Release drops the last reference, which runs RunningObject's destructor and clears
        // alive.
        assembly.Release();
        EXPECT_FALSE(assembly.HoldsObject());
        EXPECT_FALSE(alive);
        // Released: its calls go nowhere, silently.
        EXPECT_TRUE(assembly.CallProcessByName(QStringLiteral("Anything"), argv));
        EXPECT_EQ(calls.size(), 1);
    }
    // And the assembly's end releases what it holds.
    addin::Host().registerRunningObject(QStringLiteral("Held"), std::make_shared<RunningObject>(calls, alive));
    {
        cAssembly assembly;
        assembly.ClassName = QStringLiteral("Held");
        ASSERT_TRUE(assembly.LoadAssemblyLibrary(file));
        // After the revoke the assembly is the only owner left, so leaving the block destroys the
        // object.
        addin::Host().revokeRunningObject(QStringLiteral("Held"));
        EXPECT_TRUE(alive);
    }
    EXPECT_FALSE(alive);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(AssemblyTest, a_class_that_cannot_be_created_but_whose_library_registers_loads_without_an_object)
{
    struct Case {
        const char* what;
        const char* built;
        const char* className;
        bool registeredBefore;
    };
    const Case cases[] = {
        // Registered by the load itself: the class is there only from the next run on.
        {"a library not yet registered", VORLEX_SAMPLE_ADDIN, "VorlexSample.Recorder", false},
        // Registered, but its library creates nothing of the class.
        {"a class its library does not make", VORLEX_GHOST_ADDIN, "VorlexGhost.Ghost", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The built library is copied under a folder named after the class, so that the log line's
        // file path is unique to each case.
        const QString file = place(c.built, QStringLiteral("%1/Library.dll").arg(QString::fromUtf8(c.className)));
        if (c.registeredBefore) {
            ASSERT_TRUE(RegisterComLibrary(file, true));
        }
        // The log is counted beforehand, so only the lines written by this load are examined.
        const qsizetype logged = client.logLines().size();
        cAssembly assembly;
        assembly.ClassName = QString::fromUtf8(c.className);
        EXPECT_TRUE(assembly.LoadAssemblyLibrary(file));
        EXPECT_FALSE(assembly.HoldsObject());
        EXPECT_EQ(CheckTypeLibRegistration(file), 0);
        std::vector<Variant> argv = args({"x"});
        // Without an object, the call returns true and shows nothing.
        EXPECT_TRUE(assembly.CallProcessByName(QStringLiteral("Record"), argv));
        EXPECT_TRUE(messages.messages().empty());
        // One line that names the class and the library file.
        const QStringList lines = client.logLines().mid(logged);
        // Exactly one new log line is expected, and it must contain both the class name and the
        // file path.
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].contains(assembly.ClassName)) << Str(lines[0]);
        EXPECT_TRUE(lines[0].contains(file)) << Str(lines[0]);
    }
}

TEST_F(AssemblyTest, a_class_whose_library_does_not_register_shows_the_box)
{
    // The answer is queued before the load, because the load itself shows the box and consumes
    // that answer.
    messages.queueAnswer(ui::MessageAnswer::Ok);
    cAssembly assembly;
    assembly.ClassName = QStringLiteral("VorlexSample.Recorder");
    // The file does not exist, so registration fails; the load returns false and the box text
    // embeds the class name.
    EXPECT_FALSE(assembly.LoadAssemblyLibrary(dir.filePath(QStringLiteral("missing.dll"))));
    EXPECT_FALSE(assembly.HoldsObject());
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0], (ui::MessageRequest{.code = {},
                                                          .title = QStringLiteral("错误提示"),
                                                          .text = QStringLiteral("装载VorlexSample.Recorder对象失败！"),
                                                          .icon = ui::MessageIcon::Error,
                                                          .buttons = ui::MessageButtons::Ok,
                                                          .defaultButton = ui::MessageAnswer::Ok}));
    // A failed load leaves the store exactly as empty as it was.
    EXPECT_EQ(dump(), StoreDump());
}

TEST_F(AssemblyTest, unregistering_removes_the_registration_of_the_assembly_file)
{
    const QString file = sample();
    ASSERT_TRUE(RegisterComLibrary(file, true));
    cAssembly assembly;
    assembly.AssemblyFile = file;
    EXPECT_TRUE(assembly.UnRegisteLibrary());
    // After unregistering, only these two entries remain in the dump.
    EXPECT_EQ(dump(), (StoreDump{"CLSID|", "TypeLib|"}));
    // Nothing left to remove: false, and nothing shown.
    EXPECT_FALSE(assembly.UnRegisteLibrary());
    EXPECT_TRUE(messages.messages().empty());
}

class ProgramAssemblyTest : public AssemblyTest {
protected:
    void SetUp() override
    {
        AssemblyTest::SetUp();
        // The previous handler is kept so TearDown can restore it. Each request is recorded, and
        // the handler answers with startSucceeds.
        previousDesktop = ui::SetDesktopHandler([this](const ui::DesktopRequest& request) {
            started.push_back(request);
            return startSucceeds;
        });
    }
    void TearDown() override
    {
        // The desktop handler is restored before the base teardown, so no later code sees this
        // fixture's lambda.
        ui::SetDesktopHandler(previousDesktop);
        AssemblyTest::TearDown();
    }

    // stub creates any missing parent folders and writes a one-line shell header, so the program
    // path exists; the QFile closes when it goes out of scope at return.
    QString stub(const QString& relative) const
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        return path;
    }

    std::vector<ui::DesktopRequest> started;
    bool startSucceeds = true;
    ui::DesktopHandler previousDesktop;
};

TEST_F(ProgramAssemblyTest, the_command_line_holds_the_program_then_the_arguments_separated_by_commas)
{
    // The folder name holds a blank and non-ASCII text, which exercises quoting in the command
    // line.
    const QString program = stub(QStringLiteral("外部 程序/stub"));
    struct Case {
        const char* what;
        std::vector<Variant> argv;
        std::string commandLine;  // after the program
        QStringList arguments;
    };
    // CommandLine joins arguments with ", " after the program. In the separate argument list, each
    // argument but the last keeps its comma: args({"a","b","c"}) gives " a, b, c" and
    // {"a,","b,","c"}. An empty Variant becomes a bare "," argument, and a trailing empty one is
    // dropped. Blanks, quotes and empty texts are quoted only in the command line, never in the
    // arguments.
    const Case cases[] = {
        {"no argument", args({}), "", {}},
        {"one", args({"甲"}), " 甲", {"甲"}},
        {"three", args({"a", "b", "c"}), " a, b, c", {"a,", "b,", "c"}},
        {"a number", args({qint64(140737488355328)}), " 140737488355328", {"140737488355328"}},
        {"an empty argument", args({"a", Variant(), "c"}), " a, , c", {"a,", ",", "c"}},
        {"a last empty argument", args({"a", Variant()}), " a, ", {"a,"}},
        {"a text with a blank and quotes", args({"x y", "\"q r\""}), " \"x y\", \"\\\"q r\\\"\"", {"x y,", "\"q r\""}},
        {"an empty text", args({"", "b", ""}), " \"\", b, \"\"", {",", "b,", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        started.clear();
        cAssembly assembly;
        assembly.ProgName = program;
        // The command line text is only the display form; RunExecute passes the program and its
        // arguments separately.
        EXPECT_EQ(Str(assembly.CommandLine(c.argv)), Str(program) + c.commandLine);
        assembly.RunExecute(c.argv);
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].kind, ui::DesktopRequest::Kind::StartProgram);
        EXPECT_EQ(Str(started[0].target), Str(program));
        EXPECT_EQ(started[0].arguments, c.arguments);
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(ProgramAssemblyTest, each_text_argument_reaches_the_program_whole_whatever_it_holds)
{
    const QString program = stub(QStringLiteral("stub"));
    const QStringList& values = HostileArguments();
    // Each value alone, then every value after every other: the comma that
    // ends a value on the command line stays joined to it.
    for (const QString& value : values) {
        for (const QString& next : values) {
            SCOPED_TRACE(Str(value) + " | " + Str(next));
            started.clear();
            cAssembly assembly;
            assembly.ProgName = program;
            // With 7 in the middle, the expected list is {value + ",", "7,", next}, so no
            // separator ever splits or merges the hostile values.
            assembly.RunExecute(args({value, qint64(7), next}));
            ASSERT_EQ(started.size(), 1u);
            EXPECT_EQ(started[0].arguments, (QStringList{value + u',', QStringLiteral("7,"), next}));
        }
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(ProgramAssemblyTest, a_bare_program_name_is_looked_for_on_the_search_path)
{
    // A bare program name is resolved on PATH, and the recorded target is that resolved full path.
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sh"));
    ASSERT_FALSE(shell.isEmpty());
    cAssembly assembly;
    assembly.ProgName = QStringLiteral("sh");
    assembly.RunExecute(args({"-c"}));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(Str(started[0].target), Str(shell));
    EXPECT_EQ(started[0].arguments, QStringList{QStringLiteral("-c")});
}

TEST_F(ProgramAssemblyTest, a_missing_program_raises_error_53_to_the_caller_without_its_arguments)
{
    // The three cases are a path in a missing folder, a bare name found nowhere on PATH, and an
    // empty name.
    const QString missing[] = {dir.filePath(QStringLiteral("missing/stub")), QStringLiteral("no-such-program-here"),
                               QString()};
    for (const QString& program : missing) {
        SCOPED_TRACE(Str(program));
        cAssembly assembly;
        assembly.ProgName = program;
        const auto raised = RaisedError([&] { assembly.RunExecute(args({"secret-password"})); });
        ASSERT_TRUE(raised);
        EXPECT_EQ(raised->number(), vbErr::FileNotFound);
        // The error description must not echo the argument text passed to the program.
        EXPECT_FALSE(raised->description().contains(QStringLiteral("secret")));
    }
    // A missing program never reaches the desktop handler and never shows a box; the error goes to
    // the caller instead.
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(ProgramAssemblyTest, a_program_that_does_not_start_shows_the_box)
{
    // The handler reports failure, so the start is attempted once and then an error box with the
    // fixed text follows.
    startSucceeds = false;
    messages.queueAnswer(ui::MessageAnswer::Ok);
    cAssembly assembly;
    assembly.ProgName = stub(QStringLiteral("stub"));
    assembly.RunExecute(args({"a"}));
    EXPECT_EQ(started.size(), 1u);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0], (ui::MessageRequest{.code = {},
                                                          .title = QStringLiteral("错误提示"),
                                                          .text = QStringLiteral("外部调用执行失败！"),
                                                          .icon = ui::MessageIcon::Error,
                                                          .buttons = ui::MessageButtons::Ok,
                                                          .defaultButton = ui::MessageAnswer::Ok}));
}

}  // namespace
