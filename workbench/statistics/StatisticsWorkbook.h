#pragma once

// The statistics workbook of the project manager: the computed costs, fees and main materials
// and equipment of the marked projects gathered into one workbook. It reads the project files
// through working copies and changes no project file and no register row.
//
// The manager's command calls it so:
//     const QList<statistics::Project> projects = statistics::readMarkedProjects(DM->acSys(), &error);
//     (none: "请选择要进行统计的项目。"; a save dialog proposes statistics::proposedFileName(...))
//     statistics::writeStatisticsWorkbook(projects, chosenName, &error);   // Failed: show error

#include "core/jobs/BackgroundJob.h"
#include "workbench/statistics/StatisticsSheets.h"

#include <QDate>
#include <QSqlDatabase>

#include <functional>

class TDM;

namespace statistics {

// The marked projects of the register that have sub-project rows, in the register's order,
// each with its heading on the material sheet; empty with error on failure.
QList<Project> readMarkedProjects(const QSqlDatabase &system, QString *error);

// The name the save dialog proposes: "统计分析(N个工程)-YYYYMMDD.xlsx" in folder.
QString proposedFileName(const QString &folder, qsizetype projectCount, const QDate &today);
// The file written for the name chosen: a name ending in ".htm" or ".html" is written as HTML;
// any other gets ".xlsx" unless it ends so.
QString workbookFileName(const QString &chosen);

// The work on the job's thread: gathers the projects' rows into TEMP tables on a scratch
// connection of the job's own, one working copy at a time, and writes the sheets to file.
// A project whose file is missing contributes no rows; one that cannot be read stops the work
// with its name. Nothing is written when it fails or is cancelled.
bool buildStatistics(JobContext &job, const TDM &dm, const QList<Project> &projects,
                     const SheetOptions &options, const QString &file, QString *error);

using FileOpener = std::function<void(const QString &file)>;

// The one entry of the manager's command: runs buildStatistics on the background job (progress
// over the projects, cancel between them) with the program's formats and place, into
// workbookFileName(chosen), then hands the file to opener.
JobStatus writeStatisticsWorkbook(const QList<Project> &projects, const QString &chosen, QString *error,
                                  const FileOpener &opener);

} // namespace statistics
