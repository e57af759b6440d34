#include "consign/desk/frmConsign.h"
#include "consign/desk/frmFindList.h"
#include "consign/desk/frmReleKeepDay.h"

#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "shell/mainsettings.h"
#include "consign/desk/consignrecords.h"
#include "consign/desk/deskshared.h"
#include "platform/db/dsn.h"
#include "tests/consign/deskreaderfixture.h"
#include "tests/consign/lostcommit.h"
#include "tests/consign/otherworkstation.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using desktest::Str;

// A worker at desk A01 has loaded a reader and found a title held at B01 of
// another campus; the request is taken from the title grid's row of B01.
class ConsignRequest : public desktest::DeskReaderFixture {
public:
    // The title grid as the title search leaves it: the title's row, and
    // under it the row of the holding location, active on its submit button.
    struct Offer {
        int circulating = 2;
        int onShelf = 1;
        int requested = 0;
        QString location = QStringLiteral("B01");
    };
    void offer(const QString& callNo, const Offer& o)
    {
        ui::Grid& grid = *desk->spdApplyBook;
        grid.SetMaxRows(2);
        grid.SetTextMatrix(1, 1, callNo);
        grid.SetTextMatrix(2, 5, GetLocationName(o.location));
        grid.SetTextMatrix(2, 6, QString::number(o.circulating));
        grid.SetTextMatrix(2, 7, QString::number(o.onShelf));
        grid.SetTextMatrix(2, 8, QString::number(o.requested));
        grid.SetCellTypeButton(2, 9, QStringLiteral("提交"));
        grid.SetTextMatrix(2, 10, o.location);
        grid.SetActiveCell(2, 9);
        desk->m_varCallNo = callNo;
    }

    // Every request of the library and every operation-log row: what a
    // refused request must leave as it found.
    std::string requests()
    {
        return rows("SELECT cert_id, call_no, location, relegate_no, relegate_flag, rele_key_no FROM relegate_lst "
                    "ORDER BY rele_key_no");
    }
    std::string logRows() { return rows("SELECT log_type, cert_id, data2 FROM log_detl ORDER BY log_type, cert_id"); }

    // The worker's answer in the keep-days dialog.
    void whenAskedForKeepDays(std::function<void(frmReleKeepDay&)> steps)
    {
        messages.queueModal([steps](QDialog& shown) { steps(static_cast<frmReleKeepDay&>(shown)); }, "frmReleKeepDay");
    }

    // A reader with nothing against him scanned in Apply mode, and a title
    // with a copy at B01 offered to him: a request ready to be submitted.
    struct Offered {
        DeskReaderKeys reader;
        demo::FixtureBuilder::TitleKeys title;
    };
    Offered offerATitleToAReader()
    {
        Offered offered{addReader({}), library.AddTitle({})};
        library.AddCopy({.title = offered.title, .location = "B01"});
        setSystemParameters({{8, "2"}});
        loadReader(offered.reader.card);
        offer(offered.title.callNo, {});
        return offered;
    }

    // The reader scanned in Apply mode, with the arrivals list closed if it comes.
    void loadReader(const QString& card, bool arrivals = false)
    {
        openDesk("Apply");
        if (arrivals)
            messages.queueModal([](QDialog& shown) { static_cast<frmFindList&>(shown).cmdOK->click(); }, "frmFindList");
        ASSERT_EQ(scan(card), 0);
    }

    // The worker's search for a call number in the request box; the title
    // grid it fills.
    ui::Grid& searchByCallNo(const QString& callNo)
    {
        desk->cmbQuery->setCurrentIndex(0);
        desk->txtApplyBook->setText(callNo);
        QTest::keyClick(desk->txtApplyBook, Qt::Key_Return);
        return *desk->spdApplyBook;
    }

    // The reader scanned as the worker scans: the card and Enter in the
    // reader box, which opens the request frame once the reader passes.
    void scanAtTheDesk(const QString& card)
    {
        openDesk("Apply");
        desk->txtReader->setText(card);
        QTest::keyClick(desk->txtReader, Qt::Key_Return);
        ASSERT_TRUE(desk->fraBack[2]->isEnabled());
    }
};

void LoansAt(desktest::DeskReaderFixture& f, const QString& certId, int count, const QString& circType, const QString& location = "B01")
{
    for (int i = 0; i < count; ++i)
        f.library.AddLoan({.reader = certId,
                           .copy = f.library.AddCopy({.title = f.library.AddTitle({.circType = circType}), .location = location})});
}

// Another desk's request, as the desk takes it: the title's queue locked,
// then the reader, then the request at the end of the queue. Not committed.
void RequestAsADesk(db::Connection& elsewhere, demo::FixtureBuilder& other, const QString& certId,
                    const demo::FixtureBuilder::TitleKeys& title, const QString& holding)
{
    elsewhere.Query(RequestQueueLockSql(title.callNo));
    elsewhere.Query(ReaderLockSql(certId));
    other.AddRequest({.reader = certId, .title = title, .holding = holding, .pickup = "A01"});
}

struct RefusalCase {
    const char* name;
    std::map<int, QString> parameters;
    ConsignRequest::Offer offer;
    bool localAvail = false;
    desktest::DeskReaderFixture::DeskReader reader = {};
    demo::FixtureBuilder::Title title = {};
    std::function<void(ConsignRequest&, const QString& certId, const demo::FixtureBuilder::TitleKeys& title)> with = {};
    const char* code = "";  // the box: a message code, or "" for a literal text
    const char* text = "";
    bool warning = false;   // a warning box under the desk's caption
    bool arrivals = false;  // the reader loading shows the arrivals list
};

TEST_F(ConsignRequest, each_refusal_shows_its_message_and_leaves_the_requests_as_they_were)
{
    using TitleKeys = demo::FixtureBuilder::TitleKeys;
    const std::map<int, QString> usual = {{8, "2"}, {44, "1"}, {46, "1"}};
    const RefusalCase cases[] = {
        {"a copy on this campus's shelf, parameter 44 at 0", {{8, "2"}, {44, "0"}}, {}, true, {}, {}, {}, "",
         "本校区存在可借阅书刊，不能委托。", true},
        {"nothing on the location's shelf, parameter 46 at 0", {{8, "2"}, {46, "0"}}, {.onShelf = 0}, false, {}, {}, {}, "",
         "该馆藏地无可借阅书刊，不能委托。", true},
        {"parameter 8 at -3 with three requests", {{8, "-3"}}, {.circulating = 10, .requested = 3}, false, {}, {}, {},
         "", "该书已达到最大委托人数：3人"},
        {"parameter 8 at 2 with two copies and four requests", {{8, "2"}}, {.circulating = 2, .requested = 4}, false, {},
         {}, {}, "", "该书已达到最大委托人数：4人"},
        {"parameter 8 at 0", {{8, "0"}}, {}, false, {}, {}, {}, "", "该书已达到最大委托人数：0人"},
        {"no parameter 8", {}, {}, false, {}, {}, {}, "", "该书已达到最大委托人数：0人"},
        {"the reader reserved the title", usual, {}, false, {}, {},
         [](ConsignRequest& f, const QString& id, const TitleKeys& t) {
             f.database.run({"INSERT INTO preg_lst (cert_id, call_no, location, preg_date, preg_flag) VALUES ('" + id +
                             "', '" + t.callNo + "', 'B01', '2026-11-3010:00:00', '0')"});
         },
         "", "该读者已经预约了该种书"},
        {"a reserved copy waits for the reader", usual, {}, false, {}, {},
         [](ConsignRequest& f, const QString& id, const TitleKeys& t) {
             f.database.run({"INSERT INTO preg_arri_lst (cert_id, prop_no, call_no_f, keep_end_date, pregarri_deal_flag) "
                             "VALUES ('" + id + "', 'P9', '" + t.callNo + "', '2026-12-01', '0')"});
         },
         "", "该读者已预约该书并已到书"},
        {"a consigned copy waits for the reader", usual, {}, false, {}, {},
         [](ConsignRequest& f, const QString& id, const TitleKeys& t) {
             f.library.AddArrival({.request = f.library.AddRequest({.reader = id, .title = t, .holding = "C01", .pickup = "A01"}),
                                   .copy = f.library.AddCopy({.title = t, .location = "C01"}),
                                   .stage = demo::FixtureBuilder::ArrivalStage::Received});
         },
         "", "该读者已委托该书并已到书", false, true},
        {"the reader has a copy of the title", usual, {}, false, {}, {},
         [](ConsignRequest& f, const QString& id, const TitleKeys& t) {
             f.library.AddLoan({.reader = id, .copy = f.library.AddCopy({.title = t, .location = "C01"})});
         },
         "ELT165", "该读者已经借阅了该种书，不能委托！"},
        {"no rule for the title's circulation type", usual, {}, false, {}, {.circType = "09"}, {}, "ELT161",
         "没有适用的借阅规则，不能委托！"},
        {"the title's grade above the reader's", usual, {}, false, {}, {.lendGrade = "3"}, {}, "ELT164",
         "该书的借阅等级高于读者的借阅等级，书刊等级：3"},
        {"the rule's loans at the location reached", usual, {}, false, {.type = "02"}, {},
         [](ConsignRequest& f, const QString& id, const TitleKeys&) {
             LoansAt(f, id, 3, "02");
             LoansAt(f, id, 2, "01", "C01");
         },
         "ELT120", "该读者在本馆藏地的借阅册数已达到规则限定的最大册数！"},
        {"the rule's loans of the type at the location reached", usual, {}, false, {.type = "02"}, {},
         [](ConsignRequest& f, const QString& id, const TitleKeys&) { LoansAt(f, id, 2, "01"); }, "ELT121",
         "该读者该流通类型的借阅册数已达到限借册数！"},
        {"the reader type's requests reached", usual, {}, false, {}, {},
         [](ConsignRequest& f, const QString& id, const TitleKeys&) {
             f.library.AddRequest({.reader = id, .title = f.library.AddTitle({}), .holding = "B01", .pickup = "A01"});
             f.library.AddRequest({.reader = id, .title = f.library.AddTitle({}), .holding = "C01", .pickup = "A01", .daysAgo = 40});
         },
         "", "该读者已达到最大委托册数：2册"},
        {"the title requested at another location", usual, {}, false, {}, {},
         [](ConsignRequest& f, const QString& id, const TitleKeys& t) {
             f.library.AddRequest({.reader = id, .title = t, .holding = "C01", .pickup = "A01"});
         },
         "", "该读者已经委托了该种书"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reader = addReader(c.reader);
        const auto title = library.AddTitle(c.title);
        library.AddCopy({.title = title, .location = "B01"});
        if (c.with)
            c.with(*this, reader.certId, title);
        setSystemParameters(c.parameters);
        loadReader(reader.card, c.arrivals);
        offer(title.callNo, c.offer);
        desk->m_blnLocalAvail = c.localAvail;
        const std::string before = requests();
        const std::string logBefore = logRows();
        const std::size_t shown = messages.messages().size();
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = c.code, .text = QString::fromUtf8(c.text)});

        EXPECT_EQ(desk->SubmitConsignApply(), -1);

        EXPECT_EQ(messages.stepsLeft(), 0u);
        ASSERT_EQ(messages.messages().size(), shown + 1);
        if (c.warning) {
            EXPECT_EQ(Str(messages.messages().back().title), "委托申请");
            EXPECT_EQ(messages.messages().back().icon, ui::MessageIcon::Warning);
        }
        EXPECT_EQ(requests(), before);
        EXPECT_EQ(logRows(), logBefore);
        EXPECT_TRUE(messages.dialogs().empty() || messages.dialogs().back().objectName != "frmReleKeepDay")
            << "refused before the keep days are asked";
        EXPECT_EQ(Str(desk->spdApplyBook->TextMatrix(2, 9)), "提交");
    }
    EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
}

TEST_F(ConsignRequest, a_stored_request_goes_last_in_its_queue_with_its_dates_key_flag_and_log_row)
{
    const auto reader = addReader({});
    const auto title = library.AddTitle({.title = "围城", .author = "钱钟书", .publisher = "人民文学出版社"});
    library.AddCopy({.title = title, .location = "B01"});
    library.AddCopy({.title = title, .location = "B01"});
    // Another reader waits first; a cancelled request holds no place.
    library.AddRequest({.reader = addReader({}).certId, .title = title, .holding = "B01", .pickup = "A01"});
    library.AddRequest({.reader = addReader({}).certId, .title = title, .holding = "B01", .pickup = "A01", .flag = "2"});
    // Parameters 44 and 46 at 0 refuse nothing here: no copy on this
    // campus's shelf, one on the location's.
    setSystemParameters({{8, "2"}, {44, "0"}, {46, "0"}});
    scanAtTheDesk(reader.card);
    offer(title.callNo, {.circulating = 2, .onShelf = 1, .requested = 1});

    whenAskedForKeepDays([](frmReleKeepDay& shown) {
        EXPECT_EQ(Str(shown.lblBeginDate->text()), "2026-12-01");
        EXPECT_EQ(Str(shown.lblMaxKeepDay->text()), "30");
        EXPECT_EQ(Str(shown.txtKeepDay->text()), "30");
        shown.txtKeepDay->selectAll();
        QTest::keyClicks(shown.txtKeepDay, "7");
        shown.cmdOK->click();
    });
    // The worker presses the row's 提交.
    desk->spdApplyBook->setFocus();
    QTest::keyClick(desk->spdApplyBook, Qt::Key_Space);

    EXPECT_EQ(rows("SELECT call_no, location, relegate_no, relegate_date, relegate_keep_days, relegate_end_date, "
                   "relegate_location, wkr_no, relegate_flag, rele_send_addr FROM relegate_lst WHERE cert_id = '" +
                   reader.certId + "'"),
              Str(title.callNo) + "|B01|2|2026-12-0109:30:00|7|2026-12-08|A01|0001|0|\n");
    EXPECT_EQ(rows("SELECT count(*) FROM relegate_lst WHERE cert_id = '" + reader.certId +
                   "' AND rele_key_no > 0 AND rele_key_no NOT IN (SELECT rele_key_no FROM relegate_lst WHERE cert_id <> '" +
                   reader.certId + "')"),
              "1\n")
        << "a key of its own";
    EXPECT_EQ(rows("SELECT log_type, wkr_no, location_name, marc_rec_no, prop_no, cert_id, data1, data2, data3 FROM log_detl"),
              "44001|0001|总馆借书处|" + Str(title.marcNo) + "||" + Str(reader.certId) + "|东校区书库|" + Str(title.callNo) + "|\n");

    ui::Grid& list = *desk->spdApplyList;
    ASSERT_EQ(list.MaxRows(), 1);
    const std::vector<std::string> expected = {"",    Str(title.callNo), "东校区书库", "2026-12-0109:30:00", "2026-12-08", "2",
                                               "围城", "钱钟书",           "人民文学出版社", "B01"};
    for (int col = 2; col <= 10; ++col)
        EXPECT_EQ(Str(list.TextMatrix(1, col)), expected[static_cast<std::size_t>(col - 1)]) << col;
    EXPECT_EQ(list.RowBackColor(1), 0x00FFFFC0);
    EXPECT_EQ(Str(desk->spdApplyBook->TextMatrix(2, 9)), "提交成功");
    EXPECT_EQ(ui::FindLoadedForm("frmReleKeepDay"), nullptr) << "unloaded after a confirmed entry";

    // Pressing it again stores nothing.
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = "该读者已经委托了该种书"});
    EXPECT_EQ(desk->SubmitConsignApply(), -1);
    EXPECT_EQ(rows("SELECT count(*) FROM relegate_lst WHERE cert_id = '" + reader.certId + "'"), "1\n");
}

TEST_F(ConsignRequest, lending_grades_compare_as_texts_as_the_hand_over_compares_them)
{
    const struct {
        const char* reader;
        const char* title;
        bool stored;
    } cases[] = {
        {"9", "10", true},  // as texts "10" comes before "9"
        {"10", "9", false},
        {"2", "2", true},
        {"1", "3", false},
    };
    setSystemParameters({{8, "2"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.reader) + " / " + c.title);
        const auto reader = addReader({.lendGrade = c.reader});
        const auto title = library.AddTitle({.lendGrade = c.title});
        library.AddCopy({.title = title, .location = "B01"});
        loadReader(reader.card);
        offer(title.callNo, {});
        if (c.stored)
            whenAskedForKeepDays([](frmReleKeepDay& shown) { shown.cmdOK->click(); });
        else
            messages.queueAnswer(ui::MessageAnswer::Ok,
                                 {.code = "ELT164", .text = QStringLiteral("该书的借阅等级高于读者的借阅等级，书刊等级：") + c.title});

        EXPECT_EQ(desk->SubmitConsignApply(), c.stored ? 0 : -1);

        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(rows("SELECT count(*) FROM relegate_lst WHERE cert_id = '" + reader.certId + "'"), c.stored ? "1\n" : "0\n");
    }
}

TEST_F(ConsignRequest, the_pressed_button_of_a_title_row_reads_submitted_after_the_workers_click_or_key)
{
    // The title's one holding location stands in the title row itself, the
    // row that the grid's row handler lists again when it is chosen.
    const struct {
        const char* how;
        std::function<void(ui::Grid&)> press;
    } cases[] = {
        {"a click on the button", [](ui::Grid& grid) { desktest::ClickCell(grid, 1, 9); }},
        {"the space bar on the button",
         [](ui::Grid& grid) {
             grid.SetActiveCell(1, 9);
             grid.setFocus();
             QTest::keyClick(&grid, Qt::Key_Space);
         }},
    };
    setSystemParameters({{8, "2"}});
    // The title search lists a location only against the campus of the
    // workstation, which the main window reads at its start.
    ASSERT_EQ(LoadLocationProperty(), 0);
    const auto forgetCampus = qScopeGuard([] { gvarLocationProperty = SelectResult(); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const auto reader = addReader({});
        const auto title = library.AddTitle({});
        library.AddCopy({.title = title, .location = "B01"});
        scanAtTheDesk(reader.card);
        ui::Grid& grid = searchByCallNo(title.callNo);
        ASSERT_EQ(grid.MaxRows(), 1);
        ASSERT_EQ(Str(grid.TextMatrix(1, 9)), "提交");
        ASSERT_EQ(Str(grid.TextMatrix(1, 8)), "0");

        whenAskedForKeepDays([](frmReleKeepDay& shown) { shown.cmdOK->click(); });
        c.press(grid);

        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(rows("SELECT count(*) FROM relegate_lst WHERE cert_id = '" + reader.certId + "'"), "1\n");
        EXPECT_EQ(grid.CellType(1, 9), ui::GridCellType::Button);
        EXPECT_EQ(Str(grid.TextMatrix(1, 9)), "提交成功");
        EXPECT_EQ(Str(grid.TextMatrix(1, 8)), "0") << "the counts are not recomputed";

        // Choosing the title row again lists its location anew.
        desktest::ClickCell(grid, 1, 2);
        EXPECT_EQ(Str(grid.TextMatrix(1, 9)), "提交");
        EXPECT_EQ(Str(grid.TextMatrix(1, 8)), "1");
    }
}

TEST_F(ConsignRequest, the_request_is_filed_under_the_title_of_the_pressed_button_and_its_row_lists_again_on_the_next_choice)
{
    setSystemParameters({{8, "2"}});
    ASSERT_EQ(LoadLocationProperty(), 0);
    const auto forgetCampus = qScopeGuard([] { gvarLocationProperty = SelectResult(); });
    const auto reader = addReader({});
    const auto title = library.AddTitle({});
    const auto chosenBefore = library.AddTitle({});
    library.AddCopy({.title = title, .location = "B01"});
    scanAtTheDesk(reader.card);
    ui::Grid& grid = searchByCallNo(title.callNo);
    ASSERT_EQ(grid.MaxRows(), 1);
    // The title chosen last is another one: the grid's row handler, which
    // would choose this one, runs only after the button.
    desk->m_varCallNo = chosenBefore.callNo;

    // The space bar's press opens the keep-days dialog, which takes its
    // release: the grid never hears it.
    whenAskedForKeepDays([](frmReleKeepDay& shown) { shown.cmdOK->click(); });
    grid.SetActiveCell(1, 9);
    grid.setFocus();
    QTest::keyPress(&grid, Qt::Key_Space);
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(rows("SELECT call_no FROM relegate_lst WHERE cert_id = '" + reader.certId + "'"), Str(title.callNo) + "\n");
    EXPECT_EQ(Str(grid.TextMatrix(1, 9)), "提交成功");
    QCoreApplication::processEvents();

    // The worker's next click on the row chooses it: it is listed anew.
    desktest::ClickCell(grid, 1, 2);
    EXPECT_EQ(Str(grid.TextMatrix(1, 9)), "提交");
    EXPECT_EQ(Str(grid.TextMatrix(1, 8)), "1");
}

TEST_F(ConsignRequest, cancel_in_the_keep_days_dialog_writes_nothing)
{
    const auto reader = addReader({});
    const auto title = library.AddTitle({});
    library.AddCopy({.title = title, .location = "B01"});
    library.AddRequest({.reader = reader.certId, .title = library.AddTitle({}), .holding = "C01", .pickup = "A01"});
    setSystemParameters({{8, "2"}});
    loadReader(reader.card);
    ASSERT_EQ(desk->spdApplyList->MaxRows(), 1);
    offer(title.callNo, {});
    const std::string before = requests();

    whenAskedForKeepDays([](frmReleKeepDay& shown) { shown.cmdCancel->click(); });
    EXPECT_EQ(desk->SubmitConsignApply(), -1);

    EXPECT_EQ(requests(), before);
    EXPECT_EQ(logRows(), "");
    EXPECT_EQ(desk->spdApplyList->MaxRows(), 1);
    EXPECT_EQ(Str(desk->spdApplyBook->TextMatrix(2, 9)), "提交");
    EXPECT_NE(ui::FindLoadedForm("frmReleKeepDay"), nullptr) << "kept loaded for the next request";

    // The next request asks again and is stored.
    whenAskedForKeepDays([](frmReleKeepDay& shown) {
        EXPECT_EQ(Str(shown.txtKeepDay->text()), "30");
        shown.cmdOK->click();
    });
    EXPECT_EQ(desk->SubmitConsignApply(), 0);
    EXPECT_EQ(rows("SELECT relegate_keep_days, relegate_end_date FROM relegate_lst WHERE call_no = '" + title.callNo + "'"),
              "30|2026-12-31\n");
}

// A program of the library's files an open request of the same reader for
// the same title behind the desk's back, after the desk's checks and before
// its own row goes in (a trigger stands for it here: no other session can
// write between them, the desk holding the reader's row and, on SQLite,
// the file). The library's index of open requests refuses the desk's row;
// the desk says the reader has requested the title, not that a database
// operation failed, and writes nothing. SQLite's own refusal names the
// index's columns, not the index: the catch meets the name the layer finds
// by them.
TEST_F(ConsignRequest, a_request_the_open_request_index_refuses_is_told_the_reader_has_requested_the_title)
{
    offerATitleToAReader();
    const std::string before = requests();

    const QString otherProgramsRow =
        "INSERT INTO relegate_lst (cert_id, call_no, location, relegate_no, relegate_date, relegate_keep_days, "
        "relegate_end_date, relegate_location, wkr_no, relegate_flag, rele_key_no, rele_send_addr) "
        "VALUES (NEW.cert_id, NEW.call_no, NEW.location, 9, NEW.relegate_date, 1, NEW.relegate_end_date, 'C01', "
        "'OTHER', '0', NEW.rele_key_no + 500000000, '')";
    if (testsupport::CurrentBackend() == db::Backend::Postgres) {
        session->Execute("CREATE FUNCTION other_programs_request() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN " +
                         QString(otherProgramsRow).replace(u'\'', QStringLiteral("''")) + "; RETURN NEW; END'");
        session->Execute("CREATE TRIGGER other_program BEFORE INSERT ON relegate_lst FOR EACH ROW "
                         "WHEN (NEW.wkr_no <> 'OTHER') EXECUTE FUNCTION other_programs_request()");
    } else {
        // The layer sends one statement at a time, and a trigger's body is a
        // list of them: the program's own connection to the file makes it.
        {
            QSqlDatabase program = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-program"));
            program.setDatabaseName(db::Dsn::Parse(database.dsn(), QString()).path);
            ASSERT_TRUE(program.open());
            QSqlQuery make(program);
            ASSERT_TRUE(make.exec("CREATE TRIGGER other_program BEFORE INSERT ON relegate_lst WHEN NEW.wkr_no <> 'OTHER' "
                                  "BEGIN " + otherProgramsRow + "; END"))
                << Str(make.lastError().text());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other-program"));
    }

    whenAskedForKeepDays([](frmReleKeepDay& shown) { shown.cmdOK->click(); });
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = "该读者已经委托了该种书"});
    EXPECT_EQ(desk->SubmitConsignApply(), -1);

    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
    EXPECT_EQ(requests(), before) << "nothing written";
    EXPECT_EQ(logRows(), "");
    EXPECT_EQ(Str(desk->spdApplyBook->TextMatrix(2, 9)), "提交");
}

TEST_F(ConsignRequest, a_title_row_that_cannot_be_read_ends_the_request)
{
    offerATitleToAReader();
    const std::string before = requests();
    database.run({"ALTER TABLE call_no_lst RENAME TO call_no_lst_away"});

    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ECM012"});
    EXPECT_EQ(desk->SubmitConsignApply(), -1);
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_TRUE(messages.dialogs().empty()) << "no keep days asked";
    database.run({"ALTER TABLE call_no_lst_away RENAME TO call_no_lst"});
    EXPECT_EQ(requests(), before);
}

// The request's commit goes out and its answer is lost; the worker takes
// the reconnect, and the server of a library without commit marks cannot
// say whether it kept the request. The worker is told so, and the reader's
// requests are listed again: the request the server kept is there.
class ConsignRequestOnPostgres : public ConsignRequest {};

TEST_F(ConsignRequestOnPostgres, a_request_whose_commit_cannot_be_told_is_listed_as_the_server_kept_it)
{
    const auto reader = addReader({});
    const auto title = library.AddTitle({});
    library.AddCopy({.title = title, .location = "B01"});
    setSystemParameters({{8, "2"}});
    loadReader(reader.card);
    ASSERT_EQ(desk->spdApplyList->MaxRows(), 0);
    offer(title.callNo, {});
    whenAskedForKeepDays([](frmReleKeepDay& shown) { shown.cmdOK->click(); });
    desktest::LoseTheNextCommitsAnswerWithoutMarks(database, messages);
    EXPECT_EQ(desk->SubmitConsignApply(), -1);
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(rows("SELECT call_no FROM relegate_lst WHERE cert_id = '" + reader.certId + "'"), Str(title.callNo + "\n"))
        << "the server kept it";
    ASSERT_EQ(desk->spdApplyList->MaxRows(), 1);
    EXPECT_EQ(Str(desk->spdApplyList->TextMatrix(1, 2)), Str(title.callNo));
}

TEST_F(ConsignRequest, a_second_desk_holding_the_reader_gets_the_locked_message)
{
    const auto reader = addReader({});
    const auto title = library.AddTitle({});
    library.AddCopy({.title = title, .location = "B01"});
    LoansAt(*this, reader.certId, 1, "01", "C01");
    setSystemParameters({{8, "2"}});
    loadReader(reader.card);
    offer(title.callNo, {});
    const std::string before = requests();

    auto other = database.connect();
    other->Begin();
    other->Query(ReaderLockSql(reader.certId));
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = testsupport::HeldLockMessage()});
    EXPECT_EQ(desk->SubmitConsignApply(), -1);
    other->Rollback();

    EXPECT_EQ(requests(), before);
    EXPECT_TRUE(messages.dialogs().empty()) << "no keep days asked";
}

// While the worker here answers the keep days, another desk takes a request
// or makes a loan and commits it at once: no lock of this desk stands in its
// way (on SQLite a transaction holds the whole library). When the worker
// confirms, the request is checked again under the title's and the reader's
// locks: what the other desk changed refuses it in the desk's own words, and
// nothing is written; a change that does not concern it lets it through.
TEST_F(ConsignRequest, what_another_desk_does_while_the_keep_days_are_asked_is_checked_when_they_are_confirmed)
{
    using TitleKeys = demo::FixtureBuilder::TitleKeys;
    // The rows the other desk's work needs, and the request's reader and title.
    struct Elsewhere {
        QString certId;
        TitleKeys title;
        QString otherReader;
        TitleKeys otherTitle;
        demo::FixtureBuilder::CopyKeys otherCopy;
    };
    struct Case {
        const char* name;
        std::map<int, QString> parameters;
        // The other desk's work, on its own session, as the desks lock:
        // the title's queue, then the reader. Its rows were added before.
        std::function<void(db::Connection&, demo::FixtureBuilder&, const Elsewhere&)> meanwhile;
        const char* code;  // "" for a text; nothing refused when both are ""
        const char* text;
    };
    const std::map<int, QString> usual = {{8, "2"}};
    const Case cases[] = {
        {"a request of another reader for another title", usual,
         [](db::Connection&, demo::FixtureBuilder& other, const Elsewhere& e) {
             other.AddRequest({.reader = e.otherReader, .title = e.otherTitle, .holding = "B01", .pickup = "A01"});
         },
         "", ""},
        {"the reader's last request, for another title", usual,
         [](db::Connection& elsewhere, demo::FixtureBuilder& other, const Elsewhere& e) {
             RequestAsADesk(elsewhere, other, e.certId, e.otherTitle, "C01");
         },
         "", "该读者已达到最大委托册数：2册"},
        {"the reader's request for the same title", usual,
         [](db::Connection& elsewhere, demo::FixtureBuilder& other, const Elsewhere& e) {
             RequestAsADesk(elsewhere, other, e.certId, e.title, "C01");
         },
         "", "该读者已经委托了该种书"},
        {"another reader's request filling the title's queue", {{8, "-1"}},
         [](db::Connection& elsewhere, demo::FixtureBuilder& other, const Elsewhere& e) {
             elsewhere.Query(RequestQueueLockSql(e.title.callNo));
             other.AddRequest({.reader = e.otherReader, .title = e.title, .holding = "B01", .pickup = "A01"});
         },
         "", "该书已达到最大委托人数：1人"},
        {"the reader's last loan of the type at the location", usual,
         [](db::Connection& elsewhere, demo::FixtureBuilder& other, const Elsewhere& e) {
             elsewhere.Query("SELECT prop_no FROM item WHERE prop_no = '" + e.otherCopy.propNo + "' FOR UPDATE");
             elsewhere.Query(ReaderLockSql(e.certId));
             other.AddLoan({.reader = e.certId, .copy = e.otherCopy});
         },
         "ELT121", "该读者该流通类型的借阅册数已达到限借册数！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reader = addReader({});
        // One request and one loan of type 01 at B01: one more of each is
        // the last the reader may have.
        library.AddRequest({.reader = reader.certId, .title = library.AddTitle({}), .holding = "C01", .pickup = "A01"});
        LoansAt(*this, reader.certId, 1, "01");
        const auto title = library.AddTitle({});
        library.AddCopy({.title = title, .location = "B01"});
        const TitleKeys otherTitle = library.AddTitle({});
        const Elsewhere elsewhere{reader.certId, title, addReader({}).certId, otherTitle,
                                  library.AddCopy({.title = otherTitle, .location = "B01"})};
        setSystemParameters(c.parameters);
        loadReader(reader.card);
        offer(title.callNo, {});
        std::string otherDesk = "not run";
        whenAskedForKeepDays([&](frmReleKeepDay& shown) {
            try {
                // A short wait: a lock of this desk's would be met at once.
                auto other = database.connect(300);
                other->Begin();
                demo::FixtureBuilder otherLibrary(*other, library.Today());
                c.meanwhile(*other, otherLibrary, elsewhere);
                other->Commit();
                otherDesk.clear();
            } catch (const std::exception& error) {
                otherDesk = error.what();
            }
            shown.cmdOK->click();
        });
        const bool refused = *c.code || *c.text;
        if (refused)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = c.code, .text = QString::fromUtf8(c.text)});

        EXPECT_EQ(desk->SubmitConsignApply(), refused ? -1 : 0);

        EXPECT_EQ(otherDesk, "") << "the other desk's work went through at once";
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(rows("SELECT count(*) FROM relegate_lst WHERE cert_id = '" + reader.certId + "' AND call_no = '" +
                       title.callNo + "' AND location = 'B01'"),
                  refused ? "0\n" : "1\n");
        EXPECT_EQ(rows("SELECT count(*) FROM log_detl WHERE log_type = '44001' AND cert_id = '" + reader.certId + "'"),
                  refused ? "0\n" : "1\n");
        EXPECT_EQ(Str(desk->spdApplyBook->TextMatrix(2, 9)), refused ? "提交" : "提交成功");
        LIB_UnloadForm(desk);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
}

// Another desk is taking a request from the same reader: it holds the
// reader's row and has written its request, not yet committed. This desk
// waits for the reader, counts the other desk's request and refuses at the
// reader type's limit, or for the same title, in the desk's words and
// without asking the keep days; the other desk's request stands. (Locks on the reader's requests alone let
// both through: there was no row to lock.)
TEST_F(ConsignRequestOnPostgres, a_request_another_desk_is_taking_from_the_reader_is_waited_for_and_counted)
{
    // 03 may have one open request.
    execute({"INSERT INTO reader_type (redr_type_code, redr_type_name, chk_validity_period, max_lend_qty, "
             "max_debt_amt, max_rele_qty, max_rele_days, code_use_flag) VALUES ('03', '访客', '0', 3, 10, 1, 30, '1')"});
    ASSERT_EQ(LoadBaseCodeTables(), 0);
    const struct {
        const char* name;
        const char* type;
        int open;  // the reader's open requests before
        bool sameTitle;  // the other desk's request is for this title
        const char* text;
    } cases[] = {
        {"limit 1, no request", "03", 0, false, "该读者已达到最大委托册数：1册"},
        {"limit 2, one request", "01", 1, false, "该读者已达到最大委托册数：2册"},
        {"the same title", "01", 0, true, "该读者已经委托了该种书"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reader = addReader({.type = c.type});
        for (int i = 0; i < c.open; ++i)
            library.AddRequest({.reader = reader.certId, .title = library.AddTitle({}), .holding = "C01", .pickup = "A01"});
        const auto title = library.AddTitle({});
        library.AddCopy({.title = title, .location = "B01"});
        const auto another = c.sameTitle ? title : library.AddTitle({});
        setSystemParameters({{8, "2"}});
        loadReader(reader.card);
        offer(title.callNo, {});

        desktest::OtherWorkstation other(
            database,
            [&](db::Connection& elsewhere) {
                demo::FixtureBuilder otherLibrary(elsewhere, library.Today());
                RequestAsADesk(elsewhere, otherLibrary, reader.certId, another, "B01");
            },
            [](db::Connection&) {});
        other.start();
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "", .text = QString::fromUtf8(c.text)});

        EXPECT_EQ(desk->SubmitConsignApply(), -1);

        EXPECT_EQ(other.finish(), "");
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_TRUE(messages.dialogs().empty() || messages.dialogs().back().objectName != "frmReleKeepDay")
            << "refused before the keep days are asked";
        EXPECT_EQ(rows("SELECT call_no FROM relegate_lst WHERE cert_id = '" + reader.certId + "' AND location = 'B01'"),
                  Str(another.callNo + "\n"))
            << "the other desk's request alone";
        EXPECT_EQ(Str(messages.problems().join(u'\n')), "");
        LIB_UnloadForm(desk);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Another desk (an allocation of a copy of the title) holds the title's
// queue and then wants the reader, while this desk takes the reader's
// request for that title. The desks lock the title before the reader on
// every path, so this one waits for the title without holding the reader,
// and both finish: no deadlock, which the server would end by failing one.
TEST_F(ConsignRequestOnPostgres, a_desk_holding_the_title_and_then_taking_the_reader_and_a_request_for_both_both_finish)
{
    // Lock waits longer than the server's deadlock check.
    database.connectClient(10000);
    const auto [reader, title] = offerATitleToAReader();

    desktest::OtherWorkstation other(
        database, [&](db::Connection& elsewhere) { elsewhere.Query(RequestQueueLockSql(title.callNo)); },
        [&](db::Connection& elsewhere) { elsewhere.Query(ReaderLockSql(reader.certId)); });
    // The keep days are asked with nothing locked; the other desk holds the
    // title by then.
    whenAskedForKeepDays([&](frmReleKeepDay& shown) {
        other.start();
        shown.cmdOK->click();
    });

    EXPECT_EQ(desk->SubmitConsignApply(), 0);

    EXPECT_EQ(other.finish(), "");
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(rows("SELECT call_no FROM relegate_lst WHERE cert_id = '" + reader.certId + "'"), Str(title.callNo + "\n"));
}

}  // namespace
