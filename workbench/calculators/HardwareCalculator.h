#pragma once

#include "core/data/SqlStatement.h"
#include "workbench/calculators/ShapeCalculator.h"

// One item of the hardware catalogue `glWJJS`, with what its first row carries.
struct HardwareItem {
    QString category;
    QString name;
    QString formula;        // a two-character label such as "G=", then the expression
    bool enterQuantities = false;
    QStringList columnTitles;
    QByteArray picture;
};

struct HardwareParameter {
    QString name;
    QString symbol;
    QString description;
    double quantity = 0;
    // The row that receives the computed theoretical weight.
    bool isWeight() const;
};

// The items in list order: categories in the order of their first row, items in the order of
// their last row.
class HardwareCatalogue
{
public:
    bool load(const QSqlDatabase &database, QString *error);
    const QList<HardwareItem> &items() const { return m_items; }

    static bool loadParameters(const QSqlDatabase &database, const HardwareItem &item,
                               QList<HardwareParameter> *parameters, QString *error);
    // The item's model table: ID, then L1 to Ln for its n column titles (L1 alone without
    // titles), in ID order.
    static BoundStatement modelRowsStatement(const HardwareItem &item);

private:
    QList<HardwareItem> m_items;
};

// The item a quota code asks for, or an empty name.
QString preselectedHardwareName(const QString &quotaCode);
// The model column a double click takes, "L1" to "L12", or empty when the item has no model
// rows or the titles leave no such column.
QString hardwarePickColumn(const HardwareItem &item, qsizetype modelRowCount);
// The theoretical weight: the item's expression with the quantities of every parameter but
// the weight filled in for their symbols.
double theoreticalWeight(const QString &itemFormula, const QList<HardwareParameter> &parameters,
                         const ArithmeticEvaluator &evaluate);
