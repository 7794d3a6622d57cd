/*
 * Keeps the item rows of one main-material or equipment list in ZCSB: inserting blank rows,
 * filling them from the library or the list, deleting and reordering them, and maintaining the
 * division flag HFSJn. Items share one PX sequence across the whole list, so an insertion shifts
 * every later PX up by one and a removal shifts them down. A blank row's ZLID is "LS" plus its ID
 * in five digits, and the flag refresh ignores it until take or confirm replaces the key with the
 * bare five-digit ID. take, confirm and remove finish by calling refreshFlagsOrThrow inside their
 * transaction.
 */
#include "costing/materials/MainMaterialList.h"

#include "core/data/SheetStatements.h"
#include "core/gridkit/GridModel.h"

using namespace Qt::StringLiterals;

namespace {

// The columns a taken row copies; the quantity and the division columns stay.
const QString TakenColumns = u"DH,MC,GG,DW,SCJG,DZ,BZXS,YSFL,XHXS,LY,ZL,CLYT,Ini,ppbz,BeiZhu"_s;

} // namespace

MainMaterialList::MainMaterialList(QSqlDatabase database, int gcid, int zlb, int itemKind)
    : m_database(std::move(database))
    , m_gcid(gcid)
    , m_zlb(zlb)
    , m_kind(itemKind)
{
}

int MainMaterialList::flagIndex() const
{
    // Main materials use the sheet kind as the index, and equipment adds two to it: kind 43 on
    // sheet kind 2 uses HFSJ4.
    return m_kind == 43 ? m_zlb + 2 : m_zlb;
}

QString MainMaterialList::filter() const
{
    return u"GCID=? and ZLB=? and SJLB=?"_s;
}

QVariantList MainMaterialList::filterValues() const
{
    return {m_gcid, m_zlb, m_kind};
}

BoundStatement MainMaterialList::rowsStatement(const QString &division, int level, bool onlyWithRows) const
{
    // ZPX joins the division order HFPX as three digits with the item order PX as five: HFPX 2 and
    // PX 17 give 00200017. Rows with ZLB 0 and SJLB 0 to 9 are selected alongside the list's own
    // items.
    BoundStatement statement{u"select *,printf('%03d%05d',HFPX,PX) as ZPX from ZCSB where GCID=? and ZLB in (0,?) "
                             "and (SJLB between 0 and 9 or SJLB=?)"_s,
                             {m_gcid, m_zlb, m_kind}};
    // Below the top level, a row is kept when its own key equals the division or its FLID starts
    // with it. For example, division 0102 keeps the row keyed 0102 and every row filed under
    // 010203.
    if (level > 0) {
        statement.sql += u" and (ZLID=? or substr(FLID,1,?)=?)"_s;
        statement.values << division << division.size() << division;
    }
    // Division rows (SJLB 1 to 9) drop out when the list's flag on them is zero. Items and SJLB 0
    // rows always stay.
    if (onlyWithRows)
        statement.sql += u" and (SJLB not between 1 and 9 or HFSJ%1<>0)"_s.arg(flagIndex());
    return statement;
}

int MainMaterialList::insertBlank(const QString &division, int divisionOrder, int order)
{
    SheetStatements sql(m_database);
    sql.exec(u"insert into ZCSB(GCID,ZLB,SJLB,FLID,HFPX,PX) values(?,?,?,?,?,?)"_s,
             {m_gcid, m_zlb, m_kind, division, divisionOrder, order});
    const int id = sql.value(u"select last_insert_rowid()"_s).toInt();
    // The temporary key marks the row as blank: ID 42 gets LS00042.
    sql.exec(u"update ZCSB set ZLID='LS'||printf('%05d',ID) where ID=?"_s, {id});
    return id;
}

std::optional<int> MainMaterialList::insertBefore(int itemId, QString *error)
{
    int id = 0;
    const bool ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        // The item is looked up under the list filter, so a division row or an ID from another
        // list is refused with the message.
        const auto item = sql.rows(u"select FLID,HFPX,PX from ZCSB where ID=? and "_s + filter(),
                                   QVariantList{itemId} + filterValues());
        if (item.empty())
            throw DatabaseError("这一行不在列表中。");
        const int order = item.front().at(2).toInt();
        // Every item at or after the target order moves down one. This frees the item's PX for the
        // blank row, which also takes the item's division and division order.
        sql.exec(u"update ZCSB set PX=PX+1 where "_s + filter() + u" and PX>=?"_s, filterValues() + QVariantList{order});
        id = insertBlank(item.front().at(0).toString(), item.front().at(1).toInt(), order);
    }, error);
    return ok ? std::optional<int>(id) : std::nullopt;
}

std::optional<int> MainMaterialList::appendTo(const QString &division, int divisionOrder, QString *error)
{
    int id = 0;
    const bool ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        // The new row gets the list's highest PX plus one, or 1 for an empty list. It therefore
        // comes last in the whole list's order while being filed under the given division.
        const int order = sql.value(u"select coalesce(max(PX),0)+1 from ZCSB where "_s + filter(), filterValues()).toInt();
        id = insertBlank(division, divisionOrder, order);
    }, error);
    return ok ? std::optional<int>(id) : std::nullopt;
}

std::optional<int> MainMaterialList::insertSame(int itemId, QString *error)
{
    int id = 0;
    // insertBefore and take each open their own runInTransaction inside this one. A failure in
    // either is rethrown with the reason it wrote into error.
    const bool ok = runInTransaction(m_database, [&](SheetStatements &) {
        const std::optional<int> blank = insertBefore(itemId, error);
        if (!blank || !take(*blank, ItemSource::List, itemId, error))
            throw DatabaseError(error->toStdString());
        // take leaves the quantity untouched, so SL is copied from the source item separately. The
        // blank row holds the item's old PX, so the copy sits directly above it.
        SheetStatements(m_database).exec(u"update ZCSB set SL=(select SL from ZCSB where ID=?) where ID=?"_s,
                                         {itemId, *blank});
        id = *blank;
    }, error);
    return ok ? std::optional<int>(id) : std::nullopt;
}

bool MainMaterialList::take(int rowId, ItemSource source, qint64 sourceId, QString *error)
{
    const QString table = source == ItemSource::Library ? u"SCB"_s : u"ZCSB"_s;
    return runInTransaction(m_database, [&](SheetStatements &sql) {
        // A missing source is refused before any update. Otherwise the row-value subquery would
        // write nulls into every taken column.
        if (sql.value(u"select count(1) from %1 where ID=?"_s.arg(table), {sourceId}).toInt() == 0)
            throw DatabaseError(source == ItemSource::Library ? "设备材料库中没有这一行。" : "这一行不在列表中。");
        // Setting ZLID to the five-digit ID turns a blank LS row into an item. If rowId is not in
        // this list, the filter leaves it untouched.
        sql.exec(u"update ZCSB set (%1)=(select %1 from %2 where ID=?),ZLID=printf('%05d',ID) where ID=? and "_s.arg(
                     TakenColumns, table)
                     + filter(),
                 QVariantList{sourceId, rowId} + filterValues());
        refreshFlagsOrThrow();
    }, error);
}

bool MainMaterialList::confirm(int rowId, QString *error)
{
    return runInTransaction(m_database, [&](SheetStatements &sql) {
        // Only a row still keyed LS changes, so confirming an existing item does nothing. The
        // flags are refreshed either way.
        sql.exec(u"update ZCSB set ZLID=printf('%05d',ID) where ID=? and substr(ZLID,1,2)='LS'"_s, {rowId});
        refreshFlagsOrThrow();
    }, error);
}

bool MainMaterialList::remove(const QList<int> &itemIds, QString *error)
{
    return runInTransaction(m_database, [&](SheetStatements &sql) {
        for (int id : itemIds) {
            const QVariant order = sql.value(u"select PX from ZCSB where ID=? and "_s + filter(),
                                             QVariantList{id} + filterValues());
            // An ID that is not an item of this list reads as an invalid PX and is skipped.
            if (!order.isValid())
                continue;
            sql.exec(u"delete from ZCSB where ID=?"_s, {id});
            // Each gap is closed as soon as its row is deleted: removing PX 3 from 1..5 shifts 4
            // and 5 to 3 and 4. Each later ID's PX is read after the earlier shifts, so it is
            // always current.
            sql.exec(u"update ZCSB set PX=PX-1 where "_s + filter() + u" and PX>?"_s, filterValues() + QVariantList{order});
        }
        refreshFlagsOrThrow();
    }, error);
}

bool MainMaterialList::move(int itemId, bool up, QString *error)
{
    return runInTransaction(m_database, [&](SheetStatements &sql) {
        const auto item = sql.rows(u"select FLID,PX from ZCSB where ID=? and "_s + filter(),
                                   QVariantList{itemId} + filterValues());
        if (item.empty())
            throw DatabaseError("这一行不在列表中。");
        const QVariant order = item.front().at(1);
        // The neighbour is the nearest item by PX with the same FLID, so a move never crosses into
        // another division. Items of other divisions lying in between keep their PX.
        const auto other = sql.rows(u"select ID,PX from ZCSB where "_s + filter()
                                        + (up ? u" and FLID=? and PX<? order by PX desc limit 1"_s
                                              : u" and FLID=? and PX>? order by PX limit 1"_s),
                                    filterValues() + QVariantList{item.front().at(0), order});
        // At the first or last item of its division nothing changes, and the command still
        // succeeds.
        if (other.empty())
            return;
        sql.exec(u"update ZCSB set PX=? where ID=?"_s, {order, other.front().at(0)});
        sql.exec(u"update ZCSB set PX=? where ID=?"_s, {other.front().at(1), itemId});
    }, error);
}

std::optional<int> MainMaterialList::itemAt(qint64 order) const
{
    QSqlQuery query(m_database);
    QString error;
    // A failed query and an empty order both yield nothing; the error text is dropped.
    if (!runStatement(query, u"select ID from ZCSB where "_s + filter() + u" and PX=?"_s,
                      filterValues() + QVariantList{order}, &error)
        || !query.next())
        return std::nullopt;
    return query.value(0).toInt();
}

void MainMaterialList::refreshFlagsOrThrow()
{
    SheetStatements sql(m_database);
    const QString flag = u"HFSJ%1"_s.arg(flagIndex());
    const QString items = u"select 1 from ZCSB i where i.GCID=? and i.ZLB=? and i.SJLB=? and substr(i.ZLID,1,2)<>'LS'"_s;
    // A division row (SJLB 1 to 9) of any sheet kind in the sub-project gets the flag when some
    // non-blank item's FLID begins with the division's ZLID. For example, ZLID 01 is flagged by an
    // item filed under 0103. The list filter values bind the inner query, then GCID binds the
    // outer one.
    sql.exec(u"update ZCSB set %1=exists(%2 and substr(i.FLID,1,length(ZCSB.ZLID))=ZCSB.ZLID) "
             "where GCID=? and SJLB between 1 and 9"_s.arg(flag, items),
             filterValues() + QVariantList{m_gcid});
    // Top rows (SJLB 0) are flagged when the list has any non-blank item at all.
    sql.exec(u"update ZCSB set %1=exists(%2) where GCID=? and SJLB=0"_s.arg(flag, items),
             filterValues() + QVariantList{m_gcid});
}

bool MainMaterialList::refreshFlags(QString *error)
{
    return runInTransaction(m_database, [&](SheetStatements &) { refreshFlagsOrThrow(); }, error);
}

bool MainMaterialList::setValue(int rowId, const QString &field, const QVariant &value, QString *error)
{
    if (const QString refused = checkValue(field, value); !refused.isEmpty()) {
        *error = refused;
        return false;
    }
    return writeGridField(m_database, u"ZCSB"_s, u"ID"_s, rowId, field, value, error);
}

QString MainMaterialList::checkValue(const QString &field, const QVariant &value)
{
    const bool limited = field.compare(u"BZXS"_s, Qt::CaseInsensitive) == 0
                         || field.compare(u"XHXS"_s, Qt::CaseInsensitive) == 0;
    if (limited && !value.isNull() && value.toDouble() > 100.0)
        return u"输入的值不能大于100。"_s;
    return {};
}
