// The MARC subfield pop-up, driven as the worker would: it is opened on a
// print grid (whose owner refills a column) or on a column designer's row,
// and each test types into its boxes inside its modal loop.

#include "print/frmFlexPrtNode.h"

#include "platform/ui/grid.h"
#include "platform/ui/twips.h"
#include "tests/support/windowtest.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// The window that owns a print grid, as the print preview will.
class PreviewStandIn : public QWidget, public MarcColumnRefill {
public:
    // Six rows by four columns with two fixed rows and one fixed column; the key cell at row 1,
    // column 2 starts as "$100a;.", the form "$<CN name>;<US name>." that an accepted entry on an
    // ordinary row overwrites, so each case resets it first.
    PreviewStandIn() : grid(ui::GridKind::Flex, this)
    {
        setGeometry(120, 90, 600, 400);
        grid.setGeometry(30, 45, 540, 320);
        grid.SetRows(6);
        grid.SetCols(4);
        grid.SetFixedRows(2);
        grid.SetFixedCols(1);
        grid.SetTextMatrix(1, 2, QStringLiteral("$100a;."));
    }

    // Records every column the pop-up asks to refill, in order, so a case can tell no call, one
    // call and repeated calls apart; an accepted entry on an ordinary row is expected to leave
    // exactly {2}.
    void subShowMarc(int col) override { refilled.push_back(col); }

    ui::Grid grid;
    std::vector<int> refilled;
};

class FlexPrtNodeTest : public testsupport::WindowTest {
protected:
    // The owner is shown before any pop-up opens so that mapToGlobal on its grid yields a real
    // screen origin, from which the placement case computes where the pop-up should appear.
    void SetUp() override
    {
        WindowTest::SetUp();
        owner.show();
        // A row of the column designer: the cell that stands for a MARC column.
        owner.grid.SetCellData(4, 2, QStringLiteral("NewField"));
        // The text "old" lets a case see whether the designer cell was overwritten: an entry on
        // row 4 replaces it with "cn;us." without the leading "$" and leaves the key row and the
        // refill list untouched.
        owner.grid.SetTextMatrix(4, 2, QStringLiteral("old"));
    }

    // Opens the pop-up on (row, col) with the boxes prefilled and runs the
    // handler inside its modal loop.
    // The refusal box, when one is expected, answers with the given button.
    void open(int row, int col, const QString& cn, const QString& us, std::function<void(frmFlexPrtNode&)> drive,
              std::optional<ui::MessageAnswer> refusal = std::nullopt)
    {
        // A new pop-up for each call, so the boxes of one case never carry into the next; the
        // boxes are filled before it is shown, as the worker would find them after typing.
        auto* popup = new frmFlexPrtNode;
        popup->txtCN->setText(cn);
        popup->txtUS->setText(us);
        // Queued before ShowNote because ShowNote blocks in the pop-up's modal loop; the handler
        // runs only once the dialog named "frmFlexPrtNode" is shown there.
        messages.queueModal([drive](QDialog& dialog) { drive(static_cast<frmFlexPrtNode&>(dialog)); },
                            QStringLiteral("frmFlexPrtNode"));
        // Queued after the modal entry because the refusal box appears only while the handler is
        // working inside the pop-up; it gives the text the box is expected to carry.
        if (refusal)
            messages.queueAnswer(*refusal, {.text = QStringLiteral("Marc子字段格式错误!")});
        // ShowNote returns only when the pop-up has closed, so whatever the caller checks after
        // open() is the final state of the grid, the owner and the script.
        popup->ShowNote(owner.grid, row, col);
    }

    // Each case of a table starts with a clean script, once the last one
    // has been followed exactly.
    void fresh()
    {
        // Any way the last case strayed from its script shows here as a joined list of problems
        // and fails against the empty string, before the script is replaced by an empty one.
        EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
        messages = {};
    }

    void expectClosedByItself()
    {
        // Exactly one dialog must have been shown, the pop-up itself; closedByAnswerer false means
        // the pop-up closed through its own key or event handling rather than being closed by the
        // script after the handler returned.
        ASSERT_EQ(messages.dialogs().size(), 1u);
        EXPECT_FALSE(messages.dialogs().back().closedByAnswerer);
    }

    PreviewStandIn owner;
};

// IsMarcSubfield gives 0 for empty text, 1 when the text starts with three ASCII digits and a
// lower-case letter (anything after them is allowed, so "200a1" gives 1), and -1 otherwise; it
// does not trim, so " 200" is refused, and so are the full-width digit in "２00a" and the '{' just
// past 'z'.
TEST(FlexPrtNodeCheck, NamesAreThreeDigitsAndALowerCaseLetter)
{
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"", 0},       {"200a", 1},  {"000z", 1},  {"999a", 1},  {"200a1", 1}, {"200A", -1}, {"20a", -1},
        {"2", -1},     {"a200", -1}, {"20xa", -1}, {"200-", -1}, {"200{", -1}, {"２00a", -1}, {" 200", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frmFlexPrtNode::IsMarcSubfield(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST_F(FlexPrtNodeTest, AnAcceptedEntryWritesTheDefinition)
{
    struct Case {
        const char* cn;
        const char* us;
        bool enterInUs;
        int row;  // 4 is the designer's "NewField" cell
        const char* keyRow;
        const char* designerCell;
        bool refilled;
    };
    // Row 3 is an ordinary row: "200a" and "" write "$200a;." into the key cell and refill column
    // 2. Row 4 is the designer cell: the same entry writes "200a;." into that cell and leaves
    // "$100a;." and the refill list alone. Row 0, a fixed title row, still counts as ordinary.
    // Blank-only boxes are trimmed to empty, and an empty box beside a valid name is accepted.
    const Case cases[] = {
        {"200a", "", false, 3, "$200a;.", "old", true},
        {"", "700b", true, 3, "$;700b.", "old", true},
        {"200a", "200a", false, 0, "$200a;200a.", "old", true},
        // Blanks are no part of a name: they are written trimmed.
        {"200a", "   ", false, 3, "$200a;.", "old", true},
        {" ", "700b", false, 3, "$;700b.", "old", true},
        {"200a", "", false, 4, "$100a;.", "200a;.", false},
        {"200a", " ", true, 4, "$100a;.", "200a;.", false},
        {"", "700b", false, 4, "$100a;.", ";700b.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cn) + "|" + c.us + "|" + std::to_string(c.row));
        owner.grid.SetTextMatrix(1, 2, QStringLiteral("$100a;."));
        owner.grid.SetTextMatrix(4, 2, QStringLiteral("old"));
        owner.refilled.clear();
        fresh();
        open(c.row, 2, QString::fromUtf8(c.cn), QString::fromUtf8(c.us), [&](frmFlexPrtNode& popup) {
            // Only Return is pressed, in the box the case names; everything else, closing
            // included, is left to the pop-up.
            QTest::keyClick(c.enterInUs ? popup.txtUS : popup.txtCN, Qt::Key_Return);
        });
        expectClosedByItself();
        // An accepted entry shows no message box at all.
        EXPECT_TRUE(messages.messages().empty());
        EXPECT_EQ(owner.grid.TextMatrix(1, 2).toStdString(), c.keyRow);
        EXPECT_EQ(owner.grid.TextMatrix(4, 2).toStdString(), c.designerCell);
        EXPECT_EQ(owner.refilled, c.refilled ? std::vector<int>{2} : std::vector<int>{});
    }
}

TEST_F(FlexPrtNodeTest, ARefusedEntryAnsweredCancelClosesWithoutWriting)
{
    struct Case {
        const char* cn;
        const char* us;
        int row;
    };
    // An entry is refused whenever either trimmed box is malformed or both are empty; an empty box
    // passes only beside a valid name. "20a " is trimmed to "20a", for which IsMarcSubfield gives
    // -1.
    const Case cases[] = {
        {"200A", "200a", 3},  // upper-case code, even beside a valid name
        {"", "", 3},          // nothing entered
        {"   ", " ", 3},      // blanks only count as empty
        {"20a", "", 3},       // three characters
        {"200a", "20", 3},    // a valid name beside a malformed one
        {"a200", "", 4},
        {"20a ", "", 3},      // the check sees the trimmed text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cn) + "|" + c.us);
        owner.refilled.clear();
        fresh();
        open(c.row, 2, QString::fromUtf8(c.cn), QString::fromUtf8(c.us),
             [](frmFlexPrtNode& popup) { QTest::keyClick(popup.txtCN, Qt::Key_Return); }, ui::MessageAnswer::Cancel);
        expectClosedByItself();
        ASSERT_EQ(messages.messages().size(), 1u);
        // The refusal is an error box offering OK and Cancel, the two answers this test and the
        // next one script.
        EXPECT_EQ(messages.messages()[0].icon, ui::MessageIcon::Error);
        EXPECT_EQ(messages.messages()[0].buttons, ui::MessageButtons::OkCancel);
        EXPECT_EQ(owner.grid.TextMatrix(1, 2), QStringLiteral("$100a;."));
        EXPECT_EQ(owner.grid.TextMatrix(4, 2), QStringLiteral("old"));
        EXPECT_TRUE(owner.refilled.empty());
        EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
    }
}

// In each case the malformed box is also the one Return is pressed in; after OK it is emptied and
// keeps the focus, the other box keeps its text, and nothing is written until a good name is
// entered and Return pressed again.
TEST_F(FlexPrtNodeTest, ARefusedEntryAnsweredOkEmptiesTheBoxAndStaysOpen)
{
    struct Case {
        bool enterInUs;
        const char* cn;
        const char* us;
        const char* cnAfter;
        const char* usAfter;
    };
    const Case cases[] = {
        {false, "200A", "700b", "", "700b"},
        {true, "200a", "70b", "200a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enterInUs ? "US" : "CN");
        owner.grid.SetTextMatrix(1, 2, QStringLiteral("$100a;."));
        owner.refilled.clear();
        fresh();
        open(3, 2, QString::fromUtf8(c.cn), QString::fromUtf8(c.us), [&](frmFlexPrtNode& popup) {
            QLineEdit* box = c.enterInUs ? popup.txtUS : popup.txtCN;
            QTest::keyClick(box, Qt::Key_Return);
            EXPECT_TRUE(popup.isVisible());
            // Still loaded as well as visible: OK on the refusal keeps the pop-up's modal loop
            // running.
            EXPECT_FALSE(popup.IsUnloaded());
            EXPECT_EQ(popup.txtCN->text().toStdString(), c.cnAfter);
            EXPECT_EQ(popup.txtUS->text().toStdString(), c.usAfter);
            EXPECT_EQ(popup.focusWidget(), box);
            EXPECT_EQ(owner.grid.TextMatrix(1, 2), QStringLiteral("$100a;."));
            // The worker types a good name into the emptied box.
            QTest::keyClicks(box, c.enterInUs ? QStringLiteral("700b") : QStringLiteral("200a"));
            QTest::keyClick(box, Qt::Key_Return);
        }, ui::MessageAnswer::Ok);
        expectClosedByItself();
        EXPECT_EQ(owner.grid.TextMatrix(1, 2), QStringLiteral("$200a;700b."));
        EXPECT_EQ(owner.refilled, std::vector<int>{2});
    }
}

// Escape in either box and losing activation both close the pop-up with no box and no writing, on
// an ordinary row and on the designer row alike.
TEST_F(FlexPrtNodeTest, EscapeAndLosingTheActivationCloseWithoutWriting)
{
    struct Case {
        const char* how;
        int row;
    };
    const Case cases[] = {{"escape-cn", 3}, {"escape-us", 4}, {"deactivate", 3}, {"deactivate", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " " + std::to_string(c.row));
        fresh();
        open(c.row, 2, QStringLiteral("200a"), QStringLiteral("700b"), [&](frmFlexPrtNode& popup) {
            const std::string how = c.how;
            if (how == "escape-cn")
                QTest::keyClick(popup.txtCN, Qt::Key_Escape);
            else if (how == "escape-us")
                QTest::keyClick(popup.txtUS, Qt::Key_Escape);
            else {
                // The deactivation is sent straight to the pop-up, so the case does not depend on
                // another window actually taking the focus.
                QEvent deactivate(QEvent::WindowDeactivate);
                QApplication::sendEvent(&popup, &deactivate);
            }
        });
        expectClosedByItself();
        EXPECT_TRUE(messages.messages().empty());
        EXPECT_EQ(owner.grid.TextMatrix(1, 2), QStringLiteral("$100a;."));
        EXPECT_EQ(owner.grid.TextMatrix(4, 2), QStringLiteral("old"));
        EXPECT_TRUE(owner.refilled.empty());
    }
}

// The code box takes at most four characters: typing "200ab" keeps "200a" with the pop-up still
// open, and Return then writes "$200a;.".
TEST_F(FlexPrtNodeTest, OtherKeysAreTypedUpToFourCharacters)
{
    open(3, 2, QString(), QString(), [](frmFlexPrtNode& popup) {
        QTest::keyClicks(popup.txtCN, QStringLiteral("200ab"));
        EXPECT_EQ(popup.txtCN->text(), QStringLiteral("200a"));
        EXPECT_TRUE(popup.isVisible());
        QTest::keyClick(popup.txtCN, Qt::Key_Return);
    });
    expectClosedByItself();
    EXPECT_EQ(owner.grid.TextMatrix(1, 2), QStringLiteral("$200a;."));
}

TEST_F(FlexPrtNodeTest, ItOpensJustBelowAndRightOfTheCell)
{
    // Widening column 1 to 1500 and heightening row 2 to 450 make ColPos and RowPos differ between
    // the three cells checked.
    owner.grid.SetColWidth(1, 1500);
    owner.grid.SetRowHeight(2, 450);
    const int cells[][2] = {{0, 1}, {1, 2}, {3, 3}};
    for (const auto& cell : cells) {
        const int row = cell[0];
        const int col = cell[1];
        SCOPED_TRACE(std::to_string(row) + "," + std::to_string(col));
        fresh();
        const QPoint origin = owner.grid.mapToGlobal(QPoint(0, 0));
        // The grid's screen origin in pixels becomes twips at 15 per pixel, is added to the cell's
        // position, then 200 twips right and 400 down: a cell at ColPos 1500 in a grid whose
        // origin is 150 px across gives 1500 + 2250 + 200 = 3950 twips.
        const QPoint expected = ui::TwipsPoint(owner.grid.ColPos(col) + origin.x() * 15 + 200,
                                               owner.grid.RowPos(row) + origin.y() * 15 + 400);
        open(row, col, QString(), QString(), [&](frmFlexPrtNode& popup) {
            EXPECT_EQ(popup.pos(), expected);
            QTest::keyClick(popup.txtCN, Qt::Key_Escape);
        });
        expectClosedByItself();
    }
    // These guard the placement checks themselves: if the widths had no effect, the three cells
    // could share one position and the loop would prove little.
    EXPECT_GT(owner.grid.ColPos(3), owner.grid.ColPos(1));
    EXPECT_GT(owner.grid.RowPos(3), 0);
}

}  // namespace
