/*
 * Keeps one shared extracted copy per absolute file path, guarded by a mutex, and reuses it while
 * the file's size, modification and metadata-change times match and the copy still exists;
 * otherwise the extraction runs under the lock and replaces the entry. Because ExtractedFile
 * deletes its file when destroyed, a replaced copy lasts until its last holder drops it.
 */
#include "core/data/SharedWorkingCopies.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

ExtractedFile::ExtractedFile(QString path)
    : m_path(std::move(path))
{
}

ExtractedFile::~ExtractedFile()
{
    QFile::remove(m_path);
}

SharedWorkingCopies::FileStamp SharedWorkingCopies::stampOf(const QString &file)
{
    const QFileInfo info(file);
    return {info.size(), info.lastModified(), info.metadataChangeTime()};
}

std::shared_ptr<const ExtractedFile> SharedWorkingCopies::copyOf(const QString &file, const Extraction &extract,
                                                                 QString *refusal)
{
    const QString key = QFileInfo(file).absoluteFilePath();
    const FileStamp stamp = stampOf(file);
    const QMutexLocker lock(&m_mutex);
    const auto held = m_entries.find(key);
    if (held != m_entries.end() && held->second.stamp == stamp && QFileInfo::exists(held->second.copy->path()))
        return held->second.copy;
    // Taken before extracting, so that a file replaced while it is read is extracted again next time.
    const QString copy = extract(file, refusal);
    if (copy.isEmpty()) {
        // A failed extraction drops the entry, so the map no longer holds the stale copy.
        m_entries.erase(key);
        return nullptr;
    }
    auto extracted = std::make_shared<const ExtractedFile>(copy);
    m_entries[key] = {stamp, extracted};
    return extracted;
}
