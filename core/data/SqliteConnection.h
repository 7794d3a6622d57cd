#pragma once

#include <QSqlDatabase>
#include <QString>

struct sqlite3;

// Opens every database connection of the program: the SQLite driver, the Jet functions that
// statements use, double-quoted string literals off. One way to open, so that no connection
// misses a function or a setting.
QSqlDatabase openSqliteConnection(const QString &connectionName, const QString &path, QString *error);

// Sets the SQLite library up before its first use (later calls change nothing): without the
// statistics of its memory, which nothing reads and which make every allocation of every
// connection take one lock, so that threads reading project files side by side wait on it.
void setUpSqliteLibrary();

// Closes and removes a connection opened by openSqliteConnection.
void closeSqliteConnection(const QString &connectionName);

// The native handle behind a QtSql connection of the SQLite driver; nullptr for others.
sqlite3 *nativeHandle(const QSqlDatabase &database);
