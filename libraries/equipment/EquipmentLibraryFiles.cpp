#include "libraries/equipment/EquipmentLibraryFiles.h"

#include "core/data/FileNames.h"
#include "core/data/SafeFileWrite.h"
#include "core/store/PackageArchive.h"
#include "core/store/StagingFolder.h"
#include "core/store/StoreArchiving.h"
#include "core/store/StoreFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

QString libraryFile(const QString &folder, const QString &name)
{
    return folder + name + u".jgsc"_s;
}

// Copies source into the staging folder, then renames the copy over target (making the library
// folder when it is missing).
bool replaceFrom(const StagingFolder &staging, const QString &source, const QString &target, QString *error)
{
    const QString copy = staging.filePath(u"library.copy"_s);
    if (!StoreFiles::copyFile(source, copy, error))
        return false;
    if (QDir().mkpath(QFileInfo(target).path()) && renameOver(copy, target))
        return true;
    *error = u"无法写入文件［%1］。"_s.arg(target);
    return false;
}

} // namespace

QString EquipmentLibraryFiles::libraryName(const QString &typed, QString *error)
{
    const QString name = typed.trimmed();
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
    const StagingFolder staging;
    const QString file = libraryFile(folder, name);
    const QString archive = StoreArchiving::recycleBinPath(name + u".rar"_s);
    if (!staging.isValid() || !StoreArchiving::archiveStaged(staging, {file}, archive, error))
        return false;
    if (QFile::remove(file))
        return true;
    *error = u"无法删除文件［%1］。"_s.arg(file);
    return false;
}

bool EquipmentLibraryFiles::exportArchive(const QString &folder, const QString &name, const QString &archive,
                                          QString *error)
{
    return PackageArchive::write(archive, {{name + u".jgsc"_s, libraryFile(folder, name)}}, error);
}

bool EquipmentLibraryFiles::importArchive(const QString &archive, const QString &folder, const QString &name,
                                          QString *error)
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
    QString last;
    for (const QString &file : extraction.files) {
        if (file.endsWith(u".jgsc"_s, Qt::CaseInsensitive))
            last = file;
    }
    if (last.isEmpty()) {
        *error = u"［%1］中没有材料库文件（*.jgsc）。"_s.arg(QFileInfo(archive).fileName());
        return false;
    }
    return replaceFrom(staging, staging.filePath(last), libraryFile(folder, name), error);
}
