/*
 * Each SqlTransaction is a named SQLite savepoint on one connection. The constructor opens it,
 * commit() releases it, and rollback() or the destructor undoes it. runInTransaction wraps a
 * callback in one such savepoint and commits only when the callback returns true without throwing
 * DatabaseError. wouldChangeRows runs a callback inside a savepoint that is always undone and
 * compares the connection's total change count before and after. When no transaction is open yet,
 * it brackets the savepoint with its own begin/rollback.
 */
#include "core/data/SqlTransaction.h"

#include "core/data/SqlStatement.h"
#include "core/data/SqliteConnection.h"

#include <QSqlQuery>

#include <sqlite3.h>

#include <utility>

namespace {

// Numbers the savepoint names "unit_1", "unit_2", and so on, so that savepoints nested on one
// connection never share a name.
int nextSavepoint = 0;

// Work's result; false, with the reason in error, when it throws DatabaseError.
bool runWork(const std::function<bool()> &work, QString *error)
{
    try {
        return work();
    } catch (const DatabaseError &failure) {
        *error = failure.text();
        return false;
    }
}

} // namespace

SqlTransaction::SqlTransaction(QSqlDatabase database)
    : m_database(std::move(database))
    , m_name(QStringLiteral("unit_%1").arg(++nextSavepoint))
{
    // If the savepoint fails to open, m_active stays false, and commit(), rollback() and the
    // destructor then run nothing.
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
    // Cleared first, so a failed commit that undoes its own work is not undone a second time by
    // the destructor.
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
    // "rollback to" leaves the savepoint on SQLite's stack, so the following "release" is needed
    // to pop it.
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
    if (!runWork(work, error))
        return false;
    if (!transaction.commit()) {
        *error = transaction.lastError();
        return false;
    }
    return true;
}

std::optional<bool> wouldChangeRows(const QSqlDatabase &database, const std::function<bool()> &work, QString *error)
{
    sqlite3 *handle = nativeHandle(database);
    if (handle == nullptr) {
        *error = QStringLiteral("没有数据库连接。");
        return std::nullopt;
    }
    // Releasing an outermost savepoint commits even what was rolled back to, and that commit
    // moves the file's change counter; a transaction of its own ends in a true rollback.
    QSqlQuery query(database);
    const bool outermost = sqlite3_get_autocommit(handle) != 0;
    if (outermost && !runStatement(query, QStringLiteral("begin"), {}, error))
        return std::nullopt;
    std::optional<bool> changes;
    {
        SqlTransaction transaction(database);
        // Taken after the savepoint opens, so only the rows that work changes are counted.
        const sqlite3_int64 before = sqlite3_total_changes64(handle);
        if (!transaction.isActive())
            *error = transaction.lastError();
        else if (runWork(work, error))
            changes = sqlite3_total_changes64(handle) != before;
    }
    // The result is already decided here, so a failing rollback is not reported.
    QString ignored;
    if (outermost)
        runStatement(query, QStringLiteral("rollback"), {}, &ignored);
    return changes;
}
