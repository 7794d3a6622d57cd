#pragma once

#include <QSqlDatabase>
#include <QString>

class TDM;

// A data file (a library, a template) extracted into a working copy and attached to a
// connection under an alias for as long as the object lives; afterwards the copy is detached
// and removed. Attaching and detaching must happen outside any transaction, so the object
// lives around the transaction that reads the alias, and every query on the alias must be
// finished before it ends.
class AttachedWorkingCopy
{
public:
    AttachedWorkingCopy(const TDM &dm, QSqlDatabase connection, const QString &file, QString alias);
    ~AttachedWorkingCopy();
    AttachedWorkingCopy(const AttachedWorkingCopy &) = delete;
    AttachedWorkingCopy &operator=(const AttachedWorkingCopy &) = delete;

    bool attached() const { return m_attached; }
    // Why the file is not attached: missing, unreadable or refused by the connection.
    const QString &error() const { return m_error; }
    const QString &alias() const { return m_alias; }

private:
    QSqlDatabase m_connection;
    QString m_alias;
    QString m_copy;
    QString m_error;
    bool m_attached = false;
};
