// The fee summary of one sheet: the fee results of each leaf division carried up the
// division tree into the division rows of pYSB, and pHZQF, one row per division with the
// amounts of the named fee lines in fixed columns.
#include "workbench/engine/CalculationEngine.h"

#include "core/data/uDM.h"
#include "workbench/engine/DivisionRollup.h"

#include <QSqlQuery>

#include <optional>

namespace {

const QStringList divisionTotals = {QStringLiteral("HJ_ZC"),   QStringLiteral("HJ_SB"), QStringLiteral("HJ_FYJE"),
                                    QStringLiteral("HJ_QZGZ"), QStringLiteral("HJ_CL"), QStringLiteral("HJ_JX")};

struct FeeColumn {
    const char16_t *column;
    const char16_t *line; // the fee line's name; empty for the sheet word + 直接费
};

// FY24, the division's fee total, comes from the 合计 line, not from a name.
const FeeColumn feeColumns[] = {
    {u"FY01", u"主要材料费"},       {u"FY02", u""},
    {u"FY03", u"人工费"},           {u"FY04", u"材料费"},
    {u"FY05", u"机械费"},           {u"FY10", u"临时设施费"},
    {u"FY11", u"安全文明施工措施费"}, {u"FY12", u"施工工具用具使用费"},
    {u"FY13", u"冬雨季施工增加费"},   {u"FY14", u"夜间施工增加费"},
    {u"FY15", u"特殊地区施工增加费"}, {u"FY16", u"社会保障费"},
    {u"FY17", u"住房公积金"},        {u"FY18", u"危险作业意外伤害保险费"},
    {u"FY19", u"企业管理费"},        {u"FY20", u"利润"},
    {u"FY21", u"税金"},
};
const QString feeTotalColumn = QStringLiteral("FY24");

// One fee row of each leaf division: the last in the fee table's order where a name occurs
// twice, as a later line of that name is the one the formulas after it see.
QString lastFeeRowPerDivision(const QString &columns, const QString &condition)
{
    return QStringLiteral("select FLID,") + columns
         + QStringLiteral(",max(PX) from pYSB where GCID={g} and ZLB={z} and ") + condition
         + QStringLiteral(" group by FLID");
}

class FeeSummarySheet
{
public:
    FeeSummarySheet(const CalculationEngine &engine, int zlb)
        : m_engine(engine), m_zlb(zlb)
    {
    }

    void build() const
    {
        writeDivisionTotals(std::nullopt);
        m_engine.open(QStringLiteral("insert into pHZQF(GCID,ZLID,FLID,XH,MC,ZLB,SJLB,HFDC,HFTJ,HFPX,BeiZhu) "
                                     "select GCID,ZLID,FLID,XH,XMMC,ZLB,SJLB,HFDC,HFTJ,HFPX,BeiZhu from pYSB "
                                     "where GCID={g} and ZLB={z} and SJLB between 0 and 9 order by HFPX,ID"),
                      m_zlb);
        writeFeeColumns(std::nullopt);
    }

    // After only the fee rows of some divisions changed: those divisions and the divisions
    // above them, in place, through the same statements.
    void buildDivisions(const QVariantList &codes) const
    {
        writeDivisionTotals(codes);
        writeFeeColumns(codes);
    }

private:
    // The rollups reach every division, or only those of the codes.
    DivisionRollup rollup(const QString &table, const QStringList &columns, const std::optional<QVariantList> &only) const
    {
        DivisionRollup divisions(m_engine, m_zlb, table, columns);
        if (only)
            divisions.restrictTo(*only);
        return divisions;
    }

    void writeDivisionTotals(const std::optional<QVariantList> &only) const
    {
        const DivisionRollup divisions = rollup(QStringLiteral("pYSB"), divisionTotals, only);
        divisions.write(lastFeeRowPerDivision(divisionTotals.join(u','), QStringLiteral("SJLB=?")),
                        {RowKind::FeeTotal}, DivisionRollup::Divisions::Leaves);
        divisions.rollUp();
    }

    // The leaf rows take the amounts of their fee lines, then every level the sums below it.
    // One pass over the sheet's fee lines finds each division's last line of every name and
    // turns them into a row of columns (0 where the division has no line of that name).
    void writeFeeColumns(const std::optional<QVariantList> &only) const
    {
        QStringList columns;
        QStringList amounts;
        QVariantList names;
        for (const FeeColumn &fee : feeColumns) {
            const QString column = QString::fromUtf16(fee.column);
            columns.append(column);
            amounts.append(QStringLiteral("coalesce(max(case when XMMC=? then HJ_FYJE end),0) as ") + column);
            names.append(*fee.line != 0 ? QString::fromUtf16(fee.line)
                                        : m_engine.sheetWord(m_zlb) + QStringLiteral("直接费"));
        }
        // The divisions of the codes are named inside, as a condition on the outer grouping does
        // not reach the inner one.
        const QString lastLinePerName =
            QStringLiteral("select FLID,XMMC,HJ_FYJE,max(PX) from pYSB where GCID={g} and ZLB={z} and SJLB=? "
                           "and XMMC in (%1)%2 group by FLID,XMMC")
                .arg(placeholderList(names.size()),
                     only ? QStringLiteral(" and FLID in (%1)").arg(placeholderList(only->size())) : QString());
        rollup(QStringLiteral("pHZQF"), columns, only)
            .write(QStringLiteral("select FLID,") + amounts.join(u',') + QStringLiteral(" from (") + lastLinePerName
                       + QStringLiteral(") group by FLID"),
                   names + QVariantList{RowKind::FeeLine} + names + only.value_or(QVariantList()),
                   DivisionRollup::Divisions::Leaves);
        rollup(QStringLiteral("pHZQF"), {feeTotalColumn}, only)
            .write(lastFeeRowPerDivision(QStringLiteral("HJ_FYJE as ") + feeTotalColumn, QStringLiteral("SJLB=?")),
                   {RowKind::FeeTotal}, DivisionRollup::Divisions::Leaves);
        columns.append(feeTotalColumn);
        rollup(QStringLiteral("pHZQF"), columns, only).rollUp();
    }

    const CalculationEngine &m_engine;
    int m_zlb;
};

// The leaf divisions of the quota rows and every division above them, by code.
QVariantList divisionsOfRows(const CalculationEngine &engine, int zlb, const QVariantList &rows)
{
    KeptQuery query = engine.open(
        QStringLiteral("with recursive up(code) as (select FLID from GCL where ID in (%1) union select d.FLID "
                       "from pYSB d join up on d.ZLID=up.code where d.GCID={g} and d.ZLB={z} "
                       "and (d.SJLB between 0 and 9)) select code from up where code is not null")
            .arg(placeholderList(rows.size())),
        zlb, rows);
    QVariantList codes;
    while (query.next())
        codes.append(query.value(0));
    return codes;
}

} // namespace

bool CalculationEngine::calcFeeSummaryOfRows(int zlb, const QVariantList &rows, QString *error)
{
    if (!knownSheet(zlb, error))
        return false;
    if (!m_context.sheetShown.at(static_cast<std::size_t>(zlb)))
        return calcFeeSummary(zlb, error);
    return runInTransaction(
        [&] {
            const WaitScope wait(m_dm, QStringLiteral("正在汇总取费，请稍候..."));
            FeeSummarySheet(*this, zlb).buildDivisions(divisionsOfRows(*this, zlb, rows));
        },
        error);
}

bool CalculationEngine::calcFeeSummary(int zlb, QString *error)
{
    return runSheetStep(
        zlb,
        [&] {
            run(QStringLiteral("update pYSB set HJ_SB=0,HJ_ZC=0,HJ_FYJE=0,HJ_QZGZ=0,HJ_CL=0,HJ_JX=0 "
                               "where GCID={g} and ZLB={z} and SJLB between 0 and 9"),
                zlb);
            run(QStringLiteral("delete from pHZQF where GCID={g} and ZLB={z}"), zlb);
            if (!m_context.sheetShown.at(static_cast<std::size_t>(zlb)))
                return;
            const WaitScope wait(m_dm, QStringLiteral("正在汇总取费，请稍候..."));
            FeeSummarySheet(*this, zlb).build();
        },
        error);
}
