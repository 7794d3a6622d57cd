// Exporting 20 projects of about 5 MB each as a package and importing it back, against
// "zip -1" and "unzip" of the same files (goal within 1.5 times each), in alternating pairs.
// The project files hold random attachment bytes, so they are as large packed as unpacked.
// Prints the first pair apart, then the least and the median time of the other pairs and
// their ratios, and how often each command reported its progress to the progress window's
// runner.
#include "core/data/uDM.h"
#include "core/jobs/BackgroundJob.h"
#include "core/register/ProjectRegister.h"
#include "core/store/ProjectPackages.h"

#include "OpenProjectFixture.h"
#include "ProjectFiles.h"
#include "TestRows.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace Qt::StringLiterals;

constexpr int Projects = 20;
constexpr int AttachmentBytes = 5 << 20;
constexpr int Pairs = 6; // the first apart, five measured

[[noreturn]] void stop(const QString &what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

// Counts the progress reports a job makes, as the progress window would show them.
class CountingRunner : public JobRunner
{
public:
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
        const QString name = u"工程%1"_s.arg(n, 2, 10, QLatin1Char('0'));
        const QString file = folder + name + u".kova"_s;
        if (!makeProjectFile(dm, file, {{1, true, name, {}, {}, {}, 0}, {2, false, name + u"一"_s, {}, {}, {}, 1}}))
            stop(u"cannot make "_s + file);
        const QString copy = dm.DecDataFile(file);
        QByteArray bytes(AttachmentBytes, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        {
            const OpenedDatabase project(copy);
            if (!statementError(project.connection(), u"insert into GCFJ(GCID,FName,FCont) values(2,'x',?)"_s, {bytes}).isEmpty())
                stop(u"cannot attach"_s);
        }
        if (!dm.EncDataFile(copy, file, true))
            stop(u"cannot pack "_s + file);
    }
}

double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        stop(program + u" failed"_s);
}

// Times of one command and of the tool it is measured against, pair by pair.
struct Pairing {
    QList<double> ours;
    QList<double> tool;
    int reports = 0;
};

double median(QList<double> times)
{
    std::sort(times.begin(), times.end());
    const qsizetype middle = times.size() / 2;
    return times.size() % 2 == 1 ? times.at(middle) : (times.at(middle - 1) + times.at(middle)) / 2;
}

void printPairing(const char *command, const char *tool, const Pairing &pairing)
{
    const QList<double> ours = pairing.ours.mid(1);
    const QList<double> theirs = pairing.tool.mid(1);
    const double oursLeast = *std::min_element(ours.begin(), ours.end());
    const double theirsLeast = *std::min_element(theirs.begin(), theirs.end());
    std::printf("%s: first %.0f ms, %s %.0f ms; then least %.0f ms against %.0f ms (ratio %.2f), median %.0f ms against "
                "%.0f ms (ratio %.2f, goal 1.5); %d progress reports a run\n",
                command, pairing.ours.first(), tool, pairing.tool.first(), oursLeast, theirsLeast, oursLeast / theirsLeast,
                median(ours), median(theirs), median(ours) / median(theirs), pairing.reports);
}

// Takes the projects an import added off the register and out of the work folder.
void forgetImported(TDM &dm, const QString &work, const QStringList &kept, const QVariant &lastId)
{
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
    dm.ExecSQL(dm.acSys(), u"update glXMGL set SZ=1 where ZLID=FLID"_s);
    QTemporaryDir out;
    CountingRunner runner;
    setJobRunner(&runner);

    QString error;
    const auto marked = ProjectPackages::markedProjects(dm.acSys(), &error);
    const QString package = out.filePath(u"包-ZIROVU.rar"_s);
    const QString zipped = out.filePath(u"z.zip"_s);
    QStringList files;
    for (const QString &name : QDir(work).entryList({u"*.kova"_s}))
        files.append(work + name);
    const QVariant lastId = readValue(dm.acSys(), u"select max(ID) from glXMGL"_s);
    Pairing exports;
    Pairing imports;
    for (int pair = 0; pair < Pairs; ++pair) {
        runner.reports = 0;
        exports.ours.append(timed([&] {
            if (!ProjectPackages::exportPackage(dm, marked, package).done)
                stop(u"export failed"_s);
        }));
        exports.reports = runner.reports;
        QFile::remove(zipped);
        exports.tool.append(timed([&] { runTool(u"zip"_s, QStringList{u"-q"_s, u"-1"_s, u"-j"_s, zipped} + files); }));

        runner.reports = 0;
        imports.ours.append(timed([&] {
            ProjectPackages::PackageImport import(dm);
            if (!import.stage({package}, &error))
                stop(u"import failed: "_s + error);
            const StoreOutcome outcome = import.importChosen();
            if (!outcome.done || !outcome.message.isEmpty())
                stop(u"import failed: "_s + outcome.message);
        }));
        imports.reports = runner.reports;
        if (readValue(dm.acSys(), u"select count(*) from glXMGL where ID>? and ZLID=FLID"_s, {lastId}).toInt() != Projects)
            stop(u"not every project imported"_s);
        forgetImported(dm, work, files, lastId);
        QDir(out.filePath(u"u"_s)).removeRecursively();
        imports.tool.append(timed([&] { runTool(u"unzip"_s, {u"-q"_s, zipped, u"-d"_s, out.filePath(u"u"_s)}); }));
    }
    setJobRunner(nullptr);

    std::printf("%d projects of %d MB, %d pairs\n", Projects, AttachmentBytes >> 20, Pairs);
    printPairing("export", "zip -1", exports);
    printPairing("import", "unzip", imports);
    return 0;
}
