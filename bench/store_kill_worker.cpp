// One command of the project store on a program folder kept between runs, for the kill script
// (store_kill.sh), which kills it at a random moment and then runs "check":
//   store_kill_worker FOLDER setup|delete|copy|import|library|check
// FOLDER holds program/ (BZ and datakeys.ini copied from the build) and documents/. "check"
// starts the program as a start would (which brings back into agreement what a stopped command
// left) and then verifies that no project file was lost (every file listed at the last check is
// in the work folder or in a recycle-bin archive), that the register names exactly the files of
// the work folder, each with the sub-projects and library its file holds, and that no staging
// folder is left; it prints the failures and exits with 1 when there are any.
#include "app/startup/StartupSequence.h"
#include "core/data/uDM.h"
#include "core/register/ProjectRegister.h"
#include "core/store/BatchProcessing.h"
#include "core/store/PackageArchive.h"
#include "core/store/ProjectPackages.h"
#include "core/store/ProjectStore.h"
#include "core/store/StoreFiles.h"

#include "ProjectFiles.h"
#include "TestRows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace Qt::StringLiterals;

QString workFolder()
{
    return AppPath + u"工程文件/"_s;
}

QStringList projectFiles()
{
    return QDir(workFolder()).entryList({u"*.kova"_s}, QDir::Files, QDir::Name);
}

int randomProject(TDM &dm)
{
    const QStringList ids = readLines(dm.acSys(), u"select ID from glXMGL where ZLID=FLID"_s);
    return ids.isEmpty() ? 0 : ids.at(QRandomGenerator::global()->bounded(int(ids.size()))).toInt();
}

QList<int> someSubProjects(const StoreProject &project)
{
    QList<int> chosen;
    for (const StoreProject::SubProject &sub : project.subProjects) {
        if (QRandomGenerator::global()->bounded(2) == 0)
            chosen.append(sub.registerId);
    }
    return chosen.isEmpty() && !project.subProjects.isEmpty() ? QList<int>{project.subProjects.first().registerId} : chosen;
}

int setup(TDM &dm, const QString &folder)
{
    for (int n = 1; n <= 6; ++n) {
        const QString name = u"工程%1"_s.arg(n);
        if (!makeProjectFile(dm, workFolder() + name + u".kova"_s,
                             {{1, true, name, {}, {}, {}, 0}, {2, false, name + u"一"_s, u"架空线路"_s, {}, {}, 1},
                              {3, false, name + u"二"_s, u"变电工程"_s, {}, {}, 2}}))
            return 1;
    }
    const int folderId = readValue(dm.acSys(), u"select ID from glGZML where MR<>0"_s).toInt();
    if (!ProjectRegister::switchDefaultFolder(dm, folderId).done)
        return 1;
    dm.ExecSQL(dm.acSys(), u"update glXMGL set SZ=1 where ZLID=FLID"_s);
    QString error;
    const StoreOutcome exported = ProjectPackages::exportPackage(
        dm, ProjectPackages::markedProjects(dm.acSys(), &error), folder + u"/包-ZIROVU.rar"_s);
    std::printf("%s\n", exported.done ? "set up" : qPrintable(exported.message));
    return exported.done ? 0 : 1;
}

// Names of the files every recycle-bin archive holds.
QSet<QString> archivedNames()
{
    QSet<QString> names;
    const QDir bin(ProjectStore::recycleBinFolder());
    for (const QString &archive : bin.entryList({u"*.rar"_s}, QDir::Files)) {
        QTemporaryDir folder;
        for (const QString &name : PackageArchive::extract(bin.filePath(archive), folder.path()).files)
            names.insert(name);
    }
    return names;
}

// How the register rows of a project differ from its file (sub-projects and libraries), "" when
// they agree.
QString registerDifference(TDM &dm, const QString &key, const QString &path)
{
    RegisterRows::ItemFile item;
    QString error;
    if (!StoreFiles::readProjectRows(dm, TDM::XDToZD(path), &item, &error))
        return u"unreadable: "_s + path;
    QStringList inFile{key + u'|' + item.header.value(u"SBCLK"_s).toString()};
    for (const RegisterRows::ItemRow &row : item.subProjects)
        inFile.append(ProjectRegister::subProjectKey(key, row.id) + u'|' + row.value(u"SBCLK"_s).toString());
    inFile.sort();
    QStringList inRegister = readLines(dm.acSys(), u"select ZLID,coalesce(SBCLK,'') from glXMGL where FLID=?"_s, {key});
    inRegister.sort();
    if (inRegister == inFile)
        return {};
    return u"register differs from "_s + path + u": "_s + inRegister.join(u' ') + u" / "_s + inFile.join(u' ');
}

int check(TDM &dm, const QString &folder)
{
    QStringList failures;
    QFile manifest(folder + u"/manifest.txt"_s);
    QStringList listed;
    if (manifest.open(QIODevice::ReadOnly))
        listed = QString::fromUtf8(manifest.readAll()).split(u'\n', Qt::SkipEmptyParts);
    manifest.close();
    const QStringList present = projectFiles();
    const QSet<QString> archived = archivedNames();
    for (const QString &name : std::as_const(listed)) {
        if (!present.contains(name) && !archived.contains(name))
            failures.append(u"lost: "_s + name);
    }
    QStringList registered;
    for (const QString &line : readLines(dm.acSys(), u"select ZLID,XMLJ from glXMGL where ZLID=FLID"_s)) {
        const QString path = line.section(u'|', 1);
        registered.append(QFileInfo(path).fileName());
        if (!QFileInfo::exists(TDM::XDToZD(path)))
            failures.append(u"registered but missing: "_s + path);
        else if (const QString differing = registerDifference(dm, line.section(u'|', 0, 0), path); !differing.isEmpty())
            failures.append(differing);
    }
    for (const QString &name : present) {
        if (!registered.contains(name))
            failures.append(u"not registered: "_s + name);
    }
    if (!QDir(AppPath + u"temp"_s).entryList({u"staging-*"_s}, QDir::Dirs).isEmpty())
        failures.append(u"staging folder left"_s);
    if (manifest.open(QIODevice::WriteOnly | QIODevice::Truncate))
        manifest.write(present.join(u'\n').toUtf8());
    for (const QString &failure : std::as_const(failures))
        std::printf("%s\n", qPrintable(failure));
    std::printf("%d files, %d registered projects, %s\n", int(present.size()),
                readValue(dm.acSys(), u"select count(*) from glXMGL where ZLID=FLID"_s).toInt(),
                failures.isEmpty() ? "ok" : "FAILED");
    return failures.isEmpty() ? 0 : 1;
}

int runCommand(TDM &dm, const QString &folder, const QString &command)
{
    QString error;
    if (command == u"setup")
        return setup(dm, folder);
    if (command == u"check")
        return check(dm, folder);
    if (command == u"import") {
        ProjectPackages::PackageImport import(dm);
        return import.stage({folder + u"/包-ZIROVU.rar"_s}, &error) && import.importChosen().done ? 0 : 1;
    }
    if (command == u"library") {
        QList<BatchProcessing::MarkedProject> marked;
        const QString library = u"库%1"_s.arg(QRandomGenerator::global()->bounded(100));
        return BatchProcessing::readMarkedProjects(dm.acSys(), &marked, &error)
                && BatchProcessing::setEquipmentLibraries(dm, marked, library).failures.isEmpty()
            ? 0
            : 1;
    }
    const std::optional<StoreProject> project = ProjectStore::projectOfRow(dm.acSys(), randomProject(dm), &error);
    if (!project)
        return 0;
    if (command == u"delete")
        return ProjectStore::deleteProject(dm, *project, someSubProjects(*project), {}).done ? 0 : 1;
    if (command == u"copy")
        return ProjectStore::copyProject(dm, *project, someSubProjects(*project), project->name + u" 复制"_s).done ? 0 : 1;
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: store_kill_worker FOLDER setup|delete|copy|import|library|check\n");
        return 2;
    }
    const QString folder = QDir(arguments.at(1)).absolutePath();
    AppPath = folder + u"/program/"_s;
    UserDataPath = folder + u"/documents/XQSoft/DEVARU/"_s;
    QString error;
    std::unique_ptr<TDM> dm = TDM::create(AppPath, &error);
    if (!dm) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    DM = dm.get();
    if (StartupSequence(*dm).run(AppPath, folder + u"/documents"_s).has_value()) {
        std::fprintf(stderr, "start-up failed\n");
        return 2;
    }
    DefWorkPath = u"./工程文件"_s;
    const int result = runCommand(*dm, folder, arguments.at(2));
    dm->SaveSystemDatabaseIfChanged();
    dm->CloseSystemDatabases();
    DM = nullptr;
    return result;
}
