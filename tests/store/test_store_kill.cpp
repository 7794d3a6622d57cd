/*
 * Checks that each store command, if its process dies at any journal step, leaves a program folder
 * that the next start brings back into agreement. SetUp builds two registered projects, a package
 * and loose copies of their files, then backs up the folders commands change, and restore() puts
 * that backup back before each run. runStopped() runs a command in a child with a step hook that
 * either counts steps or exits at one. The test first counts a command's steps, then kills it once
 * at each step, starts the fixture again and asks disagreements() what the register and the files
 * still disagree on.
 */
#include "StoreTestFixture.h"

#include "app/startup/ProgramFolder.h"
#include "core/store/BatchProcessing.h"
#include "core/store/ProjectPackages.h"
#include "core/store/ProjectStore.h"
#include "core/store/StoreFiles.h"
#include "core/store/StoreJournal.h"

#include "ChildProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The exit code of a child stopped at a step, as a kill would stop it.
constexpr int Killed = 9;

// runStopped sets both afresh before each command, and the hooks read them.
int stepToKill = 0;
int stepsSeen = 0;

void countStep(const char *)
{
    ++stepsSeen;
}

void killAtStep(const char *)
{
    // Pre-increment makes steps 1-based: with stepToKill 3 the first two hook calls return and the
    // third exits.
    if (++stepsSeen == stepToKill)
        ::_exit(Killed);
}

// The folders of the program folder a command changes, restored before each kill.
const QStringList ChangedFolders = {u"Data"_s, u"工程文件"_s, u"回收站"_s, u"相关文件"_s, u"temp"_s};

QString package()
{
    return AppPath + u"相关文件/包-ZIROVU.rar"_s;
}

QString elsewhere(const QString &name)
{
    return AppPath + u"相关文件/"_s + name;
}

// A store command on the program, given the project of "a.kova".
using Command = std::function<bool(TDM &dm, const StoreProject &a)>;

class StoreKillTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // The copy and deletion cases index a's sub-projects up to 2.
        makeProject(u"a.kova"_s, u"甲"_s, {100, 200, 300});
        makeProject(u"b.kova"_s, u"乙"_s, {50, 60});
        registerWorkFolder();
        // Marks every top-level row (ZLID=FLID), so export, marked deletion and the library change
        // act on both projects.
        exec(u"update glXMGL set SZ=1 where ZLID=FLID"_s);
        QString error;
        // The package holds both marked projects, and the package-import case reads it back.
        ASSERT_TRUE(ProjectPackages::exportPackage(dm(), ProjectPackages::markedProjects(dm().acSys(), &error), package()).done);
        for (const QString &name : {u"a.kova"_s, u"b.kova"_s})
            ASSERT_TRUE(QFile::copy(workFolder() + name, elsewhere(name)));
        // Saving first makes the backed-up Data folder hold the register as set up.
        dm().SaveSystemDatabaseIfChanged();
        for (const QString &folder : ChangedFolders)
            ASSERT_TRUE(copyMissingFiles(AppPath + folder, backup.filePath(folder)));
        // A baseline with no disagreements means any found later come from the killed command.
        ASSERT_EQ(disagreements(), QStringList());
    }

    StoreProject projectA()
    {
        QString error;
        // On failure the error is dropped and a default StoreProject is returned.
        return ProjectStore::projectOfRow(dm().acSys(), projectId(u"a.kova"_s), &error).value_or(StoreProject());
    }

    // The program folder as it was set up, started afresh.
    void restore()
    {
        // The databases are closed before their files are removed and replaced.
        dm().CloseSystemDatabases();
        for (const QString &folder : ChangedFolders) {
            // The folder is removed whole first, so files a command created do not survive into
            // the next run.
            QDir(AppPath + folder).removeRecursively();
            ASSERT_TRUE(copyMissingFiles(backup.filePath(folder), AppPath + folder));
        }
        ASSERT_TRUE(fixture.start());
    }

    // Runs the command in a child process stopped at the step (0: never); the child's exit code.
    int runStopped(const Command &command, int step, int *steps = nullptr)
    {
        const ChildEnd end = runInChild([&] {
            stepToKill = step;
            stepsSeen = 0;
            // Step 0 installs the counting hook; any other step installs the hook that exits
            // there.
            StoreJournal::setStepHook(step > 0 ? killAtStep : countStep);
            const bool done = command(dm(), projectA());
            // The child sends back its step count, or -1 when the command reports failure, which
            // then fails the ASSERT_GT in the test.
            return QByteArray::number(done ? stepsSeen : -1);
        });
        if (steps != nullptr)
            *steps = end.sent.toInt();
        return end.exitCode;
    }

    // The register rows of a project as its file holds them: key, total and library each.
    static QStringList fileRows(const QString &key, const RegisterRows::ItemFile &item)
    {
        const auto line = [](const QString &zlid, const RegisterRows::ItemRow &row) -> QString {
            return zlid + u'|' + QString::number(row.value(u"GCZJ"_s).toDouble()) + u'|' + row.value(u"SBCLK"_s).toString();
        };
        QStringList lines{line(key, item.header)};
        for (const RegisterRows::ItemRow &row : item.subProjects)
            lines.append(line(ProjectRegister::subProjectKey(key, row.id), row));
        // Sorting makes the comparison with registerRows independent of sub-project order.
        lines.sort();
        return lines;
    }

    QStringList registerRows(const QString &key)
    {
        QSqlQuery query(dm().acSys());
        QString error;
        QStringList lines;
        // A failed query yields a single line holding the error, which never matches fileRows and
        // so shows up as a disagreement.
        if (!runStatement(query, u"select ZLID,GCZJ,SBCLK from glXMGL where FLID=?"_s, {key}, &error))
            return {error};
        while (query.next())
            lines.append(query.value(0).toString() + u'|' + QString::number(query.value(1).toDouble()) + u'|'
                         + query.value(2).toString());
        lines.sort();
        return lines;
    }

    // Where the register and the files disagree, as the next start finds them.
    QStringList disagreements()
    {
        QStringList found;
        if (QFileInfo::exists(StoreJournal::recordPath()))
            found.append(u"record left"_s);
        if (!stagingFolders().isEmpty())
            found.append(u"staging folder left"_s);
        QStringList registered;
        for (const QString &line : rows(u"select ZLID,XMLJ from glXMGL where ZLID=FLID"_s)) {
            const QString key = line.section(u'|', 0, 0);
            // section(1) with no end keeps everything after the first '|', so a path containing
            // '|' stays whole.
            const QString file = TDM::XDToZD(line.section(u'|', 1));
            registered.append(QFileInfo(file).fileName());
            RegisterRows::ItemFile item;
            QString error;
            if (!StoreFiles::readProjectRows(dm(), file, &item, &error))
                found.append(u"registered but unreadable: "_s + file);
            else if (fileRows(key, item) != registerRows(key))
                found.append(u"register differs from "_s + file + u": "_s + registerRows(key).join(u' ') + u" / "_s
                             + fileRows(key, item).join(u' '));
        }
        // Only *.kova files directly in the work folder are checked, and each must be among the
        // registered file names.
        for (const QString &name : QDir(workFolder()).entryList({u"*.kova"_s}, QDir::Files)) {
            if (!registered.contains(name))
                found.append(u"not registered: "_s + name);
        }
        return found;
    }

    QTemporaryDir backup;
};

struct KillCase {
    const char *name;
    Command command;
};

QList<int> allSubProjects(const StoreProject &project)
{
    QList<int> all;
    for (const StoreProject::SubProject &sub : project.subProjects)
        all.append(sub.registerId);
    return all;
}

const QList<KillCase> &killCases()
{
    static const QList<KillCase> cases = {
        {"package import", [](TDM &dm, const StoreProject &) {
             ProjectPackages::PackageImport import(dm);
             QString error;
             return import.stage({package()}, &error) && import.importChosen().done;
         }},
        {"project-file import", [](TDM &dm, const StoreProject &) {
             return ProjectPackages::importProjectFiles(dm, {elsewhere(u"a.kova"_s), elsewhere(u"b.kova"_s)}).done;
         }},
        {"copy of two sub-projects", [](TDM &dm, const StoreProject &a) {
             // Sub-projects 0 and 2 leave out 1, so only part of a is copied.
             return ProjectStore::copyProject(dm, a, {a.subProjects.at(0).registerId, a.subProjects.at(2).registerId},
                                              u"甲 复制"_s).done;
         }},
        {"copy of a whole project", [](TDM &dm, const StoreProject &a) {
             return ProjectStore::copyProject(dm, a, allSubProjects(a), u"甲 复制"_s).done;
         }},
        {"deletion of a sub-project", [](TDM &dm, const StoreProject &a) {
             return ProjectStore::deleteProject(dm, a, {a.subProjects.at(0).registerId}, {}).done;
         }},
        {"deletion of the marked projects", [](TDM &dm, const StoreProject &) {
             // Both projects go, as SetUp marked both.
             return ProjectStore::deleteMarkedProjects(dm, {}).done;
         }},
        {"equipment-material library of the marked projects", [](TDM &dm, const StoreProject &) {
             QList<BatchProcessing::MarkedProject> marked;
             QString error;
             return BatchProcessing::readMarkedProjects(dm.acSys(), &marked, &error)
                 && BatchProcessing::setEquipmentLibraries(dm, marked, u"新库"_s).failures.isEmpty();
         }},
    };
    return cases;
}

// Each command stopped at each of its steps leaves, at the next start, a register that names
// exactly the project files of the work folder with their sub-projects, totals and libraries.
TEST_F(StoreKillTest, AKillAtAnyStepOfACommandLeavesTheRegisterAndTheFilesAgreeing)
{
    for (const KillCase &killCase : killCases()) {
        SCOPED_TRACE(killCase.name);
        int steps = 0;
        // The uninterrupted run must exit 0 and report its steps, which gives the number of kill
        // points.
        ASSERT_EQ(runStopped(killCase.command, 0, &steps), 0);
        ASSERT_GT(steps, 0) << "the command failed";
        // With 5 steps counted, the command runs five more times on a restored folder, killed at
        // steps 1 to 5.
        for (int step = 1; step <= steps; ++step) {
            SCOPED_TRACE("killed at step " + std::to_string(step));
            restore();
            ASSERT_EQ(runStopped(killCase.command, step), Killed);
            dm().CloseSystemDatabases();
            // This start is what recovers from the kill, and disagreements are checked on what it
            // leaves.
            ASSERT_TRUE(fixture.start());
            EXPECT_EQ(disagreements(), QStringList());
        }
        // Restoring after the last kill gives the next case the folder as set up.
        restore();
    }
}

} // namespace
