/*
 * Reuses one forward-only query for every statement of a sheet operation, each run through
 * runStatementOrThrow so that any failure throws. value and rows call finish() after reading,
 * which releases the statement before the next one. The runInTransaction overload runs the work
 * inside the general transaction helper with a lambda that returns true, so only a throw or a
 * failed commit makes it false.
 */
#include "core/data/SheetStatements.h"

#include "core/data/SqlTransaction.h"
#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"

#include <QSqlRecord>

SheetStatements::SheetStatements(const QSqlDatabase &database)
    : m_query(database)
{
    // Forward-only: rows are read once in order and are not cached for scrolling back.
    m_query.setForwardOnly(true);
}

void SheetStatements::exec(const QString &sql, const QVariantList &values)
{
    runStatementOrThrow(m_query, sql, values);
}

QVariant SheetStatements::value(const QString &sql, const QVariantList &values)
{
    exec(sql, values);
    const QVariant result = m_query.next() ? m_query.value(0) : QVariant();
    m_query.finish();
    return result;
}

std::vector<QVariantList> SheetStatements::rows(const QString &sql, const QVariantList &values)
{
    exec(sql, values);
    std::vector<QVariantList> result;
    const int columns = m_query.record().count();
    while (m_query.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row.append(m_query.value(i));
        result.push_back(std::move(row));
    }
    m_query.finish();
    return result;
}

bool runInTransaction(const QSqlDatabase &database, const std::function<void(SheetStatements &)> &work,
                      QString *error)
{
    return runInTransaction(database, [&] {
        SheetStatements statements(database);
        work(statements);
        return true;
    }, error);
}

bool storedFlag(const QVariant &value)
{
    if (value.isNull())
        return false;
    const QString text = value.toString().trimmed();
    // Text is trimmed and compared without case: " False " and "0" read as false, while "1" or
    // "yes" read as true.
    return !text.isEmpty() && text != QLatin1String("0") && text.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}
