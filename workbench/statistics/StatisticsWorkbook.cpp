/*
 * Reads the marked projects from the register and builds the workbook on a background job.
 * buildStatistics opens an in-memory scratch connection, attaches each project's working copy in
 * turn and adds its rows to Tables, then lays out the sheets and writes HTML or xlsx depending on
 * the file name. Progress counts one step per project and one for writing, and cancellation is
 * checked before each project and before writing. writeStatisticsWorkbook supplies the program's
 * settings and opens the file only after success.
 */
#include "workbench/statistics/StatisticsWorkbook.h"

#include "core/data/AttachedWorkingCopy.h"
#include "core/data/FileNames.h"
#include "core/data/SqlStatement.h"
#include "core/data/uDM.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace statistics {

namespace {

// The heading over a project's columns: its name over the short names of its sub-projects.
QString headingOf(const QSqlDatabase &system, const QString &name, const QVariant &key)
{
    // Sub-project rows are those whose FLID is the project's key and differs from their own ZLID.
    // Each short name is the first two characters of the name followed by the first two of the
    // type, so name ABCD and type EF give ABEF.
    QSqlQuery query(system);
    runStatementOrThrow(query, u"select substr(coalesce(GCMC,''),1,2)||substr(coalesce(GCLX,''),1,2) from glXMGL "
                               "where ZLID<>FLID and FLID=? order by FXPX"_s,
                        {key});
    QStringList shortNames;
    while (query.next())
        shortNames.append(query.value(0).toString());
    // The name sits on the first line and the short names, joined by /, on the second.
    return name + u'\n' + shortNames.join(u'/');
}

bool isHtmlName(const QString &file)
{
    return file.endsWith(u".htm"_s, Qt::CaseInsensitive) || file.endsWith(u".html"_s, Qt::CaseInsensitive);
}

} // namespace

QList<Project> readMarkedProjects(const QSqlDatabase &system, QString *error)
{
    QList<Project> projects;
    try {
        QSqlQuery query(system);
        // Projects are the rows whose ZLID equals FLID. The inner join with the counts of their
        // child rows leaves out projects without sub-project rows, and SZ<>0 keeps only the marked
        // ones.
        runStatementOrThrow(query, u"select a.ZLID,a.GCPC,a.GCBH,a.GCMC,a.XMLJ,b.CT from glXMGL a join "
                                   "(select FLID,count(1) as CT from glXMGL where ZLID<>FLID group by FLID) b "
                                   "on a.ZLID=b.FLID where a.ZLID=a.FLID and a.SZ<>0 order by a.PX,a.FXPX"_s);
        while (query.next()) {
            Project project{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                            query.value(3).toString(), query.value(4).toString(), query.value(5).toInt(), {}};
            project.heading = headingOf(system, project.name, query.value(0));
            projects.append(project);
        }
    } catch (const DatabaseError &failure) {
        *error = failure.text();
        // A failure returns no projects, not the ones read so far.
        return {};
    }
    return projects;
}

QString proposedFileName(const QString &folder, qsizetype projectCount, const QDate &today)
{
    // Puts the project count and the date as yyyyMMdd into the name.
    return QDir(folder).filePath(u"统计分析(%1个工程)-%2.xlsx"_s.arg(projectCount).arg(today.toString(u"yyyyMMdd"_s)));
}

QString workbookFileName(const QString &chosen)
{
    return isHtmlName(chosen) ? chosen : FileNames::withExtension(chosen, u"xlsx"_s);
}

bool buildStatistics(JobContext &job, const TDM &dm, const QList<Project> &projects, const SheetOptions &options,
                     const QString &file, QString *error)
{
    // openDatabase reports its own error, and a connection that does not open ends the work.
    QSqlDatabase scratch = job.openDatabase(u":memory:"_s, error);
    if (!scratch.isOpen())
        return false;
    // One step per project, plus one for laying out and writing the sheets.
    const qint64 steps = projects.size() + 1;
    try {
        Tables tables(scratch);
        for (qsizetype k = 0; k < projects.size(); ++k) {
            if (!job.reportProgress(k, steps))
                return false;
            const Project &project = projects.at(k);
            // A missing file is skipped but still uses up its number k+1, so project numbers
            // follow the register positions.
            if (!QFileInfo(TDM::XDToZD(project.file)).isFile())
                continue;
            const AttachedWorkingCopy copy(dm, scratch, project.file, u"prj"_s);
            if (!copy.attached()) {
                *error = u"工程［%1］：%2"_s.arg(project.name, copy.error());
                return false;
            }
            tables.addProject(project, int(k + 1), copy.alias());
        }
        if (!job.reportProgress(projects.size(), steps))
            return false;
        const QList<Sheet> sheets = buildSheets(tables, projects, options);
        // The file's extension chooses the writer.
        return isHtmlName(file) ? writeHtml(sheets, file, error) : writeWorkbook(sheets, file, error);
    } catch (const DatabaseError &failure) {
        *error = failure.text();
        return false;
    }
}

JobStatus writeStatisticsWorkbook(const QList<Project> &projects, const QString &chosen, QString *error,
                                  const FileOpener &opener)
{
    const QString file = workbookFileName(chosen);
    const SheetOptions options{UseCity, PriceDecimals, AmountDecimals};
    const TDM &dm = *DM;
    const JobStatus status = runJob(
        u"正在生成统计分析，请稍候..."_s,
        [&](JobContext &job, QString *reason) { return buildStatistics(job, dm, projects, options, file, reason); },
        error);
    if (status != JobStatus::Succeeded)
        return status;
    // The file is opened only after the job has succeeded.
    opener(file);
    return status;
}

} // namespace statistics
