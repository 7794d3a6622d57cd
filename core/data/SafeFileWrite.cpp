#include "core/data/SafeFileWrite.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

bool writeFileAtomically(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool renameOver(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

void removeDatabaseFile(const QString &path)
{
    QFile::remove(path);
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

ScopedTemporaryPath::ScopedTemporaryPath(const QString &folder, const QString &baseName)
{
    QTemporaryFile reserve(QDir(folder).filePath(QLatin1Char('.') + baseName + QStringLiteral(".XXXXXX.part")));
    reserve.setAutoRemove(false);
    if (reserve.open())
        m_path = reserve.fileName();
}

ScopedTemporaryPath::~ScopedTemporaryPath()
{
    if (!m_path.isEmpty())
        removeDatabaseFile(m_path);
}
