#pragma once

#include <QByteArray>
#include <QString>

// Worker passwords are kept as salted PBKDF2-SHA256 digests of the password
// as the login compares it: upper case, blanks around it removed. The stored
// text is "PBKDF2-SHA256$<iterations>$<salt, base64>$<digest, base64>", so
// that the work factor can grow without touching stored rows.

// The digest to store for a password; a random salt unless one is given.
QString LIB_WorkerPasswordDigest(const QString& password, const QByteArray& salt = {});

// True when the typed password is the one the stored digest was made of.
bool LIB_WorkerPasswordMatches(const QString& password, const QString& stored);
