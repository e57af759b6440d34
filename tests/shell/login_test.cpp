/*
 * These tests drive the circulation login window through its modes against a database built by the
 * login library, and check what a login leaves behind. Clicks and keys go through QTest, and each
 * message box or modal dialog the window raises takes the next answer queued on the fixture's
 * messages script. After each action the tests check the session globals, whether a visible main
 * window exists, and the exit codes that the replaced exit handler records. LoginFixture reads the
 * client folder, connects and loads base data before any window opens. ReLogin first logs worker
 * 0001 in, then reopens the window modally over the main window.
 */
#include "shell/frmCircLogo.h"

#include "core/appinfo.h"
#include "core/codetables.h"
#include "core/config.h"
#include "core/exitservice.h"
#include "core/libdb.h"
#include "core/oplog.h"
#include "core/pages.h"
#include "core/startupreaders.h"
#include "core/workerpassword.h"
#include "db/clientfolder.h"
#include "db/demolibrary.h"
#include "marc/marcpara.h"
#include "platform/db/rowset.h"
#include "platform/runtime/settings.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/desktop.h"
#include "platform/ui/scriptedmessages.h"
#include "platform/ui/screen.h"
#include "shell/frmMain.h"
#include "shell/mainsettings.h"
#include "tests/support/desktopopener.h"
#include "tests/support/fixtures.h"
#include "tests/support/hostiletext.h"
#include "tests/shell/loginlibrary.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"
#include "tests/support/windowtest.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

using ui::MessageAnswer;

using testsupport::Str;

// Stand-ins for the viewers a later subsystem builds, opened from the about box by name.
class AgreementViewer : public QDialog, public pages::CommonViewer {
    Q_OBJECT
    Q_INTERFACES(pages::CommonViewer)

public:
    using QDialog::QDialog;
    // Records the call and its path so the about box test can check that the agreement was loaded
    // with an empty path rather than a file.
    void subLoadViewFile(const QString& path) override
    {
        loaded = true;
        loadedFile = path;
    }
    // Stays false if the about box never asked this viewer to load anything.
    bool loaded = false;
    QString loadedFile;
};

// Keeps the signature and load path the about box hands over, so the release-notes case can
// compare them; it loads nothing itself.
class ReleaseNotesViewer : public QDialog, public pages::UpdateViewer {
    Q_OBJECT
    Q_INTERFACES(pages::UpdateViewer)

public:
    using QDialog::QDialog;
    void SetUpdateSource(const QString& signature, const QString& loadPath) override
    {
        m_Signature = signature;
        m_LoadPath = loadPath;
    }
    QString m_Signature;
    QString m_LoadPath;
};

// The loaders registered for the login run once per process registration;
// these count and look at what was loaded before them.
int loginLoaderRuns = 0;
// Set by the registered loader to whether the first reader caption was already filled when it ran;
// the admitted-login test uses it to check the loaders run after the captions load.
bool captionsWhenLoaderRan = false;

// Registers the two viewer factories and the login loader on the first call only. SetUp calls this
// before every test, and the static flag keeps later calls from registering again, so each login
// moves loginLoaderRuns by exactly one.
void registerOnce()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // The names are the form names the about box opens its viewers by, as the queueModal calls in
    // the about box tests show.
    ui::RegisterFormFactory("frmCommonView", [](QWidget* owner) { return new AgreementViewer(owner); });
    ui::RegisterFormFactory("frmLastUpdating", [](QWidget* owner) { return new ReleaseNotesViewer(owner); });
    RegisterLoginLoader([] {
        ++loginLoaderRuns;
        captionsWhenLoaderRan = !gstrRedrCaption[0].isEmpty();
    });
}

// The main window the login opened, if it is open.
frmMain* MainWindow()
{
    // Only a visible frmMain counts, so a main window that was hidden but not yet deleted still
    // gives nullptr.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<frmMain*>(window); main && main->isVisible())
            return main;
    }
    return nullptr;
}

// Destroys the loaded forms, deletes any frmMain whether shown or not, then runs the deferred
// deletes, so the next case or test starts with no window at all.
void CloseEverything()
{
    testsupport::DestroyLoadedForms();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<frmMain*>(window))
            delete window;
    }
    testsupport::DeleteLaterNow();
}

// The login library (loginlibrary.h) and a machine READROOM registered for
// 0001 in a reading room (no consignment desk). The client is connected and has its messages and parameters, as
// the start-up leaves it before the login.
class LoginFixture : public testsupport::WindowTest {
protected:
    // The order matters: the database is filled and the client folder written before
    // LIB_ReadIniFile reads that folder, and LIB_DB_Connect uses the DSN written there.
    // LIB_LoadBaseData needs that connection.
    void SetUp() override
    {
        registerOnce();
        shelltest::BuildLoginLibrary(database);
        {
            // The builder's session lives only inside this block, so it is released before the
            // client opens its own connection.
            auto session = database.connect();
            demo::FixtureBuilder library(*session, QDate(2026, 12, 1));
            library.AddWorkstation("READROOM", "A02");
            // Registers 0001 at READROOM, which the cases use to reach the reading-room refusal
            // ILT003.
            library.AdmitAt("0001", {"READROOM"});
        }
        demo::WriteDemoClientFolder(folder.path(), {database.dsn(), database.user(), database.password()});
        ASSERT_EQ(LIB_ReadIniFile(), 0);
        ASSERT_EQ(LIB_DB_Connect(), 0) << Str(LastError.gstrErrDesc);
        ASSERT_EQ(LIB_LoadBaseData(), 0);
        // Exit requests are recorded instead of ending the process, so "the program ends" is
        // checked as one entry in exits.
        core::SetExitHandler([this](int code) { exits.push_back(code); });
        // Every desktop request is recorded and reported as handled, so the web link opens nothing
        // real. The previous handler is kept for TearDown to put back.
        previousDesktop = ui::SetDesktopHandler([this](const ui::DesktopRequest& request) {
            desktop.push_back(request);
            return true;
        });
    }

    // Windows are closed before the globals are reset, and the base class TearDown runs last. The
    // cleared globals are the ones a successful login fills.
    void TearDown() override
    {
        CloseEverything();
        ui::SetDesktopHandler(previousDesktop);
        gblnDlgOk = false;
        gstrWorkerEmail.clear();
        gstrWorkerTel.clear();
        gvarWorkerLocations = SelectResult();
        gvarLocationList = SelectResult();
        for (QString& caption : gstrRedrCaption)
            caption.clear();
        WindowTest::TearDown();
    }

    // The window in login mode, as the start-up leaves it.
    QPointer<frmCircLogo> openLogin()
    {
        // Clears the captions so captionsWhenLoaderRan shows captions loaded by this login, not
        // ones left by an earlier case.
        for (QString& caption : gstrRedrCaption)
            caption.clear();
        auto* window = new frmCircLogo;
        // Puts the window in the login mode string; Mode() returns this same string afterwards.
        window->subSetMode("登录");
        window->show();
        return window;
    }

    // Unlike openLogin, this leaves the reader captions as they are.
    QPointer<frmCircLogo> openAbout()
    {
        auto* window = new frmCircLogo;
        window->subSetMode("关于");
        window->show();
        return window;
    }

    // Writes both fields directly with no key events, so no Enter or key handling runs. The
    // caller's click or key then starts the login.
    static void typeLogin(frmCircLogo& window, const QString& worker, const QString& password)
    {
        window.cboUser->setEditText(worker);
        window.txtPwd->setText(password);
    }

    // The worker clicks another window.
    static void deactivate(QWidget& window)
    {
        // Sent synchronously, so the window has handled the deactivation when this returns; the
        // about box closes on it while no viewer is open.
        QEvent deactivated(QEvent::WindowDeactivate);
        QApplication::sendEvent(&window, &deactivated);
    }

    QString storedPassword(const QString& worker)
    {
        // Reads the stored password column through a fresh connection of its own; value(0, 0) is
        // the first column of the first row.
        return database.connect()
            ->Query(QStringLiteral("SELECT password FROM lib_worker WHERE wkr_no = '%1'").arg(worker))
            .value(0, 0)
            .toText();
    }

    bool storedPasswordMatches(const QString& worker, const QString& password)
    {
        // Compares through LIB_WorkerPasswordMatches, so the tests need not know the stored
        // format.
        return LIB_WorkerPasswordMatches(password, storedPassword(worker));
    }

    // Sets the machine name to TESTBOX for the fixture. Cases that need another machine override
    // it with qputenv before opening the window.
    testsupport::ScopedEnvironment computerName{"VORLEX_COMPUTER_NAME", QStringLiteral("TESTBOX")};
    testsupport::TestDatabase database;
    testsupport::TestClientFolder folder{QString()};
    // One entry per exit request; an empty vector means the program was not ended.
    std::vector<int> exits;
    std::vector<ui::DesktopRequest> desktop;
    ui::DesktopHandler previousDesktop;
};

// The worker checks one after another, each refusing at its own step.
TEST_F(LoginFixture, each_refused_login_shows_its_message_and_lets_nobody_in)
{
    // The codes are the message codes expected in order, each answered Ok; stepsLeft() of 0
    // afterwards shows every one of them was shown. Only the READROOM case asks the exit handler
    // to end the program.
    struct Case {
        const char* computer;
        const char* worker;
        const char* password;
        std::vector<const char*> codes;
        // An empty string skips the focus check for that case.
        const char* focus;  // the control the worker is sent back to; "" none
        bool programEnds;
    } const cases[] = {
        {"TESTBOX", "9999", "1234", {"ECM500"}, "cboUser", false},
        {"TESTBOX", "0003", "3456", {"ECM501"}, "cboUser", false},
        {"TESTBOX", "0001", "4321", {"ECM502"}, "txtPwd", false},
        {"TESTBOX", "0001", "", {"ECM502"}, "txtPwd", false},
        {"ELSEWHERE", "0001", "1234", {"ECM503"}, "cboUser", false},
        {"TESTBOX", "0004", "4567", {"ECM504"}, "", false},
        // Registered for the worker, but in a reading room, not at a consignment desk.
        {"READROOM", "0001", "1234", {"ILT003"}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.computer) + " " + c.worker + "/" + c.password);
        // Set before the window opens, so this login sees the case's machine name.
        qputenv("VORLEX_COMPUTER_NAME", c.computer);
        QPointer<frmCircLogo> window = openLogin();
        for (const char* code : c.codes)
            messages.queueAnswer(MessageAnswer::Ok, {.code = QString::fromLatin1(code)});
        typeLogin(*window, QString::fromLatin1(c.worker), QString::fromLatin1(c.password));
        QTest::mouseClick(window->cmdLogin, Qt::LeftButton);

        EXPECT_EQ(messages.stepsLeft(), 0u);
        // The window survives even when the program "ends", since the exit handler only records
        // the code.
        ASSERT_TRUE(window && !window->IsUnloaded()) << "the window stays for another attempt";
        EXPECT_EQ(exits.size(), c.programEnds ? 1u : 0u);
        EXPECT_EQ(Str(window->Mode()), "登录");
        // The status text and mouse pointer are checked only when the program does not end.
        if (!c.programEnds) {
            EXPECT_EQ(Str(window->lblStatus->text()), "用户登录");
            EXPECT_EQ(window->MousePointer(), vbDefault);
        }
        // A non-empty focus name has a non-zero first character.
        if (*c.focus) {
            EXPECT_EQ(Str(window->focusWidget() ? window->focusWidget()->objectName() : QString()), c.focus);
        }
        EXPECT_FALSE(gblnDlgOk);
        // SetUp logs nobody in and every case here is refused, so the session globals must still
        // be empty.
        EXPECT_EQ(Str(gstrWorkerNo), "") << "no value of the refused worker reaches the session";
        EXPECT_EQ(Str(gstrWorkerPwd), "");
        EXPECT_EQ(Str(gstrLocation), "");
        EXPECT_EQ(Str(gstrComputerName), "");
        EXPECT_TRUE(gvarRights.IsEmpty());
        EXPECT_TRUE(gvarWorkerLocations.IsEmpty());
        EXPECT_EQ(MainWindow(), nullptr);
        // Clears the recorded exits and destroys the forms so the next case counts from zero with
        // a new window.
        exits.clear();
        testsupport::DestroyLoadedForms();
    }
}

// A worker number no stored number can hold (a NUL, half of a surrogate
// pair) is an unknown worker, as any number not stored.
TEST_F(LoginFixture, a_worker_number_no_stored_number_can_hold_is_an_unknown_worker)
{
    qputenv("VORLEX_COMPUTER_NAME", "TESTBOX");
    for (const testsupport::HostileText& hostile : testsupport::HostileTexts()) {
        // Texts whose refusedWith is 0 are skipped; only the others are typed as worker numbers.
        if (hostile.refusedWith == 0)
            continue;
        SCOPED_TRACE(hostile.label);
        QPointer<frmCircLogo> window = openLogin();
        // Each such text is answered with ECM500, the same code as the unknown worker 9999 in the
        // test above.
        messages.queueAnswer(MessageAnswer::Ok, {.code = "ECM500"});
        typeLogin(*window, hostile.text, QStringLiteral("1234"));
        QTest::mouseClick(window->cmdLogin, Qt::LeftButton);

        EXPECT_EQ(messages.stepsLeft(), 0u);
        ASSERT_TRUE(window && !window->IsUnloaded()) << "the window stays for another attempt";
        EXPECT_EQ(Str(window->focusWidget() ? window->focusWidget()->objectName() : QString()), "cboUser");
        EXPECT_TRUE(exits.empty());
        EXPECT_EQ(MainWindow(), nullptr);
        testsupport::DestroyLoadedForms();
    }
}

TEST_F(LoginFixture, a_failed_workstation_query_is_reported_and_the_login_can_be_tried_again)
{
    // Without location_sort the workstation query fails, so ECM012 is shown and then ILT003.
    database.run({"DROP TABLE location_sort"});
    QPointer<frmCircLogo> window = openLogin();
    messages.queueAnswer(MessageAnswer::Ok, {.code = "ECM012"});
    messages.queueAnswer(MessageAnswer::Ok, {.code = "ILT003"});
    typeLogin(*window, "0001", "1234");
    QTest::mouseClick(window->cmdLogin, Qt::LeftButton);

    ASSERT_TRUE(window && !window->IsUnloaded());
    EXPECT_TRUE(exits.empty());
    EXPECT_EQ(Str(window->lblStatus->text()), "用户登录");
    EXPECT_EQ(window->MousePointer(), vbDefault);
    EXPECT_EQ(Str(gstrWorkerNo), "");
    EXPECT_EQ(MainWindow(), nullptr);
    // Not busy any more: the next attempt runs at once.
    messages.queueAnswer(MessageAnswer::Ok, {.code = "ECM502"});
    typeLogin(*window, "0001", "bad");
    QTest::mouseClick(window->cmdLogin, Qt::LeftButton);
    EXPECT_EQ(messages.stepsLeft(), 0u);
}

TEST_F(LoginFixture, an_admitted_worker_becomes_the_session_and_the_main_window_takes_over)
{
    // workerNo is the number the session stores for what was typed: " ab12  " becomes "AB12" once
    // blanks are trimmed and letters are upper-cased. rights and locations are the row counts
    // expected in gvarRights and gvarWorkerLocations.
    struct Case {
        const char* computer;
        const char* worker;  // as typed
        const char* password;
        const char* workerNo;
        const char* location;
        bool code2;
        const char* email;
        qsizetype rights;
        qsizetype locations;
    } const cases[] = {
        {"TESTBOX", "0001", "1234", "0001", "A01", true, "0001@library.example.edu.cn", 28, 4},
        // Typed in lower case with blanks around it; the password in another case.
        {"testbox", " ab12  ", "SE/CR/ET", "AB12", "A01", false, "", 1, 0},
        // ROOT passes every right and workstation check, also on a machine nobody registered.
        {"ELSEWHERE", "root", "ROOT", "ROOT", "", false, "root@library.example.edu.cn", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.worker) + "/" + c.password);
        qputenv("VORLEX_COMPUTER_NAME", c.computer);
        // Taken before the click, so the check below asks for exactly one more loader run.
        const int loaderRunsBefore = loginLoaderRuns;
        // Emptied first, so four rows afterwards can only come from this login.
        gvarLocationList = SelectResult();
        QPointer<frmCircLogo> window = openLogin();
        typeLogin(*window, QString::fromLatin1(c.worker), QString::fromLatin1(c.password));
        QTest::mouseClick(window->cmdLogin, Qt::LeftButton);

        EXPECT_TRUE(exits.empty());
        // A QPointer turns null once the window is deleted, so either state counts as closed.
        EXPECT_TRUE(!window || window->IsUnloaded()) << "the login window closes";
        const frmMain* main = MainWindow();
        ASSERT_NE(main, nullptr) << "the main window is open";
        EXPECT_TRUE(gblnDlgOk);
        EXPECT_EQ(Str(gstrWorkerNo), c.workerNo);
        EXPECT_EQ(Str(gstrWorkerPwd), c.password) << "what was typed, for the peers that ask for it";
        // The machine name is kept as given: "testbox" stays lower case.
        EXPECT_EQ(Str(gstrComputerName), c.computer);
        EXPECT_EQ(Str(gstrLocation), c.location);
        EXPECT_EQ(gblnWorkerCode2, c.code2);
        EXPECT_EQ(Str(gstrWorkerEmail), c.email);
        EXPECT_EQ(gvarRights.RowCount(), c.rights);
        EXPECT_EQ(gvarWorkerLocations.RowCount(), c.locations);
        // The start-up data of the login: code tables, the consignment
        // desks, MARC parameters, captions, then the later subsystems' loaders.
        EXPECT_GT(gvarLocation.RowCount(), 0);
        EXPECT_EQ(gvarLocationList.RowCount(), 4);
        EXPECT_GT(gintMarcParaRows, 0);
        EXPECT_EQ(loginLoaderRuns, loaderRunsBefore + 1);
        EXPECT_TRUE(captionsWhenLoaderRan) << "the registered loaders run after the reader captions";
        EXPECT_EQ(Screen.MousePointer(), vbDefault);
        // Closed between cases so MainWindow() finds the window of the next login, not this one.
        CloseEverything();
    }
}

TEST_F(LoginFixture, enter_moves_from_the_worker_number_to_the_password_and_then_logs_in)
{
    QPointer<frmCircLogo> window = openLogin();
    window->cboUser->setFocus();
    // Typing "00012" leaves "0001", because the fifth character is refused; Backspace and 2 then
    // give "0002".
    QTest::keyClicks(window->cboUser, "00012");
    EXPECT_EQ(Str(window->cboUser->currentText()), "0001") << "worker numbers have at most four characters";
    QTest::keyClick(window->cboUser, Qt::Key_Backspace);
    QTest::keyClick(window->cboUser, Qt::Key_2);
    EXPECT_EQ(Str(window->cboUser->currentText()), "0002");
    window->cboUser->lineEdit()->selectAll();
    QTest::keyClicks(window->cboUser, "0001");
    EXPECT_EQ(Str(window->cboUser->currentText()), "0001") << "typing over a selection is allowed";
    // Return in the worker box moves the focus to the password box. Return there presses cmdLogin,
    // the default button.
    QTest::keyClick(window->cboUser, Qt::Key_Return);
    EXPECT_EQ(window->focusWidget(), window->txtPwd);
    QTest::keyClicks(window->txtPwd, "1234");
    EXPECT_TRUE(window->cmdLogin->isDefault());
    QTest::keyClick(window->txtPwd, Qt::Key_Return);
    EXPECT_NE(MainWindow(), nullptr);
    EXPECT_EQ(Str(gstrWorkerNo), "0001");
}

TEST_F(LoginFixture, the_exit_link_asks_and_ends_the_program_only_on_ok)
{
    QPointer<frmCircLogo> window = openLogin();
    // Cancel on QCM501 keeps the window and records no exit; Ok unloads the window and records
    // exactly one exit.
    messages.queueAnswer(MessageAnswer::Cancel, {.code = "QCM501"});
    QTest::mouseClick(window->lblExit, Qt::LeftButton);
    ASSERT_TRUE(window && !window->IsUnloaded());
    EXPECT_TRUE(exits.empty());

    messages.queueAnswer(MessageAnswer::Ok, {.code = "QCM501"});
    QTest::mouseClick(window->lblExit, Qt::LeftButton);
    EXPECT_TRUE(!window || window->IsUnloaded());
    EXPECT_EQ(exits.size(), 1u);
}

// ---- Password change ------------------------------------------------------

TEST_F(LoginFixture, the_password_change_link_needs_a_worker_who_passes_the_check)
{
    QPointer<frmCircLogo> window = openLogin();
    // F1 with nothing typed gives a box with no code, a title and a warning icon, all checked
    // below.
    messages.queueAnswer(MessageAnswer::Ok, {.code = "", .text = "请输入正确的名称以及口令！"});
    QTest::keyClick(window->cboUser, Qt::Key_F1);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(Str(messages.messages()[0].title), "提示");
    EXPECT_EQ(messages.messages()[0].icon, ui::MessageIcon::Warning);

    // With a wrong password F1 gives ECM502 and the mode stays on login, so the change form is
    // never reached.
    messages.queueAnswer(MessageAnswer::Ok, {.code = "ECM502"});
    typeLogin(*window, "0001", "wrong");
    QTest::keyClick(window->txtPwd, Qt::Key_F1);
    EXPECT_EQ(Str(window->Mode()), "登录");
    EXPECT_EQ(messages.stepsLeft(), 0u);
}

TEST_F(LoginFixture, a_new_password_is_stored_as_a_digest_and_the_login_goes_on_with_it)
{
    QPointer<frmCircLogo> window = openLogin();
    typeLogin(*window, "0001", "1234");
    // The link with correct credentials switches to the password-change mode, hides the worker box
    // and shows the new-password box.
    QTest::mouseClick(window->lblUpdate, Qt::LeftButton);
    ASSERT_EQ(Str(window->Mode()), "修改密码");
    EXPECT_TRUE(window->cboUser->isHidden());
    EXPECT_FALSE(window->txtNewPwd->isHidden());
    EXPECT_EQ(Str(gstrWorkerNo), "") << "proving who one is does not log one in";

    // The first two cases show that "abc" and "ABC" count as different, so the confirmation must
    // match exactly. A password of blanks only is refused like an empty one. After each refusal
    // the stored password still matches 1234.
    struct Attempt {
        const char* newPassword;
        const char* confirmation;
        ui::MessageCheck refusal;
    } const refused[] = {
        {"abc", "abd", {.code = "ECM510"}},
        {"abc", "ABC", {.code = "ECM510"}},
        {"", "", {.code = "", .text = "新口令不能为空，请重新输入！"}},
        {"   ", "   ", {.code = "", .text = "新口令不能为空，请重新输入！"}},
    };
    for (const Attempt& attempt : refused) {
        SCOPED_TRACE(attempt.newPassword + std::string("/") + attempt.confirmation);
        window->txtNewPwd->setText(QString::fromLatin1(attempt.newPassword));
        window->txtPwdConfirm->setText(QString::fromLatin1(attempt.confirmation));
        EXPECT_TRUE(window->cmdSave->isDefault());
        messages.queueAnswer(MessageAnswer::Ok, attempt.refusal);
        QTest::mouseClick(window->cmdSave, Qt::LeftButton);
        EXPECT_EQ(Str(window->Mode()), "修改密码");
        EXPECT_TRUE(storedPasswordMatches("0001", "1234"));
    }

    // " new9 " is stored trimmed: the login box gets "new9", and the stored digest accepts "NEW9"
    // but no longer 1234.
    window->txtNewPwd->setText(" new9 ");
    window->txtPwdConfirm->setText(" new9 ");
    messages.queueAnswer(MessageAnswer::Ok, {.code = "", .text = "成功修改登录口令！"});
    QTest::mouseClick(window->cmdSave, Qt::LeftButton);
    EXPECT_EQ(Str(window->Mode()), "登录");
    EXPECT_EQ(Str(window->txtPwd->text()), "new9");
    // The change clears txtNewPwd on its way back to the login mode.
    EXPECT_EQ(Str(window->txtNewPwd->text()), "") << "the new password does not stay in the hidden box";
    const QString stored = storedPassword("0001");
    // The column holds a digest with this prefix, and the new password does not appear in it in
    // any case.
    EXPECT_TRUE(stored.startsWith("PBKDF2-SHA256$")) << Str(stored);
    EXPECT_FALSE(stored.contains("NEW9", Qt::CaseInsensitive));
    EXPECT_TRUE(LIB_WorkerPasswordMatches("NEW9", stored));
    EXPECT_FALSE(LIB_WorkerPasswordMatches("1234", stored));

    // The login goes on with "new9", which the change put into the password box, and the session
    // keeps it as typed.
    QTest::mouseClick(window->cmdLogin, Qt::LeftButton);
    EXPECT_NE(MainWindow(), nullptr);
    EXPECT_EQ(Str(gstrWorkerPwd), "new9");
}

TEST_F(LoginFixture, cancelling_the_password_change_stores_nothing)
{
    QPointer<frmCircLogo> window = openLogin();
    typeLogin(*window, "0001", "1234");
    // F1 in the password box opens the change form too, just like the link.
    QTest::keyClick(window->txtPwd, Qt::Key_F1);
    ASSERT_EQ(Str(window->Mode()), "修改密码");
    window->txtNewPwd->setText("9999");
    window->txtPwdConfirm->setText("9999");
    // Cancel goes back to the login mode with the old password still in the box and nothing
    // written to the database.
    QTest::mouseClick(window->cmdCancel, Qt::LeftButton);
    EXPECT_EQ(Str(window->Mode()), "登录");
    EXPECT_EQ(Str(window->txtPwd->text()), "1234");
    EXPECT_TRUE(storedPasswordMatches("0001", "1234"));
}

// Runs a probe as each box comes up, then hands the box to the script.
class ProbingSeam : public ui::MessageSeam {
public:
    // The probe runs just before each message box is handed to the script, so it sees the
    // program's state while the box would be on screen. Input boxes and modal dialogs are
    // forwarded with no probe. The script is held by reference and must outlive this seam.
    ProbingSeam(ui::MessageSeam& script, std::function<void()> probe) : m_script(script), m_probe(std::move(probe)) {}
    MessageAnswer showMessage(const ui::MessageRequest& request) override
    {
        m_probe();
        return m_script.showMessage(request);
    }
    ui::InputAnswer inputBox(const ui::InputRequest& request) override { return m_script.inputBox(request); }
    int runModal(QDialog& dialog) override { return m_script.runModal(dialog); }

private:
    ui::MessageSeam& m_script;
    std::function<void()> m_probe;
};

TEST_F(LoginFixture, a_password_change_that_finds_the_worker_row_locked_says_so_with_no_transaction_left_open)
{
    QPointer<frmCircLogo> window = openLogin();
    typeLogin(*window, "0001", "1234");
    QTest::mouseClick(window->lblUpdate, Qt::LeftButton);
    ASSERT_EQ(Str(window->Mode()), "修改密码");

    // Another workstation holds the worker's row (on SQLite, the whole file).
    auto other = database.connect();
    // A second connection opens a transaction and locks 0001's row, so the change's write finds it
    // held.
    other->Begin();
    other->Query("SELECT wkr_no FROM lib_worker WHERE wkr_no = '0001' FOR UPDATE");

    // Starts true, so it reads false afterwards only if the probe ran while no transaction was
    // open.
    bool openWhileShown = true;
    ProbingSeam probing(messages, [&] { openWhileShown = gOraDatabase->connection().InTransaction(); });
    // Installed only after the lock is taken, so the probe watches the change and nothing before
    // it.
    ui::ScopedMessageSeam installedProbe(probing);
    window->txtNewPwd->setText("new9");
    window->txtPwdConfirm->setText("new9");
    // The expected text comes from HeldLockMessage().
    messages.queueAnswer(MessageAnswer::Ok, {.code = "", .text = testsupport::HeldLockMessage()});
    QTest::mouseClick(window->cmdSave, Qt::LeftButton);
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_FALSE(openWhileShown) << "the transaction ends before the worker reads the box";
    EXPECT_EQ(Str(window->Mode()), "修改密码");
    // Rolling back releases the lock; the stored password is still 1234.
    other->Rollback();
    EXPECT_TRUE(storedPasswordMatches("0001", "1234"));
}

// ---- Re-login -------------------------------------------------------------

class ReLogin : public LoginFixture {
protected:
    // Logs 0001 in at TESTBOX, so each re-login starts with that worker's session in place and the
    // main window open.
    void SetUp() override
    {
        LoginFixture::SetUp();
        QPointer<frmCircLogo> first = openLogin();
        typeLogin(*first, "0001", "1234");
        QTest::mouseClick(first->cmdLogin, Qt::LeftButton);
        ASSERT_NE(MainWindow(), nullptr);
        // A mark the re-login must leave alone: it reloads no code table.
        gvarLocation = testsupport::MakeResult({"location", "location_name"}, {{"MARK", "mark"}});
    }

    // Opens the window for a re-login as the main window does and runs the
    // steps while it is modal.
    void reLogin(const std::function<void(frmCircLogo&)>& steps)
    {
        // Builds the window as the main window does: owned by it, in login mode, flagged as a
        // re-login, with its own status text. The steps are queued under the form name before
        // ShowModal, which runs them while the window is modal. The steps are captured by
        // reference, which holds because ShowModal returns before reLogin does.
        auto* window = new frmCircLogo(MainWindow());
        window->subSetMode("登录");
        window->m_bReLogin = true;
        window->subShowStatus("用户重新登录");
        messages.queueModal([&](QDialog& dialog) { steps(static_cast<frmCircLogo&>(dialog)); }, "frmCircLogo");
        window->ShowModal();
    }

    // These are the values SetUp's login of 0001 at TESTBOX gave, the same as the first case of
    // the admitted-login test.
    void expectFirstWorkerStays()
    {
        EXPECT_EQ(Str(gstrWorkerNo), "0001");
        EXPECT_EQ(Str(gstrWorkerPwd), "1234");
        EXPECT_EQ(Str(gstrWorkerEmail), "0001@library.example.edu.cn");
        EXPECT_TRUE(gblnWorkerCode2);
        EXPECT_EQ(Str(gstrComputerName), "TESTBOX");
        EXPECT_EQ(Str(gstrLocation), "A01");
        EXPECT_EQ(gvarRights.RowCount(), 28);
        EXPECT_EQ(gvarWorkerLocations.RowCount(), 4);
    }
};

// Unlike a first login, the READROOM refusal here records no exit: the running session goes on.
TEST_F(ReLogin, a_refused_worker_leaves_the_running_worker_in_place)
{
    struct Case {
        const char* computer;
        const char* worker;
        const char* password;
        std::vector<const char*> codes;
    } const cases[] = {
        {"TESTBOX", "9999", "x", {"ECM500"}},
        {"TESTBOX", "0002", "9999", {"ECM502"}},
        {"TESTBOX", "0004", "4567", {"ECM504"}},
        // Here 0001 stands in a reading room: refused, and the program goes on.
        {"READROOM", "0001", "1234", {"ILT003"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.computer) + " " + c.worker);
        qputenv("VORLEX_COMPUTER_NAME", c.computer);
        reLogin([&](frmCircLogo& window) {
            EXPECT_EQ(Str(window.lblStatus->text()), "用户重新登录");
            typeLogin(window, QString::fromLatin1(c.worker), QString::fromLatin1(c.password));
            for (const char* code : c.codes)
                messages.queueAnswer(MessageAnswer::Ok, {.code = QString::fromLatin1(code)});
            QTest::mouseClick(window.cmdLogin, Qt::LeftButton);
            EXPECT_FALSE(window.IsUnloaded());
            // After a refusal the status text changes from the re-login text to the plain login
            // text.
            EXPECT_EQ(Str(window.lblStatus->text()), "用户登录");
            EXPECT_EQ(window.MousePointer(), vbDefault);
            EXPECT_FALSE(gblnDlgOk);
            expectFirstWorkerStays();
            // Leaving closes only this window.
            messages.queueAnswer(MessageAnswer::Ok, {.code = "QCM501"});
            QTest::mouseClick(window.lblExit, Qt::LeftButton);
            EXPECT_TRUE(window.IsUnloaded());
        });
        EXPECT_TRUE(exits.empty());
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_NE(MainWindow(), nullptr);
    }
    // The mark survives every case, so no refused re-login reloaded the code tables.
    EXPECT_EQ(Str(gvarLocation(2, 0).toText()), "MARK");
}

TEST_F(ReLogin, an_admitted_worker_takes_over_without_reloading_the_start_up_data)
{
    reLogin([&](frmCircLogo& window) {
        typeLogin(window, "0002", "2345");
        QTest::mouseClick(window.cmdLogin, Qt::LeftButton);
        EXPECT_TRUE(window.IsUnloaded());
    });
    EXPECT_TRUE(gblnDlgOk);
    EXPECT_EQ(Str(gstrWorkerNo), "0002");
    EXPECT_EQ(Str(gstrWorkerPwd), "2345");
    EXPECT_FALSE(gblnWorkerCode2);
    // 0002's own rights and locations replace 0001's, while the marked code table stays as it was.
    EXPECT_EQ(gvarRights.RowCount(), 8);
    EXPECT_EQ(gvarWorkerLocations.RowCount(), 1);
    EXPECT_EQ(Str(gvarLocation(2, 0).toText()), "MARK");
    EXPECT_TRUE(exits.empty());
}

TEST_F(ReLogin, changing_another_workers_password_does_not_log_that_worker_in)
{
    // Entering and cancelling the change form for 0002 logs nobody new in, so 0001's session stays
    // whole.
    reLogin([&](frmCircLogo& window) {
        typeLogin(window, "0002", "2345");
        QTest::keyClick(window.txtPwd, Qt::Key_F1);
        EXPECT_EQ(Str(window.Mode()), "修改密码");
        QTest::mouseClick(window.cmdCancel, Qt::LeftButton);
        expectFirstWorkerStays();
        messages.queueAnswer(MessageAnswer::Ok, {.code = "QCM501"});
        QTest::mouseClick(window.lblExit, Qt::LeftButton);
    });
    EXPECT_FALSE(gblnDlgOk);
    expectFirstWorkerStays();
}

// The desk's switches are read from the settings file once, at the start;
// a re-login through the main window's 重新登录 keeps what was read then.
TEST_F(LoginFixture, the_desk_switches_are_read_at_the_start_and_a_re_login_keeps_them)
{
    // Writes the three Settings switches and the Option value read at start-up.
    const auto write = [](const char* fineLend, const char* fineReturn, const char* returnClear, const char* sdsd) {
        rt::SaveSetting(App::Title(), "Settings", "FineLend", fineLend);
        rt::SaveSetting(App::Title(), "Settings", "FineReturn", fineReturn);
        rt::SaveSetting(App::Title(), "Settings", "ReturnClear", returnClear);
        rt::SaveSetting(App::Title(), "Option", "Sdsd", sdsd);
    };
    const auto expectStartValues = [] {
        EXPECT_TRUE(FineHandledAtLend());
        EXPECT_TRUE(FineHandledAtReturn());
        EXPECT_FALSE(ReturnListClearedForNextReader());
        EXPECT_TRUE(CheckDigitCut());
    };
    // The file holds one set of values and the globals are set to the opposite ones, so a pass of
    // expectStartValues shows the first login read the file.
    write("1", "1", "0", "1");
    gintFineLend = 0;
    gintFineReturn = 0;
    gintReturnClear = 1;
    gstrSdsd = "0";
    QPointer<frmCircLogo> first = openLogin();
    typeLogin(*first, "0001", "1234");
    QTest::mouseClick(first->cmdLogin, Qt::LeftButton);
    frmMain* main = MainWindow();
    ASSERT_NE(main, nullptr);
    expectStartValues();

    // The file is then written with the opposite values; after the re-login the old values must
    // still hold, so the re-login did not read the file again.
    write("0", "0", "1", "0");
    messages.queueModal(
        [&](QDialog& dialog) {
            auto& login = static_cast<frmCircLogo&>(dialog);
            typeLogin(login, "0002", "2345");
            QTest::mouseClick(login.cmdLogin, Qt::LeftButton);
        },
        "frmCircLogo");
    // The menu item opens the login window modally, and the queued step logs 0002 in while it is
    // up.
    main->cmdBar->Item("mnuLogin").Click();
    // Deferred deletes are run so the closed login window is gone before the checks.
    testsupport::DeleteLaterNow();
    ASSERT_EQ(Str(gstrWorkerNo), "0002") << "the re-login passed";
    expectStartValues();
}

// ---- Modes and the about box ----------------------------------------------

TEST_F(LoginFixture, each_mode_shows_its_own_controls)
{
    // Each case names the controls expected for a mode; an empty exit caption means the exit link
    // is hidden.
    struct Case {
        const char* mode;
        bool login;
        bool password;
        bool about;
        const char* exitCaption;  // "" hidden
    } const cases[] = {
        {"", false, false, false, ""},
        {"登录", true, false, false, "退出"},
        {"修改密码", false, true, false, ""},
        {"关于", false, false, true, "关闭"},
    };
    auto* window = new frmCircLogo;
    EXPECT_EQ(Str(window->Mode()), "") << "a new window is the bare splash";
    // 6165 x 3300 twips at 15 twips per pixel gives 411 x 220: 6165 / 15 = 411 and 3300 / 15 =
    // 220.
    EXPECT_EQ(window->size(), QSize(411, 220)) << "the picture's 6165 x 3300 twips";
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Filled before every switch, so each mode change is shown to clear the new-password box.
        window->txtNewPwd->setText("left over");
        window->subSetMode(QString::fromUtf8(c.mode));
        EXPECT_EQ(Str(window->Mode()), c.mode);
        EXPECT_EQ(Str(window->txtNewPwd->text()), "");
        for (QWidget* control : std::initializer_list<QWidget*>{window->lblUser, window->cboUser, window->lblPwd,
                                                                 window->txtPwd, window->cmdLogin, window->lblUpdate})
            EXPECT_EQ(!control->isHidden(), c.login) << Str(control->objectName());
        for (QWidget* control : std::initializer_list<QWidget*>{window->lblNewPwd, window->txtNewPwd, window->lblPwdConfirm,
                                                                 window->txtPwdConfirm, window->cmdSave, window->cmdCancel})
            EXPECT_EQ(!control->isHidden(), c.password) << Str(control->objectName());
        // Only two of the lblAbout labels, indices 0 and 5, are sampled.
        for (QWidget* control : std::initializer_list<QWidget*>{window->lblAbout[0], window->lblAbout[5], window->lblModule,
                                                                 window->lblWebPage, window->lblViewLicense, window->lblViewUpdate})
            EXPECT_EQ(!control->isHidden(), c.about) << Str(control->objectName());
        EXPECT_EQ(!window->lblExit->isHidden(), *c.exitCaption != 0);
        if (*c.exitCaption) {
            EXPECT_EQ(Str(window->lblExit->text()), c.exitCaption);
        }
        EXPECT_FALSE(window->lblStatus->isHidden());
    }
}

// The about box's web link with an opener that ends in failure and with
// none: the worker is told the address either way, and the box stays.
TEST_F(LoginFixture, the_about_boxs_web_link_no_browser_could_show_is_told_with_its_address)
{
    for (const auto kind : {testsupport::DesktopOpener::Kind::Failing, testsupport::DesktopOpener::Kind::None}) {
        SCOPED_TRACE(kind == testsupport::DesktopOpener::Kind::Failing ? "an opener that fails" : "no opener");
        testsupport::DesktopOpener opener(kind);
        QPointer<frmCircLogo> about = openAbout();
        const std::size_t before = messages.messages().size();
        // Queued with no check, so whatever box the click raises is answered Ok; its text is
        // checked below instead.
        messages.queueAnswer(ui::MessageAnswer::Ok);
        QTest::mouseClick(about->lblWebPage, Qt::LeftButton);
        // The box may come later than the click, so this waits until one more message has been
        // recorded.
        ASSERT_TRUE(testsupport::WaitForBoxes(messages, before + 1));
        const ui::MessageRequest& box = messages.messages().back();
        EXPECT_EQ(Str(box.text), "无法启动浏览器。请在浏览器中打开以下地址：\n" + Str(about->lblWebPage->text()));
        ASSERT_TRUE(about) << "the about box stays";
        // The about box is unloaded and its deferred delete run before the next opener kind.
        LIB_UnloadForm(about);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // An empty problem list means the script met nothing it did not expect.
    EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
}

TEST_F(LoginFixture, the_about_box_shows_the_module_and_opens_its_links)
{
    // The module, version, library name and issue date come from the login library's data.
    QPointer<frmCircLogo> about = openAbout();
    EXPECT_EQ(Str(about->lblModule->text()), "借阅转办");
    EXPECT_EQ(Str(about->lblVersion->text()), "1.0.0");
    EXPECT_EQ(Str(about->lblLib->text()), "示范大学图书馆");
    EXPECT_EQ(Str(about->lblIssue->text()), "2015-03-31");

    // With the recording desktop handler, the click gives one OpenUrl request whose target is the
    // label's own text.
    QTest::mouseClick(about->lblWebPage, Qt::LeftButton);
    ASSERT_EQ(desktop.size(), 1u);
    EXPECT_EQ(desktop[0].kind, ui::DesktopRequest::Kind::OpenUrl);
    EXPECT_EQ(Str(desktop[0].target), Str(about->lblWebPage->text()));

    // While a viewer is open the box stays, though the viewer takes the focus.
    messages.queueModal([&](QDialog& dialog) {
        auto& viewer = dynamic_cast<AgreementViewer&>(dialog);
        EXPECT_EQ(Str(viewer.loadedFile), "") << "the agreement, not a file";
        EXPECT_TRUE(viewer.loaded);
        deactivate(*about);
        EXPECT_FALSE(about->IsUnloaded());
        viewer.accept();
    }, "frmCommonView");
    QTest::mouseClick(about->lblViewLicense, Qt::LeftButton);
    messages.queueModal([&](QDialog& dialog) {
        auto& viewer = dynamic_cast<ReleaseNotesViewer&>(dialog);
        // The release-notes viewer gets this signature and a load path ending in the module's
        // Update folder.
        EXPECT_EQ(Str(viewer.m_Signature), "qz.vorlex.zi4");
        EXPECT_TRUE(viewer.m_LoadPath.endsWith("Update/借阅转办")) << Str(viewer.m_LoadPath);
        deactivate(*about);
        viewer.accept();
    }, "frmLastUpdating");
    QTest::mouseClick(about->lblViewUpdate, Qt::LeftButton);
    ASSERT_FALSE(about->IsUnloaded());

    // Clicking outside it closes it.
    deactivate(*about);
    EXPECT_TRUE(!about || about->IsUnloaded());
    EXPECT_TRUE(exits.empty());
}

TEST_F(LoginFixture, a_viewer_without_its_interface_is_reported_and_the_about_box_stays)
{
    // Registered under the viewers' names, lacking what the about box sets.
    const auto plain = [](QWidget* owner) -> QWidget* { return new QDialog(owner); };
    ui::RegisterFormFactory("frmCommonView", plain);
    ui::RegisterFormFactory("frmLastUpdating", plain);
    // The guard registers the recording viewers again when the test ends, so later tests get them
    // back.
    const auto restore = qScopeGuard([] {
        ui::RegisterFormFactory("frmCommonView", [](QWidget* owner) { return new AgreementViewer(owner); });
        ui::RegisterFormFactory("frmLastUpdating", [](QWidget* owner) { return new ReleaseNotesViewer(owner); });
    });
    QPointer<frmCircLogo> about = openAbout();
    for (QLabel* link : {about->lblViewLicense, about->lblViewUpdate}) {
        SCOPED_TRACE(Str(link->objectName()));
        // Each link is answered with ECM206 and shows no viewer; the about box stays open.
        messages.queueAnswer(MessageAnswer::Ok, {.code = "ECM206"});
        QTest::mouseClick(link, Qt::LeftButton);
        EXPECT_EQ(messages.problems().join('\n').toStdString(), "");
        ASSERT_TRUE(about && !about->IsUnloaded());
    }
    EXPECT_TRUE(messages.dialogs().empty()) << "no viewer was shown";
    // The box closes on a click outside it again.
    deactivate(*about);
    EXPECT_TRUE(!about || about->IsUnloaded());
}

TEST_F(LoginFixture, the_about_box_closes_by_its_link_without_asking)
{
    QPointer<frmCircLogo> about = openAbout();
    // No answer is queued before the click, since the about box closes without a question.
    QTest::mouseClick(about->lblExit, Qt::LeftButton);
    EXPECT_TRUE(!about || about->IsUnloaded());
    EXPECT_TRUE(exits.empty());
}

// Escape is the way out of the mode shown, and never more than that way.
TEST_F(LoginFixture, escape_does_what_the_way_out_of_the_mode_does)
{
    // exitQuestion, when set, is the answer queued for QCM501; modeAfter is checked only when the
    // window stays.
    struct Case {
        const char* mode;
        std::optional<MessageAnswer> exitQuestion;  // "QCM501" asked, and answered so
        bool windowStays;
        const char* modeAfter;
        bool programEnds;
    } const cases[] = {
        {"登录", MessageAnswer::Cancel, true, "登录", false},
        {"登录", MessageAnswer::Ok, false, "", true},
        {"修改密码", std::nullopt, true, "登录", false},
        {"关于", std::nullopt, false, "", false},
        {"", std::nullopt, true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.exitQuestion == MessageAnswer::Ok ? " OK" : ""));
        // Every case opens the login window first and then switches it to the mode of the case.
        QPointer<frmCircLogo> window = openLogin();
        window->subSetMode(QString::fromUtf8(c.mode));
        if (c.exitQuestion)
            messages.queueAnswer(*c.exitQuestion, {.code = "QCM501"});
        // Escape goes to the password box for a named mode and to the window itself for the bare
        // splash; in the change mode it goes to the new-password box, which is the one shown
        // there.
        QWidget* focus = *c.mode ? static_cast<QWidget*>(window->txtPwd) : window.data();
        if (QString::fromUtf8(c.mode) == "修改密码")
            focus = window->txtNewPwd;
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_EQ(messages.stepsLeft(), 0u);
        // Escape in the login mode asks QCM501 and ends the program only on Ok. In the change mode
        // it goes back to login, in the about mode it closes the window, and in the bare splash it
        // does nothing.
        EXPECT_EQ(window && !window->IsUnloaded(), c.windowStays);
        if (c.windowStays) {
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(Str(window->Mode()), c.modeAfter);
        }
        EXPECT_EQ(exits.size(), c.programEnds ? 1u : 0u);
        exits.clear();
        testsupport::DestroyLoadedForms();
    }
}

}  // namespace

#include "login_test.moc"
