#include "core/codetables.h"

SelectResult gvarLocation;

namespace {

// The returned column of the first row whose key column equals the code
// exactly; the code itself when none does or the table is not loaded.
QString lookUp(const SelectResult& table, int keyColumn, int nameColumn, const QString& code)
{
    if (table.IsEmpty())
        return code;
    for (qsizetype row = 2; row <= table.RowCount() + 1; ++row) {
        if (table(row, keyColumn).toText() == code)
            return table(row, nameColumn).toText();
    }
    return code;
}

}  // namespace

QString GetLocationName(const QString& code)
{
    return lookUp(gvarLocation, 0, 1, code);
}
