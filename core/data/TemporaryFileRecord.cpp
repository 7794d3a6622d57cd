/*
 * Appends to a text file the absolute path of each temporary file that is made outside the
 * record's own folders, and later reads that file back to delete the leftovers. A mutex guards the
 * single live record, because notes come from worker threads.
 */
#include "core/data/TemporaryFileRecord.h"

#include "core/data/SafeFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace {

// Temporary files are made on worker threads too.
QMutex recordLock;
// Only the most recently constructed record receives notes.
TemporaryFileRecord *liveRecord = nullptr;

QString canonicalFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // The trailing "/" keeps "/a/b" from matching "/a/bc". The result is empty when the folder
    // does not exist.
    return canonical.isEmpty() ? QString() : canonical + QLatin1Char('/');
}

} // namespace

TemporaryFileRecord::TemporaryFileRecord(const QString &recordFile, const QStringList &ownFolders)
    : m_recordFile(recordFile)
{
    for (const QString &folder : ownFolders) {
        const QString canonical = canonicalFolder(folder);
        // Own folders that do not exist are dropped.
        if (!canonical.isEmpty())
            m_ownFolders.append(canonical);
    }
    const QMutexLocker locker(&recordLock);
    liveRecord = this;
}

TemporaryFileRecord::~TemporaryFileRecord()
{
    const QMutexLocker locker(&recordLock);
    // Destroying an older record leaves a newer live record in place.
    if (liveRecord == this)
        liveRecord = nullptr;
}

void TemporaryFileRecord::note(const QString &path)
{
    const QMutexLocker locker(&recordLock);
    if (liveRecord != nullptr && !liveRecord->isInOwnFolder(path))
        liveRecord->append(path);
}

bool TemporaryFileRecord::isInOwnFolder(const QString &path) const
{
    // The file may not exist yet, so its folder is resolved instead. A missing folder yields empty
    // text, which matches no own folder, so the path is noted.
    const QString folder = canonicalFolder(QFileInfo(path).absolutePath());
    for (const QString &own : m_ownFolders) {
        if (folder.startsWith(own))
            return true;
    }
    return false;
}

void TemporaryFileRecord::append(const QString &path) const
{
    QFile record(m_recordFile);
    // The record is reopened for each note; if it cannot be opened, the note is lost.
    if (record.open(QIODevice::WriteOnly | QIODevice::Append))
        record.write(QFileInfo(path).absoluteFilePath().toUtf8() + '\n');
}

void TemporaryFileRecord::removeRecordedFiles(const QString &recordFile)
{
    QFile record(recordFile);
    if (!record.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = record.readAll().split('\n');
    record.close();
    for (const QByteArray &line : lines) {
        const QFileInfo recorded(QString::fromUtf8(line));
        // The empty last line left by the split, and any relative or non-temporary name, are
        // skipped.
        if (recorded.isAbsolute() && ScopedTemporaryPath::isTemporaryName(recorded.fileName()))
            ScopedTemporaryPath::removeLeftoversOf(recorded.absolutePath(), recorded.fileName());
    }
    QFile::remove(recordFile);
}
