#pragma once

#include <QString>

class TDM;

// Packs a working copy into its data file on a background job, with progress and cancel, and
// removes the copy once packed. A failed or cancelled pack leaves the file as it was and keeps
// the copy; false with the reason then.
bool packWorkingCopyOnJob(const TDM &dm, const QString &copy, const QString &file, QString *error);
