/*
 * Turns a staging folder into a package archive. archiveStaged copies the given files in by their
 * file names, then writes every file the folder holds. archiveFiles runs that same step as a
 * background job, and recycleBinPath picks a free destination.
 */
#include "core/store/StoreArchiving.h"

#include "core/data/FileNames.h"
#include "core/data/uDM.h"
#include "core/jobs/BackgroundJob.h"
#include "core/store/PackageArchive.h"
#include "core/store/ProjectStore.h"
#include "core/store/StagingFolder.h"
#include "core/store/StoreFiles.h"

#include <QDir>
#include <QFileInfo>

namespace StoreArchiving {

QString recycleBinPath(const QString &name)
{
    const QString folder = ProjectStore::recycleBinFolder();
    QDir().mkpath(folder);
    return TDM::GetOnlyFile(folder + FileNames::safeFileName(name));
}

bool archiveStaged(const StagingFolder &staging, const QStringList &files, const QString &archive, QString *error)
{
    for (const QString &file : files) {
        // Paths that are no regular file are skipped. Two files with one name meet at one staging
        // path, and since copyFile never writes over a file, the second fails.
        if (QFileInfo(file).isFile() && !StoreFiles::copyFile(file, staging.filePath(QFileInfo(file).fileName()), error))
            return false;
    }
    QList<PackageArchive::Member> members;
    // Members are sorted by name, so the archive's order never follows the order of files.
    for (const QString &name : QDir(staging.path()).entryList(QDir::Files, QDir::Name))
        members.append({name, staging.filePath(name)});
    return PackageArchive::write(archive, members, error);
}

bool archiveFiles(const StagingFolder &staging, const QStringList &files, const QString &archive, const QString &text,
                  QString *error)
{
    const auto work = [&](JobContext &, QString *reason) { return archiveStaged(staging, files, archive, reason); };
    return runJob(text, work, error) == JobStatus::Succeeded;
}

} // namespace StoreArchiving
