// Importing packages of 20,000, 60,000 and 120,000 entries (one project, its index and small
// attachments), through the import's own staging and registering, against reading the same
// archive with libarchive and writing every entry into a folder bare. Floor and figure
// alternate; the ratio should stay the same at every size (the import's time grows with the
// entries, not with their square).
#include "core/data/uDM.h"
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
#include <QFileInfo>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace Qt::StringLiterals;

constexpr int Sizes[] = {20000, 60000, 120000};
constexpr int Pairs = 4; // the first apart, three measured

[[noreturn]] void stop(const QString &what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

// A package of entries members: the project file, its index, and small attachments.
void makePackage(const QString &path, const QByteArray &project, int entries)
{
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    const auto add = [&](const QByteArray &name, const QByteArray &data) {
        zip_source_t *source = zip_source_buffer(zip, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        if (source == nullptr || zip_file_add(zip, name.constData(), source, ZIP_FL_ENC_UTF_8) < 0)
            stop(u"cannot add "_s + QString::fromUtf8(name));
    };
    const QByteArray index = u"[工程001]\nGCMC=甲\nGCZJ=1\nXMLJ=a.kova\nZLID01=002\nGCMC01=甲一\n"_s.toUtf8();
    add("info.ini", index);
    add("a.kova", project);
    static const QByteArray attachment = "x";
    for (int n = 2; n < entries; ++n)
        add("f" + QByteArray::number(n) + ".txt", attachment);
    if (zip_close(zip) != 0)
        stop(u"cannot write "_s + path);
}

// The floor: every entry read with libarchive and written into folder through the C API.
void extractBare(const QString &package, const QString &folder)
{
    archive *reader = archive_read_new();
    archive_read_support_format_zip(reader);
    if (archive_read_open_filename(reader, QFile::encodeName(package).constData(), 1 << 20) != ARCHIVE_OK)
        stop(u"cannot read "_s + package);
    archive_entry *entry = nullptr;
    char buffer[1 << 16];
    const QByteArray base = QFile::encodeName(folder) + '/';
    while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
        const QByteArray path = base + archive_entry_pathname(entry);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        la_ssize_t read = 0;
        while ((read = archive_read_data(reader, buffer, sizeof buffer)) > 0) {
            if (::write(fd, buffer, static_cast<size_t>(read)) != read)
                stop(u"cannot write"_s);
        }
        ::close(fd);
    }
    archive_read_free(reader);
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
    QTemporaryDir out;
    const QString projectFile = out.filePath(u"a.kova"_s);
    if (!makeProjectFile(dm, projectFile, {{1, true, u"甲"_s, {}, {}, {}, 0}, {2, false, u"甲一"_s, {}, {}, {}, 1}}))
        stop(u"cannot make the project"_s);
    const QByteArray project = readFile(projectFile);
    const QString work = AppPath + u"工程文件/"_s;

    for (const int entries : Sizes) {
        const QString package = out.filePath(u"包%1-ZIROVU.rar"_s.arg(entries));
        makePackage(package, project, entries);
        AlternatingTimings timings;
        for (int pair = 0; pair < Pairs; ++pair) {
            const QString bare = out.filePath(u"bare"_s);
            QDir().mkpath(bare);
            const double floorMs = elapsedMs([&] { extractBare(package, bare); });
            QDir(bare).removeRecursively();
            const double figureMs = elapsedMs([&] {
                ProjectPackages::PackageImport import(dm);
                QString error;
                if (!import.stage({package}, &error) || import.stagedCount() != 1)
                    stop(u"staging failed: "_s + error);
                const StoreOutcome outcome = import.importChosen();
                if (!outcome.done || !outcome.message.isEmpty())
                    stop(u"import failed: "_s + outcome.message);
            });
            dm.ExecSQL(dm.acSys(), u"delete from glXMGL"_s, {});
            QFile::remove(work + u"a.kova"_s);
            if (pair == 0)
                timings.setFirst(floorMs, figureMs);
            else
                timings.addPair(floorMs, figureMs);
        }
        timings.print(qPrintable(u"package of %1 entries (%2 KB): import against libarchive writing every entry bare"_s
                                     .arg(entries)
                                     .arg(QFileInfo(package).size() / 1024)));
        QFile::remove(package);
    }
    std::printf("goal: the same ratio at every size\n");
    return 0;
}
