#pragma once

#include <QString>

// Where the file dialogs of the commands that read or write the user's own files start: the
// folder the user last chose for that command in this run, else the user's documents folder,
// the per-user folder that holds the program's own folder of working copies. Those dialogs
// never open among the working copies, where a file written would be mistaken for one.
namespace DialogFolders {

// The user's documents folder: the folder above the program's per-user folders.
QString documentsFolder();

// The folder to start command's dialog in.
QString startFolder(const QString &command);

// Remembers the folder of chosen (a file, or a folder when isFolder) for command; an empty
// choice (the dialog was cancelled) is not remembered.
void remember(const QString &command, const QString &chosen, bool isFolder = false);

} // namespace DialogFolders
