/*
 * Wraps one project's working-copy database, opened under its own connection, and reads or changes
 * its JBXX rows together with the attached system database that holds the register read as
 * sys.glXMGL. The row with XM<>0 is the project itself. Rows with XM=0 are its sub-projects,
 * ordered by PX. Each sub-project's data lives in the SubProjectTables and in GCCS, keyed by GCID.
 * Every change that spans several statements runs inside runInTransaction, so a failed step leaves
 * the copy as it was. open must succeed before any query; close only releases the copy and keeps
 * the file.
 */
#include "workbench/project/ProjectDocument.h"

#include "workbench/engine/QuantityPageLeave.h"

#include "core/data/FirstValue.h"
#include "core/data/ProjectTables.h"
#include "core/data/SqlTransaction.h"
#include "core/data/uDM.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace {

// Makes each document's connection name unique: the first document gets acPub-1, the second
// acPub-2. The counter is atomic, so documents built at the same time never share a name.
std::atomic<int> connectionCounter{0};

// The register columns whose earlier values are offered as suggestions.
const QStringList SuggestionColumns = {
    QStringLiteral("JSDW"), QStringLiteral("SGDW"), QStringLiteral("BZDW"), QStringLiteral("SJDW"),
    QStringLiteral("SJFZ"), QStringLiteral("SJZH"), QStringLiteral("SHR"),  QStringLiteral("SHZH"),
    QStringLiteral("BZR"),  QStringLiteral("BZZH")};

// The timestamp written to BZRQ when a sub-project is created or copied, in a fixed text form such
// as 2000-01-31 08:05:09.
QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

QString SubProjectRow::caption() const
{
    // A stored name or kind that is not in its list is shown as the list's first item, so the
    // caption always pairs two known values.
    const QString shownName = FXMCItems.contains(name) ? name : FXMCItems.first();
    const QString shownKind = GCLXItems.contains(kind) ? kind : GCLXItems.first();
    return shownName + QLatin1Char('-') + shownKind;
}

ProjectDocument::ProjectDocument(const TDM &dm)
    : m_copy(dm, QStringLiteral("acPub-%1").arg(++connectionCounter))
{
}

ProjectDocument::~ProjectDocument()
{
    close();
}

bool ProjectDocument::open(const QString &workingCopy, const QString &systemDatabase, QString *error,
                           const PackedContent &extracted)
{
    // Releases any copy already held, so calling open again replaces the previous project instead
    // of leaking it.
    close();
    if (!m_copy.adopt({}, workingCopy, error, extracted))
        return false;
    // Attached once, outside any transaction, for the statements that read the register.
    if (!TDM::AttachDatabase(connection(), systemDatabase, SystemAlias, error)
        || !QuantityPageLeave::openRecord(connection(), error)) {
        // If the attach or the record step fails, the copy is released, so the document is left
        // not open rather than half set up.
        close();
        return false;
    }
    return true;
}

// The working copy stays: the project window decides, with the open-projects list, whether it
// is kept for later or removed.
void ProjectDocument::close()
{
    m_copy.release();
}

bool ProjectDocument::isOpen() const
{
    return m_copy.isOpen();
}

QSqlDatabase ProjectDocument::connection() const
{
    return m_copy.database();
}

bool ProjectDocument::createNewProject(const QString &projectName, QString *error)
{
    // The project row (XM=1, PX=0) and the first sub-project are inserted in one transaction, so
    // either both exist or neither does.
    return runInTransaction(connection(), [&] {
        QSqlQuery query(connection());
        return runStatement(query, QStringLiteral("insert into JBXX(GCMC,YSLX,XM,PX) values(?,'预算',1,0)"),
                            {projectName}, error)
               && insertFirstSubProject(error);
    }, error);
}

bool ProjectDocument::insertFirstSubProject(QString *error)
{
    // nullopt means the query failed. A null value means the register has no row with ZLID<>FLID,
    // which selects the default insert below.
    const std::optional<QVariant> lastRegistered =
        firstValue(connection(), QStringLiteral("select max(ID) from sys.glXMGL where ZLID<>FLID"), {}, error);
    if (!lastRegistered)
        return false;
    QSqlQuery query(connection());
    if (!lastRegistered->isNull()) {
        // Copies the header of the last registered row. It replaces the name and number, and sets
        // BZR to the current user and BZRQ to now, as PX 1.
        return runStatement(query,
                   QStringLiteral("insert into JBXX(GCPC,GCMC,GCBH,YSLX,GCXZ,GCLX,JSDW,SGDW,BZDW,SJDW,SJFZ,SJZH,"
                                  "SHR,SHZH,BZR,BZZH,BZRQ,SBCLK,PX,WJBB1) "
                                  "select GCPC,'技改工程','',YSLX,GCXZ,GCLX,JSDW,SGDW,BZDW,SJDW,SJFZ,SJZH,"
                                  "SHR,SHZH,?,BZZH,?,SBCLK,1,? from sys.glXMGL where ID=?"),
                   {CurUserName, now(), AppVersion, *lastRegistered}, error);
    }
    // With nothing registered, the sub-project starts from fixed defaults and the default
    // equipment library.
    return runStatement(query,
               QStringLiteral("insert into JBXX(GCMC,YSLX,GCLX,BZR,BZRQ,SBCLK,PX,WJBB1) "
                              "values('技改工程','预算','架空线路',?,?,?,1,?)"),
               {CurUserName, now(), DefEquipLib, AppVersion}, error);
}

QString ProjectDocument::projectName() const
{
    QSqlQuery query(connection());
    QString error;
    // Takes the first project row by ID. Errors are swallowed, so a failure and a missing row both
    // return an empty name.
    if (runStatement(query, QStringLiteral("select GCMC from JBXX where XM<>0 order by ID"), {}, &error) && query.next())
        return query.value(0).toString();
    return {};
}

QList<SubProjectRow> ProjectDocument::subProjects(QString *error) const
{
    QSqlQuery query(connection());
    QList<SubProjectRow> rows;
    // On failure the list comes back empty. deleteSubProject and moveSubProject then report the id
    // as missing.
    if (!runStatement(query, QStringLiteral("select ID,GCMC,GCLX,PX from JBXX where XM=0 order by PX,ID"), {}, error))
        return rows;
    while (query.next())
        rows.append({query.value(0).toInt(), query.value(1).toString(), query.value(2).toString(),
                     query.value(3).toInt()});
    return rows;
}

std::optional<int> ProjectDocument::addSubProject(int sourceId, QString *error)
{
    int id = 0;
    const bool done = runInTransaction(connection(), [&] {
        QSqlQuery query(connection());
        // The next position is the highest PX plus one, or 1 when there are no sub-projects yet.
        if (!runStatement(query, QStringLiteral("select coalesce(max(PX),0)+1 from JBXX where XM=0"), {}, error)
            || !query.next())
            return false;
        const int px = query.value(0).toInt();
        // Frees the pending result so the same query object can run the insert.
        query.finish();
        if (!runStatement(query,
                 QStringLiteral("insert into JBXX(GCPC,GCMC,GCBH,YSLX,GCXZ,GCLX,JSDW,SGDW,BZDW,SJDW,SJFZ,SJZH,SHR,"
                                "SHZH,BZR,BZZH,BZRQ,SBCLK,PX,WJBB1) "
                                "select GCPC,'','',YSLX,GCXZ,GCLX,JSDW,SGDW,BZDW,SJDW,SJFZ,SJZH,SHR,SHZH,BZR,BZZH,"
                                "?,SBCLK,?,? from JBXX where ID=? and XM=0"),
                 {now(), px, AppVersion, sourceId}, error))
            return false;
        // The insert-select copies nothing when the source id is missing or is not a sub-project
        // row, and that case is reported here as an error.
        if (query.numRowsAffected() != 1) {
            *error = QStringLiteral("工程［%1］不存在").arg(sourceId);
            return false;
        }
        // The new row's id becomes the GCID that receives the source's GCCS parameters.
        id = query.lastInsertId().toInt();
        return runStatement(
            query, QStringLiteral("insert into GCCS(GCID,csName,csValue) select ?,csName,csValue from GCCS where GCID=?"),
            {id, sourceId}, error);
    }, error);
    return done ? std::optional<int>(id) : std::nullopt;
}

bool ProjectDocument::deleteSubProject(int id, QString *error)
{
    QList<int> remaining;
    for (const SubProjectRow &row : subProjects(error))
        remaining.append(row.id);
    // removeAll returns how many entries it removed. Zero means the id is not a current
    // sub-project.
    if (remaining.removeAll(id) == 0) {
        *error = QStringLiteral("工程［%1］不存在").arg(id);
        return false;
    }
    // Deleting the last sub-project is refused, so a project always keeps at least one.
    if (remaining.isEmpty()) {
        *error = QStringLiteral("不能删除，至少保留一个工程。");
        return false;
    }
    return runInTransaction(connection(), [&] {
        QSqlQuery query(connection());
        bool ok = runStatement(query, QStringLiteral("delete from JBXX where ID=? and XM=0"), {id}, error);
        for (const QString &table : SubProjectTables)
            ok = ok && runStatement(query, QStringLiteral("delete from %1 where GCID=?").arg(table), {id}, error);
        // Closing the gap by renumbering, not by PX-1 from a remembered PX, so that the order
        // stays 1..n whatever the rows held before.
        return ok && renumber(remaining, error);
    }, error);
}

bool ProjectDocument::moveSubProject(int id, int offset, QString *error)
{
    QList<int> ids;
    for (const SubProjectRow &row : subProjects(error))
        ids.append(row.id);
    const qsizetype from = ids.indexOf(id);
    if (from < 0) {
        *error = QStringLiteral("工程［%1］不存在").arg(id);
        return false;
    }
    // For example, with ids [4,7,9], moving 7 by -1 gives from=1 and to=0. The list becomes
    // [7,4,9], which is then renumbered 1,2,3.
    const qsizetype to = from + offset;
    if (to < 0 || to >= ids.size())
        return true;
    ids.move(from, to);
    return runInTransaction(connection(), [&] { return renumber(ids, error); }, error);
}

bool ProjectDocument::renumber(const QList<int> &ids, QString *error)
{
    QSqlQuery query(connection());
    for (qsizetype i = 0; i < ids.size(); ++i) {
        // Positions are 1-based. Rows that already hold their position are not rewritten.
        if (!runStatement(query, QStringLiteral("update JBXX set PX=? where ID=? and PX<>?"), {i + 1, ids.at(i), i + 1},
                 error))
            return false;
    }
    return true;
}

QStringList ProjectDocument::registerValues(const QString &column, QString *error) const
{
    QStringList values;
    // The column is pasted into the SQL text, so only names from the fixed suggestion list are
    // accepted.
    if (!SuggestionColumns.contains(column)) {
        *error = QStringLiteral("未知的列［%1］").arg(column);
        return values;
    }
    QSqlQuery query(connection());
    // The column name comes from the fixed list above, never from input.
    if (!runStatement(query, QStringLiteral("select distinct %1 from sys.glXMGL where %1 is not null and %1<>'' order by 1")
                        .arg(column),
             {}, error))
        return values;
    while (query.next())
        values.append(query.value(0).toString());
    return values;
}

QStringList ProjectDocument::priceAdjustmentDocuments(const QString &province, QString *error) const
{
    // The list starts with an empty entry, so a box can offer "no document". For an empty
    // province, that entry is all it returns.
    QStringList documents{QString()};
    if (province.isEmpty())
        return documents;
    QSqlQuery query(connection());
    // A document's row applies where the province in use contains its SF.
    if (!runStatement(query,
             QStringLiteral("select WJH from sys.glRGTZ where instr(?,SF)>0 group by WJH order by max(ID)"),
             {province}, error))
        return documents;
    while (query.next())
        documents.append(query.value(0).toString());
    return documents;
}

QStringList ProjectDocument::equipmentLibraries(TDM &dm, const QString &appPath)
{
    // The library files are the .jgsc files found in the application's equipment-library folder,
    // and the result is read back from dm.TraDirList.
    dm.TraDir(appPath + QStringLiteral("设备材料库"), QStringLiteral("*.jgsc"), false);
    return dm.TraDirList;
}
