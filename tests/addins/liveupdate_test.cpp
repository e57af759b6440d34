/*
 * Tests the live-update add-in hook. The fixture points the client folder at a temporary
 * directory, sets a worker number and password, and clears the stored program setting. It also
 * swaps in a desktop handler that records every start request and reports success only for files
 * that exist. Each test calls RunLiveUpdate and checks which program was started, with which
 * arguments, whether the scripted question box and file dialog appeared, and what path ended up in
 * the settings. TearDown restores the globals and the previous handler, and fails the test if the
 * scripted messages report any problem.
 */
#include "addins/liveupdate.h"
#include "core/appinfo.h"
#include "core/config.h"
#include "platform/runtime/settings.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/desktop.h"
#include "platform/ui/scriptedmessages.h"
#include "shell/addinhooks.h"
#include "tests/support/str.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::Str;

// The exact question text; answerQuestion matches queued answers against it, so the add-in's
// wording and this string must agree for an answer to be consumed.
const QString kQuestion = QStringLiteral("没有找到默认的智能升级程序，是否选择新的升级程序文件？");

// A client folder, a logged-in worker and a desktop that records what it was
// asked to start (and starts only what exists, as the real one would).
class LiveUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The three globals are saved before being overwritten so TearDown can restore them; the
        // trailing slash lets the default program path come out as dir.filePath("LiveUpdate"),
        // which the missing-program test expects.
        savedProgramFolder = gstrPaths[0];
        savedWorker = gstrWorkerNo;
        savedPassword = gstrWorkerPwd;
        gstrPaths[0] = dir.path() + u'/';
        gstrWorkerNo = QStringLiteral("0001");
        gstrWorkerPwd = QStringLiteral("pw1234");
        // Clears any choice stored by an earlier test or run; otherwise a saved path would skip
        // the question.
        rt::DeleteSetting(App::Title(), QStringLiteral("Settings"), QStringLiteral("UpdateExcute"));
        // Every request is recorded, even one that fails; returning whether the target is a file
        // makes a start of a missing default program count as failed.
        previousDesktop = ui::SetDesktopHandler([this](const ui::DesktopRequest& request) {
            started.push_back(request);
            return QFileInfo(request.target).isFile();
        });
        RegisterAddins();
    }
    void TearDown() override
    {
        ui::SetDesktopHandler(previousDesktop);
        gstrPaths[0] = savedProgramFolder;
        gstrWorkerNo = savedWorker;
        gstrWorkerPwd = savedPassword;
        // Unconsumed answers or unexpected boxes appear as problem lines; joining them puts all of
        // them in one failure message.
        EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
    }

    // Creates a small shell script at the relative path under dir, making missing folders first,
    // and returns its absolute path.
    QString makeProgram(const QString& relative) const
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        // Only owner bits are set, so the script is readable, writable and executable by its owner
        // alone.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    void answerQuestion(ui::MessageAnswer answer) { messages.queueAnswer(answer, {.text = kQuestion}); }

    // The open dialog: checks what it shows, then chooses the file or cancels.
    void answerDialog(const QString& chosen)
    {
        // Runs when a modal dialog carrying the open-file dialog's object name appears. It checks
        // the title, the starting folder (the client folder) and the single filter, then accepts
        // with the given file, or rejects when chosen is empty.
        messages.queueModal(
            [this, chosen](QDialog& dialog) {
                auto& files = dynamic_cast<QFileDialog&>(dialog);
                EXPECT_EQ(Str(files.windowTitle()), "选择升级执行程序");
                EXPECT_EQ(Str(files.directory().absolutePath()), Str(dir.path()));
                EXPECT_EQ(files.nameFilters(), QStringList{QStringLiteral("执行程序(*.exe) (*)")});
                if (chosen.isEmpty()) {
                    dialog.reject();
                } else {
                    files.selectFile(chosen);
                    dialog.accept();
                }
            },
            QLatin1String(ui::OpenFileDialog::kObjectName));
    }

    QString stored() const
    {
        return rt::GetSetting(App::Title(), QStringLiteral("Settings"), QStringLiteral("UpdateExcute"),
                              QStringLiteral("<none>"));
    }

    QString edition() const
    {
        // The expected third argument: major, minor, and the revision zero-padded to four digits.
        // For example, version 5.2 revision 37 gives "editions=zi4:5.2.0037".
        return QStringLiteral("editions=zi4:%1.%2.%3").arg(App::Major).arg(App::Minor).arg(App::Revision, 4, 10, QLatin1Char('0'));
    }

    QTemporaryDir dir;
    ui::ScriptedMessages messages;
    ui::ScopedMessageSeam installed{messages};
    std::vector<ui::DesktopRequest> started;
    ui::DesktopHandler previousDesktop;
    QString savedProgramFolder, savedWorker, savedPassword;
};

TEST_F(LiveUpdateTest, the_default_program_in_the_client_folder_starts_without_a_question)
{
    const QString program = makeProgram(QStringLiteral("LiveUpdate"));
    ASSERT_TRUE(AddinHooks().RunLiveUpdate);
    AddinHooks().RunLiveUpdate(QStringLiteral("zi4"), nullptr);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].kind, ui::DesktopRequest::Kind::StartProgram);
    EXPECT_EQ(Str(started[0].target), Str(program));
    EXPECT_EQ(started[0].arguments, (QStringList{QStringLiteral("0001"), QStringLiteral("pw1234"), edition()}));
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(Str(stored()), "<none>");
}

TEST_F(LiveUpdateTest, the_worker_and_password_reach_the_program_as_typed)
{
    makeProgram(QStringLiteral("LiveUpdate"));
    const QString worker = QStringLiteral("00 1");
    // Blanks, quotes, backslashes, an empty string and non-ASCII text must each arrive as one
    // unchanged list entry, so no quoting or splitting happens on the way to the desktop request.
    for (const QString& password : {QStringLiteral("p w\"d --evil \"x"), QStringLiteral("a\\\" b\\"),
                                    QString(), QStringLiteral("密 码")}) {
        started.clear();
        gstrWorkerNo = worker;
        gstrWorkerPwd = password;
        RunLiveUpdate(QStringLiteral("zi4"), nullptr);
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].arguments, (QStringList{worker, password, edition()})) << Str(password);
    }
}

TEST_F(LiveUpdateTest, writes_the_revision_with_four_digits)
{
    // The build's own version, whatever it is, and the format on its own.
    EXPECT_EQ(Str(QStringLiteral("%1").arg(7, 4, 10, QLatin1Char('0'))), "0007");
    makeProgram(QStringLiteral("LiveUpdate"));
    RunLiveUpdate(QStringLiteral("zi4"), nullptr);
    ASSERT_EQ(started.size(), 1u);
    const QString last = started[0].arguments.value(2);
    EXPECT_TRUE(last.startsWith(QStringLiteral("editions=zi4:%1.%2.").arg(App::Major).arg(App::Minor))) << Str(last);
    // The text after the last dot is the revision, and it must be exactly four characters whatever
    // the build's revision is.
    EXPECT_EQ(last.section(u'.', -1).size(), 4) << Str(last);
}

TEST_F(LiveUpdateTest, a_missing_program_asks_and_the_answer_decides)
{
    struct Case {
        const char* what;
        ui::MessageAnswer answer;
        bool dialogShown;
        bool chooses;
        bool startAttempted;
    };
    // No and Cancel still produce a start request for the absent default program (recorded, then
    // reported failed); only a cancelled dialog produces no request at all.
    const Case cases[] = {
        {"Yes, a file chosen", ui::MessageAnswer::Yes, true, true, true},
        {"Yes, the dialog cancelled", ui::MessageAnswer::Yes, true, false, false},
        {"No", ui::MessageAnswer::No, false, false, true},
        {"Cancel", ui::MessageAnswer::Cancel, false, false, true},
    };
    // A folder with a blank and a non-ASCII file name check that the chosen path is stored and
    // started unchanged.
    const QString chosen = makeProgram(QStringLiteral("my tools/升级 程序"));
    for (const Case& c : cases) {
        // Reset per case, so the path stored by the "file chosen" case does not suppress the
        // question in the cases after it.
        rt::DeleteSetting(App::Title(), QStringLiteral("Settings"), QStringLiteral("UpdateExcute"));
        started.clear();
        // Counted before the run, so each case proves it added exactly one box.
        const size_t boxes = messages.messages().size();
        answerQuestion(c.answer);
        if (c.dialogShown)
            answerDialog(c.chooses ? chosen : QString());
        RunLiveUpdate(QStringLiteral("zi4"), nullptr);
        ASSERT_EQ(messages.messages().size(), boxes + 1) << c.what;
        const ui::MessageRequest& box = messages.messages().back();
        EXPECT_EQ(Str(box.title), "提示") << c.what;
        EXPECT_EQ(box.buttons, ui::MessageButtons::YesNoCancel) << c.what;
        EXPECT_EQ(box.icon, ui::MessageIcon::Question) << c.what;
        // Zero steps left shows the dialog step was queued and consumed only in the cases that
        // expect the dialog.
        EXPECT_EQ(messages.stepsLeft(), 0u) << c.what;
        ASSERT_EQ(started.size(), c.startAttempted ? 1u : 0u) << c.what;
        if (c.chooses) {
            EXPECT_EQ(Str(stored()), Str(chosen)) << c.what;
            // The path with its blank stays one word of the command line.
            EXPECT_EQ(Str(started[0].target), Str(chosen)) << c.what;
            EXPECT_EQ(started[0].arguments, (QStringList{QStringLiteral("0001"), QStringLiteral("pw1234"), edition()}));
        } else {
            EXPECT_EQ(Str(stored()), "<none>") << c.what;
        }
        if (c.startAttempted && !c.chooses) {
            EXPECT_EQ(Str(started[0].target), Str(dir.filePath(QStringLiteral("LiveUpdate")))) << c.what;
        }
    }
}

TEST_F(LiveUpdateTest, a_program_chosen_once_starts_later_without_asking)
{
    const QString chosen = makeProgram(QStringLiteral("bin/vorlex-liveupdate"));
    answerQuestion(ui::MessageAnswer::Yes);
    answerDialog(chosen);
    // The first run asks, stores the chosen path and starts it; the next two runs find the stored
    // file and start it with no box.
    RunLiveUpdate(QStringLiteral("zi4"), nullptr);
    ASSERT_EQ(started.size(), 1u);
    for (int run = 0; run < 2; ++run)
        RunLiveUpdate(QStringLiteral("zi4"), nullptr);
    EXPECT_EQ(messages.messages().size(), 1u);
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(Str(started[2].target), Str(chosen));
    // Gone again: the question comes back.
    QFile::remove(chosen);
    answerQuestion(ui::MessageAnswer::No);
    // The stored file is gone, so the question appears a second time. Answering No leads to a
    // fourth request, aimed at the default path.
    RunLiveUpdate(QStringLiteral("zi4"), nullptr);
    EXPECT_EQ(messages.messages().size(), 2u);
    EXPECT_EQ(started.size(), 4u);
}

}  // namespace
