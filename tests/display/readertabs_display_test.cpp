// The reader information window's consignment road and account tabs on a
// real X server: a demo reader with requests in every state and arrivals on
// the road, found by the id as a worker finds them, shows its requests with
// their states, locations, colours and places, its arrivals with their three
// locations, and its account with amounts of two decimals.

#include "db/fixturebuilder.h"
#include "platform/db/connection.h"
#include "platform/ui/grid.h"
#include "platform/ui/tabstrip.h"
#include "readers/frmRedrInfo.h"
#include "shell/currentreader.h"
#include "shell/frmMain.h"
#include "tests/display/demodesktop.h"
#include "tests/support/str.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testsupport::Str;

// Checks the reader information window's consignment, arrival and account tabs against a demo
// reader with a known spread of requests. The fixture opens its own connection to the demo
// database on first use in demoRows and drops it in TearDown. The test picks a reader from the
// arrivals table, adds five requests and two payments through library() before the window opens,
// then looks the reader up by id as a worker types it. It switches tabs by key on the one shared
// grid, checking cells and colours and saving a shot per tab.
class ReaderTabsOnScreen : public displaytest::DemoDesktop {
protected:
    // The demo connection is released before the desktop fixture's own teardown runs.
    void TearDown() override
    {
        m_demo.reset();
        DemoDesktop::TearDown();
    }

    // The rows the demo library gives for the statement (":today" its today).
    db::Rowset demoRows(QString sql)
    {
        // Opened once, on the first statement, and kept for the rest of the test.
        if (!m_demo) {
            db::ConnectOptions options;
            // The relative demo.db is resolved against the client folder, not the working folder.
            options.dsn = db::Dsn::Parse(QStringLiteral("sqlite:demo.db"), clientFolder());
            m_demo = db::Connection::Open(options);
        }
        // A plain text replace: every ":today" becomes a quoted ISO literal of the form
        // 'yyyy-MM-dd', so SQL compares it as text with stored dates.
        sql.replace(QStringLiteral(":today"), QStringLiteral("'%1'").arg(today().toString(Qt::ISODate)));
        const db::Rowset found = m_demo->Query(sql);
        // An empty result records a failure but is still returned, so the test goes on and callers
        // add their own asserts.
        if (found.rowCount < 1)
            ADD_FAILURE() << "the demo library has no row for: " << Str(sql);
        return found;
    }

    std::shared_ptr<db::Connection> m_demo;
};

TEST_F(ReaderTabsOnScreen, a_reader_shows_the_whole_consignment_road_and_the_account)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    // The reader with the most stages on the road, of those the look-up finds.
    const QString reader = demoRows(QStringLiteral(
        "SELECT a.cert_id FROM relegate_arri_lst a WHERE a.cert_id IN (SELECT reader.cert_id FROM reader, reader_cert, reader_type, "
        "lend_grd WHERE reader_cert.cert_id = reader.cert_id AND reader_type.redr_type_code = reader.redr_type_code "
        "AND lend_grd.lend_grd = reader.lend_grd) GROUP BY a.cert_id "
        "ORDER BY count(DISTINCT a.relegate_end_flag) DESC, count(*) DESC, a.cert_id")).value(0, 0).toText();
    ASSERT_FALSE(reader.isEmpty());
    // Requests in every state on titles the reader has not asked for: open
    // and due today, open and expired, allocated, cancelled at the desk and
    // by the reader.
    const db::Rowset titles = demoRows(QStringLiteral(
        "SELECT marc_rec_no, call_no FROM call_no_lst WHERE call_no NOT IN (SELECT call_no FROM relegate_lst WHERE cert_id = '%1') "
        "ORDER BY call_no").arg(reader));
    const db::Rowset desks = demoRows(QStringLiteral("SELECT location FROM location_lst ORDER BY location"));
    // Five titles, one per added request, and three locations, because holding uses rows 1 and 2
    // and pickup row 0.
    ASSERT_GE(titles.rowCount, 5);
    ASSERT_GE(desks.rowCount, 3);
    struct Added {
        const char* flag;
        int daysAgo;
        int keepDays;
    } added[] = {{"0", 15, 15}, {"0", 20, 10}, {"1", 5, 15}, {"2", 4, 15}, {"3", 3, 15}};
    int i = 0;
    for (const Added& a : added) {
        // Holding alternates by i % 2, giving location rows 1, 2, 1, 2, 1; each request takes the
        // i-th unrequested title.
        library().AddRequest({.reader = reader,
                              .title = {titles.value(i, 0).toText(), titles.value(i, 1).toText()},
                              .holding = desks.value(1 + i % 2, 0).toText(),
                              .pickup = desks.value(0, 0).toText(),
                              .daysAgo = a.daysAgo,
                              .keepDays = a.keepDays,
                              .flag = QString::fromLatin1(a.flag),
                              .sendAddress = QStringLiteral("东校区学生宿舍收发室")});
        ++i;
    }
    // The two payments give the account tab its rows; 100 and 1.5 should show as "100.00" and
    // "1.50" under the pattern below.
    library().AddPayment({.reader = reader, .item = QStringLiteral("0"), .amount = 100, .daysAgo = 2});
    library().AddPayment({.reader = reader, .item = QStringLiteral("5"), .income = false, .amount = 1.5, .daysAgo = 1});

    gstrCurCertId.clear();
    Click(QStringLiteral("menu"), QStringLiteral("mnuStatReader"));
    auto* window = qobject_cast<frmRedrInfo*>(WaitForForm(QStringLiteral("frmRedrInfo")));
    ASSERT_NE(window, nullptr);
    displaytest::ActivateAsWorker(*window);
    window->cboQuery->setCurrentIndex(1);
    QTest::keyClicks(window->txtQuery, reader);
    QTest::keyClick(window->txtQuery, Qt::Key_Return);
    // Every tab refills this same grid, so one reference serves all the checks below.
    ui::Grid& grid = *window->vsInfo;
    const QString todayText = today().toString(Qt::ISODate);

    window->tbsRedrInfo->Select(QStringLiteral("ReleInfo"));
    // Row 0 is the header, so 6 means at least the five added requests.
    ASSERT_GE(grid.Rows(), 6);
    QSet<qint32> texts;
    QSet<qint32> backs;
    for (int row = 1; row < grid.Rows(); ++row) {
        const QString state = grid.TextMatrix(row, 11);
        EXPECT_TRUE(QStringList({"申请中", "已划到", "已取消", "自助取消"}).contains(state)) << Str(state);
        EXPECT_FALSE(grid.TextMatrix(row, 4).isEmpty());
        EXPECT_FALSE(grid.TextMatrix(row, 9).isEmpty());
        // Places only on rows not yet expired.
        EXPECT_EQ(grid.TextMatrix(row, 8).isEmpty(), grid.TextMatrix(row, 6) < todayText) << row;
        texts.insert(grid.CellForeColor(row, 1));
        backs.insert(grid.CellBackColor(row, 1));
    }
    // Colours are gathered over all rows, so each expected value needs to appear on only one row.
    EXPECT_TRUE(texts.contains(255)) << "no red row";
    EXPECT_TRUE(backs.contains(15780518)) << "no light blue row";
    EXPECT_TRUE(backs.contains(15793151)) << "no cream row";
    QTest::qWait(50);
    displaytest::SaveShot(*window, QStringLiteral("读者信息查询 书刊委托"));

    window->tbsRedrInfo->Select(QStringLiteral("ReleArriInfo"));
    ASSERT_GE(grid.Rows(), 2);
    for (int row = 1; row < grid.Rows(); ++row) {
        EXPECT_FALSE(grid.TextMatrix(row, 4).isEmpty()) << "no title in row " << row;
        EXPECT_FALSE(grid.TextMatrix(row, 13).isEmpty());
        EXPECT_FALSE(grid.TextMatrix(row, 14).isEmpty());
        EXPECT_FALSE(grid.TextMatrix(row, 17).isEmpty());
    }
    QTest::qWait(50);
    displaytest::SaveShot(*window, QStringLiteral("读者信息查询 委托到馆"));

    window->tbsRedrInfo->Select(QStringLiteral("Deposit"));
    ASSERT_GE(grid.Rows(), 3);
    const QRegularExpression amount(QStringLiteral("^\\d+\\.\\d\\d$"));
    for (int row = 1; row < grid.Rows(); ++row) {
        // Columns 3 and 4 are joined: a row passes only if exactly one holds text with two
        // decimals, since "100.00" + "0.00" gives "100.000.00", which the pattern rejects.
        const QString shown = grid.TextMatrix(row, 3) + grid.TextMatrix(row, 4);
        EXPECT_TRUE(amount.match(shown).hasMatch()) << Str(shown);
    }
    QTest::qWait(50);
    displaytest::SaveShot(*window, QStringLiteral("读者信息查询 帐目清单"));

    // These tabs are only photographed, with no checks on their content.
    for (const char* key : {"PregInfo", "PregArriInfo", "VoltInfo", "Limit", "Class", "Credit", "Suggest"}) {
        window->tbsRedrInfo->Select(QString::fromLatin1(key));
        QTest::qWait(20);
        displaytest::SaveShot(*window, QStringLiteral("读者信息查询 ") + QString::fromLatin1(key));
    }
    // The guard turns null when the window is destroyed, which is what WaitGone waits for.
    QPointer<QWidget> shown(window);
    QTest::keyClick(window->txtQuery, Qt::Key_Escape);
    EXPECT_TRUE(displaytest::WaitGone(shown));
}

}  // namespace
