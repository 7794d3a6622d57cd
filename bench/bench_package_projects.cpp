// Importing packages of 50, 400 and 1,000 small projects through the import's own staging,
// recording and registering, against reading the same archive with libarchive and writing every
// entry into a folder bare. Floor and figure alternate; the ratio should stay the same at every
// size (the import's time grows with its projects, not with their square).
#include "PackageImportTiming.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <zip.h>

#include <cstdio>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

const std::vector<int> Sizes = smallestRun() ? std::vector<int>{5} : std::vector<int>{50, 400, 1000};
const int Pairs = sizeOfRun(4, 2); // the first apart, the others measured

QString fileName(int project)
{
    return u"p%1.kova"_s.arg(project, 4, 10, QLatin1Char('0'));
}

// A package of the given number of copies of one project file, each under a name of its own
// with its section in the index.
void makePackage(const QString &path, const QByteArray &project, int projects)
{
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    // Buffers added to the archive must live until it is closed.
    std::vector<QByteArray> kept;
    const auto add = [&](const QString &name, const QByteArray &data) {
        kept.push_back(data);
        zip_source_t *source =
            zip_source_buffer(zip, kept.back().constData(), static_cast<zip_uint64_t>(kept.back().size()), 0);
        if (source == nullptr || zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0)
            stopBenchmark(u"cannot add "_s + name);
    };
    kept.reserve(static_cast<std::size_t>(projects) + 1);
    QString index;
    for (int n = 1; n <= projects; ++n) {
        index += u"[工程%1]\nGCMC=工程%2\nGCZJ=1\nXMLJ=%3\nZLID01=002\nGCMC01=分项\n"_s.arg(n, 3, 10, QLatin1Char('0'))
                     .arg(n)
                     .arg(fileName(n));
        add(fileName(n), project);
    }
    add(u"info.ini"_s, index.toUtf8());
    if (zip_close(zip) != 0)
        stopBenchmark(u"cannot write "_s + path);
}

// Takes the imported projects off the register and out of the work folder.
void forgetImported(TDM &dm, const QString &work)
{
    dm.ExecSQL(dm.acSys(), u"delete from glXMGL"_s, {});
    for (const QString &name : QDir(work).entryList({u"*.kova"_s}, QDir::Files))
        QFile::remove(work + name);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    PackageBenchProgram program;
    const QString work = program.workFolder();
    for (const int projects : Sizes) {
        const PackageTimings run = timePackageOfSize(program, projects, Pairs, projects, makePackage, [&] {
            if (QDir(work).entryList({u"*.kova"_s}, QDir::Files).size() != projects)
                stopBenchmark(u"not every project imported"_s);
            forgetImported(program.dm(), work);
        });
        run.timings.print(qPrintable(u"package of %1 projects: import against libarchive writing every entry bare (figure %2 ms a project)"_s
                                         .arg(projects)
                                         .arg(run.timings.medianFigure() / projects, 0, 'f', 2)));
    }
    std::printf("goal: the same ratio at every size\n");
    return 0;
}
