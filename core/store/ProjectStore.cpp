/*
 * Deletes whole projects and chosen sub-projects, each deletion going through the same steps: the
 * index of what goes is written into a staging folder, the journal is saved, and the recycle-bin
 * archive is written first. Whole projects are then taken off the register in one transaction,
 * their rows parked in a temporary table, and their files unlinked; a project whose file stays has
 * its rows put back from that table. Sub-project deletion instead edits a working copy of the
 * file, packs it over the original after archiving, and then updates the register.
 * StoreJournal::reached marks each step passed, in that order.
 */
#include "core/store/ProjectStore.h"

#include "core/data/FileNames.h"
#include "core/data/SqlStatement.h"
#include "core/data/SqlTransaction.h"
#include "core/data/WorkingCopySession.h"
#include "core/data/uDM.h"
#include "core/jobs/BackgroundJob.h"
#include "core/register/ProjectRegister.h"
#include "core/store/ItemInfo.h"
#include "core/store/PackageArchive.h"
#include "core/store/StagingFolder.h"
#include "core/store/StoreArchiving.h"
#include "core/store/StoreFiles.h"
#include "core/store/StoreJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

// Wait text shared by the whole-project and the sub-project deletion of deleteProject.
const QString DeletingText = QStringLiteral("正在删除工程，请稍候...");

// A project to take off the register with its file.
struct Removal {
    // The project row's register ID, used for the recycle-bin index.
    int id = 0;
    // The project row's ZLID; since ZLID=FLID on a project row, deleting by FLID in this key takes
    // the sub-project rows too.
    QString key;
    QString name;
    QString storedPath; // as the register names it
    // storedPath made absolute with TDM::XDToZD; the file unlinked and checked by the OpenCheck.
    QString file;
};

// Turns IDs into bound values for an "in (...)" placeholder list.
QVariantList variants(const QList<int> &ids)
{
    QVariantList values;
    for (int id : ids)
        values.append(id);
    return values;
}

// A refusal or failure: not done, no archive, no new ID.
StoreOutcome failed(const QString &text)
{
    return {false, text, {}, 0};
}

// Takes the projects off the register in one transaction and saves the system database; their
// rows are kept aside until forget() or restore().
class Unregistration
{
public:
    explicit Unregistration(TDM &dm)
        : m_dm(dm)
    {
    }
    // Drops the parked rows; restore must therefore run before the object goes out of scope.
    ~Unregistration() { forget(); }
    Unregistration(const Unregistration &) = delete;
    Unregistration &operator=(const Unregistration &) = delete;

    // m_kept is true only once the transaction committed, so forget() and the save run only after
    // a real unregistration.
    bool run(const QList<Removal> &removals, QString *error)
    {
        const QVariantList keys = keysOf(removals);
        const QString list = placeholderList(keys.size());
        m_kept = runInTransaction(m_dm.acSys(), [&] {
            QSqlQuery query(m_dm.acSys());
            // Dropping first lets a table left by an earlier run not block the create.
            return runStatement(query, QStringLiteral("drop table if exists %1").arg(KeptRows), {}, error)
                && runStatement(query, QStringLiteral("create temp table %1 as select * from main.glXMGL where FLID in (%2)")
                                           .arg(KeptRows, list), keys, error)
                && runStatement(query, QStringLiteral("delete from main.glXMGL where FLID in (%1)").arg(list), keys, error);
        }, error);
        if (m_kept) {
            StoreJournal::reached("unregistered");
            m_dm.SaveSystemDatabaseIfChanged();
        }
        return m_kept;
    }

    // Puts the rows of the projects back on the register and saves it.
    bool restore(const QList<Removal> &removals, QString *error)
    {
        // Only the rows of the removals passed are put back; the rest stay parked until forget().
        const QVariantList keys = keysOf(removals);
        QSqlQuery query(m_dm.acSys());
        if (!runStatement(query, QStringLiteral("insert into main.glXMGL select * from %1 where FLID in (%2)")
                                     .arg(KeptRows, placeholderList(keys.size())), keys, error))
            return false;
        m_dm.SaveSystemDatabaseIfChanged();
        return true;
    }

private:
    // In the temp schema, so the table lives only on the system connection.
    static inline const QString KeptRows = QStringLiteral("temp.glXMGLRemoved");

    static QVariantList keysOf(const QList<Removal> &removals)
    {
        QVariantList keys;
        for (const Removal &removal : removals)
            keys.append(removal.key);
        return keys;
    }

    // Errors are ignored here: the table is temporary and goes with the connection anyway.
    void forget()
    {
        if (!m_kept)
            return;
        QSqlQuery query(m_dm.acSys());
        QString error;
        runStatement(query, QStringLiteral("drop table %1").arg(KeptRows), {}, &error);
        m_kept = false;
    }

    TDM &m_dm;
    bool m_kept = false;
};

// Removes the files of the projects taken off the register; the projects whose file stays (its
// folder read-only, say) go back on the register. What the user is told, "" when all went.
QString removeFiles(Unregistration &unregistration, const QList<Removal> &removals, QString *archive)
{
    QList<Removal> kept;
    QStringList reasons;
    for (const Removal &removal : removals) {
        StoreJournal::reached("removing a file");
        // A file already gone (ENOENT) counts as removed, so its project stays off the register.
        if (::unlink(QFile::encodeName(removal.file).constData()) != 0 && errno != ENOENT) {
            kept.append(removal);
            reasons.append(QStringLiteral("［%1］：%2").arg(removal.file, QString::fromLocal8Bit(std::strerror(errno))));
        }
    }
    if (kept.isEmpty())
        return {};
    // The archive holds no deletion when nothing was deleted.
    if (kept.size() == removals.size()) {
        QFile::remove(*archive);
        archive->clear();
    }
    QString message = QStringLiteral("以下工程文件无法删除，工程仍保留在工程管理中：\n") + reasons.join(QLatin1Char('\n'));
    QString error;
    // A failed restore is added to the message rather than hidden, since the register then lacks
    // projects whose files remain.
    if (!unregistration.restore(kept, &error))
        message += QStringLiteral("\n恢复工程管理中的工程失败：") + error;
    return message;
}

// Archives the whole projects into the recycle bin, then takes them off the register and
// removes their files; the wait text tells the user which deletion runs.
StoreOutcome removeProjects(TDM &dm, const QList<Removal> &removals, const QString &archiveName,
                            const QString &waitText)
{
    StagingFolder staging;
    StoreJournal journal;
    QList<int> ids;
    QStringList files;
    for (const Removal &removal : removals) {
        ids.append(removal.id);
        files.append(removal.file);
        journal.addFile(removal.storedPath);
    }
    QString error;
    // The index and the journal are written before anything is archived or changed, and the true
    // flag marks the IDs as whole projects.
    if (!staging.isValid() || !ItemInfo::SaveItemInfo(dm.acSys(), ids, true, staging.filePath(ItemInfo::FileName), &error)
        || !journal.save(&error))
        return failed(QStringLiteral("删除工程失败：") + error);
    QString archive = StoreArchiving::recycleBinPath(archiveName);
    if (!StoreArchiving::archiveFiles(staging, files, archive, waitText, &error))
        return failed(QStringLiteral("删除工程失败：") + error);
    StoreJournal::reached("archived");
    Unregistration unregistration(dm);
    // Nothing was deleted yet, so the archive written for this deletion is removed again.
    if (!unregistration.run(removals, &error)) {
        QFile::remove(archive);
        return failed(QStringLiteral("删除工程失败：") + error);
    }
    const QString unremoved = removeFiles(unregistration, removals, &archive);
    // Done only when every file went, but the archive is reported even when some projects were
    // restored.
    return {unremoved.isEmpty(), unremoved, archive, 0};
}

// Removes the chosen sub-projects from the file and the register; the recycle bin receives the
// file as it was and the index of the removed sub-projects.
StoreOutcome removeSubProjects(TDM &dm, const StoreProject &project, const QList<int> &chosen)
{
    StagingFolder staging;
    StoreJournal journal;
    // The journal names the project, not single files, since its file is rewritten rather than
    // removed.
    journal.addProject(project.key, project.storedPath);
    QString error;
    if (!staging.isValid()
        || !ItemInfo::SaveItemInfo(dm.acSys(), chosen, false, staging.filePath(ItemInfo::FileName), &error)
        || !journal.save(&error))
        return failed(QStringLiteral("删除工程失败：") + error);
    // Register IDs are mapped to the file's JBXX IDs through the project's sub-projects; a chosen
    // ID not among them contributes nothing.
    QList<int> jbxxIds;
    for (const StoreProject::SubProject &sub : project.subProjects) {
        if (chosen.contains(sub.registerId))
            jbxxIds.append(sub.jbxxId);
    }
    const QString archive =
        StoreArchiving::recycleBinPath(ProjectStore::deletionArchiveName(project.name, QDate::currentDate()));
    // Filled by StoreFiles::removeSubProjects with the project's new total, then written to GCZJ.
    double total = 0;
    const auto work = [&](JobContext &, QString *reason) {
        WorkingCopySession session(dm);
        if (!StoreFiles::openEdited(session, project.file, [&](const QSqlDatabase &database, QString *why) {
                return StoreFiles::removeSubProjects(database, jbxxIds, &total, why);
            }, reason))
            return false;
        // The archive takes the file as it still is on disk, before the edited copy is packed over
        // it.
        const bool archived = StoreArchiving::archiveStaged(staging, {project.file}, archive, reason);
        if (archived)
            StoreJournal::reached("archived");
        const bool packed = archived && session.save(reason);
        // The working copy is dropped whether or not it was saved; an archive without a saved file
        // is removed, as it holds no deletion.
        session.discard();
        if (archived && !packed)
            QFile::remove(archive);
        return packed;
    };
    if (runJob(DeletingText, work, &error) != JobStatus::Succeeded)
        return failed(QStringLiteral("删除工程失败：") + error);
    StoreJournal::reached("file written");
    // The sub-project rows go and the project row's GCZJ takes the new total in one transaction,
    // after the file is written.
    const bool registered = runInTransaction(dm.acSys(), [&] {
        QSqlQuery query(dm.acSys());
        return runStatement(query, QStringLiteral("delete from glXMGL where ID in (%1)").arg(placeholderList(chosen.size())),
                            variants(chosen), &error)
            && runStatement(query, QStringLiteral("update glXMGL set GCZJ=? where ID=?"), {total, project.id}, &error);
    }, &error);
    if (!registered)
        return failed(QStringLiteral("删除工程失败：") + error);
    StoreJournal::reached("registered");
    dm.SaveSystemDatabaseIfChanged();
    return {true, {}, archive, 0};
}

// Room kept in an archive's name for the "-NN" that makes it unique in the recycle bin.
constexpr qsizetype NumberingBytes = 4;

// prefix + name + suffix, the name cut so that the whole fits the file system with room for
// numbering; what says where the archive comes from (prefix, date, mark) stays whole.
QString fittedArchiveName(const QString &prefix, const QString &name, const QString &suffix)
{
    // Room is counted in UTF-8 bytes; for deletionArchiveName the prefix "删除工程 " takes 13 bytes
    // and "-YYYYMMDD-ZIROVU.rar" 20, so the name keeps MaxNameBytes − 4 − 33 bytes.
    const qsizetype room = FileNames::MaxNameBytes - NumberingBytes - (prefix + suffix).toUtf8().size();
    return prefix + FileNames::cutToBytes(name, room) + suffix;
}

QString openRefusal(const QString &name)
{
    return QStringLiteral("工程［%1］正在打开，不能删除。").arg(name);
}

// The marked projects in register order.
QList<Removal> markedProjects(TDM &dm, QString *error)
{
    // Project rows only (ZLID=FLID) with a nonzero SZ; on a failed query the list is empty and
    // error holds the reason.
    QList<Removal> marked;
    QSqlQuery query(dm.acSys());
    if (!runStatement(query, QStringLiteral("select ID,ZLID,GCMC,XMLJ from glXMGL where ZLID=FLID and SZ<>0 order by PX"),
                      {}, error))
        return marked;
    while (query.next())
        marked.append({query.value(0).toInt(), query.value(1).toString(), query.value(2).toString(),
                       query.value(3).toString(), TDM::XDToZD(query.value(3).toString())});
    return marked;
}

} // namespace

namespace ProjectStore {

std::optional<StoreProject> projectOfRow(const QSqlDatabase &system, int registerId, QString *error)
{
    QSqlQuery query(system);
    // The self-join finds the project row whose ZLID is the given row's FLID, which holds whether
    // the given row is the project row itself or one of its sub-project rows.
    if (!runStatement(query,
                      QStringLiteral("select p.ID,p.ZLID,p.GCMC,p.GCBH,p.XMLJ from glXMGL r join glXMGL p "
                                     "on p.ZLID=r.FLID and p.FLID=p.ZLID where r.ID=?"),
                      {registerId}, error)
        || !query.next())
        return std::nullopt;
    StoreProject project{query.value(0).toInt(), query.value(1).toString(), query.value(2).toString(),
                         query.value(3).toString(), query.value(4).toString(),
                         TDM::XDToZD(query.value(4).toString()), {}};
    // Sub-project rows share the project's FLID but have a ZLID of their own, ordered by FXPX; the
    // query object is reused for the second statement.
    if (!runStatement(query, QStringLiteral("select ID,ZLID,GCMC,GCLX from glXMGL where FLID=? and ZLID<>FLID order by FXPX"),
                      {project.key}, error))
        return std::nullopt;
    while (query.next())
        project.subProjects.append({query.value(0).toInt(), ProjectRegister::jbxxIdOfKey(query.value(1).toString()),
                                    query.value(2).toString() + QLatin1Char('-') + query.value(3).toString()});
    return project;
}

QString recycleBinFolder()
{
    return AppPath + QStringLiteral("回收站/");
}

QString deletionArchiveName(const QString &projectName, const QDate &day)
{
    return fittedArchiveName(QStringLiteral("删除工程 "), projectName,
                             QStringLiteral("-%1-ZIROVU.rar").arg(day.toString(QStringLiteral("yyyyMMdd"))));
}

QString selectionArchiveName(const QString &firstName, int count, const QDate &day)
{
    // " 等" appears only for more than one project, while the count always does: 3 gives "名称
    // 等(3个工程)", 1 gives "名称(1个工程)".
    return fittedArchiveName(QStringLiteral("删除工程 "), firstName,
                             QStringLiteral("%1(%2个工程)-%3-ZIROVU.rar")
                                 .arg(count > 1 ? QStringLiteral(" 等") : QString(), QString::number(count),
                                      day.toString(QStringLiteral("yyyyMMdd"))));
}

QString tidyArchiveName(const QString &folderName, int count, const QDate &day)
{
    // The closing bracket sits in the suffix, so it stays whole when the folder name is cut.
    return fittedArchiveName(QStringLiteral("整理目录［"), folderName,
                             QStringLiteral("］(%1个工程)-%2-ZIROVU.rar")
                                 .arg(QString::number(count), day.toString(QStringLiteral("yyyyMMdd"))));
}

StoreOutcome deleteProject(TDM &dm, const StoreProject &project, const QList<int> &chosen, const OpenCheck &isOpen)
{
    // An empty choice is refused only when there are sub-projects; a project without any falls
    // through to the whole-project deletion.
    if (chosen.isEmpty() && !project.subProjects.isEmpty())
        return failed(QStringLiteral("请选择要删除的工程或分项。"));
    // An empty OpenCheck skips the open test.
    if (isOpen && isOpen(project.file))
        return failed(openRefusal(project.name));
    // Counts are compared, not membership: with 3 sub-projects, 2 chosen remove those two, 3
    // chosen delete the whole project and its file.
    if (chosen.size() < project.subProjects.size())
        return removeSubProjects(dm, project, chosen);
    return removeProjects(dm, {{project.id, project.key, project.name, project.storedPath, project.file}},
                          deletionArchiveName(project.name, QDate::currentDate()), DeletingText);
}

QString deleteMarkedQuestion(TDM &dm)
{
    QString error;
    // The error is dropped, so a failed query yields "" just as when nothing is marked.
    return markedProjects(dm, &error).isEmpty() ? QString() : QStringLiteral("确实要删除选择的工程吗？");
}

StoreOutcome deleteMarkedProjects(TDM &dm, const OpenCheck &isOpen)
{
    QString error;
    const QList<Removal> marked = markedProjects(dm, &error);
    // With nothing marked the failure carries an empty message.
    if (marked.isEmpty())
        return failed(error);
    // Every marked project is checked before any work starts, so one open file refuses the whole
    // deletion.
    for (const Removal &removal : marked) {
        if (isOpen && isOpen(removal.file))
            return failed(openRefusal(removal.name));
    }
    // The archive is named after the first marked project in PX order.
    return removeProjects(dm, marked,
                          selectionArchiveName(marked.first().name, static_cast<int>(marked.size()), QDate::currentDate()),
                          QStringLiteral("正在删除选择的工程，请稍候..."));
}

} // namespace ProjectStore
