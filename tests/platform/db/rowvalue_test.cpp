#include "platform/db/connection.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

using testsupport::TestDatabase;

namespace {

// A copy-and-reader pair compared as one concatenated text reads no index; the
// row value (copy, reader) reads the copy's index. The two agree on every
// pair except where a copy number and a reader id run together into another
// pair's text, or a NULL adds nothing to the text: the row value matches
// neither, so a statement may take the row value only where neither can happen.
class RowValueIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        database.run({
            QStringLiteral("CREATE TABLE arri (prop_no varchar(20) NOT NULL, cert_id varchar(20) NOT NULL)"),
            QStringLiteral("CREATE TABLE hist (id numeric(4), prop_no_f varchar(20), cert_id_f varchar(20))"),
            QStringLiteral("CREATE INDEX hist_pair_idx ON hist (prop_no_f, cert_id_f)"),
            QStringLiteral("INSERT INTO arri VALUES ('P1', 'R1')"),
            QStringLiteral("INSERT INTO arri VALUES ('P12', 'R3')"),
            QStringLiteral("INSERT INTO hist VALUES (1, 'P1', 'R1')"),    // the same pair
            QStringLiteral("INSERT INTO hist VALUES (2, 'P1', 'R2')"),    // another reader
            QStringLiteral("INSERT INTO hist VALUES (3, 'P12', 'R3')"),   // the same pair
            QStringLiteral("INSERT INTO hist VALUES (4, 'P1', '2R3')"),   // runs together into P12 R3
            QStringLiteral("INSERT INTO hist VALUES (5, 'P1R1', NULL)"),  // NULL adds nothing: P1 R1
            QStringLiteral("INSERT INTO hist VALUES (6, NULL, NULL)"),
        });
        session = database.connect();
    }

    QStringList ids(const QString& condition)
    {
        const db::Rowset rows = session->Query(QStringLiteral("SELECT id FROM hist WHERE %1 ORDER BY id").arg(condition));
        QStringList out;
        for (qsizetype r = 0; r < rows.rowCount; ++r)
            out.append(rows.value(r, 0).toText());
        return out;
    }

    TestDatabase database;
    std::shared_ptr<db::Connection> session;
};

TEST_F(RowValueIn, agrees_with_the_concatenation_except_where_pairs_run_together_or_hold_null)
{
    const struct {
        const char* condition;
        QStringList expected;
    } cases[] = {
        {"prop_no_f || cert_id_f IN (SELECT prop_no || cert_id FROM arri)", {"1", "3", "4", "5"}},
        {"(prop_no_f, cert_id_f) IN (SELECT prop_no, cert_id FROM arri)", {"1", "3"}},
        // A pair with NULL is unknown only where its other half matches.
        {"NOT ((prop_no_f, cert_id_f) IN (SELECT prop_no, cert_id FROM arri))", {"2", "4", "5"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(QString::fromLatin1(c.condition)), c.expected) << c.condition;
}

}  // namespace
