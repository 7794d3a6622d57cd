#pragma once

// The structure a test expects of a database, written by hand, and the checks that hold a
// database to it.
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

// How a column is declared; each kind has its own type, default and nullability.
enum class Kind { Autonumber, Long, Double, Decimal, Text, YesNo, Date, Binary };

struct Column {
    QString name;
    Kind kind;
};

struct Table {
    QString name;
    std::vector<Column> columns;
};

// The values a writer always gives, by column name.
using KeyValues = QMap<QString, QVariant>;

// One line of PRAGMA table_info as "name type notnull default pk".
QString declaredFor(const Column &column);

// Runs one statement with bound values; each row's cells joined by blanks, NULL as "NULL".
QStringList rows(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// The database's own tables, by name in order.
QStringList tableNames(const QSqlDatabase &db);
QStringList sortedTableNames(const std::vector<Table> &tables);

// Every listed table has exactly its columns, in order, with the types and defaults of their kinds.
void expectColumnsAsListed(const QSqlDatabase &db, const std::vector<Table> &tables);
// As above, and the database holds no other table.
void expectTablesAsListed(const QSqlDatabase &db, const std::vector<Table> &tables);

// Runs a file of resources/sql on the connection.
bool runSqlFile(const QSqlDatabase &db, const QString &file);

// Inserts a row naming only the key columns of the table and expects every other column,
// autonumbers aside, to read 0 (numbers), false (flags) or NULL (text, dates, binaries).
void expectKeysOnlyRowReadsZero(const QSqlDatabase &db, const Table &table, const KeyValues &keys);
