/*
 * Keeps one quota book open through a working copy. open gets the copy from m_dm.DecDataFile and
 * opens the named connection on it, and close shuts the connection and packs the copy back into
 * the book file on a job. m_copy doubles as the open flag, so it is set only after both open steps
 * succeed and cleared only after packing succeeds.
 */
#include "libraries/quotabook/QuotaBookFile.h"

#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"
#include "core/jobs/WorkingCopyPacking.h"

#include <QFile>

using namespace Qt::StringLiterals;

QuotaBookFile::QuotaBookFile(const TDM &dm, QString connectionName)
    : m_dm(dm)
    , m_connectionName(std::move(connectionName))
{
}

QuotaBookFile::~QuotaBookFile()
{
    // A book still open here was not saved; its working copy stays for the user to recover.
    if (isOpen())
        closeSqliteConnection(m_connectionName);
}

bool QuotaBookFile::open(const QString &bookFile, QString *error)
{
    const QString file = TDM::XDToZD(bookFile);
    const QString copy = m_dm.DecDataFile(file);
    if (copy.isEmpty()) {
        *error = u"无法读取定额库文件 "_s + file;
        return false;
    }
    // A failed open can still leave the named connection registered, so it is closed and the
    // extracted copy deleted; m_copy stays empty and isOpen stays false.
    if (!openSqliteConnection(m_connectionName, copy, error).isOpen()) {
        closeSqliteConnection(m_connectionName);
        QFile::remove(copy);
        return false;
    }
    m_bookFile = file;
    m_copy = copy;
    return true;
}

bool QuotaBookFile::close(QString *error)
{
    if (!isOpen())
        return true;
    closeSqliteConnection(m_connectionName);
    // On a failed pack the connection is opened again on the same copy, so the book stays open and
    // usable; only the pack error is reported, and the reopen error is dropped.
    if (!packWorkingCopyOnJob(m_dm, m_copy, m_bookFile, error)) {
        QString reopenError;
        openSqliteConnection(m_connectionName, m_copy, &reopenError);
        return false;
    }
    m_copy.clear();
    m_bookFile.clear();
    return true;
}

QSqlDatabase QuotaBookFile::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}
