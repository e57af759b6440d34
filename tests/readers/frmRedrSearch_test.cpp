// The reader search window as a worker uses it: opened preset from the
// reader information window's combo, conditions, ranges and dates typed and
// the query run, a reader picked and handed back; and the batch look-up of a
// text file of card barcodes or reader ids through the format and file
// dialogs and the server procedure.

#include "readers/frmRedrSearch.h"

#include "core/dbtransaction.h"
#include "platform/db/oraclient.h"
#include "platform/db/procedures/registry.h"
#include "platform/db/procedures/serverprocedures.h"
#include "platform/runtime/strings.h"
#include "platform/text/textfile.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/grid.h"
#include "readers/frmRedrInfo.h"
#include "readers/readerdisplay.h"
#include "core/progresswindow.h"
#include "tests/readers/readerfixture.h"
#include "tests/support/hostiletext.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace readertest {
namespace {

// One call of the server procedure on a session of its own, in its open
// transaction.
void CallOn(db::Connection& on, const QString& select, const QStringList& conditions)
{
    // Builds the parameters in the shape the procedure reads them: STRSQL carries the select text,
    // ARRAYSIZE the number of conditions, and CONDITION a VARCHAR2 table with one entry per
    // condition, each up to 1800 characters. The caller opens and ends the transaction, so
    // whatever the procedure leaves in lt_tmp_table stays visible to this session, and only to it,
    // until the caller commits or rolls back.
    OraParameters parameters;
    parameters.Add(QStringLiteral("STRSQL"), select, ORAPARM_INPUT);
    // The count is narrowed to qint32; it has to match the size given to the table on the next
    // line.
    parameters.Add(QStringLiteral("ARRAYSIZE"), Variant(static_cast<qint32>(conditions.size())), ORAPARM_INPUT);
    // The table is sized to the conditions. Callers in this file skip the call when they have no
    // conditions, so an empty table is never sent.
    OraParameter& table = parameters.AddTable(QStringLiteral("CONDITION"), ORAPARM_INPUT, ORATYPE_VARCHAR2,
                                              static_cast<int>(conditions.size()), 1800);
    for (int i = 0; i < conditions.size(); ++i)
        table.Put_Value(conditions.at(i), i);
    // The block text is parsed to get the procedure's name, and the name then picks the registered
    // implementation. The context ties that implementation to this session and these parameters.
    const db::ParsedCall parsed =
        db::ParseProcedureBlock(QStringLiteral("Begin LT_COMMON.GetReaderData( :STRSQL, :ARRAYSIZE, :CONDITION); End;"));
    db::ProcedureContext context(on, parsed, &parameters);
    on.RunAtomically([&] { (*db::FindProcedure(parsed.name))(context); });
}

// Fixture for the search window. The window pointers are QPointers, so one that an earlier unload
// already deleted reads as null, and teardown skips it.
class RedrSearchWindow : public ReaderFixture {
public:
    // Unloads the windows that are still alive and resets the globals the search fills: the import
    // target and the two item lists. The next test then starts from an empty state. The base
    // teardown runs last, after the windows that use its database are gone.
    void TearDown() override
    {
        if (search)
            LIB_UnloadForm(search);
        if (info)
            LIB_UnloadForm(info);
        gfrmImportTarget.clear();
        gvarItemList11 = SelectResult();
        gvarItemList15 = SelectResult();
        ReaderFixture::TearDown();
    }

    // Loaded as its first show loads it, after the opener's preset.
    frmRedrSearch& open(int idxCbo = 0, const QString& txtCbo = QString())
    {
        // idxCbo and txtCbo must be set before show(), because the first show runs the load that
        // reads them. Setting them afterwards would have no effect on the preset row or the query
        // at load.
        search = new frmRedrSearch;
        search->idxCbo = static_cast<qint16>(idxCbo);
        search->txtCbo = txtCbo;
        search->show();
        return *search;
    }

    // Row 0 of the spread is the header (see the check on TextMatrix(0, 1) below), so the readers
    // are rows 1 to MaxRows.
    QStringList resultColumn(int col) const
    {
        QStringList texts;
        for (int row = 1; row <= search->spdQueryResult->MaxRows(); ++row)
            texts << search->spdQueryResult->TextMatrix(row, col);
        return texts;
    }
    // The condition grid has twelve rows, and the condition text sits in column 1.
    QStringList conditions() const
    {
        QStringList texts;
        for (int row = 1; row <= 12; ++row)
            texts << search->spdRedrQuery->TextMatrix(row, 1);
        return texts;
    }

    // The format dialog answered: lines (delimiter null), a delimiter, or
    // cancelled.
    void answerFormat(const QString& delimiter, bool confirm = true)
    {
        // Queues a handler for the next modal dialog named frmDataType. A null QString keeps the
        // dialog's default option, which splits by line. Any non-null string, even blanks such as
        // "  ", picks optSelect[1] and types that string as the delimiter.
        messages.queueModal(
            [delimiter, confirm](QDialog& dialog) {
                auto& format = dynamic_cast<frmDataType&>(dialog);
                if (!delimiter.isNull()) {
                    format.optSelect[1]->click();
                    format.txtInput->setText(delimiter);
                }
                (confirm ? format.cmdOk : format.cmdCancel)->click();
            },
            QStringLiteral("frmDataType"));
    }
    // The file dialog answered with the file, or cancelled for none.
    void answerFile(const QString& path)
    {
        // An empty path rejects the dialog, as a cancel does. Otherwise the handler selects the
        // file and accepts. The dialog is matched by its object name.
        messages.queueModal(
            [path](QDialog& dialog) {
                if (path.isEmpty()) {
                    dialog.reject();
                    return;
                }
                dynamic_cast<QFileDialog&>(dialog).selectFile(path);
                dialog.accept();
            },
            QLatin1String(ui::OpenFileDialog::kObjectName));
    }
    // EXPECT rather than ASSERT lets the case go on and fail later on its listing. The QFile
    // closes when it goes out of scope, so the bytes are on disk before the file dialog hands the
    // path over.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The file search of the window in mode 5, by barcodes or reader ids.
    void fileSearch(bool barcodes = true)
    {
        // Mode 5 is the text-file search. optOut[1] chooses barcodes and optOut[0] reader ids. The
        // format answer and then the file answer must be queued before cmdFile is clicked, because
        // clicking it opens those two dialogs in that order.
        search->optSel[5]->click();
        search->optOut[barcodes ? 1 : 0]->click();
        search->cmdFile->click();
    }

    // Both pointers stay null until a test opens that window.
    QPointer<frmRedrSearch> search;
    QPointer<frmRedrInfo> info;
    // Temporary directory for the files the batch look-up reads; it is removed with the fixture.
    QTemporaryDir files;
};

// ---- Load ------------------------------------------------------------------------

TEST_F(RedrSearchWindow, load_presets_the_combos_row_and_queries_at_once)
{
    // The two readers differ in every field a combo entry can preset, so each text below finds
    // exactly one of them.
    library.AddReader({.certId = "RP01", .name = "张三", .cards = {{.barcode = "KP01"}}, .idCard = "110101",
                       .code06 = "C0601"});
    library.AddReader({.certId = "RQ01", .name = "李四", .cards = {{.barcode = "KQ01"}}, .idCard = "220202",
                       .code06 = "C0701"});
    struct Case {
        int idxCbo;
        const char* text;
        int row;  // 0: none
        const char* listed;
    };
    // idxCbo picks the condition row: 0 is row 2 (barcode), 1 is row 1 (reader id), 2 is row 4
    // (identity card), 3 is row 3 (name) and 4 is row 10. For example, {4, "C07"} puts "C07" in
    // row 10 and finds RQ01 through its code06 "C0701". The empty preset fills no row and runs no
    // query.
    const Case cases[] = {
        {0, "KP", 2, "RP01"}, {1, "RP", 1, "RP01"},   {2, "1101", 4, "RP01"},
        {3, "张", 3, "RP01"}, {4, "C07", 10, "RQ01"}, {3, "", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.idxCbo) + " " + c.text);
        // Reset before every load. A load that queries clears the flag to 0; a load with an empty
        // preset leaves it at 1.
        gintAutoSeek = 1;
        open(c.idxCbo, QString::fromUtf8(c.text));
        // Twelve empty rows, with the preset text in row c.row. In the case {4, "C07", 10}, for
        // example, it goes to index 9.
        QStringList expected(12, QString());
        if (c.row > 0)
            expected[c.row - 1] = QString::fromUtf8(c.text);
        EXPECT_EQ(conditions(), expected);
        EXPECT_EQ(gintRedrSearchLoaded, 1);
        if (c.listed) {
            EXPECT_EQ(resultColumn(3), QStringList({QString::fromUtf8(c.listed)}));
            EXPECT_EQ(Str(search->lblQueryResult->text()), "1");
            EXPECT_TRUE(search->cmdQuery->isEnabled());
            EXPECT_EQ(gintAutoSeek, 0);
        } else {
            EXPECT_EQ(search->spdQueryResult->MaxRows(), 0);
            EXPECT_FALSE(search->cmdQuery->isEnabled());
            EXPECT_EQ(gintAutoSeek, 1);
        }
        // Nothing is selected after a load, so OK stays disabled even when the query found
        // readers.
        EXPECT_FALSE(search->cmdOK->isEnabled());
        // The unload resets the loaded flag, so the next case's open() loads afresh instead of
        // showing the old window again.
        LIB_UnloadForm(search);
        EXPECT_EQ(gintRedrSearchLoaded, 0);
    }
}

TEST_F(RedrSearchWindow, the_mode_options_switch_the_controls)
{
    open();
    struct Case {
        int mode;
        bool fileFrame, match, grid, labels, rangeShown, datesShown, query;
    };
    // The modes are clicked in the order 1, 3, 5, 2, 4, so each switch starts from a different
    // mode. Mode 5 shows the file frame and disables matching, the grid and Query. Modes 1 and 2
    // show the range boxes; modes 3 and 4 show the date boxes.
    const Case cases[] = {
        {1, false, true, true, true, true, false, true},   {3, false, true, true, true, false, true, true},
        {5, true, false, false, true, false, true, false}, {2, false, true, true, true, true, false, true},
        {4, false, true, true, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        search->optSel[static_cast<size_t>(c.mode)]->click();
        EXPECT_EQ(search->fraSelOut->isVisible(), c.fileFrame);
        EXPECT_EQ(search->fraSearch->isEnabled(), c.match);
        EXPECT_EQ(search->spdRedrQuery->isEnabled(), c.grid);
        EXPECT_EQ(search->lblFrom->isEnabled(), c.labels);
        EXPECT_EQ(search->txtFrom->isVisible(), c.rangeShown);
        EXPECT_EQ(search->txtFrom->isEnabled(), c.rangeShown);
        EXPECT_EQ(search->txtFromDate->isVisible(), c.datesShown);
        EXPECT_EQ(search->txtToDate->isEnabled(), c.datesShown);
        EXPECT_EQ(search->cmdQuery->isEnabled(), c.query);
    }
    // Mode 0 searches by the condition grid alone: the range labels and the date boxes are
    // disabled, and the grid stays usable.
    search->optSel[0]->click();
    EXPECT_FALSE(search->fraSelOut->isVisible());
    EXPECT_FALSE(search->lblFrom->isEnabled());
    EXPECT_FALSE(search->txtFromDate->isEnabled());
    EXPECT_TRUE(search->spdRedrQuery->isEnabled());
}

TEST_F(RedrSearchWindow, the_text_file_frame_covers_the_range_inputs_and_their_labels)
{
    open();
    search->optSel[5]->click();
    ASSERT_TRUE(search->fraSelOut->isVisible());
    // The range and date inputs, with their labels, all lie under the text-file frame in mode 5.
    const QWidget* under[] = {search->lblFrom, search->lblTo, search->txtFrom, search->txtTo, search->txtFromDate,
                              search->txtToDate};
    for (const QWidget* widget : under)
        EXPECT_TRUE(search->fraSelOut->geometry().contains(widget->geometry())) << widget->objectName().toStdString();
    // What the option frame shows must not change whether the controls under
    // the text-file frame are there or not.
    const QImage covered = search->fraSel->grab().toImage();
    for (const QWidget* widget : under)
        const_cast<QWidget*>(widget)->setVisible(false);
    const QImage alone = search->fraSel->grab().toImage();
    EXPECT_TRUE(covered == alone);
}

// ---- Building the query ---------------------------------------------------------------

TEST_F(RedrSearchWindow, the_query_is_built_from_the_mode_and_the_conditions_or_refused)
{
    open();
    struct Case {
        const char* label;
        int mode;
        const char* from;
        const char* to;
        const char* name;  // row 3
        int match;         // 0 front, 1 full
        const char* message;
        std::vector<const char*> pieces;
    };
    // A case with a message expects that message box and no new statement. A case with pieces
    // expects each piece somewhere in the statement. The name always goes in row 3. For a front
    // match the name also gets an upper bound: the text with its last character raised by one code
    // point, so 'AB''C' gives 'AB''D'.
    const Case cases[] = {
        {"range lengths differ", 1, "A001", "A0100", "", 0, "条码号或者证件号起止长度不一致!", {}},
        {"barcode range", 1, "A001", "A099", "", 0, nullptr,
         {" AND READER_CERT.redr_cert_id>='A001' AND READER_CERT.redr_cert_id<='A099'"
          " AND length(READER_CERT.redr_cert_id) = 4"}},
        {"empty bound", 1, " ", "A099", "", 0, "条码号或者证件号区间不许为空!", {}},
        {"id range and a name", 2, "R001", "R099", "王", 0, nullptr,
         {" AND READER.cert_id>='R001' AND READER.cert_id<='R099' AND length(READER_CERT.cert_id) = 4",
          " AND (UPPER(READER.name)  LIKE '王%' AND UPPER(READER.name) >= '王' AND UPPER(READER.name) < '玌')"}},
        {"expiry dates rewritten", 3, "2024-1-5", "2024-12-31", "", 0, nullptr,
         {" AND READER_cert.end_date>='2024-01-05' AND READER_cert.end_date<='2024-12-31'"}},
        {"not a date", 3, "2024-13-01", "2024-12-31", "", 0, "时间输入错误!", {}},
        {"registration dates", 4, "2024/2/3", "20241231", "", 0, nullptr,
         {" AND reader.redr_reg_day>='2024-02-03' AND reader.redr_reg_day<='2024-12-31'"}},
        {"an apostrophe, front match", 0, "", "", "AB'C", 0, nullptr, {" AND (UPPER(READER.name)  LIKE 'AB''C%' AND UPPER(READER.name) >= 'AB''C' AND UPPER(READER.name) < 'AB''D')"}},
        {"full match", 0, "", "", " 张 ", 1, nullptr, {" AND (UPPER(READER.name)  = '张')"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        search->optSel[static_cast<size_t>(c.mode)]->click();
        (c.match == 0 ? search->optFrontMatch : search->optAllMatch)->click();
        if (c.mode == 1 || c.mode == 2) {
            search->txtFrom->setText(QString::fromUtf8(c.from));
            search->txtTo->setText(QString::fromUtf8(c.to));
        } else if (c.mode == 3 || c.mode == 4) {
            search->txtFromDate->setText(QString::fromUtf8(c.from));
            search->txtToDate->setText(QString::fromUtf8(c.to));
        }
        search->spdRedrQuery->SetTextMatrix(3, 1, QString::fromUtf8(c.name));
        // A sentinel value: a refused query must leave gstrSQL exactly as it was.
        gstrSQL = QStringLiteral("before");
        if (c.message)
            messages.queueAnswer(ui::MessageAnswer::Ok, {.text = QString::fromUtf8(c.message)});
        // Clicking a disabled button does nothing, so Query is enabled first, whatever the mode
        // just clicked left it as.
        search->cmdQuery->setEnabled(true);
        search->cmdQuery->click();
        if (c.message) {
            EXPECT_EQ(Str(gstrSQL), "before");
            continue;
        }
        // Every built statement starts with the same select list and ends with the same order:
        // cert id, then card flag descending, then operation date descending.
        EXPECT_TRUE(gstrSQL.startsWith(QLatin1String("SELECT READER.redr_flag, ")));
        EXPECT_TRUE(gstrSQL.endsWith(QLatin1String(" ORDER BY reader.cert_id ASC,           reader_cert.cert_flag DESC, "
                                                   "          reader_cert.oper_date DESC ")));
        for (const char* piece : c.pieces) {
            EXPECT_TRUE(gstrSQL.contains(QString::fromUtf8(piece))) << Str(gstrSQL) << "\nlacks " << piece;
        }
        // Only the mode-3 case checks this. Its from date "2024-1-5" is also written back to the
        // box in full form.
        if (c.mode == 3) {
            EXPECT_EQ(Str(search->txtFromDate->text()), "2024-01-05");
        }
    }
}

TEST_F(RedrSearchWindow, a_hostile_condition_is_one_literal)
{
    // Full match, so each hostile text must come out as a single equality literal.
    open();
    search->optAllMatch->click();
    for (const testsupport::HostileText& hostile : testsupport::HostileTexts()) {
        // Texts the test support marks as refused are skipped; only the ones that should reach the
        // statement are checked.
        if (hostile.refusedWith != 0)
            continue;
        SCOPED_TRACE(hostile.label);
        search->spdRedrQuery->SetTextMatrix(3, 1, hostile.text);
        // The handler is called directly, so the button's enabled state does not matter here.
        search->cmdQuery_Click();
        // The expected literal is built the way the window builds it: trimmed, upper-cased, then
        // quoted. A text that trims to nothing quotes to '' and adds no condition, so it is
        // skipped.
        const QString literal = LIB_SqlQuote(rt::Trim(hostile.text).toUpper());
        if (literal == QLatin1String("''"))
            continue;
        EXPECT_TRUE(gstrSQL.contains(QStringLiteral(" AND (UPPER(READER.name)  = ") + literal + u')')) << Str(gstrSQL);
        // The library has no readers in this test, so no literal may match anything.
        EXPECT_EQ(search->spdQueryResult->MaxRows(), 0);
    }
}

// A text no reader field can hold (a NUL, half of a surrogate pair) finds
// nobody, as any text not stored: no box, and the rows of the search before
// are gone.
TEST_F(RedrSearchWindow, a_text_no_reader_field_can_hold_finds_nobody_and_clears_the_rows_before)
{
    // "R1" is stored in every field that a Where below searches, so each of them finds this one
    // reader.
    library.AddReader({.certId = "R1", .name = "R1", .cards = {{.barcode = "R1"}}, .idCard = "R1", .code06 = "R1"});
    open();
    // Snapshot of both reader tables as text, used to show that none of the searches writes to
    // them.
    auto tables = [this] {
        return testsupport::QueryText(*session, QStringLiteral("SELECT * FROM reader ORDER BY cert_id")) +
               testsupport::QueryText(*session, QStringLiteral("SELECT * FROM reader_cert ORDER BY redr_cert_id"));
    };
    const std::string before = tables();
    struct Where {
        const char* label;
        int mode;  // 0: the condition row; 1, 2: both bounds of the range
        int row;
    } const wheres[] = {
        {"reader id", 0, 1}, {"card barcode", 0, 2}, {"name", 0, 3},        {"identity card", 0, 4},
        {"code06", 0, 10},   {"barcode range", 1, 0}, {"reader id range", 2, 0},
    };
    // A grid Where fills its row and clears it after the query, so the next Where searches its own
    // row alone. A range Where puts the same text in both bounds; equal lengths keep the length
    // check from refusing it.
    auto query = [&](const Where& w, const QString& text) {
        search->optSel[static_cast<size_t>(w.mode)]->click();
        if (w.mode == 0) {
            search->spdRedrQuery->SetTextMatrix(w.row, 1, text);
        } else {
            search->txtFrom->setText(text);
            search->txtTo->setText(text);
        }
        search->cmdQuery->setEnabled(true);
        search->cmdQuery->click();
        if (w.mode == 0)
            search->spdRedrQuery->SetTextMatrix(w.row, 1, QString());
    };
    for (const Where& w : wheres) {
        for (QRadioButton* match : {search->optFrontMatch, search->optAllMatch}) {
            match->click();
            for (const testsupport::UnstorableText& unstorable : testsupport::UnstorableTexts()) {
                SCOPED_TRACE(std::string(w.label) + ", " + Str(match->text()) + ", " + unstorable.label);
                // First a search that finds R1, so that there are rows for the unstorable text to
                // clear. The ASSERT stops the case if there are none, since the checks after it
                // would then prove nothing.
                query(w, QStringLiteral("R1"));
                ASSERT_EQ(resultColumn(3), QStringList({"R1"}));

                query(w, unstorable.text);
                EXPECT_EQ(search->spdQueryResult->MaxRows(), 0);
                EXPECT_FALSE(search->spdQueryResult->isEnabled());
                EXPECT_EQ(Str(search->lblQueryResult->text()), "0");
                EXPECT_FALSE(search->cmdOK->isEnabled());
                // The reader rows kept behind the spread are emptied too, not only the visible
                // list.
                EXPECT_EQ(search->m_varRedrInfo.RowCount(), 0);
                // No problem of any kind may be reported for such a text.
                EXPECT_EQ(messages.problems().join(u'\n').toStdString(), "");
            }
        }
    }
    // Over every case and both match options, no message box is shown at all.
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(tables(), before);
}

TEST_F(RedrSearchWindow, a_type_name_stands_for_the_code_of_its_own_row_and_undecided_adds_nothing)
{
    // RT01 has type code 02 and RT03 type code 01. The last query below adds no type condition and
    // lists both.
    library.AddReader({.certId = "RT01", .type = "02", .cards = {{.barcode = "KT01"}}});
    library.AddReader({.certId = "RT03", .type = "01", .cards = {{.barcode = "KT03"}}});
    // Two reader types of one name: the list holds it once.
    gvarRedrType = testsupport::MakeResult({"redr_type_code", "redr_type_name"},
                                           {{"01", "本科生"}, {"02", "本科生"}, {"03", "教师"}});
    open();
    // The name shared by codes 01 and 02 appears once, and a last entry adding no condition
    // follows the names.
    EXPECT_EQ(search->spdRedrQuery->ComboItems(5, 1), QStringList({"本科生", "教师", "[不定]"}));
    struct Case {
        int entry;
        const char* piece;
    };
    // Entry 0, the shared name, gives code 01, the first row of that name, not 02. Entry 1 gives
    // 03. Entry 2 adds no type condition.
    const Case cases[] = {{0, " AND (READER.redr_type_code  = '01')"}, {1, " AND (READER.redr_type_code  = '03')"},
                          {2, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        search->spdRedrQuery->SetComboIndex(5, 1, c.entry);
        search->cmdQuery->setEnabled(true);
        search->cmdQuery->click();
        if (c.piece) {
            EXPECT_TRUE(gstrSQL.contains(QString::fromUtf8(c.piece))) << Str(gstrSQL);
        } else {
            EXPECT_FALSE(gstrSQL.contains(QLatin1String("redr_type_code  ="))) << Str(gstrSQL);
        }
    }
    // The undecided entry was the last query run, so both readers are listed.
    EXPECT_EQ(resultColumn(3), QStringList({"RT01", "RT03"}));
}

TEST_F(RedrSearchWindow, enter_in_the_grid_upper_cases_the_texts_and_runs_the_query)
{
    // The names "Emma" and "Eric" both start with "EM..."/"E..."; only the unit "Lab" tells the
    // two readers apart.
    library.AddReader({.certId = "RE01", .name = "Emma", .cards = {{.barcode = "KE01"}}, .unit = "Lab"});
    library.AddReader({.certId = "RE02", .name = "Eric", .cards = {{.barcode = "KE02"}}, .unit = "Office"});
    open();
    search->spdRedrQuery->SetTextMatrix(3, 1, QStringLiteral(" em "));
    search->spdRedrQuery->SetTextMatrix(7, 1, QStringLiteral("lab"));
    search->spdRedrQuery->setFocus();
    search->spdRedrQuery->SetActiveCell(3, 1);
    // Enter trims and upper-cases every condition cell before the query runs: " em " becomes "EM"
    // and "lab" becomes "LAB". Only RE01 matches both the name and the unit.
    QTest::keyClick(search->spdRedrQuery, Qt::Key_Return);
    EXPECT_EQ(Str(search->spdRedrQuery->TextMatrix(3, 1)), "EM");
    EXPECT_EQ(Str(search->spdRedrQuery->TextMatrix(7, 1)), "LAB");
    EXPECT_EQ(resultColumn(3), QStringList({"RE01"}));
    // Enter runs the query but does not close the window.
    EXPECT_TRUE(search->isVisible());

    // Every row empty: Enter lists every reader.
    search->spdRedrQuery->SetTextMatrix(3, 1, QString());
    search->spdRedrQuery->SetTextMatrix(7, 1, QString());
    QTest::keyClick(search->spdRedrQuery, Qt::Key_Return);
    // At load an empty preset queries nothing; Enter with every row empty lists all readers
    // instead.
    EXPECT_EQ(resultColumn(3), QStringList({"RE01", "RE02"}));
}

// ---- The result spread ----------------------------------------------------------------

TEST_F(RedrSearchWindow, each_reader_is_listed_once_with_the_card_that_sorts_first)
{
    // Each card is {barcode, flag, issued}. The statement orders by flag descending, so RS01's
    // flag-3 card SS1 comes before its flag-2 card SL1, and RS03's flag-1 card SV3 before its
    // flag-0 card SC3. Column 2 therefore shows SS1, SL2 and SV3.
    library.AddReader({.certId = "RS01", .name = "李一", .cards = {{"SL1", "2", -10}, {"SS1", "3", -20}}});
    library.AddReader({.certId = "RS02", .name = "李二", .cards = {{"SL2", "2", -10}}});
    library.AddReader({.certId = "RS03", .name = "李三", .flag = "0", .cards = {{"SC3", "0", -5}, {"SV3", "1", -1}}});
    open(3, QStringLiteral("李"));
    EXPECT_EQ(resultColumn(2), QStringList({"SS1", "SL2", "SV3"}));
    EXPECT_EQ(resultColumn(12), QStringList({"停借", "挂失", "有效"}));
    EXPECT_EQ(Str(search->lblQueryResult->text()), "3");
    // The spread lists 3 readers, while all 5 card rows (2 + 1 + 2) are kept behind it.
    EXPECT_EQ(search->m_varRedrInfo.RowCount(), 5);
    EXPECT_FALSE(search->spdQueryResult->CellChecked(1, 1));
    // Column 1 is checked for a reader whose flag is "0"; here that is RS03.
    EXPECT_TRUE(search->spdQueryResult->CellChecked(3, 1));
    EXPECT_EQ(Str(search->spdQueryResult->TextMatrix(0, 1)), "已注销");
    EXPECT_EQ(Str(search->spdQueryResult->TextMatrix(0, 12)), "证件状态");

    // Nothing found.
    search->spdRedrQuery->SetTextMatrix(3, 1, QStringLiteral("无此人"));
    // A name that nobody has empties the list, disables it and zeroes the count.
    search->cmdQuery->click();
    EXPECT_EQ(search->spdQueryResult->MaxRows(), 0);
    EXPECT_FALSE(search->spdQueryResult->isEnabled());
    EXPECT_EQ(Str(search->lblQueryResult->text()), "0");
    EXPECT_FALSE(search->cmdOK->isEnabled());
}

// ---- A long search listed as it is read --------------------------------------------

// What the spread shows when the progress window of a search first shows,
// and the worker's Cancel pressed then when asked.
class ListedWhenProgressShows : public QObject {
public:
    // Watches every event of the application through an event filter, which the destructor removes
    // again.
    ListedWhenProgressShows(frmRedrSearch& window, bool cancel) : m_window(window), m_cancel(cancel)
    {
        qApp->installEventFilter(this);
    }
    ~ListedWhenProgressShows() override { qApp->removeEventFilter(this); }

    int shown = 0;
    int rows = -1;           // the spread's rows then
    int paintedRows = -1;    // the rows of the spread's last paint before then
    QString count;           // the hit count then

protected:
    // Before the first progress window shows, each paint of the spread's viewport records the row
    // count, so paintedRows ends up as the last painted count before it. On the first Show of a
    // progress window, the rows and the count label are read. shown++ == 0 limits that to the
    // first show.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched == m_window.spdQueryResult->viewport() && shown == 0)
            paintedRows = m_window.spdQueryResult->MaxRows();
        if (event->type() == QEvent::Show && qobject_cast<frmShowRate*>(watched) && shown++ == 0) {
            rows = m_window.spdQueryResult->MaxRows();
            count = m_window.lblQueryResult->text();
            if (m_cancel)
                QMetaObject::invokeMethod(static_cast<frmShowRate*>(watched)->cmdCancel, &QPushButton::click,
                                          Qt::QueuedConnection);
        }
        // Returning false lets every event through unchanged.
        return false;
    }

private:
    frmRedrSearch& m_window;
    bool m_cancel;
};

class RedrSearchInBatches : public RedrSearchWindow {
public:
    void TearDown() override
    {
        // The default batch size is restored, so later tests read at the normal size.
        ReaderSearchBatchSize() = {};
        RedrSearchWindow::TearDown();
    }

    // Twenty readers, some with several cards (a cancelled, a lost and a
    // suspended one among them), some fields empty, so that a reader's
    // cards fall on both sides of a batch's end.
    void addReaders()
    {
        for (int i = 1; i <= 20; ++i) {
            const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
            std::vector<demo::FixtureBuilder::Reader::Card> cards;
            const int count = i % 4 == 0 ? 3 : i % 3 == 0 ? 2 : 1;
            for (int c = 0; c < count; ++c)
                cards.push_back({.barcode = QStringLiteral("BK%1%2").arg(n).arg(c),
                                 .flag = QString::number((i + c) % 4), .issued = -10 * (c + 1) - i});
            library.AddReader({.certId = QStringLiteral("RB") + n, .name = QStringLiteral("读者") + n,
                               .type = i % 2 ? QStringLiteral("01") : QStringLiteral("02"),
                               .flag = i % 5 == 0 ? QStringLiteral("0") : QStringLiteral("1"), .cards = cards,
                               .idCard = i % 3 ? QStringLiteral("1101%1").arg(n) : QString(),
                               .unit = i % 2 ? QStringLiteral("一系") : QString(), .gradeGroup = QStringLiteral("2024")});
        }
    }

    // The rows the statement gives, a reader each as the spread lists them:
    // the reader's first row, its twelve cells as the spread reads them.
    static std::vector<QStringList> readersOf(const SelectResult& all)
    {
        std::vector<QStringList> rows;
        QString last;
        for (qsizetype r = 0; r < all.RowCount(); ++r) {
            const QString certId = all(r + 2, 2).toText();
            if (!rows.empty() && certId == last)
                continue;
            last = certId;
            QStringList cells{all(r + 2, 0).toText() == u"0" ? QStringLiteral("1") : QStringLiteral("0")};
            for (int f = 1; f <= 10; ++f)
                cells << (all(r + 2, f).isNull() ? QString() : all(r + 2, f).toText());
            cells << CertFlagText(all(r + 2, 11).toText());
            rows.push_back(cells);
        }
        return rows;
    }
    std::vector<QStringList> listed() const
    {
        std::vector<QStringList> rows;
        for (int row = 1; row <= search->spdQueryResult->MaxRows(); ++row) {
            QStringList cells;
            for (int col = 1; col <= 12; ++col)
                cells << search->spdQueryResult->TextMatrix(row, col);
            rows.push_back(cells);
        }
        return rows;
    }
    // The statement's whole result, read at once.
    SelectResult wholeResult()
    {
        SelectResult all;
        // The window's last statement, run again and read in one go. A return of 0 means the read
        // succeeded.
        const QString sql = gstrSQL;
        EXPECT_EQ(LIB_DB_Select(sql, all, 0), 0);
        return all;
    }
};

TEST_F(RedrSearchInBatches, the_whole_library_is_listed_as_it_is_read_each_reader_once_with_the_cells_of_its_rows)
{
    addReaders();
    // A first batch of 2 rows and then 3 rows per batch; the 35 card rows then take many batches,
    // enough to bring up the progress window.
    ReaderSearchBatchSize() = {.first = 2, .rest = 3};
    open();
    // With no condition at load, nothing has been queried yet.
    ASSERT_EQ(search->spdQueryResult->MaxRows(), 0) << "no condition: nothing at Load";
    // The window's first paint happens here, so any paint that the watch records belongs to the
    // search itself.
    QCoreApplication::processEvents();  // the window's first showing painted
    ListedWhenProgressShows watch(*search, false);
    search->cmdQuery_Click();
    ASSERT_EQ(watch.shown, 1) << "a read of many batches shows its progress";
    EXPECT_GT(watch.rows, 0) << "the first rows are listed while the rest is read";
    EXPECT_LT(watch.rows, 20);
    EXPECT_GT(watch.paintedRows, 0) << "and drawn";
    // The count label keeps pace with the rows listed so far.
    EXPECT_EQ(Str(watch.count), Str(QString::number(watch.rows)));

    const SelectResult all = wholeResult();
    const std::vector<QStringList> expected = readersOf(all);
    ASSERT_EQ(expected.size(), 20u);
    const std::vector<QStringList> rows = listed();
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(Str(rows[r].join(u'|')), Str(expected[r].join(u'|'))) << r;
    // Every card row is kept, not only the first row of each reader.
    EXPECT_EQ(search->m_varRedrInfo.RowCount(), all.RowCount()) << "every card row";
    for (qsizetype r = 0; r < all.RowCount(); ++r)
        EXPECT_EQ(Str(search->m_varRedrInfo(r + 2, 1).toText()), Str(all(r + 2, 1).toText())) << r;
    EXPECT_EQ(Str(search->lblQueryResult->text()), "20");
    EXPECT_TRUE(search->spdQueryResult->isEnabled());
    EXPECT_TRUE(search->cmdSelectAll->isEnabled());
    EXPECT_FALSE(search->cmdOK->isEnabled());
    // Nothing is selected, so neither OK nor the result's cancel button is enabled.
    EXPECT_FALSE(search->cmdResultCancel->isEnabled());
}

TEST_F(RedrSearchInBatches, cancel_keeps_the_readers_listed_and_the_card_rows_read)
{
    addReaders();
    ReaderSearchBatchSize() = {.first = 2, .rest = 3};
    open();
    // Cancel is pressed as soon as the progress window shows.
    ListedWhenProgressShows watch(*search, true);
    search->cmdQuery_Click();
    ASSERT_EQ(watch.shown, 1);
    ASSERT_GT(watch.rows, 0);
    EXPECT_EQ(search->spdQueryResult->MaxRows(), watch.rows) << "Cancel keeps what is listed";
    const SelectResult all = wholeResult();
    // Some card rows, but not all of them, were read before Cancel.
    const qsizetype read = search->m_varRedrInfo.RowCount();
    ASSERT_GT(read, 0);
    ASSERT_LT(read, all.RowCount());
    // The readers listed are those of the card rows read, in order.
    SelectResult first = SelectResult::Allocate(read, all.FieldCount());
    for (qsizetype r = 0; r < read; ++r) {
        for (int f = 0; f < all.FieldCount(); ++f)
            first(r + 2, f) = all(r + 2, f);
    }
    const std::vector<QStringList> expected = readersOf(first);
    const std::vector<QStringList> rows = listed();
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(Str(rows[r].join(u'|')), Str(expected[r].join(u'|'))) << r;
    EXPECT_EQ(Str(search->lblQueryResult->text()), Str(QString::number(rows.size())));
    EXPECT_TRUE(search->cmdSelectAll->isEnabled());

    // A reader of the list is picked as from a list read whole.
    ClickCell(*search->spdQueryResult, 1, 3);
    search->cmdOK->click();
    EXPECT_TRUE(search->m_blnIfSelect);
    EXPECT_EQ(Str(search->m_strRedrID), Str(rows[0].at(2)));
}

TEST_F(RedrSearchWindow, one_row_at_most_is_selected_and_ok_hands_it_back)
{
    library.AddReader({.certId = "RK01", .name = "钱一", .cards = {{"KK1", "2", -10}}});
    library.AddReader({.certId = "RK02", .name = "钱二", .cards = {{"KK2", "1", -10}}});
    open(3, QStringLiteral("钱"));
    ASSERT_EQ(search->spdQueryResult->MaxRows(), 2);
    // One click selects row 1 and enables OK.
    ClickCell(*search->spdQueryResult, 1, 3);
    EXPECT_TRUE(search->cmdOK->isEnabled());
    // Clicking another row moves the selection, so at most one row is ever selected.
    ClickCell(*search->spdQueryResult, 2, 3);
    EXPECT_FALSE(search->spdQueryResult->RowSelected(1));
    EXPECT_TRUE(search->spdQueryResult->RowSelected(2));
    // Clicking the selected row again clears the selection and disables OK and the result's cancel
    // button.
    ClickCell(*search->spdQueryResult, 2, 3);
    EXPECT_EQ(search->spdQueryResult->SelectedRowCount(), 0);
    EXPECT_FALSE(search->cmdOK->isEnabled());
    EXPECT_FALSE(search->cmdResultCancel->isEnabled());
    ClickCell(*search->spdQueryResult, 1, 3);
    search->cmdOK->click();
    EXPECT_TRUE(search->m_blnIfSelect);
    EXPECT_EQ(Str(search->m_strRedrID), "RK01");
    EXPECT_EQ(Str(search->m_strRedrBarcode), "KK1");
    // The barcode and flag handed back come from the reader's card, here KK1 with flag "2".
    EXPECT_EQ(Str(search->m_strCertFlag), "2");
    // OK hides the window but does not unload it, so the loaded flag stays 1.
    EXPECT_FALSE(search->isVisible());
    EXPECT_EQ(gintRedrSearchLoaded, 1);
}

TEST_F(RedrSearchWindow, a_failed_statement_leaves_the_spread_as_it_was)
{
    library.AddReader({.certId = "RF01", .name = "孙一", .cards = {{.barcode = "KF1"}}});
    open(3, QStringLiteral("孙"));
    ASSERT_EQ(search->spdQueryResult->MaxRows(), 1);
    // Renaming the table makes the next statement fail; the Ok answer dismisses the error box.
    database.run({"ALTER TABLE reader_cert RENAME TO reader_cert_gone"});
    messages.queueAnswer(ui::MessageAnswer::Ok);
    search->cmdQuery->click();
    // After the failure, the earlier row, the kept card row and the count all stay as they were.
    EXPECT_EQ(resultColumn(3), QStringList({"RF01"}));
    EXPECT_EQ(search->m_varRedrInfo.RowCount(), 1);
    EXPECT_EQ(Str(search->lblQueryResult->text()), "1");
    // The table name is restored so teardown finds it again.
    database.run({"ALTER TABLE reader_cert_gone RENAME TO reader_cert"});
}

TEST_F(RedrSearchWindow, no_write_lock_is_held_while_the_window_waits)
{
    library.AddReader({.certId = "RW01", .name = "周一", .cards = {{.barcode = "KW1"}}});
    open(3, QStringLiteral("周"));
    ASSERT_EQ(search->spdQueryResult->MaxRows(), 1);
    search->cmdExit->click();
    // Once the window is closed, no transaction is left open on the shared connection.
    EXPECT_FALSE(gOraDatabase->connection().InTransaction());
    // Another workstation writes at once.
    const auto other = database.connect(200);
    // Another session's update succeeds and changes exactly one row.
    EXPECT_EQ(other->Execute(QStringLiteral("UPDATE reader SET name = '周二' WHERE cert_id = 'RW01'")), 1);
}

// ---- The protocol with the reader information window ---------------------------------

TEST_F(RedrSearchWindow, ok_makes_the_picked_reader_current_and_cancel_changes_nothing)
{
    library.AddReader({.certId = "RI01", .name = "吴一", .cards = {{.barcode = "KI1"}}});
    library.AddReader({.certId = "RI02", .name = "吴二", .cards = {{.barcode = "KI2"}}});
    // Cleared first, so that a later value can only have come from OK.
    gstrRedrCertId.clear();
    info = new frmRedrInfo;
    info->pInitialize();
    info->show();
    // Index 3 is the name entry of the combo, matching the preset mapping in the load test.
    info->cboQuery->setCurrentIndex(3);

    // Cancel: nothing changes.
    messages.queueModal(
        [](QDialog& dialog) {
            auto& window = dynamic_cast<frmRedrSearch&>(dialog);
            window.spdRedrQuery->SetTextMatrix(3, 1, QStringLiteral("吴"));
            window.cmdQuery_Click();
            window.cmdExit->click();
        },
        QStringLiteral("frmRedrSearch"));
    // The Search button opens the search window modally; the handler queued just above runs in it.
    info->tbStandard->Item(QStringLiteral("Search")).Click();
    EXPECT_EQ(Str(gstrRedrCertId), "");
    // The information grid still holds only its one row.
    EXPECT_EQ(info->vsRedrInfo->Rows(), 1);
    // Exit hides the search window but leaves it loaded.
    EXPECT_EQ(gintRedrSearchLoaded, 1);

    // The next opening loads afresh (the box text is not the last query's),
    // and OK makes the reader picked the current one.
    messages.queueModal(
        [](QDialog& dialog) {
            auto& window = dynamic_cast<frmRedrSearch&>(dialog);
            // The second opening loads afresh: an empty name row and no result rows, even though
            // the last query found readers.
            EXPECT_EQ(Str(window.spdRedrQuery->TextMatrix(3, 1)), "");
            EXPECT_EQ(window.spdQueryResult->MaxRows(), 0);
            window.spdRedrQuery->SetTextMatrix(3, 1, QStringLiteral("吴"));
            window.cmdQuery_Click();
            // The readers sort by cert id, so row 2 is RI02.
            ClickCell(*window.spdQueryResult, 2, 3);
            window.cmdOK->click();
        },
        QStringLiteral("frmRedrSearch"));
    info->tbStandard->Item(QStringLiteral("Search")).Click();
    EXPECT_EQ(Str(gstrRedrCertId), "RI02");
    EXPECT_EQ(Str(gstrRedrBarcode), "KI2");
    ASSERT_EQ(info->vsRedrInfo->Rows(), 2);
    EXPECT_EQ(Str(info->vsRedrInfo->TextMatrix(1, 2)), "RI02");
    // OK both sets the current-reader globals and fills the information window with RI02.
    EXPECT_EQ(Str(info->vsRedr->TextMatrix(3, 2)), "RI02");

    // Closing the reader window unloads the search window.
    EXPECT_EQ(gintRedrSearchLoaded, 1);
    // Unloading the information window also unloads the search window it opened.
    LIB_UnloadForm(info);
    EXPECT_EQ(gintRedrSearchLoaded, 0);
    EXPECT_EQ(ui::FindLoadedForm(QStringLiteral("frmRedrSearch")), nullptr);
}

TEST_F(RedrSearchWindow, a_reopened_window_shows_what_it_was_left_with_without_a_new_query)
{
    library.AddReader({.certId = "RO01", .name = "郑一", .cards = {{.barcode = "KO1"}}});
    open(3, QStringLiteral("郑"));
    search->optAllMatch->click();
    search->cmdExit->click();
    // A sentinel: if the window ran a new query on reopening, gstrSQL would change.
    gstrSQL = QStringLiteral("untouched");
    messages.queueModal([](QDialog& dialog) { dynamic_cast<frmRedrSearch&>(dialog).cmdExit->click(); },
                        QStringLiteral("frmRedrSearch"));
    // Even a new preset text does not trigger a new load on a window that is still loaded.
    search->txtCbo = QStringLiteral("other");
    search->ShowModal();
    EXPECT_EQ(Str(gstrSQL), "untouched");
    EXPECT_EQ(resultColumn(3), QStringList({"RO01"}));
    EXPECT_EQ(Str(search->spdRedrQuery->TextMatrix(3, 1)), "郑");
    // Full match stays chosen, and the query option kept with it is 1.
    EXPECT_TRUE(search->optAllMatch->isChecked());
    EXPECT_EQ(search->m_intQueryOption, 1);
}

// ---- The batch look-up ------------------------------------------------------------------

TEST(ReaderFileValues, lines_and_delimiters_give_the_values)
{
    struct Case {
        const char* label;
        QString text;
        QString delimiter;
        QStringList values;
    };
    // Values are trimmed and upper-cased, and blank values are dropped. CR LF, CR and LF all end a
    // line. A delimiter may be more than one character, and a line break after delimited values is
    // dropped. Duplicates are kept. Blanks alone give no values.
    const Case cases[] = {
        {"CR LF", QStringLiteral("ab01\r\n\r\n  cd02  \r\n"), {}, {"AB01", "CD02"}},
        {"CR", QStringLiteral("ab01\r\rcd02"), {}, {"AB01", "CD02"}},
        {"LF", QStringLiteral("ab01\ncd02\n"), {}, {"AB01", "CD02"}},
        {"delimiter with empty values", QStringLiteral("ab01,,cd02,"), QStringLiteral(","), {"AB01", "CD02"}},
        {"a trailing line break", QStringLiteral("ab01,cd02\r\n"), QStringLiteral(","), {"AB01", "CD02"}},
        {"a two-character delimiter", QStringLiteral("ab01;;cd02"), QStringLiteral(";;"), {"AB01", "CD02"}},
        {"duplicates and an apostrophe", QStringLiteral("o'k\no'k"), {}, {"O'K", "O'K"}},
        {"only blanks", QStringLiteral("  \r\n \r\n"), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ReaderFileValues(c.text, c.delimiter), c.values);
    }
    // The condition built from a value doubles its apostrophe: O'K becomes 'O''K'.
    EXPECT_EQ(Str(ReaderFileCondition(QString::fromUtf16(kBarcodePrefix), QStringLiteral("O'K"))),
              " AND (  READER_CERT.redr_cert_id = 'O''K' ) ");
}

TEST_F(RedrSearchWindow, a_text_file_of_barcodes_or_ids_lists_its_readers)
{
    library.AddReader({.certId = "RX01", .name = "冯一", .cards = {{.barcode = "BX01"}}});
    library.AddReader({.certId = "RX02", .name = "冯二", .cards = {{.barcode = "BX02"}}});
    // An id with an apostrophe, to check the quoting on the way through the file search.
    library.AddReader({.certId = "O'NEIL", .name = "冯三", .cards = {{.barcode = "BX03"}}});
    library.AddReader({.certId = "读者04", .name = "冯四", .cards = {{.barcode = "BX04"}}});
    struct Case {
        const char* label;
        QByteArray bytes;
        QString delimiter;  // null: lines
        bool barcodes;
        QStringList listed;
    };
    // The listing is ordered by cert id, so O'NEIL comes before RX02, and RX01 before the CJK id.
    // "RX01" looked up as a barcode finds nobody. The CJK id is read from a code-page file and
    // from a UTF-8 file alike.
    const Case cases[] = {
        {"barcodes, CR LF", "bx01\r\nBX02\r\n", {}, true, {"RX01", "RX02"}},
        {"barcodes, LF", "bx02\nbx01\n", {}, true, {"RX01", "RX02"}},
        {"ids, a delimiter", "rx02|o'neil|", QStringLiteral("|"), false, {"O'NEIL", "RX02"}},
        {"ids are not barcodes", "RX01\r\n", {}, true, {}},
        {"GB18030 ids", text::EncodeText(QStringLiteral("读者04\r\n"), text::TextEncoding::CodePage), {}, false, {"读者04"}},
        {"UTF-8 ids", QStringLiteral("读者04\nrx01").toUtf8(), {}, false, {"RX01", "读者04"}},
    };
    // One window serves every case; each file search replaces the list left by the one before.
    open();
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = writeFile(QStringLiteral("ids%1.txt").arg(++number), c.bytes);
        answerFormat(c.delimiter);
        answerFile(path);
        fileSearch(c.barcodes);
        EXPECT_EQ(resultColumn(3), c.listed);
        // The list's texts are kept compactly, as a feed's fill keeps them.
        EXPECT_EQ(search->spdQueryResult->heldTextRows(), c.listed.size());
        EXPECT_FALSE(gOraDatabase->connection().InTransaction());
        // The import target is cleared after every search.
        EXPECT_TRUE(gfrmImportTarget.isNull());
    }
    // The work table ended with the transaction.
    EXPECT_EQ(database.connect()->Query(QStringLiteral("SELECT text FROM lt_tmp_table")).rowCount, 0);
}

TEST_F(RedrSearchWindow, a_cancelled_or_empty_or_unreadable_file_lists_nobody)
{
    library.AddReader({.certId = "RY01", .name = "陈一", .cards = {{.barcode = "BY01"}}});
    open();
    // A search that finds RY01 comes first, so each refused search below has rows to clear.
    const QString good = writeFile(QStringLiteral("good.txt"), "BY01\r\n");
    answerFormat({});
    answerFile(good);
    fileSearch();
    ASSERT_EQ(resultColumn(3), QStringList({"RY01"}));

    // The format dialog cancelled; an empty delimiter; the file dialog cancelled.
    answerFormat({}, false);
    fileSearch();
    EXPECT_EQ(search->spdQueryResult->MaxRows(), 0);
    // A delimiter of blanks counts as no delimiter, and the search stops there.
    answerFormat(QStringLiteral("  "));
    fileSearch();
    EXPECT_EQ(search->spdQueryResult->MaxRows(), 0);
    answerFormat({});
    answerFile({});
    fileSearch();
    EXPECT_EQ(search->spdQueryResult->MaxRows(), 0);

    // A file without values: ECM206.
    answerFormat({});
    answerFile(writeFile(QStringLiteral("blank.txt"), " \r\n\r\n"));
    // A file whose values are all blank ends with this coded message box.
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = "ECM206"});
    fileSearch();
    EXPECT_EQ(search->spdQueryResult->MaxRows(), 0);

    // A file that cannot be read is named in the box.
    const QString unreadable = files.filePath(QStringLiteral("unreadable.txt"));
    // The link points at the process's memory file, so the path exists but its contents cannot be
    // read as a text file.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), unreadable));
    answerFormat({});
    answerFile(unreadable);
    messages.queueAnswer(ui::MessageAnswer::Ok);
    fileSearch();
    EXPECT_EQ(search->spdQueryResult->MaxRows(), 0);
    ASSERT_FALSE(messages.messages().empty());
    EXPECT_TRUE(messages.messages().back().text.contains(QStringLiteral("unreadable.txt")))
        << Str(messages.messages().back().text);
    // No transaction is left open after any of these refusals.
    EXPECT_FALSE(gOraDatabase->connection().InTransaction());
}

TEST_F(RedrSearchWindow, a_file_s_bad_texts_are_passed_over_and_counted_and_its_good_ones_looked_up)
{
    library.AddReader({.certId = "RW01", .name = "韩一", .cards = {{.barcode = "BW01"}}});
    library.AddReader({.certId = "RW02", .name = "韩二", .cards = {{.barcode = "BW02"}}});
    // The ZIP signature bytes followed by every byte value except CR and LF, so the whole block
    // stays on one line.
    QByteArray binary("PK\x03\x04", 4);
    for (int i = 0; i < 256; ++i) {
        if (i != '\r' && i != '\n')
            binary += static_cast<char>(i);
    }
    // kReaderFileValuesAtOnce + 10 values that find nobody; they take more than one server call.
    QByteArray many;  // more values than one server call takes
    for (qsizetype i = 0; i < kReaderFileValuesAtOnce + 10; ++i)
        many += "BW9" + QByteArray::number(i) + "\r\n";
    struct Case {
        const char* label;
        QByteArray bytes;
        QString delimiter;  // null: lines
        QStringList listed;
        int passedOver;  // 0: no box
    };
    // Each bad text is passed over and counted once; the good values still find their readers.
    // Byte lengths: "bw01\r\nbw\0" "03\r\nbw02" is 4+2+3+2+2+4 = 17, "bw01\0\r\nbw02" is 11, and
    // "|a\0b|bw01" is 9. A NUL at the end of "bw01" drops that value, so only RW02 is found.
    const Case cases[] = {
        {"a binary file with good lines", "bw01\r\n" + binary + "\r\n" + binary + "\r\nbw02\r\n", {}, {"RW01", "RW02"}, 2},
        {"a NUL in a line", QByteArray("bw01\r\nbw\0" "03\r\nbw02", 17), {}, {"RW01", "RW02"}, 1},
        {"a NUL at a line's end", QByteArray("bw01\0\r\nbw02", 11), {}, {"RW02"}, 1},
        {"a line of 2,000 characters", "bw01\r\n" + QByteArray(2000, 'x') + "\r\nbw02", {}, {"RW01", "RW02"}, 1},
        {"a delimiter", "bw02|" + QByteArray(2000, 'x') + QByteArray("|a\0b|bw01", 9), QStringLiteral("|"),
         {"RW01", "RW02"}, 2},
        {"only texts passed over", QByteArray("\0\r\n", 3) + binary, {}, {}, 2},
        {"values beyond one call", "bw01\r\n" + many + "bw02\r\n", {}, {"RW01", "RW02"}, 0},
    };
    open();
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = writeFile(QStringLiteral("mixed%1.txt").arg(++number), c.bytes);
        answerFormat(c.delimiter);
        answerFile(path);
        if (c.passedOver > 0) {
            // The count box is queued only when something was passed over. Without one in the
            // queue, any box at all would be unexpected.
            messages.queueAnswer(ui::MessageAnswer::Ok,
                                 {.text = QStringLiteral("文件中有%1项不是条码号或者证件号，未查找!").arg(c.passedOver)});
        }
        fileSearch();
        // Every queued answer was used, so the box appeared exactly when expected.
        EXPECT_EQ(messages.stepsLeft(), 0u);
        EXPECT_EQ(resultColumn(3), c.listed);
        EXPECT_FALSE(gOraDatabase->connection().InTransaction());
    }
    EXPECT_EQ(database.connect()->Query(QStringLiteral("SELECT text FROM lt_tmp_table")).rowCount, 0);
}

// The file search reads the readers the work table names by their key, not
// every reader of the library tested against the work table, and lists the
// rows the correlated test lists: readers of several cards in several states
// (each card listed), a reader named twice and in two batches, a barcode that
// is another reader's id, a reader without a card, values no reader has.
TEST_F(RedrSearchWindow, the_file_search_reads_its_readers_by_key_and_lists_the_rows_of_the_correlated_test)
{
    // RV01 has three cards in three states. BV02 is RV02's barcode and also another reader's id.
    // RV05 has no card.
    library.AddReader({.certId = "RV01", .name = "吴一", .cards = {{"BV01", "1", -10}, {"BV1B", "0", -5}, {"BV1C", "2", -5}}});
    library.AddReader({.certId = "RV02", .name = "吴二", .cards = {{"BV02", "3", -1}}});
    library.AddReader({.certId = "BV02", .name = "吴三", .cards = {{"BV03", "1", -1}}});
    library.AddReader({.certId = "RV04", .name = "吴四", .cards = {{"BV04", "1", -1}}});
    library.AddReader({.certId = "RV05", .name = "吴五", .cards = {}});
    open();
    answerFormat({});
    answerFile(writeFile(QStringLiteral("barcodes.txt"), "bv01\r\nBV02\r\nBV1C\r\nRV05\r\nnone\r\nbv01\r\n"));
    fileSearch();
    const QString windowSql = gstrSQL;
    // bv01 (twice) and BV1C name RV01, and BV02 names RV02. RV05 is an id and NONE is nobody's
    // barcode, so neither adds a reader.
    EXPECT_EQ(resultColumn(3), QStringList({"RV01", "RV02"}));
    ASSERT_TRUE(windowSql.contains(ReaderFileSearchCondition()));
    // The reference statement: the window's key lookup replaced by an exists test on every reader
    // against the work table. Both must list the same rows.
    QString correlated = windowSql;
    correlated.replace(ReaderFileSearchCondition(),
                       QStringLiteral(" AND (exists (     select text from lt_tmp_table t where READER.cert_id = t.text) )"));

    struct Case {
        const char* label;
        const char16_t* prefix;
        QStringList values;
        QStringList batches;  // a second call's values
    };
    // Each case fills the work table through the procedure, in one call or in two, with barcodes
    // or with ids. Duplicates, values no reader has and a reader named in both calls are included.
    const Case cases[] = {
        {"barcodes", kBarcodePrefix, {"BV01", "BV02", "BV1C", "RV05", "NONE", "BV01"}, {}},
        {"barcodes in two calls", kBarcodePrefix, {"BV01", "BV03"}, {"BV1B", "BV02"}},
        {"reader ids", kCertIdPrefix, {"RV01", "BV02", "RV05", "BV03"}, {"RV01"}},
        {"nothing found", kBarcodePrefix, {"NONE"}, {}},
    };
    const auto own = database.connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case runs in its own transaction and rolls back, so the work table starts empty for
        // the next one.
        own->Begin();
        // The second list is the second call's values. An empty list sends no call.
        for (const QStringList& values : {c.values, c.batches}) {
            QStringList conditions;
            for (const QString& value : values)
                conditions << ReaderFileCondition(QString::fromUtf16(c.prefix), value);
            if (!conditions.isEmpty())
                CallOn(*own, ReaderFileSelectText(), conditions);
        }
        const std::string rows = testsupport::QueryText(*own, windowSql);
        EXPECT_EQ(rows, testsupport::QueryText(*own, correlated));
        // Only the case named "nothing found" may list no rows.
        if (std::string(c.label) != "nothing found") {
            EXPECT_NE(rows, "");
        }
        own->Rollback();
    }
    // The plan check runs on SQLite only.
    if (testsupport::CurrentBackend() != db::Backend::Sqlite)
        return;  // the server's plans on a few rows are no guide to a library's
    // Column 3 of EXPLAIN QUERY PLAN is the step text. The reader table must be searched through
    // an index, never scanned.
    const db::Rowset plan = own->Query(QStringLiteral("EXPLAIN QUERY PLAN ") + windowSql);
    QStringList steps;
    for (qsizetype r = 0; r < plan.rowCount; ++r)
        steps << plan.value(r, 3).toText();
    const QString shown = steps.join(u'\n');
    EXPECT_TRUE(shown.contains(QLatin1String("SEARCH READER USING INDEX"), Qt::CaseInsensitive)) << Str(shown);
    EXPECT_FALSE(shown.contains(QLatin1String("SCAN READER"), Qt::CaseInsensitive)) << Str(shown);
}

// ---- The server procedure --------------------------------------------------------------

class GetReaderData : public ReaderFixture {
public:
    // One call on a session of its own, in its open transaction.
    void call(db::Connection& on, const QString& select, const QStringList& conditions) { CallOn(on, select, conditions); }
    // The work table's texts, sorted, as seen by the given session.
    static QStringList texts(db::Connection& on)
    {
        const db::Rowset rows = on.Query(QStringLiteral("SELECT text FROM lt_tmp_table ORDER BY text"));
        QStringList found;
        for (qsizetype r = 0; r < rows.rowCount; ++r)
            found << rows.value(r, 0).toText();
        return found;
    }
};

TEST_F(GetReaderData, two_workstations_each_see_their_own_readers_until_the_commit)
{
    // RZ01 is looked up by barcode on the first session and RZ02 by id on the second.
    library.AddReader({.certId = "RZ01", .cards = {{.barcode = "BZ01"}}});
    library.AddReader({.certId = "RZ02", .cards = {{.barcode = "BZ02"}}});
    const auto first = database.connect();
    const auto second = database.connect();
    // The value is named twice and still gives one work-table row.
    const auto secondCall = [&] {
        second->Begin();
        call(*second, ReaderFileSelectText(),
             {ReaderFileCondition(QString::fromUtf16(kCertIdPrefix), "RZ02"),
              ReaderFileCondition(QString::fromUtf16(kCertIdPrefix), "RZ02")});
        EXPECT_EQ(texts(*second), QStringList({"RZ02"}));
    };
    first->Begin();
    call(*first, ReaderFileSelectText(), {ReaderFileCondition(QString::fromUtf16(kBarcodePrefix), "BZ01")});
    EXPECT_EQ(texts(*first), QStringList({"RZ01"}));
    // The second session does not see the first session's uncommitted rows.
    EXPECT_EQ(texts(*second), QStringList());
    // PostgreSQL runs both at once; SQLite writes one transaction at a time.
    const bool atOnce = testsupport::CurrentBackend() == db::Backend::Postgres;
    if (atOnce)
        secondCall();
    EXPECT_EQ(texts(*first), QStringList({"RZ01"}));
    first->Commit();
    // The first session's rows end with its commit; nothing is left for later sessions.
    EXPECT_EQ(texts(*first), QStringList());
    if (!atOnce)
        secondCall();
    second->Rollback();
    // After the rollback, the second session's rows are gone too.
    EXPECT_EQ(texts(*second), QStringList());
    EXPECT_EQ(database.connect()->Query(QStringLiteral("SELECT text FROM lt_tmp_table")).rowCount, 0);
}

TEST_F(GetReaderData, values_by_the_hundred_find_each_reader_they_name_by_barcode_and_by_id)
{
    // More values than one statement binds, of both kinds in one call: full
    // statements, a last short one, apostrophes, values that find nobody.
    QStringList expected;
    QStringList conditions;
    const QString barcode = QString::fromUtf16(kBarcodePrefix);
    const QString certId = QString::fromUtf16(kCertIdPrefix);
    // Barcodes for readers 1 to 1000 and ids for readers 601 to 1200, so readers 601 to 1000 are
    // named twice. That makes 1600 conditions, plus the 6 added after the loop.
    for (int i = 1; i <= 1200; ++i) {
        const QString id = QStringLiteral("RW%1").arg(i, 4, 10, QLatin1Char('0'));
        const QString card = QStringLiteral("BW%1").arg(i, 4, 10, QLatin1Char('0'));
        library.AddReader({.certId = id, .cards = {{.barcode = card}}});
        if (i <= 1000) {
            conditions << ReaderFileCondition(barcode, card);
            expected << id;
        }
        if (i > 600) {
            conditions << ReaderFileCondition(certId, id);
            expected << id;
        }
    }
    library.AddReader({.certId = "O'HARA", .cards = {{.barcode = "B'1"}}});
    // B'1 and O'HARA each find O'HARA; NONE and the id B'1 find nobody. A condition written
    // without spaces and in other letter case is still accepted, as is one in upper case: they
    // find RW0001 and RW1200.
    conditions << ReaderFileCondition(barcode, "B'1") << ReaderFileCondition(certId, "O'HARA")
               << ReaderFileCondition(barcode, "NONE") << ReaderFileCondition(certId, "B'1")
               << QStringLiteral("and(reader.CERT_ID='RW0001')") << QStringLiteral(" AND ( READER_CERT.REDR_CERT_ID = 'BW1200' )");
    expected << "O'HARA" << "O'HARA" << "RW0001" << "RW1200";
    // Sorted to match the order in which texts() reads the work table.
    std::sort(expected.begin(), expected.end());
    const auto own = database.connect();
    own->Begin();
    call(*own, ReaderFileSelectText(), conditions);
    EXPECT_EQ(texts(*own), expected);
    own->Rollback();
}

TEST_F(GetReaderData, a_statement_of_another_shape_is_refused)
{
    library.AddReader({.certId = "RZ01", .cards = {{.barcode = "BZ01"}}});
    const QString barcode = QString::fromUtf16(kBarcodePrefix);
    struct Case {
        const char* label;
        QString select;
        QString condition;
        int ora;
    };
    // Each shape must be refused with its own error number: a different select, or a condition
    // with more than one equality on the key column and one quoted literal.
    const Case cases[] = {
        {"another select", QStringLiteral("SELECT cert_id FROM reader"), ReaderFileCondition(barcode, "BZ01"),
         db::readers::SelectRefused},
        {"a condition with more", ReaderFileSelectText(), QStringLiteral(" AND ( READER.cert_id = 'X' OR 1=1 ) "),
         db::readers::ConditionRefused},
        {"a second statement", ReaderFileSelectText(),
         QStringLiteral(" AND ( READER.cert_id = 'X' ); DELETE FROM reader; -- ) "), db::readers::ConditionRefused},
        {"another column", ReaderFileSelectText(), QStringLiteral(" AND ( READER.name = 'X' ) "),
         db::readers::ConditionRefused},
        {"a lone apostrophe", ReaderFileSelectText(), QStringLiteral(" AND (  READER.cert_id = 'X'Y' ) "),
         db::readers::ConditionRefused},
        {"a second literal", ReaderFileSelectText(), QStringLiteral(" AND (  READER.cert_id = 'X' OR 'Y' ) "),
         db::readers::ConditionRefused},
    };
    const auto own = database.connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            // Reaching the next line means the call ran, which fails the case.
            call(*own, c.select, {c.condition});
            ADD_FAILURE() << "not refused";
        } catch (const db::DbError& error) {
            EXPECT_EQ(error.oraNumber(), c.ora);
        }
    }
    // None of the refused calls changed the reader table; its one reader is still there.
    EXPECT_EQ(own->Query(QStringLiteral("SELECT cert_id FROM reader")).rowCount, 1);
}

}  // namespace
}  // namespace readertest
