#pragma once

#include <QByteArray>

#include <zip.h>

// Reads up to length bytes of entry into buffer, fewer only at its end; -1 on a failure.
zip_int64_t readEntry(zip_file_t *entry, void *buffer, zip_uint64_t length);

// Whether the WinZip AES-128 entry at index carries the authentication code that password
// gives for its encrypted data. The zip library decrypts an entry without checking that code,
// so an entry changed after it was written would otherwise pass as long as it still inflates.
bool aesEntryIsAuthentic(zip_t *archive, zip_uint64_t index, const QByteArray &password);
