// The cost summary of a sub-project (HZB): one row per top-level division with its building,
// installation and demolition amounts and equipment, the price difference, other costs,
// special items and totals, each with its share of the total; then the grand summary over
// every sub-project of the project, with the total costs in JBXX. Both are built aside and
// written over the rows of the last run where they differ (StagedRows).
#include "workbench/engine/CalculationEngine.h"

#include "core/data/uDM.h"
#include "workbench/engine/StagedRows.h"

#include <QSqlQuery>

namespace {

// The amount columns of HZB, by sheet kind 1, 2, 3 for the sheet columns.
const QString sheetColumns[] = {QString(), QStringLiteral("JZGCF"), QStringLiteral("AZGCF"), QStringLiteral("CCGCF")};
const QString amountColumns = QStringLiteral("CCGCF,JZGCF,AZGCF,SBGZF,QTFY");
const QString amountSums = QStringLiteral("total(CCGCF),total(JZGCF),total(AZGCF),total(SBGZF),total(QTFY)");
// Each amount as a percentage of the row's total, rounded to the decimals of amounts.
const QString amountShares = QStringLiteral(
    "round(CCGCF/HJ*100+0.0000000001,{A}),round(JZGCF/HJ*100+0.0000000001,{A}),"
    "round(AZGCF/HJ*100+0.0000000001,{A}),round(SBGZF/HJ*100+0.0000000001,{A}),"
    "round(QTFY/HJ*100+0.0000000001,{A})");

// The statement on the rows of the table named by {T}.
QString onRows(const QString &rows, const QString &statement)
{
    return QString(statement).replace(QStringLiteral("{T}"), rows);
}

} // namespace

void CalculationEngine::runOn(const QString &rows, const QString &statement, int zlb, const QVariantList &extra) const
{
    run(onRows(rows, statement), zlb, extra);
}

bool CalculationEngine::calcSummary(QString *error)
{
    const bool built = runInTransaction(
        [&] {
            const WaitScope wait(m_dm, QStringLiteral("正在计算汇总，请稍候..."));
            const StagedRows rows(*this, QStringLiteral("HZB"), QStringLiteral("GCID={g} and SJLB not between ? and ?"),
                                  {RowKind::GrandSubProject, RowKind::GrandShares});
            insertDivisionCosts(rows.name());
            insertSummaryTotals(rows.name());
            rows.write();
            replaceVariables(VariableKind::ProjectCost);
        },
        error);
    return built && calcGrandSummary(error);
}

// Kind 1: the top-level divisions of the quantity sheets, with the totals of the level-1
// division rows of each shown sheet that agree in number and name (the last of them where
// several do); equipment adds up sheet by sheet. A hidden sheet adds nothing, whatever an
// earlier run left in pYSB. Kind 6: their sums.
void CalculationEngine::insertDivisionCosts(const QString &rows) const
{
    // Each sheet's level-1 rows are read once, by number and name, and joined to the divisions
    // in one pass: not sought by number for every division, as the numbers repeat under each
    // root and the names are in the table, not the index.
    QStringList sheets;
    QString joins;
    QString amounts[4] = {QString(), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    QString equipment = QStringLiteral("0");
    for (int zlb = 1; zlb <= 3; ++zlb) {
        if (!m_context.sheetShown.at(static_cast<std::size_t>(zlb)))
            continue;
        const QString sheet = QStringLiteral("s%1").arg(zlb);
        sheets.append(sheet + QStringLiteral(" as materialized (select XH,XMMC,HJ_FYJE,HJ_SB,max(ID) from pYSB "
                                             "where GCID={g} and ZLB=%1 and SJLB=1 group by XH,XMMC)")
                                  .arg(zlb));
        joins += QStringLiteral(" left join %1 on %1.XH=d.BH and %1.XMMC=d.XM").arg(sheet);
        const QString matched = QStringLiteral("%1.XH is not null").arg(sheet);
        amounts[zlb] = QStringLiteral("(case when %1 then %2.HJ_FYJE else 0 end)").arg(matched, sheet);
        equipment = QStringLiteral("(case when %1 then %2+%3.HJ_SB else %2 end)").arg(matched, equipment, sheet);
    }
    runOn(rows, (sheets.isEmpty() ? QString() : QStringLiteral("with ") + sheets.join(QLatin1Char(',')) + u' ')
            + QStringLiteral("insert into {T}(GCID,XH,GCMC,JZGCF,AZGCF,CCGCF,SBGZF,SJLB,PX) select d.GCID,d.BH,d.XM,")
            + QStringList{amounts[1], amounts[2], amounts[3], equipment}.join(QLatin1Char(','))
            + QStringLiteral(",?,d.HFPX from GCL as d") + joins
            + QStringLiteral(" where d.GCID={g} and d.ZLB=0 and d.SJLB=1 order by d.HFPX,d.ID"),
        0, {RowKind::SummaryDivision});
    runOn(rows, QStringLiteral("insert into {T}(GCID,GCMC,JZGCF,AZGCF,CCGCF,SBGZF,SJLB) select {g},'小  计',"
                       "total(JZGCF),total(AZGCF),total(CCGCF),total(SBGZF),? from {T} where GCID={g} and SJLB=?"),
        0, {RowKind::SummarySubtotal, RowKind::SummaryDivision});
}

// The rows after the divisions, numbered on from them in Chinese numerals, the totals and the
// shares of the whole.
void CalculationEngine::insertSummaryTotals(const QString &rows) const
{
    KeptQuery count = open(onRows(rows, QStringLiteral("select count(*) from {T} where GCID={g} and SJLB=?")), 0,
                           {RowKind::SummaryDivision});
    const int divisions = count.next() ? count.value(0).toInt() : 0;
    runOn(rows, QStringLiteral("insert into {T}(GCID,XH,GCMC,SJLB) values({g},?,'编制年价差',?)"), 0,
        {TDM::Num2CNum(divisions + 1), RowKind::SummaryPriceDifference});
    for (int zlb = 1; zlb <= 3; ++zlb) {
        if (!m_context.sheetShown.at(static_cast<std::size_t>(zlb)))
            continue;
        runOn(rows, QStringLiteral("update {T} as a set %1=b.FY from BZJC as b where a.GCID={g} and a.SJLB=? "
                           "and b.GCID={g} and b.ZLB={z} and b.SJLB=?")
                .arg(sheetColumns[zlb]),
            zlb, {RowKind::SummaryPriceDifference, RowKind::PriceDifferenceTotal});
    }
    runOn(rows, QStringLiteral("insert into {T}(GCID,XH,GCMC,QTFY,SJLB) select {g},?,'其他费用',total(FY),? from QTF "
                       "where GCID={g} and XM in ('合计','基本预备费')"),
        0, {TDM::Num2CNum(divisions + 2), RowKind::SummaryOtherCosts});
    runOn(rows, QStringLiteral("insert into {T}(GCID,GCMC,") + amountColumns + QStringLiteral(",SJLB) select {g},?,")
            + amountSums + QStringLiteral(",? from {T} where GCID={g} and SJLB in (?,?,?)"),
        0, {QString((m_context.maintenanceProject ? QStringLiteral("检修") : QStringLiteral("技术改造"))
                    + QStringLiteral("项目费用合计")),
            RowKind::SummaryProjectCosts, RowKind::SummarySubtotal, RowKind::SummaryPriceDifference,
            RowKind::SummaryOtherCosts});
    runOn(rows, QStringLiteral("insert into {T}(GCID,XH,GCMC,QTFY,SJLB) select {g},?,'特殊项目',FY,? from QTF "
                       "where GCID={g} and XM='建设期贷款利息' order by PX,ID"),
        0, {TDM::Num2CNum(divisions + 3), RowKind::SummarySpecialItems});
    runOn(rows, QStringLiteral("insert into {T}(GCID,GCMC,") + amountColumns + QStringLiteral(",SJLB) select {g},'总费用合计',")
            + amountSums + QStringLiteral(",? from {T} where GCID={g} and SJLB in (?,?)"),
        0, {RowKind::SubProjectCost, RowKind::SummaryProjectCosts, RowKind::SummarySpecialItems});
    // Each row's total and its share of the sub-project's total (while that is positive) in one
    // pass over the rows.
    const QString rowTotal = QStringLiteral("(%1.CCGCF+%1.JZGCF+%1.AZGCF+%1.SBGZF+%1.QTFY)");
    runOn(rows, QStringLiteral("update {T} as a set HJ=%1,BL=(case when b.HJ>0 then round(%1/b.HJ*100+0.0000000001,2) "
                               "else a.BL end) from (select %2 as HJ from {T} as c where c.GCID={g} and c.SJLB=?) as b "
                               "where a.GCID={g}")
                    .arg(rowTotal.arg(QStringLiteral("a")), rowTotal.arg(QStringLiteral("c"))),
        0, {RowKind::SubProjectCost});
    runOn(rows, QStringLiteral("insert into {T}(GCID,GCMC,") + amountColumns
            + QStringLiteral(",HJ,SJLB) select GCID,'各项占合计总费用的比例',") + amountShares
            + QStringLiteral(",100,? from {T} where GCID={g} and SJLB=? and HJ>0"),
        0, {RowKind::SummaryShares, RowKind::SubProjectCost});
    // In renovation projects of overhead lines the divisions are named as renovations.
    if (!m_context.maintenanceProject && m_context.engineeringKind == 1)
        runOn(rows, QStringLiteral("update {T} set GCMC=GCMC||'改造' where GCID={g} and SJLB=?"), 0,
            {RowKind::SummaryDivision});
}

// Over every sub-project of the project that has a total row: a copy of it numbered in the
// tree's order, the project's total on the header row, each sub-project's and the project's
// cost in JBXX, and the shares. Rows of sub-projects no longer in the project take no part.
bool CalculationEngine::calcGrandSummary(QString *error)
{
    return runInTransaction(
        [&] {
            const WaitScope wait(m_dm, QStringLiteral("正在计算总汇总，请稍候..."));
            const StagedRows rows(*this, QStringLiteral("HZB"), QStringLiteral("SJLB between ? and ?"),
                                  {RowKind::GrandSubProject, RowKind::GrandShares});
            runOn(rows.name(),
                  QStringLiteral("insert into {T}(GCID,XH,GCMC,") + amountColumns
                      + QStringLiteral(",HJ,SJLB,PX) select a.GCID,printf('%02d',row_number() over "
                                       "(order by b.PX,b.ID)),coalesce(b.GCMC,'')||'-'||coalesce(b.GCLX,''),"
                                       "a.CCGCF,a.JZGCF,a.AZGCF,a.SBGZF,a.QTFY,a.HJ,?,b.PX from HZB as a "
                                       "join JBXX as b on b.ID=a.GCID and b.XM=0 where a.SJLB=? order by b.PX,b.ID"),
                  0, {RowKind::GrandSubProject, RowKind::SubProjectCost});
            KeptQuery header = open(QStringLiteral("select ID from JBXX where XM<>0 order by ID"));
            if (!header.next())
                throw DatabaseError("工程缺少表头行（基本信息），无法计算总汇总。");
            runOn(rows.name(),
                  QStringLiteral("insert into {T}(GCID,GCMC,") + amountColumns + QStringLiteral(",HJ,SJLB) select ?,'合  计',")
                      + amountSums + QStringLiteral(",total(HJ),? from {T} where SJLB=?"),
                  0, {header.value(0), RowKind::GrandTotal, RowKind::GrandSubProject});
            runOn(rows.name(),
                  QStringLiteral("update {T} as a set BL=round(a.HJ/b.HJ*100+0.0000000001,2) from {T} as b "
                                 "where a.SJLB=? and b.SJLB=? and b.HJ>0"),
                  0, {RowKind::GrandSubProject, RowKind::GrandTotal});
            runOn(rows.name(),
                  QStringLiteral("insert into {T}(GCID,GCMC,") + amountColumns
                      + QStringLiteral(",HJ,SJLB) select GCID,'各项占合计的比例',") + amountShares
                      + QStringLiteral(",100,? from {T} where SJLB=? and HJ>0"),
                  0, {RowKind::GrandShares, RowKind::GrandTotal});
            // In place only while they follow every row of the sub-projects, as rows written
            // after those do: a sub-project's rows written anew come after them.
            KeptQuery order = open(QStringLiteral("select coalesce((select min(ID) from HZB where SJLB between ? and ?)"
                                                  ">(select max(ID) from HZB where SJLB not between ? and ?),1)"),
                                   0,
                                   {RowKind::GrandSubProject, RowKind::GrandShares, RowKind::GrandSubProject,
                                    RowKind::GrandShares});
            rows.write(order.next() && order.value(0).toBool());
            run(QStringLiteral("update JBXX set GCZJ=b.HJ from HZB as b where b.SJLB in (?,?) and JBXX.ID=b.GCID "
                               "and JBXX.GCZJ is not b.HJ"),
                0, {RowKind::GrandSubProject, RowKind::GrandTotal});
        },
        error);
}
