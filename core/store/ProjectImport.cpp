#include "core/store/ProjectPackages.h"

#include "core/data/FileNames.h"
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
#include <QSet>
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
    const bool put = (staged && QFile::rename(file, imported->file)) || StoreFiles::copyFile(file, imported->file, error);
    if (put)
        StoreJournal::reached("file put");
    return put;
}

// Checks the files as project containers (working copies under checkFolder), then puts those
// that are into the work folder in order, each with its draft's rows or, when the draft has
// none, the file's own. What was put in goes to copied, why a file was not to problems.
void putIntoWorkFolder(const TDM &dm, const QStringList &files, const QList<Imported> &drafts, bool staged,
                       const QString &checkFolder, JobContext &job, StoreJournal *journal, QList<Imported> *copied,
                       QStringList *problems)
{
    const QList<StoreFiles::CheckedFile> checked = StoreFiles::readProjectRowsOfAll(dm, files, checkFolder, job);
    for (qsizetype n = 0; n < files.size() && !job.isCancelled(); ++n) {
        if (!checked.at(n).isProject) {
            problems->append(checked.at(n).error);
            continue;
        }
        Imported imported = drafts.at(n);
        if (imported.item.header.values.isEmpty())
            imported.item = checked.at(n).item;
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
    QSet<QString> chosenRows;
    if (!runStatement(query, QStringLiteral("select PX,ZLID,FLID from tmpDRXM where SZ<>0 order by PX,FXPX"), {}, &error))
        return {false, QStringLiteral("导入工程失败：") + error, {}, 0};
    while (query.next()) {
        chosenRows.insert(query.value(1).toString());
        if (query.value(1) == query.value(2))
            chosen.append(query.value(0).toInt());
    }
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
        Imported draft{project.item, {}, m + p};
        const QString key = QStringLiteral("%1").arg(p, 5, 10, QLatin1Char('0'));
        draft.item.subProjects.removeIf([&](const RegisterRows::ItemRow &row) {
            return !chosenRows.contains(key + QStringLiteral("%1").arg(row.id, 3, 10, QLatin1Char('0')));
        });
        files.append(QDir(m_folders.at(p - 1)).filePath(project.fileName));
        drafts.append(draft);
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
    const auto work = [&](JobContext &job, QString *) {
        putIntoWorkFolder(dm, files, drafts, false, staging.path(), job, &journal, &copied, &problems);
        return true;
    };
    runJob(QStringLiteral("共有%1个项目，正在导入...").arg(files.size()), work, &error);
    ImportRegistration::registerAll(dm, copied, &problems);
    return importOutcome(problems);
}

} // namespace ProjectPackages
