/*
 * Shared file steps of the store commands: reading a project file's JBXX rows out of its
 * container, singly or on a few threads, editing a working copy in one transaction, removing
 * sub-projects and recomputing the header total, and copying files. readProjectRowsOfAll runs
 * readProjectRows per file, and editedWorkingCopy wraps openEdited.
 */
#include "core/store/StoreFiles.h"

#include "core/data/ProjectTables.h"
#include "core/data/RegularFiles.h"
#include "core/data/SqlStatement.h"
#include "core/data/SqlTransaction.h"
#include "core/data/WorkingCopySession.h"
#include "core/data/uDM.h"
#include "core/jobs/BackgroundJob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Reading a project file out of its container costs far more than reading its rows; a few
// threads share it.
constexpr int MaxCheckThreads = 4;

} // namespace

namespace StoreFiles {

bool readProjectRows(const TDM &dm, const QString &file, RegisterRows::ItemFile *item, QString *error,
                     const QString &workFolder, const QString &shownName)
{
    const QString shown = shownName.isEmpty() ? file : shownName;
    bool held = false;
    // held records whether readItemFile found the rows, so an empty container is reported apart
    // from a failed read.
    const auto read = [&](sqlite3 *db) {
        held = RegisterRows::readItemFile(db, QString(), item);
        return true;
    };
    QString refusal;
    if (!dm.container().readDatabase(TDM::XDToZD(file), workFolder.isEmpty() ? UserDataPath : workFolder, read,
                                     &refusal)) {
        *error = QStringLiteral("工程文件［%1］无法读取：%2").arg(shown, refusal);
        return false;
    }
    if (!held)
        *error = QStringLiteral("工程文件［%1］中没有工程").arg(shown);
    return held;
}

QList<CheckedFile> readProjectRowsOfAll(const TDM &dm, const QStringList &files, const QStringList &shownNames,
                                        const QString &workFolder, JobContext &job,
                                        const std::function<void(qsizetype n)> &starting)
{
    QList<CheckedFile> checked(files.size());
    CheckedFile *results = checked.data(); // each thread writes the results of its own files
    qsizetype next = 0;
    std::mutex taking; // the files are taken, and starting hears of them, in their order
    std::atomic<qsizetype> done{0};
    // Returns -1 once every file is taken or the job is cancelled. Because starting runs under the
    // lock, its calls follow file order across threads.
    const auto take = [&]() -> qsizetype {
        const std::lock_guard lock(taking);
        if (next >= files.size() || job.isCancelled())
            return -1;
        if (starting)
            starting(next);
        return next++;
    };
    // Each thread takes the next file until none is left; the job's own thread also reports.
    const auto check = [&](int thread, bool reports) {
        // A subfolder per thread keeps concurrent working copies apart. rmdir removes it only when
        // it is empty.
        const QString folder = QDir(workFolder).filePath(QStringLiteral("check-%1").arg(thread));
        QDir().mkpath(folder);
        for (qsizetype n = take(); n >= 0; n = take()) {
            CheckedFile &result = results[n];
            result.isProject = readProjectRows(dm, files.at(n), &result.item, &result.error, folder,
                                               shownNames.value(n));
            // done is atomic because helpers increment it too. Only thread 0 calls reportProgress.
            ++done;
            if (reports)
                job.reportProgress(done, files.size());
        }
        QDir().rmdir(folder);
    };
    // Takes the least of 4, the ideal thread count and the file count, each at least 1. For
    // example, 2 files on 8 cores give 2 threads, one of them a helper.
    const int threads = static_cast<int>(std::min<qsizetype>({MaxCheckThreads, std::max(1, QThread::idealThreadCount()),
                                                              std::max<qsizetype>(1, files.size())}));
    std::vector<std::thread> helpers;
    for (int thread = 1; thread < threads; ++thread)
        helpers.emplace_back(check, thread, false);
    // The calling thread checks as thread 0. Every helper is joined before checked is returned,
    // since they write into its buffer.
    check(0, true);
    for (std::thread &helper : helpers)
        helper.join();
    return checked;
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
    // One placeholder per id; the same bound list serves the JBXX delete and each sub-project
    // table.
    const QString list = placeholderList(ids.size());
    QSqlQuery query(database);
    // XM=0 limits the delete to sub-project rows, so a header id in jbxxIds stays.
    if (!runStatement(query, QStringLiteral("delete from JBXX where XM=0 and ID in (%1)").arg(list), ids, error))
        return false;
    for (const QString &table : SubProjectTables) {
        if (!runStatement(query, QStringLiteral("delete from %1 where GCID in (%2)").arg(table, list), ids, error))
            return false;
    }
    // coalesce gives 0 when no sub-project remains. For example, remaining GCZJ 100 and 250.5 give
    // 350.5, written to every row with XM<>0.
    if (!runStatement(query, QStringLiteral("select coalesce(sum(GCZJ),0) from JBXX where XM=0"), {}, error)
        || !query.next())
        return false;
    *total = query.value(0).toDouble();
    // Ends the select's result before the same query object runs the update.
    query.finish();
    return runStatement(query, QStringLiteral("update JBXX set GCZJ=? where XM<>0"), {*total}, error);
}

bool copyFile(const QString &from, const QString &to, QString *error)
{
    if (RegularFiles::copyToNew(from, to))
        return true;
    *error = QStringLiteral("无法把［%1］复制到［%2］").arg(from, to);
    return false;
}

} // namespace StoreFiles
