/*
 * Exercises DbTransaction, the scope object that opens a transaction on the client connection,
 * together with the statement helpers that run inside it. SetUp builds the schema, connects the
 * client and opens a second session, `other`, which sees only committed rows, so committedRows
 * shows what a transaction really kept. ProbingMessages lets a test act as another workstation
 * while a box is up. TearDown fails the test on any problem the scripted seam recorded, then drops
 * the second session before the client state is reset.
 */
#include "core/dbtransaction.h"

#include "core/config.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "platform/runtime/beep.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/ui/scriptedmessages.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using testsupport::TestDatabase;

namespace {

using testsupport::Str;

// The loan foreign key is deferred, so a loan with an unknown type is accepted at insert and
// rejected only at COMMIT; that is how these tests make a commit fail. Reader R3 has type '02',
// which reader_type lacks, so type '01' matches exactly R1 and R2.
const QStringList kTransactionSchema = {
    QStringLiteral("CREATE TABLE reader_type (type_code varchar(4) CONSTRAINT pk_reader_type PRIMARY KEY)"),
    QStringLiteral("CREATE TABLE reader (cert_id varchar(20) CONSTRAINT pk_reader PRIMARY KEY, name varchar(40) NOT NULL, "
                   "reader_type varchar(4), debt numeric(12,2), card_state char(1))"),
    QStringLiteral("CREATE TABLE loan (prop_no varchar(20), type_code varchar(4) "
                   "CONSTRAINT fk_loan_ref_type REFERENCES reader_type (type_code) DEFERRABLE INITIALLY DEFERRED)"),
    QStringLiteral("CREATE SEQUENCE s_reader START WITH 1"),
    QStringLiteral("INSERT INTO reader_type VALUES ('01')"),
    QStringLiteral("INSERT INTO reader (cert_id, name, reader_type, card_state) VALUES ('R1', 'Ann', '01', '0')"),
    QStringLiteral("INSERT INTO reader (cert_id, name, reader_type, card_state) VALUES ('R2', 'Bob', '01', '0')"),
    QStringLiteral("INSERT INTO reader (cert_id, name, reader_type, card_state) VALUES ('R3', 'Cy', '02', '0')"),
};

// The scripted seam, which also runs a probe as each box comes up: what
// another workstation could do while the worker reads the box.
class ProbingMessages : public ui::ScriptedMessages {
public:
    ui::MessageAnswer showMessage(const ui::MessageRequest& request) override
    {
        // The probe runs before the scripted answer is taken, so it acts while the box would be on
        // screen; with no probe set this is the plain scripted seam.
        if (probe)
            probe();
        return ScriptedMessages::showMessage(request);
    }
    std::function<void()> probe;
};

class DbTransactionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the client state is reset, the schema goes in before the client
        // connects, and the second session opens last.
        testsupport::ResetClientState();
        database.run(kTransactionSchema);
        database.connectClient();
        other = database.connect();
    }

    void TearDown() override
    {
        // Every queued answer must have matched a box; any mismatch the seam recorded shows up
        // here as text.
        EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
        other.reset();
        testsupport::ResetClientState();
    }

    // Counted by another session: only committed rows.
    qint64 committedRows(const QString& where)
    {
        return other->Query(QStringLiteral("SELECT count(*) FROM reader WHERE ") + where).value(0, 0).toLong();
    }

    // True while the client's connection has a transaction open; tests check it is false after
    // every way a transaction ends.
    bool clientInTransaction() { return gOraDatabase->connection().InTransaction(); }

    void insertReader(const QString& id)
    {
        // ASSERT inside a helper returns only from the helper, so the test body goes on after a
        // failed insert while the failure still marks the test.
        ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO reader (cert_id, name) VALUES (%1, 'New')").arg(LIB_SqlQuote(id)), 0), 0)
            << Str(LastError.gstrErrDesc);
    }

    TestDatabase database;
    std::shared_ptr<db::Connection> other;
    ProbingMessages messages;
    ui::ScopedMessageSeam installed{messages};
};

TEST_F(DbTransactionTest, an_uncommitted_transaction_is_rolled_back_when_it_goes_out_of_scope)
{
    // With leaveEarly the lambda returns after R9, otherwise after R10; either way the transaction
    // leaves scope without Commit.
    auto saveThenLeave = [this](bool leaveEarly) {
        DbTransaction transaction;
        insertReader(QStringLiteral("R9"));
        if (leaveEarly)
            return;
        insertReader(QStringLiteral("R10"));
    };
    for (const bool leaveEarly : {true, false}) {
        saveThenLeave(leaveEarly);
        // Both ways, the client ends outside any transaction and the other session sees neither
        // row.
        EXPECT_FALSE(clientInTransaction()) << leaveEarly;
        EXPECT_EQ(committedRows(QStringLiteral("cert_id IN ('R9', 'R10')")), 0) << leaveEarly;
    }
    // The session goes on outside any transaction: the next statement stays.
    insertReader(QStringLiteral("R11"));
    EXPECT_EQ(committedRows(QStringLiteral("cert_id = 'R11'")), 1);
}

TEST_F(DbTransactionTest, a_run_time_error_thrown_inside_rolls_the_transaction_back)
{
    try {
        DbTransaction transaction;
        insertReader(QStringLiteral("R9"));
        // The throw leaves the scope during unwinding, so the destructor's rollback must run then
        // as well.
        throw RuntimeError(vbErr::Overflow);
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), vbErr::Overflow);
    }
    EXPECT_FALSE(clientInTransaction());
    EXPECT_EQ(committedRows(QStringLiteral("cert_id = 'R9'")), 0);
}

TEST_F(DbTransactionTest, commit_keeps_the_work_and_what_follows_it_ends_nothing)
{
    {
        DbTransaction transaction;
        insertReader(QStringLiteral("R9"));
        EXPECT_TRUE(transaction.IsOpen());
        // Commit returns 0 and closes the transaction; the Rollback and second Commit that follow
        // act on a closed transaction and change nothing, so R9 stays and the second Commit still
        // returns 0.
        ASSERT_EQ(transaction.Commit(), 0) << Str(LastError.gstrErrDesc);
        EXPECT_FALSE(transaction.IsOpen());
        transaction.Rollback();
        EXPECT_EQ(transaction.Commit(), 0);
        // Outside the transaction now: this statement commits by itself.
        insertReader(QStringLiteral("R10"));
    }
    // Two rows: R9 kept by the Commit, R10 committed on its own.
    EXPECT_EQ(committedRows(QStringLiteral("cert_id IN ('R9', 'R10')")), 2);
}

TEST_F(DbTransactionTest, a_failed_commit_is_recorded_as_the_commit_helper_records_it_and_keeps_nothing)
{
    int beeps = 0;
    // The handler counts beeps in place of a sound; the failed commit must beep exactly once.
    SetBeepHandler([&] { ++beeps; });
    {
        DbTransaction transaction;
        insertReader(QStringLiteral("R9"));
        // The deferred foreign key lets this insert pass; its failure surfaces at the commit.
        ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO loan VALUES ('P1', 'XX')"), 0), 0) << "checked at the commit";
        EXPECT_EQ(transaction.Commit(), -1);
    }
    // The record names LIB_DB_CommitTrans as the procedure, ORA 2091, and the constraint in upper
    // case, and R9 is gone together with the loan.
    EXPECT_EQ(LastError.gintErrKind, ERR_KIND_EXECUTE);
    EXPECT_EQ(Str(LastError.gstrErrProc), "LIB_DB_CommitTrans");
    EXPECT_EQ(LastError.glngOraErr, 2091);
    EXPECT_TRUE(LastError.gstrErrDesc.contains(QStringLiteral("FK_LOAN_REF_TYPE"))) << Str(LastError.gstrErrDesc);
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(clientInTransaction());
    EXPECT_EQ(committedRows(QStringLiteral("cert_id = 'R9'")), 0);
}

// Work left for the commit runs once the transaction's rows are committed and
// its locks gone, and never for a transaction that kept nothing.
TEST_F(DbTransactionTest, work_left_for_the_commit_runs_after_it_and_goes_with_a_rollback_or_a_failed_commit)
{
    // Silences the beep that the failed-commit case causes.
    SetBeepHandler([] {});
    enum class Ends { Commit, Rollback, OutOfScope, FailedCommit, InnerCommit, NoTransaction };
    const struct {
        const char* name;
        Ends ends;
        bool runs;
    } cases[] = {
        {"committed", Ends::Commit, true},
        {"rolled back", Ends::Rollback, false},
        {"left without a commit", Ends::OutOfScope, false},
        {"its commit failed", Ends::FailedCommit, false},
        {"committed by a transaction that joined it", Ends::InnerCommit, true},
        {"no transaction open", Ends::NoTransaction, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The other session removes the previous case's rows and commits at once, so every case
        // starts with no R9 and no loan.
        other->Execute(QStringLiteral("DELETE FROM reader WHERE cert_id = 'R9'"));
        other->Execute(QStringLiteral("DELETE FROM loan"));
        std::optional<qint64> seen;  // the committed rows the work found, when it ran
        // The work counts R9 through the other session: 1 proves it ran after the commit made the
        // row visible, and 0 that it ran with nothing committed.
        const auto work = [&] { seen = committedRows(QStringLiteral("cert_id = 'R9'")); };
        if (c.ends == Ends::NoTransaction) {
            // With no open transaction the work runs at once and sees 0.
            LIB_DB_AfterCommit(work);
            EXPECT_EQ(seen, std::optional<qint64>(0)) << "at once";
            continue;
        }
        {
            DbTransaction transaction;
            insertReader(QStringLiteral("R9"));
            LIB_DB_AfterCommit(work);
            // Registered inside the transaction, the work must wait for the end.
            EXPECT_FALSE(seen) << "not inside the transaction";
            switch (c.ends) {
            case Ends::Commit:
                EXPECT_EQ(transaction.Commit(), 0);
                break;
            case Ends::Rollback:
                transaction.Rollback();
                break;
            case Ends::FailedCommit:
                ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO loan VALUES ('P1', 'XX')"), 0), 0);
                EXPECT_EQ(transaction.Commit(), -1);
                // The failed commit's record is cleared so it does not carry into the next case.
                LastError = LastErrorRecord();
                break;
            case Ends::InnerCommit: {
                // A second DbTransaction opened while one is open joins it; the expected 1 shows
                // that its Commit commits the outer transaction's R9 and runs the work.
                DbTransaction joined;
                EXPECT_EQ(joined.Commit(), 0);
                break;
            }
            default:
                break;
            }
        }
        // The committed and joined-commit cases see 1; every other ending drops the work, so seen
        // stays empty.
        EXPECT_EQ(seen, c.runs ? std::optional<qint64>(1) : std::nullopt);
        // Nothing is left over for the next transaction's commit.
        seen.reset();
        // A fresh transaction's commit must not run the work a second time.
        DbTransaction next;
        EXPECT_EQ(next.Commit(), 0);
        EXPECT_FALSE(seen);
    }
}

TEST_F(DbTransactionTest, the_driver_counts_the_rows_each_statement_changed_also_those_the_layer_rewrites)
{
    struct Case {
        const char* statement;
        qint64 changed;
    };
    // Worked counts: type '01' is R1 and R2, so 2; the INSERT ... SELECT copies all three readers
    // as S-rows, 3; the sequence insert adds one Q-row; the DELETE removes those 3 plus 1, 4; a
    // SELECT changes 0.
    const Case cases[] = {
        {"UPDATE reader SET debt = 1 WHERE reader_type = '01'", 2},
        {"UPDATE reader SET debt = 1 WHERE cert_id = 'nobody'", 0},
        {"UPDATE reader SET card_state = '' WHERE cert_id = 'R1'", 1},  // '' is NULL
        {"UPDATE reader SET name = name || '' || '*' WHERE cert_id IN ('R1', 'R2')", 2},
        {"INSERT INTO reader (cert_id, name) SELECT 'S' || cert_id, name FROM reader", 3},
        {"INSERT INTO reader (cert_id, name) VALUES ('Q' || s_reader.nextval, 'Q')", 1},
        {"DELETE FROM reader WHERE cert_id LIKE 'S%' OR cert_id LIKE 'Q%'", 4},
        {"SELECT cert_id FROM reader", 0},
    };
    // Inside a transaction every statement runs under a savepoint of its own
    // on PostgreSQL; the count must still be the statement's.
    for (const bool inTransaction : {false, true}) {
        // The transaction exists only in the second pass and ends with the loop body uncommitted,
        // so that pass's changes are rolled back.
        std::optional<DbTransaction> transaction;
        if (inTransaction)
            transaction.emplace();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.statement) + (inTransaction ? " in a transaction" : ""));
            qint64 changed = -1;
            // changed starts at -1, so a call that leaves it unset fails the check.
            ASSERT_EQ(LIB_DB_ExecuteCount(QString::fromUtf8(c.statement), changed, 0), 0) << Str(LastError.gstrErrDesc);
            EXPECT_EQ(changed, c.changed);
        }
    }
    qint64 changed = -1;
    // A failing statement returns -1, sets changed to 0 and records ORA 942 for the missing table;
    // the record is cleared afterwards.
    EXPECT_EQ(LIB_DB_ExecuteCount(QStringLiteral("UPDATE nosuch SET a = 1"), changed, 0), -1);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(LastError.glngOraErr, 942);
    LastError = LastErrorRecord();
}

TEST_F(DbTransactionTest, a_checked_update_that_another_session_got_to_first_fails_and_the_transaction_rolls_back)
{
    // What the worker's window read.
    SelectResult read;
    // The window's read comes before the other workstation's change, and it sees card_state '0'.
    ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT card_state FROM reader WHERE cert_id = 'R1'"), read, 0), 0);
    ASSERT_EQ(Str(read(2, 0).toText()), "0");

    // The other workstation sets R1's card_state to '1', so the checked update's "card_state =
    // '0'" then matches no row.
    auto otherWorkstationTakesR1 = [this] {
        EXPECT_EQ(other->Execute(QStringLiteral("UPDATE reader SET card_state = '1' WHERE cert_id = 'R1'")), 1);
    };
    // SQLite gives the transaction the write lock when it begins, so the
    // other connection's change comes before it; PostgreSQL lets it come
    // in the middle, committed before the checked update runs.
    const bool sqlite = testsupport::CurrentBackend() == db::Backend::Sqlite;
    if (sqlite)
        otherWorkstationTakesR1();

    bool otherCouldWrite = false;
    {
        DbTransaction transaction;
        // This update takes R2's row inside the transaction; the probe later tries to change the
        // same row.
        ASSERT_EQ(LIB_DB_Execute(QStringLiteral("UPDATE reader SET debt = 5 WHERE cert_id = 'R2'"), 0), 0);
        if (!sqlite)
            otherWorkstationTakesR1();
        gstrSQL = QStringLiteral("UPDATE reader SET card_state = '2' WHERE cert_id = 'R1' AND card_state = '0'");
        // Expected 1 row, changed 0: the call returns -1 and records ERR_KIND_ROWS_CHANGED under
        // its own name.
        ASSERT_EQ(LIB_DB_ExecuteExpect(gstrSQL, 1), -1);
        EXPECT_EQ(LastError.gintErrKind, ERR_KIND_ROWS_CHANGED);
        EXPECT_EQ(Str(LastError.gstrErrProc), "LIB_DB_ExecuteExpect");

        // The rollback comes before LIB_ErrorHandle, so the box is shown with nothing locked.
        transaction.Rollback();
        // While the box is up, another workstation may change the row this
        // transaction had changed: nothing is locked any more.
        messages.probe = [&] {
            // Runs from inside the box, and it can change R2 only because the rollback released
            // the row.
            otherCouldWrite = other->Execute(QStringLiteral("UPDATE reader SET debt = 7 WHERE cert_id = 'R2'")) == 1;
        };
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = {}, .text = QStringLiteral("该记录已被其他工作站修改，请重新读取后再试。")});
        // The handler shows the default literal with the error icon and clears the recorded kind.
        LIB_ErrorHandle();
    }
    EXPECT_TRUE(otherCouldWrite);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].icon, ui::MessageIcon::Error);
    EXPECT_EQ(LastError.gintErrKind, ERR_KIND_NONE);
    EXPECT_EQ(committedRows(QStringLiteral("cert_id = 'R1' AND card_state = '1'")), 1) << "the other workstation's change stands";
    EXPECT_EQ(committedRows(QStringLiteral("cert_id = 'R2' AND debt = 7")), 1) << "nothing of the failed transaction stays";
}

TEST_F(DbTransactionTest, a_checked_statement_passes_only_on_the_expected_count_and_shows_the_callers_own_message)
{
    // Only ELT113 is in the message table, so that code can be shown together with its text.
    gvarMessages = testsupport::MakeResult({"msg_id", "msg_content"}, {{"ELT113", u"该书已经借给其他读者！"}});
    struct Case {
        const char* statement;
        qint64 expected;
        const char* message;  // the caller's, or empty
        int result;
        const char* code;     // shown: the code, or empty for a literal
        const char* shown;
    };
    // The third case fails because type '01' changes 2 rows, not 1. A message starting with 'E' is
    // shown as a literal without that letter. An empty one falls back to the default literal, and
    // a known code is shown as the code.
    const Case cases[] = {
        {"UPDATE reader SET debt = 1 WHERE cert_id = 'R1' AND card_state = '0'", 1, "", 0, "", ""},
        {"UPDATE reader SET debt = 1 WHERE reader_type = '01'", 2, "", 0, "", ""},
        {"UPDATE reader SET debt = 1 WHERE reader_type = '01'", 1, "", -1, "", "该记录已被其他工作站修改，请重新读取后再试。"},
        {"UPDATE reader SET debt = 1 WHERE cert_id = 'R1' AND card_state = '9'", 1, "ELT113", -1, "ELT113",
         "该书已经借给其他读者！"},
        {"DELETE FROM reader WHERE cert_id = 'nobody'", 1, "E该读者已被注销！", -1, "", "该读者已被注销！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // Each case has its own transaction; a passing case ends uncommitted when it leaves scope.
        DbTransaction transaction;
        gstrSQL = QString::fromUtf8(c.statement);
        EXPECT_EQ(LIB_DB_ExecuteExpect(gstrSQL, c.expected, QString::fromUtf8(c.message)), c.result);
        if (c.result == 0) {
            EXPECT_EQ(LastError.gintErrKind, ERR_KIND_NONE);
            continue;
        }
        // The rollback again comes before the box, so nothing is held while it is up.
        transaction.Rollback();
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = QString::fromUtf8(c.code), .text = QString::fromUtf8(c.shown)});
        LIB_ErrorHandle();
    }
    // Every queued answer was taken, so each failing case used its box.
    EXPECT_EQ(messages.stepsLeft(), 0u);
}

}  // namespace
