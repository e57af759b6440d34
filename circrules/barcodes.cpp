#include "circrules/barcodes.h"

std::vector<BarcodeRule> gBarcodeRules;
qint16 gintItemBarNormalize = 0;

QString NormalizeBarcode(const QString& code, const QString& type)
{
    const QString wanted = type.isEmpty() ? QStringLiteral("*") : type;
    for (const BarcodeRule& rule : gBarcodeRules) {
        const QString ruleType = rule.strType.isEmpty() ? QStringLiteral("*") : rule.strType;
        if (rule.intLength != code.size() || ruleType != wanted)
            continue;
        QString number = code;
        if (!rule.strPrefix.isEmpty()) {
            // A negative count is a rule that cannot be applied; the original
            // stopped on it with a box in the middle of a scan.
            if (rule.intCount < 0)
                return code;
            number = code.mid(rule.strPrefix.size(), rule.intCount);
        }
        if (rule.intCheckFlag == 1)
            number.chop(1);
        return number;
    }
    return code;
}
