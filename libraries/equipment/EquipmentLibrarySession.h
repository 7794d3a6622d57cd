#pragma once

#include "core/data/WorkingCopySession.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TDM;

// One equipment-material library open for editing at a time: its file (folder + name + ".jgsc")
// is extracted into a working copy, a connection of its own is opened on the copy, and closing
// packs the copy back into the file. A copy that cannot be packed is kept open, so that no edit
// is lost and the save can be tried again; the working-copy session says what happens to a
// library still open when this goes.
class EquipmentLibrarySession
{
public:
    // folder ends with "/".
    EquipmentLibrarySession(TDM &dm, QString folder);

    // The names (without ".jgsc") of the library files in the folder, sorted.
    QStringList libraryNames() const;
    QString libraryFile(const QString &name) const;

    // Packs the open library back, then opens name. False with a reason when the open library
    // cannot be packed (it stays open) or name cannot be opened (nothing is open then).
    bool open(const QString &name, QString *error);
    // Packs the open library back into its file on a background job; false with a reason (also
    // when the user cancelled), the library still open.
    bool close(QString *error);

    bool isOpen() const { return m_copy.isOpen(); }
    QString name() const;
    QSqlDatabase connection() const;

private:
    QString m_folder;
    WorkingCopySession m_copy;
};
