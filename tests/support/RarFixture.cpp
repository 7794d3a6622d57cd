/*
 * Assembles a stored RAR archive in memory and writes it in one call. Every block passes through
 * block(), which prefixes the 16-bit header CRC. File blocks carry the data's CRC32 and are
 * followed by the raw bytes.
 */
#include "RarFixture.h"

#include <QDateTime>
#include <QFile>

#include <zlib.h>

namespace {

constexpr quint8 ArchiveHeader = 0x73;
constexpr quint8 FileHeader = 0x74;
constexpr quint8 EndOfArchive = 0x7b;

constexpr quint16 LongBlock = 0x8000;   // the block's data size follows its header
constexpr quint16 UnicodeName = 0x0200; // the name is UTF-8
constexpr quint16 SkipIfUnknown = 0x4000;

constexpr quint8 HostUnix = 3;
constexpr quint8 VersionToExtract = 20;
constexpr quint8 MethodStore = 0x30;
constexpr quint32 RegularFileMode = 0100644;

// Writes the low size bytes, least significant first, and drops any higher bytes. For example,
// 0x1234 with size 2 gives 0x34 then 0x12.
void appendLittleEndian(QByteArray *bytes, quint64 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes->append(static_cast<char>((value >> (8 * i)) & 0xff));
}

// crc32(0, Z_NULL, 0) yields zlib's initial value, so the result is the plain CRC32 of the bytes.
quint32 crc32Of(const QByteArray &bytes)
{
    return static_cast<quint32>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(bytes.constData()), static_cast<uInt>(bytes.size())));
}

// A block: its header CRC (the low 16 bits of the CRC32 of everything after it), type, flags,
// size of the whole header, then the fields that follow.
QByteArray block(quint8 type, quint16 flags, const QByteArray &fields)
{
    QByteArray header;
    appendLittleEndian(&header, type, 1);
    appendLittleEndian(&header, flags, 2);
    // The size counts the 2-byte CRC too. The archive header's 6 zero bytes give 7 + 6 = 13.
    constexpr qsizetype FixedSize = 7; // CRC, type, flags and size
    appendLittleEndian(&header, static_cast<quint64>(FixedSize + fields.size()), 2);
    header += fields;
    QByteArray result;
    // The CRC is taken over type, flags, size and fields, and only its low 16 bits are kept.
    appendLittleEndian(&result, crc32Of(header) & 0xffff, 2);
    return result + header;
}

quint32 dosTime(const QDateTime &when)
{
    const QDate day = when.date();
    const QTime time = when.time();
    // Seconds are stored halved, so odd seconds round down. For example, 14:30:41 packs as (14 <<
    // 11) | (30 << 5) | 20.
    return static_cast<quint32>(((day.year() - 1980) << 25) | (day.month() << 21) | (day.day() << 16)
                                | (time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
}

QByteArray fileBlock(const RarEntry &entry, quint32 modified)
{
    QByteArray fields;
    // Stored data is not compressed, so packed and unpacked size are equal. The data follows the
    // header and is not counted in the header size.
    appendLittleEndian(&fields, static_cast<quint64>(entry.data.size()), 4); // packed size
    appendLittleEndian(&fields, static_cast<quint64>(entry.data.size()), 4); // unpacked size
    appendLittleEndian(&fields, HostUnix, 1);
    appendLittleEndian(&fields, crc32Of(entry.data), 4);
    appendLittleEndian(&fields, modified, 4);
    appendLittleEndian(&fields, VersionToExtract, 1);
    appendLittleEndian(&fields, MethodStore, 1);
    appendLittleEndian(&fields, static_cast<quint64>(entry.name.size()), 2);
    appendLittleEndian(&fields, RegularFileMode, 4);
    fields += entry.name;
    return block(FileHeader, LongBlock | UnicodeName, fields) + entry.data;
}

} // namespace

bool writeStoredRar(const QString &path, const QList<RarEntry> &entries)
{
    QByteArray archive("Rar!\x1a\x07\x00", 7);
    archive += block(ArchiveHeader, 0, QByteArray(6, '\0'));
    // One time is taken once and shared by every entry. An empty entry list still yields the
    // marker, archive header and end block.
    const quint32 modified = dosTime(QDateTime::currentDateTime());
    for (const RarEntry &entry : entries)
        archive += fileBlock(entry, modified);
    archive += block(EndOfArchive, SkipIfUnknown, {});
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(archive) == archive.size();
}
