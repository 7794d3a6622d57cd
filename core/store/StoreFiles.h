#pragma once

#include "core/register/RegisterRows.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

class JobContext;
class TDM;
class WorkingCopySession;

// File steps the store's commands share; each works on any thread, on connections of its own.
namespace StoreFiles {

// Reads the JBXX rows of a project file, in memory or, when it is large, through a working copy
// in workFolder (the user's data folder when "") that is removed afterwards; false with the
// reason when the file is no project container or holds no header row. The reason names the
// file as shownName, or by its path when shownName is "".
bool readProjectRows(const TDM &dm, const QString &file, RegisterRows::ItemFile *item, QString *error,
                     const QString &workFolder = {}, const QString &shownName = {});

// A file checked as a project container: its rows, or why it is none.
struct CheckedFile {
    bool isProject = false;
    RegisterRows::ItemFile item;
    QString error;
};
// readProjectRows for every file, on several threads, each with a folder of its own under
// workFolder for any working copies; the results in the files' order. The reasons name each file
// by its entry in shownNames, or by its path when shownNames is empty. Reports the files checked
// to the job, and calls starting (when given) as the check of file n begins, in the files' order,
// on whichever thread checks it; on a cancel the files not reached stay unchecked (no projects).
QList<CheckedFile> readProjectRowsOfAll(const TDM &dm, const QStringList &files, const QStringList &shownNames,
                                        const QString &workFolder, JobContext &job,
                                        const std::function<void(qsizetype n)> &starting = {});

// Opens the session on a project file and changes its working copy by edit in one transaction;
// false with the reason, the session discarded, when any step failed. The caller packs the copy
// and ends the session.
using Edit = std::function<bool(const QSqlDatabase &database, QString *error)>;
bool openEdited(WorkingCopySession &session, const QString &file, const Edit &edit, QString *error);
// A working copy of a project file changed by edit in one transaction; the copy's path, or ""
// with the reason (the copy removed) when any step failed.
QString editedWorkingCopy(const TDM &dm, const QString &file, const Edit &edit, QString *error);

// Removes the JBXX rows of the sub-projects and their rows in every sub-project table, then
// writes the sum of the remaining sub-projects' GCZJ into the header row, and into total.
bool removeSubProjects(const QSqlDatabase &database, const QList<int> &jbxxIds, double *total, QString *error);

// Copies a regular file to a new path (never over anything standing there, never through a
// link); false with the reason.
bool copyFile(const QString &from, const QString &to, QString *error);

} // namespace StoreFiles
