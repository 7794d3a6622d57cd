// Exporting 20 projects of about 5 MB each as a package and importing it back, against
// "zip -1" and "unzip" of the same files (goal within 1.5 times each), in alternating pairs;
// each import's projects are taken off the register again before the next. The project files
// hold random attachment bytes, so they are as large packed as unpacked. Prints the times, the
// ratios and how often each command reported its progress to the progress window's runner.
#include "core/data/uDM.h"
#include "core/jobs/BackgroundJob.h"
#include "core/register/ProjectRegister.h"
#include "core/store/ProjectPackages.h"

#include "OpenProjectFixture.h"
#include "ProjectFiles.h"
#include "TestRows.h"
#include "TestSupport.h"

#include "Alternating.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace Qt::StringLiterals;

// Builds Projects project files in the work folder, each padded with a random attachment. It then
// runs Pairs rounds, timing zip against exportPackage and unzip against PackageImport, with
// CountingRunner installed as the job runner to count progress reports. After each import, the
// register rows with an ID above the maximum read before the loop are deleted, along with any new
// files, so every round starts from the same register and folder. The first pair is stored apart
// with setFirst and the others are added as measured pairs.
const int Projects = sizeOfRun(20, 2);
// 5 << 20 is 5,242,880 bytes; the printout divides it by 1 << 20 again to show megabytes.
const int AttachmentBytes = sizeOfRun(5 << 20, 1 << 20);
const int Pairs = sizeOfRun(6, 2); // the first apart, five measured

[[noreturn]] void stop(const QString &what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

// Counts the progress reports a job makes, as the progress window would show them.
class CountingRunner : public JobRunner
{
public:
    // The counter is connected before startAndWait, so every report made while the job runs is
    // counted; main sets reports back to zero before each timed command.
    void runToEnd(BackgroundJob &job, const QString &) override
    {
        QObject::connect(&job, &BackgroundJob::progressed, &job, [this](qint64, qint64) { ++reports; });
        job.startAndWait();
    }
    int reports = 0;
};

void makeProjects(TDM &dm, const QString &folder)
{
    for (int n = 1; n <= Projects; ++n) {
        // The number is zero-padded to two digits, so n=3 gives 工程03.
        const QString name = u"工程%1"_s.arg(n, 2, 10, QLatin1Char('0'));
        const QString file = folder + name + u".kova"_s;
        if (!makeProjectFile(dm, file, {{1, true, name, {}, {}, {}, 0}, {2, false, name + u"一"_s, {}, {}, {}, 1}}))
            stop(u"cannot make "_s + file);
        // The attachment is written into the copy that DecDataFile returns, and EncDataFile then
        // packs that copy back over file.
        const QString copy = dm.DecDataFile(file);
        QByteArray bytes(AttachmentBytes, Qt::Uninitialized);
        // fillRange writes bytes.size() / 4 words of 32 bits, which is 1,310,720 words for 5 MB,
        // so every byte is random.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        {
            // The scope closes the database before EncDataFile packs the copy.
            const OpenedDatabase project(copy);
            if (!statementError(project.connection(), u"insert into GCFJ(GCID,FName,FCont) values(2,'x',?)"_s, {bytes}).isEmpty())
                stop(u"cannot attach"_s);
        }
        if (!dm.EncDataFile(copy, file, true))
            stop(u"cannot pack "_s + file);
    }
}

void runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A timeout of -1 waits for the tool as long as it runs; a nonzero exit code also ends the
    // benchmark.
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        stop(program + u" failed"_s);
}

// Takes the projects an import added off the register and out of the work folder.
void forgetImported(TDM &dm, const QString &work, const QStringList &kept, const QVariant &lastId)
{
    // Only rows with an ID above lastId go, which are the rows the imports added; files outside
    // kept are removed.
    dm.ExecSQL(dm.acSys(), u"delete from glXMGL where ID>?"_s, {lastId});
    for (const QString &name : QDir(work).entryList({u"*.kova"_s})) {
        if (!kept.contains(work + name))
            QFile::remove(work + name);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    ProgramFolderFixture fixture;
    if (!fixture.start())
        stop(u"start-up failed"_s);
    DefWorkPath = u"./工程文件"_s;
    TDM &dm = fixture.dm();
    const QString work = AppPath + u"工程文件/"_s;
    makeProjects(dm, work);
    ProjectRegister::switchDefaultFolder(dm, readValue(dm.acSys(), u"select ID from glGZML where MR<>0"_s).toInt());
    // Rows where ZLID equals FLID get SZ=1 before markedProjects reads the register.
    dm.ExecSQL(dm.acSys(), u"update glXMGL set SZ=1 where ZLID=FLID"_s);
    QTemporaryDir out;
    CountingRunner runner;
    // Jobs now report through the counting runner; it is unset again after the loop, before runner
    // goes out of scope.
    setJobRunner(&runner);

    QString error;
    const auto marked = ProjectPackages::markedProjects(dm.acSys(), &error);
    const QString package = out.filePath(u"包-ZIROVU.rar"_s);
    const QString zipped = out.filePath(u"z.zip"_s);
    QStringList files;
    for (const QString &name : QDir(work).entryList({u"*.kova"_s}))
        files.append(work + name);
    // This is the register's highest ID before any import, used both to check each import and to
    // undo it.
    const QVariant lastId = readValue(dm.acSys(), u"select max(ID) from glXMGL"_s);
    AlternatingTimings exports;
    AlternatingTimings imports;
    int exportReports = 0;
    int importReports = 0;
    for (int pair = 0; pair < Pairs; ++pair) {
        // Each command writes a new archive instead of updating the one from the previous pair.
        QFile::remove(zipped);
        const double zipMs =
            elapsedMs([&] { runTool(u"zip"_s, QStringList{u"-q"_s, u"-1"_s, u"-j"_s, zipped} + files); });
        QFile::remove(package);
        runner.reports = 0;
        const double exportMs = elapsedMs([&] {
            if (!ProjectPackages::exportPackage(dm, marked, package).done)
                stop(u"export failed"_s);
        });
        exportReports = runner.reports;

        // The unzip target is emptied, so unzip writes every file afresh.
        QDir(out.filePath(u"u"_s)).removeRecursively();
        const double unzipMs = elapsedMs([&] { runTool(u"unzip"_s, {u"-q"_s, zipped, u"-d"_s, out.filePath(u"u"_s)}); });
        runner.reports = 0;
        const double importMs = elapsedMs([&] {
            ProjectPackages::PackageImport import(dm);
            if (!import.stage({package}, &error))
                stop(u"import failed: "_s + error);
            const StoreOutcome outcome = import.importChosen();
            if (!outcome.done || !outcome.message.isEmpty())
                stop(u"import failed: "_s + outcome.message);
        });
        importReports = runner.reports;
        // Counts the project rows (ZLID=FLID) added since lastId; it must equal Projects.
        if (readValue(dm.acSys(), u"select count(*) from glXMGL where ID>? and ZLID=FLID"_s, {lastId}).toInt() != Projects)
            stop(u"not every project imported"_s);
        forgetImported(dm, work, files, lastId);
        // Pair 0 is kept apart from the measured pairs.
        if (pair == 0) {
            exports.setFirst(zipMs, exportMs);
            imports.setFirst(unzipMs, importMs);
        } else {
            exports.addPair(zipMs, exportMs);
            imports.addPair(unzipMs, importMs);
        }
    }
    setJobRunner(nullptr);

    std::printf("%d projects of %d MB\n", Projects, AttachmentBytes >> 20);
    exports.print(qPrintable(u"export, against zip -1 (%1 progress reports an export)"_s.arg(exportReports)));
    imports.print(qPrintable(u"import, against unzip (%1 progress reports an import)"_s.arg(importReports)));
    std::printf("goal: each within 1.5x\n");
    return 0;
}
