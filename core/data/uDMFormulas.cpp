/*
 * Forwards the data module's formula, rounding, number-word and pinyin services to the formula
 * library. MSEval is the one that uses the module's state, the script evaluator, and the one that
 * shows errors.
 */
#include "core/data/uDM.h"

#include "core/formula/NumberWords.h"
#include "core/formula/PinyinInitials.h"
#include "core/formula/Rounding.h"

QString TDM::ConLegaExp(const QString &formula)
{
    return asciiFormula(formula);
}

double TDM::MSEval(const QString &formula, const QString &namedValues)
{
    const FormulaResult result = m_scriptEvaluator.evaluate(formula, namedValues);
    // A refused formula stays silent; its value is returned either way.
    if (!result.ok() && !result.refused)
        ShowMessage(result.error);
    return result.value;
}

double TDM::JSGS(const QString &expression)
{
    return evaluateArithmetic(m_mathParser, expression).value;
}

double TDM::wktRound(double x, int decimals)
{
    return ::wktRound(x, decimals);
}

QString TDM::ToBigRMB(const QString &amount)
{
    // An amount that is not valid gives "".
    return capitalMoneyWords(amount).value_or(QString());
}

QString TDM::Num2CNum(double value)
{
    return chineseNumerals(value);
}

QString TDM::GetHzPy(const QString &text)
{
    return pinyinInitials(text);
}
