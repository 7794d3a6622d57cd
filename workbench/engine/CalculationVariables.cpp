// The named values of a sub-project (GCBL), by kind: what the later formulas of other costs
// and the reports refer to by name. Each kind is built aside and written over the values of the
// last run where they differ (StagedRows).
#include "workbench/engine/CalculationEngine.h"

#include "core/data/uDM.h"
#include "workbench/engine/StagedRows.h"

#include <map>

namespace {

const QString insertVariable = QStringLiteral("insert into {T}(GCID,blName,blValue,blType) ");
// The sheet word of the row's ZLB.
const QString sheetWordSql = QStringLiteral("(CASE ZLB WHEN 1 THEN {K1} WHEN 2 THEN {K2} WHEN 3 THEN {K3} END)");

} // namespace

CalculationEngine::VariableBuilder CalculationEngine::variableBuilder(int blType)
{
    static const std::map<int, VariableBuilder> builders = {
        {VariableKind::ProjectCost, &CalculationEngine::buildProjectCost},
        {VariableKind::SheetFees, &CalculationEngine::buildSheetFees},
        {VariableKind::MainMaterials, &CalculationEngine::buildMainMaterials},
        {VariableKind::QuotaTotals, &CalculationEngine::buildQuotaTotals},
        {VariableKind::PriceDifference, &CalculationEngine::buildPriceDifference},
        {VariableKind::OtherCosts, &CalculationEngine::buildOtherCosts},
    };
    const auto builder = builders.find(blType);
    return builder == builders.end() ? nullptr : builder->second;
}

bool CalculationEngine::buildVariables(int blType, QString *error)
{
    const VariableBuilder builder = variableBuilder(blType);
    if (builder == nullptr) {
        *error = QStringLiteral("未知的变量类型：%1").arg(blType);
        return false;
    }
    return runInTransaction([&] { replaceVariables(blType); }, error);
}

void CalculationEngine::replaceVariables(int blType) const
{
    const StagedRows values(*this, QStringLiteral("GCBL"), QStringLiteral("GCID={g} and blType=?"), {blType});
    (this->*variableBuilder(blType))(values.name());
    values.write();
}

// Kinds whose step has not run for the sub-project (the price difference of a new one whose
// quantity pages were never shown) are built from the amounts stored, so that every name of
// theirs a formula uses is defined, 0 where nothing is stored yet.
void CalculationEngine::buildMissingVariables(const QList<int> &kinds) const
{
    for (int kind : kinds) {
        KeptQuery held = open(QStringLiteral("select 1 from GCBL where GCID={g} and blType=? limit 1"), 0, {kind});
        if (!held.next())
            replaceVariables(kind);
    }
}

void CalculationEngine::buildProjectCost(const QString &values) const
{
    runOn(values, insertVariable
            + QStringLiteral("select {g},'工程造价',coalesce((select HJ from HZB where GCID={g} and SJLB=? "
                             "order by ID limit 1),0),?"),
        0, {RowKind::SubProjectCost, VariableKind::ProjectCost});
}

void CalculationEngine::buildSheetFees(const QString &values) const
{
    runOn(values, insertVariable + QStringLiteral("select {g},") + sheetWordSql
            + QStringLiteral("||'工程费',coalesce(sum(FY),0),? from QFB where GCID={g} and XM='合计' "
                             "and (ZLB between 1 and 3) group by ZLB order by ZLB"),
        0, {VariableKind::SheetFees});
}

// Per sheet the totals of main materials and equipment (by supplier when the split is on),
// then the two sums over them; with the split on and the Party-A supply not counted, only
// the Party-B (乙供) totals enter the sums. The sheets' total rows are sought by kind through
// the index, not all the sub-project's rows scanned.
void CalculationEngine::buildMainMaterials(const QString &values) const
{
    const bool split = settingOn(QStringLiteral("cjJGYG"));
    const bool onlyPartyB = split && !settingOn(QStringLiteral("cjJQJGC"));
    const QString supplier = split ? QStringLiteral("coalesce(LY,'')") : QStringLiteral("''");
    runOn(values, insertVariable + QStringLiteral("select {g},") + sheetWordSql + QStringLiteral("||") + supplier
            + QStringLiteral("||(CASE WHEN ZC<>0 THEN '主材' ELSE {W} END)||'合计',coalesce(sum(HJ),0),? "
                             "from pZCSB where GCID={g} and SJLB=? and ZLB in (1,2,3) "
                             "group by ZLB,ZC<>0")
            + (split ? QStringLiteral(",coalesce(LY,'')") : QString()) + QStringLiteral(" order by ZLB"),
        0, {VariableKind::MainMaterials, RowKind::SheetTotal});
    const QString restriction = onlyPartyB ? QStringLiteral(" and instr(blName,'乙供')>0") : QString();
    runOn(values, insertVariable
            + QStringLiteral("select {g},'主要材料费',coalesce(sum(blValue),0),? from {T} where GCID={g} "
                             "and blType=? and instr(blName,'主材合计')>0")
            + restriction,
        0, {VariableKind::MainMaterials, VariableKind::MainMaterials});
    runOn(values, insertVariable
            + QStringLiteral("select {g},{W}||'购置费',coalesce(sum(blValue),0),? from {T} where GCID={g} "
                             "and blType=? and instr(blName,{W}||'合计')>0")
            + restriction,
        0, {VariableKind::MainMaterials, VariableKind::MainMaterials});
}

// Each sheet's rows are sought by kind through the index, not all the sub-project's scanned; its
// division subtotals are read once for the three sums, which are named in the order of the sums.
void CalculationEngine::buildQuotaTotals(const QString &values) const
{
    runOn(values, QStringLiteral("with s as materialized (select ZLB,coalesce(sum(HJ_QZGZ),0) as RG,"
                                 "coalesce(sum(HJ_CL),0) as CL,coalesce(sum(HJ_JX),0) as JX from pYSB "
                                 "where GCID={g} and SJLB=? and ZLB in (1,2,3) group by ZLB) ")
            + insertVariable + QStringLiteral("select {g},") + sheetWordSql
            + QStringLiteral("||n.name,(CASE n.k WHEN 1 THEN RG WHEN 2 THEN CL ELSE JX END),? from s,"
                             "(select 1 as k,? as name union all select 2,? union all select 3,?) as n "
                             "order by n.k,ZLB"),
        0,
        {RowKind::DivisionSubtotal, VariableKind::QuotaTotals, QStringLiteral("定额人工费"), QStringLiteral("定额材料费"),
         QStringLiteral("定额机械费")});
    runOn(values, insertVariable + QStringLiteral("select {g},") + sheetWordSql
            + QStringLiteral("||'一笔性费用',coalesce(sum(HJ_FYJE),0),? from pYSB where GCID={g} and SJLB=? "
                             "and YCFY<>0 and ZLB in (1,2,3) group by ZLB order by ZLB"),
        0, {VariableKind::QuotaTotals, RowKind::QuotaLine});
}

// The header row of each sheet's price difference, then the totals. A sub-project without
// header rows gets totals of 0, not empty values that no formula could use.
void CalculationEngine::buildPriceDifference(const QString &values) const
{
    runOn(values, insertVariable
            + QStringLiteral("select {g},substr(XM,1,2)||'编制年价差',coalesce(FY,0),? from BZJC "
                             "where GCID={g} and SJLB=? order by ZLB,PX,ID"),
        0, {VariableKind::PriceDifference, RowKind::PriceDifferenceHeader});
    const bool substationOrTelecom = m_context.engineeringKind == 0 || m_context.engineeringKind == 3;
    if (!m_context.maintenanceProject && substationOrTelecom) {
        runOn(values, insertVariable
                + QStringLiteral("select {g},'建安编制年价差',coalesce(sum(FY),0),? from BZJC "
                                 "where GCID={g} and SJLB=? and ZLB in (1,2)"),
            0, {VariableKind::PriceDifference, RowKind::PriceDifferenceHeader});
    }
    runOn(values, insertVariable
            + QStringLiteral("select {g},'编制年价差',coalesce(sum(FY),0),? from BZJC where GCID={g} and SJLB=?"),
        0, {VariableKind::PriceDifference, RowKind::PriceDifferenceHeader});
}

void CalculationEngine::buildOtherCosts(const QString &values) const
{
    runOn(values, insertVariable + QStringLiteral("select {g},XM,FY,? from QTF where GCID={g} order by PX,ID"), 0,
        {VariableKind::OtherCosts});
}
