/*
 * Carries out the project manager's batch operations on the projects marked in the register
 * (glXMGL). readMarkedProjects lists those projects, and startRefusal and confirmation give the
 * texts shown before starting. runOverProjects runs one step per project under runJob, with
 * progress and cancellation, and sorts each project into done or failures. setEquipmentLibraries
 * journals the projects, rewrites each project file through a working copy, then updates the
 * register rows of those that succeeded in one transaction. restoreMarketPrices decrypts a copy,
 * attaches each library and copies its prices, then encrypts the copy back over the file.
 */
#include "core/store/BatchProcessing.h"

#include "core/data/AttachedWorkingCopy.h"
#include "core/data/SafeFileWrite.h"
#include "core/data/SqlStatement.h"
#include "core/data/SqliteConnection.h"
#include "core/data/SqlTransaction.h"
#include "core/data/uDM.h"
#include "core/register/ProjectRegister.h"
#include "core/store/StoreFiles.h"
#include "core/store/StoreJournal.h"

#include <QDate>
#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>

#include <atomic>

namespace {

// Each restore opens its connection under a new name, so the name never clashes with a connection
// still registered.
std::atomic<int> connectionCounter{0};

// An equipment row of a library (SB set) prices the equipment lines (43), any other row the
// main-material lines (33).
const QString KindMatch = QStringLiteral("a.SJLB=(case when b.SB<>0 then 43 else 33 end)");

QString priceMatch(BatchProcessing::Operation match)
{
    if (match == BatchProcessing::Operation::PricesByCode)
        return KindMatch + QStringLiteral(" and a.DH=b.DH");
    // ifnull makes a null spec equal to an empty one, so a line whose GG is null matches a library
    // row whose GG is ''.
    return KindMatch + QStringLiteral(" and a.MC=b.MC and ifnull(a.GG,'')=ifnull(b.GG,'') and a.DW=b.DW");
}

// The sub-projects of each library named, in the order the libraries first appear. A
// sub-project the register names no library for (a project brought in from a package) takes
// the one its row in the project file names.
using LibraryGroups = QList<QPair<QString, QVariantList>>;

LibraryGroups byLibrary(const QSqlDatabase &project, const QList<BatchProcessing::SubProjectLibrary> &subProjects)
{
    LibraryGroups groups;
    QSqlQuery query(project);
    for (const BatchProcessing::SubProjectLibrary &sub : subProjects) {
        QString library = sub.library;
        QString error;
        // The project file is read only when the register left the library empty; a failed read
        // keeps it empty and drops the reason.
        if (library.isEmpty()
            && runStatement(query, QStringLiteral("select SBCLK from JBXX where ID=?"), {sub.jbxxId}, &error)
            && query.next())
            library = query.value(0).toString();
        // finish releases the previous result so that the same query can run again for the next
        // sub-project.
        query.finish();
        // A linear search keeps first-appearance order: subs A (X), B (Y) and C (X) give [(X, [A,
        // C]), (Y, [B])].
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == library; });
        if (group == groups.end())
            groups.append({library, {sub.jbxxId}});
        else
            group->second.append(sub.jbxxId);
    }
    return groups;
}

// Why nothing could be restored: no library named, or none of those named at hand.
QString noLibraryReason(const QStringList &missing)
{
    // An empty list means every group had an empty library name, since a named library that is
    // missing is always listed.
    if (missing.isEmpty())
        return QStringLiteral("工程没有设备材料库，市场价未恢复。");
    return QStringLiteral("设备材料库［%1］不存在，市场价未恢复。").arg(missing.join(QStringLiteral("、")));
}

// Restores from each sub-project's library; a library file that is missing leaves its
// sub-projects as they are, but a project none of whose sub-projects had a library to restore
// from fails, so that nothing done is never reported as done.
bool restoreInCopy(const TDM &dm, const QString &copy, const QList<BatchProcessing::SubProjectLibrary> &subProjects,
                   const QString &libraryFolder, BatchProcessing::Operation match, QString *error)
{
    const QString name = QStringLiteral("batch-%1").arg(++connectionCounter);
    bool done = false;
    bool restored = false;
    QStringList missing;
    {
        const QSqlDatabase connection = openSqliteConnection(name, copy, error);
        done = connection.isOpen();
        // A connection that failed to open leaves the error from openSqliteConnection and no
        // groups.
        const LibraryGroups groups = done ? byLibrary(connection, subProjects) : LibraryGroups();
        for (const auto &[library, ids] : groups) {
            const QString file = libraryFolder + library + QStringLiteral(".jgsc");
            // Once one update fails, done stays false and the remaining groups are passed over, so
            // the first error is kept.
            if (!done || library.isEmpty())
                continue;
            if (!QFileInfo(file).isFile()) {
                missing << library;
                continue;
            }
            const AttachedWorkingCopy attached(dm, connection, file, QStringLiteral("lib"));
            QSqlQuery query(connection);
            // UPDATE ... FROM sets each matching ZCSB line's market price from lib.SCB for the
            // group's sub-projects; the ids are bound to the placeholders of the in list.
            done = attached.attached()
                       ? runStatement(query, QStringLiteral("update ZCSB as a set SCJG=b.SCJG from lib.SCB as b where a.GCID in (%1) and %2")
                                                 .arg(placeholderList(ids.size()), priceMatch(match)),
                                      ids, error)
                       : (*error = attached.error(), false);
            restored = restored || done;
        }
    }
    closeSqliteConnection(name);
    // Example: with library X missing and Y present and updated, the result is true and X's
    // sub-projects are left untouched. With both missing, the result is false and the reason names
    // "X、Y".
    if (done && !restored) {
        *error = noLibraryReason(missing);
        return false;
    }
    return done;
}

} // namespace

namespace BatchProcessing {

bool readMarkedProjects(const QSqlDatabase &system, QList<MarkedProject> *projects, QString *error)
{
    QSqlQuery query(system);
    // ZLID=FLID picks project rows rather than sub-project rows, and SZ<>0 picks the marked ones.
    if (!runStatement(query, QStringLiteral("select ID,ZLID,GCBH,GCMC,XMLJ from glXMGL where ZLID=FLID and SZ<>0 order by PX,FXPX"),
                      {}, error))
        return false;
    // The list is cleared only after the statement runs, so a failed read leaves it as it was.
    projects->clear();
    while (query.next())
        projects->append({query.value(0).toInt(), query.value(1).toString(), query.value(2).toString(),
                          query.value(3).toString(), query.value(4).toString()});
    return true;
}

QString startRefusal(qsizetype markedCount, bool projectWindowOpen)
{
    // The selection is checked before open windows, so an empty selection gets that message even
    // with a project open.
    if (markedCount == 0)
        return QStringLiteral("请选择要批量处理的工程。");
    if (projectWindowOpen)
        return QStringLiteral("请先关闭所有工程。");
    return {};
}

QString confirmation(Operation operation, const QString &caption)
{
    switch (operation) {
    case Operation::EquipmentLibrary:
        return QStringLiteral("确实要更新工程的设备材料库为［%1］吗？").arg(caption);
    case Operation::PricesByNameSpecUnit:
    case Operation::PricesByCode:
        return QStringLiteral("确实要据选择的材料库来恢复主材及设备市场价吗？\r\n注：%1进行恢复。").arg(caption);
    case Operation::FeeTemplates:
    case Operation::OtherCostTemplate:
        return QStringLiteral("确实要用标准%1，来更新选择工程吗？").arg(caption);
    default:
        return {};
    }
}

QString proposedExportFolder(const QString &parent, Operation operation, const QDate &today)
{
    // Any operation other than the Excel and Word exports gets "PDF".
    const QString format = operation == Operation::ExportExcel ? QStringLiteral("Excel")
                           : operation == Operation::ExportWord ? QStringLiteral("Word")
                                                                : QStringLiteral("PDF");
    // parent is joined without a separator, so it must already end with one; the date is today's,
    // in yyyyMMdd form.
    return parent + QStringLiteral("导出的工程(%1)-%2").arg(format, today.toString(QStringLiteral("yyyyMMdd")));
}

bool setEquipmentLibrary(const TDM &dm, const QString &file, const QString &library, QString *error)
{
    const QString copy = StoreFiles::editedWorkingCopy(dm, file, [&](const QSqlDatabase &database, QString *why) {
        QSqlQuery query(database);
        return runStatement(query, QStringLiteral("update JBXX set SBCLK=?"), {library}, why);
    }, error);
    // An empty path means the copy or the edit failed, with the reason in error.
    if (copy.isEmpty())
        return false;
    if (dm.EncDataFile(copy, file, true, error))
        return true;
    // The copy is removed when it cannot be written back, so no working copy is left behind.
    removeDatabaseFile(copy);
    return false;
}

bool registerEquipmentLibrary(const QSqlDatabase &system, const QString &projectKey, const QString &library,
                              QString *error)
{
    QSqlQuery query(system);
    // FLID=? matches the project row and every sub-project row under it.
    return runStatement(query, QStringLiteral("update glXMGL set SBCLK=? where FLID=?"), {library, projectKey}, error);
}

bool subProjectLibraries(const QSqlDatabase &system, const QString &projectKey, QList<SubProjectLibrary> *rows,
                         QString *error)
{
    QSqlQuery query(system);
    // ZLID<>FLID keeps only sub-project rows, in their order within the project.
    if (!runStatement(query, QStringLiteral("select ZLID,SBCLK from glXMGL where ZLID<>FLID and FLID=? order by FXPX"),
                      {projectKey}, error))
        return false;
    rows->clear();
    while (query.next())
        rows->append({ProjectRegister::jbxxIdOfKey(query.value(0).toString()), query.value(1).toString()});
    return true;
}

bool restoreMarketPrices(const TDM &dm, const QString &file, const QList<SubProjectLibrary> &subProjects,
                         const QString &libraryFolder, Operation match, QString *error)
{
    QString refusal;
    // Every change is made in the decrypted working copy; the project file is rewritten only when
    // the restore succeeds.
    const QString copy = dm.DecDataFile(file, &refusal);
    if (copy.isEmpty()) {
        *error = QStringLiteral("工程文件［%1］无法读取：%2").arg(file, refusal);
        return false;
    }
    if (restoreInCopy(dm, copy, subProjects, libraryFolder, match, error) && dm.EncDataFile(copy, file, true, error))
        return true;
    // On any failure, the working copy is removed and nothing is encrypted back.
    removeDatabaseFile(copy);
    return false;
}

BatchOutcome runOverProjects(const QList<MarkedProject> &projects, const ProjectStep &step)
{
    BatchOutcome outcome;
    // outcome is captured by reference, so projects handled before a cancel stay in done.
    const auto work = [&](JobContext &job, QString *) {
        for (qsizetype n = 0; n < projects.size(); ++n) {
            // Cancellation is seen only between projects: a cancel during the second of three
            // projects lets that one finish and stops before the third.
            if (!job.reportProgress(n, projects.size()))
                return false;
            const MarkedProject &project = projects.at(n);
            // A project whose file is missing is skipped and counted neither as done nor as
            // failed.
            if (!QFileInfo(TDM::XDToZD(project.path)).isFile())
                continue;
            QString why;
            if (step(project, &why))
                outcome.done.append(project);
            else
                outcome.failures.append(project.name + QStringLiteral("：") + why);
        }
        job.reportProgress(projects.size(), projects.size());
        return true;
    };
    QString error;
    const QString text = QStringLiteral("共有%1个工程，正在处理...").arg(projects.size());
    outcome.cancelled = runJob(text, work, &error) == JobStatus::Cancelled;
    return outcome;
}

BatchOutcome setEquipmentLibraries(TDM &dm, const QList<MarkedProject> &projects, const QString &library)
{
    // The register rows follow the files even when the batch is stopped half-way.
    StoreJournal journal;
    // Every project is journalled before any file changes; a journal that cannot be saved stops
    // the batch with nothing touched.
    for (const MarkedProject &project : projects)
        journal.addProject(project.key, project.path);
    BatchOutcome outcome;
    QString error;
    if (!journal.save(&error)) {
        outcome.failures.append(error);
        return outcome;
    }
    outcome = runOverProjects(projects, [&dm, &library](const MarkedProject &project, QString *why) {
        const bool changed = setEquipmentLibrary(dm, TDM::XDToZD(project.path), library, why);
        if (changed)
            StoreJournal::reached("file changed");
        return changed;
    });
    // Only the projects whose file changed get their register rows updated, all in one
    // transaction.
    const bool registered = runInTransaction(dm.acSys(), [&] {
        for (const MarkedProject &project : std::as_const(outcome.done)) {
            if (!registerEquipmentLibrary(dm.acSys(), project.key, library, &error))
                return false;
        }
        return true;
    }, &error);
    // A failed register update is reported as one more failure, while the files already changed
    // stay changed.
    if (!registered)
        outcome.failures.append(error);
    StoreJournal::reached("registered");
    dm.SaveSystemDatabaseIfChanged();
    return outcome;
}

QString failureMessage(const BatchOutcome &outcome)
{
    if (outcome.failures.isEmpty())
        return {};
    return QStringLiteral("以下工程处理失败：\r\n") + outcome.failures.join(QStringLiteral("\r\n"));
}

QString closingMessage(const BatchOutcome &outcome, qsizetype total, const QString &exportFolder)
{
    QStringList parts;
    if (outcome.cancelled)
        parts << QStringLiteral("批量处理已取消：共%1个工程，已处理%2个。").arg(total).arg(outcome.done.size());
    // The export folder is named only when at least one project was done.
    if (!exportFolder.isEmpty() && !outcome.done.isEmpty())
        parts << QStringLiteral("导出的文件在［%1］。").arg(exportFolder);
    if (!outcome.failures.isEmpty())
        parts << failureMessage(outcome);
    // The parts are separated by a blank line; when there is nothing to report, the text is empty.
    return parts.join(QStringLiteral("\r\n\r\n"));
}

} // namespace BatchProcessing
