#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <optional>

struct sqlite3_stmt;

// A statement run on a connection, prepared once for its text and kept prepared while the
// connection is open: a calculation runs the same statements on every page leave, and parsing
// them again each time cost as much as running them. A schema change (a library detached, a
// table created) makes SQLite prepare a kept statement again by itself, so a kept one never
// runs against an old schema. Lent to one reader at a time: the rows are read through it, and
// it goes back, reset, when it is destroyed. Only statements that read or write rows are kept;
// any other (a table created, a pragma that sets) is prepared for its one run.
//
// The driver prepares the statement and owns it (it finalizes it when the connection closes);
// values are bound, rows stepped and columns read on SQLite's statement itself, as the driver
// would, without its per-value bookkeeping, which cost as much as running the short statements
// of a page leave.
class KeptQuery
{
public:
    // Runs sql with values bound to its "?" placeholders in order; throws DatabaseError with
    // the database's message when it cannot.
    KeptQuery(const QSqlDatabase &connection, const QString &sql, const QVariantList &values = {});
    ~KeptQuery();
    KeptQuery(KeptQuery &&other) noexcept;
    KeptQuery &operator=(KeptQuery &&) = delete;
    KeptQuery(const KeptQuery &) = delete;
    KeptQuery &operator=(const KeptQuery &) = delete;

    // The next row, as QSqlQuery::next() gives it: false past the last row, or when a row
    // cannot be read.
    bool next();
    // The column of the current row as the driver reads it: an integer as qlonglong, a real as
    // double, text as QString, a blob as QByteArray, NULL as a null QString; invalid off a row.
    QVariant value(int column) const;
    bool isNull(int column) const;
    int numRowsAffected() const;
    // SQLite's statement, which the driver owns; null once the connection closed.
    sqlite3_stmt *statement() const;

    // The same for code that reports a failure rather than unwinding: nullopt, with the
    // database's message in error (when given).
    static std::optional<KeptQuery> tryRun(const QSqlDatabase &connection, const QString &sql,
                                           const QVariantList &values, QString *error);

    // Lets go of every statement kept for the connection, before it closes.
    static void forget(const QString &connectionName);

private:
    // Running the statement reads its first row (or runs it to its end), as the driver does.
    enum class Position { FirstRowRead, OnRow, AfterLastRow };

    void execute(const QVariantList &values);

    QString m_connectionName;
    QString m_sql;
    std::unique_ptr<QSqlQuery> m_query;
    quint64 m_generation = 0; // of the connection's kept set it goes back to; 0: not kept
    // The values bound, which the statement reads in place while its rows are stepped.
    QVariantList m_values;
    Position m_position = Position::AfterLastRow;
};
