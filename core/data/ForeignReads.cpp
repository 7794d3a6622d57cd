/*
 * Bounds reads of database files handed in from outside. StatementTimeLimit installs an SQLite
 * progress handler on the connection while it lives, and the handler interrupts the running
 * statement once the deadline passes. rowCountAtMost counts a table's rows only up to one past a
 * cap, so an oversized table costs no more than the cap to detect.
 */
#include "core/data/ForeignReads.h"

#include "core/data/SqlStatement.h"
#include "core/data/SqliteConnection.h"

#include <QFileInfo>
#include <QSqlQuery>

#include <sqlite3.h>

namespace {

// Virtual-machine steps between two looks at the clock: about a millisecond of work.
constexpr int StepsBetweenChecks = 10000;

} // namespace

// The deadline is fixed here, so the limit spans every statement run while the object lives, not
// each statement on its own.
StatementTimeLimit::StatementTimeLimit(const QSqlDatabase &connection, std::chrono::milliseconds limit)
    : m_connection(connection)
    , m_limit(limit)
    , m_deadline(std::chrono::steady_clock::now() + limit)
{
    if (sqlite3 *db = nativeHandle(m_connection))
        sqlite3_progress_handler(db, StepsBetweenChecks, &StatementTimeLimit::stopWhenDue, this);
}

StatementTimeLimit::~StatementTimeLimit()
{
    if (sqlite3 *db = nativeHandle(m_connection))
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
}

int StatementTimeLimit::stopWhenDue(void *self)
{
    auto *limit = static_cast<StatementTimeLimit *>(self);
    if (std::chrono::steady_clock::now() > limit->m_deadline)
        limit->m_expired = true;
    // m_expired is never cleared, so every later statement on the connection is stopped at its
    // first check.
    return limit->m_expired ? 1 : 0;
}

QString StatementTimeLimit::refusal(const QString &file) const
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_limit).count();
    return QStringLiteral("读取文件［%1］超过%2秒仍未完成，已停止：它不是本程序写出的数据文件。")
        .arg(QFileInfo(file).fileName())
        .arg(seconds);
}

qint64 rowCountAtMost(const QSqlDatabase &connection, const QString &table, qint64 maxRows, QString *refusal)
{
    QSqlQuery query(connection);
    // The table name is the program's own; the limit goes in as a value.
    if (!runStatement(query, QStringLiteral("select count(*) from (select 1 from %1 limit ?)").arg(table),
                      {maxRows + 1}, refusal)
        || !query.next())
        return -1;
    // The inner limit is maxRows + 1. With maxRows 1000, a table of 5000 rows counts 1001, which
    // is over the cap and refused.
    const qint64 rows = query.value(0).toLongLong();
    if (rows <= maxRows)
        return rows;
    *refusal = QStringLiteral("表%1的行数超过%2行的上限。").arg(table.section(QLatin1Char('.'), -1)).arg(maxRows);
    return -1;
}
