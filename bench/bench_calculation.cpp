// The full calculation of a sub-project through the engine's step list, by default with 5,000
// quota rows (the first argument sets another count): divisions, components, mixes and main
// materials grow with the rows, the labour/material/machine library does not. The floor is
// SQLite writing as many rows as the computed tables then hold, of the same widths, once, in
// one transaction through its C API. A first run, apart, prints the time of each step; then
// rounds alternate the floor with a first calculation (no earlier results) and with a
// recalculation, and print the min and median of each ratio (goal within 4 times). Last,
// leaving the installation quantity page after editing one quantity, against the floor of that
// sheet's rows (goal within 2 times). Comparing the medians of two runs (20,000 and 50,000)
// gives the growth (goal within 2.6 times). The first round also prints the steps of the page
// leave; with "--profile" after the count, the first run and that page leave also list their
// costliest statements.
#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"
#include "workbench/engine/PageDispatch.h"
#include "workbench/engine/ParameterPropagation.h"
#include "workbench/engine/StepRunner.h"

#include "OpenProjectFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

constexpr int RowsPerDivision = 20;
constexpr int LeavesPerRoot = 24;
constexpr int Materials = 400;
constexpr int Mixes = 120;
constexpr int Machines = 60;
constexpr int Rounds = 5;
constexpr int EditedSheet = 2;

// The computed tables whose rows the floor writes.
const QStringList SheetTables = {u"pYSB"_s, u"pCLJX"_s, u"pZCSB"_s, u"QFB"_s, u"pHZQF"_s, u"BZJC"_s};
const QStringList SubProjectTables = {u"QTF"_s, u"GCBL"_s, u"HZB"_s};
// The tables whose rows are all the calculation's: emptied, the next run is a first calculation.
const QStringList ResultTables = {u"pYSB"_s, u"pCLJX"_s, u"pZCSB"_s, u"pHZQF"_s, u"HZB"_s};

[[noreturn]] void stop(const QString &what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

void execAll(sqlite3 *handle, const QString &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message);
        sqlite3_free(message);
        stop(text);
    }
}

void exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        stop(query.lastError().text() + u"\n"_s + sql);
}

QByteArray readSource(const QString &relative)
{
    QFile file(QStringLiteral(KOVA_SOURCE_DIR "/") + relative);
    if (!file.open(QIODevice::ReadOnly))
        stop(u"cannot read "_s + relative);
    return file.readAll();
}

// A library with the shipped schema: labour, materials, machines and mixes of four parts each.
void writeLibrary(const QString &path)
{
    sqlite3 *handle = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &handle) != SQLITE_OK)
        stop(u"cannot make the library"_s);
    execAll(handle, QString::fromUtf8(readSource(u"resources/sql/resource_library_schema.sql"_s)));
    const QString rows =
        u"begin;"
        "insert into deRCJ(DH,MC,DW,JG,SCJG,CJLB,LY,BZ) values('R001','技术工','工日',48,52,1,'10技改',1),"
        " ('R002','普通工','工日',34,38,1,'10技改',1);"
        "with recursive n(i) as (select 1 union all select i+1 from n where i<{materials})"
        " insert into deRCJ(DH,MC,GG,DW,JG,SCJG,CJLB,LY,BZ) select printf('C%04d',i),'材料'||i,"
        " 'G'||(i%7),'kg',1+(i%97)*1.5,1+(i%97)*1.65,3,'10技改',1 from n;"
        "with recursive n(i) as (select 1 union all select i+1 from n where i<{mixes})"
        " insert into deRCJ(DH,MC,GG,DW,JG,SCJG,CJLB,LY,BZ) select printf('P%04d',i),'配比'||i,"
        " 'M'||(i%5),'m3',150+i,150+i,2,'10技改',1 from n;"
        "with recursive n(i) as (select 1 union all select i+1 from n where i<{machines})"
        " insert into deRCJ(DH,MC,GG,DW,JG,SCJG,CJLB,LY,BZ) select printf('J%03d',i),'机械'||i,"
        " (i%9)||'t','台班',300+i*5,320+i*5,5,'10技改',1 from n;"
        "with recursive n(i) as (select 0 union all select i+1 from n where i<{mixes}*4-1)"
        " insert into dePJF(zDH,fDH,DWYL) select printf('P%04d',i/4+1),printf('C%04d',(i*37)%{materials}+1),"
        " 0.2+(i%4)*0.15 from n;"
        "commit;"_s;
    execAll(handle, QString(rows)
                        .replace(u"{materials}"_s, QString::number(Materials))
                        .replace(u"{mixes}"_s, QString::number(Mixes))
                        .replace(u"{machines}"_s, QString::number(Machines)));
    sqlite3_close(handle);
}

// Divisions: roots of 24 leaves, two of every five roots building, two installation, one
// demolition. GCL and ZCSB get the same tree; a root and its leaves carry the flags of their sheet.
void writeDivisions(const QSqlDatabase &db, int gcid, int roots)
{
    exec(db, u"delete from GCL where GCID=? and SJLB between 0 and 9"_s, {gcid});
    exec(db, u"delete from ZCSB where GCID=? and SJLB between 0 and 9"_s, {gcid});
    const QString tree = u"with recursive n(i) as (select 0 union all select i+1 from n where i<?*25-1),"
                         " d(r,l) as (select i/25,i%25 from n) "_s;
    const QString code = u"case when l=0 then printf('HF%02d',r+1) else printf('HF%02d%02d',r+1,l) end"_s;
    const QString shape = u"printf('HF%02d',r+1),case when l=0 then r+1 else l end,'分部'||r||'-'||l,"
                          "case when l=0 then 0 else 1 end,case when l=0 then 0 else 1 end,"
                          "case when l=0 then '' else '-1' end,r*25+l+1"_s;
    exec(db, tree + u"insert into GCL(GCID,ZLB,ZLID,FLID,BH,XM,SJLB,HFDC,HFTJ,HFPX,HFSJ1,HFSJ2,HFSJ3) select ?,0,"_s
                 + code + u","_s + shape + u",r%5<2,r%5 in (2,3),r%5=4 from d"_s,
         {roots, gcid});
    exec(db, tree + u"insert into ZCSB(GCID,ZLB,ZLID,FLID,DH,MC,SJLB,HFDC,HFTJ,HFPX,HFSJ1,HFSJ2,HFSJ3,HFSJ4) "
                    "select ?,0,"_s
                 + code + u","_s + shape + u",r%5<2,r%5 in (2,3),r%5<2,r%5 in (2,3) from d"_s,
         {roots, gcid});
}

// Quota rows dealt over the leaves in turn, each with 6 to 10 components (8 on average): one
// labour line, every third line from the second a mix, the last a machine, the rest materials,
// priced as the library (attached as benchlib) prices them.
void writeQuotaRows(const QSqlDatabase &db, int gcid, int rows, int leaves)
{
    exec(db, u"with recursive n(i) as (select 0 union all select i+1 from n where i<?-1),"
             " q(i,r,l,s) as (select i,(i%?)/24,(i%?)%24+1,i/? from n) "
             "insert into GCL(GCID,ZLB,SJLB,ZLID,FLID,BH,XM,DW,JSS,SL,JJ,HJ,RG,CL,JX,bzJJ,bzRG,bzCL,bzJX,HFPX,PX) "
             "select ?,case when r%5<2 then 1 when r%5<4 then 2 else 3 end,33,printf('DE%06d',i+1),"
             "printf('HF%02d%02d',r+1,l),'JD'||(i%97+1)||'-'||(i%13+1),'定额'||(i%500),'100m',1+(i%40)/4.0,"
             "1+(i%40)/4.0,350+i%100,(350+i%100)*(1+(i%40)/4.0),100+i%50,200+i%30,50+i%20,350+i%100,100+i%50,"
             "200+i%30,50+i%20,r*25+l+1,s+1 from q"_s,
         {rows, leaves, leaves, leaves, gcid});
    exec(db, u"with recursive k(j) as (select 0 union all select j+1 from k where j<9),"
             " c(DEID,DEPX,j,DH,DWYL) as (select q.ID,q.PX,k.j,case when k.j=0 then printf('R%03d',q.ID%2+1)"
             " when k.j=5+q.ID%5 then printf('J%03d',(q.ID*3)%?+1) when k.j%3=1 then printf('P%04d',(q.ID*7+k.j)%?+1)"
             " else printf('C%04d',(q.ID*13+k.j*7)%?+1) end,0.05+((q.ID+k.j)%9)*0.35 from GCL q join k"
             " on k.j<6+q.ID%5 where q.GCID=? and q.SJLB=33) "
             "insert into ZMCJ(GCID,DEID,DH,MC,GG,DW,DWYL,bzDWYL,JG,SCJG,CJLB,LY,DEPX,PX) select ?,c.DEID,c.DH,r.MC,"
             "r.GG,r.DW,c.DWYL,c.DWYL,r.JG,r.SCJG,r.CJLB,r.LY,c.DEPX,c.j+1 from c join benchlib.deRCJ r on r.DH=c.DH "
             "order by c.DEID,c.j"_s,
         {Machines, Mixes, Materials, gcid, gcid});
}

// Main materials and equipment in turn under the building and installation leaves; an item
// dealt to a demolition root goes to the installation root before it.
void writeMainMaterials(const QSqlDatabase &db, int gcid, int items, int leaves)
{
    exec(db, u"with recursive n(i) as (select 0 union all select i+1 from n where i<?-1),"
             " p(i,r,l,s) as (select i,(i%?)/24,(i%?)%24+1,i/? from n),"
             " q(i,r,l,s) as (select i,case when r%5=4 then r-1 else r end,l,s from p) "
             "insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,DH,MC,GG,DW,SL,SCJG,DZ,BZXS,XHXS,LY,HFPX,PX) "
             "select ?,case when r%5<2 then 1 else 2 end,case when i%2=0 then 33 else 43 end,printf('ZC%06d',i+1),"
             "printf('HF%02d%02d',r+1,l),printf('Z%04d',i%300),'主材'||(i%300),'规格'||(i%11),"
             "case when i%2=0 then 't' else '台' end,1+(i%17)*0.5,100+i%250,50+i%30,1.1,1.5,"
             "case when i%3=0 then '甲供' else '乙供' end,r*25+l+1,s+1 from q"_s,
         {items, leaves, leaves, leaves, gcid});
}

// The fee, other-cost and price-difference templates and rates of a 技改 变电工程 sub-project,
// as leaving the basic-information page loads them.
void loadTemplates(OpenProjectFixture &project, int gcid)
{
    PropagationInput input;
    input.gcid = gcid;
    input.fields.kind = FXMCItems.at(0);
    input.fields.engineering = GCLXItems.at(0);
    input.quotaLibPath = QuotaLibPath;
    input.province = u"河南省"_s;
    input.parameters.priceAdjustment = u"豫电定〔2013〕2号"_s;
    ParameterPropagation propagation(project.program.dm(), project.document.connection(), input);
    PropagationMarks marks;
    marks.engineeringTag = 7;
    propagation.apply(marks);
    if (!propagation.messages().isEmpty())
        stop(propagation.messages().join(u'\n'));
}

QString stepName(const StepCall &call)
{
    static const std::map<CalculationStep, const char *> names = {
        {CalculationStep::Division, "division rows"},
        {CalculationStep::MaterialsMachines, "materials and machines"},
        {CalculationStep::MainMaterials, "main materials"},
        {CalculationStep::Quotas, "quota lines"},
        {CalculationStep::Fees, "fees"},
        {CalculationStep::FeeSummary, "fee summary"},
        {CalculationStep::PriceDifference, "price difference"},
        {CalculationStep::MaterialAndQuotaVariables, "named values"},
        {CalculationStep::OtherFees, "other costs"},
        {CalculationStep::Summary, "cost summary"},
    };
    const QString name = QString::fromLatin1(names.at(call.step));
    return call.argument == 0 ? name : name + u" "_s + QString::number(call.argument);
}

// Time and runs of each statement text while a profile is on.
struct StatementCost {
    double ms = 0;
    int runs = 0;
};
std::map<std::string, StatementCost> statementCosts;

int recordStatement(unsigned, void *, void *statement, void *nanoseconds)
{
    StatementCost &cost = statementCosts[sqlite3_sql(static_cast<sqlite3_stmt *>(statement))];
    cost.ms += static_cast<double>(*static_cast<sqlite3_int64 *>(nanoseconds)) / 1e6;
    ++cost.runs;
    return 0;
}

void printCostliestStatements(int count)
{
    std::vector<std::pair<std::string, StatementCost>> costs(statementCosts.begin(), statementCosts.end());
    std::sort(costs.begin(), costs.end(), [](const auto &a, const auto &b) { return a.second.ms > b.second.ms; });
    costs.resize(std::min(costs.size(), static_cast<std::size_t>(count)));
    for (const auto &[sql, cost] : costs)
        std::printf("    %9.2f ms %6d runs  %.160s\n", cost.ms, cost.runs, sql.c_str());
    statementCosts.clear();
}

// Runs a step list as the project window does; returns its time in milliseconds (the commit
// counts). With verbose, prints each step's time and, with profile, the costliest statements.
double calculate(TDM &dm, const CalculationContext &context, const StepList &steps, bool verbose, bool profile)
{
    sqlite3 *handle = nativeHandle(context.connection);
    if (profile)
        sqlite3_trace_v2(handle, SQLITE_TRACE_PROFILE, recordStatement, nullptr);
    QElapsedTimer total;
    QElapsedTimer step;
    total.start();
    step.start();
    QString error;
    const bool ok = runCalculationSteps(dm, context, steps, &error, [&](const StepCall &call) {
        if (verbose)
            std::printf("  %-26s %10.2f ms\n", qPrintable(stepName(call)),
                        static_cast<double>(step.nsecsElapsed()) / 1e6);
        step.restart();
    });
    if (!ok)
        stop(u"the calculation failed: "_s + error);
    const double ms = static_cast<double>(total.nsecsElapsed()) / 1e6;
    if (verbose)
        std::printf("  %-26s %10.2f ms\n", "total", ms);
    if (profile) {
        sqlite3_trace_v2(handle, 0, nullptr, nullptr);
        printCostliestStatements(25);
    }
    return ms;
}

// Ratios of a figure to the floor measured beside it, one a round.
class Ratios
{
public:
    explicit Ratios(const char *what) : m_what(what) {}

    void add(double figure, double floor)
    {
        m_figures.push_back(figure);
        m_ratios.push_back(figure / floor);
    }

    void print() const
    {
        std::printf("%-40s median %9.2f ms   ratio min %5.2fx median %5.2fx\n", m_what, median(m_figures),
                    *std::min_element(m_ratios.begin(), m_ratios.end()), median(m_ratios));
    }

private:
    static double median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        const std::size_t middle = values.size() / 2;
        return values.size() % 2 == 1 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
    }

    const char *m_what;
    std::vector<double> m_figures;
    std::vector<double> m_ratios;
};

int countRows(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec() || !query.next())
        stop(query.lastError().text());
    return query.value(0).toInt();
}

// How many rows each computed table holds for the sub-project; with a sheet kind, only that
// sheet's rows of the per-sheet tables.
std::map<QString, int> computedRows(const QSqlDatabase &db, int gcid, int zlb = 0)
{
    std::map<QString, int> rows;
    for (const QString &table : SheetTables) {
        rows[table] = zlb == 0 ? countRows(db, u"select count(1) from "_s + table + u" where GCID=?"_s, {gcid})
                               : countRows(db, u"select count(1) from "_s + table + u" where GCID=? and ZLB=?"_s,
                                           {gcid, zlb});
    }
    for (const QString &table : SubProjectTables)
        rows[table] = countRows(db, u"select count(1) from "_s + table + u" where GCID=?"_s, {gcid});
    return rows;
}

// Inserts count rows into table through one prepared statement, every column but the key
// bound by its declared type.
void insertRows(sqlite3 *handle, const QString &table, int count)
{
    sqlite3_stmt *columns = nullptr;
    const QByteArray name = table.toUtf8();
    sqlite3_prepare_v2(handle, "select name,type from pragma_table_info(?) where pk=0", -1, &columns, nullptr);
    sqlite3_bind_text(columns, 1, name.constData(), static_cast<int>(name.size()), SQLITE_STATIC);
    QStringList names;
    QStringList types;
    while (sqlite3_step(columns) == SQLITE_ROW) {
        names.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(columns, 0))));
        types.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(columns, 1))));
    }
    sqlite3_finalize(columns);
    const QByteArray sql = (u"insert into "_s + table + u"("_s + names.join(u',') + u") values("_s
                            + QStringList(names.size(), u"?"_s).join(u',') + u")"_s)
                               .toUtf8();
    sqlite3_stmt *insert = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &insert, nullptr) != SQLITE_OK)
        stop(QString::fromUtf8(sqlite3_errmsg(handle)));
    const QByteArray text = u"项目名称"_s.toUtf8();
    for (int row = 0; row < count; ++row) {
        for (int column = 0; column < types.size(); ++column) {
            const int index = column + 1;
            if (types.at(column) == u"INTEGER")
                sqlite3_bind_int(insert, index, row);
            else if (types.at(column) == u"REAL")
                sqlite3_bind_double(insert, index, row * 1.25);
            else
                sqlite3_bind_text(insert, index, text.constData(), static_cast<int>(text.size()), SQLITE_STATIC);
        }
        if (sqlite3_step(insert) != SQLITE_DONE)
            stop(QString::fromUtf8(sqlite3_errmsg(handle)));
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
}

// The floor: the same numbers of rows written into fresh copies of the computed tables, in a
// database of their own, in one transaction; milliseconds.
double floorTime(const QString &path, const std::map<QString, int> &rows)
{
    QFile::remove(path);
    sqlite3 *handle = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &handle) != SQLITE_OK)
        stop(u"cannot make the floor database"_s);
    execAll(handle, QString::fromUtf8(readSource(u"resources/sql/project_schema.sql"_s)));
    QElapsedTimer timer;
    timer.start();
    execAll(handle, u"begin"_s);
    for (const auto &[table, count] : rows)
        insertRows(handle, table, count);
    execAll(handle, u"commit"_s);
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    sqlite3_close(handle);
    QFile::remove(path);
    return ms;
}

void clearResults(const QSqlDatabase &db, int gcid)
{
    for (const QString &table : ResultTables)
        exec(db, u"delete from "_s + table + u" where GCID=?"_s, {gcid});
}

// One quantity of a random quota row of the edited sheet, changed as the quantity page saves it.
void editOneQuantity(const QSqlDatabase &db, int gcid, std::mt19937 &random)
{
    const int rows = countRows(db, u"select count(1) from GCL where GCID=? and ZLB=? and SJLB=33"_s, {gcid, EditedSheet});
    const int row = std::uniform_int_distribution<int>(0, rows - 1)(random);
    exec(db, u"update GCL set SL=SL+0.25 where ID=(select ID from GCL where GCID=? and ZLB=? and SJLB=33 "
             "order by ID limit 1 offset ?)"_s,
         {gcid, EditedSheet, row});
}

void measure(TDM &dm, const CalculationContext &context, bool profile)
{
    const QSqlDatabase db = context.connection;
    const QString floorPath = db.databaseName() + u".floor"_s;
    std::printf("first run, apart: first calculation (no earlier results)\n");
    calculate(dm, context, PageDispatch::fullOrder(), true, profile);
    const std::map<QString, int> rows = computedRows(db, context.gcid);
    std::printf("computed rows:");
    for (const auto &[table, count] : rows)
        std::printf(" %s %d", qPrintable(table), count);
    std::printf("\n");
    const std::map<QString, int> sheetRows = computedRows(db, context.gcid, EditedSheet);

    Ratios first("first calculation");
    Ratios again("recalculation");
    Ratios pageLeave("leaving the quantity page after one edit");
    std::mt19937 random(20261213);
    for (int round = 0; round < Rounds; ++round) {
        double floor = floorTime(floorPath, rows);
        clearResults(db, context.gcid);
        first.add(calculate(dm, context, PageDispatch::fullOrder(), false, false), floor);
        floor = floorTime(floorPath, rows);
        again.add(calculate(dm, context, PageDispatch::fullOrder(), false, false), floor);
        floor = floorTime(floorPath, sheetRows);
        editOneQuantity(db, context.gcid, random);
        pageLeave.add(calculate(dm, context, PageDispatch::afterQuantityPage(EditedSheet, true, false), round == 0, profile && round == 0),
                      floor);
    }
    std::printf("%d rounds, each figure against the floor measured just before it:\n", Rounds);
    first.print();
    again.print();
    pageLeave.print();
    std::printf("goals: the calculation within 4x its floor, the page leave within 2x the floor of its sheet\n");
}

int run(int quotaRows, bool profile)
{
    OpenProjectFixture project;
    if (!project.program.addQuotaLibraries())
        stop(u"cannot copy the quota books"_s);
    const std::optional<int> created = project.createProject(u"计算基准"_s);
    if (!created)
        stop(u"cannot create the project"_s);
    const int gcid = *created;
    const QSqlDatabase db = project.document.connection();
    loadTemplates(project, gcid);

    const int roots = std::max(1, quotaRows / RowsPerDivision / (LeavesPerRoot + 1));
    const int leaves = roots * LeavesPerRoot;
    const QString library = db.databaseName() + u".library"_s;
    writeLibrary(library);
    exec(db, u"attach database ? as benchlib"_s, {library});
    exec(db, u"begin"_s);
    writeDivisions(db, gcid, roots);
    writeQuotaRows(db, gcid, quotaRows, leaves);
    writeMainMaterials(db, gcid, quotaRows / 2, leaves);
    exec(db, u"commit"_s);
    exec(db, u"detach database benchlib"_s);

    CalculationContext context;
    context.connection = db;
    context.gcid = gcid;
    context.engineeringKind = 0;
    context.sheetShown = {false, true, true, true};
    context.amountDecimals = 2;
    context.priceDecimals = 2;
    context.resourceLibrary = project.program.appPath() + u"benchmark-RCJ.bde"_s;
    QString error;
    if (!project.program.dm().EncDataFile(library, context.resourceLibrary, true, &error))
        stop(error);

    std::printf("sub-project of %d quota rows, %d divisions, %d main-material and equipment items\n", quotaRows,
                roots * (LeavesPerRoot + 1), quotaRows / 2);
    measure(project.program.dm(), context, profile);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int quotaRows = argc > 1 ? std::atoi(argv[1]) : 5000;
    if (quotaRows < 500)
        stop(u"usage: bench_calculation [quota rows, at least 500] [--profile]"_s);
    return run(quotaRows, argc > 2 && qstrcmp(argv[2], "--profile") == 0);
}
