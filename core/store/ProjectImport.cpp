#include "core/store/ProjectPackages.h"

#include "core/data/FileNames.h"
#include "core/data/RegularFiles.h"
#include "core/data/SqlStatement.h"
#include "core/data/uDM.h"
#include "core/jobs/BackgroundJob.h"
#include "core/store/ImportRegistration.h"
#include "core/store/StagingFolder.h"
#include "core/store/StoreFiles.h"
#include "core/store/StoreJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <functional>

namespace {

using ImportRegistration::Imported;

QString defaultFolder()
{
    return FileNames::canonicalPath(TDM::XDToZD(DefWorkPath));
}

// Puts a checked project file into the default work folder under the name chosen for it. A
// file of the import's own staging folder is moved, a file the user chose is copied.
bool putIntoWorkFolder(const QString &file, bool staged, const QString &target, QString *error)
{
    bool put = false;
    if (!staged)
        put = StoreFiles::copyFile(file, target, error);
    else if (RegularFiles::moveToNew(file, target))
        put = true;
    else
        *error = QStringLiteral("无法把［%1］移到［%2］").arg(QFileInfo(file).fileName(), target);
    if (put)
        StoreJournal::reached("file put");
    return put;
}

// The sub-projects the file holds, in its order: with the values of the index where it lists
// them, else the file's own. What an index lists beyond them is nowhere to be found.
QList<RegisterRows::ItemRow> subProjectsHeld(const QList<RegisterRows::ItemRow> &listed,
                                             const QList<RegisterRows::ItemRow> &held)
{
    QHash<int, qsizetype> byId;
    for (qsizetype i = 0; i < listed.size(); ++i)
        byId.insert(listed.at(i).id, i);
    QList<RegisterRows::ItemRow> rows;
    for (const RegisterRows::ItemRow &row : held)
        rows.append(byId.contains(row.id) ? listed.at(byId.value(row.id)) : row);
    return rows;
}

// A name in the folder of path that no file there takes (not even a link) and that is not
// among the names chosen for files not put in yet.
QString freeName(const QString &path, const QSet<QString> &chosen)
{
    const QFileInfo info(path);
    QString name = TDM::GetOnlyFile(path);
    for (int n = 1; chosen.contains(name); ++n)
        name = TDM::GetOnlyFile(QDir(info.path()).filePath(
            QStringLiteral("%1-%2.%3").arg(info.completeBaseName()).arg(n, 2, 10, QLatin1Char('0')).arg(info.suffix())));
    return name;
}

// A file to put into the work folder: where it comes from and what it becomes.
struct Placement {
    QString source;
    Imported imported;
};

// The files that are project containers (checked as working copies under checkFolder), each
// with its draft's rows for the sub-projects the file holds or, when the draft has none, the
// file's own, and a free name of its own in the default work folder. Why a file is not one goes
// to problems, naming it as shownNames does (by its path when empty). starting (when given)
// hears of each file as its check begins.
QList<Placement> placements(const TDM &dm, const QStringList &files, const QStringList &shownNames,
                            const QList<Imported> &drafts, const QString &checkFolder, JobContext &job,
                            QStringList *problems, const std::function<void(qsizetype n)> &starting)
{
    const QList<StoreFiles::CheckedFile> checked =
        StoreFiles::readProjectRowsOfAll(dm, files, shownNames, checkFolder, job, starting);
    const QDir folder(defaultFolder());
    QSet<QString> names;
    QList<Placement> placed;
    for (qsizetype n = 0; n < checked.size() && !job.isCancelled(); ++n) {
        if (!checked.at(n).isProject) {
            problems->append(checked.at(n).error);
            continue;
        }
        Imported imported = drafts.at(n);
        if (imported.item.header.values.isEmpty())
            imported.item = checked.at(n).item;
        else
            imported.item.subProjects = subProjectsHeld(imported.item.subProjects, checked.at(n).item.subProjects);
        imported.file = freeName(folder.filePath(QFileInfo(files.at(n)).fileName()), names);
        names.insert(imported.file);
        placed.append({files.at(n), imported});
    }
    return placed;
}

// Puts the files that are projects into the work folder in order. They are recorded all at once
// before the first is put: each stays only once it is registered. What was put in goes to
// copied, why a file was not to problems. Files of the import's own staging folder are named by
// their names in the package, since their staging paths mean nothing to the user. starting
// (when given) hears of each file as its check begins.
void putIntoWorkFolder(const TDM &dm, const QStringList &files, const QList<Imported> &drafts, bool staged,
                       const QString &checkFolder, JobContext &job, StoreJournal *journal, QList<Imported> *copied,
                       QStringList *problems, const std::function<void(qsizetype n)> &starting = {})
{
    QStringList shownNames;
    if (staged) {
        for (const QString &file : files)
            shownNames.append(QFileInfo(file).fileName());
    }
    const QList<Placement> placed = placements(dm, files, shownNames, drafts, checkFolder, job, problems, starting);
    if (placed.isEmpty() || job.isCancelled())
        return;
    for (const Placement &placement : placed)
        journal->addFile(TDM::GetSaveItemPath(placement.imported.file));
    QString why;
    if (!journal->save(&why)) {
        problems->append(why);
        return;
    }
    for (const Placement &placement : placed) {
        if (job.isCancelled())
            return;
        if (putIntoWorkFolder(placement.source, staged, placement.imported.file, &why))
            copied->append(placement.imported);
        else
            problems->append(why);
    }
}

// What an import says when it left something out.
StoreOutcome importOutcome(const QStringList &problems)
{
    if (problems.isEmpty())
        return {true, {}, {}, 0};
    return {true, QStringLiteral("以下内容未导入：\n") + problems.join(QLatin1Char('\n')), {}, 0};
}

} // namespace

namespace ProjectPackages {

StoreOutcome PackageImport::importChosen()
{
    QSqlQuery query(m_dm.acSys());
    QString error;
    QList<int> chosen;
    if (!runStatement(query, QStringLiteral("select PX from tmpDRXM where SZ<>0 and ZLID=FLID order by PX"), {}, &error))
        return {false, QStringLiteral("导入工程失败：") + error, {}, 0};
    while (query.next())
        chosen.append(query.value(0).toInt());
    query.finish();
    const int m = ImportRegistration::nextOrder(m_dm, &error);
    if (m == 0)
        return {false, QStringLiteral("导入工程失败：") + error, {}, 0};
    if (chosen.isEmpty())
        return importOutcome(m_refused);
    QStringList files;
    QList<Imported> drafts;
    for (const int p : chosen) {
        const ItemInfo::IndexedProject &project = m_projects.at(p - 1);
        files.append(QDir(m_folders.at(p - 1)).filePath(project.fileName));
        drafts.append({project.item, {}, m + p});
    }
    QList<Imported> copied;
    QStringList problems = m_refused;
    StoreJournal journal;
    const auto work = [&](JobContext &job, QString *) {
        putIntoWorkFolder(m_dm, files, drafts, true, m_staging->path(), job, &journal, &copied, &problems);
        return true;
    };
    runJob(QStringLiteral("正在导入工程，请稍候..."), work, &error);
    ImportRegistration::registerAll(m_dm, copied, &problems);
    return importOutcome(problems);
}

QString fileImportRefusal(const QStringList &files)
{
    if (files.isEmpty() || FileNames::canonicalPath(QFileInfo(files.first()).absolutePath()) != defaultFolder())
        return {};
    return QStringLiteral("不能纳入当前目录［%1］下项目。").arg(defaultFolder());
}

StoreOutcome importProjectFiles(TDM &dm, const QStringList &files)
{
    QString error;
    const int m = ImportRegistration::nextOrder(dm, &error);
    if (m == 0)
        return {false, QStringLiteral("导入工程文件失败：") + error, {}, 0};
    StagingFolder staging;
    if (!staging.isValid())
        return {false, QStringLiteral("导入工程文件失败：无法创建临时目录"), {}, 0};
    QList<Imported> drafts;
    for (qsizetype n = 0; n < files.size(); ++n)
        drafts.append({{}, {}, m + static_cast<int>(n)});
    QList<Imported> copied;
    QStringList problems;
    StoreJournal journal;
    // The window names the file being imported, counted from 1.
    const auto label = [&files](qsizetype n) {
        return QStringLiteral("共有%1个项目，正在导入第%2个项目...").arg(files.size()).arg(n + 1);
    };
    const auto work = [&](JobContext &job, QString *) {
        putIntoWorkFolder(dm, files, drafts, false, staging.path(), job, &journal, &copied, &problems,
                          [&job, &label](qsizetype n) { job.tell(label(n)); });
        return true;
    };
    runJob(label(0), work, &error);
    ImportRegistration::registerAll(dm, copied, &problems);
    return importOutcome(problems);
}

} // namespace ProjectPackages
