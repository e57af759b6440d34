/*
 * Creates and checks stored worker password digests: LIB_WorkerPasswordDigest salts the password
 * and runs derive kIterations times, and LIB_WorkerPasswordMatches splits the four $-separated
 * fields back out and reruns derive with the stored salt and count, so both share one
 * normalisation.
 */
#include "core/workerpassword.h"

#include "platform/runtime/strings.h"

#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {

constexpr int kIterations = 100000;
constexpr int kDigestBytes = 32;
const QLatin1String kScheme("PBKDF2-SHA256");

QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    // Trimming and upper-casing before hashing makes " admin " and "ADMIN" give the same digest.
    const QByteArray normalized = rt::Trim(password).toUpper().toUtf8();
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, normalized, salt, iterations, kDigestBytes);
}

}  // namespace

QString LIB_WorkerPasswordDigest(const QString& password, const QByteArray& salt)
{
    QByteArray useSalt = salt;
    if (useSalt.isEmpty()) {
        useSalt.resize(16);
        // Fills the 16 bytes as four 32-bit words, so the size must stay a multiple of four.
        QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(useSalt.data()),
                                             reinterpret_cast<quint32*>(useSalt.data() + useSalt.size()));
    }
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(kIterations)
        .arg(QString::fromLatin1(useSalt.toBase64()),
             QString::fromLatin1(derive(password, useSalt, kIterations).toBase64()));
}

bool LIB_WorkerPasswordMatches(const QString& password, const QString& stored)
{
    // Base64 never holds '$', so a well-formed value splits into exactly four parts.
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    // The count is read from the stored text, so digests made with an older work factor still
    // verify.
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations <= 0)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    const QByteArray actual = derive(password, salt, iterations);
    // A wrong-sized or empty digest is rejected here, because the loop indexes expected by
    // actual's length.
    if (expected.size() != actual.size() || expected.isEmpty())
        return false;
    // Every byte is compared, so the time taken tells nothing of where they differ.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < actual.size(); ++i)
        difference |= static_cast<unsigned char>(actual[i] ^ expected[i]);
    return difference == 0;
}
