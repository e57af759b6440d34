#include "platform/db/procedures/holdloankey.h"

#include "platform/text/codepage.h"

#include <QCryptographicHash>

namespace db {

namespace {

// Used when the configuration file names no key of its own.
constexpr char kDefaultKey[] = "Vx7kQ2mPzR";
static_assert(sizeof(kDefaultKey) - 1 == kHoldLoanKeyLength);

QString& key()
{
    static QString k = QString::fromLatin1(kDefaultKey);
    return k;
}

bool printableAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

}  // namespace

bool SetHoldLoanKey(const QString& value)
{
    const bool usable = value.size() == kHoldLoanKeyLength && printableAscii(value);
    key() = usable ? value : QString::fromLatin1(kDefaultKey);
    return usable || value.isEmpty();
}

QString HoldLoanKey()
{
    return key();
}

bool HoldLoanKeyIsDefault()
{
    return key() == QLatin1String(kDefaultKey);
}

QString HoldLoanSignature(const QString& dateTime, const QString& propNo)
{
    // The code-page bytes: for ASCII text one byte a character, as the
    // desk's digest takes it.
    const QByteArray digest =
        QCryptographicHash::hash(text::ToCodePage(dateTime + key() + propNo), QCryptographicHash::Md5).toHex().toUpper();
    return QString::fromLatin1(digest.mid(5, 20));
}

}  // namespace db
