#pragma once

#include "core/data/SqlStatement.h"

#include <QSqlDatabase>
#include <QString>

class SheetStatements;

// What a change of a quota row's component lines did: ok when it was written; message says
// what was refused or failed; lineId is the line to show next; sheetChanged when the quota
// row's costs were recomputed (lines of main materials and equipment feed no cost).
struct ComponentOutcome {
    bool ok = false;
    QString message;
    int lineId = 0;
    bool sheetChanged = false;
};

// The labour, material and machine lines (ZMCJ) of one quota row: consumptions, restoring the
// book's value, adding, replacing and deleting items of the labour/material/machine library
// (deRCJ, reachable by name). After each change the quota row's cost of the line's category,
// its unit price and its amount are recomputed, all in one transaction.
class QuotaComponents
{
public:
    QuotaComponents(QSqlDatabase database, int GCID);

    void setAmountDecimals(int decimals) { m_amountDecimals = decimals; }

    // "人工", "配比", "材料", "主材", "机械", "设备" for the categories 1 to 6, else empty.
    static QString categoryName(int CJLB);
    // The cost column a category feeds with the categories summed into it, as the list of an
    // "in" condition: RG for 1, CL for 2 and 3, JX for 5; both empty for categories feeding no cost.
    struct CostColumn {
        QString column;
        QString categories;
    };
    static CostColumn costColumnOf(int CJLB);
    // The lines of a quota row in category and order.
    static BoundStatement listStatement(int quotaId);

    ComponentOutcome setConsumption(int lineId, double consumption);
    // Back to the book's consumption of a standard line.
    ComponentOutcome restoreConsumption(int lineId);
    // Adds the library item of this code (for the version keyword) with consumption 0, after
    // the row's last line; refused when the row already has the code.
    ComponentOutcome addItem(int quotaId, const QString &code, const QString &keyword);
    // Puts the library item of this code in place of the line's item; the consumption stays.
    ComponentOutcome replaceItem(int lineId, const QString &code, const QString &keyword);
    // Deletes the line (its cost leaves the quota row first) and closes the gap in the order.
    ComponentOutcome removeLine(int lineId);

private:
    struct Line;
    Line readLine(SheetStatements &sql, int lineId) const;
    // Recomputes the quota row's cost column of this category, then its price and amount;
    // false for categories that feed no cost.
    bool recompute(SheetStatements &sql, int quotaId, int category) const;
    void refuseDuplicate(SheetStatements &sql, int quotaId, const QString &code, const QString &verb) const;

    QSqlDatabase m_database;
    int m_GCID;
    int m_amountDecimals = 2;
};
