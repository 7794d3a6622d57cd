// The quota-lines step of one sheet: 5,000 and 20,000 quota rows, 20 under each leaf division,
// every tenth a lump sum, three applied adjustment lines, and a main-material and an equipment
// item with their totals under each leaf. Prints the division rows and the quota step, first
// on a new project and then as recalculations alternating with the floor: the time SQLite needs
// to insert the same computed rows once in one transaction through its C API (goal: within 10
// times that floor; 20,000 rows within 4.5 times the time of 5,000).
#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"
#include "workbench/engine/CalculationEngine.h"

#include "Alternating.h"
#include "StepThrough.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace {

// Quota rows under each leaf; 250 leaves give 5,000 rows and 1,000 leaves give 20,000.
constexpr int RowsPerLeaf = 20;
const int Pairs = sizeOfRun(5, 1);
constexpr int GCID = 7;
constexpr int ZLB = 2;

bool makeProject(sqlite3 *handle, int leaves)
{
    QFile schema(QStringLiteral(KOVA_SOURCE_DIR "/resources/sql/project_schema.sql"));
    if (!schema.open(QIODevice::ReadOnly) || !execAll(handle, QString::fromUtf8(schema.readAll())))
        return false;
    // The placeholders {g}, {n}, {r} and {z} are replaced as plain text, so the printf patterns in
    // the SQL reach SQLite unchanged. Quota row i gets leaf i/20+1 as FLID and HFPX, PX i%20+1,
    // the code 'JD' + (i%9+1) + '-' + (i%50), and YCFY 1 when i%10 is 9. For example, i=29 sits in
    // HF0002 at PX 10 with code JD3-29 and YCFY 1. Three DETZ lines choose rows by conditions on
    // BH, and each leaf gets four pZCSB rows, with SJLB 33, 38, 43 and 48.
    return execAll(handle, QStringLiteral(
        "begin;"
        "insert into GCL(GCID,ZLID,FLID,BH,XM,SJLB,HFDC,HFPX,HFSJ2) values({g},'HF','','','工程',0,0,0,1);"
        "with recursive n(i) as (select 1 union all select i+1 from n where i<{n})"
        " insert into GCL(GCID,ZLID,FLID,BH,XM,SJLB,HFDC,HFPX,HFSJ2)"
        " select {g},printf('HF%04d',i),'HF',i,'划分'||i,1,1,i,1 from n;"
        "with recursive n(i) as (select 0 union all select i+1 from n where i<{n}*{r}-1)"
        " insert into GCL(GCID,ZLB,SJLB,ZLID,FLID,HFPX,PX,BH,XM,DW,SL,JJ,RG,CL,JX,YCFY)"
        " select {g},{z},33,printf('%05d',i+1),printf('HF%04d',i/{r}+1),i/{r}+1,i%{r}+1,'JD'||(i%9+1)||'-'||(i%50),"
        " '定额','100m',2.5,1000,500,400,100,i%10=9 from n;"
        "insert into DETZ(GCID,ZLB,LX,XM,HJ,RGHJ,CLHJ,JXHJ,TZ,[SQL],PX) values"
        " ({g},{z},'调整','高海拔','人工*10%','人工*10%','0','0',1,'BH like ''JD1-%''',1),"
        " ({g},{z},'调整','山地','机械*20%','0','0','机械*20%',1,'BH in (''JD2-1'',''JD2-2'',''JD3-3'')',2),"
        " ({g},{z},'调整','夜间','人工*5%+材料*1%','人工*5%','材料*1%','0',1,'BH between ''JD4'' and ''JD5''',3);"
        "with recursive n(i) as (select 1 union all select i+1 from n where i<{n})"
        " insert into pZCSB(GCID,ZLB,SJLB,ZLID,FLID,DH,MC,DW,ZSL,SCJG,HJ,HFPX,PX)"
        " select {g},{z},k.SJLB,printf('%s%04d',k.P,i),printf('HF%04d',i),'C1',k.MC,'m',101.5,12,1218,i,k.PX"
        " from n,(select 33 as SJLB,'M' as P,'电缆' as MC,1 as PX union all select 38,'MT','合计',80000"
        " union all select 43,'E','变压器',1 union all select 48,'ET','合计',80000) k;"
        "commit;")
                               .replace(QStringLiteral("{g}"), QString::number(GCID))
                               .replace(QStringLiteral("{n}"), QString::number(leaves))
                               .replace(QStringLiteral("{r}"), QString::number(RowsPerLeaf))
                               .replace(QStringLiteral("{z}"), QString::number(ZLB)));
}

// The computed rows written once through a prepared statement in one transaction, then removed.
double floorOf(sqlite3 *handle, int rows)
{
    sqlite3_stmt *insert = nullptr;
    const char *sql = "insert into pYSB(GCID,ZLID,FLID,XH,BZYJ,XMMC,DW,SL,DEJJ,QZGZ,HJ_FYJE,HJ_QZGZ,HJ_CL,HJ_JX,"
                      "YCFY,ZLB,SJLB,HFPX,PX) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    // Prepared outside the timed part, so the floor measures only binding, stepping and the
    // transaction.
    sqlite3_prepare_v2(handle, sql, -1, &insert, nullptr);
    const double ms = elapsedMs([&] {
        execAll(handle, QStringLiteral("begin"));
        for (int i = 0; i < rows; ++i) {
            // Each row's key is i as text; SQLITE_TRANSIENT makes SQLite copy it, since key is
            // destroyed at the end of the iteration.
            const QByteArray key = QByteArray::number(i);
            sqlite3_bind_int(insert, 1, GCID);
            for (int column : {2, 3, 4, 5, 6, 7})
                sqlite3_bind_text(insert, column, key.constData(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            for (int column = 8; column <= 14; ++column)
                sqlite3_bind_double(insert, column, 2.5 * i);
            for (int column : {15, 16})
                sqlite3_bind_int(insert, column, ZLB);
            // Columns 17 to 19 are SJLB, HFPX and PX. SJLB 99 lies outside the 31 to 68 range that
            // calculate counts, and it marks the rows that the delete below removes.
            for (int column : {17, 18, 19})
                sqlite3_bind_int(insert, column, 99);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        // Begin and commit are inside the timing, so the floor includes the commit of its single
        // transaction.
        execAll(handle, QStringLiteral("commit"));
    });
    sqlite3_finalize(insert);
    // Removing the rows untimed leaves pYSB as the quota step left it for the next pair.
    execAll(handle, QStringLiteral("delete from pYSB where SJLB=99"));
    return ms;
}

struct Result {
    double first = 0; // the quota step on a new project, milliseconds
    // Its first pair is the first quota step with a floor measured after it; the remaining pairs
    // alternate a floor and a recalculation.
    AlternatingTimings recalculations;
};

// The division rows, then the quota step timed; the rows it wrote give the floor.
bool calculate(const QSqlDatabase &database, Result *result, int *rows, double *divisions)
{
    TDM dm{DataPasswords{}};
    CalculationContext context;
    context.connection = database;
    context.gcid = GCID;
    context.sheetShown = {false, true, true, true};
    CalculationEngine engine(dm, context);
    // Held until calculate returns, so every quota step below runs inside this one scope.
    const ScriptEvaluator::CalculationScope calculation(dm.scriptEvaluator());
    QString error;
    // The division rows are computed and timed once; their time is only printed, never compared
    // with a floor.
    bool divided = false;
    *divisions = elapsedMs([&] { divided = engine.calcDivision(ZLB, &error); });
    if (!divided) {
        std::fprintf(stderr, "division rows failed: %s\n", qPrintable(error));
        return false;
    }
    bool ok = true;
    // calcQuotas is evaluated before ok, so every run still calls the step, and once ok turns
    // false it stays false to the end.
    const auto quotaStep = [&] { ok = engine.calcQuotas(ZLB, &error) && ok; };
    result->first = elapsedMs(quotaStep);
    sqlite3 *handle = nativeHandle(database);
    sqlite3_stmt *count = nullptr;
    // Counts the computed rows in SJLB 31 to 68 after the first step; each floor then writes
    // exactly this many rows.
    sqlite3_prepare_v2(handle, "select count(*) from pYSB where SJLB between 31 and 68", -1, &count, nullptr);
    sqlite3_step(count);
    *rows = sqlite3_column_int(count, 0);
    sqlite3_finalize(count);
    const double firstFloor = floorOf(handle, *rows);
    result->recalculations.setFirst(firstFloor, result->first);
    for (int pair = 0; pair < Pairs; ++pair) {
        const double floor = floorOf(handle, *rows);
        result->recalculations.addPair(floor, elapsedMs(quotaStep));
    }
    // A failure is reported only after every pair has run, and runSize then prints no timings for
    // that size.
    if (!ok)
        std::fprintf(stderr, "quota step failed: %s\n", qPrintable(error));
    return ok;
}

bool runSize(const QString &folder, int leaves, Result *result)
{
    // Each size gets its own connection name and file, for example bench250 and bench250.db at 250
    // leaves.
    const QString name = QStringLiteral("bench%1").arg(leaves);
    const QString path = folder + QStringLiteral("/%1.db").arg(name);
    QFile(path).open(QIODevice::WriteOnly);
    bool ok = false;
    int rows = 0;
    double divisions = 0;
    {
        QString error;
        const QSqlDatabase database = openSqliteConnection(name, path, &error);
        if (!database.isOpen() || !makeProject(nativeHandle(database), leaves))
            std::fprintf(stderr, "cannot make the project: %s\n", qPrintable(error));
        else
            ok = calculate(database, result, &rows, &divisions);
    }
    closeSqliteConnection(name);
    if (ok) {
        std::printf("%6d quota rows, %5d computed rows: division rows %8.2f ms\n", leaves * RowsPerLeaf, rows,
                    divisions);
        result->recalculations.print("quota step, the first run apart on a new project, then recalculations");
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    Result small;
    Result large;
    // The small size runs first, and a failure there skips the large one.
    if (!runSize(folder.path(), sizeOfRun(250, 5), &small) || !runSize(folder.path(), sizeOfRun(1000, 20), &large))
        return 1;
    // Both ratios divide the 20,000-row run by the 5,000-row run: the first steps directly, and
    // the recalculations by their median figures.
    std::printf("20,000 against 5,000 rows: first %.2fx, recalculation (medians) %.2fx (goal within 4.5x); "
                "step within 10x the floor\n",
                large.first / small.first, large.recalculations.medianFigure() / small.recalculations.medianFigure());
    return 0;
}
