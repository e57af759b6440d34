#include "core/holdloansignature.h"

#include "core/md5.h"
#include "platform/db/procedures/holdloankey.h"

QString LIB_HoldLoanSignature(const QString& dateTime, const QString& propNo)
{
    const QString message = dateTime + db::HoldLoanKey() + propNo;
    clsMD5 md5;
    QString digest = md5.DigestStrToHexStr(message);
    // The one-byte digest hands back the text itself when a character takes
    // two bytes (a property number with a Chinese character): a signature cut
    // from it would show the key. Such a text is digested in its code-page
    // bytes, as the server digests every text.
    if (digest == message) {
        clsMD5Chi wide;
        digest = wide.Md5_String_Calc(message);
    }
    return digest.mid(5, 20);
}
