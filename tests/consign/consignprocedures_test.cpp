/*
 * Drives the circulation stored procedures (loans, returns, reservation arrivals and reader
 * updates) through LIB_DB_CallProc against a test database whose server clock is pinned, then
 * reads the written tables back column by column. Before each test the fixture builds the schema,
 * connects the client, pins the clock, opens a session and adds two readers. Helpers build copies,
 * argument lists and the signed hold-loan arguments. A refused call is checked by comparing a text
 * Snapshot of every written table before and after, so a refusal must leave all of them unchanged.
 * Error codes come back through the global LastError, which each check reads right after its call.
 */
#include "core/dbtransaction.h"
#include "core/holdloansignature.h"
#include "core/lasterror.h"
#include "core/libdb.h"

#include "db/fixturebuilder.h"
#include "db/schema.h"
#include "platform/db/dberror.h"
#include "platform/db/oraclient.h"
#include "platform/db/procedures/holdloankey.h"
#include "platform/db/procedures/serverclock.h"
#include "platform/db/procedures/serverprocedures.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"

#include <QCryptographicHash>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using testsupport::Str;

QString Q(const QString& text)
{
    // Makes a quoted literal for a procedure argument; numeric arguments in these tests are
    // written bare instead. Attachment and remark texts with embedded quotes and commas are read
    // back unchanged, which checks the quoting end to end.
    return LIB_SqlQuote(text);
}

QString Call(const char* procedure, const QStringList& arguments)
{
    // Builds the call text as the procedure name, one space, then the arguments joined by commas
    // with no brackets. Each argument goes in as given, so it must already be quoted or bare as
    // the procedure expects.
    return QString::fromLatin1(procedure) + u' ' + arguments.join(u',');
}

// The server's clock for every test: 2026-12-01 09:30:00.
const QDate kToday(2026, 12, 1);
// This is the same instant as kToday in the packed form the procedures store, with no blank
// between date and time; the signature tests show that a form with a blank is refused. Unsigned
// loans' lend_date and returns' ret_date are expected to equal this text.
const QString kNow = QStringLiteral("2026-12-0109:30:00");

class ConsignProcedures : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is pinned before the session opens and before any procedure runs, so every
        // stamp a call writes from the server clock matches kNow.
        database.createSchema();
        database.connectClient();
        db::ServerClock::Pin(QDateTime(kToday, QTime(9, 30, 0)));
        session = database.connect();
        // The builder works on *session and today's date. reader is the default reader; other is a
        // second one, used wherever a call must name someone other than the borrower.
        library = std::make_unique<demo::FixtureBuilder>(*session, kToday);
        reader = library->AddReader({}).certId;
        other = library->AddReader({.name = QStringLiteral("李四")}).certId;
    }
    void TearDown() override
    {
        // The builder was built on *session, so it is destroyed before the session it uses.
        library.reset();
        session.reset();
        testsupport::ResetClientState();
    }

    db::Rowset Select(const QString& sql) { return session->Query(sql); }
    QString Text(const QString& sql)
    {
        const db::Rowset rows = Select(sql);
        // Returns the marker "<no row>" when the query finds nothing, so a missing row fails a
        // text comparison visibly instead of reading a row that is not there.
        return rows.rowCount == 0 ? QStringLiteral("<no row>") : rows.value(0, 0).toText();
    }
    // Counts the rows of a whole table through SELECT *.
    qsizetype Count(const QString& table) { return Select(QStringLiteral("SELECT * FROM ") + table).rowCount; }

    // Every row of the tables the procedures write, as text, to show that a
    // refused call left all of them as they were.
    QString Snapshot()
    {
        // Each table's rows are sorted by their first two columns, so the text does not depend on
        // the order the database returns them. Each cell ends with '|' and each row with a
        // newline, under the table's name, so any written column shows up as a difference between
        // two snapshots.
        QString all;
        for (const char* table : {"lend_lst", "lend_hist", "exceed_fine_lst", "item", "reader", "call_no_lst", "preg_lst",
                                  "preg_arri_lst", "reader_volt_lst"}) {
            const db::Rowset rows = Select(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(QString::fromLatin1(table)));
            all += QString::fromLatin1(table) + u'\n';
            for (qsizetype r = 0; r < rows.rowCount; ++r) {
                for (size_t c = 0; c < rows.columns.size(); ++c)
                    all += rows.value(r, static_cast<qsizetype>(c)).toText() + u'|';
                all += u'\n';
            }
        }
        return all;
    }

    demo::FixtureBuilder::CopyKeys Copy(const QString& location = QStringLiteral("A01"))
    {
        // Each call adds a new title with one copy. The title's class is set to I242 because the
        // loan test expects lend_hist.cls_id to carry it. The location defaults to A01, which loan
        // and fine rows are expected to copy into location_f.
        const auto title = library->AddTitle({});
        database.run({QStringLiteral("UPDATE call_no_lst SET cls_id = 'I242' WHERE call_no = %1").arg(Q(title.callNo))});
        return library->AddCopy({.title = title, .location = location});
    }

    // The eight arguments of an ordinary loan at the desk.
    QStringList LoanArguments(const QString& cert, const QString& prop, const QString& due = QStringLiteral("2026-12-31"))
    {
        // The positions are reader, copy, due date, rule number, attachment, responsible worker,
        // hand-held flag and counting flag. The loan test's cases show the seventh as pda_flag and
        // the eighth deciding whether the totals grow. Only the first six, taken through mid(0,
        // 6), form LT_lendbook's call.
        return {Q(cert), Q(prop), Q(due), Q("0000000001"), Q(QString()), Q("0001"), Q("0"), Q("1")};
    }

    // The allocation desk's twelve arguments, signed as it signs them.
    QStringList SignedArguments(const QString& cert, const QString& prop, const QString& at = kNow)
    {
        // Appends two empty arguments, the date-time the desk signed, and the signature over that
        // date-time and the copy's property number. With the default `at` the signed time equals
        // the pinned clock.
        return LoanArguments(cert, prop) + QStringList{Q(QString()), Q(QString()), Q(at), Q(LIB_HoldLoanSignature(at, prop))};
    }

    void ExpectRefused(const QString& call, int ora, const QString& before)
    {
        // A refusal is a -1 return with the procedure's code in LastError.glngOraErr; the
        // description is printed on failure. The snapshot afterwards must equal `before` exactly.
        EXPECT_EQ(LIB_DB_CallProc(call, 0), -1);
        EXPECT_EQ(LastError.glngOraErr, ora) << Str(LastError.gstrErrDesc);
        EXPECT_EQ(Str(Snapshot()), Str(before)) << "a refused call writes nothing";
    }

    // Owns the test schema and the client connection, and offers run() for setup SQL that bypasses
    // the procedures.
    testsupport::TestDatabase database;
    std::shared_ptr<db::Connection> session;
    std::unique_ptr<demo::FixtureBuilder> library;
    // Certificate id of the reader most calls lend to.
    QString reader;
    QString other;
};

// ---- Loans ----------------------------------------------------------------

TEST_F(ConsignProcedures, a_loan_makes_the_loan_and_its_open_history_and_marks_the_copy_lent)
{
    // due is passed as the third argument and read back as norm_ret_date. lent is the expected
    // lend_date; any value other than kNow switches the case to the signed twelve-argument form.
    struct Case {
        const char* what;
        const char* procedure;
        QStringList extra;    // after the six common arguments
        QString due;
        const char* pda;
        const char* rele;     // lend_hist.rele_flag
        bool counted;
        QString lent;         // lend_date
    };
    const Case cases[] = {
        {"the hand-over's hold loan", "LT_lendbook", {}, "2026-12-31", "0", "1", true, kNow},
        {"the desk's loan", "LT_lendbook_new", {Q("0"), Q("1")}, "2026-12-31", "0", "0", true, kNow},
        {"an hour loan from a hand-held, not counted", "LT_lendbook_new", {Q("1"), Q("0")}, "2026-12-0313:30:00", "1", "0",
         false, kNow},
        {"the allocation desk's signed hold loan", "LT_lendbook_new", {}, "2026-12-31", "0", "1", true,
         "2026-12-0109:28:41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto copy = Copy();
        const QString attachment = QStringLiteral("光盘1张, 说明书'附'");
        QStringList arguments = {Q(reader), Q(copy.propNo), Q(c.due), Q("0000000003"), Q(attachment), Q("0001")};
        // A lend date other than kNow marks the signed case: pda 0, counted 1, two empties, that
        // date-time and its signature. lend_lst then takes the signed date-time rather than the
        // server clock. c.extra is empty for LT_lendbook, which takes only the six common
        // arguments.
        if (c.lent != kNow) {
            arguments += {Q("0"), Q("1"), Q(QString()), Q(QString()), Q(c.lent), Q(LIB_HoldLoanSignature(c.lent, copy.propNo))};
        } else {
            arguments += c.extra;
        }
        // Read anew in each case because every case lends to the same reader. COALESCE turns a
        // never-set total into 0 so that the later +1 or +0 compares.
        const double totalBefore = Select(QStringLiteral("SELECT COALESCE(total_lend_qty, 0) FROM reader WHERE cert_id = ") + Q(reader))
                                       .value(0, 0)
                                       .toDouble();
        ASSERT_EQ(LIB_DB_CallProc(Call(c.procedure, arguments), 0), 0) << Str(LastError.gstrErrDesc);

        const QString where = QStringLiteral(" WHERE prop_no = ") + Q(copy.propNo);
        db::Rowset loan = Select(QStringLiteral("SELECT cert_id, lend_date, norm_ret_date, renew_times, asback_times, resp_wkr, "
                                                "attachment, rule_no_f, location_f, pda_flag FROM lend_lst") + where);
        ASSERT_EQ(loan.rowCount, 1);
        // Renewal counts start at 0, and location_f comes from the copy's A01.
        const std::vector<Variant> expectedLoan = {reader, c.lent, c.due, 0, 0, "0001", attachment, "0000000003", "A01", c.pda};
        for (size_t i = 0; i < expectedLoan.size(); ++i)
            EXPECT_EQ(loan.value(0, static_cast<qsizetype>(i)), expectedLoan[i]) << "lend_lst column " << i;

        db::Rowset history = Select(QStringLiteral("SELECT cert_id_f, marc_rec_no_f, lend_date, ret_date, excd_days, resp_wkr, "
                                                   "code1, cls_id, attachment, preg_flag, rele_flag, copy_flag, rule_no_f, "
                                                   "pda_flag FROM lend_hist WHERE prop_no_f = ") + Q(copy.propNo));
        ASSERT_EQ(history.rowCount, 1);
        // ret_date is NULL because the history stays open until the return. rele_flag is 1 only in
        // the two hold-loan cases, LT_lendbook and the signed call.
        const std::vector<Variant> expectedHistory = {reader, copy.marcNo, c.lent, Variant::Null(), 0, "0001", "A01", "I242",
                                                      attachment, "0", c.rele, "0", "0000000003", c.pda};
        for (size_t i = 0; i < expectedHistory.size(); ++i)
            EXPECT_EQ(history.value(0, static_cast<qsizetype>(i)), expectedHistory[i]) << "lend_hist column " << i;

        EXPECT_EQ(Str(Text(QStringLiteral("SELECT book_lend_flag FROM item") + where)), "1");
        // An uncounted hand-held loan still marks the copy lent but adds nothing: the reader's
        // total, the copy's and the call number's counts stay, and last_use_date stays empty. A
        // counted loan adds 1 to each and stamps the pinned day.
        const int added = c.counted ? 1 : 0;
        EXPECT_EQ(Select(QStringLiteral("SELECT total_lend_qty FROM reader WHERE cert_id = ") + Q(reader)).value(0, 0).toDouble(),
                  totalBefore + added);
        // Each case lends a fresh copy of a fresh title, so the copy's and call number's counts
        // start from none and equal `added` directly.
        const db::Rowset item = Select(QStringLiteral("SELECT COALESCE(total_circ_times, 0), last_use_date FROM item") + where);
        EXPECT_EQ(item.value(0, 0).toDouble(), added);
        EXPECT_EQ(Str(item.value(0, 1).toText()), c.counted ? "2026-12-01" : "");
        EXPECT_EQ(Select(QStringLiteral("SELECT total_circ_times FROM call_no_lst WHERE call_no = ") + Q(copy.callNo))
                      .value(0, 0)
                      .toDouble(),
                  added);
    }
}

TEST_F(ConsignProcedures, lending_the_readers_own_arrived_reservation_closes_it_and_another_readers_is_refused)
{
    const auto copy = Copy();
    // The reader's reservation has arrived for this copy and is neither taken nor dealt with. The
    // copy carries flag '2', the state the reservation test shows for a copy kept by
    // LT_retpregbook.
    database.run({QStringLiteral("INSERT INTO preg_arri_lst (cert_id, prop_no, call_no_f, preg_arri_date, keep_end_date, "
                                 "preg_keep_days, take_flag, pregarri_deal_flag) VALUES (%1, %2, %3, '2026-11-2910:00:00', "
                                 "'2026-12-06', 7, '0', '0')")
                      .arg(Q(reader), Q(copy.propNo), Q(copy.callNo)),
                  QStringLiteral("UPDATE item SET book_lend_flag = '2' WHERE prop_no = ") + Q(copy.propNo)});

    // Snapshot() is evaluated as an argument before the refused call runs, so it records the state
    // beforehand.
    ExpectRefused(Call("LT_lendbook_new", LoanArguments(other, copy.propNo)), db::circ::CopyHeldForReservation, Snapshot());

    // Lending to the reserving reader marks the arrival dealt with, writes preg_flag 1 into the
    // loan's history and moves the copy from '2' to '1'.
    ASSERT_EQ(LIB_DB_CallProc(Call("LT_lendbook_new", LoanArguments(reader, copy.propNo)), 0), 0) << Str(LastError.gstrErrDesc);
    EXPECT_EQ(Str(Text(QStringLiteral("SELECT pregarri_deal_flag FROM preg_arri_lst WHERE prop_no = ") + Q(copy.propNo))), "1");
    EXPECT_EQ(Str(Text(QStringLiteral("SELECT preg_flag FROM lend_hist WHERE prop_no_f = ") + Q(copy.propNo))), "1");
    EXPECT_EQ(Str(Text(QStringLiteral("SELECT book_lend_flag FROM item WHERE prop_no = ") + Q(copy.propNo))), "1");
}

TEST_F(ConsignProcedures, a_loan_is_refused_for_an_unknown_reader_or_copy_a_lent_copy_and_a_due_date_that_is_no_date)
{
    // The first copy is lent with LT_lendbook's six arguments so that cases can hit a copy already
    // on loan; spare stays on the shelf for the argument checks.
    const auto lent = Copy();
    ASSERT_EQ(LIB_DB_CallProc(Call("LT_lendbook", LoanArguments(reader, lent.propNo).mid(0, 6)), 0), 0)
        << Str(LastError.gstrErrDesc);
    const auto spare = Copy();
    struct Case {
        const char* what;
        QString call;
        int ora;
    };
    // Only the due date varies, so any refusal from these calls comes from the due date alone.
    auto withDue = [&](const char* due) { return Call("LT_lendbook_new", LoanArguments(reader, spare.propNo, QString::fromUtf8(due))); };
    // Where a call is wrong in two ways, the expected code shows which check runs first: an
    // unknown reader wins over an unknown or lent copy. An empty due date and a 20-character one
    // reach the column and fail there. Badly formed dates and a counting flag other than 0 or 1
    // are refused by the procedure. A wrong argument count fails compilation, each procedure by
    // its own count.
    const Case cases[] = {
        {"unknown reader", Call("LT_lendbook_new", LoanArguments("NOBODY", spare.propNo)), db::circ::UnknownReader},
        {"unknown copy", Call("LT_lendbook_new", LoanArguments(reader, "NOCOPY")), db::circ::UnknownCopy},
        {"unknown reader and copy: the reader first", Call("LT_lendbook_new", LoanArguments("NOBODY", "NOCOPY")),
         db::circ::UnknownReader},
        {"unknown reader of a lent copy: the reader first", Call("LT_lendbook_new", LoanArguments("NOBODY", lent.propNo)),
         db::circ::UnknownReader},
        {"the copy is lent: a second loan never overwrites it", Call("LT_lendbook_new", LoanArguments(other, lent.propNo)),
         db::circ::CopyOnLoan},
        {"the same reader again", Call("LT_lendbook", LoanArguments(reader, lent.propNo).mid(0, 6)), db::circ::CopyOnLoan},
        {"month 13", withDue("2026-13-01"), db::circ::InvalidDueDate},
        {"no date", withDue("明天"), db::circ::InvalidDueDate},
        {"hour 25", withDue("2026-12-0125:00:00"), db::circ::InvalidDueDate},
        {"slashes", withDue("2026/12/01"), db::circ::InvalidDueDate},
        {"no due date", withDue(""), db::ora::CannotInsertNull},
        {"a text too long for its column", withDue("2026-12-01 10:00:00x"), db::ora::ValueTooLarge},
        {"a counting flag that is neither", Call("LT_lendbook_new", LoanArguments(reader, spare.propNo).mid(0, 7) << Q("2")),
         db::circ::InvalidArgument},
        {"seven arguments", Call("LT_lendbook_new", LoanArguments(reader, spare.propNo).mid(0, 7)), db::ora::PlsqlCompilationError},
        {"nine arguments", Call("LT_lendbook_new", LoanArguments(reader, spare.propNo) << Q(QString())),
         db::ora::PlsqlCompilationError},
        {"the hand-over's loan with eight", Call("LT_lendbook", LoanArguments(reader, spare.propNo)), db::ora::PlsqlCompilationError},
    };
    // One snapshot serves all cases, so each refusal must leave exactly the state after the first
    // loan. A case that wrote would also break every case after it.
    const QString before = Snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(c.call, c.ora, before);
    }
    // None of the refused second loans replaced the first: the lent copy still belongs to reader.
    EXPECT_EQ(Str(Text(QStringLiteral("SELECT cert_id FROM lend_lst WHERE prop_no = ") + Q(lent.propNo))), Str(reader));
}

TEST_F(ConsignProcedures, runs_in_the_callers_transaction_and_never_commits)
{
    const auto copy = Copy();
    const QString before = Snapshot();
    {
        DbTransaction transaction;
        // The call succeeds inside the transaction. The snapshot after the scope matches the one
        // before, which shows the procedure issued no commit of its own.
        ASSERT_EQ(LIB_DB_CallProc(Call("LT_lendbook_new", LoanArguments(reader, copy.propNo)), 0), 0)
            << Str(LastError.gstrErrDesc);
    }  // rolled back on leaving the scope
    EXPECT_EQ(Str(Snapshot()), Str(before));
}

// Same fixture under its own name; it adds no member.
class ConsignProceduresOnPostgres : public ConsignProcedures {};

TEST_F(ConsignProceduresOnPostgres, two_desks_lending_one_copy_at_once_make_one_loan)
{
    const auto copy = Copy();
    // A second client session, opened apart from the fixture's session, stands for another desk.
    auto otherDesk = OraSession::Create();
    auto otherDatabase = otherDesk->OpenDatabase(database.dsn(300), database.user() + u'/' + database.password(), 0);
    // The second desk's call is an anonymous block sent with ExecuteSQL, so its errors are read
    // from that session's LastServerErrText.
    const QString secondLoan =
        QStringLiteral("Begin LT_lendbook_new(%1); end;").arg(LoanArguments(other, copy.propNo).join(u','));

    // The transaction keeps the first loan uncommitted while the second desk tries.
    DbTransaction transaction;
    ASSERT_EQ(LIB_DB_CallProc(Call("LT_lendbook_new", LoanArguments(reader, copy.propNo)), 0), 0) << Str(LastError.gstrErrDesc);
    // The first desk's loan is not committed yet: the second desk waits for
    // it, and its wait ends as a lock, never as a second loan.
    EXPECT_THROW(otherDatabase->ExecuteSQL(secondLoan), OraServerError);
    EXPECT_TRUE(otherDatabase->LastServerErrText().startsWith(QStringLiteral("ORA-00054"))) << Str(otherDatabase->LastServerErrText());
    ASSERT_EQ(transaction.Commit(), 0);
    // After the commit the same call still fails, now with a different server code. The copy ends
    // with exactly one loan, the reader's, and one history row.
    EXPECT_THROW(otherDatabase->ExecuteSQL(secondLoan), OraServerError);
    EXPECT_TRUE(otherDatabase->LastServerErrText().startsWith(QStringLiteral("ORA-20103"))) << Str(otherDatabase->LastServerErrText());

    const db::Rowset loans = Select(QStringLiteral("SELECT cert_id FROM lend_lst"));
    ASSERT_EQ(loans.rowCount, 1);
    EXPECT_EQ(Str(loans.value(0, 0).toText()), Str(reader));
    EXPECT_EQ(Count("lend_hist"), 1);
}

// ---- The allocation desk's signature ----------------------------------------

TEST_F(ConsignProcedures, the_signed_call_takes_the_desks_signature_and_refuses_any_other_writing_nothing)
{
    const auto copy = Copy();
    const QString good = LIB_HoldLoanSignature(kNow, copy.propNo);
    ASSERT_EQ(good.size(), 20);
    QString flipped = good;
    // Changing character 3 to A, or to B if it already was A, yields a signature that differs from
    // the good one in exactly one place.
    flipped[3] = flipped[3] == u'A' ? u'B' : u'A';
    // otherKey is signed while a different key is set through SetHoldLoanKey, so it must differ
    // from the good signature.
    db::SetHoldLoanKey(QStringLiteral("AbCdEfGhIj"));
    const QString otherKey = LIB_HoldLoanSignature(kNow, copy.propNo);
    db::SetHoldLoanKey(QString());
    ASSERT_NE(otherKey, good);
    const QString stale = QStringLiteral("2026-12-0109:19:59");  // ten minutes and a second before the server's clock
    // early lies the same distance ahead of the clock as stale lies behind it. Both are refused,
    // while the minute-old signature below is accepted.
    const QString early = QStringLiteral("2026-12-0109:40:01");
    // The full 32-character uppercase MD5 hex of date-time, current key and property number. The
    // signature is a 20-character cut of it, so the whole digest must be refused.
    const QString whole = QString::fromLatin1(
        QCryptographicHash::hash((kNow + db::HoldLoanKey() + copy.propNo).toLatin1(), QCryptographicHash::Md5).toHex().toUpper());

    struct Case {
        const char* what;
        QString at;
        QString signature;
    };
    // Each case signs with the current key unless it says otherwise, so the refusal comes from the
    // one thing it changes: a character, the key, the copy, the letter case, the length, the age
    // or the form of the date-time.
    const Case cases[] = {
        {"a wrong character", kNow, flipped},
        {"no signature", kNow, QString()},
        {"signed with another key", kNow, otherKey},
        {"signed for another copy", kNow, LIB_HoldLoanSignature(kNow, "F999999999")},
        {"lower case", kNow, good.toLower()},
        {"the whole digest", kNow, whole},
        {"a replayed signature", stale, LIB_HoldLoanSignature(stale, copy.propNo)},
        {"a date-time ahead of the server", early, LIB_HoldLoanSignature(early, copy.propNo)},
        {"no date-time", QString(), LIB_HoldLoanSignature(QString(), copy.propNo)},
        {"a date-time with a blank", "2026-12-01 09:30:00", LIB_HoldLoanSignature("2026-12-01 09:30:00", copy.propNo)},
    };
    const QString before = Snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This is the same twelve-argument layout as SignedArguments, with the case's date-time
        // and signature in the last two places.
        QStringList arguments = LoanArguments(reader, copy.propNo) << Q(QString()) << Q(QString()) << Q(c.at) << Q(c.signature);
        EXPECT_EQ(LIB_DB_CallProc(Call("LT_lendbook_new", arguments), 0), -1);
        EXPECT_EQ(LastError.glngOraErr, db::circ::SignatureRefused) << Str(LastError.gstrErrDesc);
        // Neither the key nor the expected signature may appear in the error text a refused caller
        // sees.
        EXPECT_FALSE(LastError.gstrErrDesc.contains(db::HoldLoanKey())) << "the key is never shown";
        EXPECT_FALSE(LastError.gstrErrDesc.contains(good)) << "nor the signature expected";
        EXPECT_EQ(Str(Snapshot()), Str(before));
    }

    // The signature of a minute ago still holds: the desk reads the time
    // just before it calls.
    const QString minuteAgo = QStringLiteral("2026-12-0109:29:00");
    ASSERT_EQ(LIB_DB_CallProc(Call("LT_lendbook_new", SignedArguments(reader, copy.propNo, minuteAgo)), 0), 0)
        << Str(LastError.gstrErrDesc);
    // The loan is stamped with the signed date-time, a minute before the server clock.
    EXPECT_EQ(Str(Text(QStringLiteral("SELECT lend_date FROM lend_lst WHERE prop_no = ") + Q(copy.propNo))), Str(minuteAgo));
}

TEST_F(ConsignProcedures, the_key_of_the_configuration_file_signs_and_checks_and_the_built_in_one_then_fails)
{
    const auto copy = Copy();
    // builtIn is signed before the configuration folder exists. Once the file's key is read, it is
    // expected to differ from a new signature.
    const QString builtIn = LIB_HoldLoanSignature(kNow, copy.propNo);
    // The folder's configuration text sets HoldLoanKey in its CONSIGN section, and
    // db::HoldLoanKey() then returns that value.
    testsupport::TestClientFolder folder(QStringLiteral("[CONSIGN]\r\nHoldLoanKey=Zz9Yy8Xx7W\r\n"));
    ASSERT_EQ(Str(db::HoldLoanKey()), "Zz9Yy8Xx7W");
    ASSERT_NE(LIB_HoldLoanSignature(kNow, copy.propNo), builtIn);

    QStringList arguments = LoanArguments(reader, copy.propNo) << Q(QString()) << Q(QString()) << Q(kNow) << Q(builtIn);
    // The signature made under the earlier key is refused and writes nothing. SignedArguments,
    // which signs with the file's key, is accepted, and exactly one loan results.
    ExpectRefused(Call("LT_lendbook_new", arguments), db::circ::SignatureRefused, Snapshot());
    ASSERT_EQ(LIB_DB_CallProc(Call("LT_lendbook_new", SignedArguments(reader, copy.propNo)), 0), 0) << Str(LastError.gstrErrDesc);
    EXPECT_EQ(Count("lend_lst"), 1);
}

TEST_F(ConsignProcedures, the_desks_signature_is_cut_from_the_md5_of_date_time_key_and_property_number_in_that_order)
{
    // md5("2026-12-0109:30:00" "Vx7kQ2mPzR" "F000000001"), as md5sum gives it.
    db::SetHoldLoanKey(QString());
    // The parts are joined as date-time, key and property number with no separators. The expected
    // signature is the uppercase hex MD5 of the Latin-1 bytes from index 5 for 20 characters, that
    // is hex digits 5 to 24 of 32. Both the client's and the server-side function must give it.
    const QString digest = QStringLiteral("2026-12-0109:30:00Vx7kQ2mPzRF000000001");
    const QString expected = QString::fromLatin1(QCryptographicHash::hash(digest.toLatin1(), QCryptographicHash::Md5).toHex().toUpper()).mid(5, 20);
    EXPECT_EQ(Str(LIB_HoldLoanSignature(kNow, "F000000001")), Str(expected));
    EXPECT_EQ(Str(db::HoldLoanSignature(kNow, "F000000001")), Str(expected));
    // A property number with a Chinese character: digested, never handed back as text.
    const QString chinese = LIB_HoldLoanSignature(kNow, QStringLiteral("馆F01"));
    EXPECT_EQ(chinese.size(), 20);
    EXPECT_FALSE(chinese.contains(QStringLiteral("Q2mPz")));
    EXPECT_EQ(Str(chinese), Str(db::HoldLoanSignature(kNow, QStringLiteral("馆F01"))));
}

// ---- Returns ----------------------------------------------------------------

TEST_F(ConsignProcedures, a_return_with_a_fine_ends_the_loan_closes_its_history_and_books_fine_and_debt)
{
    const auto copy = Copy();
    // The loan is forty days old on a thirty-day term, ten days over, which matches the call's
    // units argument of 10. The reader starts with a debt of 0.2 and the loan with one renewal.
    library->AddLoan({.reader = reader, .copy = copy, .lentDaysAgo = 40, .loanDays = 30});
    database.run({QStringLiteral("UPDATE reader SET debt_flag = 0.2 WHERE cert_id = ") + Q(reader),
                  QStringLiteral("UPDATE lend_lst SET renew_times = 1, renew_date = '2026-11-10' WHERE prop_no = ") + Q(copy.propNo)});
    const QString lent = Text(QStringLiteral("SELECT lend_date FROM lend_lst WHERE prop_no = ") + Q(copy.propNo));
    // The remark carries commas and a doubled quote, which checks that quoting survives into
    // exceed_fine_lst.remark unchanged.
    const QString fineText = QStringLiteral("7首期天 * 0.10+3附加天 * 0.20, 'O''Brien'");

    // The arguments are property, reader, due date, overdue units (10, bare), fine (1.3, bare),
    // time unit D, remark and returning worker.
    ASSERT_EQ(LIB_DB_CallProc(Call("LT_retbook_new", {Q(copy.propNo), Q(reader), Q("2026-11-21"), "10", "1.3", Q("D"), Q(fineText),
                                                      Q("0002")}),
                              0),
              0)
        << Str(LastError.gstrErrDesc);

    EXPECT_EQ(Count("lend_lst"), 0);
    // The closed history takes ret_date from the pinned clock and units and worker from the call.
    // renew_times and renew_date come from the loan row, which the return deletes.
    const db::Rowset history = Select(QStringLiteral("SELECT ret_date, excd_days, ret_wkr, renew_times, renew_date FROM lend_hist"));
    ASSERT_EQ(history.rowCount, 1);
    EXPECT_EQ(Str(history.value(0, 0).toText()), Str(kNow));
    EXPECT_EQ(history.value(0, 1).toDouble(), 10);
    EXPECT_EQ(Str(history.value(0, 2).toText()), "0002");
    EXPECT_EQ(history.value(0, 3).toDouble(), 1);
    EXPECT_EQ(Str(history.value(0, 4).toText()), "2026-11-10");

    const db::Rowset fine = Select(QStringLiteral(
        "SELECT prop_no, cert_id, lend_date, ret_date, norm_ret_date, fine_amt, real_fine_amt, bill_no, fine_date, "
        "debt_deal_flag, rule_no_f, resp_wkr, remark, time_unit, location_f, renew_times FROM exceed_fine_lst"));
    ASSERT_EQ(fine.rowCount, 1);
    // lend_date comes from the loan, ret_date from the clock and norm_ret_date from the due
    // argument. The payment columns real_fine_amt, bill_no, fine_date and resp_wkr stay NULL, and
    // debt_deal_flag is '0'. Rule, location and renewals are copied from the loan.
    const std::vector<Variant> expected = {copy.propNo, reader,  lent, kNow, "2026-11-21", 1.3, Variant::Null(), Variant::Null(),
                                           Variant::Null(), "0", "0000000001", Variant::Null(), fineText, "D", "A01", 1};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(fine.value(0, static_cast<qsizetype>(i)), expected[i]) << "exceed_fine_lst column " << i;
    // The fine dialog's join of the history to its fine.
    EXPECT_EQ(Select(QStringLiteral("SELECT exceed_fine_lst.prop_no FROM exceed_fine_lst, lend_hist WHERE lend_hist.ret_date "
                                    "LIKE exceed_fine_lst.ret_date AND lend_hist.prop_no_f = exceed_fine_lst.prop_no"))
                  .rowCount,
              1);

    // Debt grows by the fine, 0.2 + 1.3 = 1.5, and the copy's flag goes back to '0'.
    EXPECT_EQ(Select(QStringLiteral("SELECT debt_flag FROM reader WHERE cert_id = ") + Q(reader)).value(0, 0).toDouble(), 1.5);
    EXPECT_EQ(Str(Text(QStringLiteral("SELECT book_lend_flag FROM item WHERE prop_no = ") + Q(copy.propNo))), "0");
}

TEST_F(ConsignProcedures, fines_add_to_the_debt_to_the_fen_and_a_return_without_one_books_none)
{
    // Ten fines of 0.1 from no debt: exactly 1.0, where a sum of binary
    // fractions gives 0.9999999999999999.
    for (int i = 0; i < 10; ++i) {
        // Each round lends and returns a fresh copy one day over with a fine of 0.1, giving ten
        // fine rows. The exact == 1.0 comparison below fails on any rounding.
        const auto copy = Copy();
        library->AddLoan({.reader = reader, .copy = copy, .lentDaysAgo = 31, .loanDays = 30});
        ASSERT_EQ(LIB_DB_CallProc(Call("LT_retbook_new", {Q(copy.propNo), Q(reader), Q("2026-11-30"), "1", "0.1", Q("D"),
                                                          Q("1首期天 * 0.10"), Q("0001")}),
                                  0),
                  0)
            << Str(LastError.gstrErrDesc);
    }
    EXPECT_EQ(Select(QStringLiteral("SELECT debt_flag FROM reader WHERE cert_id = ") + Q(reader)).value(0, 0).toDouble(), 1.0);
    EXPECT_EQ(Count("exceed_fine_lst"), 10);

    const auto onTime = Copy();
    // This is an on-time return with fine 0 and no unit or remark. No fine row is booked, the debt
    // stays at 1.0, and the loan and the copy flag are cleared as usual.
    library->AddLoan({.reader = reader, .copy = onTime});
    ASSERT_EQ(LIB_DB_CallProc(Call("LT_retbook_new", {Q(onTime.propNo), Q(reader), Q("2026-12-30"), "0", "0", Q(QString()),
                                                      Q(QString()), Q("0001")}),
                              0),
              0)
        << Str(LastError.gstrErrDesc);
    EXPECT_EQ(Count("exceed_fine_lst"), 10);
    EXPECT_EQ(Count("lend_lst"), 0);
    EXPECT_EQ(Select(QStringLiteral("SELECT debt_flag FROM reader WHERE cert_id = ") + Q(reader)).value(0, 0).toDouble(), 1.0);
    EXPECT_EQ(Str(Text(QStringLiteral("SELECT book_lend_flag FROM item WHERE prop_no = ") + Q(onTime.propNo))), "0");
}

TEST_F(ConsignProcedures, a_rolled_back_return_leaves_loan_history_debt_and_copy_as_they_were)
{
    const auto copy = Copy();
    library->AddLoan({.reader = reader, .copy = copy, .lentDaysAgo = 40, .loanDays = 30});
    const QString before = Snapshot();
    // The return runs in an open transaction that is then rolled back. The snapshot shows loan,
    // history, fine, debt and copy flag back as they were.
    DbTransaction transaction;
    ASSERT_EQ(LIB_DB_CallProc(Call("LT_retbook_new", {Q(copy.propNo), Q(reader), Q("2026-11-21"), "10", "1.3", Q("D"),
                                                      Q("10首期天 * 0.13"), Q("0001")}),
                              0),
              0)
        << Str(LastError.gstrErrDesc);
    transaction.Rollback();
    EXPECT_EQ(Str(Snapshot()), Str(before));
}

TEST_F(ConsignProcedures, a_return_is_refused_without_the_readers_loan_and_for_arguments_its_columns_cannot_hold)
{
    const auto copy = Copy();
    library->AddLoan({.reader = reader, .copy = copy});
    // Only reader, due date, units and fine vary. Units and fine are pasted bare, so "'x'" arrives
    // as quoted text where a number is expected.
    auto returnCall = [&](const QString& cert, const QString& due, const char* units, const char* fine) {
        return Call("LT_retbook_new", {Q(copy.propNo), Q(cert), Q(due), QString::fromLatin1(units), QString::fromLatin1(fine), Q("D"),
                                       Q(QString()), Q("0001")});
    };
    struct Case {
        const char* what;
        QString call;
        int ora;
    };
    // Another reader's loan and a copy never lent both report NoSuchLoan. 123456789 overflows
    // fine_amt's precision and is refused by the column. A negative fine and a day the month lacks
    // are refused by the procedure, and seven arguments fail compilation.
    const Case cases[] = {
        {"another reader's loan", returnCall(other, "2026-12-30", "0", "0"), db::circ::NoSuchLoan},
        {"a copy not lent", Call("LT_retbook_new", {Q("NOCOPY"), Q(reader), Q("2026-12-30"), "0", "0", Q("D"), Q(QString()),
                                                    Q("0001")}),
         db::circ::NoSuchLoan},
        {"a negative fine", returnCall(reader, "2026-12-30", "0", "-1"), db::circ::InvalidArgument},
        {"a fine beyond the column", returnCall(reader, "2026-12-30", "1", "123456789"), db::ora::ValueLargerThanPrecision},
        {"units that are no number", returnCall(reader, "2026-12-30", "'x'", "0"), db::ora::InvalidNumber},
        {"a due date that is no date", returnCall(reader, "2026-02-30", "0", "0"), db::circ::InvalidDueDate},
        {"seven arguments", Call("LT_retbook_new", {Q(copy.propNo), Q(reader), Q("2026-12-30"), "0", "0", Q("D"), Q(QString())}),
         db::ora::PlsqlCompilationError},
    };
    const QString before = Snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(c.call, c.ora, before);
    }
}

// ---- Reservations -----------------------------------------------------------

TEST_F(ConsignProcedures, a_returned_copy_goes_to_the_first_reservation_waiting_at_its_location)
{
    const auto copy = Copy();
    const auto second = library->AddCopy({.title = {copy.marcNo, copy.callNo}, .location = "A01"});
    const QString third = library->AddReader({.name = QStringLiteral("王五")}).certId;
    // Builds one preg_lst row for this copy's call number. keepDays is pasted as written, so
    // "NULL" stores no keep days, and a null take location becomes SQL NULL.
    auto reservation = [&](const QString& cert, const char* location, const char* endDate, int number, const char* flag,
                           const char* keepDays, const char* take) {
        return QStringLiteral("INSERT INTO preg_lst (cert_id, call_no, location, preg_date, preg_end_date, preg_keep_days, "
                              "preg_no, take_location, preg_flag) VALUES (%1, %2, '%3', '2026-11-2010:00:00', '%4', %5, %6, "
                              "%7, '%8')")
            .arg(Q(cert), Q(copy.callNo), QString::fromLatin1(location), QString::fromLatin1(endDate), QString::fromLatin1(keepDays))
            .arg(number)
            .arg(take ? Q(QString::fromLatin1(take)) : QStringLiteral("NULL"), QString::fromLatin1(flag));
    };
    // At A01, ordered by preg_no, the queue holds the cancelled #0, the expired #1, the reader's
    // #2 ending today and other's #3. Only #2 and #3 are waiting.
    database.run({
        reservation(third, "A01", "2026-11-30", 1, "0", "7", "A01"),   // expired yesterday
        reservation(other, "A01", "2026-12-20", 3, "0", "NULL", nullptr),
        reservation(reader, "A01", "2026-12-01", 2, "0", "5", "B01"),  // ends today: still waiting
        reservation(third, "B01", "2026-12-20", 0, "0", "7", "B01"),   // another location's queue
        reservation(third, "A01", "2026-12-20", 0, "2", "7", "A01"),   // cancelled
    });

    // Two returns at A01 serve the queue in preg_no order, skipping the cancelled and expired
    // rows. The first copy goes to the reader's #2, the second to other's #3.
    ASSERT_EQ(LIB_DB_CallProc(Call("LT_retpregbook", {Q(copy.propNo)}), 0), 0) << Str(LastError.gstrErrDesc);
    ASSERT_EQ(LIB_DB_CallProc(Call("LT_retpregbook", {Q(second.propNo)}), 0), 0) << Str(LastError.gstrErrDesc);

    const db::Rowset arrivals = Select(QStringLiteral(
        "SELECT cert_id, prop_no, call_no_f, preg_arri_date, noti_send_date, keep_end_date, preg_keep_days, take_location, "
        "take_flag, pregarri_deal_flag FROM preg_arri_lst ORDER BY prop_no"));
    ASSERT_EQ(arrivals.rowCount, 2);
    // keep_end_date is the pinned day plus the reservation's keep days (five for the reader).
    // Where keep days are NULL it takes the reservation's end date. take_location and
    // preg_keep_days are copied through, and take_flag is '1' on the reader's row, which has a
    // take location, and '0' on the other.
    const std::vector<std::vector<Variant>> expected = {
        {reader, copy.propNo, copy.callNo, kNow, Variant::Null(), "2026-12-06", 5, "B01", "1", "0"},
        {other, second.propNo, copy.callNo, kNow, Variant::Null(), "2026-12-20", Variant::Null(), Variant::Null(), "0", "0"},
    };
    for (qsizetype r = 0; r < 2; ++r) {
        for (size_t c = 0; c < expected[static_cast<size_t>(r)].size(); ++c)
            EXPECT_EQ(arrivals.value(r, static_cast<qsizetype>(c)), expected[static_cast<size_t>(r)][c]) << r << ", " << c;
    }
    EXPECT_EQ(Str(Text(QStringLiteral("SELECT book_lend_flag FROM item WHERE prop_no = ") + Q(copy.propNo))), "2");
    EXPECT_EQ(Str(Text(QStringLiteral("SELECT book_lend_flag FROM item WHERE prop_no = ") + Q(second.propNo))), "2");
    // Served reservations become flag 1. The expired, cancelled and B01 rows keep their flags.
    const db::Rowset flags = Select(QStringLiteral("SELECT cert_id, location, preg_no, preg_flag FROM preg_lst ORDER BY location, preg_no, preg_flag"));
    QStringList states;
    for (qsizetype r = 0; r < flags.rowCount; ++r)
        states << flags.value(r, 0).toText() + u'@' + flags.value(r, 1).toText() + u'#' + flags.value(r, 2).toText() + u'=' +
                      flags.value(r, 3).toText();
    EXPECT_EQ(Str(states.join(u' ')), Str(QStringList{third + "@A01#0=2", third + "@A01#1=0", reader + "@A01#2=1",
                                                      other + "@A01#3=1", third + "@B01#0=0"}
                                              .join(u' ')));

    // Nothing waits any more at A01; the copies are kept already.
    const auto third_copy = library->AddCopy({.title = {copy.marcNo, copy.callNo}, .location = "A01"});
    // Three refusals, each checked against this snapshot: a new copy finds no waiting reservation,
    // the first copy is already kept, and an unknown copy fails.
    const QString before = Snapshot();
    ExpectRefused(Call("LT_retpregbook", {Q(third_copy.propNo)}), db::circ::NoWaitingReservation, before);
    ExpectRefused(Call("LT_retpregbook", {Q(copy.propNo)}), db::circ::CopyHeldForReservation, before);
    ExpectRefused(Call("LT_retpregbook", {Q("NOCOPY")}), db::circ::UnknownCopy, before);
}

TEST_F(ConsignProcedures, a_copy_on_loan_does_not_go_to_a_reservation)
{
    const auto copy = Copy();
    library->AddLoan({.reader = reader, .copy = copy});
    database.run({QStringLiteral("INSERT INTO preg_lst (cert_id, call_no, location, preg_end_date, preg_keep_days, preg_no, "
                                 "preg_flag) VALUES (%1, %2, 'A01', '2026-12-20', 7, 1, '0')")
                      .arg(Q(other), Q(copy.callNo))});
    // The copy is refused with CopyOnLoan even though a reservation waits at its location.
    ExpectRefused(Call("LT_retpregbook", {Q(copy.propNo)}), db::circ::CopyOnLoan, Snapshot());
}

// ---- Reader updates ---------------------------------------------------------

TEST_F(ConsignProcedures, the_reader_updates_change_what_is_given_and_leave_every_null_column_as_it_was)
{
    // One violation row gets every column set and a second gets few, and several reader columns
    // are set, so the updates can show that a NULL argument keeps the stored value.
    database.run({QStringLiteral("INSERT INTO reader_volt_lst (cert_id, punish_date, volt_code, prop_no, location_f, real_fine_amt, "
                                 "fine_date, bill_no, froz_end_date, volt_deal_flag, resp_wkr, remark) VALUES (%1, "
                                 "'2026-11-0110:00:00', '01', 'F1', 'A01', 5, '2026-11-02', 'B1', '2026-11-30', '1', '0001', "
                                 "'逾期, ''未还''')")
                      .arg(Q(reader)),
                  QStringLiteral("INSERT INTO reader_volt_lst (cert_id, punish_date, volt_code, volt_deal_flag) VALUES (%1, "
                                 "'2026-11-0510:00:00', '02', '3')")
                      .arg(Q(reader)),
                  QStringLiteral("UPDATE reader SET sex = 'F', dept = '中文系', debt_flag = 3.5, total_lend_qty = 12, "
                                 "remark = 'a, ''b''' WHERE cert_id = ") +
                      Q(reader)});
    // Returns the first row's columns as text in the table's own order, so indexes such as 9, 31
    // and 32 below are SELECT * positions.
    auto row = [&](const QString& sql) {
        const db::Rowset rows = Select(sql);
        QStringList values;
        for (size_t c = 0; c < rows.columns.size(); ++c)
            values << rows.value(0, static_cast<qsizetype>(c)).toText();
        return values;
    };
    const QString volt = QStringLiteral("SELECT * FROM reader_volt_lst WHERE punish_date = '2026-11-0110:00:00'");
    const QString readerRow = QStringLiteral("SELECT * FROM reader WHERE cert_id = ") + Q(reader);
    const QStringList voltBefore = row(volt);
    const QStringList readerBefore = row(readerRow);
    const QString otherVolt = row(QStringLiteral("SELECT * FROM reader_volt_lst WHERE punish_date = '2026-11-0510:00:00'")).join(u'|');

    // Twelve arguments: certificate and punish date pick the row, and of the rest only the tenth
    // is given, as '0'. The row is expected to change only at column 9, volt_deal_flag, and the
    // row with the other punish date must stay as it was.
    QStringList voltArguments = {Q(reader), Q("2026-11-0110:00:00")};
    for (int i = 0; i < 7; ++i)
        voltArguments << QStringLiteral("NULL");
    voltArguments << Q("0") << QStringLiteral("NULL") << Q(QString());
    ASSERT_EQ(LIB_DB_CallProc(Call("LT_UPD_reader_volt_lst", voltArguments), 0), 0) << Str(LastError.gstrErrDesc);
    QStringList voltExpected = voltBefore;
    voltExpected[9] = QStringLiteral("0");
    EXPECT_EQ(Str(row(volt).join(u'|')), Str(voltExpected.join(u'|')));
    EXPECT_EQ(Str(row(QStringLiteral("SELECT * FROM reader_volt_lst WHERE punish_date = '2026-11-0510:00:00'")).join(u'|')),
              Str(otherVolt));

    // Thirty-two arguments: the certificate, then NULL everywhere except position 17, volt_flag,
    // which lands at column 31 of the reader row.
    QStringList readerArguments = {Q(reader)};
    for (int i = 0; i < 16; ++i)
        readerArguments << QStringLiteral("NULL");
    readerArguments << QStringLiteral("2");  // volt_flag, unquoted as the reader loading passes it
    for (int i = 0; i < 14; ++i)
        readerArguments << QStringLiteral("NULL");
    ASSERT_EQ(LIB_DB_CallProc(Call("LT_UPD_reader_new", readerArguments), 0), 0) << Str(LastError.gstrErrDesc);
    QStringList readerExpected = readerBefore;
    readerExpected[31] = QStringLiteral("2");  // reader.volt_flag
    EXPECT_EQ(Str(row(readerRow).join(u'|')), Str(readerExpected.join(u'|')));

    // Other positions reach their own columns.
    readerArguments[1] = Q(QStringLiteral("王, '小'明"));  // name
    readerArguments[23] = QStringLiteral("0.3");          // debt_flag
    ASSERT_EQ(LIB_DB_CallProc(Call("LT_UPD_reader_new", readerArguments), 0), 0) << Str(LastError.gstrErrDesc);
    readerExpected[1] = QStringLiteral("王, '小'明");
    readerExpected[32] = QStringLiteral("0.3");
    EXPECT_EQ(Str(row(readerRow).join(u'|')), Str(readerExpected.join(u'|')));
}

TEST_F(ConsignProcedures, a_reader_update_of_a_row_that_is_not_there_is_refused)
{
    // Twelve NULL-padded arguments for a punish date with no row, and thirty-two for an unknown
    // reader, must each be refused with NoSuchRow and write nothing.
    QStringList voltArguments = {Q(reader), Q("2026-11-0110:00:00")};
    for (int i = 0; i < 10; ++i)
        voltArguments << QStringLiteral("NULL");
    QStringList readerArguments = {Q("NOBODY")};
    for (int i = 0; i < 31; ++i)
        readerArguments << QStringLiteral("NULL");
    const QString before = Snapshot();
    ExpectRefused(Call("LT_UPD_reader_volt_lst", voltArguments), db::circ::NoSuchRow, before);
    ExpectRefused(Call("LT_UPD_reader_new", readerArguments), db::circ::NoSuchRow, before);
    // Thirty-one arguments is one short, so the call fails compilation.
    ExpectRefused(Call("LT_UPD_reader_new", readerArguments.mid(0, 31)), db::ora::PlsqlCompilationError, before);
    readerArguments[0] = Q(reader);
    readerArguments[17] = Q("12345");  // volt_flag holds four characters
    ExpectRefused(Call("LT_UPD_reader_new", readerArguments), db::ora::ValueTooLarge, before);
    readerArguments[17] = QStringLiteral("NULL");
    // With every column NULL for an existing reader the call succeeds, and the final snapshot
    // shows it changed nothing.
    EXPECT_EQ(LIB_DB_CallProc(Call("LT_UPD_reader_new", readerArguments), 0), 0) << "nothing to change, the reader is there";
    EXPECT_EQ(Str(Snapshot()), Str(before));
}

}  // namespace
