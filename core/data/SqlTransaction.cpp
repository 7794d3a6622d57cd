#include "core/data/SqlTransaction.h"

#include "core/data/SqlStatement.h"

#include <QSqlQuery>

#include <utility>

namespace {

int nextSavepoint = 0;

} // namespace

SqlTransaction::SqlTransaction(QSqlDatabase database)
    : m_database(std::move(database))
    , m_name(QStringLiteral("unit_%1").arg(++nextSavepoint))
{
    m_active = run(QStringLiteral("savepoint ") + m_name);
}

SqlTransaction::~SqlTransaction()
{
    rollback();
}

bool SqlTransaction::commit()
{
    if (!m_active)
        return false;
    m_active = false;
    if (run(QStringLiteral("release ") + m_name))
        return true;
    run(QStringLiteral("rollback to ") + m_name);
    run(QStringLiteral("release ") + m_name);
    return false;
}

void SqlTransaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    run(QStringLiteral("rollback to ") + m_name);
    run(QStringLiteral("release ") + m_name);
}

bool SqlTransaction::run(const QString &statement)
{
    QSqlQuery query(m_database);
    return runStatement(query, statement, {}, &m_lastError);
}

bool runInTransaction(const QSqlDatabase &database, const std::function<bool()> &work, QString *error)
{
    SqlTransaction transaction(database);
    if (!transaction.isActive()) {
        *error = transaction.lastError();
        return false;
    }
    try {
        if (!work())
            return false;
    } catch (const DatabaseError &failure) {
        *error = failure.text();
        return false;
    }
    if (!transaction.commit()) {
        *error = transaction.lastError();
        return false;
    }
    return true;
}
