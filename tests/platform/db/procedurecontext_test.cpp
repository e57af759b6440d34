/*
 * Tests procedures registered into the layer and called through the client's OraDatabase as
 * anonymous Begin … end; blocks. TEST_hold holds its five arguments to declared column sizes with
 * InColumns and inserts the converted values with named binds; TEST_counts records the argument
 * count that RequireArguments accepted. Each fixture registers its procedure in SetUp and, in
 * TearDown, releases the database handle and the session before unregistering it. The tests
 * compare ORA numbers, server message text and the rows left behind with what the server does for
 * the same values.
 */
#include "platform/db/oraclient.h"
#include "platform/db/procedures/registry.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

using testsupport::TestDatabase;

namespace {

using testsupport::Str;

// The table name each declared column carries; the second test's messages show it upper-cased as
// "HELD".
constexpr char kTable[] = "held";

// A procedure to come, in small: it holds its arguments to the columns it
// writes and inserts them.
constexpr db::DeclaredColumn kColumns[] = {
    db::DeclaredColumn::Text(kTable, "code", 10, true),
    db::DeclaredColumn::Text(kTable, "name", 5),
    db::DeclaredColumn::Number(kTable, "qty", 4),
    db::DeclaredColumn::Number(kTable, "price", 5, 2),
    db::DeclaredColumn::Number(kTable, "days", 3, 0, true),
};

// RequireArguments runs first, so a wrong count is refused before any value is converted.
// InColumns gives one converted value per declared column in declaration order, which is why
// values[i] is bound under kColumns[i].name, the same name as the :placeholder. A value it refuses
// ends the call before the INSERT, which is why the first test finds no row left after a refusal.
void TEST_hold(db::ProcedureContext& call)
{
    call.RequireArguments(5);
    const std::vector<Variant> values = call.InColumns(kColumns);
    db::BindList binds;
    for (size_t i = 0; i < values.size(); ++i)
        binds.push_back({QString::fromLatin1(kColumns[i].name), values[i]});
    call.session().Execute(QStringLiteral("INSERT INTO held (code, name, qty, price, days) VALUES (:code, :name, :qty, :price, :days)"),
                           binds);
}

class DeclaredColumns : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The declared sizes are the table's own: on PostgreSQL a value the
        // checks let through must also be one the server stores unchanged.
        database.run({QStringLiteral("CREATE TABLE held (code varchar(10) NOT NULL, name varchar(5), qty numeric(4), "
                                     "price numeric(5,2), days numeric(3) NOT NULL)")});
        // Registration must come before the OraDatabase runs any block that names TEST_hold.
        db::RegisterProcedure(QStringLiteral("TEST_hold"), &TEST_hold);
        session = OraSession::Create();
        oraDatabase = session->OpenDatabase(database.dsn(), database.user() + u'/' + database.password(), 0);
    }
    void TearDown() override
    {
        // The database handle goes before the session that opened it, and both before the
        // procedure is unregistered.
        oraDatabase.reset();
        session.reset();
        db::UnregisterProcedure(QStringLiteral("TEST_hold"));
    }

    TestDatabase database;
    std::shared_ptr<OraSession> session;
    std::shared_ptr<OraDatabase> oraDatabase;
};

TEST_F(DeclaredColumns, arguments_are_held_to_their_columns_width_precision_scale_and_null_as_the_server_holds_them)
{
    struct Case {
        int argument;     // 0 code, 1 name, 2 qty, 3 price, 4 days
        Variant value;    // bound as :v
        int ora;          // 0 when accepted
        Variant stored;   // what the column then holds
    };
    // Each case changes one argument only. For example {2, 9999.5}: qty is numeric(4) with scale
    // 0, so 9999.5 rounds to 10000, five digits, and is refused with ValueLargerThanPrecision,
    // while -9999.4 rounds to -9999 and is stored. For price numeric(5,2), 999.995 rounds to
    // 1000.00, six digits.
    const Case cases[] = {
        {1, u"五个汉字好", 0, u"五个汉字好"},  // the width counts characters, not bytes
        {1, u"六个汉字太长", db::ora::ValueTooLarge, {}},
        {1, "abcdef", db::ora::ValueTooLarge, {}},
        {1, 12345, 0, "12345"},                 // a number for a text is its text
        {1, 123456, db::ora::ValueTooLarge, {}},
        {1, "", 0, Variant::Null()},            // the empty text is NULL
        {1, QByteArray("ab"), db::ora::InconsistentDatatypes, {}},
        {2, 9999, 0, 9999},
        {2, 10000, db::ora::ValueLargerThanPrecision, {}},
        {2, -9999.4, 0, -9999},                 // rounded to the scale first
        {2, 9999.5, db::ora::ValueLargerThanPrecision, {}},
        {2, " 42 ", 0, 42},                     // a text that is a plain number
        {2, "4.2e1", 0, 42},
        {2, "42abc", db::ora::InvalidNumber, {}},
        {2, "1,5", db::ora::InvalidNumber, {}},
        {2, true, db::ora::InvalidNumber, {}},
        {2, "", 0, Variant::Null()},
        {3, 2.675, 0, 2.68},                    // half away from zero on the decimal digits
        {3, -2.675, 0, -2.68},
        {3, 999.994, 0, 999.99},
        {3, 999.995, db::ora::ValueLargerThanPrecision, {}},
        {3, 1e300, db::ora::ValueLargerThanPrecision, {}},
        {0, Variant::Null(), db::ora::CannotInsertNull, {}},
        {4, "", db::ora::CannotInsertNull, {}},
    };
    // The other arguments, each acceptable.
    const QStringList others = {QStringLiteral("'K1'"), QStringLiteral("'n'"), QStringLiteral("1"), QStringLiteral("1"),
                                QStringLiteral("7")};
    // Indexed by Case.argument, in the same order as the procedure's parameters and the table's
    // columns.
    const QString columns[] = {"code", "name", "qty", "price", "days"};
    for (const Case& c : cases) {
        SCOPED_TRACE("argument " + Str(columns[c.argument]) + " = " + Str(c.value.toText()));
        // The table is emptied and :v is bound again each round, so every case starts with no rows
        // and only its own value bound.
        oraDatabase->ExecuteSQL(QStringLiteral("DELETE FROM held"));
        oraDatabase->Parameters().Remove(QStringLiteral("v"));
        oraDatabase->Parameters().Add(QStringLiteral("v"), c.value, ORAPARM_INPUT);
        QStringList arguments = others;
        // Only the tested position takes :v; argument 3 gives Begin TEST_hold('K1','n',1,:v,7);
        // end;.
        arguments[c.argument] = QStringLiteral(":v");
        const QString block = QStringLiteral("Begin TEST_hold(") + arguments.join(u',') + QStringLiteral("); end;");
        int ora = 0;
        // A refusal arrives as OraServerError; ora stays 0 when the block ran through.
        try {
            oraDatabase->ExecuteSQL(block);
        } catch (const OraServerError& error) {
            ora = error.oraNumber();
        }
        // On a mismatch the server's last error text is printed next to the numbers.
        EXPECT_EQ(ora, c.ora) << Str(oraDatabase->LastServerErrText());
        auto rows = oraDatabase->CreateDynaset(QStringLiteral("SELECT %1 FROM held").arg(columns[c.argument]), 0);
        // A refused call must leave the table empty, so no partial insert survives it.
        if (c.ora != 0) {
            EXPECT_EQ(rows->RecordCount(), 0) << "nothing of a refused call stays";
            continue;
        }
        ASSERT_EQ(rows->RecordCount(), 1);
        const Variant& stored = rows->Fields(0).Value();
        // Numbers are compared as doubles with EXPECT_DOUBLE_EQ, so a stored 2.68 matches the
        // expected 2.68 whatever numeric Variant type holds it.
        if (c.stored.isNumber())
            EXPECT_DOUBLE_EQ(stored.toDouble(), c.stored.toDouble());
        else
            EXPECT_EQ(stored, c.stored);
    }
}

TEST_F(DeclaredColumns, every_value_is_converted_before_a_missing_one_is_reported_and_the_messages_name_the_column)
{
    struct Case {
        const char* arguments;
        int ora;
        const char* text;
    };
    const Case cases[] = {
        // A too long name is found before the missing code, as the server
        // checks a row it writes.
        {"NULL,'abcdef',1,1,7", db::ora::ValueTooLarge,
         "ORA-12899: value too large for column \"HELD\".\"NAME\" (actual: 6, maximum: 5)"},
        {"NULL,'n',1,1,NULL", db::ora::CannotInsertNull, "ORA-01400: cannot insert NULL into (\"HELD\".\"CODE\")"},
        {"'K1','n',1,1,''", db::ora::CannotInsertNull, "ORA-01400: cannot insert NULL into (\"HELD\".\"DAYS\")"},
        {"'K1','n','x',1,7", db::ora::InvalidNumber, "ORA-01722: invalid number"},
        {"'K1','n',1,1000,7", db::ora::ValueLargerThanPrecision,
         "ORA-01438: value larger than specified precision allowed for this column"},
    };
    // Each block must throw, and the exact message must match: it names the table and column
    // upper-cased and, for width, gives the actual and maximum lengths.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_THROW(oraDatabase->ExecuteSQL(QStringLiteral("Begin TEST_hold(%1); end;").arg(QString::fromUtf8(c.arguments))),
                     OraServerError);
        EXPECT_EQ(Str(oraDatabase->LastServerErrText()), c.text);
    }
}

}  // namespace

namespace {

// Set by TEST_counts and reset to 0 before every call, so a 0 afterwards means the procedure's
// body never ran.
int gLastCount = 0;

// A procedure with two argument lists, as a desk's short call and another
// desk's longer one.
void TEST_counts(db::ProcedureContext& call)
{
    // RequireArguments({2, 4}) accepts exactly those counts and returns the one it was given,
    // which the test compares with the argument list.
    gLastCount = call.RequireArguments({2, 4});
}

class ProcedureArgumentCounts : public ::testing::Test {
protected:
    void SetUp() override
    {
        db::RegisterProcedure(QStringLiteral("TEST_counts"), &TEST_counts);
        session = OraSession::Create();
        oraDatabase = session->OpenDatabase(database.dsn(), database.user() + u'/' + database.password(), 0);
    }
    void TearDown() override
    {
        oraDatabase.reset();
        session.reset();
        db::UnregisterProcedure(QStringLiteral("TEST_counts"));
    }

    TestDatabase database;
    std::shared_ptr<OraSession> session;
    std::shared_ptr<OraDatabase> oraDatabase;
};

TEST_F(ProcedureArgumentCounts, a_procedure_takes_each_of_its_argument_counts_and_refuses_any_other)
{
    // The accepted counts; "1,2,'c',NULL" has three commas, so gLastCount must be 4, and the NULL
    // still counts as an argument.
    for (const char* arguments : {"1,2", "1,2,'c',NULL"}) {
        SCOPED_TRACE(arguments);
        gLastCount = 0;
        EXPECT_NO_THROW(oraDatabase->ExecuteSQL(QStringLiteral("Begin TEST_counts(%1); end;").arg(QString::fromLatin1(arguments))));
        EXPECT_EQ(gLastCount, QString::fromLatin1(arguments).count(u',') + 1);
    }
    // Counts of 1, 3 and 5 fall below, between and above the accepted ones; each must fail with
    // PLS-00306 naming the procedure upper-cased and leave gLastCount at 0.
    for (const char* arguments : {"1", "1,2,3", "1,2,3,4,5"}) {
        SCOPED_TRACE(arguments);
        gLastCount = 0;
        EXPECT_THROW(oraDatabase->ExecuteSQL(QStringLiteral("Begin TEST_counts(%1); end;").arg(QString::fromLatin1(arguments))),
                     OraServerError);
        EXPECT_EQ(Str(oraDatabase->LastServerErrText()),
                  "ORA-06550: line 1, column 7: PLS-00306: wrong number or types of arguments in call to 'TEST_COUNTS'");
        EXPECT_EQ(gLastCount, 0);
    }
}

}  // namespace
