/*
 * Parses range-sum formulas written as from～to之和 and tests whether a line number lies in that
 * range. The test compares as numbers when both ends are numeric and as strings otherwise.
 */
#include "workbench/engine/FormulaRange.h"

#include "core/data/uDM.h"

#include <cmath>

bool FormulaRange::contains(const QString &number, bool roundToInteger) const
{
    if (!numeric)
        return !number.isNull() && number >= from && number <= to;
    bool isNumber = false;
    double value = number.trimmed().toDouble(&isNumber);
    if (!isNumber)
        return false;
    // nearbyint uses the current rounding mode, by default to nearest with ties to even: 2.5
    // becomes 2 and 3.5 becomes 4.
    if (roundToInteger)
        value = std::nearbyint(value);
    return value >= from.toDouble() && value <= to.toDouble();
}

std::optional<FormulaRange> parseFormulaRange(const QString &formula)
{
    const qsizetype tilde = formula.indexOf(u'～');
    const qsizetype sum = formula.indexOf(QStringLiteral("之和"), tilde + 1);
    if (tilde < 0 || sum < 0)
        return std::nullopt;
    FormulaRange range;
    range.from = formula.left(tilde).trimmed();
    range.to = formula.mid(tilde + 1, sum - tilde - 1).trimmed();
    range.numeric = TDM::IsNum(range.from) && TDM::IsNum(range.to);
    return range;
}
