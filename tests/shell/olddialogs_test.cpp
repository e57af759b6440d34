/*
 * Tests the login dialog frmLogin and the password change dialog frmChgPwd against a test database
 * seeded with four workers and one workstation. Each test opens a form, drives it with QTest keys
 * and clicks, and queues the message boxes it expects with the scripted messages helper. It then
 * checks the session globals, the exit codes recorded in place of a real exit, and the password
 * stored for the worker. SetUp also loads the message table and installs the recording exit
 * handler. TearDown destroys the loaded forms and clears the globals the dialogs set.
 */
#include "shell/frmChgPwd.h"
#include "shell/frmLogin.h"

#include "core/config.h"
#include "core/exitservice.h"
#include "core/libdb.h"
#include "core/oplog.h"
#include "core/workerpassword.h"
#include "db/demolibrary.h"
#include "db/fixturebuilder.h"
#include "db/schema.h"
#include "platform/db/rowset.h"
#include "platform/ui/scriptedmessages.h"
#include "shell/frmAdmAuth.h"
#include "shell/frmCircLogo.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"
#include "tests/support/windowtest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

using ui::MessageAnswer;

using testsupport::Str;

// Workers 0001 (at the desk TESTBOX, which is this machine), 0003
// (disabled), AB12 (password with lower case, also at TESTBOX) and ROOT,
// for whom no computer is registered.
class OlderLoginDialogs : public testsupport::WindowTest {
protected:
    // The seeding session lives only in the inner block, so it is closed before connectClient is
    // called.
    void SetUp() override
    {
        {
            auto session = database.connect();
            database.createSchema(*session);
            demo::FixtureBuilder library(*session, QDate(2026, 12, 1));
            // 0001 gets two rights and location A01, which is why the rights test expects two rows
            // in gvarRights, one in gvarWorkerLocations, and gstrLocation "A01".
            library.AddWorker(worker("0001", "1234", "1", {"4025", "4026"}, {"TESTBOX"}, {"A01"}));
            // With flag "0", 0003 is the worker the refusal test expects to be turned away with
            // ECM501 despite the right password.
            library.AddWorker(worker("0003", "3456", "0", {}, {"TESTBOX"}));
            library.AddWorker(worker("AB12", "Se/cr/et", "1", {}, {"TESTBOX"}));
            // ROOT has no registered computer, so even at TESTBOX the refusal test expects ECM503
            // for him.
            library.AddWorker(worker("ROOT", "root", "1", {}, {}));
            library.AddWorkstation("TESTBOX", "A01");
        }
        database.connectClient();
        std::vector<std::vector<Variant>> rows;
        // Builds gvarMessages as a two-column result (msg_id, msg_content) from the demo messages,
        // so code that raises a message by its code finds its text.
        for (const demo::DemoMessage& message : demo::DemoMessages())
            rows.push_back({QString::fromLatin1(message.code), QString::fromUtf16(message.text)});
        gvarMessages = testsupport::MakeResult({"msg_id", "msg_content"}, rows);
        // Exits are recorded instead of ending the process; tests assert exits stays empty to show
        // that no dialog path ends the program.
        core::SetExitHandler([this](int code) { exits.push_back(code); });
        // gblnDlgOk is a global that outlives a test, so it is reset before each one.
        gblnDlgOk = false;
    }

    void TearDown() override
    {
        // Forms go first so no dialog is still alive while the globals it may read are cleared.
        testsupport::DestroyLoadedForms();
        gblnDlgOk = false;
        gstrWorkerEmail.clear();
        gstrWorkerTel.clear();
        gvarWorkerLocations = SelectResult();
        WindowTest::TearDown();
    }

    // Every worker gets the name "x", code2 "1" and the email number + "@example.org"; the
    // admission test compares gstrWorkerEmail against that form and expects gblnWorkerCode2 to be
    // true.
    static demo::FixtureBuilder::Worker worker(const char* number, const char* password, const char* flag, const QStringList& rights,
                                               const QStringList& computers, const QStringList& locations = {})
    {
        const QString no = QLatin1String(number);
        return {.number = no, .name = "x", .password = QLatin1String(password), .flag = QLatin1String(flag), .code2 = "1",
                .email = no + "@example.org", .telephone = "010", .rights = rights, .computers = computers, .locations = locations};
    }

    // The form has no parent; a QPointer is returned so that, if the form deletes itself on
    // unload, the tests see a null pointer, hence the checks of the form "!window ||
    // window->IsUnloaded()".
    static QPointer<frmLogin> openLogin()
    {
        auto* window = new frmLogin;
        window->show();
        return window;
    }

    static void typeLogin(frmLogin& window, const QString& worker, const QString& password)
    {
        window.txtName->setText(worker);
        window.txtPwd->setText(password);
    }

    // Opens a fresh connection and returns the first column of the first row, the raw stored
    // password, so tests can check it with LIB_WorkerPasswordMatches.
    QString storedPassword(const QString& worker) const
    {
        return database.connect()
            ->Query(QStringLiteral("SELECT password FROM lib_worker WHERE wkr_no = '%1'").arg(worker))
            .value(0, 0)
            .toText();
    }

    // After a refusal the worker number, password, computer name and rights must all stay empty.
    void expectNobodyLoggedIn() const
    {
        EXPECT_EQ(Str(gstrWorkerNo), "");
        EXPECT_EQ(Str(gstrWorkerPwd), "");
        EXPECT_EQ(Str(gstrComputerName), "");
        EXPECT_TRUE(gvarRights.IsEmpty());
    }

    // The dialogs take the machine name from this variable; the refusal test overwrites it per
    // case with qputenv to simulate other computers.
    testsupport::ScopedEnvironment computerName{"VORLEX_COMPUTER_NAME", QStringLiteral("TESTBOX")};
    testsupport::TestDatabase database;
    std::vector<int> exits;
};

TEST_F(OlderLoginDialogs, the_login_dialog_opens_with_its_captions_and_ok_disabled)
{
    QPointer<frmLogin> window = openLogin();
    EXPECT_EQ(Str(window->windowTitle()), "借阅转办-系统登录");
    EXPECT_EQ(Str(window->lblName->text()), "用户");
    EXPECT_EQ(Str(window->lblPwd->text()), "口令");
    EXPECT_EQ(Str(window->cmdOK->text()), "确定(&O)");
    EXPECT_EQ(Str(window->cmdCancel->text()), "取消(&C)");
    EXPECT_TRUE(window->cmdOK->isDefault());
    EXPECT_FALSE(window->cmdOK->isEnabled());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(window->txtName->maxLength(), 4);
    EXPECT_EQ(window->txtPwd->maxLength(), 10);
    EXPECT_EQ(window->txtPwd->echoMode(), QLineEdit::Password);
    EXPECT_EQ(window->focusWidget(), window->txtName);
}

TEST_F(OlderLoginDialogs, ok_is_enabled_once_both_boxes_are_filled_and_enter_moves_to_the_password)
{
    QPointer<frmLogin> window = openLogin();
    window->txtName->setFocus();
    QTest::keyClick(window->txtName, Qt::Key_Return);
    EXPECT_EQ(window->focusWidget(), window->txtName) << "an empty number keeps the focus";
    // Five characters are typed but maxLength 4 keeps "0001", and one box filled is not enough to
    // enable OK.
    QTest::keyClicks(window->txtName, "00012");
    EXPECT_EQ(Str(window->txtName->text()), "0001");
    EXPECT_FALSE(window->cmdOK->isEnabled());
    // Enter with a non-empty number moves the focus to the password box, while Enter with an empty
    // number above kept it in place.
    QTest::keyClick(window->txtName, Qt::Key_Return);
    EXPECT_EQ(window->focusWidget(), window->txtPwd);
    QTest::keyClicks(window->txtPwd, "1");
    EXPECT_TRUE(window->cmdOK->isEnabled());
    window->txtName->clear();
    // Enabling is one-way while typing; only a refusal disables OK again.
    EXPECT_TRUE(window->cmdOK->isEnabled()) << "emptying a box does not disable it again";
}

TEST_F(OlderLoginDialogs, each_refusal_shows_its_message_disables_ok_and_lets_nobody_in)
{
    struct Case {
        const char* computer;
        const char* worker;
        const char* password;
        const char* code;
        const char* focus;
    } const cases[] = {
        {"TESTBOX", "9999", "1234", "ECM500", "txtName"},
        {"TESTBOX", "0003", "3456", "ECM501", "txtName"},
        {"TESTBOX", "0001", "4321", "ECM502", "txtPwd"},
        {"ELSEWHERE", "0001", "1234", "ECM503", "txtName"},
        // Unlike the login window, ROOT gets no exception for an unregistered computer.
        {"TESTBOX", "root", "root", "ECM503", "txtName"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.computer) + " " + c.worker + "/" + c.password);
        // Set before the form is created so the dialog sees this case's machine name.
        qputenv("VORLEX_COMPUTER_NAME", c.computer);
        QPointer<frmLogin> window = openLogin();
        typeLogin(*window, QString::fromLatin1(c.worker), QString::fromLatin1(c.password));
        ASSERT_TRUE(window->cmdOK->isEnabled());
        // Exactly one answer is queued per case, so stepsLeft() being 0 afterwards shows that the
        // expected coded message, and only it, was shown.
        messages.queueAnswer(MessageAnswer::Ok, {.code = QString::fromLatin1(c.code)});
        QTest::mouseClick(window->cmdOK, Qt::LeftButton);

        EXPECT_EQ(messages.stepsLeft(), 0u);
        // ASSERT because the following checks dereference the window.
        ASSERT_TRUE(window && !window->IsUnloaded()) << "the dialog stays for another attempt";
        EXPECT_FALSE(window->cmdOK->isEnabled());
        // The focus goes back to the number box for an unknown, disabled or misplaced worker, and
        // to the password box for a wrong password.
        EXPECT_EQ(Str(window->focusWidget() ? window->focusWidget()->objectName() : QString()), c.focus);
        EXPECT_FALSE(gblnDlgOk);
        expectNobodyLoggedIn();
        EXPECT_TRUE(exits.empty());
        // A change with both boxes filled enables it again.
        window->txtPwd->setText(window->txtPwd->text() + "x");
        EXPECT_TRUE(window->cmdOK->isEnabled());
        // Each case destroys its form so the next case opens a new one.
        testsupport::DestroyLoadedForms();
    }
}

TEST_F(OlderLoginDialogs, an_admitted_worker_becomes_the_session_and_the_dialog_closes)
{
    struct Case {
        const char* worker;  // as typed
        const char* password;
        const char* workerNo;
    } const cases[] = {
        {"0001", "1234", "0001"},
        // The stored password has lower case; the comparison ignores case.
        {"ab12", "SE/CR/ET", "AB12"},
        {"AB12", "se/cr/et", "AB12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.worker) + "/" + c.password);
        // Cleared per case so each case's expectations come only from its own login; "ab12" shows
        // that a lower-case number is admitted as "AB12".
        gstrWorkerNo.clear();
        gstrWorkerPwd.clear();
        gblnDlgOk = false;
        QPointer<frmLogin> window = openLogin();
        typeLogin(*window, QString::fromLatin1(c.worker), QString::fromLatin1(c.password));
        QTest::mouseClick(window->cmdOK, Qt::LeftButton);

        EXPECT_TRUE(!window || window->IsUnloaded());
        EXPECT_TRUE(gblnDlgOk);
        EXPECT_EQ(Str(gstrWorkerNo), c.workerNo);
        // gstrWorkerPwd keeps the text as typed, for example "SE/CR/ET", not the stored
        // "Se/cr/et".
        EXPECT_EQ(Str(gstrWorkerPwd), c.password) << "what was typed";
        EXPECT_EQ(Str(gstrComputerName), "TESTBOX");
        EXPECT_EQ(Str(gstrLocation), "A01");
        EXPECT_EQ(Str(gstrWorkerEmail), std::string(c.workerNo) + "@example.org");
        EXPECT_TRUE(gblnWorkerCode2);
        EXPECT_TRUE(exits.empty());
    }
}

TEST_F(OlderLoginDialogs, the_rights_and_locations_of_the_admitted_worker_are_read)
{
    QPointer<frmLogin> window = openLogin();
    typeLogin(*window, "0001", "1234");
    // Enter in the password box runs the same check as the OK button and closes the dialog on
    // success.
    QTest::keyClick(window->txtPwd, Qt::Key_Return);
    EXPECT_TRUE(!window || window->IsUnloaded()) << "Enter in the password presses OK";
    EXPECT_EQ(gvarRights.RowCount(), 2);
    EXPECT_EQ(gvarWorkerLocations.RowCount(), 1);
}

TEST_F(OlderLoginDialogs, cancel_asks_and_closes_only_on_ok_without_ending_the_program)
{
    // Starting from true shows that a declined cancel leaves the flag untouched and a confirmed
    // one clears it.
    gblnDlgOk = true;
    QPointer<frmLogin> window = openLogin();
    messages.queueAnswer(MessageAnswer::Cancel, {.code = "QCM501"});
    // Answering Cancel to QCM501 keeps the dialog open.
    QTest::mouseClick(window->cmdCancel, Qt::LeftButton);
    ASSERT_TRUE(window && !window->IsUnloaded());
    EXPECT_TRUE(gblnDlgOk);

    messages.queueAnswer(MessageAnswer::Ok, {.code = "QCM501"});
    // Answering OK closes the dialog and clears gblnDlgOk, yet the program is not ended.
    QTest::mouseClick(window->cmdCancel, Qt::LeftButton);
    EXPECT_TRUE(!window || window->IsUnloaded());
    EXPECT_FALSE(gblnDlgOk);
    EXPECT_TRUE(exits.empty());
}

TEST_F(OlderLoginDialogs, escape_asks_as_cancel_does)
{
    QPointer<frmLogin> window = openLogin();
    window->txtName->setText("0001");
    messages.queueAnswer(MessageAnswer::Cancel, {.code = "QCM501"});
    // Escape in either box raises the same QCM501 question as Cancel.
    QTest::keyClick(window->txtName, Qt::Key_Escape);
    ASSERT_TRUE(window && !window->IsUnloaded());
    EXPECT_TRUE(window->isVisible());

    messages.queueAnswer(MessageAnswer::Ok, {.code = "QCM501"});
    QTest::keyClick(window->txtPwd, Qt::Key_Escape);
    EXPECT_TRUE(!window || window->IsUnloaded());
    EXPECT_FALSE(gblnDlgOk);
    EXPECT_TRUE(exits.empty());
}

TEST_F(OlderLoginDialogs, every_password_box_shows_a_star_for_each_character)
{
    // Forms built on the stack and never shown; they are destroyed at the end of the test.
    frmLogin login;
    frmChgPwd change("0001");
    frmAdmAuth override;
    frmCircLogo logo;
    const std::pair<const char*, QLineEdit*> boxes[] = {
        {"frmLogin.txtPwd", login.txtPwd},
        {"frmChgPwd.txtPwd", change.txtPwd},
        {"frmChgPwd.txtPwdConfirm", change.txtPwdConfirm},
        {"frmAdmAuth.txtPassword", override.txtPassword},
        {"frmCircLogo.txtPwd", logo.txtPwd},
        {"frmCircLogo.txtNewPwd", logo.txtNewPwd},
        {"frmCircLogo.txtPwdConfirm", logo.txtPwdConfirm},
    };
    for (const auto& [name, box] : boxes) {
        SCOPED_TRACE(name);
        // Three characters, one of them CJK, must show exactly three stars while text() keeps the
        // real content.
        box->setText(QString::fromUtf8("a1中"));
        EXPECT_EQ(box->echoMode(), QLineEdit::Password);
        EXPECT_EQ(Str(box->displayText()), "***");
        EXPECT_EQ(Str(box->text()), "a1中") << "the box keeps what was typed";
    }
    EXPECT_EQ(login.txtPwd->maxLength(), 10);
    EXPECT_EQ(change.txtPwd->maxLength(), 8);
    EXPECT_EQ(change.txtPwdConfirm->maxLength(), 8);
}

TEST_F(OlderLoginDialogs, f1_does_nothing_until_both_boxes_are_filled)
{
    QPointer<frmLogin> window = openLogin();
    window->txtName->setText("0001");
    // With only the number filled, F1 does nothing: no message is queued and none may appear.
    QTest::keyClick(window->txtName, Qt::Key_F1);
    ASSERT_TRUE(window && !window->IsUnloaded());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(gblnDlgOk);

    // With both boxes filled, F1 runs the same check as OK, so a wrong password gives ECM502 and
    // disables OK.
    messages.queueAnswer(MessageAnswer::Ok, {.code = "ECM502"});
    window->txtPwd->setText("bad");
    QTest::keyClick(window->txtPwd, Qt::Key_F1);
    ASSERT_TRUE(window && !window->IsUnloaded());
    EXPECT_FALSE(window->cmdOK->isEnabled());
    EXPECT_FALSE(gblnDlgOk);
    expectNobodyLoggedIn();
}

// F1 counts as a login once the check passes, whether the password is then
// changed or the change is cancelled.
TEST_F(OlderLoginDialogs, f1_after_a_passed_check_opens_the_password_change_and_logs_in)
{
    // passwordAfter is the password the stored value must match afterwards; in the cancelled case
    // it is the old one in upper case, which still matches.
    struct Case {
        const char* worker;
        const char* password;
        bool change;
        const char* passwordAfter;
    } const cases[] = {{"0001", "1234", true, "NEW9"}, {"AB12", "Se/cr/et", false, "SE/CR/ET"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change ? "changed" : "cancelled");
        gblnDlgOk = false;
        QPointer<frmLogin> window = openLogin();
        typeLogin(*window, QString::fromLatin1(c.worker), QString::fromLatin1(c.password));
        // The callback runs while frmChgPwd is modal, inside the F1 handler, so window and c are
        // captured by reference and are still valid.
        messages.queueModal(
            [&](QDialog& dialog) {
                auto& change = static_cast<frmChgPwd&>(dialog);
                EXPECT_FALSE(window->isVisible()) << "the login dialog is hidden meanwhile";
                if (c.change) {
                    QTest::keyClicks(change.txtPwd, "new9");
                    QTest::keyClicks(change.txtPwdConfirm, "new9");
                    QTest::mouseClick(change.cmdOK, Qt::LeftButton);
                } else {
                    QTest::mouseClick(change.cmdCancel, Qt::LeftButton);
                }
                EXPECT_TRUE(change.IsUnloaded());
            },
            "frmChgPwd");
        // F1 only reaches the password change once the login check has passed.
        QTest::keyClick(window->txtPwd, Qt::Key_F1);

        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_TRUE(!window || window->IsUnloaded());
        EXPECT_TRUE(gblnDlgOk);
        EXPECT_EQ(Str(gstrWorkerNo), c.worker);
        // The session keeps the password used to log in, even when a new one was stored.
        EXPECT_EQ(Str(gstrWorkerPwd), c.password) << "the password the worker logged in with";
        EXPECT_TRUE(LIB_WorkerPasswordMatches(QString::fromLatin1(c.passwordAfter), storedPassword(c.worker)));
    }
}

TEST_F(OlderLoginDialogs, the_password_change_opens_with_its_captions_and_ok_disabled)
{
    QPointer<frmChgPwd> window = new frmChgPwd("0001");
    window->show();
    EXPECT_EQ(Str(window->windowTitle()), "修改口令");
    EXPECT_EQ(Str(window->lblPwd[0]->text()), "新口令");
    EXPECT_EQ(Str(window->lblPwd[1]->text()), "确认口令");
    EXPECT_EQ(window->txtPwd->maxLength(), 8);
    EXPECT_EQ(window->txtPwdConfirm->maxLength(), 8);
    // OK needs both boxes non-empty; one filled box keeps it disabled.
    EXPECT_FALSE(window->cmdOK->isEnabled());
    window->txtPwd->setText("a");
    EXPECT_FALSE(window->cmdOK->isEnabled());
    window->txtPwdConfirm->setText("b");
    EXPECT_TRUE(window->cmdOK->isEnabled());
}

TEST_F(OlderLoginDialogs, the_password_change_refuses_what_it_cannot_store_and_stores_a_digest_silently)
{
    // As frmLogin's box may hold it: lower case.
    QPointer<frmChgPwd> window = new frmChgPwd("ab12");
    window->show();
    struct Attempt {
        const char* newPassword;
        const char* confirmation;
        ui::MessageCheck refusal;
    } const refused[] = {
        {"abc", "abd", {.code = "ECM510"}},
        {"abc", "ABC", {.code = "ECM510"}},
        {"   ", "   ", {.code = "", .text = "新口令不能为空，请重新输入！"}},
    };
    for (const Attempt& attempt : refused) {
        SCOPED_TRACE(attempt.newPassword + std::string("/") + attempt.confirmation);
        window->txtPwd->setText(QString::fromLatin1(attempt.newPassword));
        window->txtPwdConfirm->setText(QString::fromLatin1(attempt.confirmation));
        messages.queueAnswer(MessageAnswer::Ok, attempt.refusal);
        QTest::mouseClick(window->cmdOK, Qt::LeftButton);
        EXPECT_EQ(messages.stepsLeft(), 0u);
        ASSERT_TRUE(window && !window->IsUnloaded());
        // Each refusal leaves the old password in place.
        EXPECT_TRUE(LIB_WorkerPasswordMatches("Se/cr/et", storedPassword("AB12")));
    }

    // Surrounding blanks are accepted; the stored result matches "NEW9".
    window->txtPwd->setText(" new9 ");
    window->txtPwdConfirm->setText(" new9 ");
    QTest::mouseClick(window->cmdOK, Qt::LeftButton);
    EXPECT_TRUE(!window || window->IsUnloaded()) << "closed without a message";
    const QString stored = storedPassword("AB12");
    // A "PBKDF2-SHA256$" prefix and no trace of the new password show that a digest is stored
    // rather than the text.
    EXPECT_TRUE(stored.startsWith("PBKDF2-SHA256$")) << Str(stored);
    EXPECT_FALSE(stored.contains("NEW9", Qt::CaseInsensitive));
    EXPECT_TRUE(LIB_WorkerPasswordMatches("NEW9", stored));
    EXPECT_FALSE(LIB_WorkerPasswordMatches("Se/cr/et", stored));
}

TEST_F(OlderLoginDialogs, the_password_change_of_a_worker_removed_meanwhile_is_refused)
{
    QPointer<frmChgPwd> window = new frmChgPwd("AB12");
    window->show();
    // The worker disappears between opening the dialog and pressing OK.
    database.run({"DELETE FROM lib_worker WHERE wkr_no = 'AB12'"});
    window->txtPwd->setText("new9");
    window->txtPwdConfirm->setText("new9");
    // The update finds no worker, so ECM500 is shown and the dialog stays open.
    messages.queueAnswer(MessageAnswer::Ok, {.code = "ECM500"});
    QTest::mouseClick(window->cmdOK, Qt::LeftButton);
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_TRUE(window && !window->IsUnloaded()) << "not taken for a changed password";
}

TEST_F(OlderLoginDialogs, cancelling_the_password_change_stores_nothing)
{
    QPointer<frmChgPwd> window = new frmChgPwd("0001");
    window->show();
    window->txtPwd->setText("9999");
    window->txtPwdConfirm->setText("9999");
    QTest::mouseClick(window->cmdCancel, Qt::LeftButton);
    EXPECT_TRUE(!window || window->IsUnloaded());
    // The password from the fixture still matches, so Cancel wrote nothing.
    EXPECT_TRUE(LIB_WorkerPasswordMatches("1234", storedPassword("0001")));
}

TEST_F(OlderLoginDialogs, escape_cancels_the_password_change)
{
    QPointer<frmChgPwd> window = new frmChgPwd("0001");
    window->show();
    window->txtPwd->setText("9999");
    window->txtPwdConfirm->setText("9999");
    // Escape acts as Cancel: the form unloads and the stored password is unchanged.
    QTest::keyClick(window->txtPwdConfirm, Qt::Key_Escape);
    EXPECT_TRUE(!window || window->IsUnloaded());
    EXPECT_TRUE(LIB_WorkerPasswordMatches("1234", storedPassword("0001")));
}

}  // namespace
