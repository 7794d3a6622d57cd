#include "core/store/ProjectStore.h"

#include "core/data/FileNames.h"
#include "core/data/SqlStatement.h"
#include "core/data/uDM.h"
#include "core/jobs/BackgroundJob.h"
#include "core/store/ItemInfo.h"
#include "core/store/StagingFolder.h"
#include "core/store/StoreArchiving.h"
#include "core/store/StoreFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

namespace {

QString defaultFolder()
{
    return FileNames::canonicalPath(TDM::XDToZD(DefWorkPath));
}

// A path with its folder made canonical and its own name as it stands, so that a link is known
// by its own name and never by what it points to.
QString pathOfName(const QString &path)
{
    const QFileInfo info(path);
    return FileNames::canonicalPath(info.absolutePath()) + QLatin1Char('/') + info.fileName();
}

// The folder's project files that no register row names and no window has open; only regular
// files count, what else bears the extension (a link, a pipe) goes to others.
struct FolderFiles {
    QStringList unregistered;
    QStringList others;
};

FolderFiles unregisteredFiles(TDM &dm, const QString &folder, const ProjectStore::OpenCheck &isOpen, QString *error)
{
    QSet<QString> registered;
    QSqlQuery query(dm.acSys());
    if (!runStatement(query, QStringLiteral("select XMLJ from glXMGL where ZLID=FLID"), {}, error))
        return {};
    while (query.next())
        registered.insert(pathOfName(TDM::XDToZD(query.value(0).toString())));
    FolderFiles files;
    // Folders are listed for the links among them; a folder of the user's own is no project file.
    const QDir dir(folder, QStringLiteral("*.kova"), QDir::Name,
                   QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : dir.entryInfoList()) {
        const QString file = pathOfName(entry.filePath());
        if (entry.isDir() && !entry.isSymLink())
            continue;
        if (entry.isSymLink() || !entry.isFile())
            files.others.append(entry.fileName());
        else if (!registered.contains(file) && !(isOpen && isOpen(file)))
            files.unregistered.append(file);
    }
    return files;
}

// Indexes the files from their own JBXX rows; files that cannot be read stay out of the index
// but go into the archive.
bool indexFiles(const TDM &dm, const QStringList &files, const QString &iniPath, QString *error)
{
    QList<ItemInfo::IndexedProject> projects;
    for (const QString &file : files) {
        ItemInfo::IndexedProject project{QFileInfo(file).fileName(), {}};
        QString unreadable;
        if (StoreFiles::readProjectRows(dm, file, &project.item, &unreadable))
            projects.append(project);
    }
    return projects.isEmpty() || ItemInfo::write(projects, iniPath, error);
}

} // namespace

namespace ProjectStore {

QString tidyQuestion()
{
    return QStringLiteral("确实要整理当前工作目录［%1］吗？\n注：此操作会把不在管理中的工程移入“回收站”").arg(defaultFolder());
}

StoreOutcome tidyWorkFolder(TDM &dm, const OpenCheck &isOpen)
{
    const QString folder = defaultFolder();
    QString error;
    const FolderFiles found = unregisteredFiles(dm, folder, isOpen, &error);
    if (!error.isEmpty())
        return {false, QStringLiteral("整理工作目录失败：") + error, {}, 0};
    const QString othersLeft = found.others.isEmpty()
        ? QString()
        : QStringLiteral("以下不是普通文件（如链接），未移入回收站：\n") + found.others.join(QLatin1Char('\n'));
    const QStringList &files = found.unregistered;
    if (files.isEmpty())
        return {true, othersLeft, {}, 0};
    StagingFolder staging;
    const QString archive = StoreArchiving::recycleBinPath(
        tidyArchiveName(QFileInfo(folder).fileName(), static_cast<int>(files.size()), QDate::currentDate()));
    const auto work = [&](JobContext &, QString *reason) {
        return staging.isValid() && indexFiles(dm, files, staging.filePath(ItemInfo::FileName), reason)
            && StoreArchiving::archiveStaged(staging, files, archive, reason);
    };
    if (runJob(QStringLiteral("正在整理当前工作目录，请稍候..."), work, &error) != JobStatus::Succeeded)
        return {false, QStringLiteral("整理工作目录失败：") + error, {}, 0};
    for (const QString &file : files)
        QFile::remove(file);
    return {true, othersLeft, archive, 0};
}

} // namespace ProjectStore
