#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

class TDM;

// A registered project as the delete and copy commands show it: its project row and, in
// register order, its sub-project rows.
struct StoreProject {
    struct SubProject {
        int registerId = 0;
        int jbxxId = 0;
        QString caption; // GCMC + "-" + GCLX
    };
    int id = 0;
    QString key;
    QString name;
    QString number;
    QString storedPath;
    QString file; // absolute
    QList<SubProject> subProjects;
};

// What a command did: done, or the refusal or failure to show; the archive written.
struct StoreOutcome {
    bool done = false;
    QString message;
    QString archive;
    int newId = 0; // the copy's project row
};

// Deleting, copying and tidying projects. Nothing is destroyed before the recycle-bin archive
// holding it is written and read back; a project is taken off the register in one transaction
// before its file goes, so the register never names a missing file.
namespace ProjectStore {

// Whether a window has the project file (absolute path) open.
using OpenCheck = std::function<bool(const QString &file)>;

// The project of a register row (a project row or one of its sub-project rows).
std::optional<StoreProject> projectOfRow(const QSqlDatabase &system, int registerId, QString *error);

// The recycle-bin folder and the names of its archives for a day; a long project or folder
// name is cut so that the archive's name fits the file system with its numbering.
QString recycleBinFolder();
QString deletionArchiveName(const QString &projectName, const QDate &day);
QString selectionArchiveName(const QString &firstName, int count, const QDate &day);
QString tidyArchiveName(const QString &folderName, int count, const QDate &day);

// Deletes the chosen sub-projects (register IDs) of the project, or the whole project, file
// included, when all of them (or a project without any) are chosen. A project whose file cannot
// be removed stays registered, and the outcome names the file.
StoreOutcome deleteProject(TDM &dm, const StoreProject &project, const QList<int> &chosen, const OpenCheck &isOpen);
// Deletes every marked project.
StoreOutcome deleteMarkedProjects(TDM &dm, const OpenCheck &isOpen);
// The question asked before the marked projects are deleted; "" when none is marked.
QString deleteMarkedQuestion(TDM &dm);
// Copies the project, or only the chosen sub-projects, into a new file beside it named
// newName; the copy becomes the only marked project.
StoreOutcome copyProject(TDM &dm, const StoreProject &project, const QList<int> &chosen, const QString &newName);
// The question asked before tidying, naming the default work folder.
QString tidyQuestion();
// Moves the project files of the default work folder that no register row names into a
// recycle-bin archive; files a window has open stay. Only regular files are moved: a link (to
// whatever it points) or anything else bearing the extension stays and is named in the message.
StoreOutcome tidyWorkFolder(TDM &dm, const OpenCheck &isOpen);

} // namespace ProjectStore
