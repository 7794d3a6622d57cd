// Importing 50,000 quantity rows from a workbook's scratch table into a quantity sheet (quota
// rows priced from the book, their components from the library, their formula text), against
// inserting the same rows and components with prepared statements through SQLite's C API, the
// two timed in alternation.
#include "core/data/SqliteConnection.h"
#include "costing/excelimport/ExcelImportSession.h"
#include "costing/excelimport/ExcelImportWriter.h"

#include "Alternating.h"
#include "StepThrough.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>

namespace {

const int Rows = sizeOfRun(50'000, 500);
// The number of quotas the book gets in makeProject. Rows cycle through quotaCode's suffixes 1 to
// 2,000.
constexpr int Quotas = 2000;
const int Pairs = sizeOfRun(5, 1);

QByteArray quotaCode(int row)
{
    // For example, row 10 gives JD2-11 (10 % 9 + 1 = 2 and 10 % 2000 + 1 = 11).
    return "JD" + QByteArray::number(row % 9 + 1) + '-' + QByteArray::number(row % Quotas + 1);
}

bool writeWorkbook(const QString &path)
{
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "工程量");
    const char *titles[] = {"编号", "项目名称", "单位", "数量", "单价"};
    for (lxw_col_t column = 0; column < 5; ++column)
        worksheet_write_string(sheet, 0, column, titles[column], nullptr);
    for (lxw_row_t row = 1; row <= static_cast<lxw_row_t>(Rows); ++row) {
        worksheet_write_string(sheet, row, 0, quotaCode(static_cast<int>(row)).constData(), nullptr);
        worksheet_write_string(sheet, row, 1, "电缆敷设", nullptr);
        worksheet_write_string(sheet, row, 2, "100m", nullptr);
        // Row 401 gives 1 / 8 = 0.125. insertBare computes the same quantity from the same row
        // number.
        worksheet_write_number(sheet, row, 3, (row % 400) / 8.0, nullptr);
        // Every row's price is 1000, the same as each quota's JJ in the book that makeProject
        // builds.
        worksheet_write_number(sheet, row, 4, 1000, nullptr);
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

// The project schema and a book of 2,000 quotas of two components each, in the project file:
// the quantity sheet reaches its libraries' tables by their names the same way.
bool makeProject(sqlite3 *handle)
{
    // The schema file is read whole and run as one script. A missing file or any failing statement
    // makes the setup fail.
    QFile schema(QStringLiteral(KOVA_SOURCE_DIR "/resources/sql/project_schema.sql"));
    if (!schema.open(QIODevice::ReadOnly) || !execAll(handle, QString::fromUtf8(schema.readAll())))
        return false;
    // %1 becomes Quotas, so 2,000 quotas are inserted. Each quota gets two deRCJF rows, R1 and C1,
    // and both codes are priced in deRCJ.
    return execAll(handle, QStringLiteral(
        "create table deB(ID integer primary key,BH text,XM text,DW text,JJ real,RG real,CL real,JX real,bzJJ real,"
        " bzRG real,bzCL real,bzJX real,PX integer);"
        "create table deRCJF(ID integer primary key,BH text,DH text,DWYL real,bzDWYL real,BZ integer,PX integer);"
        "create table deRCJ(ID integer primary key,DH text,MC text,GG text,DW text,JG real,SCJG real,CJLB integer,"
        " LY text,BeiZhu text,PX integer);"
        "with recursive n(i) as (select 1 union all select i+1 from n where i<%1)"
        " insert into deB(BH,XM,DW,JJ,RG,CL,JX,bzJJ,bzRG,bzCL,bzJX,PX)"
        " select 'JD'||((i-1)%9+1)||'-'||i,'定额'||i,'100m',1000,500,400,100,1000,500,400,100,i from n;"
        "insert into deRCJF(BH,DH,DWYL,bzDWYL,BZ,PX) select BH,'R1',2.5,2.5,1,1 from deB;"
        "insert into deRCJF(BH,DH,DWYL,bzDWYL,BZ,PX) select BH,'C1',101,101,1,2 from deB;"
        "insert into deRCJ(DH,MC,DW,JG,SCJG,CJLB,LY) values('R1','人工','工日',50,55,1,'10技改'),"
        " ('C1','电缆','m',10,12,3,'10技改');").arg(Quotas));
}

// The floor: every row and its two components inserted with values computed beforehand.
bool insertBare(sqlite3 *handle)
{
    sqlite3_stmt *row = nullptr;
    sqlite3_stmt *component = nullptr;
    // GCID 7, ZLB 2, HF0101 and HFPX 2 are the values main sets on the import target, and SJLB is
    // 33 for every row.
    sqlite3_prepare_v2(handle,
                       "insert into GCL(GCID,ZLB,FLID,HFPX,SJLB,BH,XM,DW,SL,JJ,RG,CL,JX,HJ,bzJJ,bzRG,bzCL,bzJX,JSS,ZLID,PX)"
                       " values(7,2,'HF0101',2,33,?,'电缆敷设','100m',?,1000,500,400,100,?,1000,500,400,100,?,?,?)",
                       -1, &row, nullptr);
    sqlite3_prepare_v2(handle,
                       "insert into ZMCJ(GCID,DEID,DH,MC,DW,DWYL,JG,SCJG,CJLB,LY,BZ,DEPX,PX,bzDWYL)"
                       " values(7,?,?,?,?,?,?,?,?,'10技改',1,?,?,?)",
                       -1, &component, nullptr);
    // One transaction wraps all the inserts. done stops the loop at the first failed step, but
    // commit still runs.
    bool done = execAll(handle, QStringLiteral("begin"));
    for (int n = 1; done && n <= Rows; ++n) {
        const double quantity = (n % 400) / 8.0;
        const QByteArray code = quotaCode(n);
        // The quantity is written as a formula over 100. For quantity 0.125 this gives (12.5)/100.
        const QByteArray formula = '(' + QByteArray::number(quantity * 100) + ")/100";
        // Padded to five digits, so n = 42 gives 00042, while n from 100,000 up gives six digits.
        const QByteArray key = QByteArray::number(n).rightJustified(5, '0');
        sqlite3_bind_text(row, 1, code.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(row, 2, quantity);
        sqlite3_bind_double(row, 3, quantity * 1000);
        sqlite3_bind_text(row, 4, formula.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(row, 5, key.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(row, 6, n);
        done = sqlite3_step(row) == SQLITE_DONE;
        sqlite3_reset(row);
        // The rowid of the row just inserted becomes the DEID of its two components. Resetting the
        // statement beforehand leaves that rowid unchanged.
        const sqlite3_int64 id = sqlite3_last_insert_rowid(handle);
        // Amounts 2.5 and 101, prices 50 and 10, and market prices 55 and 12 match R1 and C1 as
        // makeProject stores them.
        const struct { const char *code, *name, *unit; double amount, price, market; int kind, order; } parts[] = {
            {"R1", "人工", "工日", 2.5, 50, 55, 1, 1}, {"C1", "电缆", "m", 101, 10, 12, 3, 2}};
        for (const auto &part : parts) {
            sqlite3_bind_int64(component, 1, id);
            sqlite3_bind_text(component, 2, part.code, -1, SQLITE_STATIC);
            sqlite3_bind_text(component, 3, part.name, -1, SQLITE_STATIC);
            sqlite3_bind_text(component, 4, part.unit, -1, SQLITE_STATIC);
            sqlite3_bind_double(component, 5, part.amount);
            sqlite3_bind_double(component, 6, part.price);
            sqlite3_bind_double(component, 7, part.market);
            sqlite3_bind_int(component, 8, part.kind);
            sqlite3_bind_int(component, 9, n);
            sqlite3_bind_int(component, 10, part.order);
            sqlite3_bind_double(component, 11, part.amount);
            // Once a step fails, the later components of that row are skipped, but the statement
            // is still reset.
            done = done && sqlite3_step(component) == SQLITE_DONE;
            sqlite3_reset(component);
        }
    }
    sqlite3_finalize(row);
    sqlite3_finalize(component);
    // Returns false when either the commit or any step failed.
    return execAll(handle, QStringLiteral("commit")) && done;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const QString workbook = folder.filePath(QStringLiteral("quantities.xlsx"));
    QFile database(folder.filePath(QStringLiteral("project.db")));
    database.open(QIODevice::WriteOnly);
    database.close();
    QString error;
    QSqlDatabase connection = openSqliteConnection(QStringLiteral("bench"), database.fileName(), &error);
    // The raw handle under the Qt connection, so the floor and the import write to the same
    // database.
    sqlite3 *handle = nativeHandle(connection);
    // Only openSqliteConnection fills error here. A failure of writeWorkbook or makeProject prints
    // the line with no reason.
    if (!writeWorkbook(workbook) || handle == nullptr || !makeProject(handle)) {
        std::fprintf(stderr, "cannot set the benchmark up %s\n", qPrintable(error));
        return 1;
    }
    bool ok = true;
    AlternatingTimings timings;
    {
        // The braces end the session before the connection is emptied and closed below.
        ExcelImportSession session(connection, ImportKind{1, 0, 1}, folder.path(), folder.path());
        ExcelSheetRead read;
        ok = session.load(workbook, 0, read, &error);
        session.detectRoles();
        ExcelImportTarget target;
        target.GCID = QStringLiteral("7");
        target.ZLB = 2;
        target.ParentID = QStringLiteral("HF0101");
        target.HFPX = 2;
        target.GJZ = QStringLiteral("10技改");
        // Both sides end with these deletes, so every run starts from empty GCL and ZMCJ tables,
        // and each timed run includes the deletes.
        const QString clear = QStringLiteral("delete from GCL;delete from ZMCJ");
        if (ok) {
            // ok is and-ed so that a failure on either side in any pair lasts until the check
            // after the block. error holds only the import's last message.
            timings = runAlternately(Pairs, [&] { ok = insertBare(handle) && execAll(handle, clear) && ok; }, [&] {
                const ExcelImportOutcome outcome = writeExcelImport(session, target, {});
                error = outcome.message;
                ok = outcome.written && execAll(handle, clear) && ok;
            });
        }
    }
    // The last copy of the connection is dropped before closeSqliteConnection, so none is held
    // when it runs.
    connection = {};
    closeSqliteConnection(QStringLiteral("bench"));
    if (!ok) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%d quantity rows with 2 components each\n", Rows);
    timings.print("the import of kind 1, against the rows and components through the C API");
    return 0;
}
