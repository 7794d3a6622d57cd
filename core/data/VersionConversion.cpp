#include "core/data/VersionConversion.h"

#include "core/data/FirstValue.h"
#include "core/accounts/PasswordHash.h"
#include "core/data/AttachedDatabase.h"
#include "core/data/SafeFileWrite.h"
#include "core/data/SqlTransaction.h"
#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

const QString ConversionConnection = QStringLiteral("versionConversion");
const QString SourceAlias = QStringLiteral("source");
const QString SystemCodeConvert = QStringLiteral("0");
const int ProjectCodeRebuild = 1;

// A database file deleted, with its journals, when the conversion ends however it ends.
class RemovedAtEnd
{
public:
    explicit RemovedAtEnd(QString path)
        : m_path(std::move(path))
    {
    }
    ~RemovedAtEnd()
    {
        if (!m_path.isEmpty())
            removeDatabaseFile(m_path);
    }
    RemovedAtEnd(const RemovedAtEnd &) = delete;
    RemovedAtEnd &operator=(const RemovedAtEnd &) = delete;

private:
    QString m_path;
};

// The conversion's own connection on a working copy, closed when it goes out of scope; an
// open transaction is then rolled back.
class ConversionConnectionScope
{
public:
    explicit ConversionConnectionScope(const QString &path)
    {
        QString error;
        m_database = openSqliteConnection(ConversionConnection, path, &error);
        if (!m_database.isOpen())
            throw DatabaseError(error.toStdString());
    }
    ~ConversionConnectionScope()
    {
        m_database = QSqlDatabase();
        closeSqliteConnection(ConversionConnection);
    }
    ConversionConnectionScope(const ConversionConnectionScope &) = delete;
    ConversionConnectionScope &operator=(const ConversionConnectionScope &) = delete;

    const QSqlDatabase &database() const { return m_database; }

private:
    QSqlDatabase m_database;
};

[[noreturn]] void fail(const QString &text)
{
    throw DatabaseError(text.toStdString());
}

QSqlQuery run(const QSqlDatabase &database, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    runStatementOrThrow(query, sql, values);
    return query;
}

QStringList tablesOf(const QSqlDatabase &database, const QString &schema)
{
    QSqlQuery query = run(database, QStringLiteral("select name from %1.sqlite_master where type='table' "
                                                   "and name not like 'sqlite\\_%' escape '\\' order by rowid")
                                        .arg(schema));
    QStringList names;
    while (query.next())
        names.append(query.value(0).toString());
    return names;
}

struct Column {
    QString name;
    VersionConversion::ColumnKind kind;
};

std::vector<Column> columnsOf(const QSqlDatabase &database, const QString &schema, const QString &table)
{
    QSqlQuery query = run(database, QStringLiteral("select name,type,pk from pragma_table_info(?,?) order by cid"),
                          {table, schema});
    struct Declared {
        QString name;
        QString type;
        bool key;
    };
    std::vector<Declared> declared;
    while (query.next())
        declared.push_back({query.value(0).toString(), query.value(1).toString(), query.value(2).toInt() > 0});
    const auto keys = std::count_if(declared.cbegin(), declared.cend(), [](const Declared &d) { return d.key; });
    std::vector<Column> columns;
    for (const Declared &d : declared) {
        const bool rowidKey = d.key && keys == 1 && d.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        columns.push_back({d.name, VersionConversion::columnKind(d.type, rowidKey)});
    }
    return columns;
}

// The target's columns, in the target's order, that have a column of the same name and kind in
// the source, quoted and joined by commas.
QString matchingColumns(const QSqlDatabase &database, const QString &target, const QString &source,
                        const QString &table)
{
    const std::vector<Column> sourceColumns = columnsOf(database, source, table);
    QStringList names;
    for (const Column &column : columnsOf(database, target, table)) {
        for (const Column &old : sourceColumns) {
            if (old.kind == column.kind && old.name.compare(column.name, Qt::CaseInsensitive) == 0) {
                names.append(quotedIdentifier(column.name));
                break;
            }
        }
    }
    return names.join(QLatin1Char(','));
}

enum class TargetRows { Kept, Replaced };

void copyTable(const QSqlDatabase &database, const QString &target, const QString &source, const QString &table,
               TargetRows targetRows = TargetRows::Kept)
{
    const QString columns = matchingColumns(database, target, source, table);
    if (columns.isEmpty())
        return;
    if (targetRows == TargetRows::Replaced)
        run(database, QStringLiteral("delete from %1.%2").arg(target, quotedIdentifier(table)));
    run(database, QStringLiteral("insert into %1.%2(%3) select %3 from %4.%2")
                      .arg(target, quotedIdentifier(table), columns, source));
}

bool hasRows(const QSqlDatabase &database, const QString &schema, const QString &table)
{
    return firstValueOrThrow(database, QStringLiteral("select exists(select 1 from %1.%2)").arg(schema, quotedIdentifier(table)))
        .toBool();
}

// Tables of the system database that hold the user's own rows: the register, the users, the
// work folders and the working copies handed out.
bool holdsUsersRows(const QString &table)
{
    static const QStringList tables = {QStringLiteral("glXMGL"), QStringLiteral("glYHGL"), QStringLiteral("glGZML"),
                                       QStringLiteral("glOpenList")};
    return tables.contains(table, Qt::CaseInsensitive);
}

// "JBXX" first and "GCL" second: the header before the sheets that refer to it.
QStringList inRebuildOrder(QStringList tables)
{
    for (const QString &leading : {QStringLiteral("GCL"), QStringLiteral("JBXX")}) {
        const auto found = std::find_if(tables.begin(), tables.end(), [&](const QString &name) {
            return name.compare(leading, Qt::CaseInsensitive) == 0;
        });
        if (found != tables.end()) {
            const QString name = *found;
            tables.erase(found);
            tables.prepend(name);
        }
    }
    return tables;
}

// A release's codes: separated by commas or blanks.
QStringList splitCodes(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

void requireAttached(const AttachedDatabase &source)
{
    if (!source.attached())
        fail(source.error());
}

// Runs work in one transaction; a failure rolls it back and goes on as DatabaseError.
void inTransaction(const QSqlDatabase &database, const std::function<void()> &work)
{
    QString error;
    if (!runInTransaction(database, [&] { work(); return true; }, &error))
        fail(error);
}

// The system database's users keep only hashes of their passwords; older releases kept them
// in the clear, and a missing password is the empty one.
void hashClearPasswords(const QSqlDatabase &database)
{
    std::vector<std::pair<QVariant, QString>> clear;
    {
        QSqlQuery query = run(database, QStringLiteral("select rowid,MM from main.glYHGL"));
        while (query.next()) {
            const QString stored = query.value(1).toString();
            if (!isPasswordHash(stored))
                clear.emplace_back(query.value(0), stored);
        }
    }
    for (const auto &[row, password] : clear) {
        const QString hash = hashPassword(password);
        if (hash.isEmpty())
            fail(QStringLiteral("无法加密用户密码"));
        run(database, QStringLiteral("update main.glYHGL set MM=? where rowid=?"), {hash, row});
    }
}

} // namespace

VersionConversion::VersionConversion(TDM &dm)
    : m_dm(dm)
{
}

// SQLite keeps declared types as text. The kinds follow SQLite's own reading of a declared
// type, with dates apart: the rowid key (INTEGER PRIMARY KEY, with or without AUTOINCREMENT) is
// the counter; a yes/no column is stored as INTEGER 0/1 and so is of the integer kind.
VersionConversion::ColumnKind VersionConversion::columnKind(const QString &declaredType, bool rowidKey)
{
    if (rowidKey)
        return ColumnKind::Counter;
    const QString type = declaredType.toUpper();
    const auto has = [&](const char *part) { return type.contains(QLatin1String(part)); };
    if (has("DATE") || has("TIME"))
        return ColumnKind::Time;
    if (has("INT") || has("BOOL"))
        return ColumnKind::Integer;
    if (has("CHAR") || has("CLOB") || has("TEXT"))
        return ColumnKind::Text;
    if (has("BLOB"))
        return ColumnKind::Blob;
    if (has("REAL") || has("FLOA") || has("DOUB") || has("NUM") || has("DEC"))
        return ColumnKind::Double;
    return ColumnKind::Other;
}

bool VersionConversion::systemConversionAsked(const QString &version)
{
    QSqlQuery &query = m_dm.qrSoftInfo();
    m_dm.OpenSql(query, QStringLiteral("select GXNR from Ver where BBH=? order by ID"), {version});
    const bool asked = query.next() && splitCodes(query.value(0).toString()).contains(SystemCodeConvert);
    query.finish();
    return asked;
}

ReleasePlan VersionConversion::releasePlan(const QString &fileVersion)
{
    QSqlQuery &query = m_dm.qrSoftInfo();
    m_dm.OpenSql(query, QStringLiteral("select ID,BBH from Ver order by ID"));
    // An unlisted file version counts from the first release; an unlisted running version
    // converts nothing.
    QVariant from;
    QVariant to;
    QVariant first;
    while (query.next()) {
        if (!first.isValid())
            first = query.value(0);
        if (!from.isValid() && query.value(1).toString() == fileVersion)
            from = query.value(0);
        if (!to.isValid() && query.value(1).toString() == AppVersion)
            to = query.value(0);
    }
    query.finish();
    if (!from.isValid())
        from = first;
    if (!to.isValid() || from.toLongLong() >= to.toLongLong())
        return {};
    ReleasePlan plan;
    m_dm.OpenSql(query, QStringLiteral("select GXNR from Ver where ID between ? and ? and GXNR<>'' order by ID"),
                 {from, to});
    while (query.next()) {
        for (const QString &code : splitCodes(query.value(0).toString())) {
            if (!plan.codes.contains(code))
                plan.codes.append(code);
        }
    }
    query.finish();
    for (const QString &code : std::as_const(plan.codes)) {
        bool number = false;
        const int value = code.toInt(&number);
        if (!number)
            fail(QStringLiteral("版本转换代码［%1］无效").arg(code));
        plan.rebuild = plan.rebuild || value == ProjectCodeRebuild;
    }
    return plan;
}

ConversionResult VersionConversion::upgradeItem(const QString &file)
{
    const QString path = TDM::XDToZD(file);
    try {
        if (!QFileInfo(path).isFile())
            fail(QStringLiteral("文件［%1］不存在").arg(path));
        const QString oldCopy = m_dm.DecDataFile(path);
        const RemovedAtEnd oldRemoved(oldCopy);
        if (oldCopy.isEmpty())
            fail(QStringLiteral("无法读取工程文件［%1］").arg(path));
        if (releasePlan(headerVersion(oldCopy)).rebuild)
            rebuildItem(path, oldCopy);
        return {};
    } catch (const DatabaseError &error) {
        return {false, error.text()};
    }
}

QString VersionConversion::headerVersion(const QString &database)
{
    const ConversionConnectionScope connection(database);
    return firstValueOrThrow(connection.database(), QStringLiteral("select WJBB2 from JBXX where XM<>0")).toString();
}

void VersionConversion::rebuildItem(const QString &file, const QString &oldCopy)
{
    const QString rebuilt = m_dm.DecDataFile(AppPath + QStringLiteral("BZ/XM.bxm"));
    const RemovedAtEnd rebuiltRemoved(rebuilt);
    if (rebuilt.isEmpty())
        fail(QStringLiteral("无法读取工程模板［%1］").arg(AppPath + QStringLiteral("BZ/XM.bxm")));
    {
        const ConversionConnectionScope connection(rebuilt);
        const QSqlDatabase &database = connection.database();
        const AttachedDatabase source(database, oldCopy, SourceAlias);
        requireAttached(source);
        const QStringList oldTables = tablesOf(database, SourceAlias);
        inTransaction(database, [&] {
            for (const QString &table : inRebuildOrder(tablesOf(database, QStringLiteral("main")))) {
                if (oldTables.contains(table, Qt::CaseInsensitive))
                    copyTable(database, QStringLiteral("main"), SourceAlias, table);
            }
            run(database, QStringLiteral("update main.JBXX set WJBB2=?"), {AppVersion});
        });
    }
    replaceProjectFile(rebuilt, file);
}

// The register rows of the file's project take the new version in the same step as the file:
// both change, or neither.
void VersionConversion::replaceProjectFile(const QString &rebuilt, const QString &file)
{
    QSqlDatabase system = m_dm.acSys();
    if (!system.isOpen())
        fail(QStringLiteral("系统数据库未打开"));
    inTransaction(system, [&] {
        run(system, QStringLiteral("update glXMGL set WJBB2=? where FLID in (select ZLID from glXMGL where XMLJ=?)"),
            {AppVersion, TDM::GetSaveItemPath(file)});
        QString error;
        if (!m_dm.EncDataFile(rebuilt, file, true, &error))
            fail(error);
    });
    m_dm.SaveSystemDatabaseIfChanged();
}

ConversionResult VersionConversion::upgradeManageDBA()
{
    const QString templateFile = AppPath + QStringLiteral("BZ/GL.bgl");
    try {
        if (!m_dm.acSys().isOpen())
            fail(QStringLiteral("系统数据库未打开"));
        const QString copy = m_dm.DecDataFile(templateFile);
        const RemovedAtEnd copyRemoved(copy);
        if (copy.isEmpty())
            fail(QStringLiteral("无法读取管理库模板［%1］").arg(templateFile));
        fillFromCurrentSystem(copy);
        replaceSystemDatabase(copy);
        QString error;
        if (!m_dm.SaveSystemDatabase(&error))
            fail(QStringLiteral("管理库已转换，但保存失败：") + error);
        return {};
    } catch (const DatabaseError &error) {
        return {false, error.text()};
    }
}

// Tables that the template fills keep the template's rows; the report catalogue always does.
// The user's own rows take the place of whatever the template seeds in their tables (a default
// work folder, say); only a table the user left empty keeps the template's rows.
void VersionConversion::fillFromCurrentSystem(const QString &copy)
{
    const ConversionConnectionScope connection(copy);
    const QSqlDatabase &database = connection.database();
    const AttachedDatabase source(database, SysDBFile, SourceAlias);
    requireAttached(source);
    const QStringList currentTables = tablesOf(database, SourceAlias);
    QStringList tables = tablesOf(database, QStringLiteral("main"));
    tables.removeIf([](const QString &name) { return name.compare(QLatin1String("glBGBH"), Qt::CaseInsensitive) == 0; });
    inTransaction(database, [&] {
        for (const QString &table : std::as_const(tables)) {
            if (!currentTables.contains(table, Qt::CaseInsensitive))
                continue;
            if (holdsUsersRows(table)) {
                if (hasRows(database, SourceAlias, table))
                    copyTable(database, QStringLiteral("main"), SourceAlias, table, TargetRows::Replaced);
            } else if (!hasRows(database, QStringLiteral("main"), table)) {
                copyTable(database, QStringLiteral("main"), SourceAlias, table);
            }
        }
        if (tables.contains(QStringLiteral("glYHGL"), Qt::CaseInsensitive))
            hashClearPasswords(database);
    });
}

// The converted copy is written into the open system connection with SQLite's backup, which is
// one write transaction: on failure the working copy is rolled back, and the connection (with
// the queries on it) stays open throughout.
void VersionConversion::replaceSystemDatabase(const QString &copy)
{
    m_dm.qrTemp().finish();
    sqlite3 *target = nativeHandle(m_dm.acSys());
    sqlite3 *source = nullptr;
    if (target == nullptr
        || sqlite3_open_v2(QFile::encodeName(copy).constData(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(source);
        fail(QStringLiteral("无法打开文件［%1］").arg(copy));
    }
    sqlite3_backup *backup = sqlite3_backup_init(target, "main", source, "main");
    const int stepped = backup != nullptr ? sqlite3_backup_step(backup, -1) : sqlite3_errcode(target);
    const int finished = backup != nullptr ? sqlite3_backup_finish(backup) : SQLITE_OK;
    const QString reason = QString::fromUtf8(sqlite3_errmsg(target));
    sqlite3_close(source);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK)
        fail(QStringLiteral("替换管理库失败：") + reason);
}
