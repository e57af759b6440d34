/*
 * Turns a MARC column's key into its CN and US subfield names, and fills a grid column with those
 * subfields. FillMarcColumn collects the rows' record numbers from their row data and reads them
 * all in one call to the given reader. Each cell then comes from MarcColumnValue, which picks the
 * name by the record's type. The key parsers differ only in how the CN part is found.
 */
#include "print/marccolumns.h"

#include "core/texthelpers.h"
#include "marc/marcfields.h"
#include "platform/ui/grid.h"

MarcColumnSpec MarcSpecFromPrintKey(const QString& key)
{
    // The CN part is cut from the trimmed key and the US part from the key as it is.
    QString cnPart = key.trimmed();
    QString usPart = key;
    MarcColumnSpec spec;
    spec.Cn = LIB_GetBetween(cnPart, QStringLiteral("$"), QStringLiteral(";")).toText();
    spec.Us = LIB_GetBetween(usPart, QStringLiteral(";"), QStringLiteral(".")).toText();
    return spec;
}

MarcColumnSpec MarcSpecFromSetupKey(const QString& key)
{
    QString cnPart = key;
    QString usPart = key;
    MarcColumnSpec spec;
    spec.Cn = LIB_GetToken(cnPart, QStringLiteral(";"));
    spec.Us = LIB_GetBetween(usPart, QStringLiteral(";"), QStringLiteral(".")).toText();
    return spec;
}

QString MarcPrintKey(const QString& setupKey)
{
    return QStringLiteral("$") + setupKey;
}

QString MarcColumnValue(const MarcRec& record, const MarcColumnSpec& spec)
{
    // A type index of 0 picks the CN name; any other index picks the US name.
    const QString& name = BM_MarcTypeIndex(record) == 0 ? spec.Cn : spec.Us;
    // The subfield scan goes on from the shared cursors: every cell starts
    // at the record's first field.
    BM_ResetMarcCursor();
    const QString value = BM_GetSubfield(record, name).trimmed();
    // The cursor is reset again afterwards, so whatever reads subfields next also starts from the
    // first field.
    BM_ResetMarcCursor();
    return value;
}

MarcRecordsReader DatabaseMarcReader()
{
    return [](const QStringList& numbers) { return BM_ReadMarcRecords(numbers); };
}

void FillMarcColumn(ui::Grid& grid, int col, const MarcColumnSpec& spec, int firstRow, int lastRow,
                    const MarcRecordsReader& read)
{
    if (lastRow < firstRow)
        return;
    if (spec.Cn.isEmpty() && spec.Us.isEmpty()) {
        // Nothing to look up: every cell is empty without a read.
        for (int row = firstRow; row <= lastRow; ++row)
            grid.SetTextMatrix(row, col, QString());
        return;
    }
    QStringList numbers;
    for (int row = firstRow; row <= lastRow; ++row)
        numbers << grid.RowData(row).toString();
    const std::vector<MarcRec> records = read(numbers);
    // The redraw state found here is put back at the end. A caller that has already suspended
    // drawing, as subShowMarc does, keeps it off.
    const bool wasRedrawing = grid.Redraw();
    grid.SetRedraw(false);
    for (int row = firstRow; row <= lastRow; ++row) {
        // Records pair with rows by position. A reader that returns fewer entries than rows leaves
        // the trailing rows empty.
        const qsizetype i = row - firstRow;
        grid.SetTextMatrix(row, col,
                           i < static_cast<qsizetype>(records.size()) ? MarcColumnValue(records[i], spec) : QString());
    }
    grid.SetRedraw(wasRedrawing);
}
