/*
 * Turns passwords into libsodium Argon2id hash strings and checks them against such strings; any
 * library failure gives an empty hash or false, never an exception.
 */
#include "core/accounts/PasswordHash.h"

#include <QByteArray>

#include <sodium.h>

QString hashPassword(const QString &password)
{
    // sodium_init must succeed before other libsodium calls; callers take the empty hash as a
    // refusal.
    if (sodium_init() < 0)
        return {};
    const QByteArray bytes = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return {};
    return QString::fromLatin1(hash);
}

bool verifyPassword(const QString &storedHash, const QString &password)
{
    if (!isPasswordHash(storedHash) || sodium_init() < 0)
        return false;
    // Libsodium hash strings are ASCII, so Latin-1 gives back their exact bytes.
    const QByteArray hash = storedHash.toLatin1();
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size()))
        == 0;
}

bool isPasswordHash(const QString &stored)
{
    return stored.startsWith(QStringLiteral("$argon2id$"));
}
