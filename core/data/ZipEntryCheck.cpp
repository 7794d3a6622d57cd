#include "core/data/ZipEntryCheck.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// WinZip AES with 128-bit keys: salt and password check before the encrypted data, a
// truncated HMAC-SHA1 of the encrypted data after it; keys by PBKDF2-HMAC-SHA1.
constexpr int SaltBytes = 8;
constexpr int PasswordCheckBytes = 2;
constexpr int KeyBytes = 16;
constexpr int CodeBytes = 10;
constexpr int KeyIterations = 1000;
constexpr zip_uint64_t ChunkBytes = 1 << 20;

struct EntryCloser {
    void operator()(zip_file_t *entry) const { zip_fclose(entry); }
};
struct MacFreer {
    void operator()(EVP_MAC *mac) const { EVP_MAC_free(mac); }
    void operator()(EVP_MAC_CTX *context) const { EVP_MAC_CTX_free(context); }
};

// The HMAC-SHA1 of the next dataBytes of entry under key, into code (20 bytes).
bool macOfEntry(zip_file_t *entry, zip_uint64_t dataBytes, const unsigned char *key, unsigned char *code)
{
    const std::unique_ptr<EVP_MAC, MacFreer> mac(EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr));
    const std::unique_ptr<EVP_MAC_CTX, MacFreer> context(mac ? EVP_MAC_CTX_new(mac.get()) : nullptr);
    char digest[] = "SHA1";
    const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
    if (!context || EVP_MAC_init(context.get(), key, KeyBytes, parameters) != 1)
        return false;
    std::vector<unsigned char> buffer(ChunkBytes);
    while (dataBytes > 0) {
        const zip_int64_t read = readEntry(entry, buffer.data(), std::min(dataBytes, ChunkBytes));
        if (read <= 0 || EVP_MAC_update(context.get(), buffer.data(), static_cast<size_t>(read)) != 1)
            return false;
        dataBytes -= static_cast<zip_uint64_t>(read);
    }
    size_t length = 0;
    return EVP_MAC_final(context.get(), code, &length, EVP_MAX_MD_SIZE) == 1 && length >= CodeBytes;
}

} // namespace

zip_int64_t readEntry(zip_file_t *entry, void *buffer, zip_uint64_t length)
{
    zip_uint64_t total = 0;
    while (total < length) {
        const zip_int64_t read = zip_fread(entry, static_cast<char *>(buffer) + total, length - total);
        if (read < 0)
            return -1;
        if (read == 0)
            break;
        total += static_cast<zip_uint64_t>(read);
    }
    return static_cast<zip_int64_t>(total);
}

bool aesEntryIsAuthentic(zip_t *archive, zip_uint64_t index, const QByteArray &password)
{
    zip_stat_t stat;
    constexpr zip_uint64_t framing = SaltBytes + PasswordCheckBytes + CodeBytes;
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_COMP_SIZE) || stat.comp_size < framing)
        return false;
    const std::unique_ptr<zip_file_t, EntryCloser> raw(zip_fopen_index(archive, index, ZIP_FL_ENCRYPTED));
    unsigned char head[SaltBytes + PasswordCheckBytes];
    if (!raw || readEntry(raw.get(), head, sizeof head) != zip_int64_t(sizeof head))
        return false;
    unsigned char keys[2 * KeyBytes + PasswordCheckBytes];
    if (PKCS5_PBKDF2_HMAC_SHA1(password.constData(), static_cast<int>(password.size()), head, SaltBytes,
                               KeyIterations, sizeof keys, keys) != 1
        || CRYPTO_memcmp(keys + 2 * KeyBytes, head + SaltBytes, PasswordCheckBytes) != 0)
        return false;
    unsigned char computed[EVP_MAX_MD_SIZE];
    unsigned char stored[CodeBytes];
    return macOfEntry(raw.get(), stat.comp_size - framing, keys + KeyBytes, computed)
        && readEntry(raw.get(), stored, CodeBytes) == CodeBytes && CRYPTO_memcmp(computed, stored, CodeBytes) == 0;
}
