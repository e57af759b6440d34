/*
 * Exercises the circulation rule editor against a test database. SetUp builds the schema and four
 * rules: one used by a composition, one by a current loan, and two used by nothing. It also loads
 * message texts into gvarMessages, sets the worker number, pins the server clock and writes a help
 * file. Each test opens the window through open(), works it through QTest keys and clicks, and
 * reads rows back with savedRule, whose 37 values follow kRuleColumns' order. Scripted message
 * answers name the message code each box must carry. The later tests rename tables while a check
 * runs and race two saves, so that a failed check or a lost race is reported instead of saving.
 */
#include "circrules/frmRuleEditNew.h"

#include "circrules/circrulestore.h"

#include "core/config.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "db/demolibrary.h"
#include "db/fixturebuilder.h"
#include "db/schema.h"
#include "platform/db/procedures/serverclock.h"
#include "platform/text/codepage.h"
#include "platform/ui/scriptedmessages.h"
#include "platform/ui/screen.h"
#include "tests/support/fixtures.h"
#include "tests/support/str.h"
#include "tests/support/testdatabase.h"
#include "tests/support/windowtest.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <span>
#include <thread>

namespace {

using ui::MessageAnswer;

using testsupport::Str;

using testsupport::DeleteLaterNow;

// The 37 columns, in the order RuleRow's values and savedRule's indexes use. Indexes used below:
// 12 preg_keep_days, 22 fst_fine_price, 26 fst_notice_no, 32 rule_flag, 33 reg_day, 34 upt_day, 35
// resp_wkr, 36 rele_keep_days.
const char kRuleColumns[] =
    "rule_no, rule_name, time_unit, norm_term, limt_lend_qty, max_lend_qty, perg_ysno, renew_ysno, max_renew_times, "
    "renew_bef_exp_days, fst_renew_days, add_renew_days, preg_keep_days, min_use_days, use_bef_exp_days, "
    "use_aft_asback_days, max_excd_times, fst_notice, snd_notice, thd_notice, unfine_ext_days, fst_fine_days, "
    "fst_fine_price, other_fine_price, tech_fee, serv_fee, fst_notice_no, snd_notice_no, thd_notice_no, "
    "preg_notice_no, keep_book_qty, renew_calc_flag, rule_flag, reg_day, upt_day, resp_wkr, rele_keep_days";

QString RuleRow(const QString& values)
{
    // The values are pasted as written, so each caller quotes its own strings.
    return QStringLiteral("INSERT INTO circ_rule (%1) VALUES (%2)").arg(QLatin1String(kRuleColumns), values);
}

class RuleEditor : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        auto session = database.connect();
        database.createSchema(*session);
        database.run({
            // Used by a composition row.
            RuleRow("'0000000001','中文图书普通借阅','D',30,10,20,'1','1',2,3,30,15,7,1,3,7,3,3,10,20,3,30,0.1,0.2,5,2,"
                    "'TZ001','TZ002','TZ003','YY001',0,'0','1','2025-01-01','2025-01-01','0001',10"),
            // Used by a current loan.
            RuleRow("'0000000002','教师借阅','D',90,20,40,'1','1',2,3,30,15,10,1,3,7,3,3,10,20,3,30,0.1,0.2,5,2,"
                    "'TZ001','TZ002','TZ003','YY001',0,'0','1','2025-01-01','2025-01-01','0001',14"),
            // Used by nothing; hours, no reservations, renewals from the due date.
            RuleRow("'0000000003','工具书短期借阅','H',4,2,3,'0','1',2,3,30,15,7,1,3,7,3,3,10,20,0,30,12345.5,1.25,5,2,"
                    "'TZ101','TZ102','TZ103','YY101',1,'1','1','2025-01-01','2025-02-01','0002',9"),
            RuleRow("'COPY000007','复印外借','H',2,1,1,'0','0',0,0,0,0,1,0,0,0,0,0,0,0,0,0,1,2,0,0,"
                    "'','','','',1,'0','1','2025-01-01','2025-01-01','0001',1"),
            "INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c, r_dep_id) "
            "VALUES (1, '0000000001', '*', '*', '*', '*')",
        });
        // The loan is built on rule 0000000002, which is what makes that rule "used by a loan".
        demo::FixtureBuilder library(*session, QDate(2026, 12, 1));
        library.AddLoan({.reader = library.AddReader({.certId = "R0001"}).certId,
                         .copy = library.AddCopy({.propNo = "P0001"}),
                         .rule = "0000000002"});
        database.connectClient();
        // The message texts are loaded so the window's boxes can be matched by message code.
        std::vector<std::vector<Variant>> rows;
        for (const demo::DemoMessage& message : demo::DemoMessages())
            rows.push_back({QString::fromLatin1(message.code), QString::fromUtf16(message.text)});
        gvarMessages = testsupport::MakeResult({"msg_id", "msg_content"}, rows);
        // The worker number and the pinned clock appear in saved rows as resp_wkr "0001" and as
        // reg_day or upt_day "2026-12-01".
        gstrWorkerNo = "0001";
        db::ServerClock::Pin(QDateTime(QDate(2026, 12, 1), QTime(9, 30, 0)));
        // Each entry is a box number, a title and a text. Entry 51 stops reading, so entry 04
        // after it is never used and box 4 falls back to its label in the help test.
        writeHelp("00：借阅规则代码：规则的唯一代码。\r\n"
                  "\r\n"
                  "03：正常借期：读者借阅一册书刊的正常期限。\r\n"
                  "22：首次罚款单价：以元为单位。\r\n"
                  "51：不读：这一行之后的都不读。\r\n"
                  "04：限借册数：不会读到。\r\n");
    }

    void writeHelp(const QString& text)
    {
        QDir(folder.path()).mkpath("CFG/SYS");
        QFile file(folder.filePath("CFG/SYS/ruleedit.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is written in the client code page, not UTF-8.
        file.write(text::ToCodePage(text));
    }

    // Opens the editor as its opener does and brings it to the front.
    QPointer<frmRuleEditNew> open(qint16 dealType, const QString& ruleNo = {})
    {
        // The deal type and rule code are set before show, so they are in place when the window
        // loads the rule.
        auto* window = new frmRuleEditNew;
        window->intDealType = dealType;
        window->strRuleNo = ruleNo;
        window->show();
        window->activateWindow();
        // The window must be active before the test goes on, since its first focus and the help
        // panel depend on focus arriving.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return window;
    }

    static void type(QLineEdit* box, const QString& text)
    {
        // Focus is given with the Tab reason, the way a worker reaching the box would give it.
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(box, text);
    }

    // Chinese cannot go through keyClicks; each character is a key of its own.
    static void typeChinese(QLineEdit* box, const QString& text)
    {
        box->setFocus(Qt::TabFocusReason);
        // Each character goes as a key event carrying its text under Key_unknown, which the box
        // inserts as typed text.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    static void clickOk(frmRuleEditNew& window) { QTest::mouseClick(window.cmdOk, Qt::LeftButton); }

    // A check box or option is clicked on its indicator, at its left end.
    static void tick(QAbstractButton* button)
    {
        // (6, h/2) lies on the indicator at the left end, wherever the caption ends.
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
    }

    // Every column of the rule as its text, "" when there is no such rule.
    QStringList savedRule(const QString& code)
    {
        const db::Rowset rows = database.connect()->Query(
            QStringLiteral("SELECT %1 FROM circ_rule WHERE rule_no = '%2'").arg(QLatin1String(kRuleColumns), code));
        QStringList values;
        // The row-count guard gives an empty list for a missing rule; otherwise there are exactly
        // 37 values.
        for (int c = 0; rows.rowCount > 0 && c < 37; ++c) {
            const Variant& value = rows.value(0, c);
            // Numbers go through QString::number(double), so a stored 12.50 reads "12.5" and 4
            // reads "4"; money is compared in that form here, not as the window shows it.
            values.append(value.isNumber() ? QString::number(value.toDouble()) : value.toText());
        }
        return values;
    }

    testsupport::TestDatabase database;
    testsupport::TestClientFolder folder{QString()};
};

TEST_F(RuleEditor, each_kind_of_work_opens_with_its_caption_values_and_locks)
{
    struct Case {
        qint16 dealType;
        const char* ruleNo;
        const char* caption;
        const char* code;
        const char* name;
        bool codeEnabled;
        bool enabledTicked;
        bool enabledEnabled;
        bool readTicked;
        bool readEnabled;
        bool hours;
    } const cases[] = {
        {frmRuleEditNew::DealNew, "", "借阅规则管理- 新增", "", "", true, true, true, false, true, false},
        {frmRuleEditNew::DealChange, "0000000001", "借阅规则管理- 修改", "0000000001", "中文图书普通借阅", false, true,
         false, false, false, false},  // used by a composition
        {frmRuleEditNew::DealChange, "0000000002", "借阅规则管理- 修改", "0000000002", "教师借阅", false, true, false,
         false, false, false},  // used by a loan
        {frmRuleEditNew::DealChange, "0000000003", "借阅规则管理- 修改", "0000000003", "工具书短期借阅", false, true, true,
         false, false, true},
        {frmRuleEditNew::DealChange, "COPY000007", "借阅规则管理- 修改", "COPY000007", "复印外借", false, true, true, true,
         false, true},
        {frmRuleEditNew::DealCopy, "0000000003", "借阅规则管理- 复制", "", "", true, true, true, false, true, true},
    };
    // Each case opens and deletes its own window, so no state carries over between them.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " " + c.ruleNo);
        QPointer<frmRuleEditNew> window = open(c.dealType, c.ruleNo);
        EXPECT_EQ(Str(window->windowTitle()), c.caption);
        EXPECT_EQ(Str(window->txtField[0]->text()), c.code);
        EXPECT_EQ(Str(window->txtField[1]->text()), c.name);
        EXPECT_EQ(window->txtField[0]->isEnabled(), c.codeEnabled);
        EXPECT_EQ(window->chkEnabled->isChecked(), c.enabledTicked);
        EXPECT_EQ(window->chkEnabled->isEnabled(), c.enabledEnabled);
        EXPECT_EQ(window->chkRead->isChecked(), c.readTicked);
        EXPECT_EQ(window->chkRead->isEnabled(), c.readEnabled);
        EXPECT_EQ(window->optTimeUnit[0]->isChecked(), c.hours);
        EXPECT_EQ(window->optTimeUnit[1]->isChecked(), !c.hours);
        // OK starts disabled whatever the deal type, until something is typed or a choice is
        // reached.
        EXPECT_FALSE(window->cmdOk->isEnabled());
        for (QGroupBox* frame : window->fraRule)
            EXPECT_TRUE(frame->isEnabled());
        // The pointer must be back to the default after loading, including the loads that looked
        // up whether the rule is in use.
        EXPECT_EQ(Screen.MousePointer(), vbDefault);
        delete window.data();
    }
}

// Money is shown with two decimals: 12345.5 as "12345.50" and a tech fee of 5 as "5.00". Counts
// are shown as stored.
TEST_F(RuleEditor, a_loaded_rule_fills_every_box_and_choice_with_money_formatted)
{
    QPointer<frmRuleEditNew> window = open(frmRuleEditNew::DealCopy, "0000000003");
    const std::map<int, const char*> boxes = {
        {3, "4"},        {4, "2"},     {5, "3"},      {8, "2"},      {12, "7"},     {20, "0"},     {21, "30"},
        {22, "12345.50"}, {23, "1.25"}, {24, "5.00"}, {25, "2.00"}, {26, "TZ101"}, {29, "YY101"}, {30, "1"},
    };
    for (const auto& [field, text] : boxes)
        EXPECT_EQ(Str(window->txtField[static_cast<size_t>(field)]->text()), text) << field;
    EXPECT_FALSE(window->chkPreg->isChecked());
    EXPECT_TRUE(window->chkRenew->isChecked());
    EXPECT_TRUE(window->optRenewDay[1]->isChecked()) << "\"1\": from the due date";
    // The notice number box is hidden but still holds the loaded value.
    EXPECT_TRUE(window->txtField[26]->isHidden());

    QPointer<frmRuleEditNew> fresh = open(frmRuleEditNew::DealNew);
    EXPECT_TRUE(fresh->optRenewDay[0]->isChecked()) << "a new rule renews from the renewal day";
}

TEST_F(RuleEditor, the_masks_take_and_refuse_keys_as_a_worker_types)
{
    // "|" marks the caret; "<" is Backspace, ">" Delete, "k" the keypad's point.
    struct Case {
        int field;
        const char* before;
        const char* keys;
        const char* after;
    } const cases[] = {
        {3, "|", "12a3.-", "123"},
        {30, "12|", "<", "1"},
        {0, "|", "AB-1", "AB-1"},
        {22, "|", "123456", "12345"},           // a sixth integer digit
        {22, "12345|", ".67", "12345.67"},
        {22, "12345.67|", "8", "12345.67"},     // a third decimal
        {22, "1.5|", ".", "1.5"},               // a second point
        {22, "|", "x+", ""},
        {22, "|12345.6", "9", "12345.6"},       // a sixth digit before the point
        {22, "|123.4", "9", "9123.4"},
        {22, "1|234", ".", "1234"},             // three digits would follow the point
        {22, "12|34", ".", "12.34"},
        {22, "12|", "k5", "12.5"},
        {22, "12.|34", "<", "12.34"},           // Backspace behind an inner point
        {22, "12|.34", ">", "12.34"},           // Delete before it
        {22, ".|5", "<", "5"},                  // a leading point may go
        {22, "12.|", "<", "12"},                // and a trailing one
        {22, "12.3|4", "<", "12.4"},
        {23, "|", "1234", "123"},
        {23, "123|", ".456", "123.45"},
        {23, "|99.5", "1", "199.5"},
        {24, "|999.5", "1", "999.5"},
        {25, "|", "5.555", "5.55"},
    };
    // One window serves every case; each case sets the text and caret directly and only then sends
    // keys.
    QPointer<frmRuleEditNew> window = open(frmRuleEditNew::DealNew);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("box ") + std::to_string(c.field) + " " + c.before + " + " + c.keys);
        QLineEdit* box = window->txtField[static_cast<size_t>(c.field)];
        box->setFocus(Qt::TabFocusReason);
        const QString before = QString::fromUtf8(c.before);
        box->setText(QString(before).remove(u'|'));
        // The caret goes where "|" stood, so "12|34" means text "1234" with the caret at 2.
        box->setCursorPosition(static_cast<int>(before.indexOf(u'|')));
        for (QChar key : QString::fromUtf8(c.keys)) {
            // The fine boxes allow five integer digits and two decimals; fields 23 to 25 have
            // smaller integer limits, as the cases show.
            if (key == u'<')
                QTest::keyClick(box, Qt::Key_Backspace);
            else if (key == u'>')
                QTest::keyClick(box, Qt::Key_Delete);
            else if (key == u'k')
                QTest::keyClick(box, Qt::Key_Period, Qt::KeypadModifier);
            else
                QTest::keyClicks(box, QString(key));
        }
        EXPECT_EQ(Str(box->text()), c.after);
    }
}

TEST_F(RuleEditor, leaving_a_box_formats_the_code_and_money)
{
    struct Case {
        int field;
        const char* typed;
        const char* shown;
    } const cases[] = {
        {0, "12", "0000000012"}, {0, "A12", "A12"},      {0, "", ""},          {3, "007", "007"},
        {22, "12.5", "12.50"},   {22, "12345.", "12345.00"}, {22, ".5", "0.50"}, {23, "5", "5.00"},
        {25, "", ""},
    };
    // Tab leaves the box, which is when formatting happens. An all-digit code is padded to ten
    // digits ("12" becomes "0000000012"), and money gets two decimals (".5" becomes "0.50"). Empty
    // boxes stay empty.
    QPointer<frmRuleEditNew> window = open(frmRuleEditNew::DealNew);
    for (const Case& c : cases) {
        QLineEdit* box = window->txtField[static_cast<size_t>(c.field)];
        box->clear();
        type(box, c.typed);
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_FALSE(box->hasFocus());
        EXPECT_EQ(Str(box->text()), c.shown) << c.field << " " << c.typed;
    }
}

TEST_F(RuleEditor, enter_moves_on_as_tab_does_and_never_saves)
{
    QPointer<frmRuleEditNew> window = open(frmRuleEditNew::DealNew);
    // Return and keypad Enter each move focus to the next box, as Tab would.
    type(window->txtField[3], "30");
    QTest::keyClick(window->txtField[3], Qt::Key_Return);
    EXPECT_TRUE(window->txtField[4]->hasFocus());
    QTest::keyClick(window->txtField[4], Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(window->txtField[5]->hasFocus());

    window->chkEnabled->setFocus(Qt::TabFocusReason);
    // On a check box Return also moves on; the window stays open and nothing is saved.
    QTest::keyClick(window->chkEnabled, Qt::Key_Return);
    EXPECT_TRUE(window->chkRead->hasFocus());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(savedRule("0000000030").isEmpty());
}

TEST_F(RuleEditor, typing_or_reaching_a_choice_enables_ok)
{
    QPointer<frmRuleEditNew> window = open(frmRuleEditNew::DealChange, "0000000003");
    // Reaching a text box alone leaves OK disabled. Reaching a check box enables it, as does
    // typing a character.
    window->txtField[3]->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(window->cmdOk->isEnabled()) << "arriving in a box changes nothing";
    window->chkPreg->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(window->cmdOk->isEnabled());

    QPointer<frmRuleEditNew> other = open(frmRuleEditNew::DealChange, "0000000003");
    type(other->txtField[4], "1");
    EXPECT_TRUE(other->cmdOk->isEnabled());
}

TEST_F(RuleEditor, the_help_panel_greets_first_then_explains_each_box)
{
    QPointer<frmRuleEditNew> window = open(frmRuleEditNew::DealNew);
    struct Step {
        int field;
        const char* title;
        const char* text;
    } const steps[] = {
        {0, "借阅规则：", "用于定义该读者类型，在当前馆藏地，借阅所属图书流通类型书刊的细则。"},
        {3, "正常借期：", "读者借阅一册书刊的正常期限。"},
        {22, "首次罚款单价：", "以元为单位。"},
        {4, "限借册数", "限借册数"},  // its line lies after the end of the entries
        {0, "借阅规则代码：", "规则的唯一代码。"},
    };
    // The code box takes focus first, while the panel still shows the greeting.
    EXPECT_TRUE(window->txtField[0]->hasFocus()) << "the code box is the first stop";
    EXPECT_EQ(Str(window->lblHelp[0]->text()), steps[0].title);
    EXPECT_EQ(Str(window->lblHelp[1]->text()), steps[0].text);
    // subspan(1) skips the greeting, already checked above.
    for (const Step& step : std::span(steps).subspan(1)) {
        window->txtField[static_cast<size_t>(step.field)]->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(Str(window->lblHelp[0]->text()), step.title) << step.field;
        EXPECT_EQ(Str(window->lblHelp[1]->text()), step.text) << step.field;
    }
    // Leaving for a check box clears the text but keeps the last title.
    window->chkRead->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(Str(window->lblHelp[0]->text()), "借阅规则代码：") << "leaving keeps the title";
    EXPECT_EQ(Str(window->lblHelp[1]->text()), "");
}

TEST_F(RuleEditor, without_a_help_file_a_box_is_explained_by_its_label)
{
    // With no help file, both the title and the text come from the box's label.
    QFile::remove(folder.filePath("CFG/SYS/ruleedit.txt"));
    QPointer<frmRuleEditNew> window = open(frmRuleEditNew::DealNew);
    window->txtField[1]->setFocus(Qt::TabFocusReason);
    window->txtField[0]->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(Str(window->lblHelp[0]->text()), "借阅规则代码：");
    EXPECT_EQ(Str(window->lblHelp[1]->text()), "借阅规则代码");
    window->txtField[12]->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(Str(window->lblHelp[0]->text()), "预约(委托)到书保留天数");
    EXPECT_EQ(Str(window->lblHelp[1]->text()), "预约(委托)到书保留天数");
}

TEST_F(RuleEditor, a_new_copy_lending_rule_is_saved_with_its_prefix_and_every_value_typed)
{
    QPointer<frmRuleEditNew> window = open(frmRuleEditNew::DealNew);
    // "12" with the read box ticked becomes COPY000012: the prefix, then the number padded to ten
    // characters in all.
    type(window->txtField[0], "12");
    typeChinese(window->txtField[1], "复印外借二");
    tick(window->chkRead);
    tick(window->optTimeUnit[0]);
    tick(window->chkPreg);
    const std::map<int, const char*> typed = {{3, "4"}, {4, "2"}, {12, "3"}, {22, "12.50"}, {23, "0.5"}, {30, "1"}};
    for (const auto& [field, text] : typed)
        type(window->txtField[static_cast<size_t>(field)], text);
    // The hidden notice box is set directly; the apostrophe shows the value is doubled inside its
    // SQL quote.
    window->txtField[26]->setText("T'Z");  // a notice number carries an apostrophe
    tick(window->optRenewDay[1]);
    clickOk(*window);

    // The procedure gets 34 arguments; boxes left empty go as 0 and the hidden notice boxes as ''.
    // The row it writes adds reg_day and upt_day from the pinned clock, resp_wkr from the worker
    // number, and rele_keep_days 3, copied from preg_keep_days (box 12).
    EXPECT_EQ(Str(gstrSQL), "LT_circ_rule 'COPY000012','复印外借二','H',4,2,0,'1','0',0,0,0,0,3,0,0,0,0,0,0,0,0,0,12.5,0.5,"
                            "0,0,'T''Z','','','',1,'1','1','0001'");
    EXPECT_EQ(savedRule("COPY000012"),
              (QStringList{"COPY000012", "复印外借二", "H", "4", "2", "0", "1", "0", "0", "0", "0", "0", "3", "0", "0", "0",
                           "0", "0", "0", "0", "0", "0", "12.5", "0.5", "0", "0", "T'Z", "", "", "", "1", "1", "1",
                           "2026-12-01", "2026-12-01", "0001", "3"}));
    // The window closes through deferred deletion, so pending deletions are run before checking
    // the pointer.
    DeleteLaterNow();
    EXPECT_TRUE(window.isNull()) << "the window closes after the save";
}

TEST_F(RuleEditor, a_code_that_already_begins_with_copy_is_not_prefixed_again)
{
    QPointer<frmRuleEditNew> window = open(frmRuleEditNew::DealNew);
    type(window->txtField[0], "COPY000099");
    tick(window->chkRead);
    clickOk(*window);
    EXPECT_EQ(savedRule("COPY000099").value(0), "COPY000099");
}

// Every refused code raises one box with the expected message code, and the window is kept as
// typed.
TEST_F(RuleEditor, refused_codes_show_their_message_and_keep_the_window_as_typed)
{
    struct Case {
        const char* code;
        bool copyLending;
        const char* message;
    } const cases[] = {
        {"", false, "ELT703"},
        {"   ", false, "ELT703"},
        {"1", false, "ELT700"},   // 0000000001
        {"7", true, "ELT700"},    // COPY000007, taken although 0000000007 is free
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.code + "\"");
        QPointer<frmRuleEditNew> window = open(frmRuleEditNew::DealNew);
        type(window->txtField[0], c.code);
        typeChinese(window->txtField[1], "新规则");
        if (c.copyLending)
            tick(window->chkRead);
        messages.queueAnswer(MessageAnswer::Ok, {.code = c.message});
        clickOk(*window);
        // No answers left means each expected box was really shown.
        EXPECT_EQ(messages.stepsLeft(), 0u);
        DeleteLaterNow();
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(Str(window->txtField[1]->text()), "新规则");
        EXPECT_EQ(window->chkRead->isChecked(), c.copyLending);
        EXPECT_EQ(Screen.MousePointer(), vbDefault);
        delete window.data();
    }
    // Still the four rules SetUp inserted.
    EXPECT_EQ(database.connect()->Query("SELECT count(*) FROM circ_rule").value(0, 0), Variant(4));
}

// The rule was unused when the window opened, so the box could be unticked. The composition added
// afterwards is found at save time, ELT702 is shown, and the tick is put back.
TEST_F(RuleEditor, a_rule_that_came_into_use_cannot_be_switched_off)
{
    QPointer<frmRuleEditNew> window = open(frmRuleEditNew::DealChange, "0000000003");
    ASSERT_TRUE(window->chkEnabled->isEnabled());
    tick(window->chkEnabled);
    ASSERT_FALSE(window->chkEnabled->isChecked());
    database.run({"INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c, r_dep_id) "
                  "VALUES (2, '0000000003', 'A01', '*', '*', '*')"});
    messages.queueAnswer(MessageAnswer::Ok, {.code = "ELT702"});
    clickOk(*window);
    DeleteLaterNow();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->chkEnabled->isChecked());
    EXPECT_EQ(savedRule("0000000003").value(34), "2025-02-01") << "nothing saved";

    // A second OK saves it still enabled, with upt_day moved to the pinned date.
    clickOk(*window);
    EXPECT_EQ(savedRule("0000000003").value(32), "1");
    EXPECT_EQ(savedRule("0000000003").value(34), "2026-12-01");
}

TEST_F(RuleEditor, a_change_saves_the_rule_under_its_own_code)
{
    QPointer<frmRuleEditNew> window = open(frmRuleEditNew::DealChange, "0000000003");
    window->txtField[1]->clear();
    typeChinese(window->txtField[1], "工具书借阅");
    window->txtField[22]->clear();
    type(window->txtField[22], "2");
    tick(window->chkEnabled);  // an unused rule may be switched off
    clickOk(*window);
    const QStringList saved = savedRule("0000000003");
    ASSERT_EQ(saved.size(), 37);
    EXPECT_EQ(saved[1], "工具书借阅");
    EXPECT_EQ(saved[22], "2");
    EXPECT_EQ(saved[32], "0");
    // Columns without a box, like reg_day and resp_wkr, go back as loaded.
    EXPECT_EQ(saved[26], "TZ101") << "the hidden values go back as loaded";
    EXPECT_EQ(saved[33], "2025-01-01");
    EXPECT_EQ(saved[35], "0001");
    EXPECT_EQ(saved[36], "9") << "a change leaves the consignment keep days alone";
}

TEST_F(RuleEditor, a_copy_takes_every_value_but_code_and_name)
{
    QPointer<frmRuleEditNew> window = open(frmRuleEditNew::DealCopy, "0000000003");
    type(window->txtField[0], "20");
    typeChinese(window->txtField[1], "工具书复本");
    clickOk(*window);
    QStringList copied = savedRule("0000000020");
    QStringList original = savedRule("0000000003");
    ASSERT_EQ(copied.size(), 37);
    EXPECT_EQ(copied[1], "工具书复本");
    // Every column from time_unit to rule_flag matches the source rule.
    for (int c = 2; c <= 32; ++c)
        EXPECT_EQ(Str(copied[c]), Str(original[c])) << "column " << c;
    // rele_keep_days takes the copied preg_keep_days, 7, not the source's own 9.
    EXPECT_EQ(copied[36], original[12]) << "a new rule holds consignments as long as reservations";
}

TEST_F(RuleEditor, a_failed_save_is_reported_rolled_back_and_leaves_the_window_as_typed)
{
    QPointer<frmRuleEditNew> window = open(frmRuleEditNew::DealNew);
    // The COPY prefix makes the code 14 characters, which the column refuses; the database error
    // is logged.
    type(window->txtField[0], "ABCDEFGHIJ");  // COPYABCDEFGHIJ is too long for a code
    typeChinese(window->txtField[1], "复印");
    type(window->txtField[3], "5");
    tick(window->chkRead);
    messages.queueAnswer(MessageAnswer::Ok, {.code = "ECM012"});
    clickOk(*window);
    EXPECT_EQ(messages.stepsLeft(), 0u);
    DeleteLaterNow();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Str(window->txtField[0]->text()), "ABCDEFGHIJ");
    EXPECT_EQ(Str(window->txtField[1]->text()), "复印");
    EXPECT_EQ(Str(window->txtField[3]->text()), "5");
    EXPECT_TRUE(window->cmdOk->isEnabled()) << "the worker may mend the code and save again";
    EXPECT_EQ(Screen.MousePointer(), vbDefault);
    EXPECT_TRUE(folder.logLines().join(u'\n').contains("ORA-12899")) << Str(folder.logLines().join(u'\n'));

    // No transaction is left open: the next statement commits on its own.
    ASSERT_EQ(LIB_DB_Execute("INSERT INTO hanzi (hz, py) VALUES ('a', 'a')", 0), 0);
    // A separate connection sees the row, so the insert committed on its own and the failed save
    // left no transaction open.
    EXPECT_EQ(database.connect()->Query("SELECT count(*) FROM hanzi").value(0, 0), Variant(1));

    // Mending the code in the same window then saves as COPY000031.
    window->txtField[0]->clear();
    type(window->txtField[0], "31");
    clickOk(*window);
    EXPECT_EQ(savedRule("COPY000031").value(1), "复印");
}

// The scripted seam, which also runs a probe as each box comes up: what
// someone else could do while the worker reads the box.
class ProbingMessages : public ui::ScriptedMessages {
public:
    MessageAnswer showMessage(const ui::MessageRequest& request) override
    {
        // Runs the probe before the box is answered, while the window is waiting on the worker.
        if (probe)
            probe();
        return ScriptedMessages::showMessage(request);
    }
    std::function<void()> probe;
};

TEST_F(RuleEditor, a_check_that_failed_is_reported_and_never_taken_for_no)
{
    struct Case {
        const char* what;
        qint16 dealType;
        const char* ruleNo;
        const char* table;  // the check's table, gone while it runs
        const char* code;   // the rule the save would write
    } const cases[] = {
        {"switching off a rule whose use cannot be looked up", frmRuleEditNew::DealChange, "0000000003", "lend_lst",
         "0000000003"},
        {"the same with its composition", frmRuleEditNew::DealChange, "0000000003", "rule_comp", "0000000003"},
        {"a new code that cannot be looked up", frmRuleEditNew::DealNew, "", "circ_rule", "0000000040"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new code is typed and Tab is pressed so the code is formatted; a change unticks
        // chkEnabled so the save must look up the rule's use.
        QPointer<frmRuleEditNew> window = open(c.dealType, c.ruleNo);
        if (c.dealType == frmRuleEditNew::DealNew) {
            type(window->txtField[0], "40");
            QTest::keyClick(window->txtField[0], Qt::Key_Tab);
            typeChinese(window->txtField[1], "新规则");
        } else {
            tick(window->chkEnabled);
        }
        const QString table = QString::fromLatin1(c.table);
        // Renaming makes the check's query fail. The probe renames it back while the error box is
        // up, so any query after the box would succeed; a saved row or a second box would then
        // show the failure was taken for "not in use" or "free".
        database.run({QStringLiteral("ALTER TABLE %1 RENAME TO %1_away").arg(table)});
        ProbingMessages probing;
        ui::ScopedMessageSeam seam(probing);
        // The table is back while the worker reads the box.
        probing.probe = [&] { database.run({QStringLiteral("ALTER TABLE %1_away RENAME TO %1").arg(table)}); };
        probing.queueAnswer(MessageAnswer::Ok, {.code = "ECM012"});
        clickOk(*window);
        // The scripted seam records unexpected boxes as problems, so an empty list means exactly
        // the queued box came.
        EXPECT_EQ(probing.problems().join(u'\n').toStdString(), "");
        EXPECT_EQ(probing.messages().size(), 1u) << "only the failed check is reported";
        const QString log = folder.logLines().join(u'\n');
        // The log must show the failed check's query and no call to the save procedure.
        EXPECT_TRUE(log.contains(QStringLiteral("FROM ") + table)) << Str(log);
        EXPECT_FALSE(log.contains(QStringLiteral("LT_circ_rule"))) << Str(log);
        DeleteLaterNow();
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(Screen.MousePointer(), vbDefault);
        const QStringList saved = savedRule(QString::fromLatin1(c.code));
        if (c.dealType == frmRuleEditNew::DealNew) {
            EXPECT_TRUE(saved.isEmpty()) << "nothing saved";
        } else {
            ASSERT_EQ(saved.size(), 37);
            EXPECT_EQ(saved[32], "1") << "still in use";
            EXPECT_EQ(saved[34], "2025-02-01") << "nothing saved";
        }
        delete window.data();
    }
}

TEST_F(RuleEditor, a_rule_whose_use_cannot_be_looked_up_on_opening_stays_in_use)
{
    // When the use lookup fails on opening, the rule is treated as in use: chkEnabled stays ticked
    // and locked.
    database.run({"ALTER TABLE lend_lst RENAME TO lend_lst_away"});
    messages.queueAnswer(MessageAnswer::Ok, {.code = "ECM012"});
    QPointer<frmRuleEditNew> window = open(frmRuleEditNew::DealChange, "0000000003");
    EXPECT_EQ(messages.stepsLeft(), 0u);
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(window->chkEnabled->isEnabled());
    EXPECT_TRUE(window->chkEnabled->isChecked());
}

TEST_F(RuleEditor, a_new_code_another_workstation_saved_after_the_check_is_refused_and_its_rule_stands)
{
    const QString code = QStringLiteral("0000000040");
    // Both workstations found the code free.
    ASSERT_EQ(CircRuleCodeTaken(code), RuleLookup::No);
    database.run({RuleRow("'0000000040','另一台工作站的规则','D',30,10,20,'1','1',2,3,30,15,7,1,3,7,3,3,10,20,3,30,"
                          "0.1,0.2,5,2,'','','','',0,'0','1','2026-11-30','2026-11-30','0002',7")});
    QStringList arguments = {LIB_SqlQuote(code), "'这台工作站的规则'", "'D'"};
    // Builds the 34 procedure arguments: indexes 6, 7, 31 and 32 are '1', indexes 26 to 29 are '',
    // the rest are 0, and index 33 is the worker.
    for (int i = 3; i < 34; ++i)
        arguments.append(i == 6 || i == 7 || i == 31 || i == 32 ? "'1'" : i >= 26 && i <= 29 ? "''" : "0");
    arguments[33] = "'0001'";
    ASSERT_EQ(arguments.size(), 34);

    // The save still finds the code taken and returns CodeTaken without raising an error, and the
    // other workstation's row stays whole.
    EXPECT_EQ(SaveCircRule(true, code, arguments), RuleSave::CodeTaken);
    EXPECT_EQ(LastError.gintErrKind, ERR_KIND_NONE) << "the window shows the code as taken, nothing else";
    const QStringList saved = savedRule(code);
    ASSERT_EQ(saved.size(), 37);
    EXPECT_EQ(saved[1], "另一台工作站的规则");
    EXPECT_EQ(saved[35], "0002");
    // The transaction has ended: the next statement commits on its own.
    ASSERT_EQ(LIB_DB_Execute("INSERT INTO hanzi (hz, py) VALUES ('a', 'a')", 0), 0);
    EXPECT_EQ(database.connect()->Query("SELECT count(*) FROM hanzi").value(0, 0), Variant(1));

    // A code nobody holds is saved whole.
    arguments[0] = "'0000000041'";
    // Then a free code saves whole, with reg_day from the pinned clock.
    EXPECT_EQ(SaveCircRule(true, "0000000041", arguments), RuleSave::Saved);
    EXPECT_EQ(savedRule("0000000041").value(1), "这台工作站的规则");
    EXPECT_EQ(savedRule("0000000041").value(33), "2026-12-01") << "registered by the save";
}

TEST_F(RuleEditor, two_workstations_saving_the_same_new_code_at_once_keep_the_first_and_tell_the_second)
{
    const QString otherRule =
        RuleRow("'0000000040','另一台工作站的规则','D',30,10,20,'1','1',2,3,30,15,7,1,3,7,3,3,10,20,3,30,"
                "0.1,0.2,5,2,'','','','',0,'0','1','2026-12-01','2026-12-01','0002',7");
    QPointer<frmRuleEditNew> window = open(frmRuleEditNew::DealNew);
    type(window->txtField[0], "40");
    QTest::keyClick(window->txtField[0], Qt::Key_Tab);
    typeChinese(window->txtField[1], "这台工作站的规则");
    messages.queueAnswer(MessageAnswer::Ok, {.code = "ELT700"});

    // On SQLite the other rule is simply inserted before the click. On the other backend a second
    // thread holds the row uncommitted until the window's save waits on it.
    if (testsupport::CurrentBackend() == db::Backend::Sqlite) {
        // SQLite gives a transaction the write lock when it begins, so the
        // other save comes wholly before this one.
        database.run({otherRule});
        clickOk(*window);
    } else {
        // The other workstation has inserted its rule and commits only once
        // this one's save waits for that row: both found the code free.
        SelectResult backend;
        ASSERT_EQ(LIB_DB_Select("SELECT pg_backend_pid()", backend, 0), 0);
        // Counts the window connection's lock requests that are not yet granted; a nonzero count
        // means its save is blocked on the other row.
        const QString waiting = "SELECT count(*) FROM pg_locks WHERE NOT granted AND pid = " + backend(2, 0).toText();
        std::promise<void> inserted;
        std::atomic<bool> clicked{false};
        std::string otherFailure;
        // Begins a transaction, inserts, signals, then commits once the window's save is blocked
        // or the click has returned.
        std::thread other([&] {
            bool signalled = false;
            try {
                auto session = database.connect();
                session->Begin();
                session->Execute(otherRule);
                inserted.set_value();
                signalled = true;
                // The clicked flag ends the loop even if the save never blocks, so the thread
                // cannot spin forever.
                while (!clicked && session->Query(waiting).value(0, 0).toLong() == 0)
                    std::this_thread::yield();
                session->Commit();
            } catch (const std::exception& error) {
                otherFailure = error.what();
                // The promise is still set on failure, so the main thread's wait returns and the
                // failure is reported.
                if (!signalled)
                    inserted.set_value();
            }
        });
        // The click waits for the uncommitted insert, so both workstations have found the code
        // free.
        inserted.get_future().wait();
        clickOk(*window);
        clicked = true;
        other.join();
        ASSERT_EQ(otherFailure, "");
    }
    EXPECT_EQ(messages.stepsLeft(), 0u);
    const QStringList saved = savedRule("0000000040");
    ASSERT_EQ(saved.size(), 37);
    // The first save stands, and the window keeps its own name for the worker to change.
    EXPECT_EQ(saved[1], "另一台工作站的规则") << "the first save stands";
    EXPECT_EQ(saved[35], "0002");
    DeleteLaterNow();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(Str(window->txtField[1]->text()), "这台工作站的规则");
}

TEST_F(RuleEditor, a_rule_deleted_by_another_workstation_while_it_was_changed_is_not_made_again)
{
    QPointer<frmRuleEditNew> window = open(frmRuleEditNew::DealChange, "0000000003");
    window->txtField[3]->clear();
    type(window->txtField[3], "9");
    database.run({"DELETE FROM circ_rule WHERE rule_no = '0000000003'"});
    // The save expects a changed row and finds none, so it shows the rows-changed text and never
    // inserts the deleted rule again.
    messages.queueAnswer(MessageAnswer::Ok, {.code = {}, .text = QString::fromUtf16(kRowsChangedMessage).mid(1)});
    clickOk(*window);
    EXPECT_EQ(messages.stepsLeft(), 0u);
    EXPECT_TRUE(savedRule("0000000003").isEmpty());
    DeleteLaterNow();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(Str(window->txtField[3]->text()), "9");
}

TEST_F(RuleEditor, cancel_closes_without_writing)
{
    QPointer<frmRuleEditNew> window = open(frmRuleEditNew::DealChange, "0000000003");
    type(window->txtField[3], "9");
    // Cancel closes and deletes the window, and the typed 9 is not written.
    QTest::mouseClick(window->cmdCancel, Qt::LeftButton);
    DeleteLaterNow();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(savedRule("0000000003").value(3), "4");
}

TEST_F(RuleEditor, escape_in_a_box_cancels_as_cancel_does)
{
    QPointer<frmRuleEditNew> window = open(frmRuleEditNew::DealChange, "0000000003");
    type(window->txtField[3], "9");
    // Escape in a box closes as Cancel does, and norm_term stays 4.
    QTest::keyClick(window->txtField[3], Qt::Key_Escape);
    DeleteLaterNow();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(savedRule("0000000003").value(3), "4");
}

}  // namespace
