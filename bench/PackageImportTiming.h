#pragma once

// What the package-import benchmarks share: the floor (every entry of the archive read with
// libarchive and written into a folder through the C API) and the alternating runs of floor and
// import, each import through the command's own staging, recording and registering.
#include "core/data/uDM.h"
#include "core/store/ProjectPackages.h"

#include "ProjectFiles.h"
#include "TestSupport.h"

#include "Alternating.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

[[noreturn]] inline void stopBenchmark(const QString &what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

// The floor: every entry read with libarchive and written into folder through the C API.
inline void extractBare(const QString &package, const QString &folder)
{
    archive *reader = archive_read_new();
    archive_read_support_format_zip(reader);
    if (archive_read_open_filename(reader, QFile::encodeName(package).constData(), 1 << 20) != ARCHIVE_OK)
        stopBenchmark(QStringLiteral("cannot read ") + package);
    archive_entry *entry = nullptr;
    char buffer[1 << 16];
    const QByteArray base = QFile::encodeName(folder) + '/';
    while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
        const QByteArray path = base + archive_entry_pathname(entry);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        la_ssize_t read = 0;
        while ((read = archive_read_data(reader, buffer, sizeof buffer)) > 0) {
            if (::write(fd, buffer, static_cast<size_t>(read)) != read)
                stopBenchmark(QStringLiteral("cannot write"));
        }
        ::close(fd);
    }
    archive_read_free(reader);
}

// A started program folder whose default work folder the imports fill, a scratch folder, and
// the bytes of a project file of one sub-project to pack.
class PackageBenchProgram
{
public:
    PackageBenchProgram()
    {
        if (!m_fixture.start())
            stopBenchmark(QStringLiteral("start-up failed"));
        DefWorkPath = QStringLiteral("./工程文件");
        const QString file = scratch.filePath(QStringLiteral("a.kova"));
        if (!makeProjectFile(dm(), file, {{1, true, QStringLiteral("甲"), {}, {}, {}, 0}, {2, false, QStringLiteral("甲一"), {}, {}, {}, 1}}))
            stopBenchmark(QStringLiteral("cannot make the project"));
        project = readFile(file);
    }

    TDM &dm() { return m_fixture.dm(); }
    QString workFolder() const { return AppPath + QStringLiteral("工程文件/"); }

    QTemporaryDir scratch;
    QByteArray project;

private:
    ProgramFolderFixture m_fixture;
};

// Floor and import of the package alternately, pairs times (the first apart); the import must
// stage the given number of projects and leave nothing out. forget takes what it added away.
// registerBare, when given, adds to the floor the registering of what it extracted into the
// folder it is given, done bare and timed by itself (it undoes its rows untimed).
inline AlternatingTimings timeImports(TDM &dm, const QString &package, int pairs, int projects,
                                      const QString &scratch, const std::function<void()> &forget,
                                      const std::function<double(const QString &folder)> &registerBare = {})
{
    AlternatingTimings timings;
    for (int pair = 0; pair < pairs; ++pair) {
        const QString bare = QDir(scratch).filePath(QStringLiteral("bare"));
        QDir().mkpath(bare);
        const double floorMs = elapsedMs([&] { extractBare(package, bare); }) + (registerBare ? registerBare(bare) : 0.0);
        QDir(bare).removeRecursively();
        const double figureMs = elapsedMs([&] {
            ProjectPackages::PackageImport import(dm);
            QString error;
            if (!import.stage({package}, &error) || import.stagedCount() != projects)
                stopBenchmark(QStringLiteral("staging failed: ") + error);
            const StoreOutcome outcome = import.importChosen();
            if (!outcome.done || !outcome.message.isEmpty())
                stopBenchmark(QStringLiteral("import failed: ") + outcome.message);
        });
        forget();
        if (pair == 0)
            timings.setFirst(floorMs, figureMs);
        else
            timings.addPair(floorMs, figureMs);
    }
    return timings;
}

struct PackageTimings
{
    AlternatingTimings timings;
    qint64 packageBytes = 0;
};

// One size of a benchmark: its package made by makePackage(path, project bytes, size) in the
// scratch folder, timed as timeImports times it, and removed again.
template<typename MakePackage>
PackageTimings timePackageOfSize(PackageBenchProgram &program, int size, int pairs, int projects,
                                 MakePackage makePackage, const std::function<void()> &forget,
                                 const std::function<double(const QString &folder)> &registerBare = {})
{
    const QString package = program.scratch.filePath(QStringLiteral("包%1-ZIROVU.rar").arg(size));
    makePackage(package, program.project, size);
    PackageTimings result;
    result.packageBytes = QFileInfo(package).size();
    result.timings = timeImports(program.dm(), package, pairs, projects, program.scratch.path(), forget, registerBare);
    QFile::remove(package);
    return result;
}
