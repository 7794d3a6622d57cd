/*
 * Holds the data module's connections to the system and software-information databases, writes the
 * system database's working copy back into its container when it has changed, and runs statements
 * for the rest of the program. OpenSystemDatabase records SQLite's change count for the
 * connection. SaveSystemDatabase records it again after each successful pack, and
 * packSystemDatabaseIfChanged compares the current count against it, so ExecSQL on the system
 * connection packs only after a real change. LinkTable attaches library files under numbered
 * "link" aliases and detaches older links whose table names clash. A counter of live WaitsHeldBack
 * objects keeps the wait window from appearing.
 */
#include "core/data/uDM.h"

#include "core/data/KeptAttachments.h"
#include "core/data/SafeFileWrite.h"
#include "core/data/SqliteConnection.h"
#include "core/data/VersionConversion.h"
#include "core/data/WaitsHeldBack.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlRecord>

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace {

// Names under which QSqlDatabase registers the two connections; acSys and acSoftInfo look them up
// without opening, so before the Open calls they return a closed connection.
const QString SysConnection = QStringLiteral("acSys");
const QString SoftInfoConnection = QStringLiteral("acSoftInfo");
// attachedAliases treats every attached schema whose alias starts with this as a link, so
// DeleteLinkTable detaches it too.
const QString LinkAliasPrefix = QStringLiteral("link");

// The LIKE pattern escapes "_", which is otherwise a wildcard, so that only SQLite's internal
// tables such as sqlite_sequence are left out. A failing query throws through runStatementOrThrow.
QStringList tablesOf(const QSqlDatabase &connection, const QString &alias)
{
    QSqlQuery query(connection);
    QStringList names;
    runStatementOrThrow(query, QStringLiteral("select name from %1.sqlite_master where type='table' "
                                              "and name not like 'sqlite\\_%' escape '\\'")
                                   .arg(alias));
    while (query.next())
        names.append(query.value(0).toString());
    return names;
}

QStringList attachedAliases(const QSqlDatabase &connection)
{
    QSqlQuery query(connection);
    QStringList aliases;
    QString error;
    if (runStatement(query, QStringLiteral("pragma database_list"), {}, &error)) {
        while (query.next()) {
            const QString alias = query.value(1).toString();
            if (alias.startsWith(LinkAliasPrefix))
                aliases.append(alias);
        }
    }
    return aliases;
}

} // namespace

TDM::TDM(DataPasswords passwords)
    : m_container(std::move(passwords))
{
    // Runs before any connection is opened by this module.
    setUpSqliteLibrary();
}

TDM::~TDM()
{
    CloseSystemDatabases();
}

std::unique_ptr<TDM> TDM::create(const QString &appPath, QString *error)
{
    DataPasswords passwords;
    // The settings file is looked up in appPath; when it cannot be read, null comes back with
    // load's reason in error.
    if (!DataPasswords::load(QDir(appPath).filePath(QStringLiteral("datakeys.ini")), &passwords, error))
        return nullptr;
    return std::make_unique<TDM>(std::move(passwords));
}

QSqlDatabase TDM::acSys() const
{
    return QSqlDatabase::database(SysConnection, false);
}

QSqlDatabase TDM::acSoftInfo() const
{
    return QSqlDatabase::database(SoftInfoConnection, false);
}

bool TDM::openConnection(const QString &name, const QString &path, QString *error)
{
    return openSqliteConnection(name, path, error).isOpen();
}

bool TDM::OpenSystemDatabase(const QString &workingCopy, QString *error)
{
    // The old query is dropped before the connection is reopened. When opening fails, m_qrTemp
    // stays null, so qrTemp() must not be used.
    m_qrTemp.reset();
    if (!openConnection(SysConnection, workingCopy, error))
        return false;
    m_qrTemp = std::make_unique<QSqlQuery>(acSys());
    // Sets the baseline, so a database that is only opened is not packed again.
    m_packedChangeCount = systemChangeCount();
    return true;
}

bool TDM::OpenSoftInfoDatabase(const QString &workingCopy, QString *error)
{
    m_qrSoftInfo.reset();
    if (!openConnection(SoftInfoConnection, workingCopy, error))
        return false;
    m_qrSoftInfo = std::make_unique<QSqlQuery>(acSoftInfo());
    return true;
}

void TDM::CloseSystemDatabases()
{
    m_qrTemp.reset();
    m_qrSoftInfo.reset();
    // The queries are released before the connections they run on are closed.
    closeSqliteConnection(SysConnection);
    closeSqliteConnection(SoftInfoConnection);
}

qint64 TDM::systemChangeCount() const
{
    sqlite3 *handle = nativeHandle(acSys());
    // sqlite3_total_changes64 counts rows changed since the connection opened; it is 0 without a
    // handle, so a closed connection never looks changed.
    return handle != nullptr ? sqlite3_total_changes64(handle) : 0;
}

bool TDM::SaveSystemDatabase(QString *error)
{
    // m_packedChangeCount stays unchanged here, so each later change check calls this again and
    // again gets true.
    if (!m_programFolderWritable)
        return true;
    // The count is taken before packing, so the recorded value matches the state that was written.
    const qint64 changes = systemChangeCount();
    if (!m_container.pack(SysDBFile, AppPath + QStringLiteral("Data/GL.xgl"), false, error)) {
        // The next start packs the working copy before it takes a fresh one.
        writeFileAtomically(UnsavedSystemMark(), AppPath.toUtf8());
        return false;
    }
    // Only a successful pack moves the baseline and removes a mark left by an earlier failure.
    m_packedChangeCount = changes;
    QFile::remove(UnsavedSystemMark());
    return true;
}

QString TDM::UnsavedSystemMark()
{
    return UserDataPath + QStringLiteral("temp_GL.unsaved");
}

bool TDM::packSystemDatabaseIfChanged(QString *error)
{
    // Inside a transaction the container would get the state before it; the caller packs
    // after committing.
    sqlite3 *handle = nativeHandle(acSys());
    // Autocommit 0 means a transaction is open. Example: 40 changes at the last pack and 43 now
    // packs; 40 and 40 returns true at once.
    if (handle == nullptr || sqlite3_get_autocommit(handle) == 0 || systemChangeCount() == m_packedChangeCount)
        return true;
    QString reason;
    if (SaveSystemDatabase(&reason))
        return true;
    *error = QStringLiteral("保存系统数据库失败，请检查。\n") + reason;
    return false;
}

void TDM::SaveSystemDatabaseIfChanged()
{
    QString error;
    if (!packSystemDatabaseIfChanged(&error))
        ShowMessage(error);
}

bool TDM::ExecSQL(const QSqlDatabase &connection, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(connection);
    QString error;
    // A failure is shown and reported as false. A failure in the packing that follows is only
    // shown, and the statement still counts as run.
    if (!runStatement(query, sql, values, &error)) {
        ShowMessage(error);
        return false;
    }
    // Statements on any other connection are never packed here.
    if (connection.connectionName() == SysConnection)
        SaveSystemDatabaseIfChanged();
    return true;
}

void TDM::OpenSql(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    // finish releases the query's previous result set so the same object can run the new
    // statement.
    query.finish();
    runStatementOrThrow(query, sql, values);
}

bool TDM::AttachDatabase(const QSqlDatabase &connection, const QString &path, const QString &alias,
                         QString *error)
{
    // A missing file is refused with its own message before SQLite sees the path.
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("文件［%1］不存在").arg(path);
        return false;
    }
    // A library kept attached for its next reader may have tables of the same names.
    KeptAttachments::releaseIdle(connection.connectionName());
    QSqlQuery query(connection);
    // The alias is the program's own name, never input; only the path is a value.
    return runStatement(query, QStringLiteral("attach database ? as %1").arg(alias), {path}, error);
}

bool TDM::DetachDatabase(const QSqlDatabase &connection, const QString &alias, QString *error)
{
    QSqlQuery query(connection);
    return runStatement(query, QStringLiteral("detach database %1").arg(alias), {}, error);
}

void TDM::LinkTable(const QSqlDatabase &destination, QString source)
{
    // The match is case-sensitive; a source of just "SC" becomes empty and nothing is attached.
    if (source.startsWith(QStringLiteral("SC")))
        source.remove(0, 2);
    if (source.isEmpty())
        return;
    // The counter only grows over the module's life, so each link gets a new alias: link1, link2,
    // and so on.
    const QString alias = LinkAliasPrefix + QString::number(++m_linkCounter);
    QString error;
    if (!AttachDatabase(destination, source, alias, &error))
        throw DatabaseError(error.toStdString());
    // SQLite resolves an unqualified table name in the earliest attached schema that has it. Any
    // older link sharing a name with the new library, compared case-insensitively, is therefore
    // detached. Example: link1 holds "DE" and link3 brings "de", so link1 is detached.
    const QStringList newTables = tablesOf(destination, alias);
    for (const QString &linked : attachedAliases(destination)) {
        if (linked == alias)
            continue;
        const QStringList oldTables = tablesOf(destination, linked);
        const bool replaced = std::any_of(oldTables.cbegin(), oldTables.cend(),
                                          [&](const QString &t) { return newTables.contains(t, Qt::CaseInsensitive); });
        if (replaced && !DetachDatabase(destination, linked, &error))
            throw DatabaseError(error.toStdString());
    }
}

void TDM::DeleteLinkTable(const QSqlDatabase &database)
{
    QString error;
    // Each failure is shown and the loop goes on; m_linkCounter is not reset, so later aliases
    // keep counting up.
    for (const QString &alias : attachedAliases(database)) {
        if (!DetachDatabase(database, alias, &error))
            ShowMessage(error);
    }
}

void TDM::ShowMessage(const QString &text, const QString &caption)
{
    // Without a notifier, messages go to the Qt warning log as "caption: text".
    if (m_notifier != nullptr)
        m_notifier->showMessage(text, caption);
    else
        qWarning("%s: %s", qUtf8Printable(caption), qUtf8Printable(text));
}

namespace {

// The number of live WaitsHeldBack objects; nested ones add up, and the wait window stays
// suppressed while any is alive.
int waitsHeldBack = 0;

} // namespace

WaitsHeldBack::WaitsHeldBack()
{
    ++waitsHeldBack;
}

WaitsHeldBack::~WaitsHeldBack()
{
    --waitsHeldBack;
}

bool WaitsHeldBack::held()
{
    return waitsHeldBack > 0;
}

void TDM::ShowWaite(const QString &message)
{
    // Only showing is suppressed; CloseWaite always forwards, so closing a window that is not
    // shown is passed on as well.
    if (m_notifier != nullptr && !WaitsHeldBack::held())
        m_notifier->showWait(message);
}

void TDM::CloseWaite()
{
    if (m_notifier != nullptr)
        m_notifier->closeWait();
}

void TDM::UpgradeItem(const QString &file)
{
    // Builds a converter over this module and turns a failed result into DatabaseError.
    const ConversionResult result = VersionConversion(*this).upgradeItem(file);
    if (!result.ok)
        throw DatabaseError(result.error.toStdString());
}

bool TDM::UpgradeManageDBA(bool showWait)
{
    if (showWait)
        ShowWaite(QStringLiteral("正在转换管理库，请稍等..."));
    const ConversionResult result = VersionConversion(*this).upgradeManageDBA();
    // The wait window is closed before any error message, so the message is not covered by it.
    if (showWait)
        CloseWaite();
    if (!result.ok)
        ShowMessage(QStringLiteral("转换时出错，请检查！"), QStringLiteral("提示信息"));
    return result.ok;
}
