/*
 * Drives the consignment desk's lend mode as a worker would and checks what it writes and shows.
 * The fixture opens the desk, scans a reader card and then copy barcodes into its boxes, while
 * every message box and modal dialog the scan raises is answered from a queue filled beforehand. A
 * test compares database rows and grid cells before and after, and checks through stepsLeft that
 * each queued answer was used. Most tests loop over a table of cases under SCOPED_TRACE, unloading
 * the desk and flushing deferred deletes between cases. Stored procedures are wrapped to record
 * their arguments or to slip in another desk's statements, and the Postgres tests run a second
 * connection alongside to check how the desk waits on locks.
 */
#include "consign/desk/frmAttachment.h"
#include "consign/desk/frmConsign.h"
#include "consign/desk/frmFindList.h"
#include "consign/desk/handover.h"

#include "core/startupreaders.h"
#include "platform/db/procedures/registry.h"
#include "platform/db/procedures/serverprocedures.h"
#include "platform/ui/colors.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "shell/mainsettings.h"
#include "tests/consign/deskreaderfixture.h"
#include "tests/consign/lostcommit.h"
#include "tests/consign/otherworkstation.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using desktest::Str;
using ui::MessageAnswer;

// The back colour the grid gives the row of the latest loan or pick-up; tests compare each row's
// colour with it to tell that row from the rest.
constexpr qint32 kLatestRowColor = 0x00FFFFC0;

// A worker at desk A01 lending to a reader of type 01 on 2026-12-01 09:30.
// A01's copies may be lent at A01 only; B01 and C01 belong to other
// campuses, whose copies the lending scope never holds back. Rule 1 lends
// 30 days (three loans at a location, two of a circulation type); rule 2
// lends 48 hours. Prices from 1000.00 on are notified.
class ConsignLending : public desktest::DeskReaderFixture {
public:
    void SetUp() override
    {
        // The base set-up runs first, because every line after it uses its database and its
        // library builder.
        DeskReaderFixture::SetUp();
        // A02 is a second location on campus 01, so a copy kept there belongs to this desk's
        // campus and meets the lend-location check rather than being passed by it.
        library.AddLocation({.code = "A02", .name = "总馆阅览室", .campus = "01"});
        // A01's copies lend only at A01, and A02's only at A02 or XX, which is the list ELT111
        // names. Rule 2 counts in hours ('H', 48), with a limit of 2 and a maximum of 3.
        database.run({
            "UPDATE location_lst SET lend_location = 'A01' WHERE location = 'A01'",
            "UPDATE location_lst SET lend_location = 'A02,XX' WHERE location = 'A02'",
            "INSERT INTO circ_rule (rule_no, rule_name, time_unit, norm_term, limt_lend_qty, max_lend_qty, "
            "preg_keep_days, rele_keep_days) VALUES ('0000000002', '短期', 'H', 48, 2, 3, 7, 10)",
        });
        // Parameter 6 is the price from which a copy is notified. At 1000 the default 25.00 copies
        // raise no notice; one test lowers it to 25.
        setSystemParameters({{6, "1000"}});
        // The cached code tables, location list and location properties are read after the
        // updates, so the desk sees rule 2 and the new lend locations. Each load must return 0,
        // and later tests reload after changing a rule or a calendar for the same reason.
        ASSERT_EQ(LoadBaseCodeTables(), 0);
        ASSERT_EQ(LoadLocationList(-1), 0);
        ASSERT_EQ(LoadLocationProperty(), 0);
        // One title shared by copyAt and arrivalFor, so their copies count as copies of the same
        // title in the same-title and keep-on-shelf checks.
        title = library.AddTitle({.title = "围城", .author = "钱钟书"});
    }

    void TearDown() override
    {
        // The globals filled by the loads and the lend column count some tests set are emptied, so
        // that no later test starts from them; the base tear-down runs last.
        gvarLocationList = SelectResult();
        gvarLocationProperty = SelectResult();
        gintLendColumnCount = 0;
        DeskReaderFixture::TearDown();
    }

    // The reader's card scanned into the lend mode's reader box, as the
    // worker scans it; an arrival waiting for the reader brings up its list,
    // which the worker closes.
    QString startLending(const DeskReaderKeys& reader)
    {
        // The list of the reader's arrivals pops up only when a current one exists, so its answer
        // is queued only then. A queued answer left unused would fail the stepsLeft checks. The
        // flag is compared as text, and below '3' means not yet ended.
        openDesk("Lend");
        if (!rows("SELECT prop_no FROM relegate_arri_lst WHERE cert_id = '" + reader.certId +
                  "' AND relegate_end_flag < '3' AND relegate_keep_end_date >= '2026-12-01'")
                 .empty())
            messages.queueModal([](QDialog& list) { static_cast<frmFindList&>(list).cmdOK->click(); }, "frmFindList");
        QTest::keyClicks(desk->txtReader, reader.card);
        QTest::keyClick(desk->txtReader, Qt::Key_Return);
        // The reader's panel is enabled only once the card has been read, so a failed load shows
        // here rather than at the first scan.
        EXPECT_TRUE(desk->fraBack[3]->isEnabled()) << "the reader is loaded";
        return reader.certId;
    }
    // A default reader, for tests whose reader needs no settings and no arrivals made before
    // loading.
    QString startLending() { return startLending(addReader({})); }

    void scanBook(const QString& barcode)
    {
        // Typing and then Return runs the desk's scan handler, as a barcode reader ends its input.
        QTest::keyClicks(desk->txtLendBook, barcode);
        QTest::keyClick(desk->txtLendBook, Qt::Key_Return);
    }

    // What lending may change, as one text.
    std::string state()
    {
        // The five tables a scan may touch, each in a fixed order and divided by "--" lines, so
        // that two snapshots compare equal as text exactly when the tables agree.
        return rows("SELECT cert_id, prop_no, lend_date, norm_ret_date, rule_no_f, attachment, resp_wkr FROM lend_lst "
                    "ORDER BY prop_no") +
               "--\n" + rows("SELECT prop_no, book_lend_flag FROM item ORDER BY prop_no") + "--\n" +
               rows("SELECT cert_id, prop_no, relegate_end_flag, relegate_lend_date FROM relegate_arri_lst "
                    "ORDER BY cert_id, prop_no") +
               "--\n" + rows("SELECT cert_id_f, prop_no_f, ret_date FROM lend_hist ORDER BY cert_id_f, prop_no_f, lend_date") +
               "--\n" + rows("SELECT job_type, wkr_no_f, volume FROM wkr_job_qty");
    }

    demo::FixtureBuilder::CopyKeys copyAt(const QString& location, const QString& price = "25.00")
    {
        // B01 and C01 copies lie on other campuses and are never held back by the lending scope;
        // A01 copies lend here and A02 copies refuse with ELT111.
        return library.AddCopy({.title = title, .location = location, .price = price});
    }

    // An arrival of a copy of the title for the reader, allocated from B01 to
    // this desk, kept until today plus keepEnd days.
    demo::FixtureBuilder::CopyKeys arrivalFor(const QString& certId, int keepEnd, bool received = true)
    {
        // The copy is held at B01 and picked up at A01, the desk the fixture works at.
        const auto copy = copyAt("B01");
        const qint64 request = library.AddRequest({.reader = certId, .title = title, .holding = "B01", .pickup = "A01"});
        // The keep runs keepDays from an allocation ten days back, so it ends keepEnd days from
        // today. For example, keepEnd 0 gives keepDays 10 and a keep ending today, while -2 gives
        // 8 and a keep that ended two days ago. received false leaves the arrival at the Allocated
        // stage.
        library.AddArrival({.request = request,
                            .copy = copy,
                            .stage = received ? demo::FixtureBuilder::ArrivalStage::Received
                                              : demo::FixtureBuilder::ArrivalStage::Allocated,
                            .allocatedDaysAgo = 10,
                            .keepDays = 10 + keepEnd});
        return copy;
    }

    demo::FixtureBuilder::TitleKeys title;
};

// ---------------------------------------------------------------------------
// The attachment dialog

class AttachmentDialog : public testsupport::WindowTest {};

// The dialog is shown on a bare QWidget, so only the named property joins it to the lending
// window.
TEST_F(AttachmentDialog, reads_and_writes_the_attachment_of_any_lending_window_by_its_name)
{
    // Not the desk: any window that carries the text under that name.
    QWidget lending;
    lending.setProperty(kAttachmentProperty, QStringLiteral("光盘1张"));
    // Each case pairs an answer with the text it should leave on the window. Return in the box
    // acts as the default Yes button. Closing the box leaves the text as it was, No empties it,
    // and an edited text is stored trimmed.
    const struct {
        const char* what;
        std::function<void(frmAttachment&)> answer;
        const char* after;
    } cases[] = {
        {"包含 with the text as shown", [](frmAttachment& d) { QTest::keyClick(d.txtAttachment, Qt::Key_Return); }, "光盘1张"},
        {"包含 with the text edited, trimmed",
         [](frmAttachment& d) {
             d.txtAttachment->selectAll();
             d.txtAttachment->insert(QStringLiteral("  光盘2张 附图 "));  // typed over the selection
             d.cmdYes->click();
         },
         "光盘2张 附图"},
        {"不包含", [](frmAttachment& d) { d.cmdNO->click(); }, ""},
        {"the close box", [](frmAttachment& d) { d.close(); }, "光盘1张"},
    };
    for (const auto& c : cases) {
        // Reset before every case, since the previous case's answer has changed the property.
        lending.setProperty(kAttachmentProperty, QStringLiteral("光盘1张"));
        // A QPointer handle turns null if the dialog is deleted while it is shown, so unloading
        // never works through a dangling pointer.
        QPointer<frmAttachment> dialog = new frmAttachment;
        // The window whose attachment property the dialog fills its box from and writes its answer
        // back to.
        dialog->m_frmLend = &lending;
        // The queued step runs when a frmAttachment is shown modally. It checks the captions, the
        // default button and the 20-character limit, then gives the case's answer, which closes
        // the dialog.
        messages.queueModal(
            [&](QDialog& shown) {
                auto& d = static_cast<frmAttachment&>(shown);
                EXPECT_EQ(Str(d.windowTitle()), "附件判断");
                EXPECT_EQ(Str(d.lblTitle->text()), "是否包含以下附件（可以修改）：");
                EXPECT_EQ(Str(d.cmdYes->text()), "包含(&Y)");
                EXPECT_EQ(Str(d.cmdNO->text()), "不包含(&N)");
                EXPECT_TRUE(d.cmdYes->isDefault());
                EXPECT_EQ(d.txtAttachment->maxLength(), 20);
                EXPECT_EQ(Str(d.txtAttachment->text()), "光盘1张") << c.what;
                c.answer(d);
            },
            "frmAttachment");
        // Blocks until the queued answer closes the dialog, so the property is final on the next
        // line.
        dialog->ShowModal();
        EXPECT_EQ(Str(lending.property(kAttachmentProperty).toString()), c.after) << c.what;
        LIB_UnloadForm(dialog);
    }
}

// ---------------------------------------------------------------------------
// Pick-up of arrived consignments

struct PickUpCase {
    const char* name;
    // Makes the situation for the reader; returns the barcode to scan.
    std::function<QString(ConsignLending&, const QString& certId)> given;
    // The exact text of the plain message box expected. When it is empty, no box is queued, and
    // any box that did appear would go unanswered.
    const char* box;      // the plain box shown, "" for none
    const char* outcome;  // "picked up", "lent", "unchanged"
};

TEST_F(ConsignLending, pick_up_decides_by_the_arrivals_of_the_copy)
{
    using F = ConsignLending;
    // Keeps run to the end of their last day: "until today" still picks up, "until yesterday" is
    // refused. Another reader's arrival within its keep is refused as not this reader's. Once its
    // keep has passed, ordinary lending meets the hold and sends the worker to the consignment
    // module. With no arrival at all, the B01 copy is lent under rule 1.
    const PickUpCase cases[] = {
        {"own arrival received, kept until today", [](F& f, const QString& id) { return f.arrivalFor(id, 0).barcode; },
         "", "picked up"},
        {"own arrival still allocated, kept until today",
         [](F& f, const QString& id) { return f.arrivalFor(id, 0, false).barcode; }, "", "picked up"},
        {"own arrival kept until yesterday", [](F& f, const QString& id) { return f.arrivalFor(id, -1).barcode; },
         "已经超过到书保留截至日期。", "unchanged"},
        {"another reader's arrival within its keep",
         [](F& f, const QString&) { return f.arrivalFor(f.addReader({}).certId, 3).barcode; }, "该书不是该读者的委托到书。",
         "unchanged"},
        {"another reader's arrival beyond its keep: ordinary lending refuses the hold",
         [](F& f, const QString&) { return f.arrivalFor(f.addReader({}).certId, -2).barcode; },
         "该书处于委托借出状态，请在委托借阅模块中处理。", "unchanged"},
        {"no arrival: ordinary lending", [](F& f, const QString&) { return f.copyAt("B01").barcode; }, "", "lent"},
        {"no such barcode", [](F&, const QString&) { return QStringLiteral("NOSUCHBOOK"); }, "该书条码不存在。", "unchanged"},
    };
    for (const PickUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh reader for each case, so loans made by earlier cases count against no quota
        // here.
        const auto reader = addReader({});
        const QString certId = reader.certId;
        // The situation is made before the reader is loaded, so the loans grid and the arrivals
        // list read on loading already include it.
        const QString barcode = c.given(*this, certId);
        startLending(reader);
        // Taken after loading, so that a change the scan makes, and only that, breaks the
        // comparison.
        const std::string before = state();
        if (*c.box)
            messages.queueAnswer(MessageAnswer::Ok, {.code = {}, .text = QString::fromUtf8(c.box)});
        scanBook(barcode);
        EXPECT_TRUE(desk->txtLendBook->text().isEmpty()) << "the box is emptied for the next scan";
        // The fragment closes the cert_id literal in the queries below and picks the copy's row
        // through its barcode.
        const QString theCopy = "' AND prop_no = (SELECT prop_no FROM item WHERE bar_code = '" + barcode + "')";
        if (std::string(c.outcome) == "unchanged") {
            EXPECT_EQ(state(), before);
        } else if (std::string(c.outcome) == "picked up") {
            // A pick-up rewrites the loan row the arrival already owns. The lend time becomes now,
            // and rule 1's 30 days give the due date. The worker becomes 0001.
            EXPECT_EQ(rows("SELECT lend_date, norm_ret_date, resp_wkr FROM lend_lst WHERE cert_id = '" + certId + theCopy),
                      "2026-12-0109:30:00|2026-12-31|0001\n");
            // The arrival is closed with flag '3' and dated with the pick-up day.
            EXPECT_EQ(rows("SELECT relegate_end_flag, relegate_lend_date FROM relegate_arri_lst WHERE cert_id = '" +
                           certId + theCopy),
                      "3|2026-12-01\n");
            EXPECT_EQ(rows("SELECT book_lend_flag FROM item WHERE bar_code = '" + barcode + "'"), "1\n");
            EXPECT_EQ(rows("SELECT count(*) FROM wkr_job_qty"), "0\n") << "no workload for a pick-up";
            // The arrival's row listed when the reader loaded is updated in place, so the grid
            // still holds one row, now shown as lent and marked as the latest.
            ui::Grid& grid = *desk->spdLendBook;
            ASSERT_EQ(grid.MaxRows(), 1);
            EXPECT_EQ(grid.TextMatrix(1, 1), barcode);
            EXPECT_EQ(Str(grid.TextMatrix(1, 4)), "2026-12-0109:30:00");
            EXPECT_EQ(Str(grid.TextMatrix(1, 5)), "2026-12-31");
            EXPECT_EQ(Str(grid.TextMatrix(1, 7)), "借出");
            EXPECT_EQ(grid.RowBackColor(1), kLatestRowColor);
        } else {
            // Ordinary lending makes a new loan row for this reader, due after rule 1's 30 days.
            EXPECT_EQ(rows("SELECT cert_id, norm_ret_date FROM lend_lst WHERE cert_id = '" + certId + theCopy),
                      Str(certId) + "|2026-12-31\n");
        }
        EXPECT_EQ(messages.stepsLeft(), 0u);
        LIB_UnloadForm(desk);
        // The unloaded desk is deleted only once the deferred deletes run, so the next case opens
        // a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ConsignLending, a_waiting_copy_missing_from_the_loans_grid_is_left_alone_and_only_the_picked_row_is_marked)
{
    const auto reader = addReader({});
    const QString certId = reader.certId;
    const auto first = arrivalFor(certId, 2);
    // Two arrivals made before loading, so both are listed in the grid.
    const auto second = arrivalFor(certId, 2);
    startLending(reader);
    ui::Grid& grid = *desk->spdLendBook;
    ASSERT_EQ(grid.MaxRows(), 2);
    // The test does not rely on the order the two rows are listed in; it finds the first arrival's
    // line by its barcode.
    const int firstLine = grid.TextMatrix(1, 1) == first.barcode ? 1 : 2;
    scanBook(first.barcode);
    ASSERT_EQ(grid.RowBackColor(firstLine), kLatestRowColor);

    // Allocated after the reader was loaded: not in the grid.
    const auto late = arrivalFor(certId, 2);
    std::string before = state();
    scanBook(late.barcode);
    EXPECT_EQ(state(), before) << "neither changed";
    // The mark is cleared before the scan learns that this copy has no grid row, so even a scan
    // that changes nothing leaves no row marked.
    EXPECT_NE(grid.RowBackColor(firstLine), kLatestRowColor) << "the earlier mark is cleared all the same";

    scanBook(second.barcode);
    // With two rows, 3 - firstLine is the other line: 1 becomes 2 and 2 becomes 1.
    EXPECT_EQ(grid.RowBackColor(3 - firstLine), kLatestRowColor);
    EXPECT_NE(grid.RowBackColor(firstLine), kLatestRowColor) << "only the picked-up row is marked";
}

TEST_F(ConsignLending, pick_up_due_dates_follow_the_hold_loans_rule)
{
    // closed holds "begin|end|extra days" for a closed period at B01. Under rule 1 the 30th day
    // falls inside the period, so the due day moves to the day after the period ends plus its two
    // extra days. Under rule 2, 48 hours give a time on the due day, and the period does not shift
    // it.
    const struct {
        const char* what;
        const char* rule;
        const char* closed;  // a closed period at B01, the copy's location
        const char* due;
    } cases[] = {
        {"days", "0000000001", "", "2026-12-31"},
        {"days past a closed period of the copy's location, two extra days", "0000000001", "2026-12-30|2027-01-02|2",
         "2027-01-05"},
        {"hours: the time straight after the date, no shift", "0000000002", "2026-12-01|2026-12-05|0",
         "2026-12-0309:30:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared first, so no period from an earlier case stays in force.
        database.run({"DELETE FROM close_day"});
        if (*c.closed) {
            // The three fields fill the insert's %1, %2 and %3 in order.
            const QStringList p = QString::fromLatin1(c.closed).split('|');
            database.run({QStringLiteral("INSERT INTO close_day (close_bgn_day, close_end_day, ext_days, location) "
                                         "VALUES ('%1', '%2', %3, 'B01')")
                              .arg(p[0], p[1], p[2])});
        }
        ASSERT_EQ(LoadBaseCodeTables(), 0);
        const auto reader = addReader({});
        const auto copy = arrivalFor(reader.certId, 0);
        // The hold loan's rule is set here, and the pick-up is expected to date the loan by it and
        // keep it, as the row compared below shows.
        database.run({QStringLiteral("UPDATE lend_lst SET rule_no_f = '%1' WHERE prop_no = '%2'").arg(c.rule, copy.propNo)});
        startLending(reader);
        scanBook(copy.barcode);
        EXPECT_EQ(rows("SELECT norm_ret_date, rule_no_f FROM lend_lst WHERE prop_no = '" + copy.propNo + "'"),
                  std::string(c.due) + "|" + c.rule + "\n");
        // Column 5 of the only row shows the same due value the loan row holds.
        EXPECT_EQ(Str(desk->spdLendBook->TextMatrix(1, 5)), c.due);
        LIB_UnloadForm(desk);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Another desk moves the arrival on after the pick-up has checked it and
// before it writes: the pick-up changes nothing and says so. The other desk
// acts while the pick-up reads the clock for its writes, the moment between
// its checks and its transaction. Its statements run with that call and are
// committed with it, before the pick-up's transaction begins, as another
// desk's committed change would stand: SQLite lets no second connection write
// while a call is running.
TEST_F(ConsignLending, an_arrival_moved_on_by_another_desk_meanwhile_rolls_the_whole_pick_up_back)
{
    const struct {
        const char* what;
        // Split on ';', with %1 replaced by the copy's property number, before any statement is
        // run.
        const char* statements;  // run by the other desk, ';' between them, %1 the copy
    } cases[] = {
        {"released by the arrival manager",
         "UPDATE relegate_arri_lst SET relegate_end_flag = '4', relegate_lend_date = '2026-12-01', "
         "relegate_ret_date = '2026-12-01', relegate_ret_location = 'A01' WHERE prop_no = '%1';"
         "DELETE FROM lend_lst WHERE prop_no = '%1';"
         "DELETE FROM lend_hist WHERE prop_no_f = '%1' AND ret_date IS NULL;"
         "UPDATE item SET book_lend_flag = '0' WHERE prop_no = '%1'"},
        {"collected at another desk",
         "UPDATE relegate_arri_lst SET relegate_end_flag = '3', relegate_lend_date = '2026-12-01' WHERE prop_no = '%1';"
         "UPDATE lend_lst SET lend_date = '2026-12-0109:29:00', norm_ret_date = '2026-12-31', resp_wkr = '0002' "
         "WHERE prop_no = '%1';"
         "UPDATE item SET book_lend_flag = '1' WHERE prop_no = '%1'"},
        {"released, its copy already lent to someone else",
         "UPDATE relegate_arri_lst SET relegate_end_flag = '4' WHERE prop_no = '%1';"
         "UPDATE item SET book_lend_flag = '1' WHERE prop_no = '%1'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto reader = addReader({});
        const QString certId = reader.certId;
        const auto copy = arrivalFor(certId, 1);
        startLending(reader);

        QStringList statements;
        for (const QString& sql : QString::fromUtf8(c.statements).split(';'))
            statements.append(sql.arg(copy.propNo));
        // What the other desk's change alone leaves, seen and undone first.
        session->Begin();
        for (const QString& sql : statements)
            session->Execute(sql);
        const std::string afterOtherDesk = state();
        session->Rollback();

        // Counts calls to the server-date procedure, so that the injection can be aimed at the
        // second call and the count checked afterwards.
        int clockReadings = 0;
        // The real procedure is kept so the wrapper can hand each call on to it and so it can be
        // put back after the scan.
        const db::Procedure clock = *db::FindProcedure(QStringLiteral("SYS_GetServerDate"));
        db::RegisterProcedure(QStringLiteral("SYS_GetServerDate"), [&](db::ProcedureContext& call) {
            // The first reading dates the checks; the second comes before the writes.
            if (++clockReadings == 2) {
                // The statements run on the call's own session, so they are committed along with
                // it, ahead of the pick-up's transaction.
                for (const QString& sql : statements)
                    call.session().Execute(sql);
            }
            // Every reading still returns the real server date, so the pick-up's dates are
            // unaffected.
            clock(call);
        });
        messages.queueAnswer(MessageAnswer::Ok,
                             {.code = {}, .text = QStringLiteral("该委托到书已被其他工作站释放或借出，本次借出未作任何修改，请重新读取读者。")});
        scanBook(copy.barcode);
        // Restored before the checks, so a failed assertion leaves no wrapper to fire in later
        // cases.
        db::RegisterProcedure(QStringLiteral("SYS_GetServerDate"), clock);

        // Fewer than two readings would mean the other desk never acted, and the equality below
        // would then prove nothing.
        ASSERT_GE(clockReadings, 2);
        // The state matches what the other desk's change alone leaves, so nothing the pick-up did
        // outlived its rollback.
        EXPECT_EQ(state(), afterOtherDesk) << "the pick-up left nothing of its own";
        EXPECT_NE(Str(desk->spdLendBook->TextMatrix(1, 7)), "借出") << "the grid shows no pick-up";
        EXPECT_NE(desk->spdLendBook->RowBackColor(1), kLatestRowColor);
        ASSERT_TRUE(desk) << "the desk stays open";
        LIB_UnloadForm(desk);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// ---------------------------------------------------------------------------
// Ordinary lending

struct RefusalCase {
    const char* name;
    std::function<QString(ConsignLending&, const QString& certId)> given;
    // An empty code means the box is matched by its literal text alone.
    const char* code;  // "" for a literal text
    const char* text;
};

TEST_F(ConsignLending, each_refusal_shows_its_message_in_order_and_leaves_the_database_as_it_was)
{
    using F = ConsignLending;
    // Adds count loans for the reader at the location, each of a new title of the given
    // circulation type, so that these loans reach a quota without meeting the same-title check.
    const auto loansAt = [](F& f, const QString& id, const QString& location, const QString& circType, int count) {
        for (int i = 0; i < count; ++i) {
            const auto other = f.library.AddTitle({.title = "别的书", .circType = circType});
            f.library.AddLoan({.reader = id, .copy = f.library.AddCopy({.title = other, .location = location})});
        }
    };
    // Each case is built to meet one check and no other. The ELT116 case holds a second copy for
    // this reader, with flag '0', which leads to the "take your arrived copy" message. The ELT117
    // case has only this reader's finished reservation, with flag '1', of the same copy. The
    // same-title case adds a second B01 copy on the shelf besides the one scanned.
    const RefusalCase cases[] = {
        {"a copy of this campus lent elsewhere only", [](F& f, const QString&) { return f.copyAt("A02").barcode; },
         "ELT111", "该书不能在本馆借出，允许借阅的馆藏地：总馆阅览室,XX"},
        {"on loan to this reader",
         [](F& f, const QString& id) {
             const auto copy = f.copyAt("B01");
             f.library.AddLoan({.reader = id, .copy = copy});
             return copy.barcode;
         },
         "ELT112", "该书已经借给该读者！"},
        {"on loan to another reader",
         [](F& f, const QString&) {
             const auto copy = f.copyAt("B01");
             f.library.AddLoan({.reader = f.addReader({}).certId, .copy = copy});
             return copy.barcode;
         },
         "ELT113", "该书已经借给其他读者！"},
        {"held for a consignment without an arrival",
         [](F& f, const QString&) {
             const auto copy = f.copyAt("B01");
             f.database.run({"UPDATE item SET book_lend_flag = '3' WHERE prop_no = '" + copy.propNo + "'"});
             return copy.barcode;
         },
         "", "该书处于委托借出状态，请在委托借阅模块中处理。"},
        {"not lendable",
         [](F& f, const QString&) { return f.library.AddCopy({.title = f.title, .location = "B01", .state = "42"}).barcode; },
         "ELT114", "该书不是可借状态，当前状态：非可借"},
        {"title's grade above the reader's",
         [](F& f, const QString&) {
             const auto graded = f.library.AddTitle({.title = "高等数学", .lendGrade = "2"});
             return f.library.AddCopy({.title = graded, .location = "B01"}).barcode;
         },
         "ELT115", "读者的借阅等级低于该书的借阅等级：2"},
        {"reserved copy held for another reader, another copy of the title held for this one",
         [](F& f, const QString& id) {
             const auto copy = f.copyAt("B01");
             const auto mine = f.copyAt("B01");
             f.database.run({"UPDATE item SET book_lend_flag = '2' WHERE prop_no IN ('" + copy.propNo + "', '" +
                                 mine.propNo + "')",
                             "INSERT INTO preg_arri_lst (cert_id, prop_no, call_no_f, pregarri_deal_flag) VALUES ('" + id +
                                 "', '" + mine.propNo + "', '" + f.title.callNo + "', '0')"});
             return copy.barcode;
         },
         "ELT116", "该读者预约的同种书已经到书，请借阅到书！"},
        {"reserved copy held for another reader",
         [](F& f, const QString& id) {
             const auto copy = f.copyAt("B01");
             f.database.run({"UPDATE item SET book_lend_flag = '2' WHERE prop_no = '" + copy.propNo + "'",
                             // An earlier, finished reservation of the same copy holds nothing.
                             "INSERT INTO preg_arri_lst (cert_id, prop_no, call_no_f, pregarri_deal_flag) VALUES ('" + id +
                                 "', '" + copy.propNo + "', '" + f.title.callNo + "', '1')"});
             return copy.barcode;
         },
         "ELT117", "该书已为其他读者预约保留！"},
        {"same title on loan",
         [](F& f, const QString& id) {
             f.library.AddLoan({.reader = id, .copy = f.copyAt("C01")});
             f.copyAt("B01");
             return f.copyAt("B01").barcode;
         },
         "ELT118", "该读者已经借阅了同一种书！"},
        {"no rule for the circulation type",
         [](F& f, const QString&) {
             const auto other = f.library.AddTitle({.title = "期刊合订本", .circType = "09"});
             return f.library.AddCopy({.title = other, .location = "B01"}).barcode;
         },
         "ELT119", "没有适用的借阅规则，请检查借阅规则设置！"},
        {"three loans at the location",
         [loansAt](F& f, const QString& id) {
             // At B01 the reader has 2 loans of type 02 and 1 of type 01, three in all, which is
             // rule 1's maximum there. The type-01 count at B01 is only 1, below its limit of 2,
             // so the location check is the one that refuses. The C01 loans are not counted.
             loansAt(f, id, "B01", "02", 2);
             loansAt(f, id, "C01", "01", 2);
             loansAt(f, id, "B01", "01", 1);
             return f.copyAt("B01").barcode;
         },
         "ELT120", "该读者在本馆藏地的借阅册数已达到规则限定的最大册数！"},
        {"two loans of the type at the location",
         [loansAt](F& f, const QString& id) {
             // 2 loans of type 01 at B01 reach the type limit of 2, while the location total of 2
             // stays below 3. The C01 loans do not count toward either.
             loansAt(f, id, "B01", "01", 2);
             loansAt(f, id, "C01", "01", 2);
             return f.copyAt("B01").barcode;
         },
         "ELT121", "该读者该流通类型的借阅册数已达到限借册数！"},
        {"the last copy kept in the library",
         [](F& f, const QString&) {
             // With one copy kept back and only one copy of the new title on the shelf, the shelf
             // holds no more than the kept number.
             f.database.run({"UPDATE circ_rule SET keep_book_qty = 1 WHERE rule_no = '0000000001'"});
             EXPECT_EQ(LoadBaseCodeTables(), 0);
             const auto only = f.library.AddTitle({.title = "孤本"});
             return f.library.AddCopy({.title = only, .location = "B01"}).barcode;
         },
         "ELT122", "该书的在馆册数已不超过保留本数，不能外借！"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reader = addReader({});
        const QString certId = reader.certId;
        const QString barcode = c.given(*this, certId);
        startLending(reader);
        // The grid's row count before the scan; a refusal must not add a row.
        const int gridRows = desk->spdLendBook->MaxRows();
        const std::string before = state();
        messages.queueAnswer(MessageAnswer::Ok, {.code = QString::fromLatin1(c.code), .text = QString::fromUtf8(c.text)});
        scanBook(barcode);
        EXPECT_EQ(state(), before);
        EXPECT_EQ(desk->spdLendBook->MaxRows(), gridRows);
        EXPECT_EQ(messages.stepsLeft(), 0u);
        // A refusal inside the lock has ended the transaction: another
        // session writes at once.
        session->Execute("UPDATE reader SET name = name WHERE cert_id = '" + certId + "'");
        LIB_UnloadForm(desk);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Everything the cases set up is undone here. Without this, one case's loans,
        // reservations, flags or kept number would trip a later case's checks before the intended
        // one.
        database.run({"UPDATE circ_rule SET keep_book_qty = NULL", "DELETE FROM lend_lst", "DELETE FROM lend_hist",
                      "DELETE FROM preg_arri_lst", "UPDATE item SET book_lend_flag = '0'"});
        // Reloaded after keep_book_qty is reset, so the desk's cached rule matches the database
        // again.
        ASSERT_EQ(LoadBaseCodeTables(), 0);
    }
}

TEST_F(ConsignLending, lending_grades_compare_as_texts_as_the_hand_over_compares_them)
{
    // Grades are compared as text. "10" sorts before "9", so a reader of grade 9 may borrow a
    // grade-10 title, while grade 10 may not borrow grade 9. Equal grades lend.
    const struct {
        const char* reader;
        const char* title;
        bool lent;
    } cases[] = {
        {"9", "10", true},  // as texts "10" comes before "9"
        {"10", "9", false},
        {"2", "2", true},
        {"1", "3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.reader) + " / " + c.title);
        const auto reader = addReader({.lendGrade = c.reader});
        const auto graded = library.AddTitle({.lendGrade = c.title});
        const auto copy = library.AddCopy({.title = graded, .location = "B01"});
        startLending(reader);
        if (!c.lent)
            messages.queueAnswer(MessageAnswer::Ok,
                                 {.code = "ELT115", .text = QStringLiteral("读者的借阅等级低于该书的借阅等级：") + c.title});

        scanBook(copy.barcode);

        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(rows("SELECT cert_id FROM lend_lst WHERE prop_no = '" + copy.propNo + "'"),
                  c.lent ? Str(reader.certId) + "\n" : "");
    }
}

TEST_F(ConsignLending, a_loan_is_stored_through_the_procedure_counted_and_shown_first_in_the_grid)
{
    // The threshold is lowered to 25, so the 25.00 copy, which is priced at the threshold, raises
    // the ILT104 notice, while the 24.99 copy below does not.
    setSystemParameters({{6, "25"}});
    gLendColumns[0].Element = "0";
    gLendColumns[1].Element = "1";
    // Two lend columns are configured for this test; TearDown sets the count back to 0.
    gintLendColumnCount = 2;
    const QString certId = startLending();
    const auto copy = copyAt("B01", "25.00");
    // The stored attachment carries spaces at both ends; the dialog is expected to show it
    // trimmed.
    database.run({"UPDATE item SET attachment = ' 光盘1张 ' WHERE prop_no = '" + copy.propNo + "'"});

    std::vector<std::string> arguments;
    const db::Procedure lend = *db::FindProcedure(QStringLiteral("LT_lendbook_new"));
    // The wrapper records each argument as text before handing the call on to the real procedure,
    // so the loan is still written.
    db::RegisterProcedure(QStringLiteral("LT_lendbook_new"), [&](db::ProcedureContext& call) {
        for (int i = 0; i < call.ArgumentCount(); ++i)
            arguments.push_back(Str(call.In(i).toText()));
        lend(call);
    });
    // The attachment dialog's step is queued before the price notice. It replaces the text with a
    // new one that has spaces at both ends, then confirms with Return.
    messages.queueModal(
        [](QDialog& shown) {
            auto& d = static_cast<frmAttachment&>(shown);
            EXPECT_EQ(Str(d.txtAttachment->text()), "光盘1张") << "the copy's attachment, trimmed";
            d.txtAttachment->selectAll();
            d.txtAttachment->insert(QStringLiteral(" 光盘2张 "));  // typed over the selection
            QTest::keyClick(d.txtAttachment, Qt::Key_Return);
        },
        "frmAttachment");
    messages.queueAnswer(MessageAnswer::Ok, {.code = "ILT104", .text = "该书为贵重书刊，价格：25.00"});
    scanBook(copy.barcode);
    // Put back right after the scan, so the second loan below goes straight to the real procedure.
    db::RegisterProcedure(QStringLiteral("LT_lendbook_new"), lend);

    // The due date, the rule and the trimmed attachment reach the procedure as texts, along with
    // the worker number.
    EXPECT_EQ(arguments, (std::vector<std::string>{Str(certId), Str(copy.propNo), "2026-12-31", "0000000001", "光盘2张",
                                                   "0001", "0", "1"}));
    EXPECT_EQ(rows("SELECT cert_id, lend_date, norm_ret_date, rule_no_f, attachment, resp_wkr FROM lend_lst WHERE prop_no = '" +
                   copy.propNo + "'"),
              Str(certId) + "|2026-12-0109:30:00|2026-12-31|0000000001|光盘2张|0001\n");
    EXPECT_EQ(rows("SELECT book_lend_flag FROM item WHERE prop_no = '" + copy.propNo + "'"), "1\n");
    EXPECT_EQ(rows("SELECT count(*) FROM lend_hist WHERE prop_no_f = '" + copy.propNo + "' AND ret_date IS NULL"), "1\n");
    // An ordinary loan counts one job of type 401 for worker 0001 on the lend day, unlike a
    // pick-up, which counts none.
    EXPECT_EQ(rows("SELECT job_type, wkr_no_f, oper_date, volume FROM wkr_job_qty"), "401|0001|2026-12-01|1\n");
    EXPECT_EQ(Str(desk->m_strAttachment), "光盘2张");

    ui::Grid& grid = *desk->spdLendBook;
    ASSERT_EQ(grid.MaxRows(), 1);
    EXPECT_EQ(grid.TextMatrix(1, 1), copy.barcode);
    EXPECT_EQ(Str(grid.TextMatrix(1, 2)), "围城");
    EXPECT_EQ(grid.TextMatrix(1, 3), copy.callNo);
    EXPECT_EQ(Str(grid.TextMatrix(1, 4)), "2026-12-0109:30:00");
    EXPECT_EQ(Str(grid.TextMatrix(1, 5)), "2026-12-31");
    EXPECT_EQ(Str(grid.TextMatrix(1, 6)), "东校区书库");
    EXPECT_EQ(Str(grid.TextMatrix(1, 7)), "借出");
    EXPECT_EQ(Str(grid.TextMatrix(1, 8)), "钱钟书");
    EXPECT_EQ(Str(grid.TextMatrix(1, 10)), "可借");
    EXPECT_EQ(grid.RowBackColor(1), kLatestRowColor);

    // A second loan, of another title without attachment, priced below the notice.
    const auto other = library.AddCopy({.title = library.AddTitle({.title = "家"}), .location = "C01", .price = "24.99"});
    scanBook(other.barcode);
    ASSERT_EQ(grid.MaxRows(), 2);
    // A new loan is inserted above the rest, pushing the earlier one down to row 2.
    EXPECT_EQ(grid.TextMatrix(1, 1), other.barcode);
    EXPECT_EQ(grid.TextMatrix(2, 1), copy.barcode);
    EXPECT_EQ(grid.RowBackColor(1), kLatestRowColor);
    EXPECT_NE(grid.RowBackColor(2), kLatestRowColor) << "only the newer loan is marked";
    // No attachment means no dialog, and the loan's attachment is stored as an empty text.
    EXPECT_EQ(rows("SELECT attachment FROM lend_lst WHERE prop_no = '" + other.propNo + "'"), "\n") << "no dialog, nothing";
    // The second loan adds to the same workload row, which now holds 2.
    EXPECT_EQ(rows("SELECT volume FROM wkr_job_qty WHERE job_type = '401'"), "2\n");
}

// The check digit option cuts the barcodes the allocation side reads, not
// the one scanned to lend at the desk.
TEST_F(ConsignLending, the_barcode_scanned_to_lend_is_taken_whole_whatever_the_check_digit_option)
{
    const QString previous = gstrSdsd;
    // The guard restores the option even if an assertion ends the test early.
    const auto restore = qScopeGuard([&] { gstrSdsd = previous; });
    gstrSdsd = QStringLiteral("1");
    const QString certId = startLending();
    const auto copy = copyAt("C01");
    scanBook(copy.barcode);
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(rows("SELECT cert_id FROM lend_lst WHERE prop_no = '" + copy.propNo + "'"), Str(certId) + "\n");
    ASSERT_EQ(desk->spdLendBook->MaxRows(), 1);
    EXPECT_EQ(desk->spdLendBook->TextMatrix(1, 1), copy.barcode);
}

TEST_F(ConsignLending, the_attachment_answer_goes_to_the_loan)
{
    const struct {
        const char* what;
        std::function<void(frmAttachment&)> answer;
        const char* stored;
        const char* location;
    } cases[] = {
        {"包含 as shown", [](frmAttachment& d) { d.cmdYes->click(); }, "光盘1张", "B01"},
        {"不包含", [](frmAttachment& d) { d.cmdNO->click(); }, "", "C01"},
        {"the close box", [](frmAttachment& d) { d.close(); }, "光盘1张", "A01"},
    };
    const QString certId = startLending();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One location each, so that no loan quota stops the third.
        const auto copy = library.AddCopy({.title = library.AddTitle({}), .location = c.location});
        database.run({"UPDATE item SET attachment = '光盘1张' WHERE prop_no = '" + copy.propNo + "'"});
        messages.queueModal([&](QDialog& shown) { c.answer(static_cast<frmAttachment&>(shown)); }, "frmAttachment");
        scanBook(copy.barcode);
        EXPECT_EQ(rows("SELECT attachment FROM lend_lst WHERE prop_no = '" + copy.propNo + "'"), std::string(c.stored) + "\n");
        // The dialog has been unloaded after each answer, so the next scan shows a fresh one.
        EXPECT_EQ(ui::FindLoadedForm("frmAttachment"), nullptr);
    }
    EXPECT_EQ(rows("SELECT count(*) FROM lend_lst WHERE cert_id = '" + certId + "'"), "3\n");
}

TEST_F(ConsignLending, due_dates_count_days_past_closed_days_or_hours_and_a_location_that_never_opens_is_reported)
{
    const struct {
        const char* what;
        const char* rule;
        // Statements for B01's calendar. An open_time row with all three times at 00:00 makes that
        // weekday closed.
        std::vector<const char*> calendar;  // statements for B01's calendar
        const char* due;                    // "" for a refusal
    } cases[] = {
        {"days", "0000000001", {}, "2026-12-31"},
        {"days past a closed period and a closed Saturday and Sunday",
         "0000000001",
         {"INSERT INTO close_day VALUES ('2026-12-28', '2026-12-31', 0, 'B01')",
          "INSERT INTO open_time VALUES ('00:00', '00:00', '00:00', 'SAT', 'B01')",
          "INSERT INTO open_time VALUES ('00:00', '00:00', '00:00', 'SUN', 'B01')",
          "INSERT INTO open_time VALUES ('08:00', '14:00', '18:00', 'FRI', 'B01')"},
         "2027-01-01"},
        {"days past a period whose end falls on a closed weekend",
         "0000000001",
         {"INSERT INTO close_day VALUES ('2026-12-28', '2027-01-01', 0, 'B01')",
          "INSERT INTO open_time VALUES ('00:00', '00:00', '00:00', 'SAT', 'B01')",
          "INSERT INTO open_time VALUES ('00:00', '00:00', '00:00', 'SUN', 'B01')"},
         "2027-01-04"},
        {"hours", "0000000002", {"INSERT INTO close_day VALUES ('2026-12-01', '2026-12-09', 0, 'B01')"}, "2026-12-0309:30:00"},
        {"a location closed on every weekday", "0000000001",
         {"INSERT INTO open_time VALUES ('00:00', '00:00', '00:00', 'SUN', 'B01')",
          "INSERT INTO open_time VALUES ('00:00', '00:00', '00:00', 'MON', 'B01')",
          "INSERT INTO open_time VALUES ('00:00', '00:00', '00:00', 'TUE', 'B01')",
          "INSERT INTO open_time VALUES ('00:00', '00:00', '00:00', 'WED', 'B01')",
          "INSERT INTO open_time VALUES ('00:00', '00:00', '00:00', 'THU', 'B01')",
          "INSERT INTO open_time VALUES ('00:00', '00:00', '00:00', 'FRI', 'B01')",
          "INSERT INTO open_time VALUES ('00:00', '00:00', '00:00', 'SAT', 'B01')"},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every rule_comp row is given the case's rule, so that the loan is made under it.
        database.run({"DELETE FROM close_day", "DELETE FROM open_time",
                      QStringLiteral("UPDATE rule_comp SET rule_no = '%1'").arg(c.rule)});
        for (const char* sql : c.calendar)
            database.run({sql});
        ASSERT_EQ(LoadBaseCodeTables(), 0);
        startLending();
        const auto copy = copyAt("B01");
        const std::string before = state();
        // The refusal names the location by its name, not its code, and asks for its calendar to
        // be checked.
        if (!*c.due)
            messages.queueAnswer(MessageAnswer::Ok,
                                 {.code = {},
                                  .text = "馆藏地“东校区书库”在可推算的日期内没有开馆日，无法确定应还日期，"
                                          "请检查该馆藏地的闭馆日和开馆时间设置。"});
        scanBook(copy.barcode);
        if (*c.due) {
            EXPECT_EQ(rows("SELECT norm_ret_date, rule_no_f FROM lend_lst WHERE prop_no = '" + copy.propNo + "'"),
                      std::string(c.due) + "|" + c.rule + "\n");
        } else {
            EXPECT_EQ(state(), before);
        }
        LIB_UnloadForm(desk);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ConsignLending, a_reserved_copy_held_for_the_reader_is_lent_even_as_the_last_copy_in_the_library)
{
    // A kept number of 5 would refuse any ordinary loan of the title, since only one copy exists.
    // The reservation held for this reader is what lets it go.
    database.run({"UPDATE circ_rule SET keep_book_qty = 5"});
    ASSERT_EQ(LoadBaseCodeTables(), 0);
    const QString certId = startLending();
    const auto copy = copyAt("B01");
    // Flag '2' marks the copy as held for a reservation; the open reservation, with deal flag '0',
    // is this reader's own.
    database.run({"UPDATE item SET book_lend_flag = '2' WHERE prop_no = '" + copy.propNo + "'",
                  "INSERT INTO preg_arri_lst (cert_id, prop_no, call_no_f, keep_end_date, pregarri_deal_flag) VALUES ('" +
                      certId + "', '" + copy.propNo + "', '" + title.callNo + "', '2026-12-05', '0')"});
    scanBook(copy.barcode);
    EXPECT_EQ(rows("SELECT cert_id FROM lend_lst WHERE prop_no = '" + copy.propNo + "'"), Str(certId) + "\n");
    EXPECT_EQ(rows("SELECT pregarri_deal_flag FROM preg_arri_lst"), "1\n") << "the procedure closes the reservation";
}

}  // namespace

namespace {

// The circulation rule's checks of a loan, case by case, made once at the
// desk (the loan refused with the rule's message, or made) and once by the
// hold loan a returned copy is handed on with (the requester passed over,
// or given the copy): the desk and the allocation judge a reader alike. The
// reader is of type 02 (ten loans), so that only the rule refuses him; the
// copy is of B01, whose rule 1 allows three loans there, two of a
// circulation type.
TEST_F(ConsignLending, the_rules_checks_judge_the_desk_loan_and_the_hold_loan_alike)
{
    using F = ConsignLending;
    struct Loans {
        const char* location;
        const char* circType;
        int count;
    };
    struct Case {
        const char* name;
        Loans loans;
        bool sameTitleOnLoan = false;
        // Parameter 4 lets a second copy of a title on loan be lent when it is "1". When it is "0"
        // or unset, the loan is refused with ELT118.
        const char* secondCopyAllowed = "";  // system parameter 4, "" unset
        const char* circType = "01";        // the title's
        int keptOnShelf = 0;                // keep_book_qty
        int othersOnShelf = 1;              // the title's other copies on the shelf
        const char* refusal = "";            // the desk's message code, "" lent
    };
    // Example: "the location's loans at its limit" gives 3 loans of type 02 at B01, which reaches
    // the maximum of 3 there. Three type-01 loans at C01 count against neither B01 limit. A kept
    // number of 1 refuses when the scanned copy is the only one on the shelf, but lends when one
    // other copy stands beside it.
    const Case cases[] = {
        {"nothing in the way", {"B01", "01", 1}},
        {"a copy of the title on loan", {"B01", "01", 0}, true, "", "01", 0, 1, "ELT118"},
        {"a copy of the title on loan, a second allowed", {"B01", "01", 0}, true, "1"},
        {"a copy of the title on loan, parameter 4 is 0", {"B01", "01", 0}, true, "0", "01", 0, 1, "ELT118"},
        {"no rule for the title's circulation type", {"B01", "01", 0}, false, "", "09", 0, 1, "ELT119"},
        {"the location's loans at its limit", {"B01", "02", 3}, false, "", "01", 0, 1, "ELT120"},
        {"the type's loans at its limit", {"B01", "01", 2}, false, "", "01", 0, 1, "ELT121"},
        {"loans of the type at another location", {"C01", "01", 3}},
        {"no more copies on the shelf than kept", {"B01", "01", 0}, false, "", "01", 1, 0, "ELT122"},
        {"one copy on the shelf more than kept", {"B01", "01", 0}, false, "", "01", 1, 1},
    };
    // The reader, his loans and a copy of a new title as the case has them.
    struct Prepared {
        DeskReaderKeys reader;
        demo::FixtureBuilder::TitleKeys title;
        demo::FixtureBuilder::CopyKeys copy;
    };
    // Every call makes a new type-02 reader and a new title, so the desk loan and the hold loan of
    // the same case never see each other's loans.
    const auto prepare = [](F& f, const Case& c) {
        Prepared p;
        p.reader = f.addReader({.type = "02"});
        p.title = f.library.AddTitle({.title = "规则", .circType = QString::fromLatin1(c.circType)});
        p.copy = f.library.AddCopy({.title = p.title, .location = "B01"});
        for (int i = 0; i < c.othersOnShelf; ++i)
            f.library.AddCopy({.title = p.title, .location = "B01"});
        for (int i = 0; i < c.loans.count; ++i) {
            const auto other = f.library.AddTitle({.title = "别的书", .circType = QString::fromLatin1(c.loans.circType)});
            f.library.AddLoan({.reader = p.reader.certId,
                               .copy = f.library.AddCopy({.title = other, .location = QString::fromLatin1(c.loans.location)})});
        }
        // The title's loan is of a C01 copy, so it meets the same-title check without counting at
        // B01.
        if (c.sameTitleOnLoan)
            f.library.AddLoan({.reader = p.reader.certId, .copy = f.library.AddCopy({.title = p.title, .location = "C01"})});
        return p;
    };
    // True only when the prepared copy's loan row names the prepared reader.
    const auto lent = [this](const Prepared& p) {
        return rows("SELECT cert_id FROM lend_lst WHERE prop_no = '" + p.copy.propNo + "'") == Str(p.reader.certId + "\n");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for every case and reloaded into the cache, so no earlier case's kept number
        // lingers.
        database.run({QStringLiteral("UPDATE circ_rule SET keep_book_qty = %1").arg(c.keptOnShelf)});
        ASSERT_EQ(LoadBaseCodeTables(), 0);
        // The else branch sets parameter 6 alone, which is how a case asks for parameter 4 to be
        // unset.
        if (*c.secondCopyAllowed)
            setSystemParameters({{6, "1000"}, {4, QString::fromLatin1(c.secondCopyAllowed)}});
        else
            setSystemParameters({{6, "1000"}});
        const bool refused = *c.refusal != 0;

        // At the desk.
        const Prepared atDesk = prepare(*this, c);
        startLending(atDesk.reader);
        if (refused)
            messages.queueAnswer(MessageAnswer::Ok, {.code = QString::fromLatin1(c.refusal)});
        scanBook(atDesk.copy.barcode);
        EXPECT_EQ(messages.stepsLeft(), 0u) << "the desk";
        EXPECT_EQ(lent(atDesk), !refused) << "the desk";
        LIB_UnloadForm(desk);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Handed on to him as the only requester of the title.
        const Prepared onHold = prepare(*this, c);
        // The reader is the title's only requester, so the hand-over has nobody else to pass the
        // copy to.
        library.AddRequest({.reader = onHold.reader.certId, .title = onHold.title, .holding = "B01", .pickup = "A01"});
        HandOver handOver(ConsignDeskHandOverRules(), QString());
        // AllocateToNextApplicant returns 0 when it gives the copy to the requester and -1 when it
        // passes him over, which is meant to match the desk's refusal.
        EXPECT_EQ(handOver.AllocateToNextApplicant(onHold.copy.propNo), refused ? -1 : 0) << "the hold loan";
        EXPECT_EQ(lent(onHold), !refused) << "the hold loan";
    }
    // Nothing unexpected reached the message queue in any case.
    EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
}

TEST_F(ConsignLending, a_second_copy_of_a_title_on_loan_is_lent_only_when_parameter_4_allows_it)
{
    const struct {
        const char* parameter;  // "" for none
        bool lent;
    } cases[] = {{"1", true}, {"0", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        if (*c.parameter)
            setSystemParameters({{6, "1000"}, {4, QString::fromLatin1(c.parameter)}});
        else
            setSystemParameters({{6, "1000"}});
        const auto reader = addReader({});
        // A C01 loan of the title, so the B01 copy scanned next is a second copy of a title
        // already on loan.
        library.AddLoan({.reader = reader.certId, .copy = copyAt("C01")});
        const auto second = copyAt("B01");
        // A further B01 copy stays on the shelf, so that the kept-copies check cannot decide the
        // case.
        copyAt("B01");
        startLending(reader);
        if (!c.lent)
            messages.queueAnswer(MessageAnswer::Ok, {.code = "ELT118"});
        scanBook(second.barcode);
        EXPECT_EQ(rows("SELECT count(*) FROM lend_lst WHERE cert_id = '" + reader.certId + "'"), c.lent ? "2\n" : "1\n");
        LIB_UnloadForm(desk);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Two workstations at once

namespace {

// The same fixture, under its own name for the tests run against a Postgres server with a second
// connection.
class ConsignLendingOnPostgres : public ConsignLending {};

// The arrival manager releases the hold while the reader collects it here:
// the release has changed the arrival and not yet its loan when the pick-up
// goes to write. The pick-up waits for the arrival, finds it released, writes
// nothing and says so; the release goes through. (The two once took the
// arrival and the loan in opposite orders and deadlocked: "ECM012".)
TEST_F(ConsignLendingOnPostgres, a_pick_up_meeting_a_release_under_way_waits_for_it_and_says_the_hold_was_released)
{
    // A lock wait longer than the server's deadlock check: two desks taking
    // the rows in opposite orders would be told of a deadlock.
    database.connectClient(10000);
    const auto reader = addReader({});
    const QString certId = reader.certId;
    const auto copy = arrivalFor(certId, 1);
    startLending(reader);
    // The arrival's row is picked by the copy and the reader together.
    const QString pair = " WHERE prop_no = '" + copy.propNo + "' AND cert_id = '" + certId + "'";

    // The release runs on its own connection and is started before the scan, so the pick-up meets
    // it partway through.
    desktest::OtherHoldRelease manager(database, copy.propNo, certId);
    manager.start();
    messages.queueAnswer(MessageAnswer::Ok,
                         {.code = {}, .text = QStringLiteral("该委托到书已被其他工作站释放或借出，本次借出未作任何修改，请重新读取读者。")});
    scanBook(copy.barcode);

    // finish returns an empty text when the other workstation's work ended without error.
    EXPECT_EQ(manager.finish(), "") << "the release went through";
    EXPECT_EQ(messages.stepsLeft(), 0u);
    // The release's result stands: flag '4', no loan, and the copy back at flag '0'.
    EXPECT_EQ(rows("SELECT relegate_end_flag FROM relegate_arri_lst" + pair), "4\n");
    EXPECT_EQ(rows("SELECT count(*) FROM lend_lst WHERE prop_no = '" + copy.propNo + "'"), "0\n");
    EXPECT_EQ(rows("SELECT book_lend_flag FROM item WHERE prop_no = '" + copy.propNo + "'"), "0\n");
    EXPECT_NE(Str(desk->spdLendBook->TextMatrix(1, 7)), "借出") << "the grid shows no pick-up";
}

// The commit of a loan or of a pick-up goes out and its answer is lost; the
// worker takes the reconnect, and the server of a library without commit
// marks cannot say whether it kept the work. The worker is told so, and the
// loans grid is read again: the loan the server kept is listed, marked as
// the latest, as after its commit.
TEST_F(ConsignLendingOnPostgres, a_loan_whose_commit_cannot_be_told_is_listed_as_the_server_kept_it)
{
    const struct {
        const char* name;
        bool pickUp;
    } cases[] = {
        {"an ordinary loan", false},
        {"a pick-up", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reader = addReader({});
        const auto copy = c.pickUp ? arrivalFor(reader.certId, 0) : copyAt("B01");
        startLending(reader);
        // Arranges for the next commit's answer to be lost. It also queues the steps the worker
        // then answers, which the stepsLeft check below needs used up.
        desktest::LoseTheNextCommitsAnswerWithoutMarks(database, messages);
        scanBook(copy.barcode);
        EXPECT_EQ(messages.stepsLeft(), 0u);
        // The work reached the server, so the loan row holds its lend time and its due date.
        EXPECT_EQ(rows("SELECT lend_date, norm_ret_date FROM lend_lst WHERE prop_no = '" + copy.propNo + "'"),
                  "2026-12-0109:30:00|2026-12-31\n")
            << "the server kept it";
        ui::Grid& grid = *desk->spdLendBook;
        // The grid is read again from the server, so the kept loan appears as one row, shown as
        // lent and marked latest, just as after a commit that answered.
        ASSERT_EQ(grid.MaxRows(), 1);
        EXPECT_EQ(grid.TextMatrix(1, 1), copy.barcode);
        EXPECT_EQ(Str(grid.TextMatrix(1, 4)), "2026-12-0109:30:00");
        EXPECT_EQ(Str(grid.TextMatrix(1, 5)), "2026-12-31");
        EXPECT_EQ(Str(grid.TextMatrix(1, 7)), "借出");
        EXPECT_EQ(grid.RowBackColor(1), kLatestRowColor);
        LIB_UnloadForm(desk);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Another desk lends or allocates the copy while this desk checks it: the
// other desk's loan is written and not yet committed when this one goes to
// lend. This desk waits for the copy, finds it gone and refuses it as it
// refuses a copy it finds so, writing nothing.
TEST_F(ConsignLendingOnPostgres, a_copy_another_desk_lends_meanwhile_is_refused_as_a_copy_found_lent)
{
    const struct {
        const char* what;
        bool sameReader;
        const char* flag;
        const char* code;
        const char* text;
    } cases[] = {
        {"lent to another reader", false, "1", "ELT113", "该书已经借给其他读者！"},
        {"lent to this reader at another desk", true, "1", "ELT112", "该书已经借给该读者！"},
        {"allocated to a requester on hold", false, "3", "", "该书处于委托借出状态，请在委托借阅模块中处理。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto reader = addReader({});
        const QString borrower = c.sameReader ? reader.certId : addReader({}).certId;
        const auto copy = copyAt("B01");
        copyAt("B01");  // a second copy on the shelf, so that the last one kept in the library is not this
        startLending(reader);

        // The other desk locks the copy's item row, writes the loan and sets the case's flag, all
        // left uncommitted while this desk scans. The second callback does nothing.
        desktest::OtherWorkstation other(
            database,
            [&](db::Connection& lend) {
                // FOR UPDATE holds the row, so this desk's own lock on the copy waits until the
                // other desk commits.
                lend.Query("SELECT book_lend_flag FROM item WHERE prop_no = '" + copy.propNo + "' FOR UPDATE");
                lend.Execute("INSERT INTO lend_lst (cert_id, prop_no, lend_date, norm_ret_date, rule_no_f) VALUES ('" +
                             borrower + "', '" + copy.propNo + "', '2026-12-0109:29:00', '2026-12-31', '0000000001')");
                lend.Execute(QStringLiteral("UPDATE item SET book_lend_flag = '%1' WHERE prop_no = '%2'")
                                 .arg(QString::fromLatin1(c.flag), copy.propNo));
            },
            [](db::Connection&) {});
        other.start();
        messages.queueAnswer(MessageAnswer::Ok, {.code = QString::fromLatin1(c.code), .text = QString::fromUtf8(c.text)});
        scanBook(copy.barcode);

        // An empty text means the other workstation's work and its commit ran without error.
        EXPECT_EQ(other.finish(), "");
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(rows("SELECT cert_id FROM lend_lst WHERE prop_no = '" + copy.propNo + "'"), Str(borrower) + "\n")
            << "the other desk's loan alone";
        // The flag the other desk set stands, whether '1' for a loan or '3' for a hold.
        EXPECT_EQ(rows("SELECT book_lend_flag FROM item WHERE prop_no = '" + copy.propNo + "'"), std::string(c.flag) + "\n");
        EXPECT_EQ(rows("SELECT count(*) FROM wkr_job_qty"), "0\n") << "no loan counted here";
        // Nothing was lent here, so the reader's grid stays empty.
        EXPECT_EQ(desk->spdLendBook->MaxRows(), 0);
        // The refusal has ended this desk's transaction.
        session->Execute("UPDATE item SET book_lend_flag = book_lend_flag WHERE prop_no = '" + copy.propNo + "'");
        LIB_UnloadForm(desk);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Another desk is making a loan, not yet committed, that this desk's loan
// must count: to the same reader, who has one loan of the circulation type
// at B01 where two are the limit; or of another copy of the same title,
// whose rule keeps one copy in the library while two stand on the shelf.
// That desk holds the title, the copy and the reader. This desk waits for
// them, counts the other desk's loan and refuses its own; the other loan
// stands. (Locks on the reader's loans and on the copy alone let both
// through: the new loan was not there to lock, and the other copy looked
// on the shelf.)
TEST_F(ConsignLendingOnPostgres, a_loan_another_desk_is_making_is_waited_for_and_counted)
{
    struct Case {
        const char* name;
        bool sameReader;  // else the same title, to another reader
        const char* code;
        const char16_t* text;
    };
    const Case cases[] = {
        {"to the reader, his last loan of the type", true, "ELT121", u"该读者该流通类型的借阅册数已达到限借册数！"},
        {"of the title's last copy the rule lets go", false, "ELT122", u"该书的在馆册数已不超过保留本数，不能外借！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For the same-reader case the kept number is cleared, so that only the type limit can
        // refuse. For the same-title case one copy is kept back, which makes the title's last
        // shelf copy the one that cannot go.
        database.run({c.sameReader ? "UPDATE circ_rule SET keep_book_qty = NULL"
                                   : "UPDATE circ_rule SET keep_book_qty = 1 WHERE rule_no = '0000000001'"});
        ASSERT_EQ(LoadBaseCodeTables(), 0);
        // A new title for each case, so neither case's copies count on the other's shelf.
        title = library.AddTitle({});
        const auto reader = addReader({});
        const auto here = copyAt("B01");
        demo::FixtureBuilder::CopyKeys there;
        QString borrower;
        if (c.sameReader) {
            // The reader already has one type-01 loan at B01, of another title. Once the other
            // desk lends him a second one, he reaches rule 1's type limit of 2.
            library.AddLoan({.reader = reader.certId, .copy = library.AddCopy({.title = library.AddTitle({}), .location = "B01"})});
            copyAt("B01");  // a copy stays on the shelf
            // A copy of yet another title, so that the other desk's loan counts only toward the
            // type limit and not as the same title.
            there = library.AddCopy({.title = library.AddTitle({}), .location = "B01"});
            borrower = reader.certId;
        } else {
            // A second copy of the same title. With two on the shelf and one kept back, this desk
            // could lend "here" only if "there" stayed on the shelf.
            there = copyAt("B01");
            borrower = addReader({}).certId;
        }
        startLending(reader);

        desktest::OtherWorkstation other(
            database, [&](db::Connection& elsewhere) { desktest::LendAsADesk(elsewhere, borrower, there.propNo); },
            [](db::Connection&) {});
        other.start();
        messages.queueAnswer(MessageAnswer::Ok, {.code = QString::fromLatin1(c.code), .text = QString::fromUtf16(c.text)});
        scanBook(here.barcode);

        EXPECT_EQ(other.finish(), "");
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(rows("SELECT cert_id FROM lend_lst WHERE prop_no = '" + there.propNo + "'"), Str(borrower + "\n"))
            << "the other desk's loan stands";
        // This desk's copy has no loan and its flag is still '0', so the refusal wrote nothing.
        EXPECT_EQ(rows("SELECT count(*) FROM lend_lst WHERE prop_no = '" + here.propNo + "'"), "0\n");
        EXPECT_EQ(rows("SELECT book_lend_flag FROM item WHERE prop_no = '" + here.propNo + "'"), "0\n");
        LIB_UnloadForm(desk);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
