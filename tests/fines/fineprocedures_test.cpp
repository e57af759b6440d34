/*
 * Runs the fine procedures LT_UPD_exceed_fine_lst, INSERT_DEPOSIT_ACCOUNT_LST and XT_reader_credit
 * through LIB_DB_CallProc on the client's session, then reads what they wrote on a second session
 * of the test's own. SetUp pins the server clock and builds one reader with two fines on separate
 * copies: one unpaid and one already paid. Each case checks that the call returns 0 or -1 and
 * checks the code left in LastError.glngOraErr. It then compares the written rows as |-joined
 * text. Every refused call must leave those rows exactly as they were before.
 */
#include "core/lasterror.h"
#include "core/libdb.h"
#include "db/fixturebuilder.h"
#include "db/schema.h"
#include "platform/db/procedures/serverclock.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using testsupport::Str;

QString Q(const QString& text)
{
    // Every text argument goes through LIB_SqlQuote, while amounts are passed unquoted.
    return LIB_SqlQuote(text);
}

// The fine procedures as the settlement and the waiver call them, on the
// client's session; what they wrote is read on a session of the test's own.
class FineProcedures : public ::testing::Test {
protected:
    void SetUp() override
    {
        database.createSchema();
        database.connectClient();
        // The clock is pinned so the procedures that read the server's time see 2026-12-01 09:30.
        db::ServerClock::Pin(QDateTime(QDate(2026, 12, 1), QTime(9, 30, 0)));
        session = database.connect();
        // The builder writes through the test's own session and takes 2026-12-01 as its day.
        library = std::make_unique<demo::FixtureBuilder>(*session, QDate(2026, 12, 1));
        reader = library->AddReader({}).certId;
        copy = library->AddCopy({.location = "A01"});
        // Twelve days at 0.25 make the fine_amt of 3 that the settlement check reads back.
        fine = library->AddFine({.reader = reader, .copy = copy, .overdue = 12, .rate = 0.25});
        closed = library->AddCopy({.location = "A01"});
        // The paid fine gives a row that is already closed.
        closedFine = library->AddFine({.reader = reader, .copy = closed, .overdue = 3, .state = demo::FixtureBuilder::FineState::Paid});
    }
    void TearDown() override
    {
        // The builder is released before the session it was built on.
        library.reset();
        session.reset();
        testsupport::ResetClientState();
    }

    // The row of a fine: real_fine_amt, bill_no, fine_date, debt_deal_flag,
    // resp_wkr, remark, and the columns no closing changes.
    std::string fineRow(const QString& propNo)
    {
        // Each value is followed by |, so a missing row gives an empty string and a row with
        // values a and b gives "a|b|".
        const db::Rowset rows = session->Query(
            "SELECT real_fine_amt, bill_no, fine_date, debt_deal_flag, resp_wkr, remark, fine_amt, time_unit, location_f, "
            "ret_date FROM exceed_fine_lst WHERE prop_no = '" + propNo + "'");
        std::string text;
        for (qsizetype r = 0; r < rows.rowCount; ++r) {
            for (size_t c = 0; c < rows.columns.size(); ++c)
                text += Str(rows.value(r, static_cast<qsizetype>(c)).toText()) + "|";
        }
        return text;
    }

    // The settlement's call: NULL for positions 4 to 11, 18 and 19.
    QString settlement(const QString& propNo, const QString& lendDate, const QString& amount, const QString& bill)
    {
        // The call has 3 values, 8 NULLs, 6 more values and 2 final NULLs, making 19 arguments;
        // chopped(5) below drops the last ",NULL" to give 18.
        QStringList arguments = {Q(propNo), Q(reader), Q(lendDate)};
        for (int i = 0; i < 8; ++i)
            arguments.append(QStringLiteral("NULL"));
        // The amount is inserted as given, so "3" passes as a number and "'x'" as quoted text.
        arguments += {amount, Q(bill), Q("2026-12-0109:30:00"), Q("1"), Q("0001"), Q("应罚:3,实罚:3")};
        return QStringLiteral("LT_UPD_exceed_fine_lst ") + arguments.join(u',') + QStringLiteral(",NULL,NULL");
    }

    testsupport::TestDatabase database;
    std::shared_ptr<db::Connection> session;
    std::unique_ptr<demo::FixtureBuilder> library;
    QString reader;
    demo::FixtureBuilder::CopyKeys copy;
    demo::FixtureBuilder::FineKeys fine;
    demo::FixtureBuilder::CopyKeys closed;
    demo::FixtureBuilder::FineKeys closedFine;
};

TEST_F(FineProcedures, a_settlement_and_a_waiver_close_the_unpaid_row_and_leave_its_other_columns)
{
    const std::string untouched = "3|" + Str(fine.returnDate) + "|";
    EXPECT_EQ(LIB_DB_CallProc(settlement(copy.propNo, fine.lendDate, "3", "B0001"), 0), 0) << Str(LastError.gstrErrDesc);
    // The first six columns take the call's values, while fine_amt 3, time unit D, location A01
    // and the return date stay as they were.
    EXPECT_EQ(fineRow(copy.propNo), "3|B0001|2026-12-0109:30:00|1|0001|应罚:3,实罚:3|3|D|A01|" + Str(fine.returnDate) + "|");

    // The waiver writes " null" with its blank and the amount 0.00 unquoted.
    const auto other = library->AddCopy({.location = "A01"});
    const auto waived = library->AddFine({.reader = reader, .copy = other, .overdue = 4});
    // The waiver uses the settlement's layout, with " null" for the eight blank positions and 0.00
    // for the amount.
    QStringList arguments = {Q(other.propNo), Q(reader), Q(waived.lendDate)};
    for (int i = 0; i < 8; ++i)
        arguments.append(QStringLiteral(" null"));
    arguments += {QStringLiteral("0.00"), Q("W0001"), Q("2026-12-0109:31:00"), Q("1"), Q("0001"), Q("读者生病")};
    EXPECT_EQ(LIB_DB_CallProc(QStringLiteral("LT_UPD_exceed_fine_lst ") + arguments.join(u',') + QStringLiteral(",NULL,NULL"), 0), 0)
        << Str(LastError.gstrErrDesc);
    // The amount 0.00 reads back as 0, and fine_amt 0.4 is left as the fixture set it.
    EXPECT_EQ(fineRow(other.propNo), "0|W0001|2026-12-0109:31:00|1|0001|读者生病|0.4|D|A01|" + Str(waived.returnDate) + "|");
}

TEST_F(FineProcedures, a_missing_or_closed_row_a_wrong_count_or_a_text_too_long_is_refused_and_nothing_is_written)
{
    // A snapshot of both rows, which every refused case must leave unchanged.
    const std::string before = fineRow(copy.propNo) + fineRow(closed.propNo);
    // Each case holds its call, the error code expected in glngOraErr, and a text the description
    // must contain; an empty text skips that check.
    const struct {
        const char* what;
        QString call;
        int ora;
        const char* named;  // in the server's text
    } cases[] = {
        {"no such row", settlement("NOSUCHCOPY", fine.lendDate, "3", "B0002"), 20109, "NOSUCHCOPY"},
        {"another loan of the copy", settlement(copy.propNo, "2020-01-0100:00:00", "3", "B0002"), 20109, ""},
        {"already settled", settlement(closed.propNo, closedFine.lendDate, "0.3", "B0003"), 20109, ""},
        {"eighteen arguments", settlement(copy.propNo, fine.lendDate, "3", "B0004").chopped(5), 6550, "PLS-00306"},
        {"a bill number beyond 40 characters", settlement(copy.propNo, fine.lendDate, "3", QString(41, u'B')), 12899, ""},
        {"an amount that is no number", settlement(copy.propNo, fine.lendDate, "'x'", "B0005"), 1722, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A refused call returns -1.
        EXPECT_EQ(LIB_DB_CallProc(c.call, 0), -1);
        EXPECT_EQ(LastError.glngOraErr, c.ora) << Str(LastError.gstrErrDesc);
        if (*c.named) {
            EXPECT_TRUE(LastError.gstrErrDesc.contains(QString::fromLatin1(c.named))) << Str(LastError.gstrErrDesc);
        }
        EXPECT_EQ(fineRow(copy.propNo) + fineRow(closed.propNo), before);
    }
    // The already-settled case uses the closed copy's own key, so its refusal comes from the row's
    // state and not from a wrong key.
    EXPECT_TRUE(settlement(closed.propNo, closedFine.lendDate, "0.3", "B0003").contains(Q(closed.propNo)));
}

TEST_F(FineProcedures, a_deposit_row_holds_exactly_the_values_given)
{
    // Nine quoted arguments, in this order: reader, item, type, flag, time, bill, worker, money
    // and remark.
    const QStringList arguments = {Q(reader), Q("5"), Q("2"), Q("1"), Q("2026-12-0109:30:00"),
                                   Q("A0120261201093000"), Q("0001"), Q("12.5"), Q("超期罚款")};
    EXPECT_EQ(LIB_DB_CallProc(QStringLiteral("INSERT_DEPOSIT_ACCOUNT_LST ") + arguments.join(u','), 0), 0)
        << Str(LastError.gstrErrDesc);
    const db::Rowset rows = session->Query(
        "SELECT cert_id, payment_item, payment_type, payment_flag, payment_time, bill_no, resp_wkr, payment_money, remark "
        "FROM deposit_account_lst WHERE bill_no = 'A0120261201093000'");
    ASSERT_EQ(rows.rowCount, 1);
    QStringList values;
    // The values joined by | are compared against the arguments in order.
    for (size_t c = 0; c < rows.columns.size(); ++c)
        values.append(rows.value(0, static_cast<qsizetype>(c)).toText());
    EXPECT_EQ(Str(values.join(u'|')), Str(reader) + "|5|2|1|2026-12-0109:30:00|A0120261201093000|0001|12.5|超期罚款");

    // Eight arguments, and a payment item of two characters: refused, nothing added.
    EXPECT_EQ(LIB_DB_CallProc(QStringLiteral("INSERT_DEPOSIT_ACCOUNT_LST ") + arguments.mid(0, 8).join(u','), 0), -1);
    EXPECT_EQ(LastError.glngOraErr, 6550);
    // The item, the second argument, is given one character more.
    QStringList tooLong = arguments;
    tooLong[1] = Q("55");
    EXPECT_EQ(LIB_DB_CallProc(QStringLiteral("INSERT_DEPOSIT_ACCOUNT_LST ") + tooLong.join(u','), 0), -1);
    EXPECT_EQ(LastError.glngOraErr, 12899);
    // Neither refusal added a row at that time.
    EXPECT_EQ(session->Query("SELECT count(*) FROM deposit_account_lst WHERE payment_time = '2026-12-0109:30:00'")
                  .value(0, 0)
                  .toLong(),
              1);
}

TEST_F(FineProcedures, points_move_the_reader_s_count_and_are_listed_and_an_unknown_reader_is_refused)
{
    // The reader starts with 500 points in both counts.
    library->AddCreditPoints({.reader = reader, .points = 500});
    const auto points = [&] {
        return session->Query("SELECT credit_num, credit_total_num FROM reader WHERE cert_id = '" + reader + "'");
    };
    // Deducts 300 under code 900002 for worker 0001.
    const QString call = QStringLiteral("XT_reader_credit %1,'900002','-300','积分抵扣罚款','2026-12-0109:30:00','0001'");
    EXPECT_EQ(LIB_DB_CallProc(call.arg(Q(reader)), 0), 0) << Str(LastError.gstrErrDesc);
    // 500 - 300 = 200 points are left.
    EXPECT_EQ(points().value(0, 0).toLong(), 200);
    EXPECT_EQ(points().value(0, 1).toLong(), 500) << "a deduction leaves what was ever earned";
    EXPECT_EQ(session->Query("SELECT count(*) FROM reader_credit_detl WHERE cert_id = '" + reader +
                             "' AND credit_code = '900002' AND credit_num = -300 AND credit_cont = '积分抵扣罚款' "
                             "AND credit_date = '2026-12-0109:30:00' AND resp_wkr = '0001'")
                  .value(0, 0)
                  .toLong(),
              1);

    // An unknown reader gives code 20101 and no detail row.
    EXPECT_EQ(LIB_DB_CallProc(call.arg(Q("NOBODY")), 0), -1);
    EXPECT_EQ(LastError.glngOraErr, 20101) << Str(LastError.gstrErrDesc);
    EXPECT_EQ(session->Query("SELECT count(*) FROM reader_credit_detl WHERE cert_id = 'NOBODY'").value(0, 0).toLong(), 0);
    // A call with three of the six arguments is refused, and the count stays at 200.
    EXPECT_EQ(LIB_DB_CallProc(QStringLiteral("XT_reader_credit %1,'900002','-300'").arg(Q(reader)), 0), -1);
    EXPECT_EQ(LastError.glngOraErr, 6550);
    EXPECT_EQ(points().value(0, 0).toLong(), 200);
}

}  // namespace
