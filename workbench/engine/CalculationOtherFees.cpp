// The other costs (QTF) of a sub-project: its lines evaluated level by level, deepest first,
// from the named values of the sheets' fees, main materials, quota totals and price
// differences.
#include "workbench/engine/CalculationEngine.h"

#include "core/formula/ScriptEvaluator.h"
#include "core/data/uDM.h"
#include "workbench/engine/FormulaRange.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>

namespace {

struct OtherCostLine {
    int id;
    QString code;   // ZLID
    QString parent; // FLID
    QString number; // XH
    QString name;   // XM, trimmed
    QString formula;
    int level;
};

constexpr qsizetype BatchSize = 14;

class OtherCostTable
{
public:
    OtherCostTable(TDM &dm, const CalculationEngine &engine, const CalculationContext &context)
        : m_dm(dm), m_engine(engine), m_context(context)
    {
    }

    // Whether the sub-project has other-cost lines at all.
    bool load()
    {
        QSqlQuery names = open(QStringLiteral("select blName,blValue from GCBL where GCID={g} and blType in (?,?,?,?) "
                                              "and blValue is not null order by ID"),
                               {VariableKind::SheetFees, VariableKind::PriceDifference, VariableKind::MainMaterials,
                                VariableKind::QuotaTotals});
        while (names.next())
            m_names.append({names.value(0).toString(), names.value(1).toDouble()});
        QSqlQuery lines = open(QStringLiteral("select ID,ZLID,FLID,XH,XM,YJ,Lev from QTF where GCID={g} order by PX,ID"));
        while (lines.next()) {
            m_lines.append({lines.value(0).toInt(), lines.value(1).toString(), lines.value(2).toString(),
                            lines.value(3).toString(), lines.value(4).toString().trimmed(), lines.value(5).toString(),
                            lines.value(6).toInt()});
        }
        return !m_lines.isEmpty();
    }

    void evaluate()
    {
        const auto deepest = std::max_element(m_lines.cbegin(), m_lines.cend(), [](const auto &a, const auto &b) {
            return a.level < b.level;
        });
        QList<std::pair<int, double>> positive;
        for (int level = deepest->level; level >= 1; --level) {
            for (const OtherCostLine &line : m_lines) {
                if (line.level != level)
                    continue;
                const double value = valueOf(line);
                m_values.insert(line.id, value);
                if (value > 0)
                    positive.append({line.id, value});
                if (!line.name.isEmpty())
                    m_names.append({line.name, value});
            }
        }
        for (qsizetype first = 0; first < positive.size(); first += BatchSize)
            writeBatch(positive.mid(first, BatchSize));
    }

private:
    QSqlQuery open(const QString &statement, const QVariantList &extra = {}) const
    {
        return m_engine.open(statement, 0, extra);
    }

    // A range sums the values of this run of the lines in it: the children of the line, or
    // for "合计" the level-1 lines. Values are summed, not names, so that two lines of the same
    // name, or a name the script cannot use, still count once each.
    double valueOf(const OtherCostLine &line) const
    {
        const std::optional<FormulaRange> range = parseFormulaRange(line.formula);
        if (!range)
            return TDM::wktRound(m_dm.MSEval(TDM::ConLegaExp(line.formula), scriptDefinitions(m_names)),
                                 m_context.amountDecimals);
        const bool total = line.name == u"合计";
        double sum = 0.0;
        for (const OtherCostLine &other : m_lines) {
            const bool member = total ? other.level == 1 : other.parent == line.code && other.id != line.id;
            if (member && range->contains(other.number, false))
                sum += m_values.value(other.id);
        }
        return TDM::wktRound(sum, m_context.amountDecimals);
    }

    void writeBatch(const QList<std::pair<int, double>> &batch) const
    {
        QString cases;
        QVariantList values;
        for (const auto &[id, value] : batch) {
            cases += QStringLiteral(" WHEN ? THEN ?");
            values << id << value;
        }
        for (const auto &entry : batch)
            values << entry.first;
        open(QStringLiteral("update QTF set FY=CASE ID") + cases + QStringLiteral(" END where GCID={g} and ID in (")
                 + placeholderList(batch.size()) + QStringLiteral(")"),
             values);
    }

    TDM &m_dm;
    const CalculationEngine &m_engine;
    const CalculationContext &m_context;
    QList<NamedValue> m_names;
    QList<OtherCostLine> m_lines;
    QHash<int, double> m_values;
};

} // namespace

bool CalculationEngine::calcOtherFees(QString *error)
{
    return runInTransaction(
        [&] {
            const WaitScope wait(m_dm, QStringLiteral("正在计算其他费，请稍候..."));
            run(QStringLiteral("update QTF set Lev=(case when ZLID=FLID then 1 else CInt(length(FLID)/2.0)+1 end),"
                               "FY=0 where GCID={g}"));
            OtherCostTable table(m_dm, *this, m_context);
            if (!table.load())
                return;
            table.evaluate();
            run(QStringLiteral("delete from GCBL where GCID={g} and blType=?"), 0, {VariableKind::OtherCosts});
            buildOtherCosts();
        },
        error);
}
