/*
 * Runs edits over a whole main-material or equipment list, or over a selection of its items, on
 * the ZCSB rows. Each statement carries the same GCID, ZLB and SJLB filter, so division rows and
 * the other list are not touched. Every command runs inside runInTransaction. The three deletions
 * also call MainMaterialList::refreshFlags inside that transaction and rethrow its failure as a
 * DatabaseError.
 */
#include "costing/materials/MainMaterialBulk.h"

#include "core/data/SheetStatements.h"
#include "costing/materials/MainMaterialList.h"

using namespace Qt::StringLiterals;

namespace {

const QString ListFilter = u"GCID=? and ZLB=? and SJLB=?"_s;
// Only these columns pass isSettable. The match is case-sensitive, so "dh" is refused.
const QStringList SettableFields = {u"DH"_s, u"MC"_s, u"GG"_s, u"DW"_s, u"SL"_s, u"SCJG"_s, u"DZ"_s,
                                    u"BZXS"_s, u"YSFL"_s, u"XHXS"_s, u"LY"_s, u"BeiZhu"_s};
// The loss XHXS is not restored: the library keeps no project-specific loss.
const QString RestoredColumns = u"DZ,BZXS,YSFL,LY,ZL,CLYT,Ini,ppbz"_s;
// Matching by description treats a null model and an empty model as equal. Name and unit must be
// equal as stored, so a null name or unit never matches.
const QString ByDescription = u"b.MC=ZCSB.MC and coalesce(b.GG,'')=coalesce(ZCSB.GG,'') and b.DW=ZCSB.DW"_s;
const QString ByCode = u"b.DH=ZCSB.DH"_s;

} // namespace

MainMaterialBulk::MainMaterialBulk(QSqlDatabase database, int gcid, int zlb, int itemKind)
    : m_database(std::move(database))
    , m_gcid(gcid)
    , m_zlb(zlb)
    , m_kind(itemKind)
{
}

bool MainMaterialBulk::isSettable(const QString &field)
{
    return SettableFields.contains(field);
}

bool MainMaterialBulk::run(Bulk bulk, QString *error)
{
    QString statement;
    switch (bulk) {
    case Bulk::DeleteAll: statement = u"delete from ZCSB where "_s + ListFilter; break;
    case Bulk::DeleteZeroQuantity: statement = u"delete from ZCSB where "_s + ListFilter + u" and SL=0"_s; break;
    case Bulk::DeleteZeroPrice: statement = u"delete from ZCSB where "_s + ListFilter + u" and SCJG=0"_s; break;
    case Bulk::ClearQuantities: statement = u"update ZCSB set SL=0 where "_s + ListFilter; break;
    case Bulk::ClearPrices: statement = u"update ZCSB set SCJG=0 where "_s + ListFilter; break;
    }
    // Only deletions can leave a division without items, so only they recompute the has-rows
    // flags. Clearing quantities or prices keeps every row.
    const bool deletes = bulk == Bulk::DeleteAll || bulk == Bulk::DeleteZeroQuantity || bulk == Bulk::DeleteZeroPrice;
    return runInTransaction(m_database, [&](SheetStatements &sql) {
        sql.exec(statement, {m_gcid, m_zlb, m_kind});
        // refreshFlags writes its reason into error before the throw, so the caller receives that
        // message.
        if (deletes && !MainMaterialList(m_database, m_gcid, m_zlb, m_kind).refreshFlags(error))
            throw DatabaseError(error->toStdString());
    }, error);
}

bool MainMaterialBulk::setForItems(const QString &field, const QVariant &value, const QList<int> &itemIds,
                                   QString *error)
{
    if (!isSettable(field)) {
        *error = u"这一列不能统一设置。"_s;
        return false;
    }
    const QString refused = MainMaterialList::checkValue(field, value);
    if (!refused.isEmpty()) {
        *error = refused;
        return false;
    }
    // An empty text is stored as null, while 0 reads as "0" and is stored. checkValue has already
    // refused packing or loss above 100.
    const QVariant stored = value.toString().isEmpty() ? QVariant() : value;
    return runInTransaction(m_database, [&](SheetStatements &sql) {
        // The list filter is appended to each update, so an ID outside the list matches nothing
        // and is skipped without an error. field is spliced into the SQL text, and by this point
        // it can only be one of the settable names.
        for (int id : itemIds)
            sql.exec(u"update ZCSB set %1=? where ID=? and "_s.arg(field) + ListFilter, {stored, id, m_gcid, m_zlb, m_kind});
    }, error);
}

bool MainMaterialBulk::restoreFromLibrary(Restore restore, QString *error)
{
    // Properties copies the eight restored columns. PropertiesAndPrice and ByCode also copy SCJG.
    const QString columns = restore == Restore::Properties ? RestoredColumns : RestoredColumns + u",SCJG"_s;
    const QString match = restore == Restore::ByCode ? ByCode : ByDescription;
    // When several library rows match, the one with the lowest ID supplies the values.
    const QString source = u"select %1 from SCB b where %2 order by b.ID limit 1"_s.arg(columns, match);
    return runInTransaction(m_database, [&](SheetStatements &sql) {
        // The exists clause restricts the update to items that have a match. Without it, the
        // row-value subquery would find no row and set the columns to null. The same match text is
        // used twice: once in the subquery and once in exists.
        sql.exec(u"update ZCSB set (%1)=(%2) where "_s.arg(columns, source) + ListFilter
                     + u" and exists(select 1 from SCB b where %1)"_s.arg(match),
                 {m_gcid, m_zlb, m_kind});
    }, error);
}
