/*
 * Manages equipment-material library files on disk, each at folder + name + ".jgsc". Every
 * replacement goes the same way: the new content is first copied into a staging folder and only
 * then renamed over the library file, so a failed copy leaves the old file in place. Removal and
 * import first keep the current file in a ".rar" archive in the recycle bin. An import extracts
 * the archive into a staging folder and checks that the chosen file opens as a library database
 * before anything is replaced.
 */
#include "libraries/equipment/EquipmentLibraryFiles.h"

#include "core/data/FileNames.h"
#include "core/data/SafeFileWrite.h"
#include "core/data/SqlStatement.h"
#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"
#include "core/store/PackageArchive.h"
#include "core/store/StagingFolder.h"
#include "core/store/StoreArchiving.h"
#include "core/store/StoreFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

QString libraryFile(const QString &folder, const QString &name)
{
    // No separator is added, so folder must end with one: "libs/" and "steel" give
    // "libs/steel.jgsc".
    return folder + name + u".jgsc"_s;
}

// Copies source into the staging folder, then renames the copy over target (making the library
// folder when it is missing).
bool replaceFrom(const StagingFolder &staging, const QString &source, const QString &target, QString *error)
{
    // The copy is made inside the staging folder so that only the final rename touches the target;
    // when copyFile fails, its own reason is kept in error.
    const QString copy = staging.filePath(u"library.copy"_s);
    if (!StoreFiles::copyFile(source, copy, error))
        return false;
    // A failed mkpath and a failed rename both give the same message.
    if (QDir().mkpath(QFileInfo(target).path()) && renameOver(copy, target))
        return true;
    *error = u"无法写入文件［%1］。"_s.arg(target);
    return false;
}

// Whether file opens as an equipment-material library: a container of that kind whose database
// has the rows table with the columns the editor shows. Its working copy goes into the staging
// folder and is removed again.
bool opensAsLibrary(const TDM &dm, const StagingFolder &staging, const QString &file)
{
    // The counter gives each check its own connection name, so checks running at the same time
    // never share a connection.
    static std::atomic<int> checks{0};
    const QString copy = dm.container().extract(file, staging.path());
    // An empty path means the container could not be extracted, and the file counts as no library.
    if (copy.isEmpty())
        return false;
    const QString connectionName = u"library-check-%1"_s.arg(++checks);
    bool library = false;
    {
        QString error;
        const QSqlDatabase database = openSqliteConnection(connectionName, copy, &error);
        QSqlQuery query(database);
        // The select only proves that SCB has every listed column; limit 1 keeps it cheap, and an
        // empty SCB still passes.
        library = database.isOpen()
                  && runStatement(query,
                                  u"select ID,PX,DH,MC,GG,DW,SB,SCJG,DZ,BZXS,YSFL,XHXS,LY,ZL,BeiZhu from SCB limit 1"_s,
                                  {}, &error);
    }
    closeSqliteConnection(connectionName);
    QFile::remove(copy);
    return library;
}

// Copies the library's file into a new archive of the recycle bin; the file stays where it is.
bool archiveToRecycleBin(const QString &folder, const QString &name, QString *error)
{
    const StagingFolder staging;
    // The archive is named after the library with ".rar", inside the recycle bin.
    const QString archive = StoreArchiving::recycleBinPath(name + u".rar"_s);
    return staging.isValid() && StoreArchiving::archiveStaged(staging, {libraryFile(folder, name)}, archive, error);
}

} // namespace

QString EquipmentLibraryFiles::libraryName(const QString &typed, QString *error)
{
    const QString name = typed.trimmed();
    // Surrounding blanks are dropped first, so "  steel " becomes "steel"; an empty name gets its
    // own message, and any other refused name is reported as holding a path.
    if (FileNames::isPlainFileName(name))
        return name;
    *error = name.isEmpty() ? u"请输入材料库名称。"_s : u"材料库名称［%1］不能含有路径。"_s.arg(name);
    return {};
}

bool EquipmentLibraryFiles::copyLibrary(const QString &folder, const QString &from, const QString &to, QString *error)
{
    return copyIntoLibrary(libraryFile(folder, from), folder, to, error);
}

bool EquipmentLibraryFiles::copyIntoLibrary(const QString &file, const QString &folder, const QString &name,
                                            QString *error)
{
    const StagingFolder staging;
    if (!staging.isValid()) {
        *error = u"无法建立临时文件夹。"_s;
        return false;
    }
    return replaceFrom(staging, file, libraryFile(folder, name), error);
}

bool EquipmentLibraryFiles::moveToRecycleBin(const QString &folder, const QString &name, QString *error)
{
    const QString file = libraryFile(folder, name);
    // The archive is written before the file is removed, so a failed archive leaves the library in
    // place; a failed remove leaves both the archive and the file.
    if (!archiveToRecycleBin(folder, name, error))
        return false;
    if (QFile::remove(file))
        return true;
    *error = u"无法删除文件［%1］。"_s.arg(file);
    return false;
}

bool EquipmentLibraryFiles::exportArchive(const QString &folder, const QString &name, const QString &archive,
                                          QString *error)
{
    // The entry inside the archive is named name + ".jgsc", whatever folder the file comes from.
    return PackageArchive::write(archive, {{name + u".jgsc"_s, libraryFile(folder, name)}}, error);
}

bool EquipmentLibraryFiles::importArchive(const TDM &dm, const QString &archive, const QString &folder,
                                          const QString &name, QString *error)
{
    const StagingFolder staging;
    if (!staging.isValid()) {
        *error = u"无法建立临时文件夹。"_s;
        return false;
    }
    const PackageArchive::Extraction extraction = PackageArchive::extract(archive, staging.path());
    if (!extraction.opened) {
        *error = extraction.error;
        return false;
    }
    // When the archive holds several library files, the one listed last wins; the suffix is
    // matched without regard to case, so "A.JGSC" counts.
    QString last;
    for (const QString &file : extraction.files) {
        if (file.endsWith(u".jgsc"_s, Qt::CaseInsensitive))
            last = file;
    }
    if (last.isEmpty()) {
        *error = u"［%1］中没有材料库文件（*.jgsc）。"_s.arg(QFileInfo(archive).fileName());
        return false;
    }
    // The check comes before the existing library is archived, so an archive holding a wrong file
    // changes nothing.
    if (!opensAsLibrary(dm, staging, staging.filePath(last))) {
        *error = u"［%1］中的［%2］不是设备材料库，没有导入。"_s.arg(QFileInfo(archive).fileName(), last);
        return false;
    }
    // The library replaced can be had back from the recycle bin.
    if (QFileInfo::exists(libraryFile(folder, name)) && !archiveToRecycleBin(folder, name, error))
        return false;
    // The copy for the rename is made in the same staging folder the archive was extracted into,
    // named library.copy beside the extracted files.
    return replaceFrom(staging, staging.filePath(last), libraryFile(folder, name), error);
}
