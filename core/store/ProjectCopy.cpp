/*
 * Copies a project into a new file and registers it. copyProject records the target in a
 * StoreJournal, then a background job opens the source as a working copy, renames it, drops the
 * unchosen sub-projects and saves it to the target; only then does registerCopy insert the
 * register rows in one transaction, and a failed registration removes the written file.
 */
#include "core/store/ProjectStore.h"

#include "core/data/FileNames.h"
#include "core/data/SqlStatement.h"
#include "core/data/SqlTransaction.h"
#include "core/data/WorkingCopySession.h"
#include "core/data/uDM.h"
#include "core/jobs/BackgroundJob.h"
#include "core/register/ProjectRegister.h"
#include "core/register/RegisterRows.h"
#include "core/store/StoreFiles.h"
#include "core/store/StoreJournal.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace {

// The copied register columns a copy takes from its source as they are.
QString keptColumns()
{
    // GCMC, WJBB1 and WJBB2 are dropped because insertCopiedRow sets them itself, so no column is
    // listed twice.
    QStringList columns = RegisterRows::copiedColumns();
    for (const QString &column : {QStringLiteral("GCMC"), QStringLiteral("WJBB1"), QStringLiteral("WJBB2")})
        columns.removeAll(column);
    return columns.join(QLatin1Char(','));
}

// Inserts a copy of one register row under new keys.
bool insertCopiedRow(QSqlQuery &query, int sourceId, const QVariantList &keys, const QVariant &name, int px,
                     const QString &storedPath, QString *error)
{
    const QString columns = keptColumns();
    // coalesce keeps the source row's GCMC when name is null, as it is for sub-project rows; FXPX
    // and the kept columns come from the row with ID sourceId.
    const QString sql = QStringLiteral("insert into glXMGL(ZLID,FLID,GCMC,PX,FXPX,WJBB1,WJBB2,XMLJ,%1) "
                                       "select ?,?,coalesce(?,GCMC),?,FXPX,?,?,?,%1 from glXMGL where ID=?")
                            .arg(columns);
    // Bound values follow the placeholders: the two keys, name, px, AppVersion for WJBB1 and
    // WJBB2, the stored path, then sourceId.
    return runStatement(query, sql, keys + QVariantList{name, px, AppVersion, AppVersion, storedPath, sourceId}, error);
}

// Registers the copy: its project row, then the kept sub-project rows under its key; the copy
// becomes the only marked project. The new project row's ID, or 0.
int registerCopy(TDM &dm, const StoreProject &source, const QList<StoreProject::SubProject> &kept, const QString &name,
                 const QString &file, const std::optional<double> &total, QString *error)
{
    int newId = 0;
    const bool done = runInTransaction(dm.acSys(), [&] {
        QSqlQuery query(dm.acSys());
        // The copy takes one more than the largest PX, 1 on an empty register, and every row it
        // inserts shares it.
        if (!runStatement(query, QStringLiteral("select coalesce(max(PX),0)+1 from glXMGL"), {}, error) || !query.next())
            return false;
        const int px = query.value(0).toInt();
        // The key built from the row's own ID is only known after the insert, so the row goes in
        // with the PX number as ZLID and FLID and the next update sets the key.
        const QString provisional = QString::number(px);
        if (!insertCopiedRow(query, source.id, {provisional, provisional}, name, px, TDM::GetSaveItemPath(file), error))
            return false;
        newId = query.lastInsertId().toInt();
        const QString key = ProjectRegister::projectKey(newId);
        bool ok = runStatement(query, QStringLiteral("update glXMGL set ZLID=?,FLID=? where ID=?"), {key, key, newId}, error);
        // Each kept sub-project row gets a key from the project key and its jbxxId, with FLID the
        // project key; ok skips the remaining steps after the first failure.
        for (const StoreProject::SubProject &sub : kept) {
            ok = ok && insertCopiedRow(query, sub.registerId, {ProjectRegister::subProjectKey(key, sub.jbxxId), key},
                                       QVariant(), px, QString(), error);
        }
        if (ok && total)
            ok = runStatement(query, QStringLiteral("update glXMGL set GCZJ=? where ID=?"), {*total, newId}, error);
        // Marks the new row and clears SZ on every other row within the transaction, so a failure
        // leaves the earlier marks.
        return ok && runStatement(query, QStringLiteral("update glXMGL set SZ=case when ID=? then 1 else 0 end"), {newId}, error);
    }, error);
    if (!done)
        return 0;
    StoreJournal::reached("registered");
    dm.SaveSystemDatabaseIfChanged();
    return newId;
}

} // namespace

namespace ProjectStore {

StoreOutcome copyProject(TDM &dm, const StoreProject &project, const QList<int> &chosen, const QString &newName)
{
    const QString name = newName.trimmed();
    if (chosen.isEmpty() && !project.subProjects.isEmpty())
        return {false, QStringLiteral("请选择要复制的工程或分项。"), {}, 0};
    if (name.isEmpty())
        return {false, QStringLiteral("粘贴的工程名称不能为空。"), {}, 0};
    QList<StoreProject::SubProject> kept;
    QList<int> leftOut;
    for (const StoreProject::SubProject &sub : project.subProjects) {
        if (chosen.contains(sub.registerId))
            kept.append(sub);
        else
            leftOut.append(sub.jbxxId);
    }
    // The target lies in the source file's folder, named from the trimmed name made safe for a
    // file with a .kova suffix, then passed through GetOnlyFile.
    const QString target =
        TDM::GetOnlyFile(QFileInfo(project.file).absolutePath() + QLatin1Char('/') + FileNames::safeFileName(name) + QStringLiteral(".kova"));
    std::optional<double> total;
    // The copy stays only once it is registered.
    StoreJournal journal;
    journal.addFile(TDM::GetSaveItemPath(target));
    QString error;
    if (!journal.save(&error))
        return {false, QStringLiteral("复制工程失败：") + error, {}, 0};
    const auto work = [&](JobContext &, QString *reason) {
        WorkingCopySession session(dm);
        if (!StoreFiles::openEdited(session, project.file, [&](const QSqlDatabase &database, QString *why) {
                QSqlQuery query(database);
                if (!runStatement(query, QStringLiteral("update JBXX set GCMC=? where XM<>0"), {name}, why))
                    return false;
                if (leftOut.isEmpty())
                    return true;
                // total is set only when sub-projects are removed; removeSubProjects fills it, and
                // registerCopy writes GCZJ only when it has a value.
                total = 0.0;
                return StoreFiles::removeSubProjects(database, leftOut, &*total, why);
            }, reason))
            return false;
        const bool packed = session.saveTo(target, reason);
        session.discard();
        return packed;
    };
    if (runJob(QStringLiteral("正在复制工程，请稍候..."), work, &error) != JobStatus::Succeeded)
        return {false, QStringLiteral("复制工程失败：") + error, {}, 0};
    StoreJournal::reached("file written");
    const int newId = registerCopy(dm, project, kept, name, target, total, &error);
    // The written file is removed so an unregistered copy does not stay in the folder.
    if (newId == 0) {
        QFile::remove(target);
        return {false, QStringLiteral("复制工程失败：") + error, {}, 0};
    }
    return {true, {}, {}, newId};
}

} // namespace ProjectStore
