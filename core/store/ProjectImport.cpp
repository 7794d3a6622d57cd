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
#include <QSqlQuery>

namespace {

using ImportRegistration::Imported;

QString defaultFolder()
{
    return FileNames::canonicalPath(TDM::XDToZD(DefWorkPath));
}

// Puts a checked project file into the default work folder under a free name. A file of the
// import's own staging folder is moved, a file the user chose is copied. The file stays only
// once it is registered.
bool putIntoWorkFolder(const QString &file, bool staged, StoreJournal *journal, Imported *imported, QString *error)
{
    imported->file = TDM::GetOnlyFile(QDir(defaultFolder()).filePath(QFileInfo(file).fileName()));
    journal->addFile(imported->file);
    if (!journal->save(error))
        return false;
    bool put = false;
    if (!staged)
        put = StoreFiles::copyFile(file, imported->file, error);
    else if (RegularFiles::moveToNew(file, imported->file))
        put = true;
    else
        *error = QStringLiteral("无法把［%1］移到［%2］").arg(QFileInfo(file).fileName(), imported->file);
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

// Checks the files as project containers (working copies under checkFolder), then puts those
// that are into the work folder in order, each with its draft's rows for the sub-projects the
// file holds or, when the draft has none, the file's own. What was put in goes to copied, why
// a file was not to problems. starting (when given) hears of each file as its check begins.
void putIntoWorkFolder(const TDM &dm, const QStringList &files, const QList<Imported> &drafts, bool staged,
                       const QString &checkFolder, JobContext &job, StoreJournal *journal, QList<Imported> *copied,
                       QStringList *problems, const std::function<void(qsizetype n)> &starting = {})
{
    const QList<StoreFiles::CheckedFile> checked =
        StoreFiles::readProjectRowsOfAll(dm, files, checkFolder, job, starting);
    for (qsizetype n = 0; n < files.size() && !job.isCancelled(); ++n) {
        if (!checked.at(n).isProject) {
            problems->append(checked.at(n).error);
            continue;
        }
        Imported imported = drafts.at(n);
        if (imported.item.header.values.isEmpty())
            imported.item = checked.at(n).item;
        else
            imported.item.subProjects = subProjectsHeld(imported.item.subProjects, checked.at(n).item.subProjects);
        QString why;
        if (putIntoWorkFolder(files.at(n), staged, journal, &imported, &why))
            copied->append(imported);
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
