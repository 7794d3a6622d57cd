#pragma once

#include <QString>
#include <QStringList>

class StagingFolder;

// Writing what a command gathered in its staging folder into an archive.
namespace StoreArchiving {

// A free path in the recycle bin for the archive name (made a file name, "-01" added when taken).
QString recycleBinPath(const QString &name);

// Copies the files that exist into the staging folder and writes everything it holds into a
// new archive, read back before it is kept; on the calling thread.
bool archiveStaged(const StagingFolder &staging, const QStringList &files, const QString &archive, QString *error);

// The same on the background job, text telling the user what runs.
bool archiveFiles(const StagingFolder &staging, const QStringList &files, const QString &archive, const QString &text,
                  QString *error);

} // namespace StoreArchiving
