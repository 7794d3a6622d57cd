/*
 * Keeps one price list of pCLJX for a sub-project and sheet kind: the rows whose CJLB is the list
 * kind, plus one subtotal row whose CJLB is the kind times ten plus nine. Reads go through the
 * bound statement from rowsStatement. A new market price goes through setMarketPrice, which
 * recomputes the row and then the subtotal in one transaction, and restoreBudgetPrice reuses that
 * path. A remark is written on its own, with nothing recomputed.
 */
#include "costing/materials/PriceList.h"

#include "core/data/FirstValue.h"
#include "core/data/SqlTransaction.h"
#include "core/formula/Rounding.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

PriceList::PriceList(QSqlDatabase database, int gcid, int zlb, Kind kind, Decimals decimals)
    : m_database(std::move(database))
    , m_gcid(gcid)
    , m_zlb(zlb)
    , m_kind(kind)
    , m_decimals(decimals)
{
}

BoundStatement PriceList::rowsStatement() const
{
    // Both kinds are bound, so for Materials (3) the rows of CJLB 3 and the subtotal row of CJLB
    // 39 come back together, ordered by ID.
    return {u"select * from pCLJX where GCID=? and ZLB=? and CJLB in (?,?) order by ID"_s,
            {m_gcid, m_zlb, static_cast<int>(m_kind), subtotalKind()}};
}

bool PriceList::setMarketPrice(int id, double price, QString *error)
{
    // The read, the row update and the subtotal update share one transaction, and each failure is
    // raised as a DatabaseError inside it. The header's rule that nothing changes on failure rests
    // on this.
    return runInTransaction(m_database, [&] {
        QSqlQuery query(m_database);
        // CJLB is matched to the list kind, so the ID of a subtotal row (39 or 59) finds no row
        // and is refused.
        runStatementOrThrow(query, u"select SL,JG,HJG from pCLJX where ID=? and GCID=? and ZLB=? and CJLB=?"_s,
                            {id, m_gcid, m_zlb, static_cast<int>(m_kind)});
        if (!query.next())
            throw DatabaseError("这一行不在列表中。");
        const double quantity = query.value(0).toDouble();
        const double budgetPrice = query.value(1).toDouble();
        const double budgetAmount = query.value(2).toDouble();
        // Example: a quantity of 12.5 at 3.456 with amount decimals 0 gives 43.2, which is stored
        // as 43.
        const double marketAmount = wktRound(quantity * price, m_decimals.amount);
        const double unitDifference = wktRound(price - budgetPrice, m_decimals.price);
        // The difference uses the rounded market amount against the stored budget amount HJG, so
        // it agrees with the two amounts as stored.
        const double amountDifference = wktRound(marketAmount - budgetAmount, m_decimals.amount);
        runStatementOrThrow(query, u"update pCLJX set SCJG=?,HSCJG=?,JDJ=?,JHJ=? where ID=?"_s,
                            {price, marketAmount, unitDifference, amountDifference, id});
        QString subtotalError;
        if (!updateSubtotal(&subtotalError))
            throw DatabaseError(subtotalError.toStdString());
        return true;
    }, error);
}

bool PriceList::restoreBudgetPrice(int id, bool *changed, QString *error)
{
    *changed = false;
    // In SQLite, SCJG is not JG also matches when one side is null. A row comes back only when the
    // market price differs from the budget price.
    const std::optional<QVariant> budgetPrice =
        firstValue(m_database, u"select JG from pCLJX where ID=? and GCID=? and ZLB=? and CJLB=? and SCJG is not JG"_s,
                   {id, m_gcid, m_zlb, static_cast<int>(m_kind)}, error);
    // An empty optional means the query failed. A row that matched nothing gives an invalid value,
    // which is success with changed left false.
    if (!budgetPrice)
        return false;
    if (!budgetPrice->isValid())
        return true;
    *changed = setMarketPrice(id, budgetPrice->toDouble(), error);
    return *changed;
}

bool PriceList::setRemark(int id, const QVariant &remark, QString *error)
{
    QSqlQuery query(m_database);
    // CJLB is not filtered here, so any row of this sheet kind with that ID takes the remark, the
    // subtotal row included.
    return runStatement(query, u"update pCLJX set BeiZhu=? where ID=? and GCID=? and ZLB=?"_s,
                        {remark, id, m_gcid, m_zlb}, error);
}

bool PriceList::updateSubtotal(QString *error)
{
    QSqlQuery query(m_database);
    const QVariantList list = {m_gcid, m_zlb, static_cast<int>(m_kind)};
    // The same three filters are bound twice, once for each subquery, then the subtotal kind picks
    // the target row. SQLite's total() returns 0.0 when no rows match.
    return runStatement(query,
                        u"update pCLJX set HSCJG=(select total(HSCJG) from pCLJX where GCID=? and ZLB=? and CJLB=?),"
                        "JHJ=(select total(JHJ) from pCLJX where GCID=? and ZLB=? and CJLB=?) "
                        "where GCID=? and ZLB=? and CJLB=?"_s,
                        list + list + QVariantList{m_gcid, m_zlb, subtotalKind()}, error);
}
