#include "core/data/ZipEntryCheck.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// WinZip AES with 128-bit keys: salt and password check before the encrypted data, a
// truncated HMAC-SHA1 of the encrypted data after it; keys by PBKDF2-HMAC-SHA1; the data is
// encrypted in counter mode with a little-endian counter that starts at one.
constexpr int SaltBytes = 8;
constexpr int PasswordCheckBytes = 2;
constexpr int KeyBytes = 16;
constexpr int CodeBytes = 10;
constexpr int KeyIterations = 1000;
constexpr int BlockBytes = 16;
constexpr zip_uint64_t ChunkBytes = 1 << 20;

struct EntryCloser {
    void operator()(zip_file_t *entry) const { zip_fclose(entry); }
};
struct CryptoFreer {
    void operator()(EVP_MAC *mac) const { EVP_MAC_free(mac); }
    void operator()(EVP_MAC_CTX *context) const { EVP_MAC_CTX_free(context); }
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};

// Reads up to length bytes of entry into buffer, fewer only at its end; -1 on a failure.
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

// Authenticates and decrypts the encrypted data of one entry, chunk by chunk in order; every
// chunk but the last is a whole number of blocks.
class AesEntryDecoder
{
public:
    // False when the keys cannot be set up or the password check does not match.
    bool start(const QByteArray &password, const unsigned char *head)
    {
        unsigned char keys[2 * KeyBytes + PasswordCheckBytes];
        if (PKCS5_PBKDF2_HMAC_SHA1(password.constData(), static_cast<int>(password.size()), head, SaltBytes,
                                   KeyIterations, sizeof keys, keys) != 1
            || CRYPTO_memcmp(keys + 2 * KeyBytes, head + SaltBytes, PasswordCheckBytes) != 0)
            return false;
        char digest[] = "SHA1";
        const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                         OSSL_PARAM_construct_end()};
        m_mac.reset(EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr));
        m_code.reset(m_mac ? EVP_MAC_CTX_new(m_mac.get()) : nullptr);
        m_cipher.reset(EVP_CIPHER_CTX_new());
        return m_code && m_cipher && EVP_MAC_init(m_code.get(), keys + KeyBytes, KeyBytes, parameters) == 1
            && EVP_EncryptInit_ex(m_cipher.get(), EVP_aes_128_ecb(), nullptr, keys, nullptr) == 1
            && EVP_CIPHER_CTX_set_padding(m_cipher.get(), 0) == 1;
    }

    // Adds the encrypted chunk to the code and decrypts it in place.
    bool decrypt(unsigned char *data, zip_uint64_t length)
    {
        if (EVP_MAC_update(m_code.get(), data, length) != 1)
            return false;
        const zip_uint64_t blocks = (length + BlockBytes - 1) / BlockBytes;
        m_stream.assign(blocks * BlockBytes, 0);
        for (zip_uint64_t block = 0; block < blocks; ++block) {
            ++m_counter;
            for (int byte = 0; byte < 8; ++byte)
                m_stream[block * BlockBytes + byte] = static_cast<unsigned char>(m_counter >> (8 * byte));
        }
        int written = 0;
        const auto streamBytes = static_cast<int>(m_stream.size());
        if (EVP_EncryptUpdate(m_cipher.get(), m_stream.data(), &written, m_stream.data(), streamBytes) != 1)
            return false;
        for (zip_uint64_t i = 0; i < length; ++i)
            data[i] ^= m_stream[i];
        return true;
    }

    bool codeMatches(const unsigned char *stored)
    {
        unsigned char computed[EVP_MAX_MD_SIZE];
        size_t length = 0;
        return EVP_MAC_final(m_code.get(), computed, &length, sizeof computed) == 1 && length >= CodeBytes
            && CRYPTO_memcmp(computed, stored, CodeBytes) == 0;
    }

private:
    std::unique_ptr<EVP_MAC, CryptoFreer> m_mac;
    std::unique_ptr<EVP_MAC_CTX, CryptoFreer> m_code;
    std::unique_ptr<EVP_CIPHER_CTX, CryptoFreer> m_cipher;
    std::vector<unsigned char> m_stream;
    std::uint64_t m_counter = 0;
};

// A buffer of at most a chunk, no larger than the data it takes, left unfilled: a package of
// many small projects extracts each through buffers of its own.
struct ChunkBuffer {
    ChunkBuffer() = default;
    explicit ChunkBuffer(zip_uint64_t bytes)
        : size(std::clamp<zip_uint64_t>(bytes, 1, ChunkBytes))
        , storage(std::make_unique_for_overwrite<unsigned char[]>(size))
        , data(storage.get())
    {
    }

    zip_uint64_t size = 0;
    std::unique_ptr<unsigned char[]> storage;
    unsigned char *data = nullptr;
};

// Turns the decrypted data of an entry into its plain data: inflated when it is deflated, as it
// is when stored. The sink gets whole chunks, shorter only at the end of the data.
class PlainData
{
public:
    // outputBytes: the size of the plain data when known, else more than a chunk.
    PlainData(zip_int32_t method, zip_uint64_t outputBytes, const EntryChunkSink &sink)
        : m_deflated(method == ZIP_CM_DEFLATE)
        , m_sink(sink)
    {
        if (m_deflated) {
            m_output = ChunkBuffer(outputBytes);
            m_open = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK;
        }
    }
    ~PlainData()
    {
        if (m_open)
            inflateEnd(&m_stream);
    }
    PlainData(const PlainData &) = delete;
    PlainData &operator=(const PlainData &) = delete;

    // Takes the next decrypted chunk; data after the end of a deflated stream is passed over.
    bool take(unsigned char *data, zip_uint64_t length)
    {
        if (!m_deflated)
            return m_sink(reinterpret_cast<const char *>(data), length);
        if (!m_open)
            return false;
        m_stream.next_in = data;
        m_stream.avail_in = static_cast<uInt>(length);
        bool outputFull = false;
        while (!m_ended && (m_stream.avail_in > 0 || outputFull)) {
            m_stream.next_out = m_output.data + m_filled;
            m_stream.avail_out = static_cast<uInt>(m_output.size - m_filled);
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                return false;
            m_ended = result == Z_STREAM_END;
            m_filled = m_output.size - m_stream.avail_out;
            outputFull = m_stream.avail_out == 0;
            if ((outputFull || m_ended) && !flush())
                return false;
            if (result == Z_BUF_ERROR && !outputFull)
                break;
        }
        return true;
    }

    // Whether the data formed a whole stream.
    bool complete() const { return !m_deflated || m_ended; }

private:
    bool flush()
    {
        const bool taken = m_filled == 0 || m_sink(reinterpret_cast<const char *>(m_output.data), m_filled);
        m_filled = 0;
        return taken;
    }

    bool m_deflated;
    const EntryChunkSink &m_sink;
    z_stream m_stream{};
    bool m_open = false;
    bool m_ended = false;
    ChunkBuffer m_output;
    zip_uint64_t m_filled = 0;
};

} // namespace

bool readAuthenticEntry(zip_t *archive, zip_uint64_t index, const QByteArray &password, const EntryChunkSink &sink)
{
    zip_stat_t stat;
    constexpr zip_uint64_t framing = SaltBytes + PasswordCheckBytes + CodeBytes;
    constexpr zip_uint64_t needed = ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
    if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & needed) != needed || stat.comp_size < framing
        || (stat.comp_method != ZIP_CM_DEFLATE && stat.comp_method != ZIP_CM_STORE))
        return false;
    const std::unique_ptr<zip_file_t, EntryCloser> raw(zip_fopen_index(archive, index, ZIP_FL_ENCRYPTED));
    unsigned char head[SaltBytes + PasswordCheckBytes];
    AesEntryDecoder decoder;
    if (!raw || readEntry(raw.get(), head, sizeof head) != zip_int64_t(sizeof head) || !decoder.start(password, head))
        return false;
    PlainData plain(stat.comp_method, (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : ChunkBytes, sink);
    const ChunkBuffer buffer(stat.comp_size - framing);
    for (zip_uint64_t left = stat.comp_size - framing; left > 0;) {
        const zip_uint64_t length = std::min(left, buffer.size);
        if (readEntry(raw.get(), buffer.data, length) != zip_int64_t(length)
            || !decoder.decrypt(buffer.data, length) || !plain.take(buffer.data, length))
            return false;
        left -= length;
    }
    unsigned char stored[CodeBytes];
    return plain.complete() && readEntry(raw.get(), stored, CodeBytes) == CodeBytes && decoder.codeMatches(stored);
}
