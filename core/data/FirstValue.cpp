/*
 * Both functions run the statement and step once, giving the first column of the first row, or an
 * invalid QVariant when no row comes back.
 */
#include "core/data/FirstValue.h"

#include "core/data/SqlStatement.h"

#include <QSqlQuery>

std::optional<QVariant> firstValue(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                                   QString *error)
{
    QSqlQuery query(db);
    // A failed run gives nullopt, which a caller can tell apart from the invalid QVariant of a run
    // that read no row.
    if (!runStatement(query, sql, values, error))
        return std::nullopt;
    return query.next() ? query.value(0) : QVariant();
}

QVariant firstValueOrThrow(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    runStatementOrThrow(query, sql, values);
    return query.next() ? query.value(0) : QVariant();
}
