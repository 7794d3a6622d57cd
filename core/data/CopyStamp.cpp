/*
 * Reads a database file's stamp from its SQLite header and file information, without opening it
 * through SQLite.
 */
#include "core/data/CopyStamp.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

CopyStamp copyStamp(const QString &database)
{
    QFile file(database);
    // A file that cannot be opened gives the default stamp, whose size of -1 makes it not valid.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = file.read(28);
    const QFileInfo info(file);
    CopyStamp stamp{0, info.size(), info.lastModified()};
    // The SQLite header keeps its change counter as a big-endian 32-bit value at byte offset 24. A
    // file shorter than 28 bytes keeps counter 0 but is still valid by its size.
    if (header.size() == 28)
        stamp.changeCounter = qFromBigEndian<quint32>(header.constData() + 24);
    return stamp;
}
