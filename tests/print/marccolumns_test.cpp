// MARC columns of the print preview filled from the records of a small
// library, on both backends: the preview's refill of a column after the
// pop-up, and the designer's OK with a MARC row.

#include "print/frmFlexPrint.h"
#include "print/frmFlexPrtCustom.h"
#include "print/frmFlexPrtNode.h"
#include "print/printdata.h"

#include "db/fixturebuilder.h"
#include "db/schema.h"
#include "platform/ui/grid.h"
#include "tests/support/testdatabase.h"
#include "tests/support/windowtest.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using C = frmFlexPrtCustom;

// Gathers the texts of one grid column from row 2 down, since row 0 holds the column title and row
// 1 its MARC key; with three print rows this reads grid rows 2 to 4.
QStringList Column(const ui::Grid& grid, int col)
{
    QStringList texts;
    for (int r = 2; r < grid.Rows(); ++r)
        texts << grid.TextMatrix(r, col);
    return texts;
}

class MarcColumns : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        database.createSchema(*session);
        cn = library.AddTitle({.title = QStringLiteral("围城"), .author = QStringLiteral("钱钟书")});
        us = library.AddTitle({.title = QStringLiteral("Fortress"), .author = QStringLiteral("Qian")});
        // Marking the second title as USMARC makes the preview read it with the part of a key
        // after the ";", while the first title is read with the part before it.
        session->Execute(QStringLiteral("UPDATE marc SET marc_type = 'U' WHERE marc_rec_no = '%1'").arg(us.marcNo));
        database.connectClient();

        // Three rows: a CNMARC title, a USMARC title, a number without a record.
        const QStringList keys{cn.marcNo, us.marcNo, QStringLiteral("F999999999")};
        // Row 0 is the header and rows 1 to 3 are data, so index 3 is used; column 0 holds each
        // row's record number, which the MARC lookup uses, and column 1 the call number.
        gvarPrintData.ReDim(3, 1);
        glngPrintRows = 3;
        glngPrintCols = 1;
        gvarPrintData(0, 1) = QStringLiteral("索书号");
        for (int i = 1; i <= 3; ++i) {
            gvarPrintData(i, 0) = keys.at(i - 1);
            gvarPrintData(i, 1) = QStringLiteral("号%1").arg(i);
        }
        window = new frmFlexPrint;
        window->m_iSimplePrint = 0;
        window->m_strApp = QStringLiteral("书目清单");
        window->lblInfo(0)->setText(QStringLiteral("书目清单"));
    }

    void TearDown() override
    {
        WindowTest::TearDown();
        testsupport::ResetClientState();
    }

    testsupport::TestDatabase database;
    std::shared_ptr<db::Connection> session = database.connect();
    demo::FixtureBuilder library{*session, QDate(2026, 12, 1)};
    demo::FixtureBuilder::TitleKeys cn;
    demo::FixtureBuilder::TitleKeys us;
    frmFlexPrint* window = nullptr;
};

TEST_F(MarcColumns, the_preview_refills_a_column_by_each_records_format)
{
    ui::Grid& grid = window->grdOrder();
    struct Case {
        const char* key;
        QStringList expected;
        const char* keyAfter;
    };
    // Each key is "$", the CNMARC fields, ";", the USMARC fields and "."; an empty part leaves
    // that format's records blank, and the third row, which has no record, stays blank in every
    // case.
    const Case cases[] = {
        {"$200a;701a.", {QStringLiteral("围城"), QStringLiteral("Qian"), QString()}, "$200a;701a."},
        {"$;200a.", {QString(), QStringLiteral("Fortress"), QString()}, "$;200a."},
        // A key without its "$" gets it; a control field is taken whole.
        {"$001a;.", {cn.marcNo, QString(), QString()}, "$001a;."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Row 1 of a column carries its key; subShowMarc(1) reads it and rewrites rows 2 onward,
        // and the key itself must come back unchanged.
        grid.SetTextMatrix(1, 1, QString::fromUtf8(c.key));
        window->subShowMarc(1);
        EXPECT_EQ(Column(grid, 1), c.expected);
        EXPECT_EQ(grid.TextMatrix(1, 1).toStdString(), c.keyAfter);
    }
}

TEST_F(MarcColumns, the_designers_ok_fills_a_new_marc_column)
{
    // Runs once the designer dialog opens: it appends a printed row flagged as a new field with
    // width 900, then presses OK. The key is entered without its "$".
    messages.queueModal(
        [](QDialog& dialog) {
            auto& d = static_cast<C&>(dialog);
            ui::Grid& setup = *d.grdSetup;
            const int row = setup.Rows();
            setup.SetRows(row + 1);
            setup.SetTextMatrix(row, C::ColKey, QStringLiteral("200a;245a."));
            setup.SetTextMatrix(row, C::ColTitle, QStringLiteral("题名"));
            setup.SetCellChecked(row, C::ColPrint, true);
            setup.SetRowData(row, 0);
            setup.SetCellData(row, C::ColKey, QString::fromLatin1(frmFlexPrtNode::kNewField));
            setup.SetCellData(row, C::ColWidth, 900);
            d.cmdOK->click();
        },
        QStringLiteral("frmFlexPrtCustom"));
    // Opens the designer modally; after OK the preview gains a third column, so column 2 is the
    // new one.
    window->menuFields_Click();
    ui::Grid& grid = window->grdOrder();
    ASSERT_EQ(grid.Cols(), 3);
    // The "$" is added to the key when the column is built.
    EXPECT_EQ(grid.TextMatrix(1, 2).toStdString(), "$200a;245a.");
    EXPECT_EQ(grid.TextMatrix(0, 2).toStdString(), "题名");
    // The CNMARC record answers 200a with its title; for the USMARC record 245a gives nothing
    // here.
    EXPECT_EQ(Column(grid, 2), (QStringList{QStringLiteral("围城"), QString(), QString()}));
    // Adding a column must leave the call numbers in column 1 untouched.
    EXPECT_EQ(Column(grid, 1), (QStringList{QStringLiteral("号1"), QStringLiteral("号2"), QStringLiteral("号3")}));
}

}  // namespace
