// Importing packages of 50, 400 and 1,000 small projects through the import's own staging,
// recording and registering, against reading the same archive with libarchive, writing every
// entry into a folder and writing each project's register rows once through SQLite's C API. Floor and figure alternate; the ratio should stay the same at every
// size (the import's time grows with its projects, not with their square).
#include "PackageImportTiming.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sqlite3.h>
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

// The floor's registering: each project's row and its sub-project's row written once into the
// register through SQLite's C API, in one transaction; the rows are taken away again untimed.
double registerBare(int projects)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(SysDBFile).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        stopBenchmark(u"cannot open the system database"_s);
    const auto exec = [db](const char *sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            stopBenchmark(QString::fromUtf8(sqlite3_errmsg(db)));
    };
    const double ms = elapsedMs([&] {
        exec("begin");
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "insert into glXMGL(ZLID,FLID,PX,FXPX,XMLJ,GCMC) values(?,?,?,?,?,?)", -1, &insert, nullptr);
        const auto row = [&](const QByteArray &key, const QByteArray &parent, int px, const QByteArray &path,
                             const QByteArray &name) {
            sqlite3_bind_text(insert, 1, key.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, parent.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 3, px);
            sqlite3_bind_int(insert, 4, 0);
            sqlite3_bind_text(insert, 5, path.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 6, name.constData(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(insert) != SQLITE_DONE)
                stopBenchmark(QString::fromUtf8(sqlite3_errmsg(db)));
            sqlite3_reset(insert);
        };
        for (int n = 1; n <= projects; ++n) {
            const QByteArray key = "bare" + QByteArray::number(n);
            row(key, key, n, (u"./工程文件/"_s + fileName(n)).toUtf8(), u"工程%1"_s.arg(n).toUtf8());
            row(key + "002", key, n, {}, QByteArrayLiteral("分项"));
        }
        sqlite3_finalize(insert);
        exec("commit");
    });
    exec("delete from glXMGL where ZLID like 'bare%'");
    sqlite3_close(db);
    return ms;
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
        }, [projects] { return registerBare(projects); });
        run.timings.print(qPrintable(u"package of %1 projects: import against extracting and registering its projects bare (figure %2 ms a project)"_s
                                         .arg(projects)
                                         .arg(run.timings.medianFigure() / projects, 0, 'f', 2)));
    }
    std::printf("goal: within 3x of the floor at every size\n");
    return 0;
}
