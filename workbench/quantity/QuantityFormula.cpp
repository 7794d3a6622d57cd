#include "workbench/quantity/QuantityFormula.h"

#include "core/formula/Rounding.h"

using namespace Qt::StringLiterals;

QStringList splitStoredList(const QString &text, QChar separator)
{
    QStringList items;
    if (text.trimmed().isEmpty())
        return items;
    for (const QString &item : text.split(separator))
        items.append(item.trimmed());
    return items;
}

QList<FormulaTerm> loadQuantityFormula(const QString &formula, const QString &descriptions,
                                       const ArithmeticEvaluator &evaluate)
{
    QString joined = formula;
    joined.replace(u"]+["_s, u"|"_s);
    joined.remove(QLatin1Char(']'));
    joined.remove(QLatin1Char('['));
    const QStringList terms = splitStoredList(joined, QLatin1Char('|'));
    const QStringList texts = descriptions.split(QLatin1Char(','));

    QList<FormulaTerm> result;
    for (qsizetype i = 0; i < terms.size(); ++i) {
        FormulaTerm term;
        term.description = i < texts.size() ? texts.at(i) : QString();
        term.formula = terms.at(i);
        term.value = evaluate(term.formula);
        result.append(term);
    }
    return result;
}

ComposedFormula composeQuantityFormula(const QList<FormulaTerm> &terms)
{
    ComposedFormula composed;
    if (terms.isEmpty())
        return composed;
    QStringList descriptions;
    QStringList formulas;
    double sum = 0;
    for (const FormulaTerm &term : terms) {
        QString description = term.description;
        descriptions.append(description.replace(QLatin1Char(','), QChar(0xFF0C)));
        formulas.append(u"["_s + term.formula + u"]"_s);
        sum += term.value;
    }
    composed.descriptions = descriptions.join(QLatin1Char(','));
    composed.formula = terms.size() == 1 ? terms.first().formula : formulas.join(QLatin1Char('+'));
    composed.result = wktRound(sum, 3);
    return composed;
}
