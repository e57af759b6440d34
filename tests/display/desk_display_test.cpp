// The modal windows the desks and the managers open, on a real X server,
// reached from the logged-in main window as a worker reaches them: each is on
// the screen with its caption and leaves its modal loop by its own close
// path. The rows they need are looked up in the demo library; the one row it
// lacks, a request for a copy held at this desk, is added.

#include "consign/allocation/frmApplyManage.h"
#include "consign/allocation/frmEmail.h"
#include "consign/allocation/frmFind.h"
#include "consign/allocation/frmFindManage.h"
#include "consign/allocation/frmKeepDayEdit.h"
#include "consign/allocation/frmReturnManage.h"
#include "consign/desk/frmAttachment.h"
#include "consign/desk/frmConsign.h"
#include "consign/desk/frmFindList.h"
#include "consign/desk/frmRedrRule.h"
#include "consign/desk/frmReleKeepDay.h"
#include "consign/desk/titlesearch.h"
#include "core/appinfo.h"
#include "core/progresswindow.h"
#include "db/fixturebuilder.h"
#include "fines/finerecords.h"
#include "fines/finewindows.h"
#include "fines/frmLendFine.h"
#include "fines/frmPrtABF.h"
#include "platform/db/connection.h"
#include "platform/runtime/settings.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "shell/currentreader.h"
#include "shell/frmMain.h"
#include "shell/mainsettings.h"
#include "tests/display/demodesktop.h"
#include "tests/support/columnroom.h"
#include "tests/support/str.h"
#include "tests/support/xdisplay.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace {

using displaytest::ExpectOnScreen;
using displaytest::ProgressOnScreen;
using displaytest::WaitGone;

using testsupport::Str;

// Clicks a cell of a spreadsheet as the worker's mouse does.
void ClickCell(ui::Grid& grid, int row, int col)
{
    // The spreadsheet's row 0 and column 0 are its headers.
    const QModelIndex index = grid.model()->index(row - 1, col - 1);
    grid.scrollTo(index);
    const QRect place = grid.visualRect(index);
    ASSERT_TRUE(place.isValid()) << "no cell " << row << "," << col;
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, place.center());
}

// While it lives, a search reads one title per batch: a search of a few
// titles is then long enough to show its progress.
class SingleTitleBatches {
public:
    SingleTitleBatches() : m_was(consign::TitleBatchSize()) { consign::SetTitleBatchSize(1); }
    ~SingleTitleBatches() { consign::SetTitleBatchSize(m_was); }
    SingleTitleBatches(const SingleTitleBatches&) = delete;
    SingleTitleBatches& operator=(const SingleTitleBatches&) = delete;

private:
    int m_was;
};

// The reader has no consigned copy allocated or waiting: the loading shows
// no arrival list.
const QString kNoArrivalWaiting = QStringLiteral(
    "AND NOT EXISTS (SELECT 1 FROM relegate_arri_lst WHERE relegate_arri_lst.cert_id = reader.cert_id "
    "AND relegate_arri_lst.relegate_end_flag < '3') ");

// Where each dialog puts the focus as it opens.
std::string firstBoxOf(const char* dialog)
{
    static const std::map<std::string, std::string> firstBoxes = {
        {"frmRedrDetail", "frmRedrDetail"},   {"frmRedrAuth", "frmRedrAuth"},
        {"frmRedrRule", "lstBookType"},       {"frmFindList", "spdFindList"},
        {"frmReleKeepDay", "txtKeepDay"},     {"frmAttachment", "txtAttachment"},
        {"frmApplyEdit", "txtNewKeepDay"},    {"frmFindEdit", "txtNewKeepDay"},
        {"frmEmail", "dtpBeginDate"},         {"frmLendFine", "txtBillNo"},
    };
    const auto found = firstBoxes.find(dialog);
    return found == firstBoxes.end() ? std::string("(no first box listed)") : found->second;
}

class DeskDialogsOnScreen : public displaytest::DemoDesktop {
protected:
    void TearDown() override
    {
        m_demo.reset();
        DemoDesktop::TearDown();
    }

    // The first value the demo library gives for the statement, where
    // ":today" stands for its today and ":desk" for this workstation's desk.
    QString demoValue(QString sql)
    {
        if (!m_demo) {
            db::ConnectOptions options;
            options.dsn = db::Dsn::Parse(QStringLiteral("sqlite:demo.db"), clientFolder());
            m_demo = db::Connection::Open(options);
        }
        const QString desk = QStringLiteral("(SELECT location FROM loca_comp_lst WHERE comp_name = '%1')")
                                 .arg(qEnvironmentVariable("VORLEX_COMPUTER_NAME"));
        sql.replace(QStringLiteral(":today"), QStringLiteral("'%1'").arg(today().toString(Qt::ISODate)));
        sql.replace(QStringLiteral(":desk"), desk);
        const db::Rowset found = m_demo->Query(sql);
        if (found.rowCount < 1) {
            ADD_FAILURE() << "the demo library has no row for: " << Str(sql);
            return {};
        }
        return found.value(0, 0).toText();
    }

    // A card the reader loading takes without a word: a registered reader
    // of a type that may ask for consignments, the card valid today, no
    // violation, no debt, no reservation; `more` narrows it further.
    QString readerCard(const QString& more)
    {
        return demoValue(QStringLiteral(
            "SELECT reader_cert.redr_cert_id FROM reader, reader_cert, reader_type "
            "WHERE reader_cert.cert_id = reader.cert_id AND reader_type.redr_type_code = reader.redr_type_code "
            "AND reader.redr_flag = '1' AND reader_cert.cert_flag = '1' "
            "AND reader_cert.bgn_date <= :today AND reader_cert.end_date >= :today "
            "AND reader.volt_flag = '0' AND reader.debt_flag = 0 AND reader_type.max_rele_qty > 0 "
            "AND NOT EXISTS (SELECT 1 FROM preg_lst WHERE preg_lst.cert_id = reader.cert_id) "
            "AND NOT EXISTS (SELECT 1 FROM preg_arri_lst WHERE preg_arri_lst.cert_id = reader.cert_id) ") +
                         more + QStringLiteral(" ORDER BY reader.cert_id"));
    }

    // Nothing lent, asked for or waiting: every request and loan is open to
    // the reader.
    QString plainReaderCard()
    {
        return readerCard(QStringLiteral(
            "AND NOT EXISTS (SELECT 1 FROM lend_lst WHERE lend_lst.cert_id = reader.cert_id) "
            "AND NOT EXISTS (SELECT 1 FROM relegate_lst WHERE relegate_lst.cert_id = reader.cert_id "
            "AND relegate_lst.relegate_flag = '0') ") +
                          kNoArrivalWaiting);
    }

    // The desk the menu command opens, in front.
    // A title of its own call number, on the shelf at a desk of another
    // campus, with nobody waiting for it yet: its location row offers 提交.
    QString requestableCallNo()
    {
        return demoValue(QStringLiteral(
            "SELECT call_no_lst.call_no FROM call_no_lst, item, location_lst "
            "WHERE item.call_no = call_no_lst.call_no AND location_lst.location = item.location "
            "AND item.book_stat_code = '41' AND item.book_lend_flag = '0' AND call_no_lst.lend_grd = '1' "
            "AND location_lst.location_property <> (SELECT location_property FROM location_lst WHERE location = :desk) "
            "AND NOT EXISTS (SELECT 1 FROM relegate_lst WHERE relegate_lst.call_no = call_no_lst.call_no "
            "AND relegate_lst.relegate_flag = '0') "
            "AND NOT EXISTS (SELECT 1 FROM call_no_lst other WHERE other.call_no <> call_no_lst.call_no "
            "AND (other.call_no LIKE call_no_lst.call_no || '%' OR other.marc_rec_no = call_no_lst.marc_rec_no)) "
            // The first in call-number order: the whole list would try every
            // title against every other.
            "ORDER BY call_no_lst.call_no LIMIT 1"));
    }

    frmConsign* openDesk(const char* command)
    {
        Click(QStringLiteral("menu"), QString::fromLatin1(command));
        return qobject_cast<frmConsign*>(WaitForForm(QStringLiteral("frmConsign")));
    }

    // The request desk with a plain reader at it and a requestable title's
    // locations listed.
    struct ListedTitle {
        frmConsign* desk = nullptr;
        QString card;
        QString callNo;
        int submit = 0;  // the first location row that offers 提交, 0 for none
    };
    ListedTitle listRequestableTitle()
    {
        ListedTitle listed;
        listed.card = plainReaderCard();
        listed.callNo = requestableCallNo();
        listed.desk = openDesk("mnuConsignApply");
        if (!listed.desk)
            return listed;
        frmConsign& desk = *listed.desk;
        scanReader(desk, listed.card);
        EXPECT_TRUE(desk.fraBack[2]->isEnabled()) << "the reader was not loaded";
        EXPECT_EQ(desk.cmbQuery->currentIndex(), 0) << "the search is by call number";
        scan(*desk.txtApplyBook, listed.callNo);
        ui::Grid& titles = *desk.spdApplyBook;
        for (int row = 1; row <= titles.MaxRows() && listed.submit == 0; ++row) {
            if (titles.CellType(row, consign::kApplySubmit) == ui::GridCellType::Button)
                listed.submit = row;
        }
        return listed;
    }

    // A card of a reader with unpaid fines whose debt the type still allows
    // and whose loading asks nothing else (no arrival, no overdue loan,
    // under the quota); `fines` says which fines, `order` which reader first.
    QString fineReaderCard(const QString& fines, const char* order)
    {
        return demoValue(QStringLiteral(
            "SELECT reader_cert.redr_cert_id FROM reader, reader_cert, reader_type "
            "WHERE reader_cert.cert_id = reader.cert_id AND reader_type.redr_type_code = reader.redr_type_code "
            "AND reader.redr_flag = '1' AND reader_cert.cert_flag = '1' "
            "AND reader_cert.bgn_date <= :today AND reader_cert.end_date >= :today AND reader.volt_flag = '0' "
            "AND reader.debt_flag >= 0.1 AND reader.debt_flag < reader_type.max_debt_amt ") +
                         fines +
                         QStringLiteral(
                             "AND NOT EXISTS (SELECT 1 FROM preg_arri_lst WHERE preg_arri_lst.cert_id = reader.cert_id) "
                             "AND NOT EXISTS (SELECT 1 FROM lend_lst, item WHERE lend_lst.cert_id = reader.cert_id "
                             "AND item.prop_no = lend_lst.prop_no AND (substr(lend_lst.norm_ret_date, 1, 10) < :today "
                             "OR item.book_stat_code <> '41')) "
                             "AND (SELECT count(*) FROM lend_lst WHERE lend_lst.cert_id = reader.cert_id) < "
                             "reader_type.max_lend_qty ") +
                         kNoArrivalWaiting + QStringLiteral(" ORDER BY reader.cert_id") + QString::fromLatin1(order));
    }

    // The consignment desk opened and switched to lending, by its menu
    // command where the bar has one, else by F2.
    frmConsign* openLendingDesk()
    {
        frmConsign* desk = openDesk("mnuConsignApply");
        if (!desk)
            return nullptr;
        if (main().cmdBar->HasItem(QStringLiteral("mnuConsignLend")))
            Click(QStringLiteral("menu"), QStringLiteral("mnuConsignLend"));
        else
            QTest::keyClick(&main(), Qt::Key_F2);
        return desk;
    }

    // The card scanned into the reader box: its characters and the Enter.
    static void scanReader(frmConsign& desk, const QString& card)
    {
        QTest::keyClicks(desk.txtReader, card);
        QTest::keyClick(desk.txtReader, Qt::Key_Return);
    }

    static void scan(QLineEdit& box, const QString& text)
    {
        QTest::keyClicks(&box, text);
        QTest::keyClick(&box, Qt::Key_Return);
    }

    // The modal window `open` brings up: on the screen under its caption,
    // then closed by `close` as the worker closes it, which must end its
    // modal loop and take it off the screen.
    void expectModal(const char* objectName, const char* caption, const std::function<void(QDialog&)>& close,
                     const std::function<void()>& open)
    {
        SCOPED_TRACE(objectName);
        const std::size_t before = messages.dialogs().size();
        QPointer<QWidget> shown;
        messages.queueModal(
            [&](QDialog& dialog) {
                shown = &dialog;
                ExpectOnScreen(dialog, QString::fromUtf8(caption));
                // The worker's first keys go to the first box (to the window
                // itself where it has none).
                const QWidget* focus = displaytest::ActivateAsWorker(dialog);
                EXPECT_EQ(focus ? Str(focus->objectName()) : std::string("nothing"), firstBoxOf(objectName));
                close(dialog);
            },
            QString::fromLatin1(objectName));
        open();
        ASSERT_EQ(messages.dialogs().size(), before + 1) << "the window did not come";
        EXPECT_FALSE(messages.dialogs().back().closedByAnswerer) << "its close path left it in its loop";
        EXPECT_TRUE(WaitGone(shown)) << "it stayed on the screen";
    }

private:
    std::shared_ptr<db::Connection> m_demo;
};

// A command of the desk's bar for the reader at the desk.
struct ReaderDialog {
    const char* item;
    const char* window;
    const char* caption;
    std::function<void(QDialog&)> close;
};

TEST_F(DeskDialogsOnScreen, the_reader_dialogs_of_the_desk_bar_are_on_the_screen_and_close_by_their_close_path)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    const QString card = plainReaderCard();
    frmConsign* opened = openDesk("mnuConsignApply");
    ASSERT_NE(opened, nullptr);
    frmConsign& desk = *opened;
    scanReader(desk, card);
    ASSERT_TRUE(desk.fraBack[2]->isEnabled()) << "the reader was not loaded";

    const ReaderDialog dialogs[] = {
        {"Detail", "frmRedrDetail", "读者详细信息", [](QDialog& d) { d.close(); }},
        {"Auth", "frmRedrAuth", "读者基本权限", [](QDialog& d) { d.close(); }},
        {"Rule", "frmRedrRule", "读者借阅规则", [](QDialog& d) { static_cast<frmRedrRule&>(d).cmdExit->click(); }},
    };
    for (const ReaderDialog& d : dialogs) {
        expectModal(d.window, d.caption, d.close,
                    [&] { desk.tbConsign->Item(QString::fromLatin1(d.item)).Click(); });
    }
}

TEST_F(DeskDialogsOnScreen, a_reader_with_an_arrival_waiting_gets_its_list_on_the_screen_and_enter_closes_it)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    // Waiting at this desk and still kept; nothing the loading refuses
    // after the list (an overdue loan, a loan out of circulation, the quota).
    const QString card = readerCard(QStringLiteral(
        "AND EXISTS (SELECT 1 FROM relegate_arri_lst WHERE relegate_arri_lst.cert_id = reader.cert_id "
        "AND relegate_arri_lst.relegate_end_flag < '3' AND relegate_arri_lst.relegate_keep_end_date >= :today "
        "AND relegate_arri_lst.relegate_location = :desk) "
        "AND NOT EXISTS (SELECT 1 FROM lend_lst, item WHERE lend_lst.cert_id = reader.cert_id "
        "AND item.prop_no = lend_lst.prop_no AND (substr(lend_lst.norm_ret_date, 1, 10) < :today "
        "OR item.book_stat_code <> '41')) "
        "AND (SELECT count(*) FROM lend_lst WHERE lend_lst.cert_id = reader.cert_id) < reader_type.max_lend_qty"));
    frmConsign* opened = openDesk("mnuConsignApply");
    ASSERT_NE(opened, nullptr);
    frmConsign& desk = *opened;

    int rows = 0;
    expectModal(
        "frmFindList", "委托到书列表",
        [&](QDialog& d) {
            rows = static_cast<frmFindList&>(d).spdFindList->MaxRows();
            // The list comes up with the focus in its grid, and the worker
            // closes it with Enter, which presses 确定 there too.
            auto& list = static_cast<frmFindList&>(d);
            QWidget* focus = displaytest::ActivateAsWorker(d);
            EXPECT_TRUE(focus && (focus == list.spdFindList || list.spdFindList->isAncestorOf(focus)))
                << "the focus is not in the list";
            QTest::keyClick(focus ? focus : &d, Qt::Key_Return);
        },
        [&] { scanReader(desk, card); });
    EXPECT_GE(rows, 1);
    EXPECT_TRUE(desk.fraBack[2]->isEnabled()) << "the loading went on after the list";
}

// The README's first walk on the demo as scripts/run builds it: the card
// brings up the copy waiting for its reader; that copy and one from the shelf
// are lent to him at 借书, and the one he has out is taken back at 还书.
TEST_F(DeskDialogsOnScreen, the_first_walk_of_the_readme_lends_and_takes_back_its_named_copies)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    frmConsign* opened = openLendingDesk();
    ASSERT_NE(opened, nullptr);
    frmConsign& desk = *opened;
    ASSERT_EQ(desk.m_intDeskMode, frmConsign::ModeLend);

    QStringList listed;
    expectModal(
        "frmFindList", "委托到书列表",
        [&](QDialog& d) {
            const ui::Grid& grid = *static_cast<frmFindList&>(d).spdFindList;
            for (int row = 1; row <= grid.MaxRows(); ++row)
                listed.append(grid.TextMatrix(row, 2));
            QWidget* focus = displaytest::ActivateAsWorker(d);
            QTest::keyClick(focus ? focus : &d, Qt::Key_Return);
        },
        [&] { scanReader(desk, QStringLiteral("D000000010")); });
    EXPECT_EQ(listed, QStringList{demoValue(QStringLiteral("SELECT prop_no FROM item WHERE bar_code = 'C000000001'"))});
    ASSERT_TRUE(desk.fraBack[3]->isEnabled()) << "the reader was not loaded";

    ui::Grid& loans = *desk.spdLendBook;
    const auto lineOf = [&loans](const char* barcode) {
        for (int row = 1; row <= loans.MaxRows(); ++row) {
            if (loans.TextMatrix(row, 1) == QLatin1String(barcode))
                return row;
        }
        return 0;
    };
    ASSERT_GT(lineOf("C000000001"), 0) << "the hold loan is not among his loans";
    EXPECT_NE(Str(loans.TextMatrix(lineOf("C000000001"), 7)), "借出");
    scan(*desk.txtLendBook, QStringLiteral("C000000001"));
    EXPECT_EQ(Str(loans.TextMatrix(lineOf("C000000001"), 7)), "借出");
    const int before = loans.MaxRows();
    scan(*desk.txtLendBook, QStringLiteral("C000000002"));
    EXPECT_EQ(loans.MaxRows(), before + 1);
    EXPECT_GT(lineOf("C000000002"), 0);
    EXPECT_EQ(Str(demoValue(QStringLiteral(
                  "SELECT a.relegate_end_flag FROM relegate_arri_lst a, item i WHERE i.bar_code = 'C000000001' "
                  "AND a.prop_no = i.prop_no AND a.cert_id = '2023000001' AND a.relegate_end_flag < '5'"))),
              "3");
    const QString lentToHim = QStringLiteral(
        "SELECT count(*) FROM lend_lst l, item i WHERE l.prop_no = i.prop_no AND l.cert_id = '2023000001' "
        "AND i.book_lend_flag = '1' AND i.bar_code = '%1'");
    for (const char* barcode : {"C000000001", "C000000002", "C000000003"})
        EXPECT_EQ(Str(demoValue(lentToHim.arg(QLatin1String(barcode)))), "1") << barcode;

    Click(QStringLiteral("menu"), QStringLiteral("mnuConsignReturn"));
    ASSERT_EQ(desk.m_intDeskMode, frmConsign::ModeReturn);
    // A valuable copy: the worker is asked to check it is whole.
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = QStringLiteral("ILT105")});
    scan(*desk.txtReturnBook, QStringLiteral("C000000003"));
    EXPECT_EQ(Str(desk.spdReturnBook->TextMatrix(1, 1)), "C000000003");
    EXPECT_EQ(Str(demoValue(lentToHim.arg(QStringLiteral("C000000003")))), "0");
    EXPECT_EQ(Str(demoValue(QStringLiteral("SELECT book_lend_flag FROM item WHERE bar_code = 'C000000003'"))), "0");
}

// The README's debtor of the first walk, D000000020, who owes 1.20.
class FirstWalkDebtorOnScreen : public DeskDialogsOnScreen {
protected:
    // The lending desk with the fine switch as given, once his card is
    // scanned there by `scanning`; it shows his debt among his details.
    void expectDebtShownAfter(qint16 fineLend, const std::function<void(frmConsign&)>& scanning)
    {
        ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
        frmConsign* desk = openLendingDesk();
        ASSERT_NE(desk, nullptr);
        ASSERT_EQ(desk->m_intDeskMode, frmConsign::ModeLend);
        gintFineLend = fineLend;
        scanning(*desk);
        gintFineLend = 0;
        EXPECT_TRUE(desk->fraBack[3]->isEnabled()) << "the desk did not go on with the reader";
        EXPECT_EQ(Str(desk->txtDetail[8]->text()), "1.20");
    }
    static inline const QString kCard = QStringLiteral("D000000020");
};

TEST_F(FirstWalkDebtorOnScreen, with_the_fine_switch_off_his_card_shows_his_debt_and_no_window)
{
    expectDebtShownAfter(0, [&](frmConsign& desk) {
        const std::size_t before = messages.dialogs().size();
        scanReader(desk, kCard);
        EXPECT_EQ(messages.dialogs().size(), before) << "a window came with the switch off";
    });
}

TEST_F(FirstWalkDebtorOnScreen, with_the_fine_switch_on_his_card_brings_up_the_fine_dialog_with_his_one_fine)
{
    const QString certId = demoValue(QStringLiteral("SELECT cert_id FROM reader_cert WHERE redr_cert_id = '%1'").arg(kCard));
    const QString name = demoValue(QStringLiteral("SELECT name FROM reader WHERE cert_id = '%1'").arg(certId));
    int rows = 0;
    expectDebtShownAfter(1, [&](frmConsign& desk) {
        expectModal(
            "frmLendFine", qPrintable(QStringLiteral("超期罚款(") + name + QStringLiteral("：") + certId + u')'),
            [&](QDialog& d) {
                auto& fine = static_cast<frmLendFine&>(d);
                rows = fine.spdFine->MaxRows();
                QTest::keyClick(fine.txtBillNo, Qt::Key_Escape);
            },
            [&] { scanReader(desk, kCard); });
    });
    EXPECT_EQ(rows, 1);
}

TEST_F(DeskDialogsOnScreen, the_keep_days_of_a_request_are_asked_on_the_screen_and_cancel_takes_nothing)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    const ListedTitle listed = listRequestableTitle();
    ASSERT_NE(listed.desk, nullptr);
    ASSERT_GT(listed.submit, 0) << "no location of " << Str(listed.callNo) << " takes a request";
    const QString& card = listed.card;
    const int submit = listed.submit;
    ui::Grid& titles = *listed.desk->spdApplyBook;

    expectModal(
        "frmReleKeepDay", "委托保留天数", [](QDialog& d) { static_cast<frmReleKeepDay&>(d).cmdCancel->click(); },
        [&] { ClickCell(titles, submit, consign::kApplySubmit); });
    EXPECT_EQ(Str(demoValue(QStringLiteral("SELECT count(*) FROM relegate_lst, reader_cert WHERE relegate_lst.cert_id = "
                                           "reader_cert.cert_id AND reader_cert.redr_cert_id = '%1'")
                                .arg(card))),
              "0")
        << "取消 took a request";
}

TEST_F(DeskDialogsOnScreen, the_title_lists_submit_button_is_in_view_without_scrolling)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    const ListedTitle listed = listRequestableTitle();
    ASSERT_NE(listed.desk, nullptr);
    ASSERT_GT(listed.submit, 0) << "no location of " << Str(listed.callNo) << " takes a request";
    const int submit = listed.submit;
    ui::Grid& titles = *listed.desk->spdApplyBook;
    displaytest::Shot(main(), QStringLiteral("委托申请 title list"));

    // The list as it comes, unscrolled: the button's whole column lies
    // inside it, and the list inside the screen.
    EXPECT_EQ(titles.horizontalScrollBar()->value(), 0);
    const QRect button = titles.visualRect(titles.model()->index(submit - 1, consign::kApplySubmit - 1));
    EXPECT_TRUE(titles.viewport()->rect().contains(button))
        << "the 提交申请 column lies at " << button.left() << " to " << button.right() << " of a list "
        << titles.viewport()->width() << " wide";
    const QRect shown(titles.viewport()->mapToGlobal(button.topLeft()), button.size());
    EXPECT_TRUE(testsupport::ScreenRect().contains(shown));
    // Every column the worker reads stands before it, none hidden behind it.
    for (int col = 1; col < consign::kApplySubmit; ++col)
        EXPECT_LT(titles.columnViewportPosition(col - 1), button.left()) << Str(titles.TextMatrix(0, col));
}

// Where the attachment question is asked: what brings the copy up there,
// and what shows the copy went its way afterwards.
struct AttachmentAsked {
    const char* where;
    std::function<void(const QString& barcode)> scanCopy;
    std::function<bool()> done;
};

TEST_F(DeskDialogsOnScreen, the_attachment_question_is_on_the_screen_at_a_loan_and_at_an_allocation)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    const QString card = plainReaderCard();
    // A copy with an attachment on the shelf, below the price that is
    // announced; `more` says where it stands.
    const auto copyWithAttachment = [&](const QString& more) {
        return demoValue(QStringLiteral(
            "SELECT item.bar_code FROM item, call_no_lst, location_lst "
            "WHERE item.call_no = call_no_lst.call_no AND location_lst.location = item.location "
            "AND length(trim(item.attachment)) > 0 AND item.book_stat_code = '41' AND item.book_lend_flag = '0' "
            "AND call_no_lst.lend_grd = '1' "
            "AND CAST(item.price AS NUMERIC) < (SELECT CAST(sys_para_value AS NUMERIC) FROM sys_comm_para "
            "WHERE sys_para_code = '6') ") + more + QStringLiteral(" ORDER BY item.prop_no"));
    };
    // One its location lets this desk lend.
    const QString lent = copyWithAttachment(
        QStringLiteral("AND ',' || location_lst.lend_location || ',' LIKE '%,' || :desk || ',%'"));
    // One of another title held at this desk, where the reader asks for it to
    // be sent to another desk: the demo library has no such request, so it
    // is added.
    const QString allocated = copyWithAttachment(
        QStringLiteral("AND item.location = :desk AND item.call_no <> (SELECT call_no FROM item WHERE bar_code = '%1')")
            .arg(lent));
    const QString certId = demoValue(QStringLiteral("SELECT cert_id FROM reader_cert WHERE redr_cert_id = '%1'").arg(card));
    const QString desk = demoValue(QStringLiteral("SELECT DISTINCT location FROM loca_comp_lst WHERE location = :desk"));
    const QString otherDesk =
        demoValue(QStringLiteral("SELECT location FROM loca_comp_lst WHERE location <> :desk ORDER BY location"));
    library().AddRequest(
        {.reader = certId,
         .title = {demoValue(QStringLiteral("SELECT marc_rec_no FROM item WHERE bar_code = '%1'").arg(allocated)),
                   demoValue(QStringLiteral("SELECT call_no FROM item WHERE bar_code = '%1'").arg(allocated))},
         .holding = desk,
         .pickup = otherDesk});

    frmConsign* lending = nullptr;
    frmFind* finding = nullptr;
    int before = 0;
    const AttachmentAsked places[] = {
        {"a loan at the lending desk",
         [&](const QString& barcode) {
             // Lending is on the menu bar where the edition has it, else on its key.
             if (main().cmdBar->HasItem(QStringLiteral("mnuConsignLend")))
                 Click(QStringLiteral("menu"), QStringLiteral("mnuConsignLend"));
             else
                 QTest::keyClick(&main(), Qt::Key_F2);
             lending = qobject_cast<frmConsign*>(WaitForForm(QStringLiteral("frmConsign")));
             ASSERT_NE(lending, nullptr);
             ASSERT_EQ(lending->m_intDeskMode, frmConsign::ModeLend);
             scanReader(*lending, card);
             ASSERT_TRUE(lending->fraBack[3]->isEnabled()) << "the reader was not loaded";
             before = lending->spdLendBook->MaxRows();
             scan(*lending->txtLendBook, barcode);
         },
         [&] { return lending && lending->spdLendBook->MaxRows() == before + 1; }},
        {"an allocation at 书刊划到",
         [&](const QString& barcode) {
             Click(QStringLiteral("menu"), QStringLiteral("mnuConsignFind"));
             finding = qobject_cast<frmFind*>(WaitForForm(QStringLiteral("frmFind")));
             ASSERT_NE(finding, nullptr);
             before = finding->spdFind->MaxRows();
             scan(*finding->txtFindBook, barcode);
         },
         [&] { return finding && finding->spdFind->MaxRows() == before + 1; }},
    };
    const QString copies[] = {lent, allocated};
    for (std::size_t i = 0; i < std::size(places); ++i) {
        SCOPED_TRACE(places[i].where);
        expectModal(
            "frmAttachment", "附件判断", [](QDialog& d) { d.close(); }, [&] { places[i].scanCopy(copies[i]); });
        EXPECT_TRUE(places[i].done()) << "the copy did not go its way after the question";
    }
}

// A manager of the main window's menu and the keep-days editor its 修改 opens.
struct ManagerEditor {
    const char* command;
    const char* window;
    // The location whose rows it lists.
    const char* location;
    const char* editor;
};

TEST_F(DeskDialogsOnScreen, the_keep_days_editors_of_the_managers_are_on_the_screen_and_cancel_closes_them)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    const ManagerEditor managers[] = {
        {"mnuConsignApplyManage", "frmApplyManage",
         "SELECT location_lst.location_name FROM relegate_lst, location_lst "
         "WHERE location_lst.location = relegate_lst.location AND relegate_lst.relegate_flag = '0' "
         "ORDER BY relegate_lst.location",
         "frmApplyEdit"},
        {"mnuConsignFindManage", "frmFindManage",
         "SELECT location_lst.location_name FROM relegate_arri_lst, item, location_lst "
         "WHERE item.prop_no = relegate_arri_lst.prop_no AND location_lst.location = item.location "
         "AND relegate_arri_lst.relegate_end_flag < '3' ORDER BY item.location",
         "frmFindEdit"},
    };
    for (const ManagerEditor& m : managers) {
        SCOPED_TRACE(m.window);
        const QString location = demoValue(QString::fromLatin1(m.location));
        Click(QStringLiteral("menu"), QString::fromLatin1(m.command));
        QWidget* window = WaitForForm(QString::fromLatin1(m.window));
        ASSERT_NE(window, nullptr);
        auto* queues = qobject_cast<frmApplyManage*>(window);
        auto* arrivals = qobject_cast<frmFindManage*>(window);
        QComboBox& locations = queues ? *queues->cmbLocation : *arrivals->cmbLocation;
        ui::Grid& rows = queues ? *queues->spdBook : *arrivals->spdBook;
        ui::CommandBar& bar = queues ? *queues->tbFindManage : *arrivals->tbFindManage;

        const int index = locations.findText(location);
        ASSERT_GE(index, 0) << Str(location) << " is not offered";
        locations.setCurrentIndex(index);
        ASSERT_GT(rows.MaxRows(), 0) << "nothing listed at " << Str(location);
        ClickCell(rows, 1, 1);
        if (queues) {
            // The title's queue; 修改 is for the request chosen in it.
            ASSERT_GT(queues->spdReader->MaxRows(), 0);
            ClickCell(*queues->spdReader, 1, 1);
        }
        expectModal(
            m.editor, "修改",
            [&](QDialog& d) {
                // Both editors bear one caption: a picture of each for the person who looks.
                displaytest::SaveShot(d, QStringLiteral("修改 %1").arg(QString::fromLatin1(m.editor)));
                static_cast<KeepDayEditor&>(d).cmdCancel->click();
            },
            [&] { bar.Item(QStringLiteral("Modify")).Click(); });

        const QPointer<QWidget> guard(window);
        window->parentWidget()->close();
        testsupport::DeleteLaterNow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !guard; }, testsupport::kScreenWait)) << "the manager did not unload";
    }
}

TEST_F(DeskDialogsOnScreen, the_arrival_notice_mailing_is_on_the_screen_once_a_mail_server_is_set)
{
    // The worker's own e-mail options, read at the login.
    rt::SaveSetting(App::Title(), QStringLiteral("EmailOption"), QStringLiteral("ZI4_strSmtpAddress"),
                    QStringLiteral("127.0.0.1"));
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    const QString location = demoValue(QStringLiteral(
        "SELECT location_lst.location_name FROM relegate_arri_lst, item, location_lst "
        "WHERE item.prop_no = relegate_arri_lst.prop_no AND location_lst.location = item.location "
        "AND relegate_arri_lst.relegate_end_flag < '3' ORDER BY item.location"));
    Click(QStringLiteral("menu"), QStringLiteral("mnuConsignFindManage"));
    auto* manager = qobject_cast<frmFindManage*>(WaitForForm(QStringLiteral("frmFindManage")));
    ASSERT_NE(manager, nullptr);
    const int index = manager->cmbLocation->findText(location);
    ASSERT_GE(index, 0) << Str(location) << " is not offered";
    manager->cmbLocation->setCurrentIndex(index);
    ASSERT_GT(manager->spdBook->MaxRows(), 0);

    expectModal(
        "frmEmail", "委托到书通知邮件", [](QDialog& d) { static_cast<frmEmail&>(d).cmdCancel->click(); },
        [&] { manager->tbFindManage->Item(QStringLiteral("Email")).Click(); });
}

TEST_F(DeskDialogsOnScreen, a_long_title_search_shows_its_progress_on_the_screen_until_its_cancel)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    const QString card = plainReaderCard();
    // The call-number class with the fewest titles: more than four batches
    // of one title each make the search long.
    const QString prefix = demoValue(QStringLiteral(
        "SELECT substr(call_no, 1, instr(call_no, '/')) FROM call_no_lst WHERE instr(call_no, '/') > 0 "
        "GROUP BY substr(call_no, 1, instr(call_no, '/')) HAVING count(*) > 4 ORDER BY count(*), 1"));
    const SingleTitleBatches longSearch;

    frmConsign* opened = openDesk("mnuConsignApply");
    ASSERT_NE(opened, nullptr);
    frmConsign& desk = *opened;
    scanReader(desk, card);
    ASSERT_TRUE(desk.fraBack[2]->isEnabled()) << "the reader was not loaded";

    QPointer<QWidget> progress;
    {
        const ProgressOnScreen watch(QStringLiteral("查询书刊"),
                                     [](QWidget& window) { static_cast<frmShowRate&>(window).cmdCancel->click(); });
        scan(*desk.txtApplyBook, prefix);
        progress = watch.shown;
    }

    ASSERT_TRUE(progress) << "no progress window for " << Str(prefix);
    EXPECT_TRUE(WaitGone(progress)) << "the progress window stayed on the screen";
    // Title rows carry their call number; the location rows under them none.
    int titles = 0;
    for (int row = 1; row <= desk.spdApplyBook->MaxRows(); ++row)
        titles += desk.spdApplyBook->TextMatrix(row, consign::kApplyCallNo).isEmpty() ? 0 : 1;
    const int hits = demoValue(QStringLiteral("SELECT count(DISTINCT marc_rec_no) FROM call_no_lst WHERE call_no LIKE '%1%'")
                                   .arg(prefix))
                         .toInt();
    EXPECT_GE(titles, 1) << "the batches before the cancel stay listed";
    EXPECT_LT(titles, hits) << "the cancel stopped the search";
}

}  // namespace

namespace {

// The request desk's lists for the reader at the desk: the bar's check items
// bring each in front on the screen, and take it away again.
TEST_F(DeskDialogsOnScreen, the_readers_request_list_comes_in_front_on_the_screen_and_goes_again)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    const QString card = readerCard(QStringLiteral(
        "AND EXISTS (SELECT 1 FROM relegate_lst WHERE relegate_lst.cert_id = reader.cert_id "
        "AND relegate_lst.relegate_flag = '0') ") + kNoArrivalWaiting);
    frmConsign* opened = openDesk("mnuConsignApply");
    ASSERT_NE(opened, nullptr);
    frmConsign& desk = *opened;
    scanReader(desk, card);
    ASSERT_TRUE(desk.fraBack[2]->isEnabled()) << "the reader was not loaded";
    ui::CommandItem& item = desk.tbConsign->Item(QStringLiteral("ApplyList"));
    ASSERT_TRUE(item.Enabled());
    const ui::Grid* titles = desk.RequestGrid();

    item.Click();
    ASSERT_EQ(desk.RequestGrid(), desk.spdApplyList);
    EXPECT_GE(desk.spdApplyList->Rows() - desk.spdApplyList->FixedRows(), 1);
    displaytest::ExpectChildOnScreen(desk, QStringLiteral("委托申请"));
    EXPECT_TRUE(testsupport::WaitShowsItself(*desk.spdApplyList)) << "the request list is not on the screen";

    item.Click();
    EXPECT_EQ(desk.RequestGrid(), titles);
    EXPECT_TRUE(testsupport::WaitShowsItself(*desk.RequestGrid())) << "the title list is not back on the screen";
}

}  // namespace

namespace {

// Every cell of the list's shown columns whose text the column showed whole
// on Windows shows it whole here; the count of the cells looked at.
int expectValuesWhole(const ui::Grid& grid)
{
    SCOPED_TRACE(Str(grid.objectName()));
    int looked = 0;
    for (int col = 1; col <= grid.MaxCols(); ++col) {
        if (grid.ColHidden(col))
            continue;
        const double characters = grid.ColWidthChars(col);
        for (int row = 1; row <= grid.MaxRows(); ++row) {
            const QString text = grid.TextMatrix(row, col);
            if (text.isEmpty() || !testsupport::ShowedWholeOnWindows(grid.font(), text, characters))
                continue;
            ++looked;
            EXPECT_GE(testsupport::ColumnPixels(grid, col), testsupport::PixelsToShowWhole(grid.font(), text))
                << "row " << row << " column " << Str(grid.TextMatrix(0, col)) << ": " << Str(text) << " is cut";
        }
    }
    return looked;
}

TEST_F(DeskDialogsOnScreen, the_lists_of_the_desk_and_the_managers_show_their_values_whole_on_the_screen)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    // A reader with open requests and loans whose loading asks nothing: no
    // arrival, no overdue loan, no loan out of circulation, under the quota.
    const QString card = readerCard(
        QStringLiteral("AND EXISTS (SELECT 1 FROM relegate_lst WHERE relegate_lst.cert_id = reader.cert_id "
                       "AND relegate_lst.relegate_flag = '0') "
                       "AND EXISTS (SELECT 1 FROM lend_lst WHERE lend_lst.cert_id = reader.cert_id) "
                       "AND NOT EXISTS (SELECT 1 FROM lend_lst, item WHERE lend_lst.cert_id = reader.cert_id "
                       "AND item.prop_no = lend_lst.prop_no AND (substr(lend_lst.norm_ret_date, 1, 10) < :today "
                       "OR item.book_stat_code <> '41')) "
                       "AND (SELECT count(*) FROM lend_lst WHERE lend_lst.cert_id = reader.cert_id) < "
                       "reader_type.max_lend_qty ") +
        kNoArrivalWaiting);

    // The desk: the reader's own requests, then the loans at lending.
    frmConsign* opened = openDesk("mnuConsignApply");
    ASSERT_NE(opened, nullptr);
    frmConsign& desk = *opened;
    scanReader(desk, card);
    ASSERT_TRUE(desk.fraBack[2]->isEnabled()) << "the reader was not loaded";
    desk.tbConsign->Item(QStringLiteral("ApplyList")).Click();
    ASSERT_TRUE(desk.spdApplyList->isVisible());
    ASSERT_GT(desk.spdApplyList->MaxRows(), 0);
    QTest::qWait(50);
    displaytest::SaveShot(main(), QStringLiteral("columns 委托申请 own requests"));
    EXPECT_GT(expectValuesWhole(*desk.spdApplyList), 0);
    desk.tbConsign->Item(QStringLiteral("ApplyList")).Click();

    if (main().cmdBar->HasItem(QStringLiteral("mnuConsignLend")))
        Click(QStringLiteral("menu"), QStringLiteral("mnuConsignLend"));
    else
        QTest::keyClick(&main(), Qt::Key_F2);
    ASSERT_EQ(desk.m_intDeskMode, frmConsign::ModeLend);
    scanReader(desk, card);
    ASSERT_TRUE(desk.fraBack[3]->isEnabled()) << "the reader was not loaded";
    ASSERT_GT(desk.spdLendBook->MaxRows(), 0);
    QTest::qWait(50);
    displaytest::SaveShot(main(), QStringLiteral("columns 委托借书 loans"));
    EXPECT_GT(expectValuesWhole(*desk.spdLendBook), 0);

    // The arrival manager at a location with arrivals.
    const QString location = demoValue(QStringLiteral(
        "SELECT location_lst.location_name FROM relegate_arri_lst, item, location_lst "
        "WHERE item.prop_no = relegate_arri_lst.prop_no AND location_lst.location = item.location "
        "AND relegate_arri_lst.relegate_end_flag < '3' ORDER BY item.location"));
    Click(QStringLiteral("menu"), QStringLiteral("mnuConsignFindManage"));
    auto* arrivals = qobject_cast<frmFindManage*>(WaitForForm(QStringLiteral("frmFindManage")));
    ASSERT_NE(arrivals, nullptr);
    const int index = arrivals->cmbLocation->findText(location);
    ASSERT_GE(index, 0) << Str(location) << " is not offered";
    arrivals->cmbLocation->setCurrentIndex(index);
    ASSERT_GT(arrivals->spdBook->MaxRows(), 0);
    QTest::qWait(50);
    displaytest::SaveShot(main(), QStringLiteral("columns 委托划到管理 arrivals"));
    EXPECT_GT(expectValuesWhole(*arrivals->spdBook), 0);

    // The returns at this desk's group of the last two years, of the
    // location group whose copies came home the latest, at all its desks.
    const QString returnedGroup = demoValue(QStringLiteral(
        "SELECT home.location_property FROM relegate_arri_lst, item, location_lst home "
        "WHERE item.prop_no = relegate_arri_lst.prop_no AND home.location = item.location "
        "AND relegate_arri_lst.relegate_end_flag = '4' AND item.book_lend_flag = '0' "
        "AND relegate_arri_lst.relegate_ret_location IN (SELECT location FROM location_lst WHERE location_property = "
        "(SELECT location_property FROM location_lst WHERE location = :desk)) "
        "ORDER BY relegate_arri_lst.relegate_ret_date DESC"));
    // The groups are listed in the order of their codes.
    const int team = demoValue(QStringLiteral("SELECT count(DISTINCT location_property) FROM location_lst "
                                              "WHERE location_property < '%1'")
                                   .arg(returnedGroup))
                         .toInt();
    Click(QStringLiteral("menu"), QStringLiteral("mnuConsignReturnList"));
    auto* returns = qobject_cast<frmReturnManage*>(WaitForForm(QStringLiteral("frmReturnManage")));
    ASSERT_NE(returns, nullptr);
    returns->dtpReturnBegin->setDate(today().addYears(-2));
    returns->dtpReturnEnd->setDate(today());
    returns->cmbReturnTeam->setCurrentIndex(team);
    returns->cmbReturnLocation->setCurrentIndex(returns->cmbReturnLocation->count() - 1);
    returns->cmdReturnSearch->click();
    ASSERT_GT(returns->spdReturnList->MaxRows(), 0);
    QTest::qWait(50);
    displaytest::SaveShot(main(), QStringLiteral("columns 委托回库 returns"));
    EXPECT_GT(expectValuesWhole(*returns->spdReturnList), 0);
}

TEST_F(DeskDialogsOnScreen, a_reader_with_fines_gets_the_fine_dialog_over_the_lending_desk_and_escape_lets_them_go)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    // 系统选项's "借书时可以处理超期罚款".
    gintFineLend = 1;
    const QString card = fineReaderCard(QStringLiteral(
        "AND EXISTS (SELECT 1 FROM exceed_fine_lst WHERE exceed_fine_lst.cert_id = reader.cert_id "
        "AND exceed_fine_lst.debt_deal_flag = '0') "), "");
    ASSERT_FALSE(card.isEmpty());
    const QString certId = demoValue(QStringLiteral("SELECT cert_id FROM reader_cert WHERE redr_cert_id = '%1'").arg(card));
    const QString name = demoValue(QStringLiteral("SELECT name FROM reader WHERE cert_id = '%1'").arg(certId));

    frmConsign* opened = openLendingDesk();
    ASSERT_NE(opened, nullptr);
    frmConsign& desk = *opened;
    ASSERT_EQ(desk.m_intDeskMode, frmConsign::ModeLend);

    int rows = 0;
    expectModal(
        "frmLendFine", qPrintable(QStringLiteral("超期罚款(") + name + QStringLiteral("：") + certId + u')'),
        [&](QDialog& d) {
            auto& fine = static_cast<frmLendFine&>(d);
            rows = fine.spdFine->MaxRows();
            QTest::qWait(50);
            displaytest::SaveShot(fine, QStringLiteral("超期罚款 fine dialog"));
            EXPECT_GT(expectValuesWhole(*fine.spdFine), 0);
            // Every control inside the dialog, none cut by its edge.
            for (QWidget* control : fine.findChildren<QWidget*>()) {
                if (control->isVisible() && control->parentWidget() == &fine) {
                    EXPECT_TRUE(fine.rect().contains(control->geometry())) << Str(control->objectName());
                }
            }
            // A scanner's Enter in 票据号 settles nothing; Escape is 取消.
            QTest::keyClicks(fine.txtBillNo, QStringLiteral("X1"));
            QTest::keyClick(fine.txtBillNo, Qt::Key_Return);
            EXPECT_TRUE(fine.isVisible());
            QTest::keyClick(fine.txtBillNo, Qt::Key_Escape);
        },
        [&] { scanReader(desk, card); });
    EXPECT_GE(rows, 1);
    EXPECT_TRUE(desk.fraBack[3]->isEnabled()) << "the desk went on with the reader";
    gintFineLend = 0;
}

TEST_F(DeskDialogsOnScreen, a_waiver_shows_the_fines_left_and_a_settlement_closes_the_dialog_and_the_desk_shows_the_debt_left)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    gintFineLend = 1;
    // A reader as the fine dialog's first test takes, with two unpaid fines
    // or more, the last of them (the first test takes the first).
    const QString card = fineReaderCard(QStringLiteral(
        "AND (SELECT count(*) FROM exceed_fine_lst WHERE exceed_fine_lst.cert_id = reader.cert_id "
        "AND exceed_fine_lst.debt_deal_flag = '0') >= 2 "), " DESC");
    ASSERT_FALSE(card.isEmpty());
    const QString certId = demoValue(QStringLiteral("SELECT cert_id FROM reader_cert WHERE redr_cert_id = '%1'").arg(card));
    const QString name = demoValue(QStringLiteral("SELECT name FROM reader WHERE cert_id = '%1'").arg(certId));
    const QString paymentsBefore =
        demoValue(QStringLiteral("SELECT count(*) FROM deposit_account_lst WHERE cert_id = '%1' AND payment_item = '5'").arg(certId));

    frmConsign* opened = openLendingDesk();
    ASSERT_NE(opened, nullptr);
    frmConsign& desk = *opened;
    ASSERT_EQ(desk.m_intDeskMode, frmConsign::ModeLend);

    bool settled = false;
    expectModal(
        "frmLendFine", qPrintable(QStringLiteral("超期罚款(") + name + QStringLiteral("：") + certId + u')'),
        [&](QDialog& d) {
            auto& fine = static_cast<frmLendFine&>(d);
            ui::Grid& grid = *fine.spdFine;
            const int rows = grid.MaxRows();
            ASSERT_GE(rows, 2);
            // 免罚 for the first payable row alone: the worker's Space takes
            // the others out.
            int waived = 0;
            grid.setFocus();
            for (int row = 1; row <= rows; ++row) {
                if (grid.RowForeColor(row) == 0x0000FF)
                    continue;
                if (waived == 0) {
                    waived = row;
                } else if (grid.RowSelected(row)) {
                    grid.SetActiveCell(row, 1);
                    QTest::keyClick(&grid, Qt::Key_Space);
                }
            }
            ASSERT_GT(waived, 0) << "no payable fine";
            ASSERT_TRUE(grid.RowSelected(waived));
            EXPECT_EQ(fine.m_intCount, 1);
            messages.queueAnswer(ui::MessageAnswer::Ok, {.code = QStringLiteral("WLT285")});
            QTest::mouseClick(fine.cmdCancelExceed, Qt::LeftButton);
            ASSERT_TRUE(fine.isVisible()) << "the dialog stays for the fines left";
            EXPECT_EQ(grid.MaxRows(), rows - 1);
            EXPECT_TRUE(fine.txtRemark->text().isEmpty());
            EXPECT_EQ(fine.cmdCancelExceed->isEnabled(), fine.m_intCount > 0);
            QTest::qWait(50);
            displaytest::SaveShot(fine, QStringLiteral("超期罚款 after 免罚"));
            EXPECT_GT(expectValuesWhole(grid), 0);
            if (!fine.cmdOK->isEnabled()) {
                QTest::keyClick(fine.txtBillNo, Qt::Key_Escape);
                return;
            }
            // 结算 for the rest under a bill number of its own (the default
            // one of the same second would be the waiver's): the rows'
            // question, and the dialog closes.
            QTest::keyClicks(fine.txtBillNo, QStringLiteral("FD0001"));
            messages.queueAnswer(ui::MessageAnswer::Ok,
                                 {.text = QStringLiteral("已选择") + QString::number(fine.m_intCount) +
                                          QStringLiteral("条记录,即将进行交款操作,是否继续?")});
            QTest::mouseClick(fine.cmdOK, Qt::LeftButton);
            settled = true;
        },
        [&] { scanReader(desk, card); });
    // The reader card shows the debt left as it is stored.
    const QString stored = demoValue(QStringLiteral("SELECT debt_flag FROM reader WHERE cert_id = '%1'").arg(certId));
    EXPECT_EQ(Str(desk.txtDetail[8]->text()), Str(FineMoneyText(FineFen(stored.toDouble()))));
    EXPECT_EQ(demoValue(QStringLiteral("SELECT count(*) FROM deposit_account_lst WHERE cert_id = '%1' AND payment_item = '5'")
                            .arg(certId))
                      .toInt(),
              paymentsBefore.toInt() + (settled ? 1 : 0));
    QTest::qWait(50);
    displaytest::SaveShot(main(), QStringLiteral("the desk after 结算"));
    gintFineLend = 0;
}

TEST_F(DeskDialogsOnScreen, with_the_slip_switch_on_a_settlement_shows_its_slips_on_the_screen_one_or_two_to_a_row)
{
    ASSERT_NE(Start(QStringLiteral("0001/1234")), nullptr);
    // A reader with two unpaid fines or more.
    const QString certId = demoValue(QStringLiteral(
        "SELECT reader.cert_id FROM reader WHERE reader.debt_flag >= 0.1 "
        "AND (SELECT count(*) FROM exceed_fine_lst WHERE exceed_fine_lst.cert_id = reader.cert_id "
        "AND exceed_fine_lst.debt_deal_flag = '0') >= 2 ORDER BY reader.cert_id"));
    ASSERT_FALSE(certId.isEmpty());
    gstrCurCertId = certId;
    gdblRedrDebt = demoValue(QStringLiteral("SELECT debt_flag FROM reader WHERE cert_id = '%1'").arg(certId)).toDouble();
    gintPrintFineSlip = 1;

    bool slipsShown = false;
    messages.queueModal(
        [&](QDialog& d) {
            auto& fine = static_cast<frmLendFine&>(d);
            if (!fine.cmdOK->isEnabled()) {
                ADD_FAILURE() << "no payable fine";
                QTest::keyClick(fine.txtBillNo, Qt::Key_Escape);
                return;
            }
            const int count = fine.m_intCount;
            QTest::keyClicks(fine.txtBillNo, QStringLiteral("FS0001"));
            messages.queueAnswer(ui::MessageAnswer::Ok,
                                 {.text = QStringLiteral("已选择") + QString::number(count) +
                                          QStringLiteral("条记录,即将进行交款操作,是否继续?")});
            messages.queueModal(
                [&, count](QDialog& shown) {
                    auto& slips = static_cast<frmPrtABF&>(shown);
                    ExpectOnScreen(slips, QStringLiteral("打印预览－超期罚款单"));
                    EXPECT_EQ(slips.grdOrder().Rows() - slips.grdOrder().FixedRows(), count);
                    EXPECT_TRUE(testsupport::WaitShowsItself(slips.grdOrder(), 0.5)) << "the slips are not on the screen";
                    displaytest::SaveShot(slips, QStringLiteral("打印预览 slips one a row"));
                    slips.menuCol2->trigger();
                    EXPECT_EQ(slips.grdOrder().Rows() - slips.grdOrder().FixedRows(), (count + 1) / 2);
                    QTest::qWait(50);
                    displaytest::SaveShot(slips, QStringLiteral("打印预览 slips two a row"));
                    // A label typed onto the page: Enter adds it.
                    QFrame& page = slips.frame1();
                    const QPoint spot(5, 5);
                    QTest::mouseClick(&page, Qt::LeftButton, Qt::NoModifier, spot);
                    QTest::mouseDClick(&page, Qt::LeftButton, Qt::NoModifier, spot);
                    QTest::keyClick(&slips.txtAdd(), Qt::Key_Return);
                    EXPECT_EQ(slips.LastLabel(), 7);
                    slips.menuPreview->trigger();
                    QTest::qWait(50);
                    displaytest::SaveShot(slips, QStringLiteral("打印预览 slips previewed"));
                    slips.menuPreview->trigger();
                    slipsShown = true;
                    // Escape: the close box, by the kit's rule.
                    QTest::keyClick(&slips, Qt::Key_Escape);
                },
                QStringLiteral("frmPrtABF"));
            QTest::mouseClick(fine.cmdOK, Qt::LeftButton);
        },
        QStringLiteral("frmLendFine"));
    OpenLendFineDialog(&main());
    gintPrintFineSlip = 0;
    EXPECT_TRUE(slipsShown);
    EXPECT_EQ(messages.stepsLeft(), 0u);
}

}  // namespace
