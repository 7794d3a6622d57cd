// A quantity sheet of 5,000 quota rows under 50 leaf divisions. Prints, as ratios to stepping
// the sheet's grid statement through SQLite's C API on the same connection (every value of every
// row read):
//   opening the sheet: the division tree and the quota grid of the whole sheet read into their
//   models (goal within 5 times);
//   entering a quota by code with its quantity: a blank row inserted, its code resolved and
//   priced with its components, its formula evaluated, tree and grid read again (goal within 10).
// The first run is printed apart from the best of the repeated runs.
#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"
#include "core/gridkit/GridKit.h"
#include "workbench/quantity/DivisionTree.h"
#include "workbench/quantity/QuotaRows.h"

#include "Alternating.h"
#include "StepThrough.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Leaf divisions under the single top row; with RowsPerLeaf the sheet has Leaves*100 quota rows,
// 5,000 at 50 leaves.
const int Leaves = sizeOfRun(50, 5);
constexpr int RowsPerLeaf = 100;
// Rounds of floor and figure for each of the two figures.
const int Pairs = sizeOfRun(6, 1);
// GCID and ZLB put every generated row in one sheet, and the tree, the grid and the quota rows are
// opened on the same pair.
constexpr int GCID = 7;
constexpr int ZLB = 2;

// The project schema with one top row, 50 leaves and 100 priced rows under each.
bool makeProject(sqlite3 *handle)
{
    QFile schema(QStringLiteral(KOVA_SOURCE_DIR "/resources/sql/project_schema.sql"));
    // The schema runs first; the data is written only if it succeeded.
    if (!schema.open(QIODevice::ReadOnly) || !execAll(handle, QString::fromUtf8(schema.readAll())))
        return false;
    // The arguments fill %1 with GCID, %2 with the leaf count, %3 with the quota-row count, %4
    // with ZLB and %5 with the rows per leaf. Quota row i, counted from 0, gets ZLID i+1 in five
    // digits and hangs under leaf i/100+1, with an HFPX one above that leaf's number. Thus i=250
    // goes under 'HF0103' with HFPX 4, the same HFPX as that leaf. Each row has SL 2.5 with JJ
    // 1000 and HJ 2500, and its RG, CL and JX add up to JJ. HFSJ2 is set on the top row and the
    // leaves, which are SJLB 0 and 1.
    return execAll(handle, QStringLiteral(
        "begin;"
        "insert into GCL(GCID,ZLID,FLID,BH,XM,SJLB,HFDC,HFTJ,HFPX) values(%1,'HF01','HF01','一','安装工程',0,0,'',1);"
        "with recursive n(i) as (select 1 union all select i+1 from n where i<%2)"
        " insert into GCL(GCID,ZLID,FLID,BH,XM,SJLB,HFDC,HFTJ,HFPX)"
        " select %1,printf('HF01%02d',i),'HF01','1.'||i,'项目'||i,1,1,'1',i+1 from n;"
        "with recursive n(i) as (select 0 union all select i+1 from n where i<%3-1)"
        " insert into GCL(GCID,ZLB,SJLB,ZLID,FLID,HFPX,PX,BH,XM,DW,JSS,SL,JJ,HJ,RG,CL,JX,bzJJ,bzRG,bzCL,bzJX)"
        " select %1,%4,33,printf('%05d',i+1),printf('HF01%02d',i/%5+1),i/%5+2,i+1,'JD7-12','电缆敷设','100m',"
        " '(250)/100',2.5,1000,2500,500,400,100,1000,500,400,100 from n;"
        "update GCL set HFSJ2=1 where SJLB between 0 and 9;"
        "commit;").arg(GCID).arg(Leaves).arg(Leaves * RowsPerLeaf).arg(ZLB).arg(RowsPerLeaf));
}

bool makeLibraries(sqlite3 *handle, const QString &folder)
{
    // Builds the quota book and the resource library as separate files in folder, attached under
    // the schema names quotabook and rcjlib. Quota i gets the code 'JD' + (i%9+1) + '-' + i, so
    // i=16 is JD8-16. Every quota gets two component lines, R1 with 2.5 and C1 with 101. Both
    // resources carry the LY keyword that run later passes to setVersionKeyword.
    return execAll(handle, QStringLiteral(
        "attach database '%1/book.db' as quotabook;"
        "create table quotabook.deB(ID integer primary key,BH text,ZLID text,FLID text,XM text,DW text,JJ real,"
        " RG real,CL real,JX real,bzJJ real,bzRG real,bzCL real,bzJX real,BZ integer,ZJF text,PX integer);"
        "create table quotabook.deRCJF(ID integer primary key,BH text,DH text,DWYL real,bzDWYL real,BZ integer,PX integer);"
        "with recursive n(i) as (select 1 union all select i+1 from n where i<2000)"
        " insert into quotabook.deB(BH,FLID,XM,DW,JJ,RG,CL,JX,bzJJ,bzRG,bzCL,bzJX,PX)"
        " select 'JD'||(i%9+1)||'-'||i,'0107','定额'||i,'100m',1000,500,400,100,1000,500,400,100,i from n;"
        "insert into quotabook.deRCJF(BH,DH,DWYL,bzDWYL,BZ,PX) select BH,'R1',2.5,2.5,1,1 from quotabook.deB;"
        "insert into quotabook.deRCJF(BH,DH,DWYL,bzDWYL,BZ,PX) select BH,'C1',101,101,1,2 from quotabook.deB;"
        "attach database '%1/rcj.db' as rcjlib;"
        "create table rcjlib.deRCJ(ID integer primary key,DH text,MC text,GG text,DW text,JG real,SCJG real,"
        " CJLB integer,LY text,ZJF text,BeiZhu text,BZ integer,PX integer);"
        "insert into rcjlib.deRCJ(DH,MC,DW,JG,SCJG,CJLB,LY) values('R1','人工','工日',50,55,1,'10技改'),"
        " ('C1','电缆','m',10,12,3,'10技改');").arg(folder));
}

QList<GridColumn> gridColumns()
{
    // Each column uses its field name as caption as well; the six number columns share the format
    // '0.00;;  '.
    QList<GridColumn> columns;
    for (const char *field : {"BH", "XM", "DW", "JSS"})
        columns.append(GridColumn::text(QString::fromLatin1(field), QString::fromLatin1(field)));
    for (const char *field : {"SL", "JJ", "HJ", "RG", "CL", "JX"})
        columns.append(GridColumn::number(QString::fromLatin1(field), QString::fromLatin1(field), QStringLiteral("0.00;;  ")));
    columns.append(GridColumn::text(QStringLiteral("BeiZhu"), QStringLiteral("BeiZhu")));
    return columns;
}

int run(const QString &folder)
{
    QString error;
    const QString path = folder + QStringLiteral("/project.db");
    // Creates the empty file before opening it; folder is the temporary directory, which also
    // receives the two attached library files.
    QFile(path).open(QIODevice::WriteOnly);
    QSqlDatabase database = openSqliteConnection(QStringLiteral("bench"), path, &error);
    sqlite3 *handle = nativeHandle(database);
    // handle is taken before isOpen is checked, but the short-circuit runs the builders only on an
    // open connection.
    if (!database.isOpen() || !makeProject(handle) || !makeLibraries(handle, folder)) {
        std::fprintf(stderr, "cannot make the sheet: %s\n", qPrintable(error));
        return 1;
    }
    // The grid statement is taken from the row read into top, so the floor and the grid model read
    // the sheet from its top row down.
    DivisionTree tree(database, GCID, ZLB);
    DivisionRow top;
    tree.read(1, &top);
    const BoundStatement grid = tree.gridStatement(top, false);
    const BoundStatement divisions = tree.treeStatement(false);
    GridTreeModel treeModel(database, {GridColumn::text(QStringLiteral("BH"), QStringLiteral("编号")),
                                       GridColumn::text(QStringLiteral("XM"), QStringLiteral("项目名称"))},
                            QStringLiteral("GCL"), {QStringLiteral("ZLID"), QStringLiteral("FLID"), QStringLiteral("HFPX")});
    GridTreeModel gridModel(database, gridColumns(), QStringLiteral("GCL"),
                            {QStringLiteral("ZLID"), QStringLiteral("FLID"), QStringLiteral("ZPX")});
    // Collects what the floor reads and is printed only as its last digit, which keeps those reads
    // part of the output.
    std::size_t sink = 0;
    int rows = 0;
    // The same floor is used for both figures; rows ends up holding the count from its last run.
    const auto select = [&] { rows = stepThrough(handle, grid.sql, grid.values, &sink); };
    const AlternatingTimings open = runAlternately(Pairs, select, [&] {
        treeModel.select(divisions.sql, divisions.values);
        gridModel.select(grid.sql, grid.values);
    });
    // Opened on the same GCID and ZLB as the tree, so the rows it enters appear in both models.
    QuotaRows quotaRows(database, GCID, ZLB);
    quotaRows.setVersionKeyword(QStringLiteral("10技改"));
    CodePrefix prefix{QStringLiteral("JD"), QStringLiteral("JD7")};
    const int leaf = 2;
    // Each run adds a new row under leaf 2 and keeps it, so the sheet and the floor's rows grow by
    // one per run. The code 8-16 with the prefix JD matches the book's JD8-16.
    const AlternatingTimings enter = runAlternately(Pairs, select, [&] {
        const RowOutcome inserted = quotaRows.insertRow(leaf, false, false, &prefix);
        const RowOutcome priced = quotaRows.enterCode(inserted.rowId, QStringLiteral("8-16"), &prefix);
        const RowOutcome quantity = quotaRows.setFormula(inserted.rowId, QStringLiteral("[12.5*4]+[30]"));
        // A non-empty message from enterCode counts as a failure even when it reports ok.
        if (!inserted.ok || !priced.ok || !priced.message.isEmpty() || !quantity.ok) {
            std::fprintf(stderr, "entering failed: %s%s\n", qPrintable(inserted.message), qPrintable(priced.message));
            std::exit(1);
        }
        // Both models are read again inside the timed figure, after the row has been priced and
        // given its quantity.
        treeModel.reselect();
        gridModel.reselect();
    });
    // rows is the floor's last count, so it includes the rows the entering runs added beyond
    // Leaves * RowsPerLeaf.
    std::printf("quantity sheet of %d rows (%d quota rows); ratios to the grid statement through SQLite's C API\n", rows,
                Leaves * RowsPerLeaf);
    open.print("open the sheet (tree and grid)");
    enter.print("enter a quota by code, quantity");
    std::printf("goals: open within 5x, enter within 10x   [%zu]\n", sink % 10);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const int result = run(folder.path());
    // Called after run's connection and models have gone out of scope.
    closeSqliteConnection(QStringLiteral("bench"));
    return result;
}
