#pragma once

// Checks that hold a database's structure to the rules its writers and statements rely on. The
// columns are read from the database itself: what is checked is how they behave, not a second
// copy of their list.
#include "TestRows.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

// The text of a file of resources/sql.
QString sqlFileText(const QString &file);

// Runs a script of statements on the connection; the database's message when one fails, empty
// when all ran.
QString scriptError(const QSqlDatabase &db, const QString &script);

// A fresh database made from files of resources/sql, in a folder of its own, on a connection
// opened as the program opens them.
class SchemaDatabase
{
public:
    explicit SchemaDatabase(const QStringList &sqlFiles);

    QSqlDatabase connection() const { return m_db->connection(); }
    // Empty when every file ran.
    QString error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<OpenedDatabase> m_db;
    QString m_error;
};

// A kind of database: the SQL file that holds its structure and the tables the program's
// statements use, by name in order.
struct DatabaseKind {
    QString sqlFile;
    QStringList tables;
};

// Runs check on each table of a fresh database of each kind.
void checkEveryTable(const std::vector<DatabaseKind> &kinds,
                     const std::function<void(const QSqlDatabase &, const QString &)> &check);

// The database's own tables, by name in order.
QStringList tableNames(const QSqlDatabase &db);

// The structure as the database keeps it: the statement that made each table, by name.
QStringList structureOf(const QSqlDatabase &db);

// Every column is the table's key or of a kind the program stores: a number (INTEGER, REAL,
// NUMERIC) that defaults to 0, or text, a date or bytes without a default; only yes/no numbers
// (INTEGER) refuse NULL.
void expectStoredKinds(const QSqlDatabase &db, const QString &table);

// Values a writer always gives, by column name.
using KeyValues = QMap<QString, QVariant>;

// Inserts a row naming only those of keys the table has, and expects every other column, its
// key aside, to read 0 (whole numbers and NUMERIC as integer, REAL as real) or NULL (text,
// dates, bytes): rows are inserted so and then summed, added to or tested.
void expectKeysOnlyRowReadsZero(const QSqlDatabase &db, const QString &table, const KeyValues &keys);

// Whether the table has an autonumber key ID.
bool hasAutonumber(const QSqlDatabase &db, const QString &table);

// Inserts, deletes and inserts again: the key ID of a table that has one is never given twice,
// since other rows refer to it.
void expectAutonumberNeverReused(const QSqlDatabase &db, const QString &table);

// Codes and version numbers stored in the columns named for them keep their leading zeros and
// compare as text.
void expectCodesStayText(const QSqlDatabase &db, const QString &table);

// Every column of fromTable, except those named, has a column of the same name and declared type
// in toTable: a statement that copies rows from one to the other by name loses nothing.
void expectColumnsFit(const QSqlDatabase &from, const QString &fromTable, const QSqlDatabase &to,
                      const QString &toTable, const QStringList &except = {});
