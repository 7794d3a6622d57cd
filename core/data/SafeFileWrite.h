#pragma once

#include <QByteArray>
#include <QString>

// Every write that replaces a file goes through a temporary file beside it and a rename,
// so that a failure half-way leaves the old file as it was.

// Writes data to path through a temporary file and a rename; false when any step fails.
bool writeFileAtomically(const QString &path, const QByteArray &data);

// Flushes a written file to the disk.
bool syncFile(const QString &path);

// Renames from over to, replacing an existing file in one step.
bool renameOver(const QString &from, const QString &to);

// Removes a database file together with its journal files.
void removeDatabaseFile(const QString &path);

// A free file name in a folder, removed again when the object goes out of scope unless
// release() was called (with any journal SQLite left beside it). Used for files built up
// before they replace their target.
class ScopedTemporaryPath
{
public:
    ScopedTemporaryPath(const QString &folder, const QString &baseName);
    ~ScopedTemporaryPath();
    ScopedTemporaryPath(const ScopedTemporaryPath &) = delete;
    ScopedTemporaryPath &operator=(const ScopedTemporaryPath &) = delete;

    const QString &path() const { return m_path; }
    bool isValid() const { return !m_path.isEmpty(); }
    void release() { m_path.clear(); }

private:
    QString m_path;
};
