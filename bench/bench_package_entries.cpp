// Importing packages of 20,000, 60,000 and 120,000 entries (one project, its index and small
// attachments), through the import's own staging and registering, against reading the same
// archive with libarchive and writing every entry into a folder bare. Floor and figure
// alternate; the ratio should stay the same at every size (the import's time grows with the
// entries, not with their square).
#include "PackageImportTiming.h"

#include <QCoreApplication>
#include <QFile>

#include <zip.h>

#include <cstdio>

namespace {

using namespace Qt::StringLiterals;

constexpr int Sizes[] = {20000, 60000, 120000};
constexpr int Pairs = 4; // the first apart, three measured

// A package of entries members: the project file, its index, and small attachments.
void makePackage(const QString &path, const QByteArray &project, int entries)
{
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    const auto add = [&](const QByteArray &name, const QByteArray &data) {
        zip_source_t *source = zip_source_buffer(zip, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        if (source == nullptr || zip_file_add(zip, name.constData(), source, ZIP_FL_ENC_UTF_8) < 0)
            stopBenchmark(u"cannot add "_s + QString::fromUtf8(name));
    };
    const QByteArray index = u"[工程001]\nGCMC=甲\nGCZJ=1\nXMLJ=a.kova\nZLID01=002\nGCMC01=甲一\n"_s.toUtf8();
    add("info.ini", index);
    add("a.kova", project);
    static const QByteArray attachment = "x";
    for (int n = 2; n < entries; ++n)
        add("f" + QByteArray::number(n) + ".txt", attachment);
    if (zip_close(zip) != 0)
        stopBenchmark(u"cannot write "_s + path);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    PackageBenchProgram program;
    const QString work = program.workFolder();
    for (const int entries : Sizes) {
        const PackageTimings run = timePackageOfSize(program, entries, Pairs, 1, makePackage, [&] {
            program.dm().ExecSQL(program.dm().acSys(), u"delete from glXMGL"_s, {});
            QFile::remove(work + u"a.kova"_s);
        });
        run.timings.print(qPrintable(u"package of %1 entries (%2 KB): import against libarchive writing every entry bare"_s
                                         .arg(entries)
                                         .arg(run.packageBytes / 1024)));
    }
    std::printf("goal: the same ratio at every size\n");
    return 0;
}
