/*
 * A function-local static map, filled by remember and read by startFolder, holds each command's
 * last chosen folder for this run; a remembered folder that no longer exists falls back to the
 * documents folder.
 */
#include "core/frame/DialogFolders.h"

#include "core/data/uDM.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {

QHash<QString, QString> &chosenFolders()
{
    static QHash<QString, QString> folders;
    return folders;
}

} // namespace

namespace DialogFolders {

QString documentsFolder()
{
    // UserDataPath is documents + "/XQSoft/DEVARU/".
    return QDir::cleanPath(UserDataPath + QStringLiteral("/../.."));
}

QString startFolder(const QString &command)
{
    const QString chosen = chosenFolders().value(command);
    return !chosen.isEmpty() && QFileInfo(chosen).isDir() ? chosen : documentsFolder();
}

void remember(const QString &command, const QString &chosen, bool isFolder)
{
    if (chosen.isEmpty())
        return;
    // A chosen file keeps its absolute parent folder, and a later choice for the same command
    // replaces the earlier one.
    chosenFolders().insert(command, isFolder ? QDir::cleanPath(chosen) : QFileInfo(chosen).absolutePath());
}

} // namespace DialogFolders
