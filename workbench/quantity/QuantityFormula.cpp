#include "workbench/quantity/QuantityFormula.h"

#include "core/formula/Rounding.h"

#include <optional>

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

namespace {

// The terms of a formula written as "[t1]+[t2]+..." (or without any bracket); empty when the
// brackets are the user's own parentheses, as in 2*[3+4] or ([2]+[3])*2 after an adjustment.
std::optional<QStringList> termList(const QString &formula)
{
    const QString trimmed = formula.trimmed();
    const bool bracketed = trimmed.contains(QLatin1Char('[')) || trimmed.contains(QLatin1Char(']'));
    if (!bracketed)
        return splitStoredList(trimmed, QLatin1Char('|'));
    if (!trimmed.startsWith(QLatin1Char('[')) || !trimmed.endsWith(QLatin1Char(']')))
        return std::nullopt;
    const QStringList terms = trimmed.mid(1, trimmed.size() - 2).split(u"]+["_s);
    for (const QString &term : terms) {
        if (term.contains(QLatin1Char('[')) || term.contains(QLatin1Char(']')))
            return std::nullopt;
    }
    return splitStoredList(terms.join(QLatin1Char('|')), QLatin1Char('|'));
}

}  // namespace

QList<FormulaTerm> loadQuantityFormula(const QString &formula, const QString &descriptions,
                                       const ArithmeticEvaluator &evaluate)
{
    // Any other formula stays one term, its brackets read as the parentheses they stand for,
    // so that its value is what the sheet computed from it.
    QString whole = formula.trimmed();
    whole.replace(QLatin1Char('['), QLatin1Char('(')).replace(QLatin1Char(']'), QLatin1Char(')'));
    const QStringList terms = termList(formula).value_or(QStringList{whole});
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
