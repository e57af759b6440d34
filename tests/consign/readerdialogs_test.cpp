// The reader detail, rights and rule dialogs of the consignment desk, each
// opened from its desk item with a reader scanned in, as the worker opens
// them.

#include "consign/desk/frmConsign.h"
#include "consign/desk/frmRedrAuth.h"
#include "consign/desk/frmRedrDetail.h"
#include "consign/desk/frmRedrRule.h"

#include "circrules/circrules.h"
#include "core/codetables.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/forms.h"
#include "tests/consign/deskreaderfixture.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using desktest::Str;
using ui::MessageAnswer;

// Fixture for the reader dialogs: each test adds a reader, opens the lending desk with that
// reader's card scanned, clicks a desk item, and checks the modal dialog inside a handler queued
// on the scripted messages. The handler must be queued before the click, because the dialog is
// shown modally.
class ReaderDialogs : public desktest::DeskReaderFixture {
protected:
    // Registers the desk's windows once for the whole suite, before any test opens the desk.
    static void SetUpTestSuite() { RegisterConsignDeskWindows(); }

    void SetUp() override
    {
        DeskReaderFixture::SetUp();
        // Seeds the code tables the dialogs resolve codes against. Lending grade '1' is shown as
        // "一级" in detail box 2, and the three circulation types 01, 02 and 09 are the three
        // entries the rule dialog lists.
        database.run({
            "INSERT INTO lend_grd (lend_grd, remark, code_use_flag) VALUES ('1', '一级', '1')",
            "INSERT INTO circ_type_code (circ_type_code, circ_type_name, code_use_flag) VALUES ('01', '中文图书', '1')",
            "INSERT INTO circ_type_code (circ_type_code, circ_type_name, code_use_flag) VALUES ('02', '外文图书', '1')",
            "INSERT INTO circ_type_code (circ_type_code, circ_type_name, code_use_flag) VALUES ('09', '工具书', '1')",
        });
    }

    // A reader of the type given with every field of the record filled, and
    // the card's barcode.
    DeskReaderKeys addFullReader(const QString& type = QStringLiteral("01"), const QString& sex = QStringLiteral("F"))
    {
        // addReader makes the reader and its card; the update then fills every remaining column so
        // each detail box has something to show. The remark holds a newline to test multi-line
        // text, and the password is set so tests can prove it never reaches the dialog.
        const auto keys = addReader({.type = type});
        database.run({QStringLiteral(
                          "UPDATE reader SET sex = '%1', id_card = '110101199001011234', birthday = '1990-01-01', "
                          "dept = '计算机学院', occupation = '学生', duty = '无', position = '班长', "
                          "address = '北京市海淀区学院路1号', tele = '010-62345678', postcode = '100083', "
                          "email = 'zhang@example.cn', education = '本科', code01 = '2024级', code02 = 'C2-甲', "
                          "password = 'secret12', remark = '第一行\n第二行', redr_reg_day = '2025-09-01', "
                          "redr_del_day = NULL, deposit = 100, debt_flag = 3.5 WHERE cert_id = '%2'")
                          .arg(sex, keys.certId)});
        // The keys carry the certId and card barcode that later steps look the reader up by.
        return keys;
    }

    // The desk in lending mode with the reader scanned in.
    frmConsign& deskWithReader(const QString& card)
    {
        // The desk opens in lending mode, the mode the detail test later expects it to keep.
        frmConsign& window = openDesk("Lend");
        // A nonzero scan result is recorded as a failure, but the desk is still returned so the
        // caller's checks go on.
        EXPECT_EQ(scan(card), 0);
        return window;
    }

    // Clicks the desk's item; the dialog it opens is handed to check.
    template <typename Dialog>
    void openFromDesk(frmConsign& window, const char* item, const char* name, std::function<void(Dialog&)> check)
    {
        // The name ties the handler to that form; the handler casts the shown dialog to the
        // expected class and runs the caller's check while the dialog is still open.
        messages.queueModal([check](QDialog& shown) { check(*qobject_cast<Dialog*>(&shown)); }, name);
        window.tbConsign->Item(item).Click();
    }

    // Picks the circulation type of that code in the rule dialog's list (the
    // list keeps the order the database returns).
    static void pickCircType(frmRedrRule& d, const char* code)
    {
        // Data rows of m_varCircType sit two above the list rows, so list row r is data row r + 2.
        // For example, with 01, 02 and 09 in that order, code "09" is list row 2 and data row 4.
        // Every row is scanned, so the last match wins.
        for (qsizetype row = 0; row < d.m_varCircType.RowCount(); ++row) {
            if (d.m_varCircType(row + 2, 0).toText() == QLatin1String(code))
                d.lstBookType->setCurrentRow(static_cast<int>(row));
        }
        // If no row has the code, the current row stays where it was and this assert stops the
        // test instead of searching with the wrong type.
        ASSERT_EQ(d.m_varCircType(d.lstBookType->currentRow() + 2, 0).toText(), QLatin1String(code));
    }

    // Replaces every composition and reloads the base code tables, so that both FindCircRuleIndex
    // and the dialog's search see only the new rows. The delete keeps compositions from earlier
    // cases out.
    void reloadRules(const QStringList& compositions)
    {
        // Clears the compositions before the new ones go in.
        database.run({"DELETE FROM rule_comp"});
        database.run(compositions);
        // Without this reload, the cached rule tables would still hold the old compositions.
        ASSERT_EQ(LoadBaseCodeTables(), 0);
    }
};

// ---------------------------------------------------------------------------
// Reader detail

TEST_F(ReaderDialogs, detail_shows_the_scanned_card_box_by_box_and_never_the_password)
{
    // The default reader is of type 01 and sex F, with every field filled.
    const auto reader = addFullReader();
    frmConsign& window = deskWithReader(reader.card);
    // The barcode the desk holds after the scan. It is compared at the end to show that the dialog
    // changes neither the desk's box nor the global barcode.
    const QString desksBarcode = window.txtReader->text();
    // Proves the handler ran; without it, a dialog that never opened would pass every check inside
    // the handler.
    bool shown = false;
    openFromDesk<frmRedrDetail>(window, "Detail", "frmRedrDetail", [&](frmRedrDetail& d) {
        shown = true;
        EXPECT_EQ(Str(d.windowTitle()), "读者详细信息");
        // Box index against expected text. Box 1 is the name of type 01, box 2 is the grade's
        // name, and box 20 shows asterisks instead of the password. Box 23 is left out here: it
        // holds the second copy of code02 and is only checked for being hidden.
        const std::vector<std::pair<int, std::string>> readerBoxes = {
            {0, Str(reader.certId)},
            {1, "本科生"},
            {2, "一级"},
            {3, "110101199001011234"},
            {4, "张三"},
            {5, ""},
            {6, "1990-01-01"},
            {7, "计算机学院"},
            {8, "学生"},
            {9, "无"},
            {10, "班长"},
            {11, "北京市海淀区学院路1号"},
            {12, "010-62345678"},
            {13, "100083"},
            {14, "zhang@example.cn"},
            {15, "27"},
            {16, "4"},
            {17, "0"},
            {18, "3.5"},
            {19, "本科"},
            {20, "******"},
            {21, "2024级"},
            {22, "C2-甲"},
            {24, "第一行\n第二行"},
            {25, "2025-09-01"},
            {26, ""},
            {27, "100"},
        };
        // RedrFieldText reads the text of reader box number box; the streamed index names the
        // failing box.
        for (const auto& [box, text] : readerBoxes)
            EXPECT_EQ(Str(d.RedrFieldText(box)), text) << "reader box " << box;
        // The sex is shown through txtSex as a word ('F' gives "女"), while reader box 5 stays
        // empty.
        EXPECT_EQ(Str(d.txtSex->text()), "女");
        // A value longer than its box shows its beginning.
        for (QLineEdit* box : d.findChildren<QLineEdit*>())
            EXPECT_EQ(box->cursorPosition(), 0) << Str(box->objectName());
        // The second copy of code02 stays out of sight.
        EXPECT_TRUE(d.txtRedrField[23]->isHidden());
        // Box 5 is hidden as well, whereas its neighbour 22, the first copy of code02, stays
        // visible.
        EXPECT_TRUE(d.txtRedrField[5]->isHidden());
        EXPECT_FALSE(d.txtRedrField[22]->isHidden());

        // Card boxes: card, certId, three dates, two numbers and, in box 7, the responsible
        // worker's name rather than a code.
        const std::vector<std::pair<int, std::string>> cardBoxes = {
            {0, Str(reader.card)}, {1, Str(reader.certId)}, {2, "2025-12-01"}, {3, "2025-12-01"},
            {4, "2027-12-01"},     {5, "5"},                {6, "1"},          {7, "李强"},
        };
        // Each card box is compared by index, so a mismatch names its box.
        for (const auto& [box, text] : cardBoxes)
            EXPECT_EQ(Str(d.txtRedrCertField[box]->text()), text) << "card box " << box;
        // Boxes 1 and 6 hold values but are hidden.
        for (int hidden : {1, 6})
            EXPECT_TRUE(d.txtRedrCertField[hidden]->isHidden()) << hidden;

        // The password is not read at all: nothing the dialog holds has it.
        ASSERT_EQ(d.m_varRedrDetail.RowCount(), 1);
        // Row 0 of m_varRedrDetail holds the column names and the single data row is at index 2,
        // the same offset of two that pickCircType uses. No column is named password and no value
        // equals it.
        for (int column = 0; column < d.m_varRedrDetail.FieldCount(); ++column) {
            // No column name may mention a password, in any case of letters.
            EXPECT_FALSE(d.m_varRedrDetail(0, column).toText().contains(QStringLiteral("password"), Qt::CaseInsensitive))
                << column;
            // No stored value may equal the reader's password.
            EXPECT_NE(Str(d.m_varRedrDetail(2, column).toText()), "secret12") << column;
        }
        for (QLineEdit* box : d.findChildren<QLineEdit*>())
            EXPECT_FALSE(box->text().contains(QStringLiteral("secret"))) << Str(box->objectName());

        // Nothing in the panel takes the focus; the dialog takes the keys.
        EXPECT_FALSE(d.picRedrMore->isEnabled());
        // No portrait row was inserted for this reader, so the picture stays empty.
        EXPECT_EQ(d.imgRedr->pixmap().isNull(), true) << "no portrait stored, no picture";
        // Return is the key the detail dialog closes on here; IsUnloaded confirms it went away at
        // once.
        QTest::keyClick(&d, Qt::Key_Return);
        // The dialog must be unloaded as soon as Return is handled, before the handler returns.
        EXPECT_TRUE(d.IsUnloaded());
    });
    // Fails if the detail dialog never opened and the handler never ran.
    EXPECT_TRUE(shown);
    // Guards the back() call that follows.
    ASSERT_FALSE(messages.dialogs().empty());
    // closedByAnswerer is false only when the dialog closed itself during the handler, not when
    // the scripted messages closed it after the handler returned.
    EXPECT_FALSE(messages.dialogs().back().closedByAnswerer) << "Enter closed it";
    // The global barcode still names the desk's reader after the dialog closes.
    EXPECT_EQ(Str(gstrRedrBarcode), Str(desksBarcode));
    // Opening the detail leaves the desk in lending mode.
    EXPECT_EQ(window.m_intDeskMode, frmConsign::ModeLend);
    // The desk's barcode box is untouched by the dialog.
    EXPECT_EQ(Str(window.txtReader->text()), Str(desksBarcode)) << "the desk carries on with its reader";
}

// Sex codes are matched exactly: "m" shows nothing and the unknown "X" shows nothing. A worker
// code with no worker row ("0999") shows the code itself. Escape, Enter, a letter and space each
// close the dialog.
TEST_F(ReaderDialogs, detail_shows_sex_and_worker_as_the_codes_say_and_any_typing_key_closes_it)
{
    // One row per reader: stored codes, the key pressed and the texts expected for sex and worker.
    struct Case {
        const char* sex;
        const char* worker;
        Qt::Key key;
        const char* sexShown;
        const char* workerShown;
    };
    // Each case pairs a stored sex code and worker code with the key pressed and the texts the
    // dialog should show.
    const Case cases[] = {
        {"M", "0001", Qt::Key_Escape, "男", "李强"},
        {"F", "0001", Qt::Key_Enter, "女", "李强"},
        {"X", "0999", Qt::Key_A, "", "0999"},
        {"m", "0001", Qt::Key_Space, "", "李强"},
    };
    // Each case adds its own reader and opens a fresh desk.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sex);
        const auto reader = addFullReader(QStringLiteral("01"), QString::fromLatin1(c.sex));
        // Sets the card's responsible worker, which card box 7 shows.
        database.run({QStringLiteral("UPDATE reader_cert SET resp_wkr = '%1' WHERE cert_id = '%2'")
                          .arg(QString::fromLatin1(c.worker), reader.certId)});
        // Scans this case's reader into the desk before the detail opens.
        frmConsign& window = deskWithReader(reader.card);
        // The detail shows the case's sex and worker texts, then closes on the case's key.
        openFromDesk<frmRedrDetail>(window, "Detail", "frmRedrDetail", [&](frmRedrDetail& d) {
            // The sex word, or nothing when the code is not matched exactly.
            EXPECT_EQ(Str(d.txtSex->text()), c.sexShown);
            // Box 5 stays empty whatever the sex code.
            EXPECT_EQ(Str(d.txtRedrField[5]->text()), "");
            // The worker's name, or the stored code when no worker row has it.
            EXPECT_EQ(Str(d.txtRedrCertField[7]->text()), c.workerShown);
            // Each of the case's keys is expected to close the dialog by itself.
            QTest::keyClick(&d, c.key);
            // The dialog is unloaded as soon as the key is handled.
            EXPECT_TRUE(d.IsUnloaded());
        });
        // The dialog closed itself on the key, not by the answerer.
        EXPECT_FALSE(messages.dialogs().back().closedByAnswerer);
    }
}

// Shift, F5 and the Left arrow type nothing, so the dialog stays loaded and visible. The scripted
// messages then close it, so closedByAnswerer is true.
TEST_F(ReaderDialogs, detail_keys_that_type_nothing_leave_it_open)
{
    // A full reader of type 01 for the key test.
    const auto reader = addFullReader();
    // The reader is scanned in before the detail opens.
    frmConsign& window = deskWithReader(reader.card);
    // Presses three keys that type no character.
    openFromDesk<frmRedrDetail>(window, "Detail", "frmRedrDetail", [&](frmRedrDetail& d) {
        // None of these keys should close the dialog.
        for (Qt::Key key : {Qt::Key_Shift, Qt::Key_F5, Qt::Key_Left})
            QTest::keyClick(&d, key);
        // The dialog is still loaded after all three keys.
        EXPECT_FALSE(d.IsUnloaded());
        // The dialog is still on screen.
        EXPECT_TRUE(d.isVisible());
    });
    // Here the answerer had to close the dialog, unlike the tests where a key closed it.
    EXPECT_TRUE(messages.dialogs().back().closedByAnswerer);
}

// Each case leaves the detail with nothing to read: the dialog shows every box empty and no
// picture, rather than a partial record.
TEST_F(ReaderDialogs, detail_of_a_card_without_its_rows_shows_empty_boxes_and_no_picture)
{
    // A case is a name and an optional change made after the scan.
    struct Case {
        const char* name;
        // The change gets the fixture and the reader's certId; empty for "no such card".
        std::function<void(desktest::DeskReaderFixture&, const QString& certId)> change;
    };
    // Three ways to leave the detail read without a row: an unknown barcode, a missing reader type
    // and a missing lending grade.
    const Case cases[] = {
        {"no such card", {}},
        {"the reader's type is missing",
         [](desktest::DeskReaderFixture& f, const QString& id) {
             // Type 77 has no reader_type row.
             f.database.run({"UPDATE reader SET redr_type_code = '77' WHERE cert_id = '" + id + "'"});
         }},
        {"the lending grade is missing",
         [](desktest::DeskReaderFixture& f, const QString& id) {
             // Grade 9 has no lend_grd row.
             f.database.run({"UPDATE reader SET lend_grd = '9' WHERE cert_id = '" + id + "'"});
         }},
    };
    // Each case gets its own reader and desk.
    for (const Case& c : cases) {
        // Names the failing case in the output.
        SCOPED_TRACE(c.name);
        // A full reader, so any empty box comes from the missing row, not from an empty field.
        const auto reader = addFullReader();
        // The scan happens before the change, so the desk still accepts the reader.
        frmConsign& window = deskWithReader(reader.card);
        // An empty change marks the unknown-card case; otherwise the database is altered under the
        // scanned reader.
        if (c.change)
            c.change(*this, reader.certId);
        else
            window.txtReader->setText(QStringLiteral("NOSUCHCARD"));
        // Opens the detail for each case's altered reader.
        openFromDesk<frmRedrDetail>(window, "Detail", "frmRedrDetail", [&](frmRedrDetail& d) {
            // All 28 reader boxes, 0 to 27, are empty, including those unrelated to the missing
            // row.
            for (int box = 0; box < 28; ++box)
                EXPECT_EQ(Str(d.RedrFieldText(box)), "") << box;
            // Every card box is empty as well.
            for (QLineEdit* box : d.txtRedrCertField)
                EXPECT_EQ(Str(box->text()), "");
            // The sex word is empty too.
            EXPECT_EQ(Str(d.txtSex->text()), "");
            // No picture is shown.
            EXPECT_TRUE(d.imgRedr->pixmap().isNull());
            // Escape closes the dialog so the next case can start.
            QTest::keyClick(&d, Qt::Key_Escape);
        });
    }
}

// The portrait is shown at its stored size, with scaling left to the label.
TEST_F(ReaderDialogs, detail_shows_the_stored_portrait)
{
    // A full reader to attach the portrait to.
    const auto reader = addFullReader();
    // An 8x6 image filled with one colour and saved as JPEG bytes.
    QImage image(8, 6, QImage::Format_RGB32);
    // One colour is enough; only the picture's size is checked.
    image.fill(Qt::darkGreen);
    // The JPEG bytes are written into this array through the buffer.
    QByteArray bytes;
    // The buffer writes into bytes.
    QBuffer buffer(&bytes);
    // Opened for writing before the save.
    buffer.open(QIODevice::WriteOnly);
    // The JPEG is saved into the buffer, filling bytes.
    image.save(&buffer, "JPG");
    // Stores the bytes as this reader's portrait, keyed by certId.
    session->Execute("INSERT INTO reader_portrait (p_cert_id, rearder_portrait) VALUES (:r, :p)",
                     {{"r", Variant(reader.certId)}, {"p", Variant(bytes)}});
    // Scans the reader with the stored portrait.
    frmConsign& window = deskWithReader(reader.card);
    // Opens the detail with the portrait present.
    openFromDesk<frmRedrDetail>(window, "Detail", "frmRedrDetail", [&](frmRedrDetail& d) {
        // Stops the check if no picture was loaded.
        ASSERT_FALSE(d.imgRedr->pixmap().isNull());
        // The pixmap keeps the image's 8x6 size; the dialog does not resize it itself.
        EXPECT_EQ(d.imgRedr->pixmap().size(), QSize(8, 6));
        // Scaling is left to the label's scaled contents.
        EXPECT_TRUE(d.imgRedr->hasScaledContents());
        // Escape closes the detail.
        QTest::keyClick(&d, Qt::Key_Escape);
    });
}

// Dropping lend_grd after the scan makes the detail's read fail. The single queued Ok answers the
// error report; no stepsLeft shows it was shown, and the empty dialog list and the missing loaded
// form show the detail neither opened nor stayed loaded.
TEST_F(ReaderDialogs, detail_whose_read_fails_is_reported_and_not_shown_and_the_desk_carries_on)
{
    // The reader is added before the table is dropped.
    const auto reader = addFullReader();
    // The scan runs before the drop.
    frmConsign& window = deskWithReader(reader.card);
    // Dropped only after the scan, so the failure is the detail's own.
    database.run({"DROP TABLE lend_grd"});
    // Answers the one error report the failed read raises.
    messages.queueAnswer(MessageAnswer::Ok);
    // Clicked directly: no modal handler is queued, since the dialog must not appear.
    window.tbConsign->Item("Detail").Click();
    // The queued answer was used, so the report was shown.
    EXPECT_EQ(messages.stepsLeft(), 0u);
    // No dialog was shown, so no handler ran.
    EXPECT_TRUE(messages.dialogs().empty()) << "the dialog was not shown";
    // No detail form stayed loaded after the failure.
    EXPECT_EQ(ui::FindLoadedForm(QStringLiteral("frmRedrDetail")), nullptr);
    // The desk stays in lending mode.
    EXPECT_EQ(window.m_intDeskMode, frmConsign::ModeLend);
    // The desk is still loaded.
    EXPECT_TRUE(ui::IsFormLoaded(&window));
}

// ---------------------------------------------------------------------------
// Reader rights

TEST_F(ReaderDialogs, rights_show_the_readers_type_with_its_attributes_and_limits)
{
    // Gives type 02 three attributes and limits, and type 01 a reservation limit. The expected
    // lending limits, 10 and 3, come from rows set before this test.
    database.run({"UPDATE reader_type SET redr_attr_1 = '在校', redr_attr_2 = '教职工', redr_attr_3 = '可外借', "
                  "max_debt_amt = 12.5, max_preg_qty = 4 WHERE redr_type_code = '02'",
                  "UPDATE reader_type SET max_preg_qty = 2 WHERE redr_type_code = '01'"});
    // A reader type and the seven texts expected in the rights boxes.
    struct Case {
        const char* type;
        std::vector<std::string> boxes;
    };
    // Type 01 has no attributes: empty boxes beside its limits.
    const Case cases[] = {
        {"02", {"教师", "在校", "教职工", "可外借", "10", "12.5", "4"}},
        {"01", {"本科生", "", "", "", "3", "10", "2"}},
    };
    // One reader per type.
    for (const Case& c : cases) {
        // Names the failing type in the output.
        SCOPED_TRACE(c.type);
        // A full reader of the case's type.
        const auto reader = addFullReader(QString::fromLatin1(c.type));
        // Scans the reader before the rights open.
        frmConsign& window = deskWithReader(reader.card);
        // Opens the rights dialog for the scanned reader.
        openFromDesk<frmRedrAuth>(window, "Auth", "frmRedrAuth", [&](frmRedrAuth& d) {
            // The rights dialog's fixed title.
            EXPECT_EQ(Str(d.windowTitle()), "读者基本权限");
            // The dialog keeps the scanned reader's certId.
            EXPECT_EQ(d.strCertId, reader.certId);
            // The seven boxes, in the order of the expected texts.
            const QLineEdit* boxes[] = {d.txtRedrTypeName, d.txtRedrAttr1,  d.txtRedrAttr2, d.txtRedrAttr3,
                                        d.txtMaxLendQty,   d.txtMaxDebtAmt, d.txtMaxPregQty};
            // The texts actually shown, collected in box order.
            std::vector<std::string> shown;
            // Reads each box's text in the order listed above.
            for (const QLineEdit* box : boxes)
                shown.push_back(Str(box->text()));
            // Compared as a whole, so one wrong box fails the case.
            EXPECT_EQ(shown, c.boxes);
            // The back panel is disabled, leaving the keys to the dialog.
            EXPECT_FALSE(d.picBack->isEnabled());
            // Escape closes the rights dialog.
            QTest::keyClick(&d, Qt::Key_Escape);
            // The dialog unloads on Escape.
            EXPECT_TRUE(d.IsUnloaded());
        });
        // The dialog closed itself on Escape.
        EXPECT_FALSE(messages.dialogs().back().closedByAnswerer);
    }
}

// The rights dialog reads the reader named by gstrCurCertId. It opens with empty boxes when that
// reader is unknown or has no type row, and any of the keys tried closes it.
TEST_F(ReaderDialogs, rights_close_on_any_typing_key_and_stay_empty_for_a_reader_without_a_type)
{
    // A case is a name, an optional certId, whether the type is removed, and the key pressed.
    struct Case {
        const char* name;
        const char* certId;  // nullptr: the scanned reader
        bool typeMissing;
        Qt::Key key;
    };
    // Enter and a letter close a filled dialog; Escape closes an empty one.
    const Case cases[] = {
        {"Enter", nullptr, false, Qt::Key_Return},
        {"a letter", nullptr, false, Qt::Key_Q},
        {"no such reader", "NOBODY", false, Qt::Key_Escape},
        {"type missing", nullptr, true, Qt::Key_Escape},
    };
    // Each case scans a fresh reader into a new desk.
    for (const Case& c : cases) {
        // Names the failing case.
        SCOPED_TRACE(c.name);
        // A full reader of type 01.
        const auto reader = addFullReader();
        // The scan sets the current reader.
        frmConsign& window = deskWithReader(reader.card);
        // Overrides the current certId after the scan, so the dialog looks up a reader that does
        // not exist.
        if (c.certId)
            gstrCurCertId = QString::fromLatin1(c.certId);
        // Type 77 has no reader_type row.
        if (c.typeMissing)
            database.run({"UPDATE reader SET redr_type_code = '77' WHERE cert_id = '" + reader.certId + "'"});
        // Opens the rights dialog for the case's reader.
        openFromDesk<frmRedrAuth>(window, "Auth", "frmRedrAuth", [&](frmRedrAuth& d) {
            // The boxes are empty exactly when the reader cannot be found or its type row is
            // missing.
            const bool empty = c.certId || c.typeMissing;
            // The type name is empty exactly in the empty cases.
            EXPECT_EQ(d.txtRedrTypeName->text().isEmpty(), empty);
            // So is the lending limit.
            EXPECT_EQ(d.txtMaxLendQty->text().isEmpty(), empty);
            // Each of the case's keys closes the dialog.
            QTest::keyClick(&d, c.key);
            // The dialog unloads on the key.
            EXPECT_TRUE(d.IsUnloaded());
        });
        // Closed by the key, not by the answerer.
        EXPECT_FALSE(messages.dialogs().back().closedByAnswerer);
    }
}

// Unlike the detail, the rights dialog still opens after a failed read. The report comes first,
// answered by the queued Ok, and the dialog then shows empty boxes.
TEST_F(ReaderDialogs, rights_whose_read_fails_open_with_empty_boxes_after_the_report)
{
    // A full reader for the failing read.
    const auto reader = addFullReader();
    // Scanned before the table goes.
    frmConsign& window = deskWithReader(reader.card);
    // Dropping reader_type makes the rights read fail.
    database.run({"DROP TABLE reader_type"});
    // Answers the error report.
    messages.queueAnswer(MessageAnswer::Ok);
    // The handler sees the dialog open after the report.
    openFromDesk<frmRedrAuth>(window, "Auth", "frmRedrAuth", [&](frmRedrAuth& d) {
        // Exactly one message was raised, and before the dialog opened.
        EXPECT_EQ(messages.messages().size(), 1u) << "reported before it opened";
        // The type name box is empty after the failed read.
        EXPECT_EQ(Str(d.txtRedrTypeName->text()), "");
        // Escape closes the dialog.
        QTest::keyClick(&d, Qt::Key_Escape);
    });
}

// ---------------------------------------------------------------------------
// Reader rule

TEST_F(ReaderDialogs, rule_opens_with_the_readers_type_and_the_desks_location_locked_and_the_types_to_choose)
{
    // Type 02 is shown by name in the reader-type list, the workstation's location is shown by
    // name, and both lists are locked. Only the circulation type list takes the focus, with its
    // first entry picked.
    const auto reader = addFullReader(QStringLiteral("02"));
    // Scans the type 02 reader.
    frmConsign& window = deskWithReader(reader.card);
    // Opens the rule dialog from the desk.
    openFromDesk<frmRedrRule>(window, "Rule", "frmRedrRule", [&](frmRedrRule& d) {
        // The rule dialog's fixed title.
        EXPECT_EQ(Str(d.windowTitle()), "读者借阅规则");
        // The reader's type, 02, is shown by its name.
        EXPECT_EQ(Str(d.cmbRedrType->currentText()), "教师");
        // The list offers two reader types.
        EXPECT_EQ(d.cmbRedrType->count(), 2);
        // The workstation's location, shown by name.
        EXPECT_EQ(Str(d.cmbLocation->currentText()), "总馆借书处");
        // One entry for each seeded circulation type.
        EXPECT_EQ(d.lstBookType->count(), 3);
        // The first circulation type is picked when the dialog opens.
        EXPECT_EQ(d.lstBookType->currentRow(), 0);
        // The focus starts on the circulation type list.
        EXPECT_EQ(d.focusWidget(), d.lstBookType) << "the circulation type is the worker's only choice";
        // The locked lists do not change under the mouse or the wheel.
        QTest::mouseClick(d.cmbLocation, Qt::LeftButton);
        // The locked location list keeps its entry after the click.
        EXPECT_EQ(Str(d.cmbLocation->currentText()), "总馆借书处");
        // The rule boxes stay empty until a search.
        for (QLineEdit* box : d.txtField)
            EXPECT_EQ(Str(box->text()), "");
        // Escape closes the rule dialog.
        QTest::keyClick(&d, Qt::Key_Escape);
        // The dialog unloads on Escape.
        EXPECT_TRUE(d.IsUnloaded());
    });
    // The dialog closed itself on Escape.
    EXPECT_FALSE(messages.dialogs().back().closedByAnswerer) << "Escape leaves as 返回 does";
}

// The dialog's search must find the same rule that lending finds through FindCircRuleIndex, for
// the same location, circulation type and reader type.
TEST_F(ReaderDialogs, rule_names_the_rule_that_lending_applies)
{
    // A0 and A01 test list membership against substrings, rules 2 and 3 give distinct results, and
    // HQ2 gives a location for the prefix pattern.
    database.run({
        "INSERT INTO reader_type (redr_type_code, redr_type_name, max_lend_qty, max_debt_amt, code_use_flag) VALUES ('A0', '研究生', 5, 10, '1')",
        "INSERT INTO reader_type (redr_type_code, redr_type_name, max_lend_qty, max_debt_amt, code_use_flag) VALUES ('A01', '博士生', 5, 10, '1')",
        "INSERT INTO circ_rule (rule_no, rule_name, time_unit, norm_term) VALUES ('0000000002', '研究', 'D', 60)",
        "INSERT INTO circ_rule (rule_no, rule_name, time_unit, norm_term) VALUES ('0000000003', '分馆', 'D', 14)",
        "INSERT INTO location_lst (location, location_name, location_property) VALUES ('HQ2', '总部二库', '01')",
    });
    // One case per matching rule: the compositions loaded, the reader's type, the workstation's
    // location, the circulation type picked, and the rule expected.
    struct Case {
        const char* name;
        QStringList compositions;
        const char* readerType;
        const char* location;  // the workstation's
        const char* circType;  // code of the entry picked
        const char* rule;      // nullptr: ELT119
    };
    // Builds one rule_comp insert from its number, rule, location pattern, circulation pattern and
    // reader pattern.
    const auto comp = [](int no, const char* rule, const char* location, const char* circ, const char* reader) {
        return QStringLiteral("INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c) "
                              "VALUES (%1, '%2', '%3', '%4', '%5')")
            .arg(no)
            .arg(QString::fromLatin1(rule), QString::fromLatin1(location), QString::fromLatin1(circ),
                 QString::fromLatin1(reader));
    };
    // In the first case, the circulation pattern has spaces around the star and still matches. In
    // the two-row case, rows 1 and 2 both match and row 2's rule, 0000000003, wins.
    const Case cases[] = {
        {"all patterns * match any search", {comp(1, "0000000002", "*", " * ", "*")}, "01", "A01", "09", "0000000002"},
        {"a listed reader type matches", {comp(1, "0000000002", "*", "*", "A01,A02")}, "A01", "A01", "01", "0000000002"},
        // The substring of a listed type is no member of the list: lending
        // would find no rule, and neither does the dialog.
        {"part of a listed reader type does not match", {comp(1, "0000000002", "*", "*", "A01,A02")}, "A0", "A01", "01",
         nullptr},
        {"a location prefix matches", {comp(1, "0000000003", "HQ*", "*", "*")}, "01", "HQ2", "01", "0000000003"},
        {"a location prefix does not match another", {comp(1, "0000000003", "HQ*", "*", "*")}, "01", "A01", "01", nullptr},
        {"a pattern starting with * matches every location", {comp(1, "0000000003", "*X", "*", "*")}, "01", "A01", "01",
         "0000000003"},
        {"the circulation type picked decides", {comp(1, "0000000002", "*", "02", "*")}, "01", "A01", "01", nullptr},
        {"the circulation type picked decides, second entry", {comp(1, "0000000002", "*", "02", "*")}, "01", "A01", "02",
         "0000000002"},
        {"of two matching rows the higher number wins",
         {comp(1, "0000000002", "*", "*", "*"), comp(2, "0000000003", "*", "*", "*")}, "01", "A01", "01", "0000000003"},
        {"a composition naming a rule that is missing", {comp(1, "0000000099", "*", "*", "*")}, "01", "A01", "01", nullptr},
    };
    // Each case reloads its own compositions before the reader is added.
    for (const Case& c : cases) {
        // Names the failing case.
        SCOPED_TRACE(c.name);
        // Only this case's compositions are in force.
        reloadRules(c.compositions);
        // The location both the dialog and the lending lookup use.
        gstrLocation = QString::fromLatin1(c.location);
        // The reader of the case's type.
        const auto reader = addFullReader(QString::fromLatin1(c.readerType));
        // Scans the reader in.
        frmConsign& window = deskWithReader(reader.card);
        // Opens the rule dialog to search with the case's inputs.
        openFromDesk<frmRedrRule>(window, "Rule", "frmRedrRule", [&](frmRedrRule& d) {
            // Picks the case's circulation type in the list.
            pickCircType(d, c.circType);
            // The picked code, passed to the lending lookup below.
            const QString circCode = QString::fromLatin1(c.circType);
            // The lending lookup on the same inputs; a negative index means no rule. Its data row
            // is the index plus two.
            const qint16 lending = FindCircRuleIndex(gstrLocation, circCode, QString::fromLatin1(c.readerType));
            // When no rule should match, the no-rule message is expected and answered. The
            // stepsLeft check after the dialog shows it was consumed.
            if (!c.rule)
                messages.queueAnswer(MessageAnswer::Ok, {.code = "ELT119", .text = "没有适用的借阅规则，请检查借阅规则设置！"});
            // Runs the search with the picked type.
            QTest::mouseClick(d.cmdSearch, Qt::LeftButton);
            // The rule number the dialog found, or an empty box when there is none.
            EXPECT_EQ(Str(d.txtField[0]->text()), c.rule ? c.rule : "");
            // Lending must reach the same rule, read from gvarCircRule at the index plus two.
            EXPECT_EQ(lending >= 0 ? Str(gvarCircRule(lending + 2, 0).toText()) : "", c.rule ? c.rule : "")
                << "the rule lending applies";
            // Closes the dialog through its exit button.
            d.cmdExit->click();
            // The dialog unloads on exit.
            EXPECT_TRUE(d.IsUnloaded());
        });
        // The dialog closed itself through its exit button.
        EXPECT_FALSE(messages.dialogs().back().closedByAnswerer);
        // Every queued answer was used.
        EXPECT_EQ(messages.stepsLeft(), 0u);
    }
    // Restores the workstation location the cases overwrote.
    gstrLocation = QStringLiteral("A01");
}

TEST_F(ReaderDialogs, rule_shows_the_rules_settings_and_a_search_without_a_rule_empties_them)
{
    // Fills every setting of rule 1 and adds rule 2 with other units, prices and flags.
    database.run({
        "UPDATE circ_rule SET time_unit = 'H', limt_lend_qty = 2, max_lend_qty = 3, perg_ysno = '1', renew_ysno = '0', "
        "max_renew_times = 2, renew_bef_exp_days = 3, fst_renew_days = 15, add_renew_days = 7, preg_keep_days = 7, "
        "min_use_days = 1, use_bef_exp_days = 2, use_aft_asback_days = 5, max_excd_times = 9, fst_notice = 3, "
        "snd_notice = 10, thd_notice = 20, unfine_ext_days = 2, fst_fine_days = 30, fst_fine_price = 0.5, "
        "other_fine_price = 1.25, tech_fee = 8, serv_fee = 9, fst_notice_no = 'N1', snd_notice_no = 'N2', "
        "thd_notice_no = 'N3', preg_notice_no = 'N4', keep_book_qty = 1, renew_calc_flag = '0' "
        "WHERE rule_no = '0000000001'",
        "INSERT INTO circ_rule (rule_no, rule_name, time_unit, norm_term, fst_fine_price, other_fine_price, "
        "renew_calc_flag, perg_ysno, renew_ysno) VALUES ('0000000002', '期刊', 'D', 7, 12, 0, '1', '0', '1')",
    });
    // 01 and 02 under rule 1 (the fixture's); 09 under rule 2 for this test.
    reloadRules({QStringLiteral("INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c) "
                                "VALUES (1, '0000000001', '*', '01,02', '*')"),
                 QStringLiteral("INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c) "
                                "VALUES (2, '0000000002', '*', '09', '01')")});
    // A full reader of type 01.
    const auto reader = addFullReader();
    // Scans the reader in.
    frmConsign& window = deskWithReader(reader.card);
    // Opens the rule dialog to search three times.
    openFromDesk<frmRedrRule>(window, "Rule", "frmRedrRule", [&](frmRedrRule& d) {
        // Collects all rule boxes in index order, to compare whole rows.
        const auto texts = [&d] {
            std::vector<std::string> all;
            for (QLineEdit* box : d.txtField)
                all.push_back(Str(box->text()));
            return all;
        };
        // Type 01 falls under rule 1.
        pickCircType(d, "01");
        // Searches with type 01 picked.
        d.cmdSearch->click();
        // Rule 1's texts by box. Boxes 6, 7 and 24 to 29 are empty and are checked below as
        // hidden.
        const std::vector<std::string> rule1 = {
            "0000000001", "普通", "小时", "30", "2", "3", "", "", "2", "3", "15", "7", "7", "1", "2", "5",
            "9",          "3",    "10",   "20", "2", "30", "0.50", "1.25", "", "", "", "", "", "", "1", "续借日"};
        // Compared as a whole, so one wrong box fails the row.
        EXPECT_EQ(texts(), rule1);
        // perg_ysno '1' ticks the reservation box.
        EXPECT_TRUE(d.chkPreg->isChecked());
        // renew_ysno '0' leaves the renewal box clear.
        EXPECT_FALSE(d.chkRenew->isChecked());
        EXPECT_TRUE(d.txtField[2]->isHidden()) << "the time unit shows in the hidden box only";
        // These boxes are hidden.
        for (int unshown : {6, 7, 24, 25, 26, 27, 28, 29})
            EXPECT_TRUE(d.txtField[unshown]->isHidden()) << unshown;

        // Type 09 falls under rule 2.
        pickCircType(d, "09");
        // Searches again with 09 picked.
        d.cmdSearch->click();
        // The search now finds rule 2.
        EXPECT_EQ(Str(d.txtField[0]->text()), "0000000002");
        // Time unit 'D' shows as "天".
        EXPECT_EQ(Str(d.txtField[2]->text()), "天");
        // A first fine price of 12 is shown with two decimals.
        EXPECT_EQ(Str(d.txtField[22]->text()), "12.00");
        // Zero shows as "0.00".
        EXPECT_EQ(Str(d.txtField[23]->text()), "0.00");
        // renew_calc_flag '1' shows "期满日".
        EXPECT_EQ(Str(d.txtField[31]->text()), "期满日");
        // perg_ysno '0' clears the reservation box.
        EXPECT_FALSE(d.chkPreg->isChecked());
        // renew_ysno '1' ticks the renewal box.
        EXPECT_TRUE(d.chkRenew->isChecked());

        // A reader type the rule 2 row does not name: no rule, all emptied.
        database.run({"DELETE FROM rule_comp WHERE no = 1"});
        // The cached rule tables must be reloaded to see the delete.
        ASSERT_EQ(LoadBaseCodeTables(), 0);
        // Ticks the reservation box by hand, so the failed search must also clear it.
        d.chkPreg->setChecked(true);
        // Only the row for circulation type 09 remains, so type 01 finds no rule.
        pickCircType(d, "01");
        // Answers the no-rule message.
        messages.queueAnswer(MessageAnswer::Ok, {.code = "ELT119"});
        // Searches with no rule to find.
        d.cmdSearch->click();
        // All 32 boxes are emptied.
        EXPECT_EQ(texts(), std::vector<std::string>(32, ""));
        // The failed search clears the reservation box.
        EXPECT_FALSE(d.chkPreg->isChecked());
        // And the renewal box.
        EXPECT_FALSE(d.chkRenew->isChecked());
        // Closes the dialog.
        d.cmdExit->click();
    });
    // The no-rule answer was used.
    EXPECT_EQ(messages.stepsLeft(), 0u);
}

// Type 77 has no entry in the reader-type list, yet the search uses the reader's own type and
// finds rule 1 through the composition naming 77.
TEST_F(ReaderDialogs, rule_of_a_reader_whose_type_is_not_listed_searches_the_readers_own_type)
{
    // One composition that names only reader type 77.
    reloadRules({QStringLiteral("INSERT INTO rule_comp (no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c) "
                                "VALUES (1, '0000000001', '*', '*', '77')")});
    // A full reader, first of type 01.
    const auto reader = addFullReader();
    // The scan runs before the type change.
    frmConsign& window = deskWithReader(reader.card);
    // The type change comes after the scan, so the desk still accepts the reader.
    database.run({"UPDATE reader SET redr_type_code = '77' WHERE cert_id = '" + reader.certId + "'"});
    // Opens the rule dialog for a reader of type 77.
    openFromDesk<frmRedrRule>(window, "Rule", "frmRedrRule", [&](frmRedrRule& d) {
        // No entry is selected for the reader's type.
        EXPECT_EQ(d.cmbRedrType->currentIndex(), -1) << "no entry for the reader's type";
        // Searches with the first circulation type picked.
        d.cmdSearch->click();
        // Rule 1 is found through the reader's own type.
        EXPECT_EQ(Str(d.txtField[0]->text()), "0000000001");
        // Closes the dialog.
        d.cmdExit->click();
    });
}

// The rule dialog still opens after a failed read of the circulation types. It keeps whatever it
// filled before the failure, which here leaves the type list empty.
TEST_F(ReaderDialogs, rule_whose_read_fails_opens_with_what_it_filled_after_the_report)
{
    // A full reader for the failing read.
    const auto reader = addFullReader();
    // Scanned before the table goes.
    frmConsign& window = deskWithReader(reader.card);
    // Dropping circ_type_code makes the list's read fail.
    database.run({"DROP TABLE circ_type_code"});
    // Answers the one error report, which comes before the dialog opens.
    messages.queueAnswer(MessageAnswer::Ok);
    // The handler sees the dialog after the report.
    openFromDesk<frmRedrRule>(window, "Rule", "frmRedrRule", [&](frmRedrRule& d) {
        // Exactly one message was raised, and before the dialog opened.
        EXPECT_EQ(messages.messages().size(), 1u) << "reported before it opened";
        // The circulation type list is empty.
        EXPECT_EQ(d.lstBookType->count(), 0);
        // Nothing to search for: the search does nothing.
        d.cmdSearch->click();
        // With no type to pick, the search finds nothing and raises nothing more.
        EXPECT_EQ(Str(d.txtField[0]->text()), "");
        // Closes the dialog.
        d.cmdExit->click();
    });
}

}  // namespace
