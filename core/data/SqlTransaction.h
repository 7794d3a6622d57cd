#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

// A unit of work on a connection that is rolled back unless committed. It is a savepoint, so
// it also works inside a transaction that is already open (the outermost one begins and ends
// the transaction). After committing on the system database, call
// DM->SaveSystemDatabaseIfChanged() so the change reaches its container.
class SqlTransaction
{
public:
    explicit SqlTransaction(QSqlDatabase database);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;

    // False when the savepoint could not be opened; lastError() says why.
    bool isActive() const { return m_active; }
    bool commit();
    void rollback();
    QString lastError() const { return m_lastError; }

private:
    bool run(const QString &statement);

    QSqlDatabase m_database;
    QString m_name;
    bool m_active = false;
    QString m_lastError;
};

// Runs work in one SqlTransaction on database and commits it when work returns true. Work that
// returns false (having written its reason to error, if it has one) or throws DatabaseError
// leaves nothing behind; false then, with the exception's or the transaction's reason in error.
bool runInTransaction(const QSqlDatabase &database, const std::function<bool()> &work, QString *error);

// Whether work would change any row of database: it runs in one SqlTransaction that is rolled
// back whatever it did, so that a check asks the very statements of a write. Nothing, with the
// reason in error, when work fails.
std::optional<bool> wouldChangeRows(const QSqlDatabase &database, const std::function<bool()> &work, QString *error);
