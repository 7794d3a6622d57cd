#include "core/store/StoreFiles.h"

#include "core/data/ProjectTables.h"
#include "core/data/SafeFileWrite.h"
#include "core/data/SqlStatement.h"
#include "core/data/SqlTransaction.h"
#include "core/data/SqliteConnection.h"
#include "core/data/WorkingCopySession.h"
#include "core/data/uDM.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <atomic>

namespace {

std::atomic<int> connectionCounter{0};

// Runs work on a connection of its own to database, closed again before it returns.
bool withConnection(const QString &database, const std::function<bool(const QSqlDatabase &)> &work, QString *error)
{
    const QString name = QStringLiteral("store-%1").arg(++connectionCounter);
    bool done = false;
    {
        const QSqlDatabase connection = openSqliteConnection(name, database, error);
        done = connection.isOpen() && work(connection);
    }
    closeSqliteConnection(name);
    return done;
}

QString extract(const TDM &dm, const QString &file, QString *error)
{
    QString refusal;
    const QString copy = dm.DecDataFile(file, &refusal);
    if (copy.isEmpty())
        *error = QStringLiteral("工程文件［%1］无法读取：%2").arg(file, refusal);
    return copy;
}

} // namespace

namespace StoreFiles {

bool readProjectRows(const TDM &dm, const QString &file, RegisterRows::ItemFile *item, QString *error)
{
    const QString copy = extract(dm, file, error);
    if (copy.isEmpty())
        return false;
    const bool read = withConnection(copy, [&](const QSqlDatabase &connection) {
        return RegisterRows::readItemFile(connection, QString(), item);
    }, error);
    removeDatabaseFile(copy);
    if (!read && error->isEmpty())
        *error = QStringLiteral("工程文件［%1］中没有工程").arg(file);
    return read;
}

bool openEdited(WorkingCopySession &session, const QString &file, const Edit &edit, QString *error)
{
    if (!session.open(file, error))
        return false;
    bool edited = false;
    {
        const QSqlDatabase database = session.database();
        edited = runInTransaction(database, [&] { return edit(database, error); }, error);
    }
    if (edited)
        return true;
    session.discard();
    return false;
}

QString editedWorkingCopy(const TDM &dm, const QString &file, const Edit &edit, QString *error)
{
    WorkingCopySession session(dm);
    if (!openEdited(session, file, edit, error))
        return {};
    const QString copy = session.workingCopy();
    session.release();
    return copy;
}

bool removeSubProjects(const QSqlDatabase &database, const QList<int> &jbxxIds, double *total, QString *error)
{
    QVariantList ids;
    for (int id : jbxxIds)
        ids.append(id);
    const QString list = placeholderList(ids.size());
    QSqlQuery query(database);
    if (!runStatement(query, QStringLiteral("delete from JBXX where XM=0 and ID in (%1)").arg(list), ids, error))
        return false;
    for (const QString &table : SubProjectTables) {
        if (!runStatement(query, QStringLiteral("delete from %1 where GCID in (%2)").arg(table, list), ids, error))
            return false;
    }
    if (!runStatement(query, QStringLiteral("select coalesce(sum(GCZJ),0) from JBXX where XM=0"), {}, error)
        || !query.next())
        return false;
    *total = query.value(0).toDouble();
    query.finish();
    return runStatement(query, QStringLiteral("update JBXX set GCZJ=? where XM<>0"), {*total}, error);
}

bool copyFile(const QString &from, const QString &to, QString *error)
{
    if (QFile::copy(from, to) && syncFile(to))
        return true;
    *error = QStringLiteral("无法把［%1］复制到［%2］").arg(from, to);
    return false;
}

} // namespace StoreFiles
