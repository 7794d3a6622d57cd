#pragma once

// What statements read back, for checks: one way for every test to run a statement and read
// its rows.
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// Runs one statement with its values bound in order; the database's message when it fails,
// empty when it ran.
QString statementError(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// Runs one statement with its values bound in order and returns its rows, each as its cells.
// A statement that fails gives one row holding "failed: " and the database's message, so that
// a comparison with the rows expected fails and shows why.
QList<QVariantList> readRows(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// The same rows as text, the cells of a row joined by "|": NULL as an empty cell, a double
// with twelve significant digits, so that the last bits of a sum do not show.
QStringList readLines(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// One column, by name, of every row a statement reads, as text.
QStringList readColumn(const QSqlDatabase &db, const QString &sql, const QVariantList &values, const QString &column);

// The first cell of the first row; an invalid value when there is no row.
QVariant readValue(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// The whole number in the first cell of the first row, such as a count; -1 when the statement
// fails or reads no number.
int readCount(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

class TDM;

// The rows of a packed data file as text (as readLines), read from a working copy of their own
// that is removed afterwards; one row "not extracted" when the file cannot be extracted.
QStringList readPackedLines(const TDM &dm, const QString &file, const QString &sql);

// A database file opened as the program opens its files, under a connection name of its own,
// and closed when this goes.
class OpenedDatabase
{
public:
    explicit OpenedDatabase(const QString &path);
    ~OpenedDatabase();
    OpenedDatabase(const OpenedDatabase &) = delete;
    OpenedDatabase &operator=(const OpenedDatabase &) = delete;

    QSqlDatabase connection() const { return m_db; }
    // Empty when the file opened.
    QString error() const { return m_error; }

private:
    QString m_name;
    QString m_error;
    QSqlDatabase m_db;
};
