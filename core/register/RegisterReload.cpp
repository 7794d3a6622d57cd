/*
 * Rebuilds the register from a work folder and keeps the list of work folders in glGZML.
 * switchDefaultFolder looks up the folder row, reads each project file through a temporarily
 * attached working copy, and then writeRegister replaces glXMGL and moves the default flag in one
 * transaction. DefWorkPath and the saved system database change only after that transaction
 * succeeds. The folder functions read and write glGZML on dm.acSys(); most save the system
 * database after a successful change, while moveDefaultFolderOut packs it instead.
 */
#include "core/register/ProjectRegister.h"
#include "core/register/RegisterRows.h"

#include "core/data/FirstValue.h"
#include "core/data/AttachedWorkingCopy.h"
#include "core/data/SqlTransaction.h"
#include "core/data/uDM.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include <algorithm>

namespace {

using RegisterRows::ItemFile;
// The schema name the working copy is attached under, so that readItemFile reads reload_item.JBXX.
const QString ReloadAlias = QStringLiteral("reload_item");

// Reads the JBXX rows of a project file through its working copy, attached while it is read.
bool readRows(const TDM &dm, const QString &file, ItemFile *item)
{
    const AttachedWorkingCopy copy(dm, dm.acSys(), file, ReloadAlias);
    // False when the attach failed or when readItemFile failed, for example on a file without a
    // header row.
    return copy.attached() && RegisterRows::readItemFile(dm.acSys(), ReloadAlias + QLatin1Char('.'), item);
}

// The project files directly in the folder, in name order.
QStringList projectFiles(TDM &dm, const QString &folder)
{
    // TraDir leaves its names in dm.TraDirList, which is read here and then cleared so a later
    // call starts empty.
    dm.TraDir(folder, QStringLiteral("*.kova"), true);
    QStringList files;
    for (const QString &name : std::as_const(dm.TraDirList)) {
        // Only regular files are kept; a folder whose name matches the pattern is dropped.
        if (QFileInfo(QDir(folder).filePath(name)).isFile())
            files.append(name);
    }
    dm.TraDirList.clear();
    // Sorting fixes the order the projects are registered in, because writeRegister gives each
    // file its position as PX.
    std::sort(files.begin(), files.end());
    return files;
}

// Reads every project file of the folder; working copies are removed as soon as they are read.
QList<ItemFile> readFolder(TDM &dm, const QString &folder, const ReloadProgress &progress, QStringList *skipped)
{
    const QStringList files = projectFiles(dm, folder);
    QList<ItemFile> items;
    for (qsizetype n = 0; n < files.size(); ++n) {
        if (progress)
            progress(static_cast<int>(n + 1), static_cast<int>(files.size()));
        const QString path = QDir(folder).filePath(files.at(n));
        // A file that fails partway is dropped whole, even if some of its rows were read; only its
        // name goes to skipped.
        ItemFile item{TDM::GetSaveItemPath(path), {}, {}};
        if (readRows(dm, path, &item))
            items.append(item);
        else
            skipped->append(files.at(n));
    }
    return items;
}

// Replaces the register and makes the folder the default one, all in one transaction.
bool writeRegister(TDM &dm, const QList<ItemFile> &items, int folderId, QString *error)
{
    return runInTransaction(dm.acSys(), [&] {
        QSqlQuery query(dm.acSys());
        // The chosen folder gets MR 1 and every other folder 0, in the same transaction as the
        // register rewrite.
        if (!runStatement(query, QStringLiteral("update glGZML set MR=case when ID=? then 1 else 0 end"), {folderId},
                          error)
            || !runStatement(query, QStringLiteral("delete from glXMGL"), {}, error))
            return false;
        for (qsizetype n = 0; n < items.size(); ++n) {
            // PX is the 1-based position in items, which follows file name order.
            if (!RegisterRows::insertProject(query, items.at(n), static_cast<int>(n + 1), error))
                return false;
        }
        return true;
    }, error);
}

WorkFolder folderOf(const QSqlQuery &query)
{
    // The positions follow SelectFolders: ID, ML, BZ, MR, YX and PX fill id, path, note,
    // isDefault, exists and px.
    return {query.value(0).toInt(),        query.value(1).toString(), query.value(2).toString(),
            query.value(3).toInt() != 0, query.value(4).toInt() != 0, query.value(5).toInt()};
}

const QString SelectFolders = QStringLiteral("select ID,ML,BZ,MR,YX,PX from glGZML");

} // namespace

namespace ProjectRegister {

ReloadResult switchDefaultFolder(TDM &dm, int folderId, const ReloadProgress &progress)
{
    ReloadResult result;
    QSqlQuery query(dm.acSys());
    if (!runStatement(query, SelectFolders + QStringLiteral(" where ID=?"), {folderId}, &result.error))
        return result;
    // An unknown folderId returns with done false and a message, before anything has been read or
    // written.
    if (!query.next()) {
        result.error = QStringLiteral("目录不存在");
        return result;
    }
    const WorkFolder folder = folderOf(query);
    // finish releases the read before readFolder and writeRegister use acSys.
    query.finish();
    const QList<ItemFile> items = readFolder(dm, TDM::XDToZD(folder.path), progress, &result.skipped);
    // Files are read before the transaction starts, so a skipped file never stops the rewrite;
    // only a failed write leaves done false.
    result.done = writeRegister(dm, items, folderId, &result.error);
    if (result.done) {
        result.loaded = static_cast<int>(items.size());
        // DefWorkPath keeps the stored form of the path and is set only after the write succeeded.
        DefWorkPath = folder.path;
        dm.SaveSystemDatabaseIfChanged();
    }
    return result;
}

QList<WorkFolder> workFolders(TDM &dm, QString *error)
{
    QList<WorkFolder> folders;
    QSqlQuery query(dm.acSys());
    if (!runStatement(query, SelectFolders + QStringLiteral(" order by ID"), {}, error))
        return folders;
    while (query.next())
        folders.append(folderOf(query));
    query.finish();
    // exists is taken from the disk for every folder and written back as YX in one transaction; if
    // that fails, an empty list is returned instead of the folders read.
    const bool marked = runInTransaction(dm.acSys(), [&] {
        for (WorkFolder &folder : folders) {
            folder.exists = QFileInfo(TDM::XDToZD(folder.path)).isDir();
            if (!runStatement(query, QStringLiteral("update glGZML set YX=? where ID=?"),
                              {folder.exists ? 1 : 0, folder.id}, error))
                return false;
        }
        return true;
    }, error);
    if (!marked)
        return {};
    dm.SaveSystemDatabaseIfChanged();
    return folders;
}

QString addWorkFolder(TDM &dm, const QString &chosenPath, QString *error)
{
    // When nothing was chosen, there is no refusal and no change.
    if (chosenPath.isEmpty())
        return {};
    const QString path = TDM::GetSaveItemPath(chosenPath);
    const std::optional<QVariant> listed = firstValue(dm.acSys(), QStringLiteral("select 1 from glGZML where ML=?"), {path}, error);
    // An empty optional means the lookup failed, so the function returns with no refusal; an
    // invalid value means no row matched.
    if (!listed)
        return {};
    if (listed->isValid())
        return QStringLiteral("目录［%1］已经存在。").arg(path);
    QSqlQuery query(dm.acSys());
    // The new PX is one past the largest, or 1 in an empty table; when the insert fails, its
    // outcome is left only in error.
    if (runStatement(query,
            QStringLiteral("insert into glGZML(ML,YX,PX) values(?,1,(select coalesce(max(PX),0)+1 from glGZML))"),
            {path}, error))
        dm.SaveSystemDatabaseIfChanged();
    return {};
}

QString deleteRefusal(const WorkFolder &folder)
{
    if (folder.isDefault)
        return QStringLiteral("不能删除默认目录。");
    // A px of 1 marks the folder this message calls the system folder; deleteWorkFolder refuses it
    // in SQL too.
    if (folder.px == 1)
        return QStringLiteral("系统目录不能删除。");
    return {};
}

QString switchRefusal(const WorkFolder &folder)
{
    if (folder.isDefault)
        return QStringLiteral("此项已为默认目录。");
    if (!folder.exists)
        return QStringLiteral("此目录不存在，请检查。");
    return {};
}

bool deleteWorkFolder(TDM &dm, int folderId, QString *error)
{
    QSqlQuery query(dm.acSys());
    // The where clause repeats the rules of deleteRefusal, so a default folder or the folder with
    // PX 1 is not deleted even when this is called directly.
    if (!runStatement(query, QStringLiteral("delete from glGZML where ID=? and MR=0 and PX<>1"), {folderId}, error))
        return false;
    dm.SaveSystemDatabaseIfChanged();
    return true;
}

bool moveDefaultFolderOut(TDM &dm, const QString &folder, QString *error)
{
    const std::optional<QVariant> current =
        firstValue(dm.acSys(), QStringLiteral("select ML from glGZML where MR<>0"), {}, error);
    if (!current)
        return false;
    const QString programOwn = QDir::cleanPath(AppPath + QStringLiteral("工程文件"));
    // Nothing changes unless the current default is the program's own 工程文件 folder; when no folder
    // is the default, this returns true as well.
    if (current->isNull() || QDir::cleanPath(TDM::XDToZD(current->toString())) != programOwn)
        return true;
    const std::optional<QVariant> listed = firstValue(dm.acSys(), QStringLiteral("select 1 from glGZML where ML=?"), {folder}, error);
    if (!listed)
        return false;
    // A folder that is already listed needs no change, so the result is true.
    if (listed->isValid())
        return true;
    const bool moved = runInTransaction(dm.acSys(), [&] {
        QSqlQuery query(dm.acSys());
        // Clearing every MR before the insert leaves the new row as the only default.
        return runStatement(query, QStringLiteral("update glGZML set MR=0"), {}, error)
            && runStatement(query,
                            QStringLiteral("insert into glGZML(ML,BZ,MR,YX,PX) "
                                           "values(?,'',1,1,(select coalesce(max(PX),0)+1 from glGZML))"),
                            {folder}, error);
    }, error);
    // Unlike the other folder functions, this one packs the system database rather than saving it,
    // and a failed pack returns false.
    return moved && dm.packSystemDatabaseIfChanged(error);
}

} // namespace ProjectRegister
