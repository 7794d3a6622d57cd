/*
 * Reads a hardware catalogue from table glWJJS, where each category and name pair (LX, MC) spans
 * several rows: the lowest-ID row carries the item's formula, quantity flag, column titles and
 * picture, rows with NM set are its parameters, and rows with L1 set are its model rows.
 * HardwareCatalogue::load builds the item list; loadParameters and modelRowsStatement then fetch
 * one item's parameters and model rows by its category and name. Free functions choose an item for
 * a quota code, choose the model column to read, and compute the theoretical weight from the
 * parameters' quantities.
 */
#include "workbench/calculators/HardwareCalculator.h"

#include "core/data/SqlStatement.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// Caps the titles kept per item, and with them the L columns that modelRowsStatement selects.
constexpr qsizetype ModelColumns = 12;

}  // namespace

bool HardwareParameter::isWeight() const
{
    // This parameter is the formula's result, so theoreticalWeight never substitutes it.
    return description == u"理论重量"_s;
}

bool HardwareCatalogue::load(const QSqlDatabase &database, QString *error)
{
    // Cleared first, so a failed query leaves an empty catalogue.
    m_items.clear();
    QSqlQuery query(database);
    // Item data comes from each pair's lowest-ID row; categories are ordered by where they first
    // appear and items within a category by their last row, e.g. a category starting at ID 1 lists
    // before one starting at ID 5.
    if (!runStatement(query,
                      u"select t.LX, t.MC, b.GS, b.SL, b.LM, b.TP from "
                      "(select LX, MC, min(ID) as FirstID, max(ID) as LastID from glWJJS group by LX, MC) t "
                      "join glWJJS b on b.ID = t.FirstID "
                      "order by (select min(c.ID) from glWJJS c where c.LX = t.LX), t.LastID"_s,
                      {}, error))
        return false;
    while (query.next()) {
        HardwareItem item;
        item.category = query.value(0).toString();
        item.name = query.value(1).toString();
        item.formula = query.value(2).toString();
        item.enterQuantities = query.value(3).toInt() != 0;
        item.columnTitles = splitStoredList(query.value(4).toString(), QLatin1Char(',')).mid(0, ModelColumns);
        item.picture = query.value(5).toByteArray();
        m_items.append(item);
    }
    return true;
}

bool HardwareCatalogue::loadParameters(const QSqlDatabase &database, const HardwareItem &item,
                                       QList<HardwareParameter> *parameters, QString *error)
{
    parameters->clear();
    QSqlQuery query(database);
    if (!runStatement(query,
                      u"select NM, BL, SM from glWJJS where coalesce(NM, '') <> '' and LX = ? and MC = ? "
                      "order by ID"_s,
                      {item.category, item.name}, error))
        return false;
    while (query.next())
        parameters->append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(), 0});
    return true;
}

BoundStatement HardwareCatalogue::modelRowsStatement(const HardwareItem &item)
{
    // At least L1 is always selected, the column the row filter tests; three titles give "select
    // ID, L1, L2, L3 ...".
    const qsizetype count = std::max<qsizetype>(item.columnTitles.size(), 1);
    QStringList columns;
    for (qsizetype i = 1; i <= count; ++i)
        columns.append(u"L"_s + QString::number(i));
    // The column names are built here from numbers, never from input.
    return {u"select ID, "_s + columns.join(u", "_s) +
                u" from glWJJS where coalesce(L1, '') <> '' and LX = ? and MC = ? order by ID"_s,
            {item.category, item.name}};
}

QString preselectedHardwareName(const QString &quotaCode)
{
    const std::optional<QuotaCodeParts> code = splitQuotaCode(quotaCode);
    if (!code)
        return {};
    const int n = code->number;
    // Prefix and number come from splitQuotaCode, while the JD7-18 and JD7-19 test compares the
    // whole code.
    if (code->prefix == u"JX5"_s && ((n >= 1 && n <= 5) || n == 28 || n == 29))
        return u"铝包钢绞线"_s;
    if (code->prefix == u"JD7"_s && n >= 6 && n <= 9)
        return u"钢芯铝绞线"_s;
    if (quotaCode == u"JD7-18"_s || quotaCode == u"JD7-19"_s)
        return u"圆钢"_s;
    return {};
}

QString hardwarePickColumn(const HardwareItem &item, qsizetype modelRowCount)
{
    if (modelRowCount == 0)
        return {};
    // With n titles the columns are L1 to Ln: the default is L(n-1), steel or 铝包钢绞线 takes Ln, and
    // 铝合金绞线 takes L(n-4); n = 5 gives L4, L5 and L1, while n = 4 for 铝合金绞线 gives column 0 and so
    // an empty name.
    const qsizetype n = item.columnTitles.size();
    qsizetype column = n - 1;
    if (item.category == u"钢材"_s || item.name == u"铝包钢绞线"_s)
        column = n;
    else if (item.name == u"铝合金绞线"_s)
        column = n - 4;
    return column >= 1 ? u"L"_s + QString::number(column) : QString();
}

double theoreticalWeight(const QString &itemFormula, const QList<HardwareParameter> &parameters,
                         const ArithmeticEvaluator &evaluate)
{
    // Skips the formula's first two characters and turns square brackets into parentheses before
    // each non-weight symbol is replaced by its quantity.
    QString expression = itemFormula.mid(2);
    expression.replace(QLatin1Char('['), QLatin1Char('(')).replace(QLatin1Char(']'), QLatin1Char(')'));
    QString filled = padOperators(expression);
    for (const HardwareParameter &parameter : parameters) {
        if (!parameter.isWeight())
            filled = replaceNameByValue(filled, parameter.symbol, parameter.quantity);
    }
    return evaluate(filled);
}
