/*
 * Tests uEncrypt's cipher against hand-worked hex, on round trips over several lengths and seeds,
 * and on input that must decipher to nothing, then DataPasswords::load on the program folder's
 * keys file and on a missing one.
 */
#include "core/data/DataFileContainer.h"
#include "core/data/uEncrypt.h"

#include <gtest/gtest.h>

namespace {

struct CipherCase {
    const char *text;
    const char *key;
    quint8 seed;
    const char *hex;
};

// Worked by hand: a := ((a + b) mod 255) xor key byte, digits split after the tenth and reversed.
const CipherCase HandWorked[] = {
    {"A", "K", 0x10, "A101"},
    {"AB", "K", 0x10, "71A101"},
    {"ABCDE", "K", 0x10, "82E11171A101"},
};

TEST(Encrypt, EnciphersAsWorkedByHand)
{
    for (const CipherCase &c : HandWorked) {
        // Decipher gets no seed, so the hex must carry what it needs; each character adds two hex
        // digits over a base of two, so A gives four digits and ABCDE twelve.
        EXPECT_EQ(uEncrypt::Encipher(c.text, c.key, c.seed), QByteArray(c.hex)) << c.text;
        EXPECT_EQ(uEncrypt::Decipher(c.hex, c.key), QByteArray(c.text)) << c.text;
    }
}

TEST(Encrypt, RoundTripsAnyText)
{
    const QByteArray key = "ndRZ0fzupErQqGUEprs";
    // Texts run from one byte to multi-byte UTF-8 and a 300-byte text longer than the key; the
    // seeds cover both ends of the byte range.
    const QByteArray texts[] = {"x", "abcd", "20-characters-secret", QStringLiteral("系统数据库密码").toUtf8(),
                                QByteArray(300, 'z')};
    for (const QByteArray &text : texts) {
        for (int seed : {0, 1, 128, 255})
            EXPECT_EQ(uEncrypt::Decipher(uEncrypt::Encipher(text, key, static_cast<quint8>(seed)), key), text);
    }
}

TEST(Encrypt, ShortOrForeignTextDeciphersToNothing)
{
    EXPECT_TRUE(uEncrypt::Decipher("", "K").isEmpty());
    // Two hex digits are fewer than the four that a one-character text enciphers to.
    EXPECT_TRUE(uEncrypt::Decipher("1A", "K").isEmpty());
    EXPECT_TRUE(uEncrypt::Decipher("ZZZZ", "K").isEmpty());
}

TEST(Encrypt, ProgramFolderKeysDecipherToFiveDistinctPasswords)
{
    DataPasswords passwords;
    QString error;
    ASSERT_TRUE(DataPasswords::load(QStringLiteral(KOVA_PROGRAM_DIR "/datakeys.ini"), &passwords, &error))
        << error.toStdString();
    const QList<QByteArray> all = {passwords.archive, passwords.library, passwords.system, passwords.project,
                                   passwords.other};
    for (const QByteArray &password : all) {
        EXPECT_EQ(password.size(), 20);
        // A count of one for each entry means no two of the five passwords are equal.
        EXPECT_EQ(all.count(password), 1);
    }
}

TEST(Encrypt, MissingKeysFileIsRefused)
{
    DataPasswords passwords;
    QString error;
    EXPECT_FALSE(DataPasswords::load(QStringLiteral("/nonexistent/datakeys.ini"), &passwords, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
