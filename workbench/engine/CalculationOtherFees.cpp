// The other costs (QTF) of a sub-project: its lines evaluated level by level, deepest first,
// from the named values of the sheets' fees, main materials, quota totals and price
// differences.
#include "workbench/engine/CalculationEngine.h"

#include "core/data/uDM.h"
#include "workbench/engine/FormulaTable.h"

#include <QHash>
#include <QSqlQuery>

namespace {

// The kinds of named values the other costs rest on.
const QList<int> BaseKinds = {VariableKind::SheetFees, VariableKind::PriceDifference, VariableKind::MainMaterials,
                              VariableKind::QuotaTotals};

// The lines of the other costs, their levels as the step has just written them. A range sums
// the children of its line, or for "合计" the level-1 lines; numbers compare as decimals.
FormulaTable otherCostTable(TDM &dm, const CalculationEngine &engine, const CalculationContext &context)
{
    const QList<FormulaLine> lines = readFormulaLines(
        engine.open(QStringLiteral("select ID,ZLID,FLID,XH,XM,YJ,Lev from QTF where GCID={g} order by PX,ID")));
    FormulaTableRules rules;
    rules.rangeLines = FormulaTableRules::RangeLines::ChildrenOrLevelOneForTotal;
    rules.tableName = QStringLiteral("其他费用的行");
    FormulaTable table(dm, context.amountDecimals, rules, lines);
    KeptQuery names = engine.open(QStringLiteral("select blName,blValue from GCBL where GCID={g} and blType in "
                                                 "(?,?,?,?) and blValue is not null order by ID"),
                                  0, QVariantList(BaseKinds.cbegin(), BaseKinds.cend()));
    while (names.next())
        table.addName(names.value(0).toString(), names.value(1).toDouble());
    return table;
}

} // namespace

bool CalculationEngine::calcOtherFees(QString *error)
{
    return runInTransaction(
        [&] {
            const WaitScope wait(m_dm, QStringLiteral("正在计算其他费，请稍候..."));
            run(QStringLiteral("update QTF set Lev=(case when ZLID=FLID then 1 else CInt(length(FLID)/2.0)+1 end) "
                               "where GCID={g} and Lev is not (case when ZLID=FLID then 1 "
                               "else CInt(length(FLID)/2.0)+1 end)"));
            buildMissingVariables(BaseKinds);
            FormulaTable table = otherCostTable(m_dm, *this, m_context);
            if (table.isEmpty())
                return;
            // Lines of 0 or less, and lines not evaluated, hold 0; their value still enters later
            // formulas.
            QHash<int, double> positive;
            table.evaluateByLevel([](const FormulaLine &) { return false; },
                                  [&](const FormulaLine &line, double value) {
                                      if (value > 0)
                                          positive.insert(line.id, value);
                                  });
            QList<LineColumns> amounts;
            for (const FormulaLine &line : table.lines())
                amounts.append(LineColumns{line.id, {positive.value(line.id, 0.0)}});
            writeInBatches(*this, QStringLiteral("QTF"), {QStringLiteral("FY")}, amounts);
            replaceVariables(VariableKind::OtherCosts);
        },
        error);
}
