#pragma once

#include "core/data/SqlStatement.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// The material or the machine price list of one sheet kind: the rows of pCLJX that the
// materials step summarised, with the subtotal row of the list.
class PriceList
{
public:
    enum Kind { Materials = 3, Machines = 5 };

    struct Decimals {
        int price = 2;
        int amount = 0;
    };

    PriceList(QSqlDatabase database, int gcid, int zlb, Kind kind, Decimals decimals);

    Kind kind() const { return m_kind; }
    int subtotalKind() const { return m_kind * 10 + 9; }
    const Decimals &decimals() const { return m_decimals; }
    // The list's rows and its subtotal row, in the order the step wrote them.
    BoundStatement rowsStatement() const;

    // A new market price for a row: the amount at market price, the unit and amount differences,
    // then the subtotal. False with the reason; nothing changes then.
    bool setMarketPrice(int id, double price, QString *error);
    // Sets the market price back to the budget price, recomputing as a new price does; changed
    // tells whether there was anything to restore (not on a subtotal row or a row at its budget
    // price). False with the reason when it failed.
    bool restoreBudgetPrice(int id, bool *changed, QString *error);
    // A new remark; nothing is recomputed.
    bool setRemark(int id, const QVariant &remark, QString *error);
    // Writes the sums of the rows' market amounts and differences into the subtotal row; a list
    // without rows sums to 0.
    bool updateSubtotal(QString *error);

private:
    QSqlDatabase m_database;
    int m_gcid;
    int m_zlb;
    Kind m_kind;
    Decimals m_decimals;
};
