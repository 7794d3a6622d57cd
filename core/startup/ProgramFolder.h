#pragma once

#include <QString>

// The folder the program works in (`AppPath`): the folder named by KOVA_APP_PATH when set
// (tests), else the executable's folder when it is writable, else a per-user copy of it,
// filled from the installed folder with what it lacks. Canonical, with a trailing "/";
// "" with a reason when no folder can be had.
QString resolveProgramFolder(const QString &executableFolder, QString *error);

// The per-user folder that stands in for an installed program folder that is not writable.
QString perUserProgramFolder();

// Copies into target every file of source that target lacks; existing files are kept.
bool copyMissingFiles(const QString &source, const QString &target);
