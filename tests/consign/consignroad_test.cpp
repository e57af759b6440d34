// The whole road of a consigned copy, as the workers of two campuses drive
// their windows: the request at the pick-up desk, the allocation at the
// holding location, the receipt and the pick-up at the desk, the return
// there, the desk's return-to-stack list and the check-in back home.

#include "consign/allocation/frmFind.h"
#include "consign/allocation/frmReturnManage.h"
#include "consign/desk/frmConsign.h"
#include "consign/desk/frmFindList.h"
#include "consign/desk/frmReleKeepDay.h"

#include "consign/allocation/locationgroups.h"
#include "core/codetables.h"
#include "core/startupreaders.h"
#include "core/windowlifecycle.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "shell/mainsettings.h"
#include "tests/consign/deskreaderfixture.h"
#include "tests/support/fixtures.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using desktest::Str;
using ui::MessageAnswer;

// Campus A (group 01) has the pick-up desk A01; campus B (group 05) holds the
// title's one copy at its stacks B01. The price notice starts at 1000.00, so
// no notice stands in the way; parameter 56 at 0. The whole road runs on
// 2026-12-01.
class ConsignRoad : public desktest::DeskReaderFixture {
public:
    void SetUp() override
    {
        DeskReaderFixture::SetUp();
        database.run({"UPDATE circ_rule SET keep_book_qty = 0, unfine_ext_days = 0",
                      "UPDATE location_lst SET lend_location = 'A01', ret_location = 'A01' WHERE location = 'A01'",
                      "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('A01', '3', 1)",
                      "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('B01', '1', 2)"});
        // Parameter 23 at -1 lets the copy come back on the day it went out.
        setSystemParameters({{6, "1000"}, {8, "2"}, {23, "-1"}, {44, "1"}, {46, "1"}, {56, "0"}});
        ASSERT_EQ(LoadBaseCodeTables(), 0);
        ASSERT_EQ(LoadLocationList(-1), 0);
        gintReturnClear = 1;
        gintFineReturn = 0;
        gintLendColumnCount = 1;
        gLendColumns[0].Element = "0";
        reader = addReader({});
        title = library.AddTitle({.title = "围城", .author = "钱锺书", .publisher = "人民文学出版社"});
        copy = library.AddCopy({.title = title, .location = "B01"});
        database.run({"DELETE FROM log_detl", "DELETE FROM wkr_job_qty"});
        sitAt("A01", "01");
    }

    void TearDown() override
    {
        for (QWidget* window : {static_cast<QWidget*>(find.data()), static_cast<QWidget*>(manager.data())})
            if (window)
                LIB_UnloadForm(window);
        gvarLocationProperty = SelectResult();
        gvarLocationList = SelectResult();
        gintLendColumnCount = 0;
        gLendColumns[0] = {};
        gintReturnClear = 1;
        gintFineReturn = 0;
        gstrLocation = QStringLiteral("A01");
        DeskReaderFixture::TearDown();
    }

    // The worker moves to the workstation of a location of a group.
    void sitAt(const char* location, const char* group)
    {
        gstrLocation = QString::fromLatin1(location);
        gvarLocationProperty = testsupport::MakeResult({"location_property"}, {{QString::fromLatin1(group)}});
    }

    static void type(QLineEdit& box, const QString& text)
    {
        box.setText(text);
        QTest::keyClick(&box, Qt::Key_Return);
    }

    std::string problems() { return Str(messages.problems().join(u'\n')); }

    DeskReaderKeys reader;
    demo::FixtureBuilder::TitleKeys title;
    demo::FixtureBuilder::CopyKeys copy;
    QPointer<frmFind> find;
    QPointer<frmReturnManage> manager;
};

TEST_F(ConsignRoad, a_title_requested_at_campus_a_goes_to_the_reader_and_back_home_to_campus_b)
{
    // The keep-days dialog still waits inside the request's transaction,
    // which on SQLite holds the whole library: not checked here until it
    // is asked before the transaction begins.
    messages.setWaitCheck(nullptr);
    const QString prop = copy.propNo;

    // 1. Desk A01: the reader asks for the title; its only copy stands at B01.
    openDesk("Apply");
    type(*desk->txtReader, reader.card);
    ASSERT_TRUE(desk->fraBack[2]->isEnabled()) << problems();
    desk->cmbQuery->setCurrentIndex(0);
    type(*desk->txtApplyBook, title.callNo);
    ASSERT_EQ(desk->spdApplyBook->MaxRows(), 1) << problems();
    ASSERT_EQ(Str(desk->spdApplyBook->TextMatrix(1, 10)), "B01");
    ASSERT_EQ(Str(desk->spdApplyBook->TextMatrix(1, 9)), "提交");
    messages.queueModal([](QDialog& shown) { static_cast<frmReleKeepDay&>(shown).cmdOK->click(); }, "frmReleKeepDay");
    desk->spdApplyBook->SetActiveCell(1, 9);
    desk->spdApplyBook->setFocus();
    QTest::keyClick(desk->spdApplyBook, Qt::Key_Space);
    ASSERT_EQ(messages.stepsLeft(), 0u) << problems();
    ASSERT_EQ(rows("SELECT location, relegate_location, relegate_no, relegate_flag FROM relegate_lst"),
              "B01|A01|1|0\n");

    // 2. Campus B: the stacks B01 scan the copy on page 书刊划到.
    sitAt("B01", "05");
    find = new frmFind;
    find->show();
    find->ShowPage(QStringLiteral("Find"));
    type(*find->txtFindBook, copy.barcode);
    ASSERT_EQ(messages.stepsLeft(), 0u) << problems();
    ASSERT_EQ(find->spdFind->MaxRows(), 1) << problems();
    ASSERT_EQ(rows("SELECT cert_id, relegate_end_flag, relegate_location FROM relegate_arri_lst"),
              Str(reader.certId) + "|1|A01\n");

    // 3. Desk A01 receives it on page 书刊接收.
    sitAt("A01", "01");
    find->ShowPage(QStringLiteral("Connect"));
    type(*find->txtConnectBook, copy.barcode);
    ASSERT_EQ(messages.stepsLeft(), 0u) << problems();
    ASSERT_EQ(find->spdConnect->MaxRows(), 1) << problems();
    ASSERT_EQ(rows("SELECT relegate_end_flag FROM relegate_arri_lst"), "2\n");

    // 4. The reader collects it at the desk; the waiting arrival is listed first.
    openDesk("Lend");
    messages.queueModal([](QDialog& list) { static_cast<frmFindList&>(list).cmdOK->click(); }, "frmFindList");
    type(*desk->txtReader, reader.card);
    ASSERT_EQ(messages.stepsLeft(), 0u) << problems();
    ASSERT_TRUE(desk->fraBack[3]->isEnabled()) << problems();
    type(*desk->txtLendBook, copy.barcode);
    ASSERT_EQ(messages.stepsLeft(), 0u) << problems();
    ASSERT_EQ(rows("SELECT cert_id FROM lend_lst"), Str(reader.certId) + "\n");
    ASSERT_EQ(rows("SELECT relegate_end_flag FROM relegate_arri_lst"), "3\n");

    // 5. ... and brings it back there: a copy of another campus.
    openDesk("Return");
    messages.queueAnswer(MessageAnswer::Ok, {.code = "", .text = "该书为委托借阅书刊。"});
    type(*desk->txtReturnBook, copy.barcode);
    ASSERT_EQ(messages.stepsLeft(), 0u) << problems();
    ASSERT_EQ(rows("SELECT count(*) FROM lend_lst"), "0\n");
    ASSERT_EQ(rows("SELECT relegate_end_flag, relegate_ret_location FROM relegate_arri_lst"), "4|A01\n");

    // 6. Desk A01's return-to-stack list shows the copy.
    manager = new frmReturnManage;
    manager->show();
    manager->ShowPage(QStringLiteral("ReturnList"));
    manager->dtpReturnBegin->setDate(QDate(2026, 12, 1));
    manager->dtpReturnEnd->setDate(QDate(2026, 12, 1));
    // The list is chosen by the group the copies go back to: campus B's, all its locations.
    for (int i = 0; i < manager->cmbReturnTeam->count(); ++i) {
        manager->cmbReturnTeam->setCurrentIndex(i);
        if (ChosenCode(*manager->cmbReturnTeam, manager->m_varTeam) == QStringLiteral("05"))
            break;
    }
    ASSERT_EQ(Str(ChosenCode(*manager->cmbReturnTeam, manager->m_varTeam)), "05");
    manager->cmbReturnLocation->setCurrentIndex(manager->cmbReturnLocation->count() - 1);
    manager->cmdReturnSearch->click();
    ASSERT_EQ(messages.stepsLeft(), 0u) << problems();
    ASSERT_EQ(manager->spdReturnList->MaxRows(), 1) << problems();
    EXPECT_EQ(Str(manager->spdReturnList->TextMatrix(1, 2)), Str(prop));
    LIB_UnloadForm(manager);

    // 7. Campus B checks it in.
    sitAt("B01", "05");
    manager = new frmReturnManage;
    manager->show();
    manager->ShowPage(QStringLiteral("Check"));
    manager->dtpBegin->setDate(QDate(2026, 12, 1));
    manager->dtpEnd->setDate(QDate(2026, 12, 1));
    type(*manager->txtCheckBook, copy.barcode);
    ASSERT_EQ(messages.stepsLeft(), 0u) << problems();
    ASSERT_EQ(manager->spdCheck->MaxRows(), 1) << problems();

    // Every table at the end of the road.
    EXPECT_EQ(rows("SELECT cert_id, relegate_no, relegate_flag FROM relegate_lst"), Str(reader.certId) + "|0|1\n");
    EXPECT_EQ(rows("SELECT cert_id, prop_no, relegate_end_flag FROM relegate_arri_lst"),
              Str(reader.certId + "|" + prop) + "|5\n");
    EXPECT_EQ(rows("SELECT book_lend_flag, cur_loca, location FROM item WHERE prop_no = '" + prop + "'"), "0|B01|B01\n");
    EXPECT_EQ(rows("SELECT count(*) FROM lend_lst"), "0\n");
    EXPECT_EQ(rows("SELECT cert_id_f, prop_no_f, CASE WHEN ret_date IS NULL OR ret_date = '' THEN 'open' ELSE 'closed' "
                   "END FROM lend_hist"),
              Str(reader.certId + "|" + prop) + "|closed\n");
    EXPECT_EQ(rows("SELECT log_type, count(*) FROM log_detl GROUP BY log_type ORDER BY log_type"),
              "41006|1\n44001|1\n44002|1\n44003|1\n44004|1\n");
    EXPECT_EQ(rows("SELECT log_type, prop_no, cert_id FROM log_detl WHERE log_type IN ('41006', '44004') "
                   "ORDER BY log_type"),
              Str("41006|" + prop + "|\n44004|" + prop + "|" + reader.certId + "\n"));
    EXPECT_EQ(rows("SELECT DISTINCT job_type FROM wkr_job_qty ORDER BY job_type"), "401\n402\n");
}

}  // namespace
