#pragma once

#include "core/data/SqlStatement.h"

#include <QSqlDatabase>
#include <QString>

// The adjustment lines (ZSTZ) of the main materials or the equipment of one sheet kind: named
// formulas that the main-material step applies to every division's subtotal when ticked.
class MaterialAdjustments
{
public:
    MaterialAdjustments(QSqlDatabase database, int gcid, int zlb, int itemKind);

    BoundStatement rowsStatement() const;
    // Stores a formula as typed, with "×" for every "*".
    bool setFormula(int id, const QString &formula, QString *error);
    // Puts the standard formula back on a line of the standard set.
    bool restoreStandard(int id, QString *error);
    // Gives every line the negation of the first line's tick.
    bool toggleAll(QString *error);

    static QString storedFormula(const QString &typed);

private:
    QSqlDatabase m_database;
    int m_gcid;
    int m_zlb;
    int m_kind;
};
