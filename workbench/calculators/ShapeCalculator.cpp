/*
 * Splits quota codes, fills shape formulas with parameter values and reads the shape catalogue
 * `glTXSL` in grouped order. A formula is padded so each operator stands between blanks. Each
 * parameter name is then swapped for its value as a whole token, and the blanks are dropped. The
 * result is multiplied by the shape count and handed to the caller's evaluator, so the term keeps
 * the numbers it was computed from.
 */
#include "workbench/calculators/ShapeCalculator.h"

#include "core/data/SqlStatement.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

std::optional<QuotaCodeParts> splitQuotaCode(const QString &code)
{
    const qsizetype dash = code.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return std::nullopt;
    bool isNumber = false;
    // Everything after the first dash is read as the number, so "JX2-71" gives 71, while "JX2-7-1"
    // and "JX2-7a" give 0.
    const int number = code.mid(dash + 1).toInt(&isNumber);
    return QuotaCodeParts{code.left(dash), isNumber ? number : 0};
}

QString padOperators(const QString &formula)
{
    // The outer blanks let a name at either end match as " name ". Example: "h-a" becomes " h - a
    // ".
    QString padded = u" "_s + formula + u" "_s;
    for (const QChar op : u"+-*/)(^"_s)
        padded.replace(op, u" "_s + op + u" "_s);
    return padded;
}

QString replaceNameByValue(const QString &padded, const QString &name, double value)
{
    // Fifteen significant digits keep typed values intact. The match consumes the blanks around
    // the name while each operator keeps its own, so " h - a " with a = -2 becomes " h -(-2)".
    const QString text = QString::number(value, 'g', 15);
    QString result = padded;
    return result.replace(u" "_s + name + u" "_s, value < 0 ? u"("_s + text + u")"_s : text);
}

bool ShapeCatalogue::load(const QSqlDatabase &database, QString *error)
{
    // Cleared first, so a failed query leaves no shapes.
    m_shapes.clear();
    QSqlQuery query(database);
    // The subquery sorts each row by the lowest ID of its category, so a category's shapes stay
    // together in ID order and categories follow their first shape.
    if (!runStatement(query,
                      u"select ID, LX, MC, GS, TP, BL, BM from glTXSL "
                      "order by (select min(c.ID) from glTXSL c where c.LX = glTXSL.LX), ID"_s,
                      {}, error))
        return false;
    while (query.next()) {
        ShapeEntry shape;
        shape.id = query.value(0).toInt();
        shape.category = query.value(1).toString();
        shape.name = query.value(2).toString();
        shape.formula = query.value(3).toString();
        shape.picture = query.value(4).toByteArray();
        shape.parameterNames = splitStoredList(query.value(5).toString(), QLatin1Char(','));
        // Descriptions are split at every comma. Their count may differ from the names', and
        // shapeParameters deals with that.
        shape.parameterDescriptions = query.value(6).toString().split(QLatin1Char(','));
        m_shapes.append(shape);
    }
    return true;
}

QString preselectedShapeName(const QString &quotaCode)
{
    const std::optional<QuotaCodeParts> code = splitQuotaCode(quotaCode);
    if (!code)
        return {};
    // A code without a numeric tail has number 0 and so falls to its prefix's last choice.
    const int n = code->number;
    if (code->prefix == u"JX2"_s) {
        if (n >= 70 && n <= 75)
            return u"基槽开挖(双面放边坡)"_s;
        if (n >= 93 && n <= 100)
            return u"人工挖孔桩(挖土)"_s;
        return u"基坑土方(放坡开挖)"_s;
    }
    if (code->prefix == u"JX3"_s)
        return n >= 130 && n <= 132 ? u"人工挖孔桩（体积）"_s : u"杯型基础（体积）"_s;
    return {};
}

double defaultParameterValue(const QString &description)
{
    // The brackets are full-width, and the search for the close starts after the open. Example:
    // "width（0.8）" gives 0.8, and "width（see）" gives 0.
    const qsizetype open = description.indexOf(u"（"_s);
    if (open < 0)
        return 0;
    const qsizetype close = description.indexOf(u"）"_s, open + 1);
    if (close < 0)
        return 0;
    bool isNumber = false;
    const double value = description.mid(open + 1, close - open - 1).trimmed().toDouble(&isNumber);
    return isNumber ? value : 0;
}

QList<ShapeParameter> shapeParameters(const ShapeEntry &shape)
{
    QList<ShapeParameter> parameters;
    for (qsizetype i = 0; i < shape.parameterNames.size(); ++i) {
        // A name without a matching description gets an empty one and so a default of 0; extra
        // descriptions are ignored.
        const QString description = i < shape.parameterDescriptions.size() ? shape.parameterDescriptions.at(i)
                                                                            : QString();
        parameters.append({shape.parameterNames.at(i), defaultParameterValue(description), description});
    }
    return parameters;
}

CalculatedTerm calculateShapeTerm(const QString &shapeName, const QString &formula,
                                  const QList<ShapeParameter> &parameters, int shapeCount,
                                  const ArithmeticEvaluator &evaluate)
{
    const QString trimmed = formula.trimmed();
    // A blank formula yields an empty term with result 0, and the evaluator is not called.
    if (trimmed.isEmpty())
        return {};
    QString filled = padOperators(trimmed);
    for (const ShapeParameter &parameter : parameters)
        filled = replaceNameByValue(filled, parameter.name, parameter.value);
    filled.remove(QLatin1Char(' '));
    CalculatedTerm term;
    term.name = shapeName;
    // Example: "a*b" with a=2, b=3 and a count of 4 becomes "(2*3)*4". The parentheses keep a
    // formula such as "a+b" whole before the multiplication.
    term.formula = u"("_s + filled + u")*"_s + QString::number(shapeCount);
    term.result = evaluate(term.formula);
    return term;
}
