#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <optional>

// A statement run on a connection, prepared once for its text and kept prepared while the
// connection is open: a calculation runs the same statements on every page leave, and parsing
// them again each time cost as much as running them. A schema change (a library detached, a
// table created) makes SQLite prepare a kept statement again by itself, so a kept one never
// runs against an old schema. Lent to one reader at a time: the rows are read through it, and
// it goes back, reset, when it is destroyed. Only statements that read or write rows are kept;
// any other (a table created, a pragma that sets) is prepared for its one run.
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

    bool next() { return m_query->next(); }
    QVariant value(int column) const { return m_query->value(column); }
    bool isNull(int column) const { return m_query->isNull(column); }
    int numRowsAffected() const { return m_query->numRowsAffected(); }
    QSqlQuery &query() { return *m_query; }

    // The same for code that reports a failure rather than unwinding: nullopt, with the
    // database's message in error (when given).
    static std::optional<KeptQuery> tryRun(const QSqlDatabase &connection, const QString &sql,
                                           const QVariantList &values, QString *error);

    // Lets go of every statement kept for the connection, before it closes.
    static void forget(const QString &connectionName);

private:
    QString m_connectionName;
    QString m_sql;
    std::unique_ptr<QSqlQuery> m_query;
    quint64 m_generation = 0; // of the connection's kept set it goes back to; 0: not kept
};
