/*
 * Evaluates a formula table's lines against an ordered list of named values, recording each line's
 * value by id for later range sums. Each line goes through evaluateLine (a range sum or a script),
 * then the caller's visitor, then defineNames, which appends its name and perhaps its number.
 * evaluateInOrder and evaluateByLevel drive that sequence, and reset clears names and values
 * between uses. Converted scripts are cached per formula text. writeInBatches stores computed
 * columns by ID, fourteen rows per statement.
 */
#include "workbench/engine/FormulaTable.h"

#include "core/data/ColumnUpdates.h"
#include "core/data/SqlStatement.h"
#include "core/data/uDM.h"
#include "workbench/engine/CalculationEngine.h"
#include "workbench/engine/FormulaRange.h"

#include <algorithm>
#include <utility>

namespace {

// Rows per update statement; each row binds one ID plus one value per column.
constexpr qsizetype BatchSize = 14;

} // namespace

FormulaTable::FormulaTable(TDM &dm, int amountDecimals, FormulaTableRules rules, QList<FormulaLine> lines)
    : m_dm(dm)
    , m_amountDecimals(amountDecimals)
    , m_rules(std::move(rules))
    , m_lines(std::move(lines))
{
}

void FormulaTable::reset()
{
    m_names.clear();
    m_values.clear();
}

void FormulaTable::addName(const QString &name, double value)
{
    m_names.append({name, value});
}

// Only the names the formula's text contains are handed to the script, in their order, so that
// a later definition of a name still wins: a formula reads a name by writing it. A formula with
// escapes may spell a name otherwise and gets them all. The script of each formula is written
// once, and the evaluator compiles it once per calculation.
double FormulaTable::evaluate(const QString &formula, int decimals, const FormulaLine &line) const
{
    // The cache is mutable so that the const evaluate can fill it. A formula shared by many lines
    // or divisions is converted only once.
    auto script = m_scripts.constFind(formula);
    if (script == m_scripts.cend())
        script = m_scripts.insert(formula, TDM::ConLegaExp(formula));
    const bool escapes = script->contains(u'\\');
    QList<NamedValue> used;
    for (const NamedValue &named : m_names) {
        // This is a substring test, so a name that appears inside a longer name is passed as well.
        if (escapes || script->contains(named.name))
            used.append(named);
    }
    const FormulaResult result = m_dm.scriptEvaluator().evaluateWithValues(*script, used);
    // A refused result is not reported; either way the returned value is the result's value
    // rounded to decimals.
    if (!result.ok() && !result.refused)
        m_dm.ShowMessage(QStringLiteral("%1“%2”的公式不能计算（%3），按0计。").arg(m_rules.tableName, line.name, result.error));
    return TDM::wktRound(result.value, decimals);
}

double FormulaTable::evaluateLine(const FormulaLine &line)
{
    // Any formula holding ～ followed by 之和 is summed, never scripted. The value is stored by id
    // here, so a range sum on a later line can include it.
    const double value = parseFormulaRange(line.formula) ? rangeSum(line) : evaluate(line.formula, m_amountDecimals, line);
    m_values.insert(line.id, value);
    return value;
}

void FormulaTable::defineNames(const FormulaLine &line, double value)
{
    // Only level-1 lines with a non-blank number, and only when the rules allow. A number that is
    // not a script identifier is reported once per line id, even across evaluations, because reset
    // does not clear m_reportedNumbers.
    if (m_rules.numbersAreNames && line.level == 1 && !line.number.trimmed().isEmpty()) {
        const QString number = line.number.trimmed();
        if (isScriptIdentifier(number)) {
            addName(number, value);
        } else if (!m_reportedNumbers.contains(line.id)) {
            m_reportedNumbers.insert(line.id);
            m_dm.ShowMessage(QStringLiteral("%1“%2”的序号“%3”不能用作公式中的名称，公式不能引用它。")
                                 .arg(m_rules.tableName, line.name, number));
        }
    }
    if (!line.name.isEmpty())
        addName(line.name, value);
}

void FormulaTable::recordValue(const FormulaLine &line, double value)
{
    m_values.insert(line.id, value);
    defineNames(line, value);
}

void FormulaTable::evaluateInOrder(const Visitor &visit)
{
    for (const FormulaLine &line : std::as_const(m_lines))
        visitLine(line, visit);
}

void FormulaTable::evaluateByLevel(const std::function<bool(const FormulaLine &)> &skip, const Visitor &visit)
{
    // Starting at 1 guarantees a level-1 pass. Lines whose level is below 1 are never visited.
    int deepest = 1;
    for (const FormulaLine &line : std::as_const(m_lines))
        deepest = std::max(deepest, line.level);
    // Each level rescans every line, so 3 levels and 40 lines make 120 checks.
    for (int level = deepest; level >= 1; --level) {
        for (const FormulaLine &line : std::as_const(m_lines)) {
            if (line.level == level && !skip(line))
                visitLine(line, visit);
        }
    }
}

void FormulaTable::visitLine(const FormulaLine &line, const Visitor &visit)
{
    // The line's own formula reads only earlier definitions of its name, because its names are
    // defined after it is evaluated.
    const double value = evaluateLine(line);
    visit(line, value);
    defineNames(line, value);
}

// The sum of rounded amounts is rounded again only to drop the binary noise of the addition.
double FormulaTable::rangeSum(const FormulaLine &line) const
{
    // Reached only from evaluateLine after parseFormulaRange succeeded, so the optional holds a
    // range.
    const std::optional<FormulaRange> range = parseFormulaRange(line.formula);
    double sum = 0.0;
    for (const FormulaLine &other : m_lines) {
        // The line never sums itself. m_values holds only lines evaluated or recorded so far, so
        // the evaluation order decides what is included. For example, under Children, a line with
        // children numbered 1, 2 and 3 and the range 1～2 adds the first two.
        if (other.id != line.id && m_values.contains(other.id) && inRangeLines(line, other)
            && range->contains(other.number, m_rules.integerNumbers))
            sum += m_values.value(other.id);
    }
    return TDM::wktRound(sum, m_amountDecimals);
}

bool FormulaTable::inRangeLines(const FormulaLine &sum, const FormulaLine &other) const
{
    switch (m_rules.rangeLines) {
    case FormulaTableRules::RangeLines::Children:
        return other.parent == sum.code;
    case FormulaTableRules::RangeLines::ChildrenOrLevelOneForTotal:
        // The line named 合计 sums the level-1 lines; every other line sums its children.
        return sum.name == u"合计" ? other.level == 1 : other.parent == sum.code;
    case FormulaTableRules::RangeLines::EvaluatedBefore:
        return true;
    }
    return false;
}

QList<FormulaLine> readFormulaLines(KeptQuery query)
{
    QList<FormulaLine> lines;
    while (query.next()) {
        lines.append({query.value(0).toInt(), query.value(1).toString(), query.value(2).toString(),
                      query.value(3).toString(), query.value(4).toString().trimmed(), query.value(5).toString(),
                      query.value(6).toInt()});
    }
    return lines;
}

void writeInBatches(const CalculationEngine &engine, const QString &table, const QStringList &columns,
                    const QList<LineColumns> &lines)
{
    // One placeholder for the ID and one per column: two columns give "(?,?,?)".
    const QString row = QStringLiteral("(?") + QStringLiteral(",?").repeated(columns.size()) + QStringLiteral(")");
    for (qsizetype first = 0; first < lines.size(); first += BatchSize) {
        // mid clamps the last batch, so 30 lines give batches of 14, 14 and 2.
        const QList<LineColumns> batch = lines.mid(first, BatchSize);
        QVariantList values;
        for (const LineColumns &line : batch) {
            values << line.id;
            for (qsizetype column = 0; column < columns.size(); ++column)
                values << line.values.value(column);
        }
        // The values list is named b with ID and the columns, so the update can match a.ID and
        // compare each column with a's.
        engine.open(QStringLiteral("with b(ID,") + columns.join(u',') + QStringLiteral(") as (values ")
                        + QStringList(batch.size(), row).join(u',') + QStringLiteral(") update ") + table
                        + QStringLiteral(" as a set ") + columnsFrom(columns, QStringLiteral("b"))
                        + QStringLiteral(" from b where a.GCID={g} and a.ID=b.ID and ")
                        + columnsDiffer(columns, QStringLiteral("a"), QStringLiteral("b")),
                    0, values);
    }
}
