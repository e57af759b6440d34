// The MARC index search dialog as the item information window opens it from
// its toolbar's 查询 with an empty box: the rows a worker fills, the
// statement they give and the titles it finds, the keys, Cancel, and the
// automatic search a reader look-up leaves asked for.

#include "items/frmMarcNoSeek.h"

#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/selectfault.h"
#include "marc/marcfields.h"
#include "marc/marcrecord.h"
#include "marc/searchterms.h"
#include "platform/ui/commandbar.h"
#include "shell/currentreader.h"
#include "tests/items/iteminfofixture.h"
#include "tests/support/hostiletext.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

using namespace itemtests;

namespace {

// One row of the dialog as the worker sets it: the path (-1 "<不定>"), the
// operator and the value typed.
struct RowInput {
    // Index of the dialog row into its per-row arrays cboIndex, cboOperator and txtValue, from 0
    // up to frmMarcNoSeek::kRows - 1.
    int row;
    const char* code;  // nullptr: "<不定>"
    // Operator combo index, set only when a path is chosen. The expected statements show what each
    // one does: 0 gives Like 'v%', 1 gives Like '%v%', and 2 gives = 'v'.
    int op;
    QString value;
};

// Fixture with four titles, two copies and one ISBN term, used by each dialog test. seek opens the
// dialog from the window's toolbar and runs a handler while it is modal. setRow fills a row the
// way a worker would, and listed reads back what the window's list then holds.
class MarcNoSeekDialog : public ItemWindowTest {
public:
    void SetUp() override
    {
        // The base SetUp runs first so the schema, the client and the six search paths exist
        // before the rows are added.
        ItemWindowTest::SetUp();
        // Cleared so the dialog does not search on load; only the automatic search test sets it.
        gintAutoSeek = 0;
        library.AddTitle({.marcNo = "M001", .title = "红楼梦", .author = "曹雪芹", .callNo = "I242/1"});
        library.AddTitle({.marcNo = "M002", .title = "红楼梦研究", .author = "俞平伯", .callNo = "I242/2"});
        library.AddTitle({.marcNo = "M003", .title = "ART OF WAR", .author = "SUN", .callNo = "K 1/2"});
        library.AddTitle({.marcNo = "M011", .title = "ISBN 10", .author = "无名", .callNo = "Z1/1"});
        library.AddCopy({.title = {"M001", "I242/1"}, .propNo = "P0001", .barcode = "B0001"});
        library.AddCopy({.title = {"M002", "I242/2"}, .propNo = "P0002", .barcode = "B0002"});
        // M011 gets its ISBN term directly. The EAN case expects 9787501234566 to be searched as
        // 7-5012-3456-6 and to find this row.
        database.run({"INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_idx_cont) VALUES ('M011', '05', "
                      "'7-5012-3456-6')"});
    }

    void TearDown() override
    {
        // A search leaves the dialog loaded and hidden, so it is unloaded here before the window's
        // own teardown unloads the window.
        if (frmMarcNoSeek* dialog = LoadedMarcNoSeek())
            LIB_UnloadForm(dialog);
        // Reset again because a test may leave the switch set.
        gintAutoSeek = 0;
        ItemWindowTest::TearDown();
    }

    // Choosing a path empties the row's value, so the path is set first, then the operator, then
    // the value.
    static void setRow(frmMarcNoSeek& dialog, const RowInput& input)
    {
        QComboBox& paths = *dialog.cboIndex[input.row];
        // The path is found by its code, so "93" picks index 5. A null code picks the last item,
        // "<不定>", which is index 6 of 7 items.
        const int index = input.code ? PathIndex(input.code) : paths.count() - 1;
        paths.setCurrentIndex(index);
        // activated is emitted by hand so the dialog's handler runs as it would on a worker's
        // choice.
        emit paths.activated(index);
        // The operator is skipped for "<不定>", which locks the operator combo.
        if (input.code) {
            dialog.cboOperator[input.row]->setCurrentIndex(input.op);
            emit dialog.cboOperator[input.row]->activated(input.op);
        }
        dialog.txtValue[input.row]->SetTextMatrix(1, 1, input.value);
    }

    // Opens the dialog from the toolbar with an empty box; the handler works
    // in it while it is shown.
    void seek(std::function<void(frmMarcNoSeek&)> handler)
    {
        // Queued before the click, so the handler runs inside the modal loop once a dialog of that
        // name is shown. The handler must close or hide the dialog for seek to return.
        messages.queueModal([handler](QDialog& shown) { handler(static_cast<frmMarcNoSeek&>(shown)); },
                            QStringLiteral("frmMarcNoSeek"));
        // The quick search box is emptied each time, so every call opens the dialog the same way
        // whatever an earlier case left there.
        window->txtQuickSearch->SetTextMatrix(1, 1, QString());
        window->tbStandard->Item(QStringLiteral("Search")).Click();
    }

    // Starts editing the box's cell as a click does; its open editor.
    static QLineEdit* startEditing(ui::Grid& box)
    {
        // The active cell is set first so EditCell opens the editor on cell (1, 1), the single
        // value cell the tests read and write.
        box.SetActiveCell(1, 1);
        box.EditCell();
        QLineEdit* editor = nullptr;
        // The editor is found as a QLineEdit under the viewport that is visible within the grid;
        // if several are visible, the last one found wins.
        for (QLineEdit* line : box.viewport()->findChildren<QLineEdit*>()) {
            if (line->isVisibleTo(&box))
                editor = line;
        }
        // Returns null when the grid did not enter editing, so callers fail their ASSERT_NE
        // instead of typing into a hidden line edit.
        return box.Editing() ? editor : nullptr;
    }

    // Record numbers the window's list holds, read from column 11, the column the tests compare
    // with the expected hit numbers.
    QStringList listed() const
    {
        QStringList numbers;
        // Row 0 is skipped as the heading row, so a list with Rows() == 1 gives an empty result.
        for (int row = 1; row < window->vsBookInfo->Rows(); ++row)
            numbers << window->vsBookInfo->TextMatrix(row, 11);
        return numbers;
    }
};

// Each case fills rows, clicks Search, and checks the exact statement sent, the brief-record read,
// and the list. The cases share one window and run in order, so before carries the list from the
// last case with hits into the no-hit case.
TEST_F(MarcNoSeekDialog, the_rows_give_their_statement_and_the_titles_it_finds)
{
    // The clause a 题名 row on row 0 writes for 红楼梦 with prefix matching. The first two cases share
    // it.
    const QString title = QStringLiteral("(idx0.marc_idx_grp = '02' AND  idx0.marc_idx_cont Like '红楼梦%') ");
    struct Case {
        const char* label;
        std::vector<RowInput> rows;
        QString statement;
        std::set<QString> hits;
        // What the ISBN row's box shows after the search.
        const char* isbnBox = nullptr;
    } const cases[] = {
        {"an index row alone",
         {{0, "02", 0, "红楼梦"}},
         " SELECT DISTINCT idx0.marc_rec_no FROM  marc_idx idx0 WHERE " + title,
         {"M001", "M002"}},
        {"index rows 0 and 2: row 0's terms, in the record numbers of row 2's",
         {{0, "02", 0, "红楼梦"}, {2, "03", 0, "曹雪芹"}},
         " SELECT DISTINCT idx0.marc_rec_no FROM  marc_idx idx0 WHERE " + title +
             "AND idx0.marc_rec_no || '' IN (SELECT marc_rec_no FROM marc_idx WHERE marc_idx_grp = '03' AND marc_idx_cont "
             "Like '曹雪芹%') ",
         {"M001"}},
        {"index rows 1 and 3 with a barcode row: the copies joined to row 1's alias",
         {{1, "02", 0, "红楼梦"}, {3, "03", 0, "曹雪芹"}, {4, "93", 0, "B0001"}},
         " SELECT DISTINCT idx1.marc_rec_no FROM  marc_idx idx1, indi_acct WHERE (idx1.marc_idx_grp = '02' AND  "
         "idx1.marc_idx_cont Like '红楼梦%') AND idx1.marc_rec_no || '' IN (SELECT marc_rec_no FROM marc_idx WHERE "
         "marc_idx_grp = '03' AND marc_idx_cont Like '曹雪芹%') AND indi_acct.bar_code Like 'B0001%' AND  "
         "indi_acct.marc_rec_no = idx1.marc_rec_no ",
         {"M001"}},
        {"an index row after row 0 with a call number row: joined to the selected alias",
         {{1, "03", 0, "曹雪芹"}, {3, "91", 0, "I242"}},
         " SELECT DISTINCT idx1.marc_rec_no FROM  marc_idx idx1, call_no_lst WHERE (idx1.marc_idx_grp = '03' AND  "
         "idx1.marc_idx_cont Like '曹雪芹%') AND call_no_lst.call_no Like 'I242%' And  call_no_lst.marc_rec_no = "
         "idx1.marc_rec_no ",
         {"M001"}},
        {"a call number row with a property number row: both tables joined",
         {{3, "91", 0, "I242"}, {4, "92", 0, "P0002"}},
         " SELECT DISTINCT call_no_lst.marc_rec_no FROM indi_acct, call_no_lst WHERE call_no_lst.call_no Like 'I242%' "
         "And indi_acct.prop_no Like 'P0002%' AND  call_no_lst.marc_rec_no = indi_acct.marc_rec_no ",
         {"M002"}},
        {"任意匹配",
         {{0, "02", 1, "楼梦"}},
         " SELECT DISTINCT idx0.marc_rec_no FROM  marc_idx idx0 WHERE (idx0.marc_idx_grp = '02' AND  "
         "idx0.marc_idx_cont Like '%楼梦%') ",
         {"M001", "M002"}},
        {"完全匹配",
         {{0, "02", 2, "红楼梦"}},
         " SELECT DISTINCT idx0.marc_rec_no FROM  marc_idx idx0 WHERE (idx0.marc_idx_grp = '02' AND  "
         "idx0.marc_idx_cont = '红楼梦') ",
         {"M001"}},
        {"lower case and double blanks on an index path",
         {{0, "02", 0, "  art   of "}},
         " SELECT DISTINCT idx0.marc_rec_no FROM  marc_idx idx0 WHERE (idx0.marc_idx_grp = '02' AND  "
         "idx0.marc_idx_cont Like 'ART OF%') ",
         {"M003"}},
        {"lower case and double blanks on the call number path",
         {{3, "91", 0, "k  1"}},
         " SELECT DISTINCT call_no_lst.marc_rec_no FROM call_no_lst WHERE call_no_lst.call_no Like 'K 1%' ",
         {"M003"}},
        {"an EAN on the ISBN path",
         {{2, "05", 0, "9787501234566"}},
         " SELECT DISTINCT idx2.marc_rec_no FROM  marc_idx idx2 WHERE (idx2.marc_idx_grp = '05' AND  "
         "idx2.marc_idx_cont Like '7-5012-3456-6%') ",
         {"M011"},
         "7-5012-3456-6"},
        {"no EAN on the ISBN path",
         {{2, "05", 0, "7-5012"}},
         " SELECT DISTINCT idx2.marc_rec_no FROM  marc_idx idx2 WHERE (idx2.marc_idx_grp = '05' AND  "
         "idx2.marc_idx_cont Like '7-5012%') ",
         {"M011"},
         "7-5012"},
        {"no hit", {{0, "02", 2, "西游记"}},
         " SELECT DISTINCT idx0.marc_rec_no FROM  marc_idx idx0 WHERE (idx0.marc_idx_grp = '02' AND  "
         "idx0.marc_idx_cont = '西游记') ",
         {}},
    };
    open();
    QStringList before;
    // The selects the search sends: the search, then the read of its hits'
    // brief records.
    QStringList sent;
    // Records every select the code sends. The hook returns false for each one, and the cases
    // expect every search to succeed.
    LIB_DB_SetSelectFaultForTests([&sent](const QString& sql) {
        sent << sql;
        return false;
    });
    // The destructor clears the hook even when an ASSERT leaves the test early, so later tests do
    // not record into a dead list.
    struct FaultReset {
        ~FaultReset() { LIB_DB_SetSelectFaultForTests({}); }
    } const reset;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QString written;
        // written is read inside the handler because the row boxes belong to the dialog, which is
        // only reachable while it is shown.
        seek([&](frmMarcNoSeek& dialog) {
            for (const RowInput& row : c.rows)
                setRow(dialog, row);
            // Cleared after the rows are set, so sent.front() is the search statement the click
            // sends.
            sent.clear();
            dialog.cmdSearch_Click();
            // Row 2 is the ISBN row in the ISBN cases. After the search, its box holds the value
            // as searched, such as the EAN turned into 7-5012-3456-6.
            written = dialog.txtValue[2]->TextMatrix(1, 1);
            EXPECT_FALSE(dialog.isVisible());
        });
        EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
        ASSERT_FALSE(sent.isEmpty());
        // The statement is compared character for character, double blanks and trailing space
        // included.
        EXPECT_EQ(Str(sent.front()), Str(c.statement));
        // With no hits, only the search select is sent, the list is left as the previous case left
        // it, and yesSel stays 0.
        if (c.hits.empty()) {
            EXPECT_EQ(sent.size(), 1);
            // The list stays as it was.
            EXPECT_EQ(listed(), before);
            EXPECT_EQ(window->yesSel, 0);
            continue;
        }
        // The brief records are read by the hits' numbers, not by the search
        // run again.
        ASSERT_GE(sent.size(), 2);
        // The second select reads the brief records. Its IN list is parsed back into record
        // numbers.
        const QString marker = QStringLiteral("marc WHERE marc_rec_no in (");
        ASSERT_TRUE(sent[1].contains(marker)) << Str(sent[1]);
        std::set<QString> read;
        // For "...marc WHERE marc_rec_no in ('M001','M002')", section gives "'M001','M002')",
        // chopped(1) drops the ")", and split then mid/chopped strip the quotes, leaving M001 and
        // M002.
        for (const QString& quoted : sent[1].section(marker, 1).chopped(1).split(u','))
            read.insert(quoted.mid(1).chopped(1));
        // Sets are compared because the order of the hits is not fixed by the statement.
        EXPECT_EQ(read == c.hits, true) << Str(sent[1]);
        const QStringList numbers = listed();
        EXPECT_EQ(std::set<QString>(numbers.begin(), numbers.end()) == c.hits, true) << Str(numbers.join(u','));
        // A search that finds titles leaves yesSel at -1 and the BaseInfo tab selected; a search
        // with no hits leaves yesSel at 0.
        EXPECT_EQ(window->yesSel, -1);
        EXPECT_EQ(Str(window->tbsBookInfo->SelectedKey()), "BaseInfo");
        // A search leaves the dialog loaded and hidden.
        EXPECT_EQ(gintMarcNoSeekLoaded, 1);
        ASSERT_NE(LoadedMarcNoSeek(), nullptr);
        if (c.isbnBox) {
            EXPECT_EQ(Str(written), c.isbnBox);
        }
        // Kept for the next case, so the no-hit case can check the list against the last list that
        // had hits.
        before = numbers;
    }
}

// A value no stored value can hold (a NUL, half of a surrogate pair) finds
// nothing on every path, under every operator and in either storage of MARC
// text: no message, as for any value not stored, and the list stays.
TEST_F(MarcNoSeekDialog, a_value_no_stored_value_can_hold_finds_nothing_without_a_message)
{
    // Covers both MARC storages, five of the paths, all three operators and each unstorable text.
    // Each combination opens a fresh dialog from the same window.
    open();
    for (const bool unicode : {false, true}) {
        // A global switch; it is set back to false at the end so later tests run with byte
        // storage.
        gblnUnicodeMarc = unicode;
        for (const char* code : {"02", "05", "91", "92", "93"}) {
            for (const int op : {0, 1, 2}) {
                for (const testsupport::UnstorableText& unstorable : testsupport::UnstorableTexts()) {
                    SCOPED_TRACE(std::string(unicode ? "unicode storage, " : "byte storage, ") + code + ", operator " +
                                 std::to_string(op) + ", " + unstorable.label);
                    // The count is taken before the search, so only problems raised by this
                    // combination are checked.
                    const qsizetype problems = messages.problems().size();
                    seek([&](frmMarcNoSeek& dialog) {
                        setRow(dialog, {0, code, op, unstorable.text});
                        dialog.cmdSearch_Click();
                        EXPECT_FALSE(dialog.isVisible());
                    });
                    EXPECT_EQ(messages.problems().mid(problems).join(u'\n').toStdString(), "");
                    EXPECT_EQ(window->yesSel, 0);
                    // Rows() == 1 means only the heading row is present. No earlier search in this
                    // test found anything, so the list is still empty.
                    EXPECT_EQ(window->vsBookInfo->Rows(), 1);
                }
            }
        }
    }
    gblnUnicodeMarc = false;
    // No message of any kind was shown across all the combinations.
    EXPECT_TRUE(messages.messages().empty());
}

// Checks the dialog's defaults, then what choosing "<不定>" or another path does to a row, and that
// Cancel unloads the dialog without touching the list.
TEST_F(MarcNoSeekDialog, a_dialog_opens_with_path_i_on_row_i_and_no_path_clears_a_row)
{
    open();
    seek([&](frmMarcNoSeek& dialog) {
        EXPECT_EQ(Str(dialog.windowTitle()), "图书检索");
        EXPECT_TRUE(dialog.cmdSearch->isDefault());
        for (int i = 0; i < frmMarcNoSeek::kRows; ++i) {
            EXPECT_EQ(dialog.cboIndex[i]->currentIndex(), i);
            // Seven items: the six paths from SetUp, then "<不定>" at index 6.
            EXPECT_EQ(dialog.cboIndex[i]->count(), 7);
            EXPECT_EQ(Str(dialog.cboIndex[i]->itemText(6)), "<不定>");
            EXPECT_EQ(Str(dialog.cboOperator[i]->currentText()), "前方匹配");
            EXPECT_FALSE(dialog.cboOperator[i]->Locked());
        }
        // "<不定>" empties the row and locks its operator; another path empties
        // the value too.
        setRow(dialog, {1, "03", 1, "曹雪芹"});
        // Choosing "<不定>" leaves no current item (-1) in both the path and operator combos, locks
        // the operator and empties the value.
        setRow(dialog, {1, nullptr, 0, QString()});
        EXPECT_EQ(dialog.cboIndex[1]->currentIndex(), -1);
        EXPECT_EQ(dialog.cboOperator[1]->currentIndex(), -1);
        EXPECT_TRUE(dialog.cboOperator[1]->Locked());
        EXPECT_EQ(Str(dialog.txtValue[1]->TextMatrix(1, 1)), "");
        dialog.txtValue[0]->SetTextMatrix(1, 1, QStringLiteral("红楼梦"));
        // Changing row 0 from path 0 to path 1 empties the value typed earlier and resets the
        // operator to 前方匹配.
        dialog.cboIndex[0]->setCurrentIndex(1);
        emit dialog.cboIndex[0]->activated(1);
        EXPECT_EQ(Str(dialog.txtValue[0]->TextMatrix(1, 1)), "");
        EXPECT_EQ(Str(dialog.cboOperator[0]->currentText()), "前方匹配");
        dialog.cmdCancel->click();
    });
    // Cancel unloads the dialog, unlike a search, which leaves it loaded.
    EXPECT_EQ(gintMarcNoSeekLoaded, 0);
    EXPECT_EQ(window->vsBookInfo->Rows(), 1);
}

// Every row is set to "<不定>", so the values typed afterwards sit in rows without a path. The
// search then raises EBM003 and leaves the list empty.
TEST_F(MarcNoSeekDialog, values_only_in_cleared_rows_say_EBM003_and_leave_the_list)
{
    open();
    seek([&](frmMarcNoSeek& dialog) {
        // Queued inside the handler, before cmdSearch_Click, because the message is raised during
        // that click.
        messages.queueAnswer(ui::MessageAnswer::Ok, {.code = QStringLiteral("EBM003")});
        for (int i = 0; i < frmMarcNoSeek::kRows; ++i)
            setRow(dialog, {i, nullptr, 0, QString()});
        dialog.txtValue[0]->SetTextMatrix(1, 1, QStringLiteral("红楼梦"));
        dialog.txtValue[3]->SetTextMatrix(1, 1, QStringLiteral("I242"));
        dialog.cmdSearch_Click();
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(window->yesSel, 0);
    EXPECT_EQ(window->vsBookInfo->Rows(), 1);
}

TEST_F(MarcNoSeekDialog, an_automatic_search_runs_at_load_and_clears_the_switch)
{
    open();
    // Set after open so the window itself loads without an automatic search; only the dialog's
    // load sees the switch.
    gintAutoSeek = 1;
    // No row has a value yet: EBM003 comes before the dialog shows.
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = QStringLiteral("EBM003")});
    bool shown = false;
    seek([&](frmMarcNoSeek& dialog) {
        shown = true;
        // Exactly one message has been answered by the time the handler runs, so EBM003 came
        // during load, before the dialog was shown.
        EXPECT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(gintAutoSeek, 0);
        EXPECT_EQ(window->yesSel, 0);
        dialog.cmdCancel->click();
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(gintAutoSeek, 0);
}

// Enter in an empty value box leaves the dialog open. Enter in a box holding text searches even
// with the Search button disabled.
TEST_F(MarcNoSeekDialog, enter_in_an_empty_box_does_nothing_and_in_a_filled_box_searches_while_the_button_is_off)
{
    open();
    const auto pressEnter = [](ui::Grid& box) {
        QLineEdit* editor = startEditing(box);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Return);
    };
    seek([&](frmMarcNoSeek& dialog) {
        pressEnter(*dialog.txtValue[1]);
        EXPECT_TRUE(dialog.isVisible());
        // Closes the editor left open by the first Enter, before the next box is edited.
        dialog.txtValue[1]->FinishEditing(false);
        dialog.txtValue[0]->SetTextMatrix(1, 1, QStringLiteral("红楼梦"));
        dialog.cmdSearch->setEnabled(false);
        pressEnter(*dialog.txtValue[0]);
        EXPECT_FALSE(dialog.isVisible());
    });
    // Two titles start with 红楼梦: M001 and M002.
    EXPECT_EQ(listed().size(), 2);
    EXPECT_EQ(window->yesSel, -1);
}

TEST_F(MarcNoSeekDialog, typing_enables_the_search_only_while_a_box_holds_text)
{
    open();
    seek([&](frmMarcNoSeek& dialog) {
        ui::Grid& box = *dialog.txtValue[2];
        QLineEdit* editor = startEditing(box);
        ASSERT_NE(editor, nullptr);
        // One character enables Search. Backspace empties the box and disables Search again, and
        // Escape then closes the dialog as Cancel does.
        QTest::keyClicks(editor, "7");
        EXPECT_TRUE(dialog.cmdSearch->isEnabled());
        EXPECT_EQ(Str(box.TextMatrix(1, 1)), "7");
        QTest::keyClick(editor, Qt::Key_Backspace);
        EXPECT_FALSE(dialog.cmdSearch->isEnabled());
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(gintMarcNoSeekLoaded, 0);
    EXPECT_EQ(window->yesSel, 0);
}

TEST_F(MarcNoSeekDialog, cancel_after_a_search_leaves_the_list_and_the_next_opening_starts_afresh)
{
    open();
    seek([&](frmMarcNoSeek& dialog) {
        setRow(dialog, {0, "02", 2, "红楼梦"});
        dialog.cmdSearch_Click();
    });
    ASSERT_EQ(listed(), QStringList({"M001"}));
    // The QPointer turns null if the first dialog is destroyed, so the comparison in the second
    // opening never reads a dangling pointer.
    QPointer<frmMarcNoSeek> first = LoadedMarcNoSeek();
    ASSERT_TRUE(first);
    seek([&](frmMarcNoSeek& dialog) {
        // The second opening is a new dialog with empty rows, not the hidden one the search left
        // loaded. Cancelling it leaves the list from the first search.
        EXPECT_NE(&dialog, first.data());
        EXPECT_EQ(Str(dialog.txtValue[0]->TextMatrix(1, 1)), "");
        setRow(dialog, {0, "02", 0, "红楼梦"});
        dialog.cmdCancel->click();
    });
    EXPECT_EQ(listed(), QStringList({"M001"}));
    EXPECT_EQ(window->yesSel, 0);
    EXPECT_EQ(gintMarcNoSeekLoaded, 0);
}

TEST_F(MarcNoSeekDialog, a_short_path_list_leaves_the_rows_beyond_it_without_a_path)
{
    // Cut from six paths to two before the window opens. Rows 2 and onward then get no path and a
    // locked operator.
    gSearchPath.resize(2);
    gintSearchPathCount = 2;
    open();
    seek([&](frmMarcNoSeek& dialog) {
        EXPECT_EQ(dialog.cboIndex[0]->currentIndex(), 0);
        EXPECT_EQ(dialog.cboIndex[1]->currentIndex(), 1);
        for (int i = 2; i < frmMarcNoSeek::kRows; ++i) {
            EXPECT_EQ(dialog.cboIndex[i]->currentIndex(), -1);
            EXPECT_TRUE(dialog.cboOperator[i]->Locked());
        }
        dialog.cmdCancel->click();
    });
}

TEST_F(MarcNoSeekDialog, the_hit_list_below_is_filled_by_scrolling_and_ok_hands_the_title_over)
{
    open();
    seek([&](frmMarcNoSeek& dialog) {
        setRow(dialog, {0, "02", 0, "红楼梦"});
        // intBookSeek runs the search without closing the dialog and returns 0 on success. The
        // label and MaxRows both show the two 红楼梦 titles.
        ASSERT_EQ(dialog.intBookSeek(), 0);
        EXPECT_EQ(Str(dialog.lblRecNum->text()), "2");
        EXPECT_EQ(dialog.spdBookLst->MaxRows(), 2);
        EXPECT_TRUE(dialog.cmdOK->isEnabled());
        // Column 6 reads "0" for a row whose brief record is not shown yet; after subShowPage(2),
        // row 2 reads "1".
        EXPECT_EQ(Str(dialog.spdBookLst->TextMatrix(1, 6)), "0");
        // A page from row 2 fills row 2 alone.
        dialog.subShowPage(2);
        EXPECT_EQ(Str(dialog.spdBookLst->TextMatrix(1, 6)), "0");
        EXPECT_EQ(Str(dialog.spdBookLst->TextMatrix(2, 6)), "1");
        // Data rows of the result start at index 2, as SortedNumbers also assumes, so index 3 is
        // the second hit, shown on grid row 2.
        const MarcRec second = BM_ReadMarcRecord(dialog.varBookLst(3, 0).toText());
        EXPECT_EQ(Str(dialog.spdBookLst->TextMatrix(2, 2)), Str(BM_GetMarcElement(second, 0)));
        EXPECT_EQ(Str(dialog.spdBookLst->TextMatrix(2, 3)), Str(BM_GetMarcElement(second, 1)));
        dialog.spdBookLst->SetActiveCell(2, 1);
        // With row 2 active, OK hands that hit's record number to the window as m_strMarcNo.
        dialog.cmdOK->click();
        EXPECT_EQ(Str(window->m_strMarcNo), Str(dialog.varBookLst(3, 0).toText()));
    });
}

}  // namespace

namespace {

// A search of several index rows against the same rows joined row by row,
// each index row an alias of marc_idx chained to the next on the record
// number, the copy and call number tables joined to idx0 (or to the last
// index alias when row 0 holds none): the titles found must be the same.
struct JoinedRow {
    // The dialog row number, used to name the alias idx<row>, so rows 1 and 3 give idx1 and idx3.
    int row;
    const char* code;
    // The pattern as searched (upper-cased, with its "%"), and the
    // comparison.
    QString pattern;
    // True gives " = ", false gives " Like ".
    bool equals = false;
};

// Builds the reference statement for a case. Index rows become chained marc_idx aliases, and call
// number and copy rows filter their own tables. For rows {0, "02", "红楼梦%"} and {1, "03", "曹雪芹%"},
// it gives FROM marc_idx idx0, marc_idx idx1, both group clauses, and idx0.marc_rec_no =
// idx1.marc_rec_no, selecting idx1.marc_rec_no.
QString JoinedSearch(const std::vector<JoinedRow>& rows)
{
    QString from;
    QString where;
    std::vector<int> index;
    bool copy = false;
    bool callNo = false;
    for (const JoinedRow& r : rows) {
        const QString op = r.equals ? QStringLiteral(" = ") : QStringLiteral(" Like ");
        const QString code = QString::fromLatin1(r.code);
        // Call number and copy values are quoted with LIB_SqlQuoteLookup, while index contents go
        // through BM_SqlTextLiteral, as each table's column is compared.
        if (code == u"91") {
            where += QStringLiteral("call_no_lst.call_no") + op + LIB_SqlQuoteLookup(r.pattern) + QStringLiteral(" AND ");
            callNo = true;
        } else if (code == u"92" || code == u"93") {
            where += QStringLiteral("indi_acct.") + (code == u"92" ? QStringLiteral("prop_no") : QStringLiteral("bar_code")) + op +
                     LIB_SqlQuoteLookup(r.pattern) + QStringLiteral(" AND ");
            copy = true;
        } else {
            const QString alias = QStringLiteral("idx") + QString::number(r.row);
            from += QStringLiteral("marc_idx ") + alias + QStringLiteral(", ");
            where += u'(' + alias + QStringLiteral(".marc_idx_grp = ") + LIB_SqlQuote(code) + QStringLiteral(" AND ") + alias +
                     QStringLiteral(".marc_idx_cont") + op + BM_SqlTextLiteral(r.pattern) + QStringLiteral(") AND ");
            index.push_back(r.row);
        }
    }
    // index.back() needs at least one index row; every case in the test has one.
    const QString last = QStringLiteral("idx") + QString::number(index.back());
    // Rows 1 and 3 join the copy and call number tables to idx3 here, where the dialog uses idx1.
    // The aliases are chained equal on record number, so both find the same titles.
    const QString joined = index.front() == 0 ? QStringLiteral("idx0") : last;
    if (copy) {
        from += QStringLiteral("indi_acct, ");
        where += QStringLiteral("indi_acct.marc_rec_no = ") + joined + QStringLiteral(".marc_rec_no AND ");
    }
    if (callNo) {
        from += QStringLiteral("call_no_lst, ");
        where += QStringLiteral("call_no_lst.marc_rec_no = ") + joined + QStringLiteral(".marc_rec_no AND ");
    }
    // Each alias is tied to the next one's record number, so a title is kept only if every index
    // row matches it.
    for (size_t k = 0; k + 1 < index.size(); ++k) {
        where += QStringLiteral("idx%1.marc_rec_no = idx%2.marc_rec_no AND ").arg(index[k]).arg(index[k + 1]);
    }
    // Every FROM piece ends with ", " and every WHERE piece ends with " AND ", so chopped(2) and
    // chopped(5) remove the trailing separators.
    return QStringLiteral("SELECT DISTINCT ") + last + QStringLiteral(".marc_rec_no FROM ") + from.chopped(2) +
           QStringLiteral(" WHERE ") + where.chopped(5);
}

// Data rows start at index 2, hence r + 2. The numbers are sorted so results can be compared
// whatever order the database returns. An empty result gives an empty vector.
std::vector<QString> SortedNumbers(const SelectResult& rows)
{
    std::vector<QString> numbers;
    for (qsizetype r = 0; r < rows.RowCount(); ++r)
        numbers.push_back(rows(r + 2, 0).toText());
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Adds titles and terms that make the index rows overlap, so joining the rows, rather than reading
// a single row, decides what is found.
class MarcNoSeekIntersection : public MarcNoSeekDialog {
public:
    void SetUp() override
    {
        MarcNoSeekDialog::SetUp();
        // Terms many titles share, an author found without the title, a
        // title that holds a term twice and two terms of one group, terms
        // stored in lower case, and copies without a barcode or a title.
        library.AddTitle({.marcNo = "M101", .title = "红楼梦新证", .author = "周汝昌", .callNo = "I242/3"});
        library.AddTitle({.marcNo = "M102", .title = "红楼梦人物", .author = "曹雪芹传", .callNo = "I242/4"});
        library.AddTitle({.marcNo = "M103", .title = "水浒传", .author = "曹雪芹", .callNo = "I242/5"});
        library.AddTitle({.marcNo = "M104", .title = "ART OF PEACE", .author = "SUN", .callNo = "K 1/3"});
        library.AddCopy({.title = {"M101", "I242/3"}, .propNo = "P0101", .barcode = "B0101"});
        library.AddCopy({.title = {"M102", "I242/4"}, .propNo = "P0102", .barcode = "B0102"});
        library.AddCopy({.title = {"M103", "I242/5"}, .propNo = "P0103", .barcode = "B0103"});
        // Adds a second 题名 and 责任者 term for M001, lower-case terms for M104 and M003, a copy
        // without a barcode, a copy without a call number or title, and a second copy of M002.
        database.run({"INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_idx_cont) VALUES ('M001', '02', '红楼梦')",
                      "INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_idx_cont) VALUES ('M001', '03', '曹雪芹')",
                      "INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_idx_cont) VALUES ('M002', '03', '曹雪芹评')",
                      "INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_idx_cont) VALUES ('M104', '02', 'art of war')",
                      "INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_idx_cont) VALUES ('M003', '03', 'sun tzu')",
                      "INSERT INTO indi_acct (prop_no, bar_code, call_no, marc_rec_no) VALUES ('P0201', NULL, 'I242/1', 'M001')",
                      "INSERT INTO indi_acct (prop_no, bar_code, call_no, marc_rec_no) VALUES ('P0202', 'B0202', NULL, NULL)",
                      "INSERT INTO indi_acct (prop_no, bar_code, call_no, marc_rec_no) VALUES ('P0203', 'B0203', 'I242/2', 'M002')"});
    }
};

TEST_F(MarcNoSeekIntersection, several_index_rows_find_the_titles_the_rows_joined_one_by_one_find)
{
    // The first unstorable text, used as the value in the cases that must find nothing.
    const QString nul = testsupport::UnstorableTexts().front().text;
    struct Case {
        const char* label;
        std::vector<RowInput> rows;
        std::vector<JoinedRow> joined;
        std::vector<QString> hits;
    } const cases[] = {
        {"title and author, the author shared and held twice",
         {{0, "02", 0, "红楼梦"}, {1, "03", 0, "曹雪芹"}},
         {{0, "02", "红楼梦%"}, {1, "03", "曹雪芹%"}},
         {"M001", "M002", "M102"}},
        {"any part of the author, an author's title missed",
         {{0, "02", 0, "红楼梦"}, {1, "03", 1, "雪芹"}},
         {{0, "02", "红楼梦%"}, {1, "03", "%雪芹%"}},
         {"M001", "M002", "M102"}},
        {"whole terms",
         {{0, "02", 2, "红楼梦"}, {1, "03", 2, "曹雪芹"}},
         {{0, "02", "红楼梦", true}, {1, "03", "曹雪芹", true}},
         {"M001"}},
        {"three rows, one group twice",
         {{0, "02", 0, "红"}, {2, "03", 0, "曹"}, {4, "02", 0, "红楼梦研"}},
         {{0, "02", "红%"}, {2, "03", "曹%"}, {4, "02", "红楼梦研%"}},
         {"M002"}},
        {"lower case typed, lower case stored",
         {{1, "02", 0, "art of"}, {3, "03", 0, "sun"}},
         {{1, "02", "ART OF%"}, {3, "03", "SUN%"}},
         {"M003", "M104"}},
        {"rows 1 and 3 with barcodes, one copy without",
         {{1, "02", 0, "红楼梦"}, {3, "03", 0, "曹"}, {4, "93", 0, "B0"}},
         {{1, "02", "红楼梦%"}, {3, "03", "曹%"}, {4, "93", "B0%"}},
         {"M001", "M002", "M102"}},
        {"row 0 and 2 with a property number and a call number",
         {{0, "02", 0, "红楼梦"}, {2, "03", 0, "曹雪芹"}, {3, "91", 0, "I242"}, {4, "92", 0, "P02"}},
         {{0, "02", "红楼梦%"}, {2, "03", "曹雪芹%"}, {3, "91", "I242%"}, {4, "92", "P02%"}},
         {"M001", "M002"}},
        {"a value no term can hold", {{0, "02", 0, "红楼梦"}, {1, "03", 0, nul}}, {{0, "02", "红楼梦%"}, {1, "03", nul + u'%'}}, {}},
        {"a barcode no copy can hold",
         {{0, "02", 0, "红楼梦"}, {1, "03", 0, "曹"}, {4, "93", 2, nul}},
         {{0, "02", "红楼梦%"}, {1, "03", "曹%"}, {4, "93", nul, true}},
         {}},
        {"no title of both", {{0, "02", 0, "水浒"}, {1, "03", 0, "周"}}, {{0, "02", "水浒%"}, {1, "03", "周%"}}, {}},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<QString> found;
        seek([&](frmMarcNoSeek& dialog) {
            // Each opening starts with path i on row i, so every row is cleared first and only the
            // case's rows take part.
            for (int i = 0; i < frmMarcNoSeek::kRows; ++i)
                setRow(dialog, {i, nullptr, 0, QString()});
            for (const RowInput& row : c.rows)
                setRow(dialog, row);
            // intBookSeek is called directly so the dialog stays open and its result can be read
            // before Cancel.
            ASSERT_EQ(dialog.intBookSeek(), 0);
            found = SortedNumbers(dialog.varBookLst);
            dialog.cmdCancel->click();
        });
        EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
        const QString joined = JoinedSearch(c.joined);
        SelectResult rows;
        // The reference statement goes through the same select as the dialog; 0 means it ran.
        ASSERT_EQ(LIB_DB_Select(joined, rows, 0), 0) << Str(joined);
        EXPECT_EQ(found, SortedNumbers(rows)) << Str(joined);
        // Also compared with the fixed hits, so a fault shared by both statements cannot pass
        // unseen.
        EXPECT_EQ(found, c.hits);
    }
}

}  // namespace
