#pragma once

#include <QByteArray>

#include <zip.h>

#include <functional>

// Takes the next chunk of an entry's plain data; false stops the reading.
using EntryChunkSink = std::function<bool(const char *data, zip_uint64_t length)>;

// Reads the WinZip AES-128 entry at index in one pass over its stored bytes: checks the password,
// decrypts and inflates the data into sink while computing the authentication code of the
// encrypted data, and compares that code at the end. The zip library decrypts an entry without
// checking that code, so an entry changed after it was written would otherwise pass as long as
// it still inflates. True only when the data is one whole stream, sink took every chunk and the
// code matches; sink sees data before the code is checked, so on false the caller must discard
// all of it.
bool readAuthenticEntry(zip_t *archive, zip_uint64_t index, const QByteArray &password, const EntryChunkSink &sink);
