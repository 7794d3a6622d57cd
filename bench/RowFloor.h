#pragma once

// The floor of a calculation: the rows it writes, counted while it runs, written again bare
// into fresh copies of the same tables through SQLite's C API.
#include <QSqlDatabase>
#include <QString>
#include <QList>

#include <map>
#include <unordered_set>

struct sqlite3;

// The rows a calculation leaves written, inserted or updated, by table of the project database,
// each row once however often it was written, gathered through SQLite's update hook while it is
// set; a row deleted again is not left. The writes are counted too.
class WrittenRows
{
public:
    explicit WrittenRows(const QSqlDatabase &db);
    ~WrittenRows();
    WrittenRows(const WrittenRows &) = delete;
    WrittenRows &operator=(const WrittenRows &) = delete;

    // The distinct rows left written, by table.
    std::map<QString, int> rows() const;
    long long writes() const { return m_writes; }

private:
    static void record(void *self, int operation, const char *database, const char *table, long long rowid);

    sqlite3 *m_handle;
    std::map<QString, std::unordered_set<long long>> m_rows;
    long long m_writes = 0;
};

// The rows of every table of a database file as they are at construction, kept aside in the
// temporary schema of a connection of its own, so that the rows a later write left with other
// values can be counted: what a calculation had to write at the least. Given a copy path, the
// database is also copied there page for page, so that those rows can then be written into the
// copy once each, in place, as the least the write could have done.
class TableSnapshot
{
public:
    explicit TableSnapshot(const QString &path, const QString &copyPath = {});
    ~TableSnapshot();
    TableSnapshot(const TableSnapshot &) = delete;
    TableSnapshot &operator=(const TableSnapshot &) = delete;

    // By table, the rows whose values changed since, whatever their keys: the rows that a write
    // of only what changed writes once.
    std::map<QString, int> changedRows() const;
    // Writes the rows changedRows() counts into the copy, each once, in one transaction, through
    // SQLite's C API: a row whose values changed where its key stayed is updated by its key, the
    // others update the keys of rows whose values went, or are inserted, and rows whose values
    // went without a row to take their place are deleted. The writes run once untimed and are
    // rolled back first, so that the pages they touch are in the cache, as the write being
    // measured finds them. Milliseconds of the transaction; the copy is removed after.
    double writeChangesToCopy() const;

private:
    struct Table {
        QString name;
        QString source;      // the table in the database
        QStringList columns; // every column but the key, quoted
    };

    sqlite3 *m_handle = nullptr;
    QList<Table> m_tables;
    QString m_copyPath;
};

// Prints the rows by table, their total and the writes after what; returns the rows.
std::map<QString, int> printRows(const char *what, const WrittenRows &written);
// The floor: the same numbers of rows written once each into fresh copies of their tables, in a database
// of its own at path (removed after), in one transaction; milliseconds.
double floorTime(const QString &path, const std::map<QString, int> &rows);
