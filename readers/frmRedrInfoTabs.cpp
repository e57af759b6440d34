// The tab area of the reader information window: the nineteen tabs, the
// header row each lays out, the click that loads the selected tab, the column
// menu of the corner cells, printing a tab, and the loaders of the card and
// rights tabs.

#include "readers/frmRedrInfo.h"

#include "circrules/circrules.h"
#include "core/codetables.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/readerpassword.h"
#include "platform/runtime/format.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/ui/colors.h"
#include "platform/ui/grid.h"
#include "platform/ui/screen.h"
#include "platform/ui/tabstrip.h"
#include "platform/ui/twips.h"
#include "print/infoprint.h"
#include "readers/infotabs.h"
#include "readers/readerdisplay.h"
#include "shell/currentreader.h"

#include <QFrame>

#include <functional>
#include <map>

namespace {

// Converts a pixel measure of the tab strip into twips, the unit that placeInfoGrid mixes it with,
// alongside its fixed twip margins.
double tabTwipsOf(int pixels)
{
    return ui::ScreenPixelsToTwips(pixels);
}

// The report title every tab prints under, so that the tabs share one set of
// the preview's print templates.
const QString kPrintTitle = QStringLiteral("读者信息");

// The colours of the card rows: a cancelled card red, a lost or suspended one
// dark blue.

// The first row of a result, field i as its text.
QString firstRowText(const SelectResult& result, int index)
{
    // Rows 0 and 1 of a result hold its head (joined in the search window copies both), so row 2
    // is the first data row; loaders use this for one-row results such as a reader's type code.
    return result(2, index).toText();
}

}  // namespace

// ---------------------------------------------------------------------------
// The tab set and its click

void frmRedrInfo::subInitTabs()
{
    // Slot 0 of m_strTabInfo stays unused so that a tab's slot matches its 1-based place on the
    // strip, with the caption at [0] and the key at [1]. A tab is copied only while both the tab
    // list and m_strTabInfo have room, so the shorter of the two bounds how many tabs appear.
    const auto& tabs = ReaderInfoTabs();
    for (size_t i = 0; i < tabs.size() && i + 1 < m_strTabInfo.size(); ++i) {
        m_strTabInfo[i + 1][0] = QString::fromUtf16(tabs[i].caption);
        m_strTabInfo[i + 1][1] = QString::fromUtf16(tabs[i].key);
    }
    // The strip is cleared first, so calling this again does not add every tab a second time.
    tbsRedrInfo->Clear();
    for (size_t i = 1; i < m_strTabInfo.size(); ++i)
        tbsRedrInfo->Add(m_strTabInfo[i][1], m_strTabInfo[i][0]);
    // Selecting the loans tab raises tbsRedrInfo_Click, which lays out that tab's header and reads
    // its rows.
    tbsRedrInfo->Select(kLendInfoTab);
}

void frmRedrInfo::subSelectLendInfo()
{
    // The strip raises Click also for the tab already selected, so the new
    // reader's loans are read every time.
    tbsRedrInfo->Select(kLendInfoTab);
}

void frmRedrInfo::subSetTabHeaders(const QString& key)
{
    // The captions set the grid's width: n captions give n + 1 columns, column 0 being the narrow
    // count column that tbsRedrInfo_Click fills in the header row. A tab of ten captions gets
    // columns 0 to 10, each data column 1800 twips wide and left aligned.
    const QStringList captions = ReaderInfoTabColumns(key);
    const int n = static_cast<int>(captions.size());
    // Drawing is held off while the grid is rebuilt and turned back on as the last step, so the
    // old tab's rows never show under the new header.
    vsInfo->SetRedraw(false);
    vsInfo->Clear();
    vsInfo->SetCols(n + 1);
    // Only the header row is left; the loader that runs after this adds the data rows.
    vsInfo->SetRows(1);
    vsInfo->SetFixedRows(1);
    vsInfo->SetFixedCols(0);
    vsInfo->SetRowHeight(0, 300);
    vsInfo->SetColWidth(0, 500);
    // A column hidden through the menu on another tab shows again: the
    // grid would otherwise carry the flag over to this tab's column of the
    // same number.
    for (int col = 0; col <= n; ++col)
        vsInfo->SetColHidden(col, false);
    for (int col = 1; col <= n; ++col) {
        vsInfo->SetTextMatrix(0, col, captions.at(col - 1));
        vsInfo->SetColWidth(col, 1800);
        vsInfo->SetColAlignment(col, ui::flexAlignLeftCenter);
    }
    SetInfoGridLook(*vsInfo);
    vsInfo->SetForeColor(0);
    vsInfo->SetRedraw(true);
}

void frmRedrInfo::placeInfoGrid()
{
    // Without either widget there is nothing to place against, so the call does nothing.
    if (!vsInfo || !tbsRedrInfo)
        return;
    // The strip's client area is read in pixels and turned into twips so that it can be combined
    // with the twip margins below.
    const double clientTop = tabTwipsOf(tbsRedrInfo->ClientTop());
    const double clientHeight = tabTwipsOf(tbsRedrInfo->ClientHeight());
    const double width = tabTwipsOf(tbsRedrInfo->width());
    // A size the area is too small for leaves the grid as it was.
    auto place = [this](double left, double top, double w, double h) {
        if (w >= 0 && h >= 0)
            vsInfo->setGeometry(ui::TwipsRect(left, top, w, h));
    };
    // On the loan history tab the date frame sits 15 twips below the client top and the grid
    // starts 90 twips under the frame. With a client top of 300, a frame 600 twips tall and a
    // client height of 4000, the grid gets top 1005 and height 3190.
    if (!fraDate->isHidden()) {
        const double dateHeight = tabTwipsOf(fraDate->height());
        fraDate->move(ui::TwipsToScreenPixels(75), ui::TwipsToScreenPixels(clientTop + 15));
        place(75, tabTwipsOf(fraDate->y()) + dateHeight + 90, width - 180, clientHeight - dateHeight - 210);
    } else {
        // Without the frame the grid fills the client area less 90 twips above and 30 below: a
        // client height of 4000 leaves 3880.
        place(75, clientTop + 90, width - 180, clientHeight - 120);
    }
}

void frmRedrInfo::tbsRedrInfo_Click()
{
    // The header is laid out before the loader runs, because each loader writes into the columns
    // subSetTabHeaders created and reads vsInfo->Cols() from them.
    const QString key = tbsRedrInfo->SelectedKey();
    subSetTabHeaders(key);
    // The frame is shown or hidden before placeInfoGrid, which sizes the grid by whether the frame
    // is hidden.
    if (key == u"LendHistoryInfo")
        fraDate->show();
    else
        fraDate->hide();
    placeInfoGrid();
    // The grid is raised first and the frame after it, so on the loan history tab the frame stays
    // on top of the grid.
    static_cast<QWidget*>(vsInfo)->raise();
    if (key == u"LendHistoryInfo")
        fraDate->raise();

    // With no reader chosen the tab shows only its header and a blank count cell, and no query
    // runs.
    if (gstrRedrCertId.isEmpty()) {
        vsInfo->SetRows(1);
        vsInfo->SetTextMatrix(0, 0, QString());
        return;
    }
    m_strBakCertId.clear();
    Screen.SetMousePointer(vbHourglass);
    // The pointer comes back also when a step below fails.
    struct DefaultPointer {
        ~DefaultPointer() { Screen.SetMousePointer(vbDefault); }
    } pointer;
    // A key with no loader runs nothing and leaves the header row as it is.
    runTabLoader(key);
    const int rows = vsInfo->Rows();
    // The corner cell counts data rows only when there are at least two: 5 grid rows show "4",
    // while 2 rows (one data row) or 1 show nothing.
    vsInfo->SetTextMatrix(0, 0, rows > 2 ? QString::number(rows - 1) : QString());
    // Every loader's cells are left aligned here, over all data rows and columns 1 onward.
    if (rows > 1 && vsInfo->Cols() > 1)
        vsInfo->SetCellAlignment(1, 1, rows - 1, vsInfo->Cols() - 1, ui::flexAlignLeftCenter);
    tbsRedrInfo->update();
}

void frmRedrInfo::runTabLoader(const QString& key)
{
    // Built once, on the first call; each tab key maps to the member that fills that tab, and it
    // is called on this window.
    static const std::map<QString, void (frmRedrInfo::*)()> loaders = {
        {QStringLiteral("LendInfo"), &frmRedrInfo::subLoadLendInfo},
        {QStringLiteral("LendHistoryInfo"), &frmRedrInfo::subLoadLendHistoryInfo},
        {QStringLiteral("ExceedInfo"), &frmRedrInfo::subLoadExceedInfo},
        {QStringLiteral("LostInfo"), &frmRedrInfo::subLoadLostInfo},
        {QStringLiteral("BaseAuth"), &frmRedrInfo::subLoadBaseAuth},
        {QStringLiteral("PartInfo"), &frmRedrInfo::subLoadPartInfo},
        {QStringLiteral("Rule"), &frmRedrInfo::subLoadRule},
        {QStringLiteral("CertLost"), &frmRedrInfo::subLoadCertLost},
        {QStringLiteral("CertInfo"), &frmRedrInfo::subLoadCertInfo},
        {QStringLiteral("VoltInfo"), &frmRedrInfo::subLoadVoltInfo},
        {QStringLiteral("PregInfo"), &frmRedrInfo::subLoadPregInfo},
        {QStringLiteral("PregArriInfo"), &frmRedrInfo::subLoadPregArriInfo},
        {QStringLiteral("ReleInfo"), &frmRedrInfo::subLoadReleInfo},
        {QStringLiteral("ReleArriInfo"), &frmRedrInfo::subLoadReleArriInfo},
        {QStringLiteral("Deposit"), &frmRedrInfo::subLoadDeposit},
        {QStringLiteral("Limit"), &frmRedrInfo::subLoadLimit},
        {QStringLiteral("Class"), &frmRedrInfo::subLoadClass},
        {QStringLiteral("Credit"), &frmRedrInfo::subLoadCredit},
        {QStringLiteral("Suggest"), &frmRedrInfo::subLoadSuggest},
    };
    const auto loader = loaders.find(key);
    if (loader != loaders.end())
        (this->*(loader->second))();
}

// ---------------------------------------------------------------------------
// Sorting and the column menu

void frmRedrInfo::vsInfo_BeforeSort(int col)
{
    // Column 0 holds the count and opens the column menu: a click on it must
    // not sort.
    vsInfo->SetExplorerBar(col == 0 ? ui::flexExNone : ui::flexExSortShow);
}

void frmRedrInfo::vsInfo_MouseUp(int button, int shift, int x, int y)
{
    Q_UNUSED(button);
    Q_UNUSED(shift);
    // The column menu opens only from the corner cell; a mouse-up anywhere else does nothing here,
    // whatever button or modifier keys.
    if (InCornerCell(*vsInfo, x, y))
        subShowColumnMenu(*vsInfo);
}

void frmRedrInfo::subShowColumnMenu(ui::Grid& grid)
{
    // Whether the menu is for this window's tab grid is noted before it shows, since only that
    // grid gets its sort bar turned back on afterwards, after vsInfo_BeforeSort turned it off for
    // the click on column 0.
    const bool pageGrid = &grid == vsInfo;
    mnuPopup.Show(grid);
    if (pageGrid && vsInfo)
        vsInfo->SetExplorerBar(ui::flexExSortShow);
}

// ---------------------------------------------------------------------------
// Printing

void frmRedrInfo::subPrintInfo()
{
    // A selected index above 0 prints that tab's caption under the shared title; otherwise the
    // printout gets no caption.
    const int tab = tbsRedrInfo->SelectedIndex();
    PrintInfoGrid(*vsInfo, kPrintTitle, tab > 0 ? tbsRedrInfo->Caption(tab) : QString());
}

// ---------------------------------------------------------------------------
// The card and rights tabs

void frmRedrInfo::subLoadBaseAuth()
{
    // Two reads: the reader's type code from reader, then that type's row of reader_type; a failed
    // read is reported through LIB_ErrorHandle and leaves the grid with only its header.
    Trap([&] {
        gstrSQL = QStringLiteral("SELECT redr_type_code ") + QStringLiteral("FROM reader ") +
                  QStringLiteral("WHERE cert_id = ") + LIB_SqlQuote(gstrRedrCertId);
        SelectResult type;
        gintRet = LIB_DB_Select(gstrSQL, type, 0);
        if (gintRet < 0) {
            LIB_ErrorHandle();
            return;
        }
        const QString typeCode = firstRowText(type, 0);
        gstrSQL = QStringLiteral("SELECT redr_type_name,") + QStringLiteral("       redr_attr_1,") +
                  QStringLiteral("       redr_attr_2,") + QStringLiteral("       redr_attr_3, ") +
                  QStringLiteral("       max_lend_qty,") + QStringLiteral("       max_debt_amt,") +
                  QStringLiteral("       max_preg_qty, ") + QStringLiteral("       max_preg_days,") +
                  QStringLiteral("       chk_validity_period, ") + QStringLiteral("       remark ") +
                  QStringLiteral("FROM reader_type ") + QStringLiteral("WHERE redr_type_code =") +
                  LIB_SqlQuote(typeCode);
        SelectResult rights;
        gintRet = LIB_DB_Select(gstrSQL, rights, 0);
        if (gintRet < 0) {
            LIB_ErrorHandle();
            return;
        }
        // A type code with no reader_type row leaves the header only.
        if (rights.RowCount() == 0)
            return;
        // The row written is the result's row count, so for the usual single row it is grid row 1;
        // the ten fields fill columns 1 to 10 in select order.
        const int row = static_cast<int>(rights.RowCount());
        vsInfo->SetRows(row + 1);
        for (int c = 0; c < rights.FieldCount(); ++c)
            vsInfo->SetTextMatrix(row, c + 1, firstRowText(rights, c));
        // The validity-check flag is the ninth field, so in a grid of eleven columns it lands in
        // column 9, Cols() - 2; "1" becomes 是 and anything else 否.
        const int check = vsInfo->Cols() - 2;
        vsInfo->SetTextMatrix(row, check, vsInfo->TextMatrix(row, check) == u"1" ? QStringLiteral("是") : QStringLiteral("否"));
    });
}

void frmRedrInfo::subLoadPartInfo()
{
    // Whether a password is set, never the password: the window shows the
    // fixed mask for it, as the desk's reader detail does.
    gstrSQL = QStringLiteral("  SELECT reader_cert.redr_cert_id, reader.cert_id, reader.name, ") +
              QStringLiteral("         reader.id_card, reader.birthday, reader.sex, ") +
              QStringLiteral("         reader_type.redr_type_name, lend_grd.remark, reader.education, reader.occupation, ") +
              QStringLiteral("         reader.duty, reader.position, reader.dept, ") +
              QStringLiteral("         reader.code01, reader.r_dep_id, reader.address, ") +
              QStringLiteral("         reader.postcode, reader.tele, reader.mobile, ") +
              QStringLiteral("         reader_cert.charge, reader.deposit, reader.obligate, ") +
              QStringLiteral("         reader.code02, reader.email, reader_cert.oper_date, ") +
              QStringLiteral("         reader.redr_reg_day, reader_cert.bgn_date, reader_cert.end_date, ") +
              QStringLiteral("         reader.redr_del_day, reader.volt_flag, reader.debt_flag, ") +
              QStringLiteral("         reader.total_lend_qty, reader.year_lend_qty, reader_cert.resp_wkr, reader.remark, ") +
              QStringLiteral("         CASE WHEN reader.password IS NULL OR reader.password = '' THEN '0' ELSE '1' END, ") +
              QStringLiteral("         reader.code06, reader.credit_num, reader.credit_total_num ") +
              QStringLiteral("    FROM reader, reader_cert, reader_type, lend_grd ") +
              QStringLiteral("   WHERE reader_cert.cert_id=") + LIB_SqlQuote(gstrRedrCertId) +
              QStringLiteral("     AND reader.cert_id = reader_cert.cert_id ") +
              QStringLiteral("     AND reader.redr_type_code=reader_type.redr_type_code ") +
              QStringLiteral("     AND reader.lend_grd=lend_grd.lend_grd ") +
              QStringLiteral("ORDER BY reader_cert.cert_flag DESC,reader_cert.oper_date desc ");
    // The row is kept in the member m_varRedr. Ordering by cert_flag DESC, then oper_date DESC,
    // decides which card's row comes first, and only that first row is shown.
    gintRet = LIB_DB_Select(gstrSQL, m_varRedr, 0);
    if (gintRet < 0) {
        LIB_ErrorHandle();
        return;
    }
    Trap([&] {
        // One data row only: each column i takes field i - 1 of that first row.
        vsInfo->SetRows(2);
        const int cols = vsInfo->Cols();
        // The password flag is the fourth field from the end (code06, credit_num and
        // credit_total_num follow it), so with fields filling columns 1 to Cols() - 1 it sits in
        // column Cols() - 4.
        const int passwordCol = cols - 4;
        for (int i = 1; i < cols; ++i) {
            const QString value = firstRowText(m_varRedr, i - 1);
            QString shown = value;
            // Column 6 holds the sex field and column 15 r_dep_id, each turned into its display
            // text; a set password shows the mask, an unset one a blank.
            if (i == 6)
                shown = ReaderSexText(value);
            else if (i == 15)
                shown = GetDeptName(value);
            else if (i == passwordCol)
                shown = value == u"1" ? kReaderPasswordMask : QString();
            vsInfo->SetTextMatrix(1, i, shown);
        }
    });
}

void frmRedrInfo::subLoadRule()
{
    // The reader's type and department decide which rule compositions apply.
    gstrSQL = QStringLiteral(" SELECT redr_type_code,r_dep_id FROM reader WHERE cert_id = ") + LIB_SqlQuote(gstrRedrCertId);
    SelectResult reader;
    gintRet = LIB_DB_Select(gstrSQL, reader, 0);
    if (gintRet < 0) {
        LIB_ErrorHandle();
        return;
    }
    Trap([&] {
        const QString type = firstRowText(reader, 0);
        const QString department = firstRowText(reader, 1);
        const int cols = vsInfo->Cols();
        qint64 taken = 0;
        // Rows 0 and 1 of the shared rule tables are their head, so data rows run from 2 to
        // RowCount() + 1; taken counts the matching compositions and is the grid row each one
        // fills.
        for (qsizetype comp = 2; comp < gvarRuleComp.RowCount() + 2; ++comp) {
            // The reader type as lending matches it; the department as the
            // list has always matched it (lending does not use it).
            const QString departments = gvarRuleComp(comp, 5).toText();
            const bool typeMatches = MatchRulePattern(type, gvarRuleComp(comp, 4).toText());
            // An empty or "*" department list matches any reader; otherwise the list must begin
            // with the reader's department, so a list "0102" matches department "01". An empty
            // reader department matches every list.
            const bool departmentMatches =
                departments == u"*" || departments.isEmpty() || departments.startsWith(department);
            if (!typeMatches || !departmentMatches)
                continue;
            ++taken;
            const int row = static_cast<int>(taken);
            // The row is added as soon as the composition matches, before its rule is looked up,
            // so a composition with no rule row of its number keeps a blank row.
            vsInfo->SetRows(row + 1);
            const QString ruleNo = gvarRuleComp(comp, 1).toText();
            // Every rule row whose field 0 equals the composition's rule number writes to the same
            // grid row; with more than one, the last one's values remain.
            for (qsizetype rule = 2; rule < gvarCircRule.RowCount() + 2; ++rule) {
                if (gvarCircRule(rule, 0).toText() != ruleNo)
                    continue;
                vsInfo->SetTextMatrix(row, 1, gvarRuleComp(comp, 2).toText());
                vsInfo->SetTextMatrix(row, 2, gvarRuleComp(comp, 3).toText());
                vsInfo->SetTextMatrix(row, 3, departments);
                // Columns 4 onward take the rule's fields in order, column c from field c - 4, so
                // column 6 holds field 2 and column 35 holds field 31.
                for (int c = 4; c < cols; ++c)
                    vsInfo->SetTextMatrix(row, c, gvarCircRule(rule, c - 4).toText());
                // In column 6 the unit code "H" reads 小时 and any other code 天; in column 35 "0"
                // reads 当前日算起 and any other value 期满日算起.
                vsInfo->SetTextMatrix(row, 6, vsInfo->TextMatrix(row, 6) == u"H" ? QStringLiteral("小时") : QStringLiteral("天"));
                vsInfo->SetTextMatrix(row, 35,
                                      vsInfo->TextMatrix(row, 35) == u"0" ? QStringLiteral("当前日算起") : QStringLiteral("期满日算起"));
            }
        }
    });
}

void frmRedrInfo::subLoadCertLost()
{
    Trap([&] {
        // The loss records of every card the reader has held, newest loss first.
        gstrSQL = QStringLiteral(" SELECT cert_loss.redr_cert_id,") + QStringLiteral("        cert_loss.lose_date,") +
                  QStringLiteral("        cert_loss.solv_date,") + QStringLiteral("        cert_loss.cert_lose_flag,") +
                  QStringLiteral("        cert_loss.resp_wkr,") + QStringLiteral("        cert_loss.remark") +
                  QStringLiteral("   FROM cert_loss,reader_cert") +
                  QStringLiteral("  WHERE cert_loss.redr_cert_id=reader_cert.redr_cert_id ") +
                  QStringLiteral("    AND reader_cert.cert_id=") + LIB_SqlQuote(gstrRedrCertId) +
                  QStringLiteral("  ORDER BY cert_loss.lose_date DESC ");
        gintRet = LIB_DB_Select(gstrSQL, varResult, 0);
        if (gintRet < 0) {
            LIB_ErrorHandle();
            return;
        }
        const qsizetype rows = varResult.RowCount();
        vsInfo->SetRows(static_cast<int>(rows + 1));
        for (qsizetype r = 0; r < rows; ++r) {
            const int row = static_cast<int>(r + 1);
            for (int c = 0; c < varResult.FieldCount(); ++c) {
                QString text = varResult(r + 2, c).toText();
                // The loss and solve dates keep only their first ten characters, and field 3, the
                // loss flag, shows 否 for "1" and 是 for anything else.
                if (c == 1 || c == 2)
                    text = text.left(10);
                else if (c == 3)
                    text = text == u"1" ? QStringLiteral("否") : QStringLiteral("是");
                vsInfo->SetTextMatrix(row, c + 1, text);
            }
        }
        vsInfo->SetRedraw(true);
    });
}

void frmRedrInfo::subLoadCertInfo()
{
    // Every card of the reader, newest operation first, with the reader's deposit and obligate
    // repeated on each row.
    gstrSQL = QStringLiteral(" SELECT reader_cert.redr_cert_id,") + QStringLiteral("        reader_cert.cert_flag,") +
              QStringLiteral("        reader_cert.oper_Date,") + QStringLiteral("        reader_cert.bgn_date,") +
              QStringLiteral("        reader_cert.end_date,") + QStringLiteral("        reader_cert.charge,") +
              QStringLiteral("        reader.deposit, ") + QStringLiteral("        reader.obligate, ") +
              QStringLiteral("        reader_cert.resp_wkr") + QStringLiteral("   FROM reader_cert,reader ") +
              QStringLiteral("  WHERE reader_cert.cert_id = ") + LIB_SqlQuote(gstrRedrCertId) +
              QStringLiteral("  AND reader_cert.cert_id = reader.cert_id ") +
              QStringLiteral("  ORDER BY reader_cert.oper_date DESC ");
    gintRet = LIB_DB_Select(gstrSQL, varResult, 0);
    if (gintRet < 0) {
        LIB_ErrorHandle();
        return;
    }
    vsInfo->SetRedraw(false);
    // Any other failure ends the list where it is, without a message.
    try {
        const qsizetype rows = varResult.RowCount();
        const int cols = vsInfo->Cols();
        vsInfo->SetRows(static_cast<int>(rows + 1));
        for (qsizetype r = 0; r < rows; ++r) {
            const int row = static_cast<int>(r + 1);
            // Fields 0 to Cols() - 2 fill columns 1 to Cols() - 1, one field for each header
            // column.
            for (int c = 0; c <= cols - 2; ++c) {
                const Variant& value = varResult(r + 2, c);
                QString text = value.toText();
                // The flag's text becomes its name, while the colour is chosen from the raw flag:
                // "0" colours the whole row red, "2" or "3" dark blue, and any other flag keeps
                // the grid's colour.
                if (c == 1) {
                    text = CertFlagText(text);
                    const QString flag = value.toText();
                    if (flag == u"0")
                        vsInfo->SetCellForeColor(row, 1, row, cols - 1, ui::vbRed);
                    else if (flag == u"2" || flag == u"3")
                        vsInfo->SetCellForeColor(row, 1, row, cols - 1, ui::kDarkBlue);
                } else if (c >= 5 && c <= 7) {
                    // Fields 5 to 7, charge, deposit and obligate, are formatted with the pattern
                    // ".00", which gives two decimal places.
                    text = rt::Format(value, QStringLiteral(".00"));
                }
                vsInfo->SetTextMatrix(row, c + 1, text);
            }
        }
    } catch (const RuntimeError&) {
    }
    vsInfo->SetRedraw(true);
}
