#pragma once

#include <QString>

class TDM;

// The files of the equipment-material libraries (folder + name + ".jgsc"): names typed by the
// user, copies, the recycle bin and the exchange archives (written as zip, read as zip, rar or
// 7z). A library file is only ever replaced by a complete new file.
namespace EquipmentLibraryFiles {

// The typed name without surrounding blanks; empty with the reason when it is empty or not a
// plain file name (a path, "." or "..").
QString libraryName(const QString &typed, QString *error);

// Copies library from onto library to, replacing a file of that name once the copy is complete.
bool copyLibrary(const QString &folder, const QString &from, const QString &to, QString *error);

// Copies file (an empty library, say) onto library name in the same way.
bool copyIntoLibrary(const QString &file, const QString &folder, const QString &name, QString *error);

// Moves the library's file into a new archive of the recycle bin; the file stays when the archive
// cannot be written.
bool moveToRecycleBin(const QString &folder, const QString &name, QString *error);

// Writes the library's file into a new archive at archive.
bool exportArchive(const QString &folder, const QString &name, const QString &archive, QString *error);

// Extracts the archive's plain files in a staging folder of its own and puts the ".jgsc" listed
// last onto library name, once it opens as an equipment-material library; a library of that
// name goes into the recycle bin first. False with the reason, nothing replaced, when the
// archive holds no library file or the last one is no library.
bool importArchive(const TDM &dm, const QString &archive, const QString &folder, const QString &name,
                   QString *error);

} // namespace EquipmentLibraryFiles
