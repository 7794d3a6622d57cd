#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TDM;

// One equipment-material library open for editing at a time: its file (folder + name + ".jgsc")
// is extracted into a working copy, a connection of its own is opened on the copy, and closing
// packs the copy back into the file. A copy that cannot be packed is kept open, so that no edit
// is lost and the save can be tried again.
class EquipmentLibrarySession
{
public:
    // folder ends with "/".
    EquipmentLibrarySession(TDM &dm, QString folder);
    ~EquipmentLibrarySession();
    EquipmentLibrarySession(const EquipmentLibrarySession &) = delete;
    EquipmentLibrarySession &operator=(const EquipmentLibrarySession &) = delete;

    // The names (without ".jgsc") of the library files in the folder, sorted.
    QStringList libraryNames() const;
    QString libraryFile(const QString &name) const;

    // Packs the open library back, then opens name. False with a reason when the open library
    // cannot be packed (it stays open) or name cannot be opened (nothing is open then).
    bool open(const QString &name, QString *error);
    // Packs the open library back into its file on a background job; false with a reason (also
    // when the user cancelled), the library still open.
    bool close(QString *error);

    bool isOpen() const { return !m_copy.isEmpty(); }
    const QString &name() const { return m_name; }
    QSqlDatabase connection() const;

private:
    bool connect(QString *error);
    // Packs on a background job, or in place where no progress window may be shown (on destruction).
    bool packAndClose(bool onJob, QString *error);

    TDM &m_dm;
    QString m_folder;
    QString m_name;
    QString m_copy;
    QString m_connectionName;
};
