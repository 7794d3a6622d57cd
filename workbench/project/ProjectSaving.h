#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>

// The header fields that the basic-information page edits on the project row.
struct HeaderFields {
    QString batch;      // GCPC
    QString name;       // GCMC
    QString number;     // GCBH
    QString budgetKind; // YSLX

    bool operator==(const HeaderFields &) const = default;
};

// A project's place in the register.
struct Registration {
    int xmid = 0;   // glXMGL.ID of the project row
    QString xmKey;  // its five-digit key
    int regPX = 0;  // its register order

    bool operator==(const Registration &) const = default;
};

// What bringing a registered project's rows in step came to.
enum class RegisterUpdate {
    Updated,
    ProjectRowMissing, // the register no longer holds the project row; nothing was written
    Failed,
};

// Saving a project: the header row of the working copy and the project's rows in the register
// and the open-projects list. The register statements read the working copy attached to the
// system connection and are meant to run only after the project file was packed.
namespace ProjectSaving {

// Header row: the given fields (the batch only with withBatch), the sum of the sub-projects'
// costs, and the rest copied from the first sub-project. Its WJBB1 stays.
bool updateHeaderRow(const QSqlDatabase &project, const HeaderFields &fields, bool withBatch, QString *error);

// Brings the rows of a registered project in step with the working copy: rows for new
// sub-projects, none for deleted ones, and every row's fields. One transaction. Sub-project
// rows are written only under the project's own row; without it nothing is written.
RegisterUpdate updateRegisteredProject(const QSqlDatabase &system, const QString &workingCopy,
                                       const Registration &registration, QString *error);
// Whether the register holds the project's rows as updateRegisteredProject would leave them,
// asked by running its statements and rolling them back; false when the project row is missing.
std::optional<bool> registerInStep(const QSqlDatabase &system, const QString &workingCopy,
                                   const Registration &registration, QString *error);

// Registers a new project saved as file (".\"-relative under the program folder): its row and
// one per sub-project, at the end of the register's order, and points the open-projects row of
// the working copy at it. One transaction.
std::optional<Registration> registerNewProject(const QSqlDatabase &system, const QString &workingCopy,
                                               const QString &file, QString *error);

// Points the open-projects row of a working copy at a project (its register key or -2).
bool updateOpenListEntry(const QSqlDatabase &system, const QString &workingCopy, int xmid, const QString &file,
                         QString *error);
// Removes the open-projects row of a working copy, and the rows of copies left unsaved for the
// same project file.
bool removeOpenListEntry(const QSqlDatabase &system, const QString &workingCopy, QString *error);

// Marks the register row zlid as the one last worked on (ZHDK), or as the manager's
// selection (SZ); every other row loses the mark.
bool markRegisterRow(const QSqlDatabase &system, const QString &column, const QString &zlid, QString *error);

// The register code of a sub-project: the project key and the sub-project's key in three digits.
QString subProjectCode(const QString &xmKey, const QString &gcid);

// True when file lies in workFolder or below it (either may be ".\"-relative).
bool insideWorkFolder(const QString &file, const QString &workFolder);

} // namespace ProjectSaving
