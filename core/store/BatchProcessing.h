#pragma once

#include "core/jobs/BackgroundJob.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

class TDM;

// The manager's batch commands over the marked projects: the project list, the steps that
// change project files through working copies, and the run over the list on the background job.
namespace BatchProcessing {

// The batch operations, by the Tag of their menu item.
enum class Operation {
    EquipmentLibrary = 11,
    PricesByNameSpecUnit = 12,
    PricesByCode = 13,
    FeeTemplates = 21,
    OtherCostTemplate = 22,
    MaterialAdjustments = 23,
    ExportExcel = 31,
    ExportWord = 32,
    ExportPdf = 33,
    Print = 41,
};

// A marked project row of the register.
struct MarkedProject {
    int id = 0;
    QString key;    // ZLID = FLID
    QString number; // GCBH
    QString name;   // GCMC
    QString path;   // XMLJ as stored
};

// A sub-project of a project as the register records it: its JBXX ID and equipment library.
struct SubProjectLibrary {
    int jbxxId = 0;
    QString library;
};

// The marked projects in register order; false with the driver's text on failure.
bool readMarkedProjects(const QSqlDatabase &system, QList<MarkedProject> *projects, QString *error);
// The refusal of a batch before it starts: no project marked, or a project window open; "" when
// the batch may run.
QString startRefusal(qsizetype markedCount, bool projectWindowOpen);
// The question asked before the operation runs, "" when none is asked.
QString confirmation(Operation operation, const QString &caption);
// The folder proposed for an export: "导出的工程(Excel)-20261213" under parent (with a trailing "/").
QString proposedExportFolder(const QString &parent, Operation operation, const QDate &today);

// Sets the equipment-material library of the header and every sub-project in a project file.
bool setEquipmentLibrary(const TDM &dm, const QString &file, const QString &library, QString *error);
// Sets SBCLK on every register row of the project; run after its file was changed.
bool registerEquipmentLibrary(const QSqlDatabase &system, const QString &projectKey, const QString &library,
                              QString *error);

// The register's sub-project rows of a project with their libraries.
bool subProjectLibraries(const QSqlDatabase &system, const QString &projectKey, QList<SubProjectLibrary> *rows,
                         QString *error);
// Restores the market prices (SCJG) of the main materials (SJLB 33) and equipment (43) of each
// sub-project from its own library in libraryFolder ("name.jgsc"), matched by name,
// model and unit or by code; where subProjects names none, the library the project file names
// for the sub-project. A sub-project whose library file is missing keeps its prices; a project
// with no library to restore from fails with the reason. The project file changes only when
// every step succeeded.
bool restoreMarketPrices(const TDM &dm, const QString &file, const QList<SubProjectLibrary> &subProjects,
                         const QString &libraryFolder, Operation match, QString *error);

// The end of a batch: the projects that failed, each as "name：reason", and whether the user
// stopped it. Projects done before a failure or a cancel stay done.
struct BatchOutcome {
    QStringList failures;
    bool cancelled = false;
    QList<MarkedProject> done;
};

// Runs step for each project whose file exists, in order, on the background job, with the
// progress over the projects and a cancel checked between projects. A missing file is skipped.
using ProjectStep = std::function<bool(const MarkedProject &project, QString *error)>;
BatchOutcome runOverProjects(const QList<MarkedProject> &projects, const ProjectStep &step);

// Sets the equipment-material library in the file of each project on the background job, then
// in the register rows of the projects whose file was changed, and only those.
BatchOutcome setEquipmentLibraries(TDM &dm, const QList<MarkedProject> &projects, const QString &library);

// The failures of a batch as one message, "" when there were none.
QString failureMessage(const BatchOutcome &outcome);

// What the user is told when a batch over total projects ends: that it was cancelled and how
// many projects were done, the folder an export wrote into (exportFolder, "" for the other
// operations), then the failures; "" when there is nothing to tell.
QString closingMessage(const BatchOutcome &outcome, qsizetype total, const QString &exportFolder);

} // namespace BatchProcessing
