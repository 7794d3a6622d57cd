#pragma once

#include <QSqlDatabase>
#include <QString>

// A database file attached to a connection under an alias for as long as the object lives,
// through TDM::AttachDatabase and TDM::DetachDatabase. Attaching and detaching must happen
// outside any transaction, so the object lives around the transaction that reads the alias,
// and every query on the alias must be finished before it ends.
class AttachedDatabase
{
public:
    AttachedDatabase(QSqlDatabase connection, const QString &path, QString alias);
    ~AttachedDatabase();
    AttachedDatabase(const AttachedDatabase &) = delete;
    AttachedDatabase &operator=(const AttachedDatabase &) = delete;

    bool attached() const { return m_attached; }
    // Why the file is not attached: missing or refused by the connection.
    const QString &error() const { return m_error; }
    const QString &alias() const { return m_alias; }

private:
    QSqlDatabase m_connection;
    QString m_alias;
    QString m_error;
    bool m_attached = false;
};
