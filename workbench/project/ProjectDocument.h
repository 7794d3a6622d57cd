#pragma once

#include "core/data/WorkingCopySession.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class QSqlQuery;
class TDM;

// One sub-project as the tree shows it: its key, name, engineering kind and order.
struct SubProjectRow {
    int id = 0;
    QString name;
    QString kind;
    int px = 0;

    // The tree's text: name "-" kind, each shown as the basic-information page shows it
    // (a value outside its list as the list's first entry).
    QString caption() const;
};

// The open project: the session on its working copy (with the system database's working copy
// attached as "sys" on its connection), the first rows of a new project and the sub-projects with their
// order. Every change keeps the sub-projects' PX at 1..n in tree order and runs in one
// transaction.
class ProjectDocument
{
public:
    // Alias under which the system database is reachable on the project connection.
    static inline const QString SystemAlias = QStringLiteral("sys");

    explicit ProjectDocument(const TDM &dm);
    ~ProjectDocument();
    ProjectDocument(const ProjectDocument &) = delete;
    ProjectDocument &operator=(const ProjectDocument &) = delete;

    // Opens the working copy under a connection name of its own and attaches the system
    // database; false with a reason, and nothing left open, on failure. extracted is what the
    // copy held when it was extracted from its file, if it was.
    bool open(const QString &workingCopy, const QString &systemDatabase, QString *error,
              const PackedContent &extracted = {});
    // Closes the connection; the working copy is left to the caller.
    void close();
    bool isOpen() const;
    QSqlDatabase connection() const;
    // The working copy, packed into the project's file when it is saved.
    const WorkingCopySession &workingCopy() const { return m_copy; }

    // Writes the header row (named projectName) and the first sub-project of a new project:
    // a copy of the most recently registered sub-project, or the defaults without one.
    // The user, the default library and the version come from the process-wide values.
    bool createNewProject(const QString &projectName, QString *error);

    // The header's project name; empty when there is no header row.
    QString projectName() const;
    // The sub-projects in PX order; empty with a reason on failure.
    QList<SubProjectRow> subProjects(QString *error) const;

    // Adds a copy of sourceId (its parameters too; name and number empty, dated now) as the
    // last sub-project and returns its key.
    std::optional<int> addSubProject(int sourceId, QString *error);
    // Deletes a sub-project and every row that belongs to it; the last one is kept.
    bool deleteSubProject(int id, QString *error);
    // Moves a sub-project offset places (-1 up, +1 down); a move past either end changes nothing.
    bool moveSubProject(int id, int offset, QString *error);

    // Distinct non-empty values of a register column (JSDW, SGDW, BZDW, SJDW, SJFZ, SJZH, SHR,
    // SHZH, BZR or BZZH), for the suggestions of the basic-information page.
    QStringList registerValues(const QString &column, QString *error) const;
    // An empty entry, then the labour-cost adjustment documents whose provinces include
    // province, oldest first.
    QStringList priceAdjustmentDocuments(const QString &province, QString *error) const;
    // Names (without extension) of the equipment-material libraries in the program folder.
    static QStringList equipmentLibraries(TDM &dm, const QString &appPath);

private:
    bool insertFirstSubProject(QString *error);
    bool renumber(const QList<int> &ids, QString *error);

    WorkingCopySession m_copy;
};
