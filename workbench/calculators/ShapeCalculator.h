#pragma once

#include "workbench/quantity/QuantityFormula.h"

#include <QByteArray>
#include <QSqlDatabase>

#include <optional>

// A quota code split at its first "-": the prefix and the number (0 when not a number).
struct QuotaCodeParts {
    QString prefix;
    int number = 0;
};
std::optional<QuotaCodeParts> splitQuotaCode(const QString &code);

// " " + formula + " " with each of + - * / ) ( ^ padded by a blank on either side, so that
// names can be replaced as whole blank-separated tokens.
QString padOperators(const QString &formula);
// Replaces every " name " of a padded formula by the value's text; a negative value goes in
// parentheses so that "a^2" or "h-a" keep their meaning.
QString replaceNameByValue(const QString &padded, const QString &name, double value);

// The product of a calculator: a term of a quantity formula.
struct CalculatedTerm {
    QString name;
    QString formula;
    double result = 0;
};

// One shape of the catalogue `glTXSL`.
struct ShapeEntry {
    int id = 0;
    QString category;
    QString name;
    QString formula;
    QByteArray picture;
    QStringList parameterNames;
    QStringList parameterDescriptions;
};

struct ShapeParameter {
    QString name;
    double value = 0;
    QString description;
};

// The shapes in list order: categories in the order of their first shape, shapes by ID.
// Shapes are told apart by ID, so equal names in two categories do not clash.
class ShapeCatalogue
{
public:
    bool load(const QSqlDatabase &database, QString *error);
    const QList<ShapeEntry> &shapes() const { return m_shapes; }

private:
    QList<ShapeEntry> m_shapes;
};

// The shape a quota code asks for, or an empty name.
QString preselectedShapeName(const QString &quotaCode);
// The number between the first "（" and the next "）" of a description, else 0.
double defaultParameterValue(const QString &description);
// One row per parameter name, with its default value and its description.
QList<ShapeParameter> shapeParameters(const ShapeEntry &shape);
// Fills the parameter values into the shape's formula and multiplies by the shape count.
CalculatedTerm calculateShapeTerm(const QString &shapeName, const QString &formula,
                                  const QList<ShapeParameter> &parameters, int shapeCount,
                                  const ArithmeticEvaluator &evaluate);
