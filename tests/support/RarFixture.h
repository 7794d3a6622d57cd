#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Writes RAR 4.x archives for tests that read rar packages. Nothing here can make one, so the
// blocks are laid out by hand from the published format: the marker block, the archive header,
// one file header per entry (its header CRC16 and the data's CRC32) followed by the data
// stored uncompressed, and the end-of-archive block. Names are written as UTF-8 under the
// Unicode-name flag, as given (so a test can write "../x").
struct RarEntry {
    QByteArray name;
    QByteArray data;
};

bool writeStoredRar(const QString &path, const QList<RarEntry> &entries);
