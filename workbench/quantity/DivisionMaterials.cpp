/*
 * Reads and edits the ZCSB rows of kinds 33 and 43 that belong to one sheet, chosen by GCID and
 * ZLB at construction. Each change runs its statements through runInTransaction and reports in a
 * MaterialOutcome: ok from the transaction, message for its error, itemId for the row to show
 * next. PX counts the items of one kind within the whole sheet, so remove lowers the PX of every
 * later item of that kind after each deletion.
 */
#include "workbench/quantity/DivisionMaterials.h"

#include "core/data/uDM.h"
#include "core/data/SheetStatements.h"

using namespace Qt::StringLiterals;

namespace {

// Field names are spliced into the SQL text of setField, so only names in this list reach it; ID,
// GCID, ZLB, FLID and SJLB are not in it.
const QStringList SettableFields = {u"DH"_s,   u"MC"_s,   u"GG"_s,   u"DW"_s,   u"SL"_s, u"SCJG"_s,
                                    u"DZ"_s,   u"BZXS"_s, u"YSFL"_s, u"XHXS"_s, u"LY"_s, u"BeiZhu"_s};
// replace writes every one of these columns; a column missing from the library record is bound as
// an empty QVariant.
const QStringList LibraryFields = {u"DH"_s,   u"MC"_s, u"GG"_s, u"DW"_s, u"SCJG"_s, u"DZ"_s,  u"BZXS"_s,   u"YSFL"_s,
                                   u"XHXS"_s, u"LY"_s, u"ZL"_s, u"CLYT"_s, u"Ini"_s, u"ppbz"_s, u"BeiZhu"_s};

} // namespace

DivisionMaterials::DivisionMaterials(QSqlDatabase database, int GCID, int ZLB)
    : m_database(std::move(database))
    , m_GCID(GCID)
    , m_ZLB(ZLB)
{
}

QString DivisionMaterials::kindName(int SJLB, bool maintenance)
{
    if (SJLB == 33)
        return u"主材"_s;
    if (SJLB == 43)
        return maintenance ? u"配件"_s : u"设备"_s;
    return {};
}

bool DivisionMaterials::settableField(const QString &field)
{
    return SettableFields.contains(field);
}

BoundStatement DivisionMaterials::listStatement(const QString &division) const
{
    return {u"select * from ZCSB where GCID=? and ZLB=? and FLID=? and SJLB in (33,43) order by SJLB,PX"_s,
            {m_GCID, m_ZLB, division}};
}

QString DivisionMaterials::label(const QString &division, bool maintenance, QString *error) const
{
    QString names;
    runInTransaction(m_database, [&](SheetStatements &sql) {
        // instr matches each ZLB=0 row whose ZLID occurs anywhere in the division code, in HFPX
        // order, and each name is followed by a backslash.
        for (const QVariantList &row : sql.rows(u"select coalesce(DH,'')||coalesce(MC,'') from ZCSB where GCID=? "
                                                "and ZLB=0 and instr(?,ZLID)>0 order by HFPX"_s,
                                                {m_GCID, division}))
            names += row.at(0).toString() + u"\\"_s;
    }, error);
    // The frame text is returned even when the query failed, holding whatever names were gathered.
    return u"项目［"_s + names + (maintenance ? u"］下配件："_s : u"］下主材及设备："_s);
}

MaterialOutcome DivisionMaterials::remove(const QList<int> &ids)
{
    MaterialOutcome outcome;
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        for (const int id : ids) {
            const auto rows = sql.rows(u"select SJLB,PX,FLID from ZCSB where ID=? and GCID=? and ZLB=? "
                                       "and SJLB in (33,43)"_s,
                                       {id, m_GCID, m_ZLB});
            // An id that is not a 33 or 43 item of this sheet is skipped.
            if (rows.empty())
                continue;
            const QVariantList &row = rows.front();
            sql.exec(u"delete from ZCSB where ID=?"_s, {id});
            // Deleting the item at PX 3 turns PX 4 and 5 of the same kind into 3 and 4, across all
            // divisions of the sheet.
            sql.exec(u"update ZCSB set PX=PX-1 where GCID=? and ZLB=? and SJLB=? and PX>=?"_s,
                     {m_GCID, m_ZLB, row.at(0), row.at(1)});
            // The item now in the deleted one's place, else the last of the division.
            const QVariant next = sql.value(u"select ID from ZCSB where GCID=? and ZLB=? and FLID=? and SJLB=? "
                                            "and PX>=? order by PX limit 1"_s,
                                            {m_GCID, m_ZLB, row.at(2), row.at(0), row.at(1)});
            // With several ids, itemId ends as the choice for the last one deleted; a division
            // left empty yields an invalid value, so 0.
            outcome.itemId = next.isValid() ? next.toInt()
                                            : sql.value(u"select ID from ZCSB where GCID=? and ZLB=? and FLID=? and "
                                                        "SJLB in (33,43) order by SJLB desc,PX desc limit 1"_s,
                                                        {m_GCID, m_ZLB, row.at(2)})
                                                  .toInt();
        }
    }, &outcome.message);
    return outcome;
}

MaterialOutcome DivisionMaterials::replace(int itemId, const QSqlRecord &libraryRow)
{
    MaterialOutcome outcome;
    outcome.itemId = itemId;
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        // printf pads the row's own ID to five digits, so ID 42 gets ZLID 00042.
        QStringList assignments = {u"ZLID=printf('%05d',ID)"_s};
        QVariantList values;
        for (const QString &field : LibraryFields) {
            assignments.append(field + u"=?"_s);
            values.append(libraryRow.contains(field) ? libraryRow.value(field) : QVariant());
        }
        values << itemId << m_GCID << m_ZLB;
        sql.exec(u"update ZCSB set "_s + assignments.join(u","_s) + u" where ID=? and GCID=? and ZLB=?"_s, values);
    }, &outcome.message);
    return outcome;
}

MaterialOutcome DivisionMaterials::setField(const QList<int> &ids, const QString &field, const QVariant &value)
{
    MaterialOutcome outcome;
    // An unsettable column fails before any transaction, with ok false.
    if (!settableField(field)) {
        outcome.message = u"该列不能统一设置。"_s;
        return outcome;
    }
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        for (const int id : ids) {
            sql.exec(u"update ZCSB set "_s + field + u"=? where ID=? and GCID=? and ZLB=? and SJLB in (33,43)"_s,
                     {value, id, m_GCID, m_ZLB});
        }
    }, &outcome.message);
    return outcome;
}
