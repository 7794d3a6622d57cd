// The year price difference (BZJC) of one sheet: its lines evaluated in order from the fee
// table's labour, material and machine costs and the material summary's price differences.
#include "workbench/engine/CalculationEngine.h"

#include "core/formula/ScriptEvaluator.h"
#include "core/data/uDM.h"
#include "workbench/engine/FormulaRange.h"

#include <QSqlQuery>

namespace {

struct EvaluatedLine {
    QString number;
    double value;
};

class PriceDifferenceSheet
{
public:
    PriceDifferenceSheet(TDM &dm, const CalculationEngine &engine, const CalculationContext &context, int zlb)
        : m_dm(dm), m_engine(engine), m_context(context), m_zlb(zlb)
    {
    }

    void evaluate()
    {
        readBaseValues();
        QSqlQuery lines = open(QStringLiteral("select ID,XH,XM,YJ from BZJC where GCID={g} and ZLB={z} and SJLB>? "
                                              "order by PX,ID"),
                               {RowKind::PriceDifferenceHeader});
        while (lines.next()) {
            const QString formula = lines.value(3).toString();
            const double value = valueOf(formula);
            open(QStringLiteral("update BZJC set FY=? where ID=?"), {value, lines.value(0)});
            m_evaluated.append({lines.value(1).toString(), value});
            const QString name = lines.value(2).toString().trimmed();
            if (!name.isEmpty())
                m_names.append({name, value});
        }
    }

private:
    QSqlQuery open(const QString &statement, const QVariantList &extra = {}) const
    {
        return m_engine.open(statement, m_zlb, extra);
    }

    // The amount of a named line of the fee table, of a total row of the material summary; 0
    // when missing, the last row when there are several.
    double lastValue(const QString &statement, const QVariant &key) const
    {
        QSqlQuery query = open(statement, {key});
        double value = 0.0;
        while (query.next())
            value = query.value(0).toDouble();
        return value;
    }

    void readBaseValues()
    {
        const QString fee = QStringLiteral("select FY from QFB where GCID={g} and ZLB={z} and XM=? order by PX,ID");
        m_names.append({QStringLiteral("定额人工费"), lastValue(fee, QStringLiteral("人工费"))});
        m_names.append({QStringLiteral("定额材料费"), lastValue(fee, QStringLiteral("材料费"))});
        m_names.append({QStringLiteral("定额机械费"), lastValue(fee, QStringLiteral("机械费"))});
        const QString total = QStringLiteral("select JHJ from pCLJX where GCID={g} and ZLB={z} and CJLB=? order by ID");
        m_names.append({QStringLiteral("材料价差合计"), lastValue(total, RowKind::MaterialTotal)});
        m_names.append({QStringLiteral("机械价差合计"), lastValue(total, RowKind::MachineTotal)});
    }

    // A range sums the lines of this run before it, so that a second run gives the same
    // amounts; lines after it in the sheet have no amount yet. The sum of rounded amounts is
    // rounded again only to drop the binary noise of the addition.
    double valueOf(const QString &formula) const
    {
        if (const std::optional<FormulaRange> range = parseFormulaRange(formula)) {
            double sum = 0.0;
            for (const EvaluatedLine &line : m_evaluated) {
                if (range->contains(line.number, true))
                    sum += line.value;
            }
            return TDM::wktRound(sum, m_context.amountDecimals);
        }
        return TDM::wktRound(m_dm.MSEval(TDM::ConLegaExp(formula), scriptDefinitions(m_names)),
                             m_context.amountDecimals);
    }

    TDM &m_dm;
    const CalculationEngine &m_engine;
    const CalculationContext &m_context;
    int m_zlb;
    QList<NamedValue> m_names;
    QList<EvaluatedLine> m_evaluated;
};

} // namespace

bool CalculationEngine::calcPriceDifference(int zlb, QString *error)
{
    return runSheetStep(
        zlb,
        [&] {
            if (!m_context.sheetShown.at(static_cast<std::size_t>(zlb)))
                return;
            const WaitScope wait(m_dm, QStringLiteral("正在计算编制年价差，请稍候..."));
            PriceDifferenceSheet(m_dm, *this, m_context, zlb).evaluate();
            run(QStringLiteral("update BZJC set FY=(select b.FY from BZJC b where b.GCID={g} and b.ZLB={z} "
                               "and b.SJLB=? order by b.PX,b.ID limit 1) where GCID={g} and ZLB={z} and SJLB=? "
                               "and exists(select 1 from BZJC b where b.GCID={g} and b.ZLB={z} and b.SJLB=?)"),
                zlb, {RowKind::PriceDifferenceTotal, RowKind::PriceDifferenceHeader, RowKind::PriceDifferenceTotal});
            run(QStringLiteral("delete from GCBL where GCID={g} and blType=?"), 0, {VariableKind::PriceDifference});
            buildPriceDifference();
        },
        error);
}
