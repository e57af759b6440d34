/*
 * Checks the override dialog that lets a refused operation go ahead when the logged-in worker
 * retypes their own password. SetUp builds a database with three workers, loads the demo messages
 * into gvarMessages, logs in worker 0001 and creates the dialog hidden. Each test then sets
 * m_blnCheckAdmAuth and m_blnAdmAuth, queues the typing through whenAsked, and calls AskOverride
 * with a message code. In these tests the dialog is shown modally only while the mode is on and no
 * grant is held.
 */
#include "shell/frmAdmAuth.h"

#include "core/config.h"
#include "core/libdb.h"
#include "core/workerpassword.h"
#include "db/demolibrary.h"
#include "db/fixturebuilder.h"
#include "db/schema.h"
#include "platform/ui/forms.h"
#include "platform/ui/scriptedmessages.h"
#include "shell/shelldialogs.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"
#include "tests/support/windowtest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::Str;

// Worker 0001 (password 1234) is logged in; AB12's stored password has
// lower case.
class OverrideDialog : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        {
            auto session = database.connect();
            database.createSchema(*session);
            demo::FixtureBuilder library(*session, QDate(2026, 12, 1));
            for (const auto& [number, password] : std::vector<std::pair<const char*, const char*>>{{"0001", "1234"}, {"AB12", "Se/cr/et"}, {"0002", "2345"}})
                library.AddWorker({.number = number, .name = "x", .password = password, .code2 = {}, .rights = {}});
        }
        database.connectClient();
        std::vector<std::vector<Variant>> rows;
        for (const demo::DemoMessage& message : demo::DemoMessages())
            rows.push_back({QString::fromLatin1(message.code), QString::fromUtf16(message.text)});
        // Gives the message codes passed to AskOverride their text, as the tests check against
        // lblMessage.
        gvarMessages = testsupport::MakeResult({"msg_id", "msg_content"}, rows);
        logIn("0001", "1234");
        // Loaded hidden, as the main window keeps it.
        dialog = new frmAdmAuth;
    }

    static void logIn(const QString& worker, const QString& typedPassword)
    {
        // Only these globals name the worker; the typed text is checked against that worker's
        // stored password, not against gstrWorkerPwd, as the changed-password test shows.
        gstrWorkerNo = worker;
        gstrWorkerPwd = typedPassword;
    }

    // The worker's steps while the dialog is up.
    void whenAsked(std::function<void(frmAdmAuth&)> steps)
    {
        // Must be queued before AskOverride, since the dialog is modal and the steps run only
        // while it is up; the modal is matched by the name frmAdmAuth.
        messages.queueModal([steps](QDialog& shown) { steps(static_cast<frmAdmAuth&>(shown)); }, "frmAdmAuth");
    }

    static void type(QLineEdit* box, const QString& text)
    {
        // Focus first, so the key clicks reach the box the way a user's typing would.
        box->setFocus();
        QTest::keyClicks(box, text);
    }

    testsupport::TestDatabase database;
    // QPointer turns null if the form is destroyed, which the cancel test relies on to show the
    // dialog stays loaded.
    QPointer<frmAdmAuth> dialog;
};

TEST_F(OverrideDialog, with_the_mode_off_a_refusal_stands_without_the_dialog)
{
    EXPECT_FALSE(dialog->m_blnCheckAdmAuth);
    // With m_blnCheckAdmAuth off, AskOverride returns false without showing the dialog.
    EXPECT_FALSE(dialog->AskOverride("ELT106"));
    // Not even a grant left over from before counts while the mode is off.
    dialog->m_blnAdmAuth = true;
    EXPECT_FALSE(dialog->AskOverride("ELT108"));
    EXPECT_TRUE(messages.dialogs().empty());
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(OverrideDialog, a_grant_covers_the_operation_until_the_caller_starts_the_next)
{
    dialog->m_blnCheckAdmAuth = true;
    whenAsked([](frmAdmAuth& shown) {
        EXPECT_EQ(Str(shown.windowTitle()), "越权处理");
        EXPECT_EQ(Str(shown.lblTitle->text()), "请输入越权口令：");
        EXPECT_EQ(Str(shown.lblMessage->text()), "该读者的欠款已达到最大欠款额：100.00");
        type(shown.txtPassword, "1234");
        QTest::mouseClick(shown.cmdOK, Qt::LeftButton);
    });
    // The code ELT107 is followed by the amount 100.00, which the dialog shows after the message
    // text.
    EXPECT_TRUE(dialog->AskOverride("ELT107100.00"));
    EXPECT_TRUE(dialog->m_blnAdmAuth);
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(messages.dialogs().size(), 1u);
    EXPECT_EQ(messages.dialogs()[0].result, QDialog::Accepted);

    // Further refusals of the same operation are waived without asking.
    EXPECT_TRUE(dialog->AskOverride("ELT108"));
    EXPECT_TRUE(dialog->AskOverride("ELT110"));
    EXPECT_EQ(messages.dialogs().size(), 1u);

    // The next operation asks again.
    dialog->m_blnAdmAuth = false;
    whenAsked([](frmAdmAuth& shown) {
        EXPECT_EQ(Str(shown.lblMessage->text()), "该读者有超期未还的书刊！");
        EXPECT_EQ(Str(shown.txtPassword->text()), "") << "each showing starts empty";
        // Blanks around the password are ignored, and Return accepts like OK.
        type(shown.txtPassword, " 1234 ");
        QTest::keyClick(shown.txtPassword, Qt::Key_Return);
    });
    EXPECT_TRUE(dialog->AskOverride("ELT108"));
    EXPECT_EQ(messages.dialogs().size(), 2u);
}

// The typed text is compared with the logged-in worker's stored password
// without regard to case and blanks around it, also where the stored
// password has lower case.
TEST_F(OverrideDialog, the_logged_in_workers_own_password_is_accepted_in_any_case)
{
    // Rows vary the case of the login and of the typed text, and add blanks; the truncated and
    // other-worker rows must be refused, after which the dialog is still up and gets cancelled.
    struct Case {
        const char* worker;
        const char* loginPassword;
        const char* typed;
        bool granted;
    } const cases[] = {
        {"0001", "1234", "1234", true},
        {"0001", "1234", "  1234 ", true},
        {"AB12", "Se/cr/et", "se/cr/et", true},
        {"AB12", "SE/CR/ET", "Se/cr/et", true},
        {"AB12", "Se/cr/et", " SE/CR/ET  ", true},
        {"AB12", "Se/cr/et", "Se/cr/e", false},
        // Another worker's password does not waive this worker's refusal.
        {"0001", "1234", "2345", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.worker) + " typed \"" + c.typed + "\"");
        logIn(QString::fromLatin1(c.worker), QString::fromLatin1(c.loginPassword));
        dialog->m_blnCheckAdmAuth = true;
        // Reset each round, so a grant from an earlier row does not answer without the dialog.
        dialog->m_blnAdmAuth = false;
        whenAsked([&](frmAdmAuth& shown) {
            type(shown.txtPassword, QString::fromLatin1(c.typed));
            QTest::mouseClick(shown.cmdOK, Qt::LeftButton);
            EXPECT_EQ(shown.isVisible(), !c.granted);
            if (!c.granted)
                QTest::mouseClick(shown.cmdCancel, Qt::LeftButton);
        });
        EXPECT_EQ(dialog->AskOverride("ELT106"), c.granted);
        EXPECT_EQ(dialog->m_blnAdmAuth, c.granted);
    }
}

TEST_F(OverrideDialog, the_stored_password_counts_when_it_changed_after_the_login)
{
    // Stores the digest of new9 after the login; 1234 is then refused and NEW9 accepted, so the
    // check reads the current stored password and ignores case.
    database.run({QStringLiteral("UPDATE lib_worker SET password = '%1' WHERE wkr_no = '0001'")
                      .arg(LIB_WorkerPasswordDigest("new9"))});
    dialog->m_blnCheckAdmAuth = true;
    whenAsked([](frmAdmAuth& shown) {
        type(shown.txtPassword, "1234");
        QTest::mouseClick(shown.cmdOK, Qt::LeftButton);
        EXPECT_TRUE(shown.isVisible());
        type(shown.txtPassword, "NEW9");
        QTest::mouseClick(shown.cmdOK, Qt::LeftButton);
    });
    EXPECT_TRUE(dialog->AskOverride("ELT106"));
}

TEST_F(OverrideDialog, a_wrong_password_empties_the_box_and_ok_waits_for_new_typing)
{
    dialog->m_blnCheckAdmAuth = true;
    whenAsked([](frmAdmAuth& shown) {
        // OK starts disabled and, from here on, is enabled only while the box holds text.
        EXPECT_FALSE(shown.cmdOK->isEnabled());
        EXPECT_EQ(shown.focusWidget(), shown.txtPassword);
        type(shown.txtPassword, "9999");
        EXPECT_TRUE(shown.cmdOK->isEnabled());
        QTest::mouseClick(shown.cmdOK, Qt::LeftButton);
        EXPECT_TRUE(shown.isVisible()) << "the dialog stays open";
        EXPECT_EQ(Str(shown.txtPassword->text()), "");
        EXPECT_FALSE(shown.cmdOK->isEnabled());
        EXPECT_FALSE(shown.m_blnAdmAuth);
        type(shown.txtPassword, "1");
        EXPECT_TRUE(shown.cmdOK->isEnabled());
        QTest::keyClick(shown.txtPassword, Qt::Key_Backspace);
        EXPECT_FALSE(shown.cmdOK->isEnabled());
        type(shown.txtPassword, "1234");
        QTest::mouseClick(shown.cmdOK, Qt::LeftButton);
    });
    EXPECT_TRUE(dialog->AskOverride("ELT109"));
    // No message box at any step.
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(OverrideDialog, cancel_refuses_and_switches_the_mode_off)
{
    struct Case {
        const char* how;
        std::function<void(frmAdmAuth&)> leave;
    } const cases[] = {
        {"cancel", [](frmAdmAuth& shown) { QTest::mouseClick(shown.cmdCancel, Qt::LeftButton); }},
        {"close box", [](frmAdmAuth& shown) { shown.close(); }},
        {"Escape", [](frmAdmAuth& shown) { QTest::keyClick(shown.txtPassword, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        dialog->m_blnCheckAdmAuth = true;
        dialog->m_blnAdmAuth = false;
        whenAsked([&](frmAdmAuth& shown) {
            type(shown.txtPassword, "12");
            c.leave(shown);
        });
        // Every way of leaving refuses and turns the mode off, while the dialog stays loaded and
        // hidden.
        EXPECT_FALSE(dialog->AskOverride("ELT110"));
        ASSERT_TRUE(dialog && ui::IsFormLoaded(dialog)) << "it stays loaded for the next use";
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_FALSE(dialog->m_blnCheckAdmAuth);
        EXPECT_FALSE(dialog->m_blnAdmAuth);
        // The mode stays off: the next refusal stands without asking.
        EXPECT_FALSE(dialog->AskOverride("ELT110"));
    }
    // One modal showing per row, since the second AskOverride in each round does not show it.
    EXPECT_EQ(messages.dialogs().size(), std::size(cases));
}

TEST_F(OverrideDialog, the_main_window_reaches_it_by_name)
{
    RegisterShellDialogs();
    // Destroys the loaded forms so the name lookup must create the dialog afresh after
    // registration.
    testsupport::DestroyLoadedForms();
    QWidget* loaded = ui::LoadFormByName("frmAdmAuth", nullptr);
    auto* byName = qobject_cast<frmAdmAuth*>(loaded);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(Str(byName->objectName()), "frmAdmAuth");
    EXPECT_FALSE(byName->isVisible());
    EXPECT_EQ(ui::LoadFormByName("frmAdmAuth", nullptr), loaded) << "one dialog for the program's life";
    auto* override = qobject_cast<pages::Override*>(loaded);
    ASSERT_NE(override, nullptr) << "the main window and the desks reach it through its interface";
    // SetOverrideMode sets both flags at once; with the grant on, AskOverride passes without the
    // dialog.
    override->SetOverrideMode(true, true);
    EXPECT_TRUE(byName->m_blnCheckAdmAuth);
    EXPECT_TRUE(byName->m_blnAdmAuth);
    EXPECT_TRUE(override->AskOverride("ELT106"));
    override->SetOverrideMode(false, false);
    EXPECT_FALSE(byName->m_blnCheckAdmAuth);
    EXPECT_FALSE(byName->m_blnAdmAuth);
}

}  // namespace
