#include "db/demolibrary.h"
#include "db/fixturebuilder.h"
#include "db/schema.h"

#include "core/workerpassword.h"
#include "platform/db/dberror.h"
#include "tests/support/libraryrules.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

namespace {

using demo::FixtureBuilder;
using Stage = FixtureBuilder::ArrivalStage;

std::string Str(const QString& text)
{
    return text.toStdString();
}

class FixtureBuilderTest : public ::testing::Test {
protected:
    void SetUp() override { demo::CreateSchema(*session); }

    QString one(const QString& sql) { return session->Query(sql).value(0, 0).toText(); }

    testsupport::TestDatabase database;
    std::shared_ptr<db::Connection> session = database.connect();
    FixtureBuilder library{*session, QDate(2026, 12, 1)};
};

// A small library with every kind of row the builder writes, the road's
// every stage included, breaks none of the rules the demo library keeps.
TEST_F(FixtureBuilderTest, its_rows_keep_the_rules_of_the_demo_library)
{
    library.AddLocation({.code = "A01", .name = "总馆借书处"});
    library.AddLocation({.code = "B01", .name = "东校区借书处", .campus = "05"});
    library.AddWorkstation("testbox", "A01");
    library.AddWorker({.number = "0001", .computers = {"TESTBOX"}, .locations = {"A01"}});
    const auto reader = library.AddReader({});
    const auto other = library.AddReader({.name = "李四", .cards = {{.barcode = "OLD", .flag = "2"}, {.barcode = "NEW"}}});
    const auto title = library.AddTitle({});
    const auto lent = library.AddCopy({.title = title, .location = "A01"});
    library.AddLoan({.reader = reader.certId, .copy = lent});

    // Two readers queue for a title held at A01; the first is served.
    const auto queued = library.AddTitle({.title = "史记"});
    const qint64 first = library.AddRequest({.reader = reader.certId, .title = queued, .holding = "A01", .pickup = "B01"});
    const qint64 second = library.AddRequest({.reader = other.certId, .title = queued, .holding = "A01", .pickup = "B01"});
    library.AddArrival({.request = first, .copy = library.AddCopy({.title = queued, .location = "A01"})});
    // One arrival at each further stage of the road.
    for (Stage stage : {Stage::Received, Stage::Collected, Stage::Returned, Stage::CheckedIn}) {
        const auto t = library.AddTitle({});
        const qint64 key = library.AddRequest({.reader = other.certId, .title = t, .holding = "A01", .pickup = "B01", .flag = "1"});
        library.AddArrival({.request = key, .copy = library.AddCopy({.title = t, .location = "A01"}), .stage = stage});
    }

    const auto breaches = testsupport::LibraryRuleBreaches(*session);
    ASSERT_GT(breaches.size(), 20u);
    for (const auto& [rule, count] : breaches)
        EXPECT_EQ(count, 0) << Str(rule);

    // The keys it returned are the rows it wrote.
    EXPECT_EQ(Str(one(QStringLiteral("SELECT cert_flag FROM reader_cert WHERE redr_cert_id = '%1'").arg(other.cards.value(0)))), "2");
    EXPECT_EQ(reader.cards.size(), 1);
    EXPECT_EQ(Str(one(QStringLiteral("SELECT cert_id FROM reader_cert WHERE redr_cert_id = '%1'").arg(reader.cards.value(0)))),
              Str(reader.certId));
    EXPECT_EQ(Str(one(QStringLiteral("SELECT book_lend_flag FROM item WHERE prop_no = '%1'").arg(lent.propNo))), "1");
    EXPECT_EQ(Str(one(QStringLiteral("SELECT relegate_no FROM relegate_lst WHERE rele_key_no = %1").arg(second))), "1")
        << "the second in the queue moved up when the first was served";
    const QStringList stages = [&] {
        const db::Rowset rows = session->Query(QStringLiteral("SELECT relegate_end_flag FROM relegate_arri_lst ORDER BY relegate_end_flag"));
        QStringList flags;
        for (qsizetype r = 0; r < rows.rowCount; ++r)
            flags << rows.value(r, 0).toText();
        return flags;
    }();
    EXPECT_EQ(stages, QStringList({"1", "2", "3", "4", "5"}));
}

TEST_F(FixtureBuilderTest, a_worker_logs_in_with_the_password_given_and_where_admitted)
{
    const QString worker = library.AddWorker({.number = "AB12", .password = "Se/cr/et", .rights = {"4025", "4026"},
                                              .computers = {"testbox", "READROOM"}});
    EXPECT_EQ(Str(worker), "AB12");
    const QString stored = one(QStringLiteral("SELECT password FROM lib_worker WHERE wkr_no = 'AB12'"));
    EXPECT_TRUE(LIB_WorkerPasswordMatches(QStringLiteral("se/cr/et"), stored));
    EXPECT_FALSE(LIB_WorkerPasswordMatches(QStringLiteral("secret"), stored));
    EXPECT_EQ(Str(one(QStringLiteral("SELECT count(*) FROM user_auth_lst WHERE wkr_no = 'AB12'"))), "2");
    EXPECT_EQ(Str(one(QStringLiteral("SELECT count(*) FROM user_comp_lst WHERE wkr_no = 'AB12' AND comp_name IN ('TESTBOX', 'READROOM')"))),
              "2");
    // Defaults make a worker of their own with a number of their own.
    EXPECT_NE(library.AddWorker({}), library.AddWorker({}));
}

// A fixture that would break a rule is refused before the test runs on it.
TEST_F(FixtureBuilderTest, a_row_that_would_not_agree_is_refused)
{
    const auto reader = library.AddReader({});
    const auto wanted = library.AddTitle({});
    const auto otherTitle = library.AddTitle({.title = "史记"});
    const qint64 request = library.AddRequest({.reader = reader.certId, .title = wanted});
    struct Case {
        const char* what;
        std::function<void()> build;
    } const cases[] = {
        {"an arrival of a copy of another title",
         [&] { library.AddArrival({.request = request, .copy = library.AddCopy({.title = otherTitle})}); }},
        {"a request collected where it is held",
         [&] { library.AddRequest({.reader = reader.certId, .title = wanted, .holding = "A01", .pickup = "A01"}); }},
        {"an arrival for no request", [&] { library.AddArrival({.request = 424242, .copy = library.AddCopy({.title = wanted})}); }},
    };
    for (const Case& c : cases) {
        try {
            c.build();
            ADD_FAILURE() << c.what << " was written";
        } catch (const db::DbError& error) {
            EXPECT_TRUE(error.text().contains(QLatin1String("fixture"))) << c.what << ": " << error.what();
        }
    }
    for (const auto& [rule, count] : testsupport::LibraryRuleBreaches(*session))
        EXPECT_EQ(count, 0) << Str(rule);
}

// The suites that start from the demo library add their own rows to it: the
// builder's keys stay clear of the demo's, and together they keep the rules.
TEST(FixtureBuilderOnTheDemo, its_rows_join_the_demo_library_without_a_clash)
{
    testsupport::TestDatabase database;
    auto session = database.connect();
    demo::CreateSchema(*session);
    demo::DemoOptions options;
    options.size = {20, 40, 60, 5};
    options.today = QDate(2026, 12, 1);
    demo::GenerateDemoLibrary(*session, options);

    FixtureBuilder library(*session, options.today);
    library.AddLocation({});
    library.AddWorker({});
    const auto reader = library.AddReader({});
    const auto title = library.AddTitle({});
    library.AddLoan({.reader = reader.certId, .copy = library.AddCopy({.title = title})});
    const qint64 request = library.AddRequest({.reader = reader.certId, .title = library.AddTitle({}), .holding = "A01", .pickup = "B01"});
    EXPECT_GT(request, session->Query(QStringLiteral("SELECT max(rele_key_no) FROM relegate_arri_lst")).value(0, 0).toLong());

    for (const auto& [rule, count] : testsupport::LibraryRuleBreaches(*session))
        EXPECT_EQ(count, 0) << Str(rule);
}

}  // namespace
