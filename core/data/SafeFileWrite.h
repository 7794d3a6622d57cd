#pragma once

#include <QByteArray>
#include <QString>

// Every write that replaces a file goes through a temporary file beside it and a rename,
// so that a failure half-way leaves the old file as it was.

// Writes data to path through a temporary file and a rename; false when any step fails.
bool writeFileAtomically(const QString &path, const QByteArray &data);

// Flushes a written file to the disk.
bool syncFile(const QString &path);

// Renames from over to, replacing an existing file in one step. The file keeps the permission
// bits of the one it replaces.
bool renameOver(const QString &from, const QString &to);

// Removes a database file together with its journal files.
void removeDatabaseFile(const QString &path);

// A free file name in a folder, removed again when the object goes out of scope unless
// release() was called (with any journal SQLite left beside it). Used for files built up
// before they replace their target. The file is made with the permissions of a new file, and
// noted in the live TemporaryFileRecord when the folder is not one of the program's own.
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

    // Whether fileName is one of these files, or what a library or SQLite made beside one
    // while writing it.
    static bool isTemporaryName(const QString &fileName);
    // Removes what a run that was stopped half-way through a write left in folder.
    static void removeLeftovers(const QString &folder);
    // The same in folder and in every folder below it.
    static void removeLeftoversBelow(const QString &folder);
    // Removes the temporary file fileName in folder, with what was made beside it.
    static void removeLeftoversOf(const QString &folder, const QString &fileName);

private:
    QString m_path;
};
