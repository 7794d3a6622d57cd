#pragma once

#include <QString>

#include <cstdint>
#include <functional>

struct sqlite3;

// One committed state of an SQLite database file, read through a connection of its own that
// holds a read transaction. While it is held no writer can commit or spill changes into the
// file, so what is read of the file is neither torn nor uncommitted.
class DatabaseSnapshot
{
public:
    DatabaseSnapshot() = default;
    ~DatabaseSnapshot();
    DatabaseSnapshot(const DatabaseSnapshot &) = delete;
    DatabaseSnapshot &operator=(const DatabaseSnapshot &) = delete;

    // Opens database and starts the read; false with a reason when it is no database or a
    // writer holds it.
    bool open(const QString &database, QString *error);
    // Ends the read and closes the connection.
    void close();

    // Whether the file alone holds the state; a database with a write-ahead log keeps part of it there.
    bool fileHoldsState() const { return m_fileHoldsState; }
    // Whether a tenth or more of the pages are free.
    bool worthCompacting() const { return m_freePages > m_pages / 10; }
    // Bytes of the database: its pages.
    qint64 size() const { return m_pages * m_pageSize; }
    // Reads length bytes at offset of the file itself, through the connection's own handle.
    bool read(qint64 offset, void *buffer, int length) const;
    // Writes the state, compacted, into copy (which must not exist or be empty). Ends the read.
    // Stops as a failure as soon as goOn returns false.
    bool compactInto(const QString &copy, QString *error, const std::function<bool()> &goOn = {});

private:
    QString failure(int code) const;

    sqlite3 *m_db = nullptr;
    QString m_path;
    bool m_fileHoldsState = false;
    qint64 m_pages = 0;
    qint64 m_pageSize = 0;
    qint64 m_freePages = 0;
};

namespace DatabaseFileCheck {

// Bytes of the header at the start of every SQLite database file.
constexpr int HeaderBytes = 100;

// Whether header is that of an SQLite database in rollback-journal mode whose pages make up size bytes.
bool headerFits(const unsigned char *header, std::uint64_t size);

// Whether the file opens as an SQLite database whose schema reads and holds nothing but plain
// tables and their indexes; otherwise false with what was refused. A view, a trigger or a
// virtual table would run its maker's code whenever the program reads or writes what it
// stands behind, so a database from outside that holds one is refused before anything reads it;
// the triggers of a project's change record, as the program writes them, are its own.
bool holdsPlainTables(const QString &path, QString *refusal);
// The same for a database already open on db.
bool holdsPlainTables(sqlite3 *db, QString *refusal);

} // namespace DatabaseFileCheck
