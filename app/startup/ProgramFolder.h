#pragma once

#include <QString>

// The folder the program works in (`AppPath`): the folder named by KOVA_APP_PATH when set
// (tests), else the executable's folder when it is writable, else a per-user copy of it kept
// up to date with updateProgramCopy for the running release `version`. Canonical, with a
// trailing "/"; "" with a reason when no folder can be had.
QString resolveProgramFolder(const QString &executableFolder, const QString &version, QString *error);

// The per-user folder that stands in for an installed program folder that is not writable.
QString perUserProgramFolder();
// True when the program folder (as resolveProgramFolder gives it) is that per-user copy.
bool isPerUserProgramCopy(const QString &appPath);

// True when a file can be made in the folder.
bool isWritableFolder(const QString &folder);

// Copies into target every file of source that target lacks; existing files are kept.
bool copyMissingFiles(const QString &source, const QString &target);

// Fills a per-user copy from the installed folder. When the copy holds the files of an older
// release than `version`, or does not say which release's, every file the installed folder
// ships replaces the copy's (templates, libraries, help, pictures, the software-information
// database, the settings beside the program), except the user's own: the folders of the user's
// work and config.ini. Otherwise only missing files are added. The copy then records `version`.
bool updateProgramCopy(const QString &installed, const QString &copy, const QString &version);
