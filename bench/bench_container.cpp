// Packs and extracts a 50 MB SQLite database through the data-file container and compares the
// times with `gzip -1` and `gzip -d` of the same file, measured in the same run. The first run
// of each step is shown apart from the pairs run alternately after it.
// Goal: each within 1.3 times gzip.
#include "core/data/DataFileContainer.h"

#include "Alternating.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// A count of 50 from sizeOfRun shifted left by 20 bits gives 52,428,800 bytes, the size that
// growTo pads the database file up to.
const qint64 DatabaseBytes = sizeOfRun(50, 1) * (qint64(1) << 20);
const int Pairs = sizeOfRun(3, 1);

// Rows that look like a project's quota lines: codes, names, numbers.
bool makeDatabase(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // The recursive CTE counts from 1 to 400,000 and inserts one row for each value inside a
    // single transaction. Hex of six random bytes in each name keeps the names from repeating
    // exactly.
    const char *sql =
        "create table GCL (ID integer primary key, BH text, MC text, DW text, SL real, DJ real, HJ real, GS text);"
        "begin;"
        "with recursive n(i) as (select 1 union all select i+1 from n where i < 400000)"
        " insert into GCL select i, 'YX' || (i % 97) || '-' || (i % 1013), '导线架设 钢芯铝绞线 LGJ-' || (i % 400) || ' 截面'"
        " || hex(randomblob(6)), 'km', (i % 1000) / 7.0, random() % 100000 / 100.0, i * 1.37,"
        " '(' || (i % 50) || '+' || (i % 13) || ')*1.02' from n;"
        "commit;";
    // The whole script runs in one sqlite3_exec, and any failing statement makes it return false.
    // The error text is not kept.
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    // The handle is closed whether or not the script succeeded.
    sqlite3_close(db);
    return ok;
}

void growTo(const QString &path, qint64 bytes)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // The file size is read again on each pass. Each insert copies every row whose ID is a
    // multiple of 8, including copies made in earlier passes, so the table grows by about an
    // eighth per pass until the file reaches the requested size.
    while (QFile(path).size() < bytes) {
        sqlite3_exec(db, "insert into GCL (BH, MC, DW, SL, DJ, HJ, GS) select BH, MC, DW, SL, DJ, HJ, GS from GCL"
                         " where ID % 8 = 0", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

// The step as a measured work; the benchmark stops when it fails.
std::function<void()> required(const std::function<bool()> &step)
{
    // The step is captured by value, so the returned work does not depend on the argument's
    // lifetime. A failed step ends the process with exit status 1 instead of recording a time.
    return [step] {
        if (!step()) {
            std::fprintf(stderr, "a measured step failed\n");
            std::exit(1);
        }
    };
}

bool runShell(const QString &program, const QStringList &arguments, const QString &in, const QString &out)
{
    QProcess process;
    // The program reads the in file on standard input, and its standard output goes to the out
    // file, which is where gzip -c writes its stream.
    process.setStandardInputFile(in);
    process.setStandardOutputFile(out);
    process.start(program, arguments);
    // Waits with no timeout. Returns false when the process does not finish or exits non-zero, and
    // required turns that into exit 1.
    return process.waitForFinished(-1) && process.exitCode() == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The temporary folder is removed with its contents when main returns, including the database,
    // the container, the gzip file and the inflated output.
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("bench.lsdt"));
    if (!makeDatabase(database))
        return 1;
    growTo(database, DatabaseBytes);
    DataFileContainer container({"archive", "library", "system", "project", "other"});
    const QString target = dir.filePath(QStringLiteral("bench.kova"));

    QString error;
    const QString gz = dir.filePath(QStringLiteral("bench.gz"));
    // -1 is gzip's fastest level. Pack's alternation, which runs this, completes before extract's
    // starts, so bench.gz exists when gunzip first reads it.
    const auto gzip = required(
        [&] { return runShell(QStringLiteral("gzip"), {QStringLiteral("-1"), QStringLiteral("-c")}, database, gz); });
    const auto gunzip = required([&] {
        return runShell(QStringLiteral("gzip"), {QStringLiteral("-d"), QStringLiteral("-c")}, gz,
                        dir.filePath(QStringLiteral("out")));
    });
    const AlternatingTimings pack =
        runAlternately(Pairs, gzip, required([&] { return container.pack(database, target, false, &error); }));
    const AlternatingTimings extract = runAlternately(Pairs, gunzip, required([&] {
                                                          // Each extracted copy is removed after its run. An
                                                          // empty path or a failed remove counts as a failed
                                                          // step.
                                                          const QString copy = container.extract(target, dir.path());
                                                          return !copy.isEmpty() && QFile::remove(copy);
                                                      }));

    // Sizes come from the files left by the last runs, in units of 1,048,576 bytes.
    std::printf("database %.1f MB, container %.1f MB, gzip -1 %.1f MB\n", static_cast<double>(QFile(database).size()) / 1048576.0,
                static_cast<double>(QFile(target).size()) / 1048576.0, static_cast<double>(QFile(gz).size()) / 1048576.0);
    pack.print("pack, against gzip -1");
    extract.print("extract, against gzip -d");
    std::printf("goal: each within 1.3x\n");
    return 0;
}
