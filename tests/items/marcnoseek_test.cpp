// The MARC index search dialog as the item information window opens it from
// its toolbar's 查询 with an empty box: the rows a worker fills, the
// statement they give and the titles it finds, the keys, Cancel, and the
// automatic search a reader look-up leaves asked for.

#include "items/frmMarcNoSeek.h"

#include "core/lasterror.h"
#include "core/libdb.h"
#include "marc/marcfields.h"
#include "marc/marcrecord.h"
#include "platform/ui/commandbar.h"
#include "shell/currentreader.h"
#include "tests/items/iteminfofixture.h"
#include "tests/support/hostiletext.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <set>
#include <vector>

using namespace itemtests;

namespace {

// One row of the dialog as the worker sets it: the path (-1 "<不定>"), the
// operator and the value typed.
struct RowInput {
    int row;
    const char* code;  // nullptr: "<不定>"
    int op;
    QString value;
};

class MarcNoSeekDialog : public ItemWindowTest {
public:
    void SetUp() override
    {
        ItemWindowTest::SetUp();
        gintAutoSeek = 0;
        library.AddTitle({.marcNo = "M001", .title = "红楼梦", .author = "曹雪芹", .callNo = "I242/1"});
        library.AddTitle({.marcNo = "M002", .title = "红楼梦研究", .author = "俞平伯", .callNo = "I242/2"});
        library.AddTitle({.marcNo = "M003", .title = "ART OF WAR", .author = "SUN", .callNo = "K 1/2"});
        library.AddTitle({.marcNo = "M011", .title = "ISBN 10", .author = "无名", .callNo = "Z1/1"});
        library.AddCopy({.title = {"M001", "I242/1"}, .propNo = "P0001", .barcode = "B0001"});
        library.AddCopy({.title = {"M002", "I242/2"}, .propNo = "P0002", .barcode = "B0002"});
        database.run({"INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_idx_cont) VALUES ('M011', '05', "
                      "'7-5012-3456-6')"});
    }

    void TearDown() override
    {
        if (frmMarcNoSeek* dialog = LoadedMarcNoSeek())
            LIB_UnloadForm(dialog);
        gintAutoSeek = 0;
        ItemWindowTest::TearDown();
    }

    static void setRow(frmMarcNoSeek& dialog, const RowInput& input)
    {
        QComboBox& paths = *dialog.cboIndex[input.row];
        const int index = input.code ? PathIndex(input.code) : paths.count() - 1;
        paths.setCurrentIndex(index);
        emit paths.activated(index);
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
        messages.queueModal([handler](QDialog& shown) { handler(static_cast<frmMarcNoSeek&>(shown)); },
                            QStringLiteral("frmMarcNoSeek"));
        window->txtQuickSearch->SetTextMatrix(1, 1, QString());
        window->tbStandard->Item(QStringLiteral("Search")).Click();
    }

    // Starts editing the box's cell as a click does; its open editor.
    static QLineEdit* startEditing(ui::Grid& box)
    {
        box.SetActiveCell(1, 1);
        box.EditCell();
        QLineEdit* editor = nullptr;
        for (QLineEdit* line : box.viewport()->findChildren<QLineEdit*>()) {
            if (line->isVisibleTo(&box))
                editor = line;
        }
        return box.Editing() ? editor : nullptr;
    }

    QStringList listed() const
    {
        QStringList numbers;
        for (int row = 1; row < window->vsBookInfo->Rows(); ++row)
            numbers << window->vsBookInfo->TextMatrix(row, 11);
        return numbers;
    }
};

TEST_F(MarcNoSeekDialog, the_rows_give_their_statement_and_the_titles_it_finds)
{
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
        {"index rows 0 and 2",
         {{0, "02", 0, "红楼梦"}, {2, "03", 0, "曹雪芹"}},
         " SELECT DISTINCT idx2.marc_rec_no FROM  marc_idx idx0, marc_idx idx2 WHERE " + title +
             "AND (idx2.marc_idx_grp = '03' AND  idx2.marc_idx_cont Like '曹雪芹%') AND idx0.marc_rec_no = "
             "idx2.marc_rec_no ",
         {"M001"}},
        {"a barcode row alone",
         {{4, "93", 0, "B0001"}},
         " SELECT DISTINCT indi_acct.marc_rec_no FROM indi_acct WHERE indi_acct.bar_code Like 'B0001%' ",
         {"M001"}},
        {"a call number row alone",
         {{3, "91", 0, "I242/1"}},
         " SELECT DISTINCT call_no_lst.marc_rec_no FROM call_no_lst WHERE call_no_lst.call_no Like 'I242/1%' ",
         {"M001"}},
        {"index row 0 with a barcode row",
         {{0, "02", 0, "红楼梦"}, {4, "93", 0, "B0002"}},
         " SELECT DISTINCT idx0.marc_rec_no FROM  marc_idx idx0, indi_acct WHERE " + title +
             "AND indi_acct.bar_code Like 'B0002%' AND  indi_acct.marc_rec_no = idx0.marc_rec_no ",
         {"M002"}},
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QString statement;
        QString written;
        seek([&](frmMarcNoSeek& dialog) {
            for (const RowInput& row : c.rows)
                setRow(dialog, row);
            dialog.cmdSearch_Click();
            statement = gstrSQL;
            written = dialog.txtValue[2]->TextMatrix(1, 1);
            EXPECT_FALSE(dialog.isVisible());
        });
        EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
        if (c.hits.empty()) {
            EXPECT_EQ(Str(statement), Str(c.statement));
            // The list stays as it was.
            EXPECT_EQ(listed(), before);
            EXPECT_EQ(window->yesSel, 0);
            continue;
        }
        EXPECT_TRUE(statement.endsWith(QStringLiteral("marc WHERE marc_rec_no in (") + c.statement + u')'))
            << Str(statement);
        const QStringList numbers = listed();
        EXPECT_EQ(std::set<QString>(numbers.begin(), numbers.end()) == c.hits, true) << Str(numbers.join(u','));
        EXPECT_EQ(window->yesSel, -1);
        EXPECT_EQ(Str(window->tbsBookInfo->SelectedKey()), "BaseInfo");
        // A search leaves the dialog loaded and hidden.
        EXPECT_EQ(gintMarcNoSeekLoaded, 1);
        ASSERT_NE(LoadedMarcNoSeek(), nullptr);
        if (c.isbnBox) {
            EXPECT_EQ(Str(written), c.isbnBox);
        }
        before = numbers;
    }
}

// A value no stored value can hold (a NUL, half of a surrogate pair) finds
// nothing on every path, under every operator and in either storage of MARC
// text: no message, as for any value not stored, and the list stays.
TEST_F(MarcNoSeekDialog, a_value_no_stored_value_can_hold_finds_nothing_without_a_message)
{
    open();
    for (const bool unicode : {false, true}) {
        gblnUnicodeMarc = unicode;
        for (const char* code : {"02", "05", "91", "92", "93"}) {
            for (const int op : {0, 1, 2}) {
                for (const testsupport::UnstorableText& unstorable : testsupport::UnstorableTexts()) {
                    SCOPED_TRACE(std::string(unicode ? "unicode storage, " : "byte storage, ") + code + ", operator " +
                                 std::to_string(op) + ", " + unstorable.label);
                    const qsizetype problems = messages.problems().size();
                    seek([&](frmMarcNoSeek& dialog) {
                        setRow(dialog, {0, code, op, unstorable.text});
                        dialog.cmdSearch_Click();
                        EXPECT_FALSE(dialog.isVisible());
                    });
                    EXPECT_EQ(messages.problems().mid(problems).join(u'\n').toStdString(), "");
                    EXPECT_EQ(window->yesSel, 0);
                    EXPECT_EQ(window->vsBookInfo->Rows(), 1);
                }
            }
        }
    }
    gblnUnicodeMarc = false;
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(MarcNoSeekDialog, a_dialog_opens_with_path_i_on_row_i_and_no_path_clears_a_row)
{
    open();
    seek([&](frmMarcNoSeek& dialog) {
        EXPECT_EQ(Str(dialog.windowTitle()), "图书检索");
        EXPECT_TRUE(dialog.cmdSearch->isDefault());
        for (int i = 0; i < frmMarcNoSeek::kRows; ++i) {
            EXPECT_EQ(dialog.cboIndex[i]->currentIndex(), i);
            EXPECT_EQ(dialog.cboIndex[i]->count(), 7);
            EXPECT_EQ(Str(dialog.cboIndex[i]->itemText(6)), "<不定>");
            EXPECT_EQ(Str(dialog.cboOperator[i]->currentText()), "前方匹配");
            EXPECT_FALSE(dialog.cboOperator[i]->Locked());
        }
        // "<不定>" empties the row and locks its operator; another path empties
        // the value too.
        setRow(dialog, {1, "03", 1, "曹雪芹"});
        setRow(dialog, {1, nullptr, 0, QString()});
        EXPECT_EQ(dialog.cboIndex[1]->currentIndex(), -1);
        EXPECT_EQ(dialog.cboOperator[1]->currentIndex(), -1);
        EXPECT_TRUE(dialog.cboOperator[1]->Locked());
        EXPECT_EQ(Str(dialog.txtValue[1]->TextMatrix(1, 1)), "");
        dialog.txtValue[0]->SetTextMatrix(1, 1, QStringLiteral("红楼梦"));
        dialog.cboIndex[0]->setCurrentIndex(1);
        emit dialog.cboIndex[0]->activated(1);
        EXPECT_EQ(Str(dialog.txtValue[0]->TextMatrix(1, 1)), "");
        EXPECT_EQ(Str(dialog.cboOperator[0]->currentText()), "前方匹配");
        dialog.cmdCancel->click();
    });
    EXPECT_EQ(gintMarcNoSeekLoaded, 0);
    EXPECT_EQ(window->vsBookInfo->Rows(), 1);
}

TEST_F(MarcNoSeekDialog, values_only_in_cleared_rows_say_EBM003_and_leave_the_list)
{
    open();
    seek([&](frmMarcNoSeek& dialog) {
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
    gintAutoSeek = 1;
    // No row has a value yet: EBM003 comes before the dialog shows.
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = QStringLiteral("EBM003")});
    bool shown = false;
    seek([&](frmMarcNoSeek& dialog) {
        shown = true;
        EXPECT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(gintAutoSeek, 0);
        EXPECT_EQ(window->yesSel, 0);
        dialog.cmdCancel->click();
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(gintAutoSeek, 0);
}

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
        dialog.txtValue[1]->FinishEditing(false);
        dialog.txtValue[0]->SetTextMatrix(1, 1, QStringLiteral("红楼梦"));
        dialog.cmdSearch->setEnabled(false);
        pressEnter(*dialog.txtValue[0]);
        EXPECT_FALSE(dialog.isVisible());
    });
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
    QPointer<frmMarcNoSeek> first = LoadedMarcNoSeek();
    ASSERT_TRUE(first);
    seek([&](frmMarcNoSeek& dialog) {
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
        ASSERT_EQ(dialog.intBookSeek(), 0);
        EXPECT_EQ(Str(dialog.lblRecNum->text()), "2");
        EXPECT_EQ(dialog.spdBookLst->MaxRows(), 2);
        EXPECT_TRUE(dialog.cmdOK->isEnabled());
        EXPECT_EQ(Str(dialog.spdBookLst->TextMatrix(1, 6)), "0");
        // A page from row 2 fills row 2 alone.
        dialog.subShowPage(2);
        EXPECT_EQ(Str(dialog.spdBookLst->TextMatrix(1, 6)), "0");
        EXPECT_EQ(Str(dialog.spdBookLst->TextMatrix(2, 6)), "1");
        const MarcRec second = BM_ReadMarcRecord(dialog.varBookLst(3, 0).toText());
        EXPECT_EQ(Str(dialog.spdBookLst->TextMatrix(2, 2)), Str(BM_GetMarcElement(second, 0)));
        EXPECT_EQ(Str(dialog.spdBookLst->TextMatrix(2, 3)), Str(BM_GetMarcElement(second, 1)));
        dialog.spdBookLst->SetActiveCell(2, 1);
        dialog.cmdOK->click();
        EXPECT_EQ(Str(window->m_strMarcNo), Str(dialog.varBookLst(3, 0).toText()));
    });
}

}  // namespace
