#include "core/sysparams.h"

#include "core/config.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/strings.h"

Variant LIB_GetSysPara(qint16 code)
{
    try {
        // Scanned on every call: the table is small and a parameter read at
        // the start of an operation must see no other value than the table's.
        Variant raw;
        for (qsizetype row = 2; row <= gvarSysParams.RowCount() + 1; ++row) {
            if (rt::Val(gvarSysParams(row, 0).toText()) == code) {
                raw = gvarSysParams(row, 1);
                break;
            }
        }
        switch (code) {
        case 4:
        case 39:
        case 40:
            return raw.isText() && raw.textRef() == QLatin1String("1");
        case 6:
        case 8:
        case 9:
            return rt::Val(raw.toText());
        case 22:
            return rt::Trim(raw.toText());
        default:
            return raw;
        }
    } catch (const std::exception&) {
        return QString();
    }
}
