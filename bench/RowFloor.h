#pragma once

// The floor of a calculation: the rows it writes, counted while it runs, written again bare
// into fresh copies of the same tables through SQLite's C API.
#include <QSqlDatabase>
#include <QString>

#include <map>

struct sqlite3;

// The rows a calculation writes, inserted or updated, by table of the project database, counted
// through SQLite's update hook while it is set.
class WrittenRows
{
public:
    explicit WrittenRows(const QSqlDatabase &db);
    ~WrittenRows();
    WrittenRows(const WrittenRows &) = delete;
    WrittenRows &operator=(const WrittenRows &) = delete;

    const std::map<QString, int> &rows() const { return m_rows; }

private:
    static void count(void *self, int operation, const char *database, const char *table, long long);

    sqlite3 *m_handle;
    std::map<QString, int> m_rows;
};

// Prints the rows by table and their total after what.
void printRows(const char *what, const std::map<QString, int> &rows);
// The floor: the same numbers of rows written into fresh copies of their tables, in a database
// of its own at path (removed after), in one transaction; milliseconds.
double floorTime(const QString &path, const std::map<QString, int> &rows);
