// The year price difference (BZJC) of one sheet: its lines evaluated in order from the fee
// table's labour, material and machine costs and the material summary's price differences.
#include "workbench/engine/CalculationEngine.h"

#include "core/data/uDM.h"
#include "workbench/engine/FormulaTable.h"

#include <QSqlQuery>

namespace {

// The amount of a named line of the fee table, of a total row of the material summary; 0 when
// missing, the last row when there are several.
double lastValue(const CalculationEngine &engine, int zlb, const QString &statement, const QVariant &key)
{
    KeptQuery query = engine.open(statement, zlb, {key});
    double value = 0.0;
    while (query.next())
        value = query.value(0).toDouble();
    return value;
}

// The sheet's lines after the header row. A range sums the lines of this run before it, so
// that a second run gives the same amounts; lines after it in the sheet have no amount yet.
FormulaTable priceDifferenceSheet(TDM &dm, const CalculationEngine &engine, const CalculationContext &context, int zlb)
{
    QList<FormulaLine> lines;
    KeptQuery query = engine.open(QStringLiteral("select ID,XH,XM,YJ from BZJC where GCID={g} and ZLB={z} and SJLB>? "
                                                 "order by PX,ID"),
                                  zlb, {RowKind::PriceDifferenceHeader});
    while (query.next()) {
        FormulaLine line;
        line.id = query.value(0).toInt();
        line.number = query.value(1).toString();
        line.name = query.value(2).toString().trimmed();
        line.formula = query.value(3).toString();
        lines.append(line);
    }
    FormulaTableRules rules;
    rules.rangeLines = FormulaTableRules::RangeLines::EvaluatedBefore;
    rules.integerNumbers = true;
    rules.tableName = engine.sheetWord(zlb) + QStringLiteral("编制年价差的行");
    FormulaTable sheet(dm, context.amountDecimals, rules, lines);
    const QString fee = QStringLiteral("select FY from QFB where GCID={g} and ZLB={z} and XM=? order by PX,ID");
    sheet.addName(QStringLiteral("定额人工费"), lastValue(engine, zlb, fee, QStringLiteral("人工费")));
    sheet.addName(QStringLiteral("定额材料费"), lastValue(engine, zlb, fee, QStringLiteral("材料费")));
    sheet.addName(QStringLiteral("定额机械费"), lastValue(engine, zlb, fee, QStringLiteral("机械费")));
    const QString total = QStringLiteral("select JHJ from pCLJX where GCID={g} and ZLB={z} and CJLB=? order by ID");
    sheet.addName(QStringLiteral("材料价差合计"), lastValue(engine, zlb, total, RowKind::MaterialTotal));
    sheet.addName(QStringLiteral("机械价差合计"), lastValue(engine, zlb, total, RowKind::MachineTotal));
    return sheet;
}

} // namespace

bool CalculationEngine::calcPriceDifference(int zlb, QString *error)
{
    return runSheetStep(
        zlb,
        [&] {
            // A hidden sheet has no price difference: its amounts and named value become 0.
            if (!m_context.sheetShown.at(static_cast<std::size_t>(zlb))) {
                run(QStringLiteral("update BZJC set FY=0 where GCID={g} and ZLB={z}"), zlb);
                replaceVariables(VariableKind::PriceDifference);
                return;
            }
            const WaitScope wait(m_dm, QStringLiteral("正在计算编制年价差，请稍候..."));
            FormulaTable sheet = priceDifferenceSheet(m_dm, *this, m_context, zlb);
            // Every amount is written, zero and negative ones included.
            QList<LineColumns> amounts;
            sheet.evaluateInOrder([&](const FormulaLine &line, double value) { amounts.append(LineColumns{line.id, {value}}); });
            writeInBatches(*this, QStringLiteral("BZJC"), {QStringLiteral("FY")}, amounts);
            const QString total = QStringLiteral("(select b.FY from BZJC b where b.GCID={g} and b.ZLB={z} and b.SJLB=? "
                                                 "order by b.PX,b.ID limit 1)");
            run(QStringLiteral("update BZJC set FY=") + total
                    + QStringLiteral(" where GCID={g} and ZLB={z} and SJLB=? and exists(select 1 from BZJC b where "
                                     "b.GCID={g} and b.ZLB={z} and b.SJLB=?) and FY is not ")
                    + total,
                zlb,
                {RowKind::PriceDifferenceTotal, RowKind::PriceDifferenceHeader, RowKind::PriceDifferenceTotal,
                 RowKind::PriceDifferenceTotal});
            replaceVariables(VariableKind::PriceDifference);
        },
        error);
}
