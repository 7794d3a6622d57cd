/*
 * Reads and writes the users table and the release entry of the system database through TDM. In
 * UserAccounts every password written goes through hashPassword first, every change runs through
 * write or the transaction wrapper, and each successful change asks TDM to pack the system
 * database, a packing failure landing in m_lastError. checkRelease compares glVer with the running
 * version and calls the supplied conversion only when VersionConversion asks for one.
 */
#include "core/accounts/UserAccounts.h"

#include "core/data/FirstValue.h"
#include "core/data/SqlTransaction.h"

#include "core/accounts/PasswordHash.h"
#include "core/data/VersionConversion.h"
#include "core/data/uDM.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

QString currentTimeText()
{
    return QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

qint64 countOf(TDM &dm, const QString &sql, const QVariantList &values)
{
    return firstValueOrThrow(dm.acSys(), sql, values).toLongLong();
}

} // namespace

UserAccounts::UserAccounts(TDM &dm)
    : m_dm(dm)
{
}

QList<UserRow> UserAccounts::users() const
{
    QSqlQuery query(m_dm.acSys());
    // MRYH<>0 turns whatever the column holds into the boolean read as isDefault.
    m_dm.OpenSql(query, u"select ID,YHM,CJRQ,MRYH<>0 from glYHGL order by ID"_s);
    QList<UserRow> rows;
    while (query.next())
        rows.append({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                     query.value(3).toBool()});
    return rows;
}

std::optional<UserRow> UserAccounts::defaultUser() const
{
    std::optional<UserRow> found;
    // No break: when several rows are marked, the last one in ID order wins.
    for (const UserRow &row : users()) {
        if (row.isDefault)
            found = row;
    }
    return found;
}

std::optional<UserRow> UserAccounts::findByName(const QString &name) const
{
    for (const UserRow &row : users()) {
        // The name is compared as given; stored names were trimmed on insert, so a name with
        // surrounding spaces matches nobody.
        if (row.name.compare(name, Qt::CaseInsensitive) == 0)
            return row;
    }
    return std::nullopt;
}

bool UserAccounts::verify(qint64 id, const QString &password)
{
    m_lastError.clear();
    const QVariant found = firstValueOrThrow(m_dm.acSys(), u"select MM from glYHGL where ID=?"_s, {id});
    if (!found.isValid())
        return false;
    const QString stored = found.toString();
    if (isPasswordHash(stored))
        return verifyPassword(stored, password);
    // A stored text that is not a hash is compared as plain text; on a match it is replaced by a
    // fresh hash, and a failed replacement only fills m_lastError while the result stays true.
    if (stored != password)
        return false;
    const QString hash = hashPassword(password);
    if (!hash.isEmpty())
        write(u"update glYHGL set MM=? where ID=?"_s, {hash, id});
    return true;
}

std::optional<qint64> UserAccounts::createFirstUser(const QString &name, const QString &password)
{
    // The insert selects its row only while the table is empty, so with any user present no row is
    // affected and insertUser returns nullopt with lastError empty.
    return insertUser(u"insert into glYHGL(YHM,MM,CJRQ,MRYH) select ?,?,?,? "
                      "where not exists (select 1 from glYHGL)"_s,
                      name, password, true);
}

bool UserAccounts::setDefaultUser(qint64 id)
{
    // Each row's mark becomes the result of comparing its ID with id: 1 for that user, 0 for every
    // other.
    return write(u"update glYHGL set MRYH=(ID=?)"_s, {id});
}

std::optional<qint64> UserAccounts::addUser(const QString &name, const QString &password, bool isDefault)
{
    return insertUser(u"insert into glYHGL(YHM,MM,CJRQ,MRYH) values(?,?,?,?)"_s, name, password, isDefault);
}

bool UserAccounts::changeUser(qint64 id, const QString &name, const QString &password, bool isDefault)
{
    m_lastError.clear();
    const QString trimmed = name.trimmed();
    const QString hash = hashPassword(password);
    if (trimmed.isEmpty() || hash.isEmpty())
        return false;
    return runInTransaction([&](QSqlQuery &query) {
        // numRowsAffected must be 1, so an unknown ID fails the transaction without a database
        // error.
        if (!runStatement(query, u"update glYHGL set YHM=?,MM=?,MRYH=? where ID=?"_s,
                          {trimmed, hash, isDefault ? 1 : 0, id}, &m_lastError)
            || query.numRowsAffected() != 1)
            return false;
        // Clearing the other marks in the same transaction makes the new mark and the cleared ones
        // commit or roll back together.
        return !isDefault
            || runStatement(query, u"update glYHGL set MRYH=0 where MRYH<>0 and ID<>?"_s, {id}, &m_lastError);
    });
}

bool UserAccounts::deleteUser(qint64 id)
{
    return write(u"delete from glYHGL where ID=?"_s, {id});
}

std::optional<qint64> UserAccounts::insertUser(const QString &sql, const QString &name, const QString &password,
                                               bool isDefault)
{
    m_lastError.clear();
    const QString trimmed = name.trimmed();
    const QString hash = hashPassword(password);
    if (trimmed.isEmpty() || hash.isEmpty())
        return std::nullopt;
    qint64 id = 0;
    const bool ok = runInTransaction([&](QSqlQuery &query) {
        if (!runStatement(query, sql, {trimmed, hash, currentTimeText(), isDefault ? 1 : 0}, &m_lastError)
            || query.numRowsAffected() != 1)
            return false;
        // The new ID is needed before the clearing statement can exclude the row just inserted.
        id = query.lastInsertId().toLongLong();
        return !isDefault
            || runStatement(query, u"update glYHGL set MRYH=0 where MRYH<>0 and ID<>?"_s, {id}, &m_lastError);
    });
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// One statement on its own; the change is packed at once.
bool UserAccounts::write(const QString &sql, const QVariantList &values)
{
    m_lastError.clear();
    QSqlQuery query(m_dm.acSys());
    if (!runStatement(query, sql, values, &m_lastError))
        return false;
    // Packing runs only after the statement succeeded; a packing failure leaves the result true
    // but fills m_lastError.
    m_dm.packSystemDatabaseIfChanged(&m_lastError);
    return true;
}

bool UserAccounts::runInTransaction(const std::function<bool(QSqlQuery &query)> &statements)
{
    const bool committed = ::runInTransaction(m_dm.acSys(), [&] {
        QSqlQuery query(m_dm.acSys());
        const bool ok = statements(query);
        query.finish();
        return ok;
    }, &m_lastError);
    if (committed)
        m_dm.packSystemDatabaseIfChanged(&m_lastError);
    return committed;
}

ReleaseCheckResult checkRelease(TDM &dm, const QString &version, const SystemConversion &convert)
{
    try {
        QSqlQuery query(dm.acSys());
        QString packing;
        // An empty glVer means no release was ever recorded: the running version is inserted
        // without any conversion.
        if (countOf(dm, u"select count(1) from glVer"_s, {}) == 0) {
            dm.OpenSql(query, u"insert into glVer(BBH) values(?)"_s, {version});
            dm.packSystemDatabaseIfChanged(&packing);
            return {ReleaseCheck::Recorded, packing};
        }
        if (countOf(dm, u"select count(1) from glVer where BBH=?"_s, {version}) != 0)
            return {ReleaseCheck::Current, {}};
        // A different release is recorded: only a conversion the software information asks for
        // this version runs, otherwise the older entry stays.
        if (!VersionConversion(dm).systemConversionAsked(version))
            return {ReleaseCheck::NoConversion, {}};
        QString error;
        if (!convert(&error))
            return {ReleaseCheck::Failed, error};
        // Reached only after convert succeeded; the update has no WHERE, so every glVer row takes
        // the new version.
        dm.OpenSql(query, u"update glVer set BBH=?"_s, {version});
        dm.packSystemDatabaseIfChanged(&packing);
        return {ReleaseCheck::Converted, packing};
    } catch (const DatabaseError &error) {
        return {ReleaseCheck::Failed, error.text()};
    }
}
