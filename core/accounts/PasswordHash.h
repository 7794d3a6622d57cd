#pragma once

#include <QString>

// User passwords are stored as Argon2id hashes, never as the password itself.

// The hash to store for a password.
QString hashPassword(const QString &password);

// True when the password is the one the stored hash was made from.
bool verifyPassword(const QString &storedHash, const QString &password);

// True when the stored text is a hash made by hashPassword (older databases kept passwords
// in the clear; those are hashed when the database is converted).
bool isPasswordHash(const QString &stored);
