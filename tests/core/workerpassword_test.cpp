/*
 * Checks worker password digests. LIB_WorkerPasswordDigest gives a text that begins
 * "PBKDF2-SHA256$", has '$'-separated parts, holds no plain copy of the password, and uses a fresh
 * salt unless one is given. LIB_WorkerPasswordMatches compares a typed password with such a text,
 * ignoring case and surrounding blanks.
 */
#include "core/workerpassword.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(WorkerPassword, matches_the_password_whatever_its_case_and_surrounding_blanks)
{
    const QString stored = LIB_WorkerPasswordDigest(QStringLiteral("Desk2026"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("PBKDF2-SHA256$")));
    EXPECT_FALSE(stored.contains(QStringLiteral("DESK2026")));
    for (const char* typed : {"Desk2026", "DESK2026", "desk2026", "  desk2026 "})
        EXPECT_TRUE(LIB_WorkerPasswordMatches(QString::fromLatin1(typed), stored)) << typed;
    // A tab is not trimmed the way a blank is, and a blank inside the password counts.
    for (const char* typed : {"Desk2027", "Desk202", "Desk 2026", "", "\tDesk2026"})
        EXPECT_FALSE(LIB_WorkerPasswordMatches(QString::fromLatin1(typed), stored)) << typed;
}

TEST(WorkerPassword, salts_every_digest_unless_told_which_salt)
{
    EXPECT_NE(LIB_WorkerPasswordDigest(QStringLiteral("x")), LIB_WorkerPasswordDigest(QStringLiteral("x")));
    // With the salt fixed, "x" and "X" give one digest, so case is dropped before hashing.
    EXPECT_EQ(LIB_WorkerPasswordDigest(QStringLiteral("x"), "fixed-salt"), LIB_WorkerPasswordDigest(QStringLiteral("X"), "fixed-salt"));
}

TEST(WorkerPassword, refuses_every_stored_text_that_is_no_digest)
{
    const QString good = LIB_WorkerPasswordDigest(QStringLiteral("pw"), "salt");
    // Each of these is refused: no text at all, plain passwords, another scheme name, the first
    // three parts alone or with an empty fourth, and 0 in place of the 100000 part.
    const QStringList broken = {QString(), QStringLiteral("PW"), QStringLiteral("pw"),
                                QString(good).replace(QStringLiteral("PBKDF2-SHA256"), QStringLiteral("MD5")),
                                good.section(u'$', 0, 2), good.section(u'$', 0, 2) + QStringLiteral("$"),
                                QString(good).replace(QStringLiteral("$100000$"), QStringLiteral("$0$"))};
    for (const QString& stored : broken)
        EXPECT_FALSE(LIB_WorkerPasswordMatches(QStringLiteral("pw"), stored)) << stored.toStdString();
}

}  // namespace
