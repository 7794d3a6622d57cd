#pragma once

#include "core/store/ItemInfo.h"
#include "core/store/ProjectStore.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class StagingFolder;
class TDM;

// Project packages: the marked projects exported with their index, packages imported into the
// default work folder, and bare project files imported there.
namespace ProjectPackages {

// A marked project as the export takes it.
struct MarkedProject {
    int id = 0;
    QString name;
    QString file; // absolute
};
QList<MarkedProject> markedProjects(const QSqlDatabase &system, QString *error);

// The proposed file name: the first project's name (cut to 50 characters and "..."), with
// several "等(n个工程)", then "-" and the day as YYYYMMDD and ".rar".
QString proposedName(const QList<MarkedProject> &projects, const QDate &day);
// The package's path for a chosen one: ".rar" added when missing, "-ZIROVU.rar" in place of
// ".rar" when "-ZIROVU" is missing; in the file name only.
QString packagePath(const QString &chosen);
// Writes the package; an existing file of that name is replaced once the new one is complete.
StoreOutcome exportPackage(TDM &dm, const QList<MarkedProject> &projects, const QString &path);

// An import of packages: staged first, each package extracted into a subfolder of the
// import's own staging folder and listed in the staging table tmpDRXM (a temporary table on
// the system connection, gone with the import), then the chosen projects imported.
class PackageImport
{
public:
    explicit PackageImport(TDM &dm);
    ~PackageImport();
    PackageImport(const PackageImport &) = delete;
    PackageImport &operator=(const PackageImport &) = delete;

    // Extracts and lists the packages whose path holds "ZIROVU" (others are passed over);
    // false with the reason when the staging could not be made.
    bool stage(const QStringList &packages, QString *error);
    // The projects staged, and what was left out of the packages, each with its reason.
    int stagedCount() const { return static_cast<int>(m_projects.size()); }
    const QStringList &refused() const { return m_refused; }
    // Makes every staged sub-project row follow its project row's choice (SZ).
    bool followProjectChoice(QString *error);
    // Copies the chosen projects into the default work folder (names made unique) and
    // registers each in a transaction of its own after the register's projects; the first
    // becomes the only marked project.
    StoreOutcome importChosen();

private:
    bool fillStagingTable(QString *error);

    TDM &m_dm;
    std::unique_ptr<StagingFolder> m_staging;
    QList<ItemInfo::IndexedProject> m_projects;
    QStringList m_folders; // the extraction folder of each staged project
    QStringList m_refused;
};

// Refuses files that lie in the default work folder itself (the first file's folder is
// compared, canonical); "" when they may be imported.
QString fileImportRefusal(const QStringList &files);
// Copies the project files into the default work folder (names made unique) and registers
// each in a transaction of its own after the register's projects; the first becomes the only
// marked project. A file that is no project is left out and named in the message.
StoreOutcome importProjectFiles(TDM &dm, const QStringList &files);

} // namespace ProjectPackages
