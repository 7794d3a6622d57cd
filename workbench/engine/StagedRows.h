#pragma once

#include <QString>
#include <QVariantList>

class CalculationEngine;

// The rows a step computes anew for one part of a table, built first in a temporary table of
// the same columns and defaults, then written over the part: row by row in the order of the
// keys, each only where its values differ, when the part holds as many rows; otherwise the
// part is deleted and the rows inserted in their order. Either way the part ends with the
// values, and in the order, that deleting it and inserting the rows would leave, while a
// recalculation that changes little writes little.
class StagedRows
{
public:
    // part: the condition selecting the part, with the engine's placeholders bound from values.
    StagedRows(const CalculationEngine &engine, const QString &table, QString part, QVariantList values = {});

    // The temporary table to insert the new rows into, in their order; empty at first.
    const QString &name() const { return m_name; }
    // Writes the rows over the part; with inPlace false, or a part of another count of rows,
    // deletes and inserts. True when it deleted and inserted.
    bool write(bool inPlace = true) const;
    // Writes the rows over the part in place when it holds as many rows; false, having written
    // nothing, otherwise.
    bool writeInPlace() const;

private:
    void declare() const;
    QString valueColumns(const QString &schema, const QString &table) const;

    const CalculationEngine &m_engine;
    QString m_table;
    QString m_name;
    QString m_part;
    QVariantList m_values;
    QString m_columns; // every column but the key
};
