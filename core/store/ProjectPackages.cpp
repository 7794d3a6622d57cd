/*
 * Exports marked projects as a package and stages packages for import. exportPackage saves the
 * index into a staging folder and archives it with the project files. PackageImport::stage
 * extracts each package into its own subfolder, keeping each indexed project in m_projects with
 * its folder at the same index in m_folders; fillStagingTable then rebuilds tmpDRXM from them,
 * which the destructor drops.
 */
#include "core/store/ProjectPackages.h"

#include "core/data/FileNames.h"
#include "core/data/SqlStatement.h"
#include "core/data/uDM.h"
#include "core/jobs/BackgroundJob.h"
#include "core/store/ImportRegistration.h"
#include "core/store/PackageArchive.h"
#include "core/store/StagingFolder.h"
#include "core/store/StoreArchiving.h"
#include "core/store/StoreFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

namespace {

// Only a chosen file whose path contains this mark is extracted as a package.
const QString PackageMark = QStringLiteral("ZIROVU");
// Progress units per package; the bar's total is the package count times this.
constexpr qint64 PackageShare = 1000;

// What is said of a chosen file that is no project package, such as a project file renamed.
QString notAPackage(const QString &file)
{
    return QStringLiteral("［%1］不是工程包").arg(QFileInfo(file).fileName());
}

// Extracts one package into folder, reporting its progress, and reads its index; what was left
// out goes to refused.
QList<ItemInfo::IndexedProject> stagePackage(const QString &package, const QString &folder, const JobProgress &progress,
                                             QStringList *refused)
{
    const QString name = QFileInfo(package).fileName();
    // extract needs an existing folder; refused entries are reported even when opening failed.
    QDir().mkpath(folder);
    const PackageArchive::Extraction extraction = PackageArchive::extract(package, folder, {}, progress);
    for (const QString &entry : extraction.refused)
        refused->append(QStringLiteral("［%1］%2").arg(name, entry));
    if (!extraction.opened) {
        refused->append(QStringLiteral("［%1］%2").arg(name, extraction.error));
        return {};
    }
    // A missing index and an index with no projects are each reported to refused.
    const ItemInfo::Index index = ItemInfo::read(folder);
    if (!index.found)
        refused->append(notAPackage(package) + QStringLiteral("（缺少info.ini）"));
    for (const QString &entry : index.refused)
        refused->append(QStringLiteral("［%1］%2").arg(name, entry));
    if (index.found && index.projects.isEmpty())
        refused->append(QStringLiteral("［%1］中没有可导入的工程").arg(name));
    return index.projects;
}

// The staging rows of one project: its project row under the staging number p, then its
// sub-project rows.
bool insertStagingRows(QSqlQuery &query, const ItemInfo::IndexedProject &project, int p, const QString &file,
                       QString *error)
{
    static const QString insert = QStringLiteral(
        "insert into tmpDRXM(ZLID,FLID,GCPC,GCBH,GCMC,YSLX,GCZJ,GCLX,BZDW,BZR,BZRQ,WJBB1,WJBB2,PX,FXPX,XMLJ,SZ) "
        "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,1)");
    // The staging number padded to five digits, e.g. p 7 gives 00007; it is FLID of every row of
    // the project.
    const QString key = QStringLiteral("%1").arg(p, 5, 10, QLatin1Char('0'));
    const auto values = [&](const RegisterRows::ItemRow &row, const QString &zlid, const QVariant &fxpx, const QVariant &path) {
        QVariantList list{zlid, key};
        for (const char *column : {"GCPC", "GCBH", "GCMC", "YSLX", "GCZJ", "GCLX", "BZDW", "BZR", "BZRQ", "WJBB1", "WJBB2"})
            list.append(row.value(QLatin1String(column)));
        // PX is p on all rows of one project; values follow the insert's column order, and SZ is
        // fixed at 1 so every row starts chosen.
        return list + QVariantList{p, fxpx, path};
    };
    if (!runStatement(query, insert, values(project.item.header, key, 0, file), error))
        return false;
    for (const RegisterRows::ItemRow &row : project.item.subProjects) {
        // A sub-project's ZLID appends its id padded to three digits, e.g. 00007 and id 12 give
        // 00007012, so ZLID equals FLID only on project rows.
        const QString zlid = key + QStringLiteral("%1").arg(row.id, 3, 10, QLatin1Char('0'));
        if (!runStatement(query, insert, values(row, zlid, row.px, QVariant(QString())), error))
            return false;
    }
    return true;
}

} // namespace

namespace ProjectPackages {

QList<MarkedProject> markedProjects(const QSqlDatabase &system, QString *error)
{
    QList<MarkedProject> marked;
    QSqlQuery query(system);
    // Project rows are those with ZLID equal to FLID; SZ marks them, and PX gives register order.
    if (!runStatement(query, QStringLiteral("select ID,GCMC,XMLJ from glXMGL where ZLID=FLID and SZ<>0 order by PX"), {}, error))
        return marked;
    while (query.next())
        marked.append({query.value(0).toInt(), query.value(1).toString(), TDM::XDToZD(query.value(2).toString())});
    return marked;
}

QString proposedName(const QList<MarkedProject> &projects, const QDate &day)
{
    // A file name only, whatever the project's name holds ("/", "..", line breaks).
    QString name = FileNames::safeFileName(projects.isEmpty() ? QString() : projects.first().name);
    // Names over 50 characters are cut to 50 plus three dots; then comes a count when there are
    // several projects, a dash, the day as yyyyMMdd and .rar.
    if (name.size() > 50)
        name = name.left(50) + QStringLiteral("...");
    if (projects.size() > 1)
        name += QStringLiteral("等(%1个工程)").arg(projects.size());
    return name + QLatin1Char('-') + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".rar");
}

QString packagePath(const QString &chosen)
{
    // Only the file name is renamed: a folder whose name holds ".rar" stays the folder chosen.
    const QFileInfo info(chosen);
    QString name = info.fileName();
    // .rar is added only when missing anywhere in the name, case-insensitively; without the mark,
    // every .rar gets the mark inserted before it, e.g. a.rar gains it as a dash-suffix.
    if (!name.contains(QStringLiteral(".rar"), Qt::CaseInsensitive))
        name += QStringLiteral(".rar");
    if (!name.contains(QStringLiteral("-") + PackageMark)) {
        static const QRegularExpression extension(QStringLiteral("\\.rar"), QRegularExpression::CaseInsensitiveOption);
        name.replace(extension, QStringLiteral("-ZIROVU.rar"));
    }
    return QDir(info.path()).filePath(name);
}

StoreOutcome exportPackage(TDM &dm, const QList<MarkedProject> &projects, const QString &path)
{
    if (projects.isEmpty())
        return {false, QStringLiteral("请选择要导出的工程。"), {}, 0};
    StagingFolder staging;
    QList<int> ids;
    QStringList files;
    for (const MarkedProject &project : projects) {
        ids.append(project.id);
        files.append(project.file);
    }
    QString error;
    // The index is saved as ItemInfo::FileName in the staging folder and archiveFiles gets the
    // folder with the project files; the first failing step gives the error.
    if (!staging.isValid() || !ItemInfo::SaveItemInfo(dm.acSys(), ids, true, staging.filePath(ItemInfo::FileName), &error)
        || !StoreArchiving::archiveFiles(staging, files, path, QStringLiteral("正在导出工程，请稍候..."), &error))
        return {false, QStringLiteral("导出工程失败：") + error, {}, 0};
    return {true, {}, path, 0};
}

PackageImport::PackageImport(TDM &dm)
    : m_dm(dm)
{
}

PackageImport::~PackageImport()
{
    QSqlQuery query(m_dm.acSys());
    QString error;
    runStatement(query, QStringLiteral("drop table if exists temp.tmpDRXM"), {}, &error);
}

bool PackageImport::stage(const QStringList &packages, QString *error)
{
    // A new staging folder replaces any earlier one, while m_projects, m_folders and m_refused are
    // appended to, not cleared.
    m_staging = std::make_unique<StagingFolder>();
    if (!m_staging->isValid()) {
        *error = QStringLiteral("无法创建临时目录");
        return false;
    }
    const auto work = [&](JobContext &job, QString *) {
        for (qsizetype i = 0; i < packages.size() && !job.isCancelled(); ++i) {
            // A name without the mark is refused unopened, so a renamed project file is never
            // extracted.
            if (!packages.at(i).contains(PackageMark)) {
                m_refused.append(notAPackage(packages.at(i)));
                continue;
            }
            // Named by the package's index padded to two digits, e.g. 3 gives 03, keeping packages
            // with equal entry names apart.
            const QString folder = m_staging->filePath(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
            // Each package takes an equal share of the bar, filled as its bytes are read.
            const auto progress = [&](qint64 done, qint64 total) {
                // Package i fills from i shares to i+1; e.g. two packages with half of package 1
                // read report 1500 of 2000. max avoids dividing by a zero total.
                return job.reportProgress(i * PackageShare + done * PackageShare / std::max<qint64>(1, total),
                                          packages.size() * PackageShare);
            };
            for (const ItemInfo::IndexedProject &project : stagePackage(packages.at(i), folder, progress, &m_refused)) {
                m_projects.append(project);
                m_folders.append(folder);
            }
        }
        return !job.isCancelled();
    };
    return runJob(QStringLiteral("正在读取工程包，请稍候..."), work, error) == JobStatus::Succeeded && fillStagingTable(error);
}

bool PackageImport::fillStagingTable(QString *error)
{
    QSqlQuery query(m_dm.acSys());
    if (!runStatement(query, QStringLiteral("drop table if exists temp.tmpDRXM"), {}, error)
        || !runStatement(query,
               QStringLiteral("create temp table tmpDRXM(ID integer primary key autoincrement,ZLID text,FLID text,"
                              "GCPC text,GCBH text,GCMC text,YSLX text,GCZJ real,GCLX text,BZDW text,BZR text,"
                              "BZRQ datetime,SZ integer not null default 0,WJBB1 text,WJBB2 text,PX integer,"
                              "FXPX integer,XMLJ text,LJ text)"),
               {}, error))
        return false;
    for (qsizetype p = 0; p < m_projects.size(); ++p) {
        const QString file = QDir(m_folders.at(p)).filePath(m_projects.at(p).fileName);
        // Staging numbers count from 1, so importChosen finds project PX at index PX-1.
        if (!insertStagingRows(query, m_projects.at(p), static_cast<int>(p + 1), file, error))
            return false;
    }
    return true;
}

bool PackageImport::followProjectChoice(QString *error)
{
    QSqlQuery query(m_dm.acSys());
    // Clears every sub-project row, then marks those whose project row (ZLID equal to their FLID)
    // is marked, so sub-projects follow their project's choice.
    return runStatement(query, QStringLiteral("update tmpDRXM set SZ=0 where ZLID<>FLID"), {}, error)
        && runStatement(query,
               QStringLiteral("update tmpDRXM set SZ=1 where ZLID<>FLID and exists(select 1 from tmpDRXM b "
                              "where b.ZLID=b.FLID and b.ZLID=tmpDRXM.FLID and b.SZ<>0)"),
               {}, error);
}

} // namespace ProjectPackages
