// Packs and extracts a 50 MB SQLite database through the data-file container and compares the
// times with `gzip -1` and `gzip -d` of the same file, measured in the same run. The first run
// of each step is shown apart from the best of the runs after it.
// Goal: each within 1.3 times gzip.
#include "core/data/DataFileContainer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr qint64 DatabaseBytes = qint64(50) << 20;
constexpr int Rounds = 4;

// The first run of a step and the best of the runs after it, in seconds.
struct Timing {
    double first = 0;
    double repeated = 1e9;
};

// Rows that look like a project's quota lines: codes, names, numbers.
bool makeDatabase(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    const char *sql =
        "create table GCL (ID integer primary key, BH text, MC text, DW text, SL real, DJ real, HJ real, GS text);"
        "begin;"
        "with recursive n(i) as (select 1 union all select i+1 from n where i < 400000)"
        " insert into GCL select i, 'YX' || (i % 97) || '-' || (i % 1013), '导线架设 钢芯铝绞线 LGJ-' || (i % 400) || ' 截面'"
        " || hex(randomblob(6)), 'km', (i % 1000) / 7.0, random() % 100000 / 100.0, i * 1.37,"
        " '(' || (i % 50) || '+' || (i % 13) || ')*1.02' from n;"
        "commit;";
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

void growTo(const QString &path, qint64 bytes)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    while (QFile(path).size() < bytes) {
        sqlite3_exec(db, "insert into GCL (BH, MC, DW, SL, DJ, HJ, GS) select BH, MC, DW, SL, DJ, HJ, GS from GCL"
                         " where ID % 8 = 0", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

Timing timeOf(const std::function<bool()> &work)
{
    Timing timing;
    for (int i = 0; i < Rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!work()) {
            std::fprintf(stderr, "a measured step failed\n");
            std::exit(1);
        }
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        if (i == 0)
            timing.first = seconds;
        else
            timing.repeated = std::min(timing.repeated, seconds);
    }
    return timing;
}

void printRatio(const char *step, const Timing &ours, const char *reference, const Timing &theirs)
{
    std::printf("%-8s first %.3f s  %s %.3f s  ratio %.2f | repeated %.3f s  %s %.3f s  ratio %.2f (goal <= 1.30)\n",
                step, ours.first, reference, theirs.first, ours.first / theirs.first, ours.repeated, reference,
                theirs.repeated, ours.repeated / theirs.repeated);
}

bool runShell(const QString &program, const QStringList &arguments, const QString &in, const QString &out)
{
    QProcess process;
    process.setStandardInputFile(in);
    process.setStandardOutputFile(out);
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitCode() == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("bench.lsdt"));
    if (!makeDatabase(database))
        return 1;
    growTo(database, DatabaseBytes);
    DataFileContainer container({"archive", "library", "system", "project", "other"});
    const QString target = dir.filePath(QStringLiteral("bench.kova"));

    QString error;
    const Timing pack = timeOf([&] { return container.pack(database, target, false, &error); });
    const Timing extract = timeOf([&] {
        const QString copy = container.extract(target, dir.path());
        return !copy.isEmpty() && QFile::remove(copy);
    });
    const QString gz = dir.filePath(QStringLiteral("bench.gz"));
    const Timing gzip = timeOf([&] { return runShell(QStringLiteral("gzip"), {QStringLiteral("-1"), QStringLiteral("-c")}, database, gz); });
    const Timing gunzip = timeOf([&] {
        return runShell(QStringLiteral("gzip"), {QStringLiteral("-d"), QStringLiteral("-c")}, gz, dir.filePath(QStringLiteral("out")));
    });

    std::printf("database %.1f MB, container %.1f MB, gzip -1 %.1f MB\n", static_cast<double>(QFile(database).size()) / 1048576.0,
                static_cast<double>(QFile(target).size()) / 1048576.0, static_cast<double>(QFile(gz).size()) / 1048576.0);
    printRatio("pack", pack, "gzip -1", gzip);
    printRatio("extract", extract, "gzip -d", gunzip);
    return 0;
}
