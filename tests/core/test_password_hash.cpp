/*
 * Checks that hashPassword gives a recognisable hash, different on every call, that verifies only
 * the exact password, including an empty one.
 */
#include "core/accounts/PasswordHash.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordHash, StoredHashIsNotThePasswordAndVerifies)
{
    const QString passwords[] = {QStringLiteral("secret"), QString(), QStringLiteral("密码 with blanks")};
    for (const QString &password : passwords) {
        const QString hash = hashPassword(password);
        EXPECT_TRUE(isPasswordHash(hash));
        // Every string contains the empty string, so the containment check is skipped when the
        // password is empty.
        EXPECT_FALSE(hash.contains(password) && !password.isEmpty());
        EXPECT_TRUE(verifyPassword(hash, password));
        EXPECT_FALSE(verifyPassword(hash, password + QLatin1Char('x')));
    }
}

TEST(PasswordHash, SamePasswordHashesDifferentlyAndPlainTextNeverVerifies)
{
    EXPECT_NE(hashPassword(QStringLiteral("a")), hashPassword(QStringLiteral("a")));
    EXPECT_FALSE(isPasswordHash(QStringLiteral("a")));
    // A plain password stored where a hash belongs never verifies, even against itself.
    EXPECT_FALSE(verifyPassword(QStringLiteral("a"), QStringLiteral("a")));
}

} // namespace
