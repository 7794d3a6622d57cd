/*
 * Builds the benchmark's generated project. The project is created with the asked number of
 * sub-projects, and a labour, material and machine library is written as its own SQLite file
 * beside the project database. Each sub-project then loads its templates and gets its divisions,
 * quota rows, components and main materials in one transaction, with the library attached as
 * benchlib for their prices. At the end the library is encrypted into the program folder under the
 * name every context's resourceLibrary holds. The calculated variants then run the full
 * calculation order on each sub-project. Any failure ends the process through stop.
 */
#include "GeneratedProject.h"

#include "core/data/uDM.h"
#include "workbench/engine/PageDispatch.h"
#include "workbench/engine/ParameterPropagation.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

// Ends the process with status 1 through std::exit, so no stack unwinding happens and no
// destructors of local objects run; open connections and attached databases are left as they
// stand.
[[noreturn]] void stop(const QString &what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

void runScript(sqlite3 *handle, const QString &sql)
{
    char *message = nullptr;
    // sqlite3_exec runs every ";"-separated statement in turn. The message is allocated by SQLite,
    // so it is copied into a QString and freed before stopping.
    if (sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message);
        sqlite3_free(message);
        stop(text);
    }
}

// Values bind positionally in list order, so they must match the statement's "?" placeholders one
// for one, including a placeholder repeated in a WITH clause.
void exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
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

int quotaRowsArgument(int argc, char **argv, int fallback, const char *usage)
{
    // atoi yields 0 for a non-numeric argument, which is below 500 and so stops with the usage
    // text.
    const int quotaRows = argc > 1 ? std::atoi(argv[1]) : fallback;
    if (quotaRows < 500)
        stop(QString::fromUtf8(usage));
    return quotaRows;
}

namespace {

// The sizes of the division tree follow from these. With 10000 quota rows, writeSubProject gets
// 10000 / 20 / 25 = 20 roots and 480 leaves, so there are 500 divisions, 20 rows each. Materials,
// Mixes and Machines fix the library's size and also bound the codes that components pick.
constexpr int RowsPerDivision = 20;
constexpr int LeavesPerRoot = 24;
constexpr int Materials = 400;
constexpr int Mixes = 120;
constexpr int Machines = 60;

// A library with the shipped schema: labour, materials, machines and mixes of four parts each.
void writeLibrary(const QString &path)
{
    sqlite3 *handle = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &handle) != SQLITE_OK)
        stop(u"cannot make the library"_s);
    // The schema is read from the source tree; the rows follow in a transaction of their own.
    runScript(handle, QString::fromUtf8(readSource(u"resources/sql/resource_library_schema.sql"_s)));
    // The last CTE counts i from 0 to 4·Mixes−1, giving each mix P(i/4+1) four parts. For example,
    // i = 5 gives mix P0002 with material C0186, because 5·37 mod 400 + 1 = 186, at 0.35 per unit.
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
    // The {…} markers are replaced with the counts before the script runs, because SQLite never
    // sees them as parameters.
    runScript(handle, QString(rows)
                        .replace(u"{materials}"_s, QString::number(Materials))
                        .replace(u"{mixes}"_s, QString::number(Mixes))
                        .replace(u"{machines}"_s, QString::number(Machines)));
    sqlite3_close(handle);
}

// Divisions: roots of 24 leaves, two of every five roots building, two installation, one
// demolition. GCL and ZCSB get the same tree; a root and its leaves carry the flags of their sheet.
void writeDivisions(const QSqlDatabase &db, int gcid, int roots)
{
    // Any division rows of this sub-project (SJLB 0–9) in either table are removed first, so the
    // inserts below do not add to existing ones.
    exec(db, u"delete from GCL where GCID=? and SJLB between 0 and 9"_s, {gcid});
    exec(db, u"delete from ZCSB where GCID=? and SJLB between 0 and 9"_s, {gcid});
    // n counts from 0 to roots·25−1, and d splits each number into root r = i/25 and l = i%25. l =
    // 0 is the root row itself and l = 1..24 are its leaves. The first bound value is roots.
    const QString tree = u"with recursive n(i) as (select 0 union all select i+1 from n where i<?*25-1),"
                         " d(r,l) as (select i/25,i%25 from n) "_s;
    const QString code = u"case when l=0 then printf('HF%02d',r+1) else printf('HF%02d%02d',r+1,l) end"_s;
    // A leaf's FLID is its root's code. HFPX gives one running order: root r=1 is HFPX 26, and its
    // leaf l=3 is HF0203 with HFPX 29.
    const QString shape = u"printf('HF%02d',r+1),case when l=0 then r+1 else l end,'分部'||r||'-'||l,"
                          "case when l=0 then 0 else 1 end,case when l=0 then 0 else 1 end,"
                          "case when l=0 then '' else '-1' end,r*25+l+1"_s;
    // The flags come from r%5: 0 and 1 are building, 2 and 3 installation, 4 demolition. ZCSB
    // repeats the building and installation flags in HFSJ3 and HFSJ4.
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
    // Row i goes to leaf i mod leaves, and s = i / leaves counts rounds for PX. With 480 leaves, i
    // = 500 lands on r=0, l=21, with PX 2. ZLB follows the root's sheet, and SJLB 33 marks quota
    // rows. Bound: rows, leaves three times, gcid.
    exec(db, u"with recursive n(i) as (select 0 union all select i+1 from n where i<?-1),"
             " q(i,r,l,s) as (select i,(i%?)/24,(i%?)%24+1,i/? from n) "
             "insert into GCL(GCID,ZLB,SJLB,ZLID,FLID,BH,XM,DW,JSS,SL,JJ,HJ,RG,CL,JX,bzJJ,bzRG,bzCL,bzJX,HFPX,PX) "
             "select ?,case when r%5<2 then 1 when r%5<4 then 2 else 3 end,33,printf('DE%06d',i+1),"
             "printf('HF%02d%02d',r+1,l),'JD'||(i%97+1)||'-'||(i%13+1),'定额'||(i%500),'100m',1+(i%40)/4.0,"
             "1+(i%40)/4.0,350+i%100,(350+i%100)*(1+(i%40)/4.0),100+i%50,200+i%30,50+i%20,350+i%100,100+i%50,"
             "200+i%30,50+i%20,r*25+l+1,s+1 from q"_s,
         {rows, leaves, leaves, leaves, gcid});
    // k supplies j = 0..9, and the join keeps j < 6 + ID%5. The CASE checks labour first, then
    // machine, then mix. For ID = 12 there are 8 components: j=0 labour, j=7 machine, j=1 and 4
    // mixes, the rest materials. Name, unit and prices come from benchlib.deRCJ by an inner join
    // on the code.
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
    // p deals items like the quota rows. q moves an item dealt to a demolition root r to r−1, an
    // installation root, so ZLB is only 1 or 2. Even items are main materials (SJLB 33, t) and odd
    // ones equipment (43, 台).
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
    // Any message from the propagation is treated as a failure and stops the benchmark.
    propagation.apply(marks);
    if (!propagation.messages().isEmpty())
        stop(propagation.messages().join(u'\n'));
}

} // namespace

namespace {

// The rows of one sub-project, priced from the library attached as benchlib.
GeneratedSubProject writeSubProject(OpenProjectFixture &project, int gcid, int quotaRows, const QString &library)
{
    const QSqlDatabase db = project.document.connection();
    loadTemplates(project, gcid);
    // The floor of 1 keeps at least one division tree for row counts under 500, which
    // quotaRowsArgument rejects in any case.
    const int roots = std::max(1, quotaRows / RowsPerDivision / (LeavesPerRoot + 1));
    const int leaves = roots * LeavesPerRoot;
    // The attach and the detach stay outside the transaction, since SQLite refuses both inside
    // one.
    exec(db, u"attach database ? as benchlib"_s, {library});
    exec(db, u"begin"_s);
    writeDivisions(db, gcid, roots);
    writeQuotaRows(db, gcid, quotaRows, leaves);
    writeMainMaterials(db, gcid, quotaRows / 2, leaves);
    exec(db, u"commit"_s);
    exec(db, u"detach database benchlib"_s);

    GeneratedSubProject generated;
    // Counts roots as well as leaves: 25 per root.
    generated.divisions = roots * (LeavesPerRoot + 1);
    generated.mainMaterials = quotaRows / 2;
    CalculationContext &context = generated.context;
    context.connection = db;
    context.gcid = gcid;
    context.engineeringKind = 0;
    context.sheetShown = {false, true, true, true};
    context.amountDecimals = 2;
    context.priceDecimals = 2;
    // The file at this path is only written after every sub-project has been generated, in
    // generateSubProjects.
    context.resourceLibrary = project.program.appPath() + u"benchmark-RCJ.bde"_s;
    return generated;
}

} // namespace

QList<GeneratedSubProject> generateSubProjects(OpenProjectFixture &project, int count, int quotaRows)
{
    // The quota books go into the program folder before the project is created with count
    // sub-projects.
    if (!project.program.addQuotaLibraries())
        stop(u"cannot copy the quota books"_s);
    if (!project.createProject(u"计算基准"_s, count))
        stop(u"cannot create the project"_s);
    QString error;
    const QList<SubProjectRow> rows = project.document.subProjects(&error);
    if (rows.size() != count)
        stop(u"cannot list the sub-projects: "_s + error);
    // The plain library lives beside the project database, named after it with ".library".
    const QString library = project.document.connection().databaseName() + u".library"_s;
    writeLibrary(library);
    QList<GeneratedSubProject> generated;
    for (const SubProjectRow &row : rows)
        generated.append(writeSubProject(project, row.id, quotaRows, library));
    // Every context holds the same appPath-based name, so encrypting once to the first one's path
    // serves all of them.
    if (!project.program.dm().EncDataFile(library, generated.first().context.resourceLibrary, true, &error))
        stop(error);
    return generated;
}

GeneratedSubProject generateSubProject(OpenProjectFixture &project, int quotaRows)
{
    return generateSubProjects(project, 1, quotaRows).first();
}

QList<GeneratedSubProject> generateCalculatedSubProjects(OpenProjectFixture &project, int count, int quotaRows)
{
    const QList<GeneratedSubProject> generated = generateSubProjects(project, count, quotaRows);
    QString error;
    for (const GeneratedSubProject &subProject : generated) {
        // Each sub-project is calculated in PageDispatch's full order, one after another in the
        // project's order.
        if (!runCalculationSteps(project.program.dm(), subProject.context, PageDispatch::fullOrder(), &error))
            stop(u"the calculation failed: "_s + error);
    }
    return generated;
}

GeneratedSubProject generateCalculatedSubProject(OpenProjectFixture &project, int quotaRows)
{
    return generateCalculatedSubProjects(project, 1, quotaRows).first();
}
