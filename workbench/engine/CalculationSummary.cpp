// The cost summary of a sub-project (HZB): one row per top-level division with its building,
// installation and demolition amounts and equipment, the price difference, other costs,
// special items and totals, each with its share of the total; then the grand summary over
// every sub-project of the project, with the total costs in JBXX. Both are built aside and
// written over the rows of the last run where they differ (StagedRows). After a few quantity
// edits only the divisions above the edited rows take their amounts again, in place, and the
// rows after the divisions are built aside.
#include "workbench/engine/CalculationEngine.h"

#include "core/data/ColumnUpdates.h"
#include "core/data/SqlTransaction.h"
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
// The columns a division row takes from the quantity sheets: those of sheet kinds 1, 2, 3, then
// equipment.
const QStringList divisionColumns = {QStringLiteral("JZGCF"), QStringLiteral("AZGCF"), QStringLiteral("CCGCF"),
                                     QStringLiteral("SBGZF")};

// The statement on the rows of the table named by {T}.
QString onRows(const QString &rows, const QString &statement)
{
    return QString(statement).replace(QStringLiteral("{T}"), rows);
}

// How the level-1 rows of a sheet are read for the divisions: each sheet's read once and joined
// to all the divisions in one pass (not sought by number for every division, as the numbers
// repeat under each root and the names are in the table, not the index), or the row of each of
// a few divisions sought through the index of level-1 rows.
enum class LevelOneRows { ReadOnce, SoughtByDivision };

// How the division rows d of a statement take their amounts: from the level-1 rows of each
// shown sheet that agree in number and name (the last of them where several do); equipment adds
// up sheet by sheet. A hidden sheet adds nothing, whatever an earlier run left in pYSB.
struct DivisionAmounts {
    QStringList sheets;  // the level-1 rows of each sheet read once, as tables of a with clause
    QString joins;       // of d to the row of each sheet, s1, s2 or s3
    QStringList amounts; // of divisionColumns
};

DivisionAmounts divisionAmounts(const std::array<bool, 4> &shown, LevelOneRows rows)
{
    DivisionAmounts division{{}, {}, {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}};
    QString equipment = QStringLiteral("0");
    for (int zlb = 1; zlb <= 3; ++zlb) {
        if (!shown.at(static_cast<std::size_t>(zlb)))
            continue;
        const QString sheet = QStringLiteral("s%1").arg(zlb);
        if (rows == LevelOneRows::ReadOnce) {
            division.sheets.append(sheet
                                   + QStringLiteral(" as materialized (select XH,XMMC,HJ_FYJE,HJ_SB,max(ID) from pYSB "
                                                    "where GCID={g} and ZLB=%1 and SJLB=1 group by XH,XMMC)")
                                         .arg(zlb));
            division.joins += QStringLiteral(" left join %1 on %1.XH=d.BH and %1.XMMC=d.XM").arg(sheet);
        } else {
            division.joins += QStringLiteral(" left join pYSB as %1 on %1.ID=(select max(ID) from pYSB where GCID={g} "
                                             "and ZLB=%2 and SJLB=1 and XH=d.BH and XMMC=d.XM)")
                                  .arg(sheet, QString::number(zlb));
        }
        const QString matched = QStringLiteral("%1.XH is not null").arg(sheet);
        division.amounts[zlb - 1] = QStringLiteral("(case when %1 then %2.HJ_FYJE else 0 end)").arg(matched, sheet);
        equipment = QStringLiteral("(case when %1 then %2+%3.HJ_SB else %2 end)").arg(matched, equipment, sheet);
    }
    division.amounts.append(equipment);
    return division;
}

// Each row's total and its share of the sub-project's total (while that is positive), in one
// pass over the rows of target that meet condition, each written only where it differs. The
// sub-project's total is that of the rows {T}.
QString totalsAndShares(const QString &target, const QString &condition)
{
    const QString rowTotal = QStringLiteral("(%1.CCGCF+%1.JZGCF+%1.AZGCF+%1.SBGZF+%1.QTFY)");
    const QString total = rowTotal.arg(QStringLiteral("a"));
    const QString share =
        QStringLiteral("(case when b.HJ>0 then round(%1/b.HJ*100+0.0000000001,2) else 0 end)").arg(total);
    return QStringLiteral("update %1 as a set HJ=%2,BL=%3 from (select %4 as HJ from {T} as c where c.GCID={g} "
                          "and c.SJLB=?) as b where a.GCID={g}%5 and (a.HJ,a.BL) is not (%2,%3)")
        .arg(target, total, share, rowTotal.arg(QStringLiteral("c")), condition);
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
            insertSummaryTotals(rows.name(), rows.name(), insertDivisionCosts(rows.name()));
            rows.write();
            replaceVariables(VariableKind::ProjectCost);
        },
        error);
    return built && calcGrandSummary(error);
}

bool CalculationEngine::calcSummaryOfRows(int zlb, const QVariantList &rows, QString *error, bool *inPlace)
{
    if (!knownSheet(zlb, error))
        return false;
    // What fails in place is left to the whole step, which reports it.
    QString inPlaceError;
    const bool written = m_context.sheetShown.at(static_cast<std::size_t>(zlb))
                         && ::runInTransaction(
                             m_context.connection,
                             [&] {
                                 const WaitScope wait(m_dm, QStringLiteral("正在计算汇总，请稍候..."));
                                 return writeSummaryOfRows(zlb, rows);
                             },
                             &inPlaceError);
    if (inPlace != nullptr)
        *inPlace = written;
    return written ? calcGrandSummary(error) : calcSummary(error);
}

// False when the rows of HZB are not those the whole step would write over in place; what it
// wrote until then is to be rolled back.
bool CalculationEngine::writeSummaryOfRows(int zlb, const QVariantList &rows) const
{
    const std::optional<int> divisions = summaryDivisionsInPlace();
    if (!divisions)
        return false;
    updateDivisionCostsOfRows(zlb, rows);
    const StagedRows totals(*this, QStringLiteral("HZB"),
                            QStringLiteral("GCID={g} and SJLB<>? and SJLB not between ? and ?"),
                            {RowKind::SummaryDivision, RowKind::GrandSubProject, RowKind::GrandShares});
    const QString summary = QStringLiteral("main.HZB");
    insertSummaryTotals(totals.name(), summary, *divisions);
    runOn(totals.name(), totalsAndShares(summary, QStringLiteral(" and a.SJLB=?")), 0,
          {RowKind::SubProjectCost, RowKind::SummaryDivision});
    if (!totals.writeInPlace())
        return false;
    replaceVariables(VariableKind::ProjectCost);
    return true;
}

// The count of divisions when the sub-project's rows of HZB hold a division row for each
// division of the quantity sheets, all of them before the rows after the divisions, as the
// whole step leaves them; nullopt otherwise. That they are the same divisions is the page
// leave's to know: a division changed since the summary was computed leaves no sheet current.
std::optional<int> CalculationEngine::summaryDivisionsInPlace() const
{
    KeptQuery rows = open(QStringLiteral("select (select count(*) from GCL where GCID={g} and ZLB=0 and SJLB=?),"
                                         "count(case when SJLB=? then 1 end),coalesce(max(case when SJLB=? then ID end)"
                                         "<min(case when SJLB<>? then ID end),1) from main.HZB where GCID={g} "
                                         "and SJLB not between ? and ?"),
                          0,
                          {RowKind::SummaryDivision, RowKind::SummaryDivision, RowKind::SummaryDivision,
                           RowKind::SummaryDivision, RowKind::GrandSubProject, RowKind::GrandShares});
    if (!rows.next() || rows.value(0).toLongLong() != rows.value(1).toLongLong() || !rows.value(2).toBool())
        return std::nullopt;
    return rows.value(0).toInt();
}

// The division rows of the level-1 divisions above the given quota rows (IDs) of sheet zlb
// take their amounts again where they differ. The rows are found by number and name, as the
// whole step joins them, not among all the divisions.
void CalculationEngine::updateDivisionCostsOfRows(int zlb, const QVariantList &rows) const
{
    const DivisionAmounts division = divisionAmounts(m_context.sheetShown, LevelOneRows::SoughtByDivision);
    QStringList amounts;
    for (qsizetype column = 0; column < divisionColumns.size(); ++column)
        amounts.append(division.amounts.at(column) + QStringLiteral(" as ") + divisionColumns.at(column));
    // Up the division tree of the quantity sheets from each row's division, with the number,
    // name and level of each division above it: the divisions the cost summary's rows are made
    // of, each found by its code.
    const QStringList tables =
        QStringList{QStringLiteral("up(code,BH,XM,level) as (select FLID,null,null,null from GCL where ID in (%1) "
                                   "union select d.FLID,d.BH,d.XM,d.SJLB from GCL d join up on d.ZLID=up.code "
                                   "where d.GCID={g} and (d.SJLB between 0 and 9))")
                        .arg(placeholderList(rows.size())),
                    QStringLiteral("edited(BH,XM) as (select distinct BH,XM from up where level=1)")};
    const QString name = renamedDivisions() ? QStringLiteral("b.XM||'改造'") : QStringLiteral("b.XM");
    run(QStringLiteral("with recursive ") + tables.join(u',') + QStringLiteral(" update main.HZB as a set ")
            + columnsFrom(divisionColumns, QStringLiteral("b")) + QStringLiteral(" from (select d.BH,d.XM,")
            + amounts.join(u',') + QStringLiteral(" from edited as d") + division.joins
            + QStringLiteral(") as b where a.GCID={g} and a.SJLB=? and a.XH=b.BH and a.GCMC=") + name
            + QStringLiteral(" and ") + columnsDiffer(divisionColumns, QStringLiteral("a"), QStringLiteral("b")),
        zlb, rows + QVariantList{RowKind::SummaryDivision});
}

// In renovation projects of overhead lines the divisions are named as renovations.
bool CalculationEngine::renamedDivisions() const
{
    return !m_context.maintenanceProject && m_context.engineeringKind == 1;
}

// Kind 1: the top-level divisions of the quantity sheets, with the totals of the level-1
// division rows of each shown sheet. Their count.
int CalculationEngine::insertDivisionCosts(const QString &rows) const
{
    const DivisionAmounts division = divisionAmounts(m_context.sheetShown, LevelOneRows::ReadOnce);
    const QString sheets =
        division.sheets.isEmpty() ? QString() : QStringLiteral("with ") + division.sheets.join(u',') + u' ';
    return open(onRows(rows, sheets + QStringLiteral("insert into {T}(GCID,XH,GCMC,") + divisionColumns.join(u',')
                                 + QStringLiteral(",SJLB,PX) select d.GCID,d.BH,d.XM,") + division.amounts.join(u',')
                                 + QStringLiteral(",?,d.HFPX from GCL as d") + division.joins
                                 + QStringLiteral(" where d.GCID={g} and d.ZLB=0 and d.SJLB=1 order by d.HFPX,d.ID")),
                0, {RowKind::SummaryDivision})
        .numRowsAffected();
}

// Kind 6, the sum of the division rows of the table named divisions; then the rows after them,
// numbered on from the count of divisions in Chinese numerals, the totals and the shares of the
// whole.
void CalculationEngine::insertSummaryTotals(const QString &rows, const QString &divisions, int count) const
{
    // In the rows' own order, as the whole step writes them: a sum in another order can differ in
    // its last bits.
    runOn(rows, QStringLiteral("insert into {T}(GCID,GCMC,JZGCF,AZGCF,CCGCF,SBGZF,SJLB) select {g},'小  计',"
                               "total(JZGCF),total(AZGCF),total(CCGCF),total(SBGZF),? from %1 not indexed "
                               "where GCID={g} and SJLB=?")
                    .arg(divisions),
        0, {RowKind::SummarySubtotal, RowKind::SummaryDivision});
    runOn(rows, QStringLiteral("insert into {T}(GCID,XH,GCMC,SJLB) values({g},?,'编制年价差',?)"), 0,
        {TDM::Num2CNum(count + 1), RowKind::SummaryPriceDifference});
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
        0, {TDM::Num2CNum(count + 2), RowKind::SummaryOtherCosts});
    runOn(rows, QStringLiteral("insert into {T}(GCID,GCMC,") + amountColumns + QStringLiteral(",SJLB) select {g},?,")
            + amountSums + QStringLiteral(",? from {T} where GCID={g} and SJLB in (?,?,?)"),
        0, {QString((m_context.maintenanceProject ? QStringLiteral("检修") : QStringLiteral("技术改造"))
                    + QStringLiteral("项目费用合计")),
            RowKind::SummaryProjectCosts, RowKind::SummarySubtotal, RowKind::SummaryPriceDifference,
            RowKind::SummaryOtherCosts});
    runOn(rows, QStringLiteral("insert into {T}(GCID,XH,GCMC,QTFY,SJLB) select {g},?,'特殊项目',FY,? from QTF "
                       "where GCID={g} and XM='建设期贷款利息' order by PX,ID"),
        0, {TDM::Num2CNum(count + 3), RowKind::SummarySpecialItems});
    runOn(rows, QStringLiteral("insert into {T}(GCID,GCMC,") + amountColumns + QStringLiteral(",SJLB) select {g},'总费用合计',")
            + amountSums + QStringLiteral(",? from {T} where GCID={g} and SJLB in (?,?)"),
        0, {RowKind::SubProjectCost, RowKind::SummaryProjectCosts, RowKind::SummarySpecialItems});
    runOn(rows, totalsAndShares(QStringLiteral("{T}"), QString()), 0, {RowKind::SubProjectCost});
    runOn(rows, QStringLiteral("insert into {T}(GCID,GCMC,") + amountColumns
            + QStringLiteral(",HJ,SJLB) select GCID,'各项占合计总费用的比例',") + amountShares
            + QStringLiteral(",100,? from {T} where GCID={g} and SJLB=? and HJ>0"),
        0, {RowKind::SummaryShares, RowKind::SubProjectCost});
    if (renamedDivisions())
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
