#pragma once

#include "core/data/SqlStatement.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>

class TDM;

// The register of projects (glXMGL) and the work folders (glGZML) as the project manager
// reads and changes them. A project row has ZLID = FLID = its ID in five digits; each of its
// sub-project rows has FLID = that key and ZLID = the key followed by the sub-project's JBXX ID
// in at least three digits. Project rows and their sub-project rows share PX; FXPX orders inside.

// Kinds of the manager's filter, in the order of its kind box.
enum class RegisterFilterKind {
    Batch,
    Number,
    Name,
    EngineeringKind,
    BudgetKind,
    CompilingUnit,
    Compiler,
    CompilingDate,
};

// What the filter bar holds: the kind, the chosen or typed text and the date range.
struct RegisterFilter {
    RegisterFilterKind kind = RegisterFilterKind::EngineeringKind;
    QString text;
    QDate from;
    QDate to;
};

// One work folder.
struct WorkFolder {
    int id = 0;
    QString path;      // as stored: "./..." under the program folder
    QString note;
    bool isDefault = false;
    bool exists = false;
    int px = 0;
};

// The outcome of reloading the register from a folder: the number of projects registered and
// the files that could not be read (skipped, nothing of them registered). done is false only
// when the register could not be written; it is then unchanged.
struct ReloadResult {
    bool done = false;
    int loaded = 0;
    QStringList skipped;
    QString error;
};

// Called before each file of a reload with its 1-based number and the number of files.
using ReloadProgress = std::function<void(int number, int count)>;

namespace ProjectRegister {

// The value-box entry that sets no condition.
inline const QString AllValues = QStringLiteral("全部");

// The whole register in its reading order; besides every column, TreeParent: the parent key
// of a sub-project row, null on a project row.
QString registerSql();
// Titles of the filter kinds in the order of RegisterFilterKind.
QStringList filterKindTitles();
// The register restricted by the filter, values bound; the whole register when the filter
// has no value.
BoundStatement filterStatement(const RegisterFilter &filter);
// The statement (the register or a filter of it) with its rows ordered by one of the shown
// columns first, then in register order; statement itself for any other field.
BoundStatement sortedStatement(const BoundStatement &statement, const QString &field, bool descending);
// The distinct non-empty values of the kind's column offered in its value box.
QStringList filterChoices(const QSqlDatabase &database, RegisterFilterKind kind);

// The five-digit key of a project row and the key of a sub-project row (eight characters for a
// JBXX ID below 1000).
QString projectKey(int id);
QString subProjectKey(const QString &projectKey, int jbxxId);
// The JBXX ID of a sub-project row's key; 0 for a project key.
int jbxxIdOfKey(const QString &zlid);

// Where a project window starts: the register key of the sub-project to show first (or of the
// project alone) and the project's register order.
struct StartPlace {
    QString key;
    QString registerOrder;
    QString projectKey() const { return key.left(5); }
    int jbxxId() const { return jbxxIdOfKey(key); }
};
// The start item handed to a project window: the key followed by the order. A key of other
// than eight characters is followed by a '/' first, so that neither runs into the other.
QString startItem(const QString &zlid, const QString &registerOrder);
// Reads what startItem writes; an item without a '/' is an eight-character key and the order.
StartPlace readStartItem(const QString &item);

// Marks (SZ). Each returns false with the driver's text on failure.
bool clearMarks(TDM &dm, QString *error);
bool markAllProjects(TDM &dm, QString *error);

// Swaps the order of two projects (their project and sub-project rows) in one transaction.
bool swapProjects(TDM &dm, const QString &projectKey, const QString &otherKey, QString *error);

// Writes a register row's batch (GCPC) into its project file and into the working copies of
// open windows of that file, so that their next save keeps it: jbxxId 0 is the header row.
bool writeBatchToProject(TDM &dm, const QString &projectPath, int jbxxId, const QVariant &batch, QString *error);

// Makes the folder the default one and rebuilds the register from its project files, taken
// in name order. Files that cannot be read are skipped and named in the result; the register
// and the default flag change in one transaction, so a failure leaves both as they were.
ReloadResult switchDefaultFolder(TDM &dm, int folderId, const ReloadProgress &progress = {});

// The work folders in table order, their exists flags brought up to date first.
QList<WorkFolder> workFolders(TDM &dm, QString *error);
// Adds a chosen folder (stored "./"-relative under the program folder); the refusal text when
// it is listed already, "" when added or when nothing was chosen.
QString addWorkFolder(TDM &dm, const QString &chosenPath, QString *error);
// Why the folder cannot be deleted or made default; "" when it can.
QString deleteRefusal(const WorkFolder &folder);
QString switchRefusal(const WorkFolder &folder);
bool deleteWorkFolder(TDM &dm, int folderId, QString *error);
// Makes folder (absolute) the default work folder in place of the program folder's own
// "工程文件" while that is the default and folder is not listed yet. The register stays as it
// is: the projects it holds open from where they are. False with the reason when the system
// database could not be read or written.
bool moveDefaultFolderOut(TDM &dm, const QString &folder, QString *error);

} // namespace ProjectRegister
