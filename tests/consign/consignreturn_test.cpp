#include "consign/desk/frmConsign.h"
#include "consign/desk/deskreaderrow.h"
#include "consign/desk/deskshared.h"

#include "circrules/circrules.h"
#include "core/appinfo.h"
#include "core/startupreaders.h"
#include "platform/runtime/format.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "shell/mainsettings.h"
#include "platform/db/procedures/registry.h"
#include "tests/consign/deskreaderfixture.h"
#include "tests/consign/lostcommit.h"
#include "tests/consign/otherworkstation.h"
#include "tests/support/pgwire.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <utility>

namespace {

using desktest::Str;
using Stage = demo::FixtureBuilder::ArrivalStage;
using CopyKeys = demo::FixtureBuilder::CopyKeys;

// A worker at desk A01 (campus 01) takes books back. A02 is a stack of the
// same campus whose books go back only there; B01 and C01 belong to other
// campuses. Rule 1 fines 0.10 a day for the first seven overdue days and
// 0.20 for each day after them, without grace days.
class ConsignReturn : public desktest::DeskReaderFixture {
public:
    void SetUp() override
    {
        DeskReaderFixture::SetUp();
        library.AddLocation({.code = "A02", .name = "总馆书库", .campus = "01"});
        database.run({"UPDATE circ_rule SET unfine_ext_days = 0, fst_fine_days = 7, fst_fine_price = 0.1, "
                      "other_fine_price = 0.2, keep_book_qty = 0",
                      "UPDATE location_lst SET ret_location = 'A01' WHERE location = 'A01'",
                      "UPDATE location_lst SET ret_location = 'A02' WHERE location = 'A02'"});
        reloadTables();
        gvarLocationProperty = testsupport::MakeResult({"location_property"}, {{"01"}});
        setSystemParameters({{6, "100"}});
        gintReturnClear = 1;
        gintFineReturn = 0;
        gintLendColumnCount = 1;
        gLendColumns[0].Element = "0";
        openDesk("Return");
    }

    void TearDown() override
    {
        gvarLocationProperty = SelectResult();
        gvarLocationList = SelectResult();
        gintLendColumnCount = 0;
        gLendColumns[0] = {};
        gintReturnClear = 1;
        gintFineReturn = 0;
        LendFineDialogHook() = nullptr;
        DeskReaderFixture::TearDown();
    }

    void reloadTables()
    {
        ASSERT_EQ(LoadBaseCodeTables(), 0);
        ASSERT_EQ(LoadLocationList(-1), 0);
    }

    struct Lent {
        CopyKeys copy;
        QString reader;
        QString title;  // call number
    };
    // A copy of home location lent to a new reader: a consigned loan (the
    // reader requested it at the desk and collected it here) or an ordinary
    // one. Lent lentDaysAgo for loanDays days.
    Lent lend(const QString& home, bool consigned, int lentDaysAgo = 4, int loanDays = 30, double debt = 0)
    {
        const auto reader = addReader({.debt = debt});
        const auto title = library.AddTitle({});
        const CopyKeys copy = library.AddCopy({.title = title, .location = home});
        if (consigned) {
            const qint64 request = library.AddRequest({.reader = reader.certId, .title = title, .holding = home, .pickup = "A01"});
            library.AddArrival(
                {.request = request, .copy = copy, .stage = Stage::Collected, .allocatedDaysAgo = lentDaysAgo + 1});
        } else {
            library.AddLoan({.reader = reader.certId, .copy = copy, .lentDaysAgo = lentDaysAgo, .loanDays = loanDays});
        }
        return {copy, reader.certId, title.callNo};
    }

    // The barcode scanned into the return box and Enter, as the worker does.
    void scanBack(const QString& barcode)
    {
        desk->txtReturnBook->setText(barcode);
        QTest::keyClick(desk->txtReturnBook, Qt::Key_Return);
    }

    std::string loanOf(const CopyKeys& copy)
    {
        return rows("SELECT cert_id FROM lend_lst WHERE prop_no = '" + copy.propNo + "'");
    }
    std::string lendFlag(const CopyKeys& copy)
    {
        return rows("SELECT book_lend_flag FROM item WHERE prop_no = '" + copy.propNo + "'");
    }
    std::string arrivals(const CopyKeys& copy)
    {
        return rows("SELECT cert_id, relegate_end_flag, relegate_ret_date, relegate_ret_location, relegate_lend_date "
                    "FROM relegate_arri_lst WHERE prop_no = '" + copy.propNo + "' ORDER BY cert_id, relegate_end_flag");
    }
    std::string returnsCounted()
    {
        return rows("SELECT job_type, CAST(volume AS INTEGER) FROM wkr_job_qty WHERE job_type = '402'");
    }
};

struct ReturnCase {
    const char* name;
    const char* home;
    bool consigned;
    const char* box;        // the plain box of another campus's copy, "" for none
    const char* arrival;    // the returning reader's arrival rows afterwards, %1 for the reader
};

TEST_F(ConsignReturn, a_return_closes_the_loan_and_leaves_the_arrival_rows_its_copy_needs)
{
    const ReturnCase cases[] = {
        {"consigned loan of another campus's copy", "B01", true, "该书为委托借阅书刊。",
         "%1|4|2026-12-01|A01|2026-11-27\n"},
        {"ordinary loan of another campus's copy", "B01", false, "该书为委托借阅书刊。",
         "%1|4|2026-12-01|A01|2026-12-01\n"},
        {"ordinary loan of this campus's copy", "A01", false, "", ""},
        {"consigned loan of this campus's copy", "A02", true, "", "%1|4|2026-12-01|A01|2026-11-27\n"},
    };
    for (const ReturnCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.home) == "A02")
            database.run({"UPDATE location_lst SET ret_location = 'A01,A02' WHERE location = 'A02'"});
        reloadTables();
        const Lent lent = lend(c.home, c.consigned);
        if (*c.box)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = QString::fromUtf8(c.box)});
        const std::size_t shown = messages.messages().size();

        desk->txtReturnBook->setText(lent.copy.barcode);
        EXPECT_EQ(desk->ReturnAtConsignDesk(), 0);

        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(messages.messages().size(), shown + (*c.box ? 1 : 0));
        if (*c.box) {
            EXPECT_EQ(messages.messages().back().icon, ui::MessageIcon::Information);
            EXPECT_EQ(Str(messages.messages().back().title), Str(App::Title()));
        }
        EXPECT_EQ(loanOf(lent.copy), "");
        EXPECT_EQ(lendFlag(lent.copy), "0\n");
        EXPECT_EQ(arrivals(lent.copy), Str(QString::fromUtf8(c.arrival).arg(lent.reader)));
        EXPECT_EQ(Str(desk->m_strRetRedr), Str(lent.reader));
        EXPECT_EQ(Str(gstrCurCertId), Str(lent.reader));
        EXPECT_EQ(Str(desk->spdReturnBook->TextMatrix(1, 1)), Str(lent.copy.barcode));
        EXPECT_EQ(Str(desk->spdReturnBook->TextMatrix(1, 3)), Str(lent.title));
        EXPECT_EQ(Str(desk->txtDetail[6]->text()), "0/3");
        EXPECT_EQ(Str(desk->txtDetail[8]->text()), "0.00");
    }
    EXPECT_EQ(returnsCounted(), "402|4\n");
}

// The check digit option cuts the barcodes the allocation side reads, not
// the one scanned back at the desk.
TEST_F(ConsignReturn, the_barcode_scanned_back_is_taken_whole_whatever_the_check_digit_option)
{
    const QString previous = gstrSdsd;
    const auto restore = qScopeGuard([&] { gstrSdsd = previous; });
    gstrSdsd = QStringLiteral("1");
    const Lent lent = lend("A01", false);
    scanBack(lent.copy.barcode);
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(loanOf(lent.copy), "");
    EXPECT_EQ(Str(desk->spdReturnBook->TextMatrix(1, 1)), Str(lent.copy.barcode));
}

TEST_F(ConsignReturn, a_requester_waiting_at_the_copys_home_gets_it_on_hold_and_the_return_is_marked_handed_on)
{
    const Lent lent = lend("B01", true);
    // An earlier return of the copy by the same reader today, already
    // checked in at home: a finished row, which stays as it is.
    database.run({"INSERT INTO relegate_arri_lst (cert_id, prop_no, call_no, relegate_arri_date, relegate_ret_date, "
                  "relegate_end_flag, resp_wkr) VALUES ('" + lent.reader + "', '" + lent.copy.propNo + "', '" +
                  lent.title + "', '2026-11-01', '2026-12-01', '5', '0001')"});
    const auto next = addReader({});
    library.AddRequest({.reader = next.certId,
                        .title = {.marcNo = lent.copy.marcNo, .callNo = lent.title},
                        .holding = "B01",
                        .pickup = "C01"});
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = "该书为委托借阅书刊，有本地读者委托该书。"});

    scanBack(lent.copy.barcode);

    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(arrivals(lent.copy), Str(QStringLiteral("%2|5|2026-12-01||\n%2|6|2026-12-01|A01|2026-11-27\n%1|1|||\n")
                                           .arg(next.certId, lent.reader)));
    EXPECT_EQ(loanOf(lent.copy), Str(next.certId + "\n"));
    EXPECT_EQ(lendFlag(lent.copy), "3\n");
    EXPECT_EQ(rows("SELECT relegate_location, relegate_find_location, relegate_keep_days, relegate_keep_end_date "
                   "FROM relegate_arri_lst WHERE relegate_end_flag = '1'"),
              "C01|A01|7|2026-12-08\n");
    EXPECT_EQ(rows("SELECT cert_id FROM relegate_lst WHERE cert_id = '" + next.certId + "'"), "");
    EXPECT_EQ(Str(desk->spdReturnBook->TextMatrix(1, 1)), Str(lent.copy.barcode));
}

// A title's queue at the copy's home may hold hundreds of requests. The
// return hands the copy to the first of them with the statements it needs for
// a queue of two, and reads the same rows whether 150 or 300 wait behind him;
// the queue closes up behind him.
TEST_F(ConsignReturn, a_copy_handed_on_to_the_first_of_a_long_queue_reads_no_more_of_it_than_of_a_short_one)
{
    std::vector<QString> waiting;
    for (int i = 0; i < 300; ++i)
        waiting.push_back(library.AddReader({}).certId);
    qint64 nextKey = 900000;
    struct Return {
        qint64 statements = 0;
        qint64 rows = 0;
        int roundTrips = 0;  // on PostgreSQL
    };
    const auto handOn = [&](int behind) {
        SCOPED_TRACE(QStringLiteral("%1 waiting behind").arg(behind).toStdString());
        const Lent lent = lend("B01", true);
        const QString first = addReader({}).certId;
        std::vector<QString> queue = {first};
        queue.insert(queue.end(), waiting.begin(), waiting.begin() + behind);
        qsizetype next = 0;
        session->BulkInsert("relegate_lst",
                            {"cert_id", "call_no", "location", "relegate_no", "relegate_date", "relegate_keep_days",
                             "relegate_end_date", "relegate_location", "wkr_no", "relegate_flag", "rele_key_no"},
                            [&](std::vector<Variant>& row) {
                                if (next == static_cast<qsizetype>(queue.size()))
                                    return false;
                                row = {Variant(queue[static_cast<size_t>(next)]), Variant(lent.title), Variant("B01"),
                                       Variant(static_cast<qint64>(next + 1)), Variant("2026-11-3009:30:00"),
                                       Variant(qint64(15)), Variant("2026-12-15"), Variant("C01"), Variant("0001"),
                                       Variant("0"), Variant(++nextKey)};
                                ++next;
                                return true;
                            });
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = "该书为委托借阅书刊，有本地读者委托该书。"});

        const qint64 statements = LIB_DB_ServerCalls();
        const qint64 rowsRead = LIB_DB_RowsRead();
        int roundTrips = 0;
        if (pg_conn* pg = testsupport::PostgresConnectionOf(gOraDatabase->connection()))
            roundTrips = testsupport::RoundTrips(pg, [&] { scanBack(lent.copy.barcode); });
        else
            scanBack(lent.copy.barcode);
        const Return made{LIB_DB_ServerCalls() - statements, LIB_DB_RowsRead() - rowsRead, roundTrips};

        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(loanOf(lent.copy), Str(first + "\n"));
        EXPECT_EQ(rows("SELECT count(*), min(relegate_no), max(relegate_no) FROM relegate_lst WHERE call_no = '" +
                       lent.title + "' AND relegate_flag = '0'"),
                  Str(QStringLiteral("%1|1|%1\n").arg(behind)));
        return made;
    };
    const Return few = handOn(1);
    const Return many = handOn(150);
    const Return twiceAsMany = handOn(300);
    EXPECT_EQ(many.statements, few.statements);
    EXPECT_EQ(twiceAsMany.statements, few.statements);
    EXPECT_EQ(twiceAsMany.rows, many.rows) << "the return read the queue behind the requester it served";
    // The return's writes go to the server together, and so do the
    // hand-over's reads under its locks and its writes: one statement at a
    // time the return cost 49 round trips.
    // Two more where the desk asked the server's clock (once a minute).
    EXPECT_LE(std::abs(twiceAsMany.roundTrips - few.roundTrips), 2);
    if (few.roundTrips > 0) {
        EXPECT_LE(few.roundTrips, 31);
    }
}

TEST_F(ConsignReturn, a_copy_of_this_campus_goes_back_only_at_its_return_locations)
{
    const struct {
        const char* list;
        const char* text;
    } cases[] = {
        {"'A02,A03'", "该书不能在本馆还回，允许还书的馆藏地：总馆书库,A03"},
        {"NULL", "该书不能在本馆还回，允许还书的馆藏地：未设置"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        database.run({QStringLiteral("UPDATE location_lst SET ret_location = %1 WHERE location = 'A02'").arg(c.list)});
        reloadTables();
        const Lent lent = lend("A02", false);
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ELT131", .text = QString::fromUtf8(c.text)});
        desk->txtReturnBook->setText(lent.copy.barcode);
        EXPECT_EQ(desk->ReturnAtConsignDesk(), -1);
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(loanOf(lent.copy), Str(lent.reader + "\n"));
        EXPECT_EQ(desk->spdReturnBook->MaxRows(), 0);
    }
    // Another campus's copy is never refused for its return location.
    const Lent other = lend("C01", false);
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = "该书为委托借阅书刊。"});
    desk->txtReturnBook->setText(other.copy.barcode);
    EXPECT_EQ(desk->ReturnAtConsignDesk(), 0);
}

TEST_F(ConsignReturn, a_loan_made_today_comes_back_today_only_while_parameter_23_is_minus_one)
{
    const struct {
        const char* parameter;  // nullptr: not in the table
        bool taken;
    } cases[] = {{"0", false}, {"1", false}, {nullptr, false}, {"-1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter ? c.parameter : "missing");
        setSystemParameters(c.parameter ? std::map<int, QString>{{6, "100"}, {23, c.parameter}}
                                        : std::map<int, QString>{{6, "100"}});
        const Lent lent = lend("A01", false, 0);
        if (!c.taken)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ELT171", .text = "当天借出的书刊不能当天还回！"});
        desk->txtReturnBook->setText(lent.copy.barcode);
        EXPECT_EQ(desk->ReturnAtConsignDesk(), c.taken ? 0 : -1);
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(loanOf(lent.copy), c.taken ? "" : Str(lent.reader + "\n"));
        // The refused return still shows its reader.
        EXPECT_EQ(Str(gstrCurCertId), Str(lent.reader));
    }
}

TEST_F(ConsignReturn, an_overdue_return_books_its_fine_and_opens_the_fine_dialog_when_the_setting_asks)
{
    const struct {
        const char* name;
        int lentDaysAgo;
        double debtBefore;
        qint16 fineReturn;
        const char* overdue;  // column 7
        const char* debtShown;
        const char* fineRows;  // fen, text, unit
        int debtAfter;         // fen
        int dialogs;
    } cases[] = {
        {"ten days overdue, FineReturn on", 40, 2, 1, "10天", "3.30", "130|7首期天 * 0.10+3附加天 * 0.20|D\n", 330, 1},
        {"ten days overdue, FineReturn off", 40, 2, 0, "10天", "3.30", "130|7首期天 * 0.10+3附加天 * 0.20|D\n", 330, 0},
        // Values written by hand: every one but 0 is on.
        {"ten days overdue, FineReturn -1", 40, 2, -1, "10天", "3.30", "130|7首期天 * 0.10+3附加天 * 0.20|D\n", 330, 1},
        {"ten days overdue, FineReturn 2", 40, 2, 2, "10天", "3.30", "130|7首期天 * 0.10+3附加天 * 0.20|D\n", 330, 1},
        {"five days overdue", 35, 0, 1, "5天", "0.50", "50|5首期天 * 0.10|D\n", 50, 1},
        {"not overdue, an old debt", 4, 0.5, 1, "", "0.50", "", 50, 1},
        {"not overdue, no debt", 4, 0, 1, "", "0.00", "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gintFineReturn = c.fineReturn;
        const Lent lent = lend("A01", false, c.lentDaysAgo, 30, c.debtBefore);
        int opened = 0;
        LendFineDialogHook() = [&](QWidget* owner) {
            ++opened;
            EXPECT_EQ(owner, desk.data());
            EXPECT_EQ(Str(gstrCurCertId), Str(lent.reader));
            EXPECT_EQ(rt::Format(Variant(gdblRedrDebt), "0.00"), QString::fromUtf8(c.debtShown));
        };
        scanBack(lent.copy.barcode);
        EXPECT_EQ(opened, c.dialogs);
        EXPECT_EQ(loanOf(lent.copy), "");
        EXPECT_EQ(rows("SELECT CAST(ROUND(fine_amt * 100) AS INTEGER), remark, time_unit FROM exceed_fine_lst "
                       "WHERE prop_no = '" + lent.copy.propNo + "'"),
                  c.fineRows);
        EXPECT_EQ(rows("SELECT CAST(ROUND(debt_flag * 100) AS INTEGER) FROM reader WHERE cert_id = '" + lent.reader + "'"),
                  std::to_string(c.debtAfter) + "\n");
        EXPECT_EQ(Str(desk->txtDetail[8]->text()), c.debtShown);
        EXPECT_EQ(Str(desk->spdReturnBook->TextMatrix(1, 7)), c.overdue);
        EXPECT_EQ(desk->spdReturnBook->RowForeColor(1), *c.overdue ? 0x0000FF : 0);
        EXPECT_EQ(desk->spdReturnBook->RowBackColor(1), 0xFFFFC0);
        LendFineDialogHook() = nullptr;
    }
}

TEST_F(ConsignReturn, a_location_that_never_opens_is_said_and_the_fine_counts_from_the_stored_due_date)
{
    std::vector<std::vector<Variant>> allShut;
    for (const char* week : {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"})
        allShut.push_back({"00:00", "00:00", "00:00", week, "A01"});
    gvarOpenTime = testsupport::MakeResult({"morn_open_time", "aftn_open_time", "even_open_time", "week", "location"}, allShut);
    const Lent lent = lend("A01", false, 40);
    messages.queueAnswer(ui::MessageAnswer::Ok,
                         {.code = "", .text = "总馆借书处的闭馆日设置中找不到开馆日，应还日期未按闭馆日顺延，请核对罚款。"});
    scanBack(lent.copy.barcode);
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(Str(desk->spdReturnBook->TextMatrix(1, 7)), "10天");
    EXPECT_EQ(loanOf(lent.copy), "");
}

TEST_F(ConsignReturn, a_copy_whose_title_is_reserved_at_its_location_goes_to_the_reservation)
{
    const Lent lent = lend("A01", false);
    const auto reserving = addReader({});
    database.run({"INSERT INTO preg_lst (cert_id, call_no, location, preg_date, preg_flag, preg_end_date, preg_no, "
                  "take_location) VALUES ('" + reserving.certId + "', '" + lent.title +
                  "', 'A01', '2026-11-2010:00:00', '0', '2026-12-10', 1, 'A01')"});
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ILT103", .text = "该书已有读者预约，请放到预约到书架上。"});

    scanBack(lent.copy.barcode);

    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(loanOf(lent.copy), "");
    EXPECT_EQ(lendFlag(lent.copy), "2\n");
    EXPECT_EQ(rows("SELECT cert_id FROM preg_arri_lst WHERE prop_no = '" + lent.copy.propNo + "'"),
              Str(reserving.certId + "\n"));
    EXPECT_EQ(Str(desk->spdReturnBook->TextMatrix(1, 1)), Str(lent.copy.barcode));
}

TEST_F(ConsignReturn, a_failure_in_the_return_restores_the_loan_and_one_after_it_keeps_the_return)
{
    const struct {
        const char* name;
        const char* home;
        bool consigned;
        const char* table;  // renamed away while the copy is returned
        bool returned;      // the return stays stored
        const char* arrival;
    } cases[] = {
        {"the return procedure fails", "B01", true, "lend_hist", false, "%1|3||\n"},
        {"the consigned loan cannot be read", "B01", true, "relegate_arri_lst", false, "%1|3||\n"},
        {"the reservations cannot be read", "B01", true, "preg_lst", true, "%1|4|2026-12-01|A01\n"},
        {"the requests cannot be read", "B01", false, "relegate_lst", true, "%1|4|2026-12-01|A01\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Lent lent = lend(c.home, c.consigned);
        const std::string counted = returnsCounted();
        database.run({QStringLiteral("ALTER TABLE %1 RENAME TO %1_gone").arg(c.table)});
        messages.queueAnswer(ui::MessageAnswer::Ok);
        desk->txtReturnBook->setText(lent.copy.barcode);
        EXPECT_EQ(desk->ReturnAtConsignDesk(), -1);
        database.run({QStringLiteral("ALTER TABLE %1_gone RENAME TO %1").arg(c.table)});

        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_TRUE(desk && ui::IsFormLoaded(desk));
        EXPECT_EQ(loanOf(lent.copy), c.returned ? "" : Str(lent.reader + "\n"));
        EXPECT_EQ(lendFlag(lent.copy), c.returned ? "0\n" : "1\n");
        EXPECT_EQ(rows("SELECT cert_id, relegate_end_flag, relegate_ret_date, relegate_ret_location FROM relegate_arri_lst "
                       "WHERE prop_no = '" + lent.copy.propNo + "'"),
                  Str(QString::fromUtf8(c.arrival).arg(lent.reader)));
        EXPECT_EQ(rows("SELECT count(*) FROM lend_hist WHERE prop_no_f = '" + lent.copy.propNo + "' AND ret_date IS NULL"),
                  c.returned ? "0\n" : "1\n");
        EXPECT_EQ(returnsCounted() != counted, c.returned);
        EXPECT_EQ(desk->spdReturnBook->MaxRows(), 0) << "the grid is skipped";
    }
}

TEST_F(ConsignReturn, the_returns_grid_keeps_the_newest_on_top_and_empties_for_a_new_reader_while_ReturnClear_is_on)
{
    // 2 and -1, written by hand, keep the list as 0 does.
    for (qint16 setting : {1, 0, 2, -1}) {
        SCOPED_TRACE(setting);
        gintReturnClear = setting;
        const qint16 clear = setting == 1 ? 1 : 0;
        desk->spdReturnBook->SetMaxRows(0);
        const Lent first = lend("A01", false);
        const Lent second = lend("A01", false);
        scanBack(first.copy.barcode);
        scanBack(second.copy.barcode);
        ui::Grid& grid = *desk->spdReturnBook;
        ASSERT_EQ(grid.MaxRows(), clear == 1 ? 1 : 2);
        EXPECT_EQ(Str(grid.TextMatrix(1, 1)), Str(second.copy.barcode));
        EXPECT_EQ(grid.RowBackColor(1), 0xFFFFC0);
        if (clear == 0) {
            EXPECT_EQ(Str(grid.TextMatrix(2, 1)), Str(first.copy.barcode));
            EXPECT_EQ(grid.RowBackColor(2), 0xFFFFFF);
        }
        EXPECT_TRUE(desk->txtReturnBook->text().isEmpty());
    }
}

TEST_F(ConsignReturn, the_notices_on_price_state_and_record_follow_the_return_in_that_order)
{
    setSystemParameters({{6, "20"}});
    const Lent lent = lend("A01", false);
    database.run({"UPDATE item SET book_stat_code = '42' WHERE prop_no = '" + lent.copy.propNo + "'",
                  "UPDATE marc SET marc_use_flag = '2' WHERE marc_rec_no = '" + lent.copy.marcNo + "'"});
    for (const char* code : {"ILT105", "ILT101", "ILT102"})
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = code});
    scanBack(lent.copy.barcode);
    EXPECT_EQ(messages.stepsLeft(), 0u);
    ASSERT_GE(messages.messages().size(), 3u);
    EXPECT_TRUE(messages.messages()[0].text.startsWith(QStringLiteral("该书为贵重书刊，价格：25")));
    EXPECT_EQ(messages.messages()[0].icon, ui::MessageIcon::Information);
    EXPECT_EQ(loanOf(lent.copy), "");

    // Below the price, a circulating copy of a finished record: no notice.
    setSystemParameters({{6, "26"}});
    const Lent plain = lend("A01", false);
    scanBack(plain.copy.barcode);
    EXPECT_EQ(messages.messages().size(), 3u);
}

TEST_F(ConsignReturn, a_due_date_that_cannot_be_read_rolls_back_reports_and_closes_the_desk)
{
    const Lent lent = lend("A01", false);
    database.run({"UPDATE lend_lst SET norm_ret_date = '2026-02-30' WHERE prop_no = '" + lent.copy.propNo + "'"});
    messages.queueAnswer(ui::MessageAnswer::Ok);
    desk->txtReturnBook->setText(lent.copy.barcode);
    EXPECT_EQ(desk->ReturnAtConsignDesk(), -1);
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_FALSE(desk && ui::IsFormLoaded(desk));
    EXPECT_EQ(loanOf(lent.copy), Str(lent.reader + "\n"));
}

TEST_F(ConsignReturn, refusals_before_the_return_leave_the_loan)
{
    const Lent held = lend("B01", false);
    database.run({"UPDATE item SET book_lend_flag = '3' WHERE prop_no = '" + held.copy.propNo + "'"});
    const Lent withAttachment = lend("A01", false);
    database.run({"UPDATE lend_lst SET attachment = '光盘1张' WHERE prop_no = '" + withAttachment.copy.propNo + "'"});
    const CopyKeys onShelf = library.AddCopy({.location = "A01"});
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ELT130"});
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ELT132"});
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = "该书处于委托借出状态，请在委托借阅模块中处理。"});
    messages.queueAnswer(ui::MessageAnswer::Cancel, {.code = "QLT102"});
    for (const QString& barcode : {QStringLiteral("NOSUCHBOOK"), onShelf.barcode, held.copy.barcode, withAttachment.copy.barcode}) {
        desk->txtReturnBook->setText(barcode);
        EXPECT_EQ(desk->ReturnAtConsignDesk(), -1);
    }
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(loanOf(held.copy), Str(held.reader + "\n"));
    EXPECT_EQ(loanOf(withAttachment.copy), Str(withAttachment.reader + "\n"));
    EXPECT_EQ(Str(gstrCurCertId), Str(withAttachment.reader)) << "the reader stays in the panel";

    // Confirmed, the attachment goes with the return for a hand-over.
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "QLT102"});
    desk->txtReturnBook->setText(withAttachment.copy.barcode);
    EXPECT_EQ(desk->ReturnAtConsignDesk(), 0);
    EXPECT_EQ(Str(desk->m_strAttachment), "光盘1张");
}


// On SQLite a transaction holds the whole library: the attachment question
// waits with nothing locked, so that another desk writes meanwhile without
// waiting, and the loan is read again under the lock once the worker has
// answered. A loan the other desk took back meanwhile is told, and nothing
// is returned twice.
class ConsignReturnOnSqlite : public ConsignReturn {};

// The script's answers, with another desk's work done as the attachment
// question comes.
class AnswersWithWorkAtQuestion : public ui::ScriptedMessages {
public:
    explicit AnswersWithWorkAtQuestion(std::function<void()> work) : m_work(std::move(work)) {}
    ui::MessageAnswer showMessage(const ui::MessageRequest& request) override
    {
        if (m_work && request.code == "QLT102")
            std::exchange(m_work, nullptr)();
        return ScriptedMessages::showMessage(request);
    }

private:
    std::function<void()> m_work;
};

TEST_F(ConsignReturnOnSqlite, the_attachment_question_holds_no_lock_and_a_loan_taken_back_meanwhile_is_told)
{
    for (const bool takenBack : {false, true}) {
        SCOPED_TRACE(takenBack ? "taken back at the other desk" : "another reader's row written");
        const Lent lent = lend("A01", false);
        const Lent other = lend("A01", false);
        database.run({"UPDATE lend_lst SET attachment = '光盘1张' WHERE prop_no = '" + lent.copy.propNo + "'"});
        std::string otherDesk = "not asked";
        AnswersWithWorkAtQuestion answers([&] {
            try {
                auto elsewhere = database.connect(1000);
                elsewhere->Begin();
                elsewhere->Execute("UPDATE reader SET dept = dept WHERE cert_id = '" + other.reader + "'");
                if (takenBack)
                    elsewhere->Execute("DELETE FROM lend_lst WHERE prop_no = '" + lent.copy.propNo + "'");
                elsewhere->Commit();
                otherDesk = "";
            } catch (const std::exception& error) {
                otherDesk = error.what();
            }
        });
        answers.setWaitCheck(&testsupport::LibraryLockedWhileWaiting);
        ui::ScopedMessageSeam answering(answers);
        answers.queueAnswer(ui::MessageAnswer::Ok, {.code = "QLT102"});
        if (takenBack)
            answers.queueAnswer(ui::MessageAnswer::Ok,
                                {.code = "", .text = "该书的借阅记录已被其他工作站修改，本次还书未完成，请重新扫描。"});
        desk->txtReturnBook->setText(lent.copy.barcode);
        EXPECT_EQ(desk->ReturnAtConsignDesk(), takenBack ? -1 : 0);
        EXPECT_EQ(otherDesk, "");
        EXPECT_EQ(Str(answers.problems().join(u'\n')), "");
        EXPECT_EQ(loanOf(lent.copy), "");
        EXPECT_EQ(rows("SELECT count(*) FROM lend_hist WHERE prop_no_f = '" + lent.copy.propNo + "' AND ret_date IS NOT NULL"),
                  takenBack ? "0\n" : "1\n");
    }
}


// ---------------------------------------------------------------------------
// Two desks taking back one copy

class ConsignReturnOnPostgres : public ConsignReturn {
public:
    // Another desk's return of the copy as this desk makes it: the loan read
    // and locked, then taken back through the procedure. Whether it found
    // the loan is in found.
    static void takeBack(db::Connection& otherDesk, const CopyKeys& copy, bool& found)
    {
        const db::Rowset loan = otherDesk.Query(ReturnLoanSql(copy.barcode));
        found = loan.rowCount > 0;
        if (found) {
            desktest::CallProcedure(otherDesk, QStringLiteral("Begin LT_retbook_new('%1','%2','%3',0,0,'','','0002'); end;")
                                  .arg(copy.propNo, loan.value(0, 10).toText(), loan.value(0, 0).toText()));
        }
    }

    // The card of the reader's, the one a desk scans to load him.
    QString cardOf(const QString& certId)
    {
        return session->Query("SELECT redr_cert_id FROM reader_cert WHERE cert_id = '" + certId + "'").value(0, 0).toText();
    }

    std::string returnsStored(const CopyKeys& copy)
    {
        return rows("SELECT count(*) FROM lend_hist WHERE prop_no_f = '" + copy.propNo + "' AND ret_date IS NOT NULL");
    }
};

// Two desks want one reader's rows while a third session holds his card a
// moment (another desk loading him, an allocation checking him, another
// return): one desk loads the reader, the other takes back a copy he has on
// loan, one of them first, this desk either one. Both take the reader's row
// before his card, so the second waits for the first and both finish. (With
// the card locked first by the loading, a loading that came first took the
// card as the holder let it go while the return held the reader and waited
// for the card: the server broke the deadlock by failing one of them.)
TEST_F(ConsignReturnOnPostgres, a_reader_loaded_at_one_desk_while_his_copy_comes_back_at_another_both_finish_in_either_order)
{
    database.connectClient(30000);
    struct Case {
        const char* name;
        bool thisDeskLoads;  // else this desk takes the copy back
        bool loadingFirst;
    };
    const Case cases[] = {
        {"this desk loads him first, another desk takes his copy back", true, true},
        {"this desk loads him while another desk takes his copy back", true, false},
        {"this desk takes his copy back while another desk loads him", false, true},
        {"this desk takes his copy back first, another desk loads him", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Lent lent = lend("A01", false);
        const QString card = cardOf(lent.reader);
        openDesk(c.thisDeskLoads ? "Apply" : "Return");
        const std::size_t boxesBefore = messages.messages().size();

        auto holder = database.connect(30000);
        holder->Begin();
        holder->Query("SELECT cert_id FROM reader_cert WHERE cert_id = '" + lent.reader + "' FOR UPDATE");
        bool found = false;
        const desktest::DeskInItsOwnThread::Work otherDesk =
            c.thisDeskLoads ? desktest::DeskInItsOwnThread::Work(
                                  [&](db::Connection& other) { takeBack(other, lent.copy, found); })
                            : [&](db::Connection& other) {
                                  found = other.Query(::DeskReader::ReaderByCardSql(card)).rowCount > 0;
                              };
        const QString client = desktest::ClientBackendPid();
        std::unique_ptr<desktest::DeskInItsOwnThread> other;
        std::atomic<bool> orderKept{true};
        std::thread letGo;
        if (c.thisDeskLoads == c.loadingFirst) {
            // This desk first: once it waits for the card, the other desk
            // comes, and once that one waits too, the holder lets go.
            letGo = std::thread([&] {
                orderKept = desktest::WaitUntilWaiting(database, client);
                other = std::make_unique<desktest::DeskInItsOwnThread>(database, otherDesk);
                orderKept = desktest::WaitUntilWaiting(database, other->pid()) && orderKept;
                holder->Rollback();
            });
        } else {
            other = std::make_unique<desktest::DeskInItsOwnThread>(database, otherDesk);
            ASSERT_TRUE(desktest::WaitUntilWaiting(database, other->pid()));
            letGo = std::thread([&] {
                orderKept = desktest::WaitUntilWaiting(database, client);
                holder->Rollback();
            });
        }

        if (c.thisDeskLoads) {
            EXPECT_EQ(scan(card), 0);
        } else {
            scanBack(lent.copy.barcode);
        }
        letGo.join();

        EXPECT_TRUE(orderKept) << "each desk waited in its turn";
        EXPECT_EQ(other->finish(), "") << "the other desk";
        EXPECT_TRUE(found) << "the other desk found what it came for";
        EXPECT_EQ(messages.messages().size(), boxesBefore) << "no box at this desk";
        EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
        EXPECT_EQ(loanOf(lent.copy), "");
        EXPECT_EQ(returnsStored(lent.copy), "1\n") << "taken back once";
        if (c.thisDeskLoads) {
            EXPECT_EQ(Str(desk->txtDetail[3]->text()), Str(lent.reader));
        }
    }
}

// A program outside the client takes a reader's card and then his row, the
// other way round from the desks: the server finds the deadlock with the
// desk that is loading the reader or taking back his copy and fails the
// desk's statement. The desk writes nothing (the loading would have lifted
// the reader's ended suspension, the return taken the copy back) and tells
// the worker the record is held, as after a lock time-out; ORA-00060 is in
// the daily log. Scanned again, it goes through.
TEST_F(ConsignReturnOnPostgres, a_deadlock_with_a_program_outside_the_client_is_told_as_a_held_record_and_writes_nothing)
{
    database.connectClient(30000);
    for (const bool loading : {true, false}) {
        SCOPED_TRACE(loading ? "the reader loading" : "the return");
        const Lent lent = lend("A01", false);
        const QString card = cardOf(lent.reader);
        addViolation(lent.reader, "1", -1);
        database.run({"UPDATE reader SET volt_flag = '1' WHERE cert_id = '" + lent.reader + "'"});
        const auto violations = [&] {
            return rows("SELECT volt_flag FROM reader WHERE cert_id = '" + lent.reader + "'") +
                   rows("SELECT volt_deal_flag FROM reader_volt_lst WHERE cert_id = '" + lent.reader + "'");
        };
        openDesk(loading ? "Apply" : "Return");
        const auto act = [&] {
            if (loading)
                return scan(card);
            scanBack(lent.copy.barcode);
            return qint16(0);
        };

        // The program takes the card, and once the desk waits for it (it
        // holds the reader), the reader.
        desktest::OutsideDeadlock outside(
            database, "SELECT cert_id FROM reader_cert WHERE cert_id = '" + lent.reader + "' FOR UPDATE",
            "SELECT cert_id FROM reader WHERE cert_id = '" + lent.reader + "' FOR UPDATE");
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = testsupport::HeldLockMessage()});
        const qint16 result = act();

        EXPECT_EQ(outside.finish(), "") << "the server failed the desk, not the program";
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
        if (loading) {
            EXPECT_EQ(result, -1);
        }
        EXPECT_EQ(violations(), "1\n1\n") << "the suspension stays as it was";
        EXPECT_EQ(loanOf(lent.copy), Str(lent.reader + "\n")) << "the copy stays on loan";
        EXPECT_EQ(returnsStored(lent.copy), "0\n");
        const QStringList lines = folder.logLines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
            return line.contains(QLatin1String("ORA-00060"));
        })) << Str(lines.join(u'\n'));

        const std::size_t boxesBefore = messages.messages().size();
        EXPECT_EQ(act(), 0) << "scanned again";
        EXPECT_EQ(messages.messages().size(), boxesBefore);
        if (loading) {
            EXPECT_EQ(violations(), "0\n0\n") << "the ended suspension lifted";
        } else {
            EXPECT_EQ(loanOf(lent.copy), "");
        }
    }
}

// The commit of a return goes out and its answer is lost; the worker takes
// the reconnect, and the server of a library without commit marks cannot
// say whether it kept the return. The worker is told so; the loan is read
// again, and the return the server kept is listed in the returns grid as
// after its commit.
TEST_F(ConsignReturnOnPostgres, a_return_whose_commit_cannot_be_told_is_listed_as_the_server_kept_it)
{
    const Lent lent = lend("A01", false);
    desktest::LoseTheNextCommitsAnswerWithoutMarks(database, messages);
    desk->txtReturnBook->setText(lent.copy.barcode);
    EXPECT_EQ(desk->ReturnAtConsignDesk(), -1);
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
    EXPECT_EQ(loanOf(lent.copy), "") << "the server kept it";
    ASSERT_EQ(desk->spdReturnBook->MaxRows(), 1);
    EXPECT_EQ(Str(desk->spdReturnBook->TextMatrix(1, 1)), Str(lent.copy.barcode));
    EXPECT_EQ(Str(desk->spdReturnBook->TextMatrix(1, 3)), Str(lent.title));
}

// Another desk is taking the copy back when this desk scans it: this desk
// waits for it and then finds the copy no longer on loan.
// The server ends the desk's session and the first thing the return asks of
// it is the clock (its day, for the fine): the worker hears of the lost
// connection, with the offer to connect anew, never of a run-time error, and
// the desk stays open. Nothing of the return is written; scanned again on the
// new session, the copy comes back.
TEST_F(ConsignReturnOnPostgres, a_connection_lost_at_the_clock_is_reported_as_such_and_the_desk_stays)
{
    const db::Procedure clock = *db::FindProcedure(QStringLiteral("SYS_GetServerDate"));
    const auto clockBack = qScopeGuard([&] { db::RegisterProcedure(QStringLiteral("SYS_GetServerDate"), clock); });
    bool cut = false;
    QString pid;
    db::RegisterProcedure(QStringLiteral("SYS_GetServerDate"), [&](db::ProcedureContext& call) {
        if (!std::exchange(cut, false))
            return clock(call);
        const QString end = "SELECT pg_terminate_backend(" + pid + ", 60000) FROM dual";
        EXPECT_TRUE(database.connect()->Query(end).value(0, 0).toBool()) << "the server ended the session";
        call.session().ServerTimestamp();
        ADD_FAILURE() << "the clock read a connection the server had ended";
    });
    const Lent lent = lend("A01", false, 40);
    pid = desktest::ClientBackendPid();
    // The clock asks the server at every reading.
    gOraDatabase->connection().SetServerClockInterval(std::chrono::milliseconds(0));
    cut = true;
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = "网络非正常中断，重新连接数据库？"});
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = "数据库连接成功！"});
    desk->txtReturnBook->setText(lent.copy.barcode);
    EXPECT_EQ(desk->ReturnAtConsignDesk(), -1);
    EXPECT_FALSE(cut) << "the return read the clock";
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
    ASSERT_TRUE(desk && ui::IsFormLoaded(desk)) << "a lost connection does not close the desk";
    EXPECT_EQ(loanOf(lent.copy), Str(lent.reader + "\n"));
    EXPECT_EQ(lendFlag(lent.copy), "1\n");
    EXPECT_EQ(returnsCounted(), "");
    const QStringList lines = folder.logLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
        return line.contains(QLatin1String("ORA-0311"));
    })) << Str(lines.join(u'\n'));

    desk->txtReturnBook->setText(lent.copy.barcode);
    EXPECT_EQ(desk->ReturnAtConsignDesk(), 0) << "on the new session";
    EXPECT_EQ(loanOf(lent.copy), "");
}

TEST_F(ConsignReturnOnPostgres, a_copy_another_desk_is_taking_back_is_not_on_loan_once_it_is_back)
{
    const Lent lent = lend("A01", false);
    bool found = false;
    desktest::OtherWorkstation other(
        database, [&](db::Connection& otherDesk) { takeBack(otherDesk, lent.copy, found); }, [](db::Connection&) {});
    other.start();
    ASSERT_TRUE(found);
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ELT132", .text = "该书没有借出！"});

    scanBack(lent.copy.barcode);

    EXPECT_EQ(other.finish(), "");
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(loanOf(lent.copy), "");
    EXPECT_EQ(returnsStored(lent.copy), "1\n") << "taken back once";
    EXPECT_EQ(returnsCounted(), "") << "by the other desk";
    EXPECT_EQ(desk->spdReturnBook->MaxRows(), 0);
}

// Another desk scans the copy while this desk, its checks done, goes to take
// it back: the other desk waits for this desk's return, and then finds the
// copy no longer on loan. The copy is taken back once, by this desk, and no
// desk is told of a failed database operation. (Once this desk let its locks
// go between its checks and its return: the other desk took the copy back in
// between, and this desk's return failed with "ECM012".)
TEST_F(ConsignReturnOnPostgres, a_copy_another_desk_scans_while_this_desk_takes_it_back_is_not_on_loan_there)
{
    const Lent lent = lend("A01", false);
    const std::thread::id deskThread = std::this_thread::get_id();
    std::atomic<bool> otherDone{false};
    std::atomic<bool> otherFound{true};
    std::string otherFailure;
    std::thread other;
    const db::Procedure giveBack = *db::FindProcedure(QStringLiteral("LT_retbook_new"));
    db::RegisterProcedure(QStringLiteral("LT_retbook_new"), [&](db::ProcedureContext& call) {
        if (std::this_thread::get_id() == deskThread && !other.joinable()) {
            std::promise<QString> pid;
            std::future<QString> otherPid = pid.get_future();
            other = std::thread([&] {
                bool told = false;
                try {
                    auto otherDesk = database.connect(30000);
                    pid.set_value(otherDesk->Query("SELECT pg_backend_pid()").value(0, 0).toText());
                    told = true;
                    otherDesk->Begin();
                    bool found = false;
                    takeBack(*otherDesk, lent.copy, found);
                    otherFound = found;
                    otherDesk->Commit();
                } catch (const std::exception& error) {
                    otherFailure = error.what();
                    if (!told)
                        pid.set_value(QString());
                }
                otherDone = true;
            });
            const QString waiting = otherPid.get();
            while (!otherDone && !(!waiting.isEmpty() && desktest::BackendWaits(*session, waiting)))
                std::this_thread::yield();
        }
        giveBack(call);
    });

    scanBack(lent.copy.barcode);
    if (other.joinable())
        other.join();
    db::RegisterProcedure(QStringLiteral("LT_retbook_new"), giveBack);

    EXPECT_EQ(otherFailure, "");
    EXPECT_FALSE(otherFound) << "the other desk finds the copy back";
    EXPECT_TRUE(messages.messages().empty()) << "no box at this desk";
    EXPECT_EQ(loanOf(lent.copy), "");
    EXPECT_EQ(returnsStored(lent.copy), "1\n") << "taken back once";
    EXPECT_EQ(returnsCounted(), "402|1\n");
    EXPECT_EQ(Str(desk->spdReturnBook->TextMatrix(1, 1)), Str(lent.copy.barcode));
}

}  // namespace
