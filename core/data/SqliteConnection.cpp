/*
 * Opens and closes QtSql SQLite connections by name, refuses paths that are not existing files,
 * and prepares each new handle with prepareJetConnection. Closing a connection first drops the
 * attachments and statements kept for that name.
 */
#include "core/data/SqliteConnection.h"

#include "core/data/DatabaseFailure.h"
#include "core/data/JetFunctions.h"
#include "core/data/KeptAttachments.h"
#include "core/data/KeptStatements.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

#include <sqlite3.h>

sqlite3 *nativeHandle(const QSqlDatabase &database)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    // The driver stores the raw handle in a QVariant of type "sqlite3*". data() points at that
    // stored pointer, so it is dereferenced once.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

void setUpSqliteLibrary()
{
    // sqlite3_config only takes effect before the library initialises; a later call returns an
    // error that is ignored here.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

QSqlDatabase openSqliteConnection(const QString &connectionName, const QString &path, QString *error)
{
    // Clears any earlier connection of the same name, together with what is kept for it, before
    // the name is reused.
    closeSqliteConnection(connectionName);
    // The driver would otherwise create an empty database in place of a missing file; ":memory:"
    // asks for a private scratch database.
    if (path != u":memory:" && !QFileInfo(path).isFile()) {
        *error = QStringLiteral("文件［%1］不存在").arg(path);
        return {};
    }
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    database.setDatabaseName(path);
    if (!database.open()) {
        *error = databaseOpenFailureText(database.lastError());
        return {};
    }
    sqlite3 *handle = nativeHandle(database);
    // A handle that is missing or fails Jet setup closes the connection, and an invalid database
    // is returned.
    if (handle == nullptr || !prepareJetConnection(handle, error)) {
        database.close();
        return {};
    }
    return database;
}

void closeSqliteConnection(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    KeptAttachments::forget(connectionName);
    KeptQuery::forget(connectionName);
    {
        QSqlDatabase database = QSqlDatabase::database(connectionName, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}
