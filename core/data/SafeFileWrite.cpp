#include "core/data/SafeFileWrite.h"

#include "core/data/FileNames.h"
#include "core/data/TemporaryFileRecord.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QLatin1String TemporarySuffix(".kovatmp");
constexpr int RandomPartLength = 6;
// What a temporary name adds to its target's: ".", "." and the random part, the suffix, and the
// longest ending a library or SQLite adds in turn ("-journal").
constexpr qsizetype AddedNameBytes = 2 + RandomPartLength + 8 + 8;

QString randomPart()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString part;
    for (int i = 0; i < RandomPartLength; ++i)
        part += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return part;
}

// Removes the temporary files in folder (and below it, with Subdirectories) whose names
// satisfy wanted.
template<typename Wanted>
void removeTemporaryFiles(const QString &folder, QDirIterator::IteratorFlags flags, Wanted wanted)
{
    QDirIterator files(folder, {QLatin1Char('*') + TemporarySuffix + QLatin1Char('*')},
                       QDir::Files | QDir::Hidden | QDir::NoSymLinks, flags);
    while (files.hasNext()) {
        files.next();
        if (ScopedTemporaryPath::isTemporaryName(files.fileName()) && wanted(files.fileName()))
            QFile::remove(files.filePath());
    }
}

} // namespace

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
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    struct stat replaced {};
    if (::stat(target.constData(), &replaced) == 0 && ::chmod(source.constData(), replaced.st_mode & 07777) != 0)
        return false;
    return std::rename(source.constData(), target.constData()) == 0;
}

void removeDatabaseFile(const QString &path)
{
    QFile::remove(path);
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

ScopedTemporaryPath::ScopedTemporaryPath(const QString &folder, const QString &baseName)
{
    // Made by hand rather than with QTemporaryFile, whose files are private to the owner:
    // a new target should get the permissions any new file gets. The target's name is cut so
    // that the longer temporary name, and what a library adds to it, still fits.
    const QString base = FileNames::cutToBytes(baseName, FileNames::MaxNameBytes - AddedNameBytes);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = QDir(folder).filePath(QLatin1Char('.') + base + QLatin1Char('.') + randomPart()
                                                   + TemporarySuffix);
        // Noted before it exists: a run stopped right after making it leaves nothing unrecorded.
        TemporaryFileRecord::note(path);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            m_path = path;
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

ScopedTemporaryPath::~ScopedTemporaryPath()
{
    if (!m_path.isEmpty())
        removeDatabaseFile(m_path);
}

bool ScopedTemporaryPath::isTemporaryName(const QString &fileName)
{
    // The library that writes archives renames its own ".xxxxxx" file over ours when it is done.
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.[A-Za-z0-9]{6}\\.kovatmp(\\.[A-Za-z0-9]{6}|-journal|-wal|-shm)?$"));
    return pattern.match(fileName).hasMatch();
}

void ScopedTemporaryPath::removeLeftovers(const QString &folder)
{
    removeTemporaryFiles(folder, QDirIterator::NoIteratorFlags, [](const QString &) { return true; });
}

void ScopedTemporaryPath::removeLeftoversBelow(const QString &folder)
{
    removeTemporaryFiles(folder, QDirIterator::Subdirectories, [](const QString &) { return true; });
}

void ScopedTemporaryPath::removeLeftoversOf(const QString &folder, const QString &fileName)
{
    removeTemporaryFiles(folder, QDirIterator::NoIteratorFlags,
                         [&fileName](const QString &name) { return name.startsWith(fileName); });
}
