/*
 * Creates the three TEMP tables on the scratch connection and fills them from each attached
 * project file, one project at a time. Costs and fees get one row per sub-project, carrying the
 * project's number XMPX and the sub-project's order. The price-difference and other-cost columns
 * of the fee rows are filled afterwards by an update matched on GCID and XMPX, so addFees must run
 * before addLinesByName for the same project. Materials are stored already grouped within each
 * project. Every statement throws on failure through runStatementOrThrow.
 */
#include "workbench/statistics/StatisticsTables.h"

#include "core/data/SqlStatement.h"

#include <QSqlQuery>

#include <utility>

using namespace Qt::StringLiterals;

namespace statistics {

namespace {

// Repeats pattern once for each number, with two digits: numbered("FY%1 real,", 1, 3) gives "FY01
// real,FY02 real,FY03 real,".
QString numbered(const QString &pattern, int first, int last)
{
    QString text;
    for (int i = first; i <= last; ++i)
        text += pattern.arg(i, 2, 10, QLatin1Char('0'));
    return text;
}

// The price-difference lines by name, for JC01 to JC08.
const QList<QStringList> PriceDifferenceLines = {{u"人工费调整"_s}, {u"材料费调整"_s}, {u"机械费调整"_s},
                                                {u"材料价差"_s},   {u"机械价差"_s},   {u"小计"_s},
                                                {u"税金"_s},       {u"合计"_s}};

} // namespace

// Twenty entries for TF01 to TF20, in the fee sheet's column order; an entry with two names sums
// the lines under either name.
const QList<QStringList> OtherCostLines = {
    {u"场地租用及清理费"_s},
    {u"线路施工赔偿费"_s, u"线路检修施工赔偿费"_s},
    {u"拆除物返库运输费"_s},
    {u"新技术应用研究试验费"_s},
    {u"新技术项目性能测试费"_s},
    {u"项目管理经费"_s},
    {u"招标费"_s},
    {u"工程监理费"_s},
    {u"前期工作费"_s},
    {u"勘察费"_s},
    {u"设计费"_s},
    {u"预算文件编制费"_s, u"检修预算文件编制费"_s},
    {u"技术经济标准编制管理费"_s},
    {u"项目后评价费"_s},
    {u"设备返厂修理费"_s},
    {u"设备专修服务费"_s},
    {u"基本预备费"_s},
    {u"工程静态投资"_s},
    {u"建设期贷款利息"_s},
    {u"总计"_s},
};

namespace {

// Runs a statement whose result rows are not needed; a failure throws.
void run(const QSqlDatabase &database, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(database);
    runStatementOrThrow(query, sql, values);
}

} // namespace

const QList<int> &shownFeeCodes()
{
    // Seventeen codes, for columns E to U of the fee sheet.
    static const QList<int> codes = {1, 3, 4, 5, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 24};
    return codes;
}

Tables::Tables(QSqlDatabase scratch)
    : m_scratch(std::move(scratch))
{
    // Both batch tables share the project columns and end with the order columns, whose text also
    // closes the column list.
    const QString project = u"GCPC text,GCBH text,GCMC text,FXGC text,GCLX text,"_s;
    const QString order = u"XMPX integer,FXPX integer,FXCT integer)"_s;
    run(m_scratch, u"create temp table temZJTJ(ID integer primary key,"_s + project
                       + u"CCGCF real,JZGCF real,AZGCF real,SBGZF real,QTFY real,HJ real,"_s + order);
    // The fee table also keeps GCID, the sub-project's key in its file, which the name-based
    // updates match on.
    run(m_scratch, u"create temp table temFYTJ(ID integer primary key,GCID integer,"_s + project
                       + numbered(u"FY%1 real,"_s, 1, 24) + numbered(u"JC%1 real,"_s, 1, 8)
                       + numbered(u"TF%1 real,"_s, 1, 20) + order);
    // One row per material line of a project; the sheet's lines over all projects are read
    // from it grouped, so its width does not grow with the number of projects.
    run(m_scratch, u"create temp table temZSTJ(ID integer primary key,XMPX integer,DH text,MCGG text,DW text,"
                   "LY text,ZC integer,SL real,JG real,HJ real)"_s);
}

// Fees must come before the two name-based passes, because those passes update the fee rows just
// inserted.
void Tables::addProject(const Project &project, int number, const QString &alias)
{
    addCosts(project, number, alias);
    addFees(project, number, alias);
    addLinesByName(u"JC"_s, u"BZJC"_s, PriceDifferenceLines, number, alias);
    addLinesByName(u"TF"_s, u"QTF"_s, OtherCostLines, number, alias);
    addMaterials(number, alias);
}

void Tables::addCosts(const Project &project, int number, const QString &alias)
{
    // Takes only summary rows with SJLB=91 whose sub-project is not flagged XM. The sub-project's
    // PX becomes FXPX, and the project's sub-project count becomes FXCT.
    run(m_scratch,
        u"insert into temZJTJ(GCPC,GCBH,GCMC,FXGC,GCLX,CCGCF,JZGCF,AZGCF,SBGZF,QTFY,HJ,XMPX,FXPX,FXCT) "
        "select ?,?,?,b.GCMC,b.GCLX,a.CCGCF,a.JZGCF,a.AZGCF,a.SBGZF,a.QTFY,a.HJ,?,b.PX,? from %1.HZB a "
        "join %1.JBXX b on a.GCID=b.ID where a.SJLB=91 and not b.XM order by b.PX,b.ID"_s.arg(alias),
        {project.batch, project.code, project.name, number, project.subProjects});
}

void Tables::addFees(const Project &project, int number, const QString &alias)
{
    // The left join keeps sub-projects that have no fee rows, with their FY columns null. Fees
    // with SJLB=0 are summed per sub-project.
    const QString fees = numbered(u",FY%1"_s, 1, 24);
    run(m_scratch,
        u"insert into temFYTJ(GCID,GCPC,GCBH,GCMC,FXGC,GCLX,XMPX,FXPX,FXCT%1) "
        "select a.ID,?,?,?,a.GCMC,a.GCLX,?,a.PX,?%1 from %2.JBXX a left join (select GCID%3 from %2.pHZQF "
        "where SJLB=0 group by GCID) b on a.ID=b.GCID where not a.XM order by a.PX,a.ID"_s
            .arg(fees, alias, numbered(u",sum(FY%1) as FY%1"_s, 1, 24)),
        {project.batch, project.code, project.name, number, project.subProjects});
}

// Fills the columns prefix01, prefix02, ... of the project's rows, each from the sum of the
// amounts of the lines of table whose name is one of its names.
void Tables::addLinesByName(const QString &prefix, const QString &table, const QList<QStringList> &columnNames,
                            int number, const QString &alias)
{
    QString sums;
    QString sets;
    QVariantList values;
    for (int i = 1; i <= columnNames.size(); ++i) {
        const QStringList &names = columnNames.at(i - 1);
        // Each column gets a sum over the lines whose XM is one of its names, and the names are
        // bound in the same order as their placeholders. For TF02 with two names, this adds two
        // values and "TF02=b.L2". A column with no matching line sums to null.
        sums += u",sum(case when XM in (%1) then FY end) as L%2"_s.arg(placeholderList(names.size())).arg(i);
        sets += u"%1%2%3=b.L%4"_s.arg(i > 1 ? u","_s : QString(), prefix).arg(i, 2, 10, QLatin1Char('0')).arg(i);
        for (const QString &name : names)
            values.append(name);
    }
    // The project number is bound last, for the XMPX condition, which keeps the update to this
    // project's rows even where another project's file uses the same GCID.
    values.append(number);
    run(m_scratch,
        u"update temFYTJ set %1 from (select GCID%2 from %3.%4 group by GCID) b "
        "where temFYTJ.GCID=b.GCID and temFYTJ.XMPX=?"_s.arg(sets, sums, alias, table),
        values);
}

// The project's main materials and equipment, one line per kind, supply, name and
// model, unit and price; a line without supply is supplied by the contractor (乙供).
void Tables::addMaterials(int number, const QString &alias)
{
    // A null or empty supply counts as 乙供, so both fall into one group.
    const QString supply = u"coalesce(nullif(LY,''),'乙供')"_s;
    const QString nameAndModel = u"coalesce(MC,'')||coalesce(GG,'')"_s;
    // ZC is stored as 0 or 1. Lines with the same kind, supply, name and model, unit and price
    // become one line, with summed quantity and amount and the smallest code.
    run(m_scratch,
        u"insert into temZSTJ(XMPX,DH,MCGG,DW,LY,ZC,SL,JG,HJ) select ?,min(DH),%1,DW,%2,ZC<>0,sum(ZSL),SCJG,sum(HJ) "
        "from %3.pZCSB where SJLB=93 group by ZC<>0,%2,%1,DW,SCJG"_s.arg(nameAndModel, supply, alias),
        {number});
}

} // namespace statistics
