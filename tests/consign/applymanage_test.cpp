/*
 * Drives the two keep-days editors and the consignment request manager through their widgets, then
 * checks what they hand back, what they show and what they write to the database. The editor tests
 * fill a KeepDayHandover and open an editor modally. A queued step plays the worker's keys and
 * clicks, and the handover and gblnDlgOk are read after the editor unloads. The manager tests seed
 * desks, titles, readers and requests, choose a desk, a title and a queue row, and press a toolbar
 * command. They then compare the request and log rows, flattened to text, with the expected queue.
 * Every question, message or modal step must be queued before the click that raises it.
 */
#include "consign/allocation/frmApplyManage.h"
#include "consign/allocation/frmKeepDayEdit.h"

#include "core/lasterror.h"
#include "marc/marcpara.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "shell/shelldialogs.h"
#include "shell/workercheck.h"
#include "tests/consign/lostcommit.h"
#include "tests/shell/mainwindowfixture.h"
#include "tests/support/str.h"
#include "tests/support/windowtest.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using testsupport::Str;

// ---------------------------------------------------------------------------
// The keep-days editors

// Builds one of the two editors on a caller's members.
using EditorMaker = std::function<KeepDayEditor*(KeepDayHandover&)>;

// One row per editor: the object name the modal step waits for, a factory, the four captions in
// lblTitle order, the OK caption, and whether lblEndDate word-wraps.
struct EditorKind {
    const char* objectName;
    EditorMaker make;
    const char* titles[4];
    const char* ok;
    bool endDateWraps;
};

// Both editors share every behaviour test and differ only in captions, the OK caption and the
// end-date label's wrapping, so each test loops over this table.
const EditorKind kEditors[] = {
    {"frmApplyEdit",
     [](KeepDayHandover& caller) -> KeepDayEditor* { return new frmApplyEdit(caller); },
     {"委托日期：", "现委托保留天数：", "原委托保留天数：", "委托截止日期："},
     "确认(&O)",
     false},
    {"frmFindEdit",
     [](KeepDayHandover& caller) -> KeepDayEditor* { return new frmFindEdit(caller); },
     {"委托到书日期：", "现到书保留天数：", "原到书保留天数：", "到书保留截至日期："},
     "确定(&O)",
     true},
};

class KeepDayEditors : public testsupport::WindowTest {
protected:
    // Also called again inside tests that open an editor several times, so each case starts from
    // the same handover with the flag set true.
    void SetUp() override
    {
        WindowTest::SetUp();
        // A request taken in the afternoon of 18 September 2021 for 30 days;
        // the stored end date is one a worker set by hand earlier.
        caller.m_strBeginDate = "2021-09-18 15:42:07";
        caller.m_strKeepDay = "30";
        // Differs from the begin date plus 30 days (2021-10-18), so a test can tell the stored end
        // date from a computed one.
        caller.m_strEndDate = "2021-10-20";
        // Starting true lets a test see the reset on load; a false value after closing then shows
        // that OK was not taken.
        gblnDlgOk = true;  // the editor's load resets it
    }

    // Opens the editor modally and runs the worker's steps while it is up.
    void show(const EditorKind& kind, std::function<void(KeepDayEditor&)> steps)
    {
        // The QPointer turns null once the editor deletes itself, which the check after the modal
        // loop relies on.
        QPointer<KeepDayEditor> editor = kind.make(caller);
        // Queued before ShowModal because ShowModal blocks; the step runs when a dialog with this
        // object name is shown, and the cast assumes that dialog is the editor.
        messages.queueModal([steps](QDialog& shown) { steps(static_cast<KeepDayEditor&>(shown)); },
                            QString::fromLatin1(kind.objectName));
        editor->ShowModal();
        // Runs the deferred deletions, so an editor that scheduled its own deletion is gone before
        // the check.
        testsupport::DeleteLaterNow();
        EXPECT_TRUE(editor.isNull()) << "the editor unloads itself";
    }

    // Replaces the text with real key events rather than setText, so the box's input filtering and
    // the end-date update run as they would for a worker.
    static void retype(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }

    // The handover the editors read on load and write back only when OK is taken.
    KeepDayHandover caller;
};

TEST_F(KeepDayEditors, open_with_their_captions_the_stored_values_and_the_focus_in_the_box)
{
    for (const EditorKind& kind : kEditors) {
        SCOPED_TRACE(kind.objectName);
        show(kind, [&](KeepDayEditor& shown) {
            // The editor's load has already reset the flag that SetUp set true.
            EXPECT_FALSE(gblnDlgOk);
            EXPECT_EQ(Str(shown.windowTitle()), "修改");
            for (std::size_t i = 0; i < shown.lblTitle.size(); ++i)
                EXPECT_EQ(Str(shown.lblTitle[i]->text()), kind.titles[i]);
            EXPECT_EQ(Str(shown.cmdOK->text()), kind.ok);
            EXPECT_EQ(Str(shown.cmdCancel->text()), "取消(&C)");
            EXPECT_TRUE(shown.cmdOK->isDefault());
            EXPECT_EQ(shown.lblEndDate->wordWrap(), kind.endDateWraps);
            // Only the date part of the begin date is displayed.
            EXPECT_EQ(Str(shown.lblBeginDate->text()), "2021-09-18") << "the time is not shown";
            EXPECT_EQ(Str(shown.lblOldKeepDay->text()), "30");
            EXPECT_EQ(Str(shown.txtNewKeepDay->text()), "30");
            // Shows the handed-in 2021-10-20, not the begin date plus 30 days.
            EXPECT_EQ(Str(shown.lblEndDate->text()), "2021-10-20") << "the stored end date, not a computed one";
            EXPECT_EQ(shown.focusWidget(), shown.txtNewKeepDay);
            // The cursor sits after the two characters of "30".
            EXPECT_EQ(shown.txtNewKeepDay->cursorPosition(), 2);
            shown.cmdCancel->click();
        });
    }
}

TEST_F(KeepDayEditors, the_end_date_follows_the_typed_days_from_the_begin_date)
{
    // Each row gives the keys typed, what the box then holds and the end date shown. Non-digits
    // are dropped ("1a4-" keeps "14", and 14 days on gives 2021-10-02), and input stops at six
    // digits. An empty box or 0 gives the begin date itself, and 104 days from 2021-09-18 lands on
    // 2021-12-31.
    const struct {
        const char* typed;
        const char* box;
        const char* endDate;
    } cases[] = {
        {"30", "30", "2021-10-18"},  {"0", "0", "2021-09-18"},       {"", "", "2021-09-18"},
        {"1a4-", "14", "2021-10-02"}, {"1234567", "123456", "2359-09-23"}, {"104", "104", "2021-12-31"},
    };
    for (const EditorKind& kind : kEditors) {
        SCOPED_TRACE(kind.objectName);
        show(kind, [&](KeepDayEditor& shown) {
            for (const auto& c : cases) {
                retype(shown.txtNewKeepDay, QString::fromLatin1(c.typed));
                EXPECT_EQ(Str(shown.txtNewKeepDay->text()), c.box) << c.typed;
                EXPECT_EQ(Str(shown.lblEndDate->text()), c.endDate) << c.typed;
            }
            shown.cmdCancel->click();
        });
        // Cancel after all that typing leaves the flag false and the handover as SetUp set it.
        EXPECT_FALSE(gblnDlgOk);
        EXPECT_EQ(Str(caller.m_strKeepDay), "30") << "cancel hands nothing back";
        EXPECT_EQ(Str(caller.m_strEndDate), "2021-10-20");
    }
}

TEST_F(KeepDayEditors, ok_hands_back_the_typed_days_and_their_end_date)
{
    // "007" is handed back as typed, leading zeros kept, with an end date 7 days on; the untouched
    // box hands back the stored end date, not one computed from 30 days.
    const struct {
        const char* typed;  // nullptr: the box is not touched
        const char* keepDays;
        const char* endDate;
    } cases[] = {
        {"45", "45", "2021-11-02"},
        {"0", "0", "2021-09-18"},
        {"007", "007", "2021-09-25"},
        {nullptr, "30", "2021-10-20"},
    };
    for (const EditorKind& kind : kEditors) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind.objectName) + " " + (c.typed ? c.typed : "untouched"));
            // Rerun per case because OK writes into the handover; without it a case would start
            // from the previous case's days and end date.
            SetUp();
            show(kind, [&](KeepDayEditor& shown) {
                if (c.typed)
                    retype(shown.txtNewKeepDay, QString::fromLatin1(c.typed));
                // Return in the box presses the default OK button.
                QTest::keyClick(shown.txtNewKeepDay, Qt::Key_Return);
            });
            EXPECT_TRUE(gblnDlgOk);
            EXPECT_EQ(Str(caller.m_strKeepDay), c.keepDays);
            EXPECT_EQ(Str(caller.m_strEndDate), c.endDate);
            EXPECT_EQ(Str(caller.m_strBeginDate), "2021-09-18 15:42:07") << "the begin date stays as handed in";
        }
    }
}

TEST_F(KeepDayEditors, ok_on_an_empty_box_puts_the_old_days_back_and_stays_open)
{
    for (const EditorKind& kind : kEditors) {
        SCOPED_TRACE(kind.objectName);
        SetUp();
        show(kind, [&](KeepDayEditor& shown) {
            // An empty box with OK refills the old 30 days and recomputes the end date from them
            // (2021-09-18 plus 30 is 2021-10-18), while the dialog stays open and nothing is
            // handed back.
            retype(shown.txtNewKeepDay, "");
            shown.cmdOK->click();
            EXPECT_TRUE(shown.isVisible());
            EXPECT_FALSE(gblnDlgOk);
            EXPECT_EQ(Str(shown.txtNewKeepDay->text()), "30");
            EXPECT_EQ(Str(shown.lblEndDate->text()), "2021-10-18");
            EXPECT_EQ(Str(caller.m_strKeepDay), "30");
            EXPECT_EQ(Str(caller.m_strEndDate), "2021-10-20") << "nothing handed back yet";
            // A second OK, now on "30", closes and hands back the recomputed end date rather than
            // the stored 2021-10-20.
            shown.cmdOK->click();
        });
        EXPECT_TRUE(gblnDlgOk);
        EXPECT_EQ(Str(caller.m_strEndDate), "2021-10-18");
    }
}

TEST_F(KeepDayEditors, cancel_escape_and_the_close_box_hand_nothing_back)
{
    // Three ways to leave without OK: the cancel button, Escape in the box, and closing the window
    // directly; each follows typing "5", so there is a change to lose.
    const std::function<void(KeepDayEditor&)> ways[] = {
        [](KeepDayEditor& shown) { shown.cmdCancel->click(); },
        [](KeepDayEditor& shown) { QTest::keyClick(shown.txtNewKeepDay, Qt::Key_Escape); },
        [](KeepDayEditor& shown) { shown.close(); },
    };
    for (const EditorKind& kind : kEditors) {
        for (const auto& way : ways) {
            SCOPED_TRACE(kind.objectName);
            show(kind, [&](KeepDayEditor& shown) {
                retype(shown.txtNewKeepDay, "5");
                way(shown);
            });
            // SetUp is not rerun between rounds, which holds only because no way of leaving writes
            // to the handover.
            EXPECT_FALSE(gblnDlgOk);
            EXPECT_EQ(Str(caller.m_strKeepDay), "30");
            EXPECT_EQ(Str(caller.m_strEndDate), "2021-10-20");
        }
    }
}

// ---------------------------------------------------------------------------
// The request queue manager

using ui::MessageAnswer;

// A main window fixture with a seeded library: three locations, two of them consignment desks, two
// titles, six readers and a connection of its own for reading rows back.
class RequestQueueManager : public shelltest::MainWindowFixture {
protected:
    // Runs once for the suite, before any test loads a form, so the shell dialogs and queue
    // windows can be found by name.
    static void SetUpTestSuite()
    {
        RegisterShellDialogs();
        RegisterQueueWindows();
    }

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The display elements of a CNMARC record: title, author (element 1)
        // and publisher (element 3).
        gTitleFieldCN = {"200a", "200e", "200d", ""};
        // Eleven empty display rows for the first record format; only rows 2 and 8 get the author
        // and publisher fields the title grid shows.
        gMarcShowPara[0].assign(11, MarcParaRow{});
        gMarcShowPara[0][2].MarcField = "200f,701a,702a";
        gMarcShowPara[0][8].MarcField = "210c";

        // Two consignment desks, listed by their sequence; B01 is where the
        // readers collect.
        library().AddLocation({.code = "P01", .name = "北区借书处", .campus = "01"});
        library().AddLocation({.code = "P02", .name = "南区借书处", .campus = "01"});
        library().AddLocation({.code = "B01", .name = "东区阅览室", .campus = "02"});
        // Sort rows of oper_type '3' put P02 before P01 in the desk box; B01 has no sort row and
        // is not listed there.
        database.run({"INSERT INTO location_sort (location, oper_type, sequence) VALUES ('P02', '3', 1)",
                      "INSERT INTO location_sort (location, oper_type, sequence) VALUES ('P01', '3', 2)"});
        title = library().AddTitle({});
        other = library().AddTitle({.title = "西游记", .author = "吴承恩", .publisher = "中华书局"});
        // readers keeps the six certificate ids in insertion order, so reader index n in the
        // helpers below is the n-th reader added.
        for (const char* name : {"赵一", "钱二", "孙三", "李四", "周五", "吴六"})
            readers.push_back(library().AddReader({.name = QString::fromUtf8(name)}).certId);
    }

    // The display globals are cleared after the base teardown, so a later suite does not inherit
    // this suite's record fields.
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        gTitleFieldCN.clear();
        gMarcShowPara[0].clear();
    }

    // Replaces every row of user_auth_lst with the given rights for worker 0002 and reloads
    // gvarRights from the table; a failed ASSERT ends only this helper.
    void grantRights(const QStringList& rights)
    {
        database.run({"DELETE FROM user_auth_lst"});
        library().GrantRights(QStringLiteral("0002"), rights);
        ASSERT_EQ(LIB_DB_Select("SELECT modu_code FROM user_auth_lst WHERE wkr_no='0002'", gvarRights, 0), 0);
    }

    // A request of the reader for the title at the holding location; the
    // fixture's today is 2026-12-01, so the end date is today - daysAgo +
    // keepDays.
    qint64 request(int reader, const demo::FixtureBuilder::TitleKeys& t, const char* holding = "P01",
                   int daysAgo = 1, int keepDays = 15)
    {
        // Every request is collected at B01. The defaults begin 2026-11-30 and end 2026-12-15.
        // With daysAgo 20 and keepDays 5 the request ends 2026-11-16, before today, so it is
        // expired.
        return library().AddRequest({.reader = readers[static_cast<std::size_t>(reader)],
                                     .title = t,
                                     .holding = QString::fromLatin1(holding),
                                     .pickup = "B01",
                                     .daysAgo = daysAgo,
                                     .keepDays = keepDays});
    }
    // The four requests of the title at P01, places 1 to 4.
    void queueOfFour()
    {
        // Places follow insertion order: reader 0 holds place 1, reader 3 place 4.
        for (int r = 0; r < 4; ++r)
            request(r, title);
    }

    frmApplyManage* open()
    {
        // Kept in a QPointer, so a form that unloads itself leaves manager null rather than
        // dangling.
        manager = new frmApplyManage;
        return manager;
    }
    void chooseLocation(const char* name)
    {
        // Desks are picked by display name; a name not in the box fails the ASSERT, which returns
        // from this helper only.
        const int index = manager->cmbLocation->findText(QString::fromUtf8(name));
        ASSERT_GE(index, 0) << name;
        manager->cmbLocation->setCurrentIndex(index);
    }
    void chooseTitle(int row)
    {
        manager->spdBook->SetActiveCell(row, 1);
        // The queue is loaded by the form's handler for the grid's Click signal, so the signal is
        // emitted after moving the active cell; row 0 is the column-title row.
        emit manager->spdBook->Click(row, 1);
    }
    // The manager on the queue of the title at P01, request row chosen.
    void openQueue(int requestRow = 1)
    {
        open();
        chooseLocation("北区借书处");
        chooseTitle(1);
        // With fewer requests than requestRow, the active cell stays where loading put it.
        if (manager->spdReader->MaxRows() >= requestRow)
            manager->spdReader->SetActiveCell(requestRow, 1);
    }
    void click(const char* key) { manager->tbFindManage->Item(QString::fromLatin1(key)).Click(); }

    // Flattens a result into one string, with columns joined by "|" and each row ended by a
    // newline, so a whole table compares in one EXPECT_EQ.
    std::string rows(const QString& sql)
    {
        const db::Rowset found = session->Query(sql);
        std::string text;
        for (qsizetype r = 0; r < found.rowCount; ++r) {
            for (qsizetype c = 0; c < static_cast<qsizetype>(found.columns.size()); ++c)
                text += (c ? "|" : "") + Str(found.value(r, c).toText());
            text += "\n";
        }
        return text;
    }
    // Reader, place and flag of every request of the title, oldest first.
    std::string queueOf(const demo::FixtureBuilder::TitleKeys& t, const char* holding = "P01")
    {
        // rele_key_no lists requests in the order they were made, whatever places they hold now,
        // so cancelled rows keep their position in the string.
        return rows("SELECT cert_id, relegate_no, relegate_flag FROM relegate_lst WHERE call_no = '" + t.callNo +
                    "' AND location = '" + holding + "' ORDER BY rele_key_no");
    }
    // Flag "0" is an open request; in the tests below a cancelled row has number 0 and flag "2",
    // and an allocated one has number 0 and flag "1".
    std::string place(int reader, qint64 number, const char* flag = "0")
    {
        return Str(readers[static_cast<std::size_t>(reader)]) + "|" + std::to_string(number) + "|" + flag + "\n";
    }
    // The log rows of the consignment requests, by reader and code.
    std::string logs()
    {
        // Cancels write code 44006, and moves and keep-days edits write 44005. Sorting by reader,
        // then code, makes the expected strings independent of write order.
        return rows("SELECT log_type, marc_rec_no, prop_no, cert_id, data1, data2, data3 FROM log_detl "
                    "WHERE log_type IN ('44005', '44006') ORDER BY cert_id, log_type");
    }
    std::string logOf(const char* code, int reader, const demo::FixtureBuilder::TitleKeys& t,
                      const char* location = "北区借书处")
    {
        // The property number and data3 stay empty; data1 holds the desk's name and data2 the call
        // number.
        return std::string(code) + "|" + Str(t.marcNo) + "||" + Str(readers[static_cast<std::size_t>(reader)]) + "|" +
               location + "|" + Str(t.callNo) + "|\n";
    }
    std::vector<std::string> queueGrid()
    {
        std::vector<std::string> shown;
        // Column 1 of the queue grid holds the reader's certificate id; row 0 holds the column
        // titles and is skipped.
        for (int r = 1; r <= manager->spdReader->MaxRows(); ++r)
            shown.push_back(Str(manager->spdReader->TextMatrix(r, 1)));
        return shown;
    }
    std::vector<std::string> readerIds(std::initializer_list<int> which)
    {
        std::vector<std::string> ids;
        for (int r : which)
            ids.push_back(Str(readers[static_cast<std::size_t>(r)]));
        return ids;
    }

    demo::FixtureBuilder::TitleKeys title;
    demo::FixtureBuilder::TitleKeys other;
    QStringList readers;
    QPointer<frmApplyManage> manager;
    // Opened when the fixture object is constructed, before SetUp, and kept apart from the form's
    // own connection.
    std::shared_ptr<db::Connection> session = database.connect();
};

TEST_F(RequestQueueManager, opens_from_the_main_window_only_with_right_4031_with_nothing_chosen)
{
    for (const bool granted : {false, true}) {
        SCOPED_TRACE(granted ? "with the right" : "without the right");
        // Without the right, the worker still holds three neighbouring rights, so only 4031
        // decides whether the form opens.
        grantRights(granted ? QStringList{"4031"} : QStringList{"4029", "4030", "4032"});
        frmMain* main = loadMain();
        // The refusal is message ECM504, answered in advance because the menu click raises it.
        if (!granted)
            messages.queueAnswer(MessageAnswer::Ok, {.code = "ECM504"});
        main->cmdBar->Item("mnuConsignApplyManage").Click();
        auto* opened = qobject_cast<frmApplyManage*>(ui::FindLoadedForm(QStringLiteral("frmApplyManage")));
        if (!granted) {
            EXPECT_EQ(opened, nullptr);
        } else {
            ASSERT_NE(opened, nullptr);
            EXPECT_EQ(Str(opened->windowTitle()), "委托申请管理");
            ASSERT_EQ(opened->cmbLocation->count(), 2);
            EXPECT_EQ(Str(opened->cmbLocation->itemText(0)), "南区借书处");
            EXPECT_EQ(Str(opened->cmbLocation->itemText(1)), "北区借书处");
            // The box lists desks by sequence, so P02 (sequence 1) comes before P01 (sequence 2).
            EXPECT_EQ(opened->cmbLocation->currentIndex(), -1) << "nothing listed until a desk is chosen";
            EXPECT_EQ(opened->spdBook->MaxRows(), 0);
            EXPECT_EQ(opened->spdReader->MaxRows(), 0);
            const char* keys[] = {"Modify", "Delete", "Up", "Down", "DeleteOld", "DeleteAllOld"};
            const char* captions[] = {"修改", "删除", "上移", "下移", "清除", "清空"};
            const auto& items = opened->tbFindManage->Bar("Standard").Controls();
            // Of eleven controls, Search is at 1, the first four commands at 3 to 6 and the two
            // clearing commands at 8 and 9; i + 3 below 4 and i + 4 after skip index 7. Each image
            // key equals its command key.
            ASSERT_EQ(items.size(), 11u);
            EXPECT_EQ(Str(items[1]->Key()), "Search");
            for (std::size_t i = 0; i < 6; ++i) {
                const std::size_t at = i < 4 ? i + 3 : i + 4;
                EXPECT_EQ(Str(items[at]->Key()), keys[i]);
                EXPECT_EQ(Str(items[at]->Caption()), captions[i]);
                EXPECT_EQ(Str(items[at]->Image()), keys[i]);
            }
        }
        closeMain(*main);
    }
}

TEST_F(RequestQueueManager, a_desk_lists_its_titles_with_open_requests_and_a_title_its_queue_expired_rows_red)
{
    request(0, title, "P01", 20, 5);  // ended 2026-11-16: expired
    request(1, title, "P01", 5, 5);   // ends today: not expired
    request(2, title, "P01", 1, 15);
    request(3, other, "P02");          // another desk's title
    // Flag "2" marks a cancelled request; as the other title's only request at P01, it puts no row
    // for that title in P01's list.
    library().AddRequest({.reader = readers[4], .title = other, .holding = "P01", .pickup = "B01",
                          .flag = "2"});  // cancelled: no title of the desk
    open();
    chooseLocation("北区借书处");
    ASSERT_EQ(manager->spdBook->MaxRows(), 1);
    // Expected texts are indexed by grid column; the loop compares only 2 to 4, and columns 1 and
    // 6 are checked against the call and record numbers.
    const char* cells[] = {nullptr, "", "红楼梦", "曹雪芹", "人民文学出版社", nullptr, ""};
    EXPECT_EQ(Str(manager->spdBook->TextMatrix(1, 1)), Str(title.callNo));
    for (int col = 2; col <= 4; ++col)
        EXPECT_EQ(Str(manager->spdBook->TextMatrix(1, col)), cells[col]) << col;
    EXPECT_EQ(Str(manager->spdBook->TextMatrix(1, 6)), Str(title.marcNo));
    EXPECT_EQ(manager->spdReader->MaxRows(), 0);

    chooseTitle(1);
    EXPECT_EQ(queueGrid(), readerIds({0, 1, 2}));
    EXPECT_EQ(Str(manager->spdReader->TextMatrix(1, 2)), "赵一");
    EXPECT_EQ(Str(manager->spdReader->TextMatrix(1, 6)), "5");
    EXPECT_EQ(Str(manager->spdReader->TextMatrix(1, 7)), "2026-11-16");
    EXPECT_EQ(Str(manager->spdReader->TextMatrix(2, 7)), "2026-12-01");
    // An end date before today colours the row; the request begun 5 days ago for 5 days ends today
    // and is not coloured.
    EXPECT_EQ(manager->spdReader->RowForeColor(1), frmApplyManage::kExpiredRowColor);
    EXPECT_NE(manager->spdReader->RowForeColor(2), frmApplyManage::kExpiredRowColor) << "ends today";
    EXPECT_NE(manager->spdReader->RowForeColor(3), frmApplyManage::kExpiredRowColor);

    // The column titles are no title: the queue empties.
    chooseTitle(0);
    EXPECT_EQ(manager->spdReader->MaxRows(), 0);

    chooseLocation("南区借书处");
    ASSERT_EQ(manager->spdBook->MaxRows(), 1);
    EXPECT_EQ(Str(manager->spdBook->TextMatrix(1, 2)), "西游记");
}

TEST_F(RequestQueueManager, the_commands_do_nothing_while_their_grid_is_empty)
{
    request(0, title, "P01", 20, 5);
    open();
    for (const char* key : {"Modify", "Delete", "Up", "Down", "DeleteOld", "DeleteAllOld"})
        click(key);  // nothing chosen: no title, no queue
    chooseLocation("北区借书处");
    // DeleteAllOld is left out once a desk is chosen, since it acts on the desk's whole list
    // rather than on a chosen queue.
    for (const char* key : {"Modify", "Delete", "Up", "Down", "DeleteOld"})
        click(key);  // titles, but no queue yet
    // Nothing was queued, so any question raised would show up here.
    EXPECT_TRUE(messages.messages().empty()) << "no question asked";
    EXPECT_EQ(queueOf(title), place(0, 1));
    EXPECT_EQ(logs(), "");
}

TEST_F(RequestQueueManager, cancelling_the_second_of_four_moves_the_later_ones_up_at_that_desk_only)
{
    queueOfFour();
    request(4, title, "P02");
    request(5, title, "P02");
    openQueue(2);
    messages.queueAnswer(MessageAnswer::Ok, {.code = "QCM003"});
    click("Delete");

    // Readers 2 and 3 move from places 3 and 4 to 2 and 3, while the cancelled request keeps its
    // row with number 0 and flag "2".
    EXPECT_EQ(queueOf(title), place(0, 1) + place(1, 0, "2") + place(2, 2) + place(3, 3));
    EXPECT_EQ(queueOf(title, "P02"), place(4, 1) + place(5, 2)) << "another desk's queue stays";
    EXPECT_EQ(logs(), logOf("44006", 1, title));
    // The grid is reloaded after the cancel and no longer lists reader 1.
    EXPECT_EQ(queueGrid(), readerIds({0, 2, 3}));
}

TEST_F(RequestQueueManager, declining_the_question_changes_nothing)
{
    queueOfFour();
    // Reader 1 also holds an expired request of the other title at P01, so DeleteAllOld would have
    // had something to cancel had the answer been Ok.
    request(1, other, "P01", 20, 5);
    for (const char* key : {"Delete", "DeleteOld", "DeleteAllOld"}) {
        SCOPED_TRACE(key);
        openQueue(2);
        messages.queueAnswer(MessageAnswer::Cancel, {.code = "QCM003"});
        click(key);
        EXPECT_EQ(queueOf(title), place(0, 1) + place(1, 2) + place(2, 3) + place(3, 4));
        EXPECT_EQ(queueOf(other), place(1, 1));
        EXPECT_EQ(logs(), "");
        // Unloaded each round, so openQueue builds a fresh form.
        LIB_UnloadForm(manager.data());
    }
}

TEST_F(RequestQueueManager, a_request_allocated_meanwhile_is_neither_cancelled_shifted_nor_swapped)
{
    const struct {
        const char* key;
        int row;
        bool asks;
    } commands[] = {{"Delete", 2, true}, {"Up", 3, false}, {"Down", 1, false}, {"Delete", 3, true}};
    for (const auto& c : commands) {
        SCOPED_TRACE(std::string(c.key) + " on row " + std::to_string(c.row));
        database.run({"DELETE FROM relegate_lst"});
        queueOfFour();
        openQueue(c.row);
        // Another desk allocates a copy to the second reader meanwhile.
        database.run({"UPDATE relegate_lst SET relegate_flag = '1', relegate_no = 0 WHERE cert_id = '" + readers[1] +
                          "'",
                      "UPDATE relegate_lst SET relegate_no = relegate_no - 1 WHERE relegate_no > 2"});
        // The other desk's result: reader 1 allocated with number 0 and flag "1", and readers 2
        // and 3 moved up to places 2 and 3, while the form still shows the four rows it loaded.
        const std::string meanwhile = place(0, 1) + place(1, 0, "1") + place(2, 2) + place(3, 3);
        if (c.asks)
            messages.queueAnswer(MessageAnswer::Ok, {.code = "QCM003"});
        // Every command but Delete on row 3 touches reader 1's changed row and ends with the
        // rows-changed message, expected as kRowsChangedMessage without its first character.
        if (c.row != 3 || QLatin1String(c.key) != QLatin1String("Delete"))
            messages.queueAnswer(MessageAnswer::Ok, {.text = QString::fromUtf16(kRowsChangedMessage).mid(1)});
        click(c.key);
        // No steps left shows that each queued question and message was raised.
        EXPECT_EQ(messages.stepsLeft(), 0u);
        if (c.row == 3 && QLatin1String(c.key) == QLatin1String("Delete")) {
            // The third reader's request is still open: it is cancelled from
            // the place it holds now, and the fourth moves up behind it.
            EXPECT_EQ(queueOf(title), place(0, 1) + place(1, 0, "1") + place(2, 0, "2") + place(3, 2));
            EXPECT_EQ(logs(), logOf("44006", 2, title));
        } else {
            EXPECT_EQ(queueOf(title), meanwhile);
            EXPECT_EQ(logs(), "");
        }
        LIB_UnloadForm(manager.data());
        // Log rows are cleared so that the next round's logs() starts empty.
        database.run({"DELETE FROM log_detl"});
    }
}

TEST_F(RequestQueueManager, up_and_down_swap_two_neighbours_and_nothing_else)
{
    const struct {
        int row;
        const char* key;
        int chosenAfter;
    } swaps[] = {{3, "Up", 2}, {2, "Down", 3}};
    for (const auto& s : swaps) {
        SCOPED_TRACE(s.key);
        database.run({"DELETE FROM relegate_lst", "DELETE FROM log_detl"});
        queueOfFour();
        openQueue(s.row);
        click(s.key);
        // Up on row 3 and Down on row 2 both swap readers 1 and 2 between places 2 and 3, leaving
        // places 1 and 4 alone; each moved request writes one 44005 row.
        EXPECT_EQ(queueOf(title), place(0, 1) + place(1, 3) + place(2, 2) + place(3, 4));
        EXPECT_EQ(logs(), logOf("44005", 1, title) + logOf("44005", 2, title));
        EXPECT_EQ(queueGrid(), readerIds({0, 2, 1, 3}));
        // chosenAfter is the row the moved request lands on.
        EXPECT_EQ(manager->spdReader->ActiveRow(), s.chosenAfter) << "the moved request stays chosen";
        LIB_UnloadForm(manager.data());
    }
}

TEST_F(RequestQueueManager, up_from_the_first_and_down_from_the_last_or_a_single_request_move_nothing)
{
    // The first row cannot go up, the last cannot go down, and a single request has no neighbour,
    // so each case must leave the rows and the log untouched.
    const struct {
        int requests;
        int row;
        const char* key;
    } cases[] = {{4, 1, "Up"}, {4, 4, "Down"}, {1, 1, "Up"}, {1, 1, "Down"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " from row " + std::to_string(c.row));
        database.run({"DELETE FROM relegate_lst"});
        for (int r = 0; r < c.requests; ++r)
            request(r, title);
        const std::string before = queueOf(title);
        openQueue(c.row);
        click(c.key);
        EXPECT_EQ(queueOf(title), before);
        EXPECT_EQ(logs(), "");
        LIB_UnloadForm(manager.data());
    }
}

TEST_F(RequestQueueManager, clearing_a_titles_expired_requests_renumbers_nothing)
{
    request(0, title, "P01", 20, 5);  // expired
    request(1, title, "P01", 1, 15);
    request(2, title, "P01", 30, 10);  // expired
    request(3, title, "P01", 5, 5);   // ends today
    request(4, title, "P02", 20, 5);  // expired at another desk
    openQueue();
    messages.queueAnswer(MessageAnswer::Ok, {.code = "QCM003"});
    click("DeleteOld");

    // Readers 0 and 2 are cancelled, and readers 1 and 3 keep places 2 and 4, leaving gaps at 1
    // and 3; P02's expired request lies outside the chosen queue.
    EXPECT_EQ(queueOf(title), place(0, 0, "2") + place(1, 2) + place(2, 0, "2") + place(3, 4));
    EXPECT_EQ(queueOf(title, "P02"), place(4, 1));
    EXPECT_EQ(logs(), logOf("44006", 0, title) + logOf("44006", 2, title));
    EXPECT_EQ(queueGrid(), readerIds({1, 3}));
    // Only the queue grid is reloaded after this clear.
    EXPECT_EQ(manager->spdBook->MaxRows(), 1) << "the title list is not reloaded";
}

TEST_F(RequestQueueManager, clearing_the_desk_cancels_its_expired_requests_with_one_log_row_each)
{
    request(0, title, "P01", 20, 5);  // expired
    request(1, title, "P01", 1, 15);
    request(2, other, "P01", 30, 10);  // expired, the title's only request
    request(3, other, "P02", 20, 5);   // expired at another desk
    request(4, title, "P01", 5, 5);    // ends today
    openQueue();
    messages.queueAnswer(MessageAnswer::Ok, {.code = "QCM003"});
    click("DeleteAllOld");

    // Every expired request at P01 is cancelled across titles, again without renumbering: readers
    // 1 and 4 keep places 2 and 3.
    EXPECT_EQ(queueOf(title), place(0, 0, "2") + place(1, 2) + place(4, 3));
    EXPECT_EQ(queueOf(other), place(2, 0, "2"));
    EXPECT_EQ(queueOf(other, "P02"), place(3, 1));
    EXPECT_EQ(logs(), logOf("44006", 0, title) + logOf("44006", 2, other));
    // All rows of one clear share date, time, worker, computer and location name, taken from the
    // fixture, with one row per cancelled request.
    EXPECT_EQ(rows("SELECT DISTINCT log_date, log_time, wkr_no, computer, location_name FROM log_detl "
                   "WHERE log_type = '44006'"),
              "2026-12-01|09:30:00|0002|DESK-A01|总馆借书处\n");
    // The other title lost its only open request at P01, so the reloaded list holds the first
    // title alone and the queue grid is emptied.
    ASSERT_EQ(manager->spdBook->MaxRows(), 1) << "the titles are listed again";
    EXPECT_EQ(Str(manager->spdBook->TextMatrix(1, 1)), Str(title.callNo));
    EXPECT_EQ(manager->spdReader->MaxRows(), 0);
}

TEST_F(RequestQueueManager, the_keep_days_editor_changes_the_chosen_request_only)
{
    queueOfFour();
    request(4, other, "P01");
    openQueue();
    // A double click on the column titles opens no editor.
    emit manager->spdReader->DblClick(0, 1);

    // The second row's editor opens with reader 1's request: begun 2026-11-30 for 15 days, ending
    // 2026-12-15; 40 days from that begin date gives 2027-01-09.
    messages.queueModal(
        [](QDialog& shown) {
            auto& editor = static_cast<KeepDayEditor&>(shown);
            EXPECT_EQ(Str(editor.lblBeginDate->text()), "2026-11-30");
            EXPECT_EQ(Str(editor.lblOldKeepDay->text()), "15");
            EXPECT_EQ(Str(editor.lblEndDate->text()), "2026-12-15");
            editor.txtNewKeepDay->setText("40");
            editor.cmdOK->click();
        },
        "frmApplyEdit");
    emit manager->spdReader->DblClick(2, 3);
    // Only reader 1's row changes; the other title's request at P01 keeps 15 days as well.
    EXPECT_EQ(rows("SELECT cert_id, relegate_keep_days, relegate_end_date FROM relegate_lst ORDER BY rele_key_no"),
              Str(readers[0]) + "|15|2026-12-15\n" + Str(readers[1]) + "|40|2027-01-09\n" + Str(readers[2]) +
                  "|15|2026-12-15\n" + Str(readers[3]) + "|15|2026-12-15\n" + Str(readers[4]) + "|15|2026-12-15\n");
    EXPECT_EQ(logs(), logOf("44005", 1, title));
    // The grid row shows the new days and end date after the edit.
    EXPECT_EQ(Str(manager->spdReader->TextMatrix(2, 6)), "40");
    EXPECT_EQ(Str(manager->spdReader->TextMatrix(2, 7)), "2027-01-09");

    // 修改 on the chosen row; 取消 writes nothing.
    manager->spdReader->SetActiveCell(3, 1);
    messages.queueModal([](QDialog& shown) {
        auto& editor = static_cast<KeepDayEditor&>(shown);
        editor.txtNewKeepDay->setText("3");
        editor.cmdCancel->click();
    },
                        "frmApplyEdit");
    // Modify opens the same editor on chosen row 3; cancelling it writes neither a row nor a log.
    click("Modify");
    EXPECT_EQ(logs(), logOf("44005", 1, title));
    EXPECT_EQ(rows("SELECT relegate_keep_days FROM relegate_lst WHERE cert_id = '" + readers[2] + "'"), "15\n");
}

// Another desk holds the title's queue past the lock timeout: every change
// stops with the locked message and writes nothing. (On SQLite a desk's
// transaction holds the whole database from its begin, so the other desk's
// hold is met before anything is read.)
class RequestQueueManagerOnPostgres : public RequestQueueManager {};

TEST_F(RequestQueueManagerOnPostgres, a_queue_another_desk_holds_stops_every_change_with_nothing_written)
{
    // Reader 0's request is expired, so DeleteOld and DeleteAllOld have a row to act on.
    request(0, title, "P01", 20, 5);
    for (int r = 1; r < 4; ++r)
        request(r, title);
    // Each command with its row, whether QCM003 is answered before the lock message, and whether
    // the editor comes first with 40 days typed.
    const struct {
        const char* key;
        int row;
        bool asks;   // QCM003 first
        bool edits;  // the keep-days editor first
    } commands[] = {{"Modify", 2, false, true},    {"Delete", 2, true, false},   {"Up", 2, false, false},
                    {"Down", 2, false, false},     {"DeleteOld", 1, true, false}, {"DeleteAllOld", 1, true, false}};
    const std::string before = queueOf(title);
    // A second connection standing for the other desk.
    auto otherDesk = database.connect();
    for (const auto& c : commands) {
        SCOPED_TRACE(c.key);
        openQueue(c.row);
        otherDesk->Begin();
        // Holds the title's call_no_lst row in an open transaction; the form's change meets that
        // lock and waits out the lock timeout.
        otherDesk->Query("SELECT call_no FROM call_no_lst WHERE call_no = '" + title.callNo + "' FOR UPDATE");
        if (c.asks)
            messages.queueAnswer(MessageAnswer::Ok, {.code = "QCM003"});
        if (c.edits) {
            messages.queueModal(
                [](QDialog& shown) {
                    auto& editor = static_cast<KeepDayEditor&>(shown);
                    editor.txtNewKeepDay->setText("40");
                    editor.cmdOK->click();
                },
                "frmApplyEdit");
        }
        // The lock failure is expected as a message with an empty code and this text, queued
        // before the click that raises it.
        messages.queueAnswer(MessageAnswer::Ok, {.code = "", .text = "该记录已经被锁定!"});
        click(c.key);
        // Rolled back only after the click returns, so the lock is held for the whole command.
        otherDesk->Rollback();

        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(queueOf(title), before);
        // Every open request except reader 0's 5-day one still holds 15 days, so Modify's 40 was
        // not written.
        EXPECT_EQ(rows("SELECT DISTINCT relegate_keep_days FROM relegate_lst WHERE relegate_flag = '0' "
                       "AND relegate_keep_days <> 5"),
                  "15\n");
        EXPECT_EQ(logs(), "");
        LIB_UnloadForm(manager.data());
    }
}

// A change whose commit goes out and whose answer is lost, in a library
// without commit marks: the worker takes the reconnect and is told that the
// server cannot say whether it kept the change; the queue is read again and
// shows the change the server kept.
TEST_F(RequestQueueManagerOnPostgres, a_cancel_whose_commit_cannot_be_told_is_listed_as_the_server_kept_it)
{
    queueOfFour();
    openQueue(2);
    messages.queueAnswer(MessageAnswer::Ok, {.code = "QCM003"});
    // Arranges through the database and message helpers for the next commit's answer to be lost,
    // with the worker's steps for the reconnect and the cannot-tell message queued.
    desktest::LoseTheNextCommitsAnswerWithoutMarks(database, messages);
    click("Delete");
    // No steps left shows that the reconnect and the message were both raised.
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_EQ(queueOf(title), place(0, 1) + place(1, 0, "2") + place(2, 2) + place(3, 3)) << "the server kept it";
    // The queue grid was read again and matches what the server kept.
    EXPECT_EQ(queueGrid(), readerIds({0, 2, 3}));
}

}  // namespace
