// The cost summary of a sub-project (HZB): one row per top-level division with its building,
// installation and demolition amounts and equipment, the price difference, other costs,
// special items and totals, each with its share of the total; then the grand summary over
// every sub-project of the project, with the total costs in JBXX.
#include "workbench/engine/CalculationEngine.h"

#include "core/data/uDM.h"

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

} // namespace

bool CalculationEngine::calcSummary(QString *error)
{
    const bool built = runInTransaction(
        [&] {
            const WaitScope wait(m_dm, QStringLiteral("正在计算汇总，请稍候..."));
            run(QStringLiteral("delete from HZB where GCID={g}"));
            insertDivisionCosts();
            insertSummaryTotals();
            run(QStringLiteral("delete from GCBL where GCID={g} and blType=?"), 0, {VariableKind::ProjectCost});
            buildProjectCost();
        },
        error);
    return built && calcGrandSummary(error);
}

// Kind 1: the top-level divisions of the quantity sheets, with the totals of the level-1
// division rows of each shown sheet that agree in number and name. A hidden sheet adds
// nothing, whatever an earlier run left in pYSB. Kind 6: their sums.
void CalculationEngine::insertDivisionCosts() const
{
    run(QStringLiteral("insert into HZB(GCID,XH,GCMC,SJLB,PX) select GCID,BH,XM,?,HFPX from GCL "
                       "where GCID={g} and ZLB=0 and SJLB=1 order by HFPX,ID"),
        0, {RowKind::SummaryDivision});
    for (int zlb = 1; zlb <= 3; ++zlb) {
        if (!m_context.sheetShown.at(static_cast<std::size_t>(zlb)))
            continue;
        run(QStringLiteral("update HZB as a set %1=b.HJ_FYJE,SBGZF=a.SBGZF+b.HJ_SB from pYSB as b "
                           "where a.GCID={g} and a.SJLB=? and b.GCID={g} and b.ZLB={z} and b.SJLB=1 "
                           "and a.XH=b.XH and a.GCMC=b.XMMC")
                .arg(sheetColumns[zlb]),
            zlb, {RowKind::SummaryDivision});
    }
    run(QStringLiteral("insert into HZB(GCID,GCMC,JZGCF,AZGCF,CCGCF,SBGZF,SJLB) select {g},'小  计',"
                       "total(JZGCF),total(AZGCF),total(CCGCF),total(SBGZF),? from HZB where GCID={g} and SJLB=?"),
        0, {RowKind::SummarySubtotal, RowKind::SummaryDivision});
}

// The rows after the divisions, numbered on from them in Chinese numerals, the totals and the
// shares of the whole.
void CalculationEngine::insertSummaryTotals() const
{
    QSqlQuery count = open(QStringLiteral("select count(*) from HZB where GCID={g} and SJLB=?"), 0,
                           {RowKind::SummaryDivision});
    const int divisions = count.next() ? count.value(0).toInt() : 0;
    run(QStringLiteral("insert into HZB(GCID,XH,GCMC,SJLB) values({g},?,'编制年价差',?)"), 0,
        {TDM::Num2CNum(divisions + 1), RowKind::SummaryPriceDifference});
    for (int zlb = 1; zlb <= 3; ++zlb) {
        if (!m_context.sheetShown.at(static_cast<std::size_t>(zlb)))
            continue;
        run(QStringLiteral("update HZB as a set %1=b.FY from BZJC as b where a.GCID={g} and a.SJLB=? "
                           "and b.GCID={g} and b.ZLB={z} and b.SJLB=?")
                .arg(sheetColumns[zlb]),
            zlb, {RowKind::SummaryPriceDifference, RowKind::PriceDifferenceTotal});
    }
    run(QStringLiteral("insert into HZB(GCID,XH,GCMC,QTFY,SJLB) select {g},?,'其他费用',total(FY),? from QTF "
                       "where GCID={g} and XM in ('合计','基本预备费')"),
        0, {TDM::Num2CNum(divisions + 2), RowKind::SummaryOtherCosts});
    run(QStringLiteral("insert into HZB(GCID,GCMC,") + amountColumns + QStringLiteral(",SJLB) select {g},?,")
            + amountSums + QStringLiteral(",? from HZB where GCID={g} and SJLB in (?,?,?)"),
        0, {QString((m_context.maintenanceProject ? QStringLiteral("检修") : QStringLiteral("技术改造"))
                    + QStringLiteral("项目费用合计")),
            RowKind::SummaryProjectCosts, RowKind::SummarySubtotal, RowKind::SummaryPriceDifference,
            RowKind::SummaryOtherCosts});
    run(QStringLiteral("insert into HZB(GCID,XH,GCMC,QTFY,SJLB) select {g},?,'特殊项目',FY,? from QTF "
                       "where GCID={g} and XM='建设期贷款利息' order by PX,ID"),
        0, {TDM::Num2CNum(divisions + 3), RowKind::SummarySpecialItems});
    run(QStringLiteral("insert into HZB(GCID,GCMC,") + amountColumns + QStringLiteral(",SJLB) select {g},'总费用合计',")
            + amountSums + QStringLiteral(",? from HZB where GCID={g} and SJLB in (?,?)"),
        0, {RowKind::SubProjectCost, RowKind::SummaryProjectCosts, RowKind::SummarySpecialItems});
    run(QStringLiteral("update HZB set HJ=CCGCF+JZGCF+AZGCF+SBGZF+QTFY where GCID={g}"));
    run(QStringLiteral("update HZB as a set BL=round(a.HJ/b.HJ*100+0.0000000001,2) from HZB as b "
                       "where a.GCID={g} and b.GCID={g} and b.SJLB=? and b.HJ>0"),
        0, {RowKind::SubProjectCost});
    run(QStringLiteral("insert into HZB(GCID,GCMC,") + amountColumns
            + QStringLiteral(",HJ,SJLB) select GCID,'各项占合计总费用的比例',") + amountShares
            + QStringLiteral(",100,? from HZB where GCID={g} and SJLB=? and HJ>0"),
        0, {RowKind::SummaryShares, RowKind::SubProjectCost});
    // In renovation projects of overhead lines the divisions are named as renovations.
    if (!m_context.maintenanceProject && m_context.engineeringKind == 1)
        run(QStringLiteral("update HZB set GCMC=GCMC||'改造' where GCID={g} and SJLB=?"), 0,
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
            run(QStringLiteral("delete from HZB where SJLB between ? and ?"), 0,
                {RowKind::GrandSubProject, RowKind::GrandShares});
            run(QStringLiteral("insert into HZB(GCID,XH,GCMC,") + amountColumns
                    + QStringLiteral(",HJ,SJLB,PX) select a.GCID,printf('%02d',row_number() over "
                                     "(order by b.PX,b.ID)),coalesce(b.GCMC,'')||'-'||coalesce(b.GCLX,''),"
                                     "a.CCGCF,a.JZGCF,a.AZGCF,a.SBGZF,a.QTFY,a.HJ,?,b.PX from HZB as a "
                                     "join JBXX as b on b.ID=a.GCID and b.XM=0 where a.SJLB=? order by b.PX,b.ID"),
                0, {RowKind::GrandSubProject, RowKind::SubProjectCost});
            QSqlQuery header = open(QStringLiteral("select ID from JBXX where XM<>0 order by ID"));
            if (!header.next())
                throw DatabaseError("工程缺少表头行（基本信息），无法计算总汇总。");
            run(QStringLiteral("insert into HZB(GCID,GCMC,") + amountColumns + QStringLiteral(",HJ,SJLB) select ?,'合  计',")
                    + amountSums + QStringLiteral(",total(HJ),? from HZB where SJLB=?"),
                0, {header.value(0), RowKind::GrandTotal, RowKind::GrandSubProject});
            run(QStringLiteral("update JBXX set GCZJ=b.HJ from HZB as b where b.SJLB in (?,?) and JBXX.ID=b.GCID"), 0,
                {RowKind::GrandSubProject, RowKind::GrandTotal});
            run(QStringLiteral("update HZB as a set BL=round(a.HJ/b.HJ*100+0.0000000001,2) from HZB as b "
                               "where a.SJLB=? and b.SJLB=? and b.HJ>0"),
                0, {RowKind::GrandSubProject, RowKind::GrandTotal});
            run(QStringLiteral("insert into HZB(GCID,GCMC,") + amountColumns
                    + QStringLiteral(",HJ,SJLB) select GCID,'各项占合计的比例',") + amountShares
                    + QStringLiteral(",100,? from HZB where SJLB=? and HJ>0"),
                0, {RowKind::GrandShares, RowKind::GrandTotal});
        },
        error);
}
