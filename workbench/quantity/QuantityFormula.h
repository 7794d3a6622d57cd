#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Evaluates calculator arithmetic; 0 for anything the parser rejects.
using ArithmeticEvaluator = std::function<double(const QString &expression)>;

// One term of a quantity formula: what it measures, its arithmetic and its value.
struct FormulaTerm {
    QString description;
    QString formula;
    double value = 0;
};

// A quantity formula as the quantity sheet stores it.
struct ComposedFormula {
    QString formula;       // "[t1]+[t2]", or a single term without brackets
    QString descriptions;  // the term descriptions joined by ","
    double result = 0;     // the sum of the values, rounded to 3 decimals
};

// Splits a stored list at the separator; a separator at the very end adds an empty item.
// Items are trimmed but keep their inner blanks, so a term such as "2 * 3" survives a reload.
QStringList splitStoredList(const QString &text, QChar separator);

// Splits a stored formula and its descriptions into terms, each evaluated.
QList<FormulaTerm> loadQuantityFormula(const QString &formula, const QString &descriptions,
                                       const ArithmeticEvaluator &evaluate);

// Joins terms back into the stored formula, descriptions and quantity. A "," inside a
// description becomes "，" so that the descriptions stay with their terms when reloaded.
ComposedFormula composeQuantityFormula(const QList<FormulaTerm> &terms);
