/*
 * Writes a saved project into three places: its header row in the working copy, its rows in the
 * register table glXMGL, and its glOpenList entry. Each register call attaches the working copy as
 * item for that call only and runs its statements on the system connection. A project row has ZLID
 * and FLID both set to its five-digit key. A sub-project row has FLID set to that key and ZLID set
 * to the key plus the JBXX ID in three digits. Copied columns are compared before updating, so
 * rows that already match stay unwritten.
 */
#include "workbench/project/ProjectSaving.h"

#include "core/data/AttachedDatabase.h"
#include "core/data/ColumnUpdates.h"
#include "core/data/SqlStatement.h"
#include "core/data/SqlTransaction.h"
#include "core/data/uDM.h"
#include "core/frame/ProjectOpening.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariantList>

namespace {

// Alias of the working copy on the system connection while the register is brought in step.
const QString ItemAlias = QStringLiteral("item");

// Columns that the register copies from the project's rows.
const QStringList CopiedColumns = {
    QStringLiteral("GCPC"), QStringLiteral("GCMC"), QStringLiteral("GCBH"), QStringLiteral("YSLX"),
    QStringLiteral("GCZJ"), QStringLiteral("GCXZ"), QStringLiteral("GCMS"), QStringLiteral("JSDW"),
    QStringLiteral("SGDW"), QStringLiteral("BZDW"), QStringLiteral("SJDW"), QStringLiteral("SJFZ"),
    QStringLiteral("SJZH"), QStringLiteral("SHR"),  QStringLiteral("SHZH"), QStringLiteral("BZR"),
    QStringLiteral("BZZH"), QStringLiteral("BZRQ"), QStringLiteral("SBCLK"), QStringLiteral("WJBB2")};

// Binds the values on a new query that is dropped on return. It is used only for statements whose
// result rows are never read.
bool run(const QSqlDatabase &database, const QString &sql, const QVariantList &values, QString *error)
{
    QSqlQuery query(database);
    return runStatement(query, sql, values, error);
}

// Matches the project row by both its ID and its key with ZLID equal to FLID. found is written
// only when the query ran; a false return leaves it as the caller set it.
bool projectRowExists(const QSqlDatabase &system, const Registration &registration, bool *found, QString *error)
{
    QSqlQuery query(system);
    if (!runStatement(query, QStringLiteral("select 1 from glXMGL where ID=? and ZLID=FLID and ZLID=?"),
                      {registration.xmid, registration.xmKey}, error))
        return false;
    *found = query.next();
    return true;
}

// Four statements chained so that the first failure skips the rest. They insert rows for new
// sub-projects, delete rows of removed ones, update the project row from the header row, then
// update every sub-project row. The inserts come first so that the last update also fills the
// columns of the rows just inserted.
bool syncRegisteredRows(const QSqlDatabase &system, const Registration &registration, QString *error)
{
    const QString &key = registration.xmKey;
    const QString copied = columnsFrom(CopiedColumns, QStringLiteral("b"));
    // Rows already in step are left unwritten, so that saving an unchanged project leaves the
    // register, and the file it is packed into, as they were.
    const QString differ = columnsDiffer(CopiedColumns, QStringLiteral("a"), QStringLiteral("b"));
    // FXPX is the sub-project's own PX, renamed in the subquery below. GCLX and FXPX are copied
    // only onto sub-project rows.
    const QStringList subProjectColumns = CopiedColumns + QStringList{QStringLiteral("FXPX"), QStringLiteral("GCLX")};
    // A new sub-project row gets only its code, the project key as FLID and the project's register
    // order as PX. For key 00012 and JBXX ID 7 its ZLID is 00012007.
    return run(system,
               QStringLiteral("insert into glXMGL(ZLID,FLID,PX) select ?||printf('%03d',b.ID),?,? from item.JBXX b "
                              "where b.XM=0 and not exists(select 1 from glXMGL a where a.ZLID<>a.FLID "
                              "and a.ZLID=?||printf('%03d',b.ID))"),
               {key, key, registration.regPX, key}, error)
           && run(system,
                  QStringLiteral("delete from glXMGL where ZLID<>FLID and FLID=? and not exists(select 1 from "
                                 "item.JBXX b where b.XM=0 and glXMGL.ZLID=?||printf('%03d',b.ID))"),
                  {key, key}, error)
           && run(system,
                  QStringLiteral("update glXMGL as a set ") + copied
                      + QStringLiteral(" from item.JBXX as b where a.ID=? and b.XM<>0 and ") + differ,
                  {registration.xmid}, error)
           && run(system,
                  QStringLiteral("update glXMGL as a set ") + columnsFrom(subProjectColumns, QStringLiteral("b"))
                      + QStringLiteral(" from (select *,PX as FXPX from item.JBXX where XM=0) as b "
                                       "where a.ZLID<>a.FLID and a.ZLID=?||printf('%03d',b.ID) and ")
                      + columnsDiffer(subProjectColumns, QStringLiteral("a"), QStringLiteral("b")),
                  {key}, error);
}

// The register statements of a registered project, on the system connection with the working copy
// attached; rowFound tells whether the register still holds the project row (nothing is written
// without it).
bool syncRegister(const QSqlDatabase &system, const Registration &registration, bool *rowFound, QString *error)
{
    // When the project row is missing, rowFound ends false and the call returns true without
    // writing. The surrounding transaction then has nothing to commit.
    return projectRowExists(system, registration, rowFound, error)
           && (!*rowFound || syncRegisteredRows(system, registration, error));
}

// Inserts the project row under a provisional key and gives it its real five-digit key.
std::optional<Registration> insertProjectRow(const QSqlDatabase &system, const QString &file, QString *error)
{
    QSqlQuery query(system);
    // The new project goes after the last project row in register order. Project rows at PX 1 to 4
    // give 5, and a register with no project rows gives 1.
    if (!runStatement(query, QStringLiteral("select coalesce(max(PX),0)+1 from glXMGL where ZLID=FLID"), {}, error)
        || !query.next())
        return std::nullopt;
    Registration registration;
    registration.regPX = query.value(0).toInt();
    // Releases the read result before the same query object runs the insert.
    query.finish();
    const QString columns = CopiedColumns.join(QLatin1Char(','));
    // Copies from the working copy's first header row (lowest ID among XM<>0), and its PX becomes
    // FXPX. ZLID and FLID start empty because the key comes from the new row's ID, which exists
    // only after the insert.
    if (!runStatement(query,
             QStringLiteral("insert into glXMGL(ZLID,FLID,%1,PX,FXPX,XMLJ,WJBB1) "
                            "select '','',%1,?,PX,?,WJBB1 from item.JBXX where XM<>0 order by ID limit 1")
                 .arg(columns),
             {registration.regPX, file}, error))
        return std::nullopt;
    // A working copy without a header row inserts nothing. That is reported here rather than
    // handing back a registration with no row behind it.
    if (query.numRowsAffected() != 1) {
        *error = QStringLiteral("工程没有表头行。");
        return std::nullopt;
    }
    registration.xmid = query.lastInsertId().toInt();
    // The key is the row ID left-padded with zeros to five places: ID 37 gives 00037.
    registration.xmKey = QStringLiteral("%1").arg(registration.xmid, 5, 10, QLatin1Char('0'));
    // Setting ZLID and FLID to the same key is what makes projectRowExists and the sync statements
    // recognise this as the project row.
    if (!runStatement(query, QStringLiteral("update glXMGL set ZLID=?,FLID=? where ID=?"),
             {registration.xmKey, registration.xmKey, registration.xmid}, error))
        return std::nullopt;
    return registration;
}

// Adds one row per sub-project of the working copy, all with the project's register order as PX
// and each keeping its own PX as FXPX. XMLJ stays empty because only the project row names the
// file.
bool insertSubProjectRows(const QSqlDatabase &system, const Registration &registration, QString *error)
{
    const QString columns = CopiedColumns.join(QLatin1Char(','));
    return run(system,
               QStringLiteral("insert into glXMGL(ZLID,FLID,%1,GCLX,PX,FXPX,XMLJ,WJBB1) "
                              "select ?||printf('%03d',ID),?,%1,GCLX,?,PX,'',WJBB1 from item.JBXX where XM=0")
                   .arg(columns),
               {registration.xmKey, registration.xmKey, registration.regPX}, error);
}

// Resolves a path, which may be relative in the way TDM::XDToZD handles, into a cleaned absolute
// path. Two spellings of the same folder then compare equal.
QString absoluteFolder(const QString &path)
{
    return QDir::cleanPath(QFileInfo(TDM::XDToZD(path)).absoluteFilePath());
}

} // namespace

namespace ProjectSaving {

// Builds one UPDATE whose source row b holds the given fields, the sum of the sub-projects' GCZJ,
// and the other columns of the first sub-project by PX, then ID. With no sub-project row that
// subquery is empty, so b has no row and nothing is updated.
bool updateHeaderRow(const QSqlDatabase &project, const HeaderFields &fields, bool withBatch, QString *error)
{
    const QStringList fromFirst = {
        QStringLiteral("GCXZ"), QStringLiteral("GCMS"), QStringLiteral("JSDW"), QStringLiteral("SGDW"),
        QStringLiteral("BZDW"), QStringLiteral("SJDW"), QStringLiteral("SJFZ"), QStringLiteral("SJZH"),
        QStringLiteral("SHR"),  QStringLiteral("SHZH"), QStringLiteral("BZR"),  QStringLiteral("BZZH"),
        QStringLiteral("BZRQ"), QStringLiteral("SBCLK"), QStringLiteral("WJBB2")};
    QStringList columns = QStringList{QStringLiteral("GCMC"), QStringLiteral("GCBH"), QStringLiteral("YSLX"),
                                      QStringLiteral("GCZJ")}
                          + fromFirst;
    // The values bind in placeholder order: name, number, budget kind, then the batch. These match
    // GCMC, GCBH, YSLX and, when present, GCPC in the subquery.
    QVariantList values = {fields.name.trimmed(), fields.number.trimmed(), fields.budgetKind.trimmed()};
    QString batch;
    // Without withBatch, GCPC is in neither the column list nor the subquery, so the header row
    // keeps its batch.
    if (withBatch) {
        columns.append(QStringLiteral("GCPC"));
        batch = QStringLiteral(",? as GCPC");
        values.append(fields.batch.trimmed());
    }
    // Left unwritten when it holds these values already: a save right after opening then leaves
    // the working copy as SQLite last wrote it, and the save need not read it.
    return run(project,
               QStringLiteral("update JBXX as a set ") + columnsFrom(columns, QStringLiteral("b"))
                   + QStringLiteral(" from (select ? as GCMC,? as GCBH,? as YSLX") + batch
                   + QStringLiteral(",(select coalesce(sum(GCZJ),0) from JBXX where XM=0) as GCZJ,f.* from (select ")
                   + fromFirst.join(QLatin1Char(','))
                   + QStringLiteral(" from JBXX where XM=0 order by PX,ID limit 1) as f) as b where a.XM<>0 and ")
                   + columnsDiffer(columns, QStringLiteral("a"), QStringLiteral("b")),
               values, error);
}

// The AttachedDatabase lives until this function returns. A missing project row still counts as a
// successful transaction that wrote nothing, and is reported as ProjectRowMissing.
RegisterUpdate updateRegisteredProject(const QSqlDatabase &system, const QString &workingCopy,
                                       const Registration &registration, QString *error)
{
    const AttachedDatabase attached(system, workingCopy, ItemAlias);
    if (!attached.attached()) {
        *error = attached.error();
        return RegisterUpdate::Failed;
    }
    bool rowFound = false;
    if (!runInTransaction(system, [&] { return syncRegister(system, registration, &rowFound, error); }, error))
        return RegisterUpdate::Failed;
    return rowFound ? RegisterUpdate::Updated : RegisterUpdate::ProjectRowMissing;
}

std::optional<bool> registerInStep(const QSqlDatabase &system, const QString &workingCopy,
                                   const Registration &registration, QString *error)
{
    const AttachedDatabase attached(system, workingCopy, ItemAlias);
    if (!attached.attached()) {
        *error = attached.error();
        return std::nullopt;
    }
    bool rowFound = false;
    // wouldChangeRows runs the same sync as updateRegisteredProject, so the answer covers exactly
    // the rows a real update would touch.
    const std::optional<bool> changes =
        wouldChangeRows(system, [&] { return syncRegister(system, registration, &rowFound, error); }, error);
    if (!changes)
        return std::nullopt;
    // A missing project row gives false even though nothing would change, so callers treat such a
    // project as out of step.
    return rowFound && !*changes;
}

std::optional<Registration> registerNewProject(const QSqlDatabase &system, const QString &workingCopy,
                                               const QString &file, QString *error)
{
    const AttachedDatabase attached(system, workingCopy, ItemAlias);
    if (!attached.attached()) {
        *error = attached.error();
        return std::nullopt;
    }
    std::optional<Registration> registration;
    // Everything runs in one transaction. The FLID subquery first removes the project row and
    // every sub-project row of each project registered at this file. A failure in a later step
    // therefore also keeps those old rows.
    const bool done = runInTransaction(system, [&] {
        // A file written over holds this project now: the rows of the project it held would name
        // it a second time, and deleting either would take the other's file.
        if (!run(system,
                 QStringLiteral("delete from glXMGL where FLID in (select FLID from glXMGL where ZLID=FLID and XMLJ=?)"),
                 {file}, error))
            return false;
        registration = insertProjectRow(system, file, error);
        return registration && insertSubProjectRows(system, *registration, error)
               && run(system, QStringLiteral("update glOpenList set XMID=?,XMLJ=? where JYLJ=?"),
                      {registration->xmid, file, workingCopy}, error);
    }, error);
    // registration may already be set when a later step failed. Returning nullopt then keeps
    // callers from using a key that was rolled back.
    return done ? registration : std::nullopt;
}

// Runs the statement registerNewProject runs inside its transaction, here on its own.
bool updateOpenListEntry(const QSqlDatabase &system, const QString &workingCopy, int xmid, const QString &file,
                         QString *error)
{
    return run(system, QStringLiteral("update glOpenList set XMID=?,XMLJ=? where JYLJ=?"), {xmid, file, workingCopy},
               error);
}

// Once the file holds the newest state, copies left unsaved for the same file are outdated: offering
// them at the next opening would bring back older work. Rows of unsaved new projects share one
// name and are never taken along.
bool removeOpenListEntry(const QSqlDatabase &system, const QString &workingCopy, QString *error)
{
    // With copies A and B both naming file F, removing A deletes A's row and B's. A working copy
    // with no row makes the subquery null, so only the JYLJ match can delete anything.
    return run(system,
               QStringLiteral("delete from glOpenList where JYLJ=? or (XMLJ<>? and XMLJ="
                              "(select XMLJ from glOpenList where JYLJ=?))"),
               {workingCopy, ProjectOpening::NewProjectPrefix, workingCopy}, error);
}

bool markRegisterRow(const QSqlDatabase &system, const QString &column, const QString &zlid, QString *error)
{
    // The column name is spliced into the SQL text, so only these two names are accepted.
    if (column != QLatin1String("ZHDK") && column != QLatin1String("SZ")) {
        *error = QStringLiteral("未知的列［%1］").arg(column);
        return false;
    }
    return runInTransaction(system, [&] {
        // Clears the mark everywhere else, then sets it on zlid, in one transaction. The "is not"
        // comparisons also match NULLs, and both statements skip rows that are already right, so
        // repeating the call writes nothing.
        return run(system, QStringLiteral("update glXMGL set %1=0 where %1<>0 and ZLID is not ?").arg(column), {zlid},
                   error)
               && run(system, QStringLiteral("update glXMGL set %1=1 where ZLID=? and %1 is not 1").arg(column), {zlid},
                      error);
    }, error);
}

QString subProjectCode(const QString &xmKey, const QString &gcid)
{
    // Key 00012 with gcid "7" gives 00012007. A gcid that is not a number reads as 0, giving
    // 00012000.
    return xmKey + QStringLiteral("%1").arg(gcid.toInt(), 3, 10, QLatin1Char('0'));
}

bool insideWorkFolder(const QString &file, const QString &workFolder)
{
    // An empty work folder holds no file.
    if (workFolder.isEmpty())
        return false;
    const QString folder = absoluteFolder(workFolder);
    const QString fileFolder = QDir::cleanPath(QFileInfo(TDM::XDToZD(file)).absolutePath());
    // Compares the file's folder, and appends '/' so that a folder sharing only a prefix does not
    // match. C:/work holds C:/work/a/x but not C:/work2/x.
    return fileFolder == folder || fileFolder.startsWith(folder + QLatin1Char('/'));
}

} // namespace ProjectSaving
