#pragma once

#include <QSqlDatabase>
#include <QString>

#include <chrono>

// Bounds on reading a database that a user handed the program (a template, custom quotas, a
// library, a project): such a file may have been made to keep a statement busy for ever or to
// copy rows until the disk is full.

// Stops every statement of a connection that runs past a time limit while the object lives.
class StatementTimeLimit
{
public:
    StatementTimeLimit(const QSqlDatabase &connection, std::chrono::milliseconds limit);
    ~StatementTimeLimit();
    StatementTimeLimit(const StatementTimeLimit &) = delete;
    StatementTimeLimit &operator=(const StatementTimeLimit &) = delete;

    bool expired() const { return m_expired; }
    // What to tell the user about file once a statement was stopped.
    QString refusal(const QString &file) const;

private:
    static int stopWhenDue(void *self);

    QSqlDatabase m_connection;
    std::chrono::milliseconds m_limit;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_expired = false;
};

// The rows of table (qualified with its alias) when they are at most maxRows, counting no further
// than one past it; otherwise -1 with what was refused.
qint64 rowCountAtMost(const QSqlDatabase &connection, const QString &table, qint64 maxRows, QString *refusal);
