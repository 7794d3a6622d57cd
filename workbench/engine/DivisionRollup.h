#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class CalculationEngine;

// Amounts carried up the division tree of one sheet of a computed table (pYSB, pZCSB, pHZQF),
// whose division rows are its rows of kinds 0..9 with the level as kind. A row belongs to the
// division whose ZLID is its FLID.
class DivisionRollup
{
public:
    // Which division rows a write reaches.
    enum class Divisions { All, Leaves };

    // columns: the amounts carried; keys: further columns (such as ZC, LY) that split the
    // amounts of one division and must match between a division row and the rows summed.
    DivisionRollup(const CalculationEngine &engine, int zlb, QString table, QStringList columns,
                   QStringList keys = {});

    // Each division row whose ZLID is the FLID of a row of source takes that row's columns.
    // source selects FLID, the columns and the keys under their names, at most one row per
    // FLID and keys; values are bound to its "?" and placeholders as the engine binds them.
    void write(const QString &source, const QVariantList &values = {}, Divisions which = Divisions::All) const;
    // From the deepest level to level 1, each division takes the sums of the divisions one
    // level below it, so that the root ends with the sums of the whole sheet.
    void rollUp() const;
    // Later writes and roll-ups reach only the division rows of these codes (ZLID).
    void restrictTo(const QVariantList &codes) { m_only = codes; }

private:
    int deepestLevel() const;

    const CalculationEngine &m_engine;
    int m_zlb;
    QString m_table;
    QStringList m_columns;
    QStringList m_keys;
    std::optional<QVariantList> m_only;
};
