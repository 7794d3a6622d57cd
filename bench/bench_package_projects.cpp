// Importing packages of 50, 400 and 1,000 small projects through the import's own staging,
// recording and registering, against reading the same archive with libarchive, writing every
// entry into a folder and writing each project's register rows once through SQLite's C API. Floor and figure alternate; the ratio should stay the same at every
// size (the import's time grows with its projects, not with their square).
#include "PackageImportTiming.h"

#include "core/register/RegisterRows.h"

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

// The database a project file holds, decrypted and inflated by libzip and opened in memory.
sqlite3 *openProjectBare(const QString &file, const QByteArray &password)
{
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &code);
    zip_stat_t stat;
    zip_file_t *entry = nullptr;
    if (zip == nullptr || zip_stat_index(zip, 0, 0, &stat) != 0
        || (entry = zip_fopen_index_encrypted(zip, 0, 0, password.constData())) == nullptr)
        stopBenchmark(u"cannot open "_s + file);
    auto *image = static_cast<unsigned char *>(sqlite3_malloc64(stat.size));
    if (zip_fread(entry, image, stat.size) != static_cast<zip_int64_t>(stat.size))
        stopBenchmark(u"cannot read "_s + file);
    zip_fclose(entry);
    zip_discard(zip);
    sqlite3 *db = nullptr;
    const auto bytes = static_cast<sqlite3_int64>(stat.size);
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_deserialize(db, "main", image, bytes, bytes, SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY)
               != SQLITE_OK)
        stopBenchmark(u"cannot open the database of "_s + file);
    return db;
}

// The floor's registering: each project file in folder read bare (decrypted, inflated, one
// select of its rows through SQLite's C API) and its project row and sub-project rows written
// once into the register with the values read, in one transaction; the rows are taken away
// again untimed.
double registerBare(const QString &folder, int projects, const QByteArray &password)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(SysDBFile).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        stopBenchmark(u"cannot open the system database"_s);
    const auto exec = [db](const char *sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            stopBenchmark(QString::fromUtf8(sqlite3_errmsg(db)));
    };
    const QString columns = RegisterRows::copiedColumns().join(u',');
    const int copied = static_cast<int>(RegisterRows::copiedColumns().size());
    const QByteArray select = u"select XM,ID,PX,%1 from JBXX order by XM desc,PX,ID"_s.arg(columns).toUtf8();
    const QByteArray insert =
        u"insert into glXMGL(ZLID,FLID,PX,FXPX,XMLJ,%1) values(?,?,?,?,?%2)"_s.arg(columns, u",?"_s.repeated(copied)).toUtf8();
    const double ms = elapsedMs([&] {
        exec("begin");
        sqlite3_stmt *write = nullptr;
        sqlite3_prepare_v2(db, insert.constData(), -1, &write, nullptr);
        for (int n = 1; n <= projects; ++n) {
            sqlite3 *project = openProjectBare(QDir(folder).filePath(fileName(n)), password);
            sqlite3_stmt *read = nullptr;
            sqlite3_prepare_v2(project, select.constData(), -1, &read, nullptr);
            const QByteArray key = "bare" + QByteArray::number(n);
            const QByteArray path = (u"./工程文件/"_s + fileName(n)).toUtf8();
            while (sqlite3_step(read) == SQLITE_ROW) {
                const bool header = sqlite3_column_int(read, 0) != 0;
                const QByteArray zlid = header ? key : key + QByteArray::number(sqlite3_column_int(read, 1));
                sqlite3_bind_text(write, 1, zlid.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(write, 2, key.constData(), -1, SQLITE_STATIC);
                sqlite3_bind_int(write, 3, n);
                sqlite3_bind_value(write, 4, sqlite3_column_value(read, 2));
                if (header)
                    sqlite3_bind_text(write, 5, path.constData(), -1, SQLITE_STATIC);
                else
                    sqlite3_bind_null(write, 5);
                for (int i = 0; i < copied; ++i)
                    sqlite3_bind_value(write, 6 + i, sqlite3_column_value(read, 3 + i));
                if (sqlite3_step(write) != SQLITE_DONE)
                    stopBenchmark(QString::fromUtf8(sqlite3_errmsg(db)));
                sqlite3_reset(write);
            }
            sqlite3_finalize(read);
            sqlite3_close(project);
        }
        sqlite3_finalize(write);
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
    const QByteArray password = program.dm().container().entryPassword(DataFileKind::Project);
    for (const int projects : Sizes) {
        const PackageTimings run = timePackageOfSize(program, projects, Pairs, projects, makePackage, [&] {
            if (QDir(work).entryList({u"*.kova"_s}, QDir::Files).size() != projects)
                stopBenchmark(u"not every project imported"_s);
            forgetImported(program.dm(), work);
        }, [&](const QString &folder) { return registerBare(folder, projects, password); });
        run.timings.print(qPrintable(u"package of %1 projects: import against extracting and registering its projects bare (figure %2 ms a project)"_s
                                         .arg(projects)
                                         .arg(run.timings.medianFigure() / projects, 0, 'f', 2)));
    }
    std::printf("goal: within 3x of the floor at every size\n");
    return 0;
}
