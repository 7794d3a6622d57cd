/*
 * Builds the library list's query and its filter choices, and copies a chosen library row into a
 * sub-project's main-materials sheet. rowsStatement appends each condition together with its bound
 * values, so the "?" marks and values stay in step. addLibraryRowToMainMaterials chains three
 * lookups (the division's order, the row's kind, the next order number), each run only when the
 * one before succeeded. It then inserts the copy and derives its ZLID from the new ID, all inside
 * one transaction.
 */
#include "workbench/pickers/EquipmentSearch.h"

#include "core/data/SqlTransaction.h"
#include "core/data/LibrarySearch.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

QStringList EquipmentSearch::transportClasses()
{
    return {u"全部"_s,  u"砼杆"_s,   u"砼预制品"_s, u"塔材"_s,    u"线材"_s,
            u"金具"_s, u"绝缘子"_s, u"零星钢材"_s, u"建筑骨料"_s};
}

QStringList EquipmentSearch::categories(const QSqlDatabase &db)
{
    QStringList result{u"全部"_s};
    QSqlQuery query(db);
    query.setForwardOnly(true);
    QString error;
    // Grouping by ZL and taking min(PX) orders each category by its lowest-ordered row, with the
    // name breaking ties; a failed query leaves only the first entry.
    if (runStatement(query, u"select ZL, min(PX) as PX from SCB where ZL<>'' group by ZL order by PX, ZL"_s, {},
                     &error)) {
        while (query.next())
            result << query.value(0).toString();
    }
    return result;
}

BoundStatement EquipmentSearch::rowsStatement(const EquipmentFilter &filter)
{
    QStringList conditions;
    QVariantList values;
    // Each condition and its values are appended together, so the values keep the order of the "?"
    // marks.
    if (filter.equipmentOnly)
        conditions << u"SB<>0"_s;
    // An empty class adds no condition; the two class conditions can both apply when both are set.
    if (!filter.transportClass.isEmpty()) {
        conditions << u"YSFL=?"_s;
        values << filter.transportClass;
    }
    if (!filter.category.isEmpty()) {
        conditions << u"ZL=?"_s;
        values << filter.category;
    }
    // When splitting yields no words, no name condition is added.
    const QStringList words = LibrarySearch::splitWords(filter.words);
    if (!words.isEmpty()) {
        const auto wordConditions = LibrarySearch::wordConditions(words, u"MC"_s);
        conditions << wordConditions.sql;
        values << wordConditions.values;
    }
    // Example: equipmentOnly with category X gives "select *, 0.0 as SL from SCB where SB<>0 and
    // ZL=? order by PX, ID" bound to {X}.
    QString sql = u"select *, 0.0 as SL from SCB"_s;
    if (!conditions.isEmpty())
        sql += u" where "_s + conditions.join(u" and "_s);
    // ID breaks ties among equal PX, so the order is the same on every run.
    sql += u" order by PX, ID"_s;
    return {sql, values};
}

namespace {

// The order number after the last row of the kind in the sheet, 1 for an empty one.
std::optional<int> nextOrder(const QSqlDatabase &db, const MainMaterialTarget &target, int sjlb, QString *error)
{
    QSqlQuery query(db);
    if (!runStatement(query, u"select coalesce(max(PX), 0) + 1 from ZCSB where GCID=? and ZLB=? and SJLB=?"_s,
                      {target.gcid, target.zlb, sjlb}, error))
        return std::nullopt;
    // An aggregate always yields one row, so next() is not checked; coalesce turns an empty kind's
    // NULL maximum into 0, which gives 1.
    query.next();
    return query.value(0).toInt();
}

// The order (HFPX) of the division the row goes under, read with it, so that the row is
// totalled with its division whatever row the sheet shows now.
std::optional<qint64> divisionOrder(const QSqlDatabase &db, const MainMaterialTarget &target, QString *error)
{
    QSqlQuery query(db);
    // Only rows with SJLB from 0 to 9 count as the division; when there is no such row, the add
    // ends with an error.
    if (!runStatement(query, u"select HFPX from GCL where GCID=? and ZLID=? and SJLB between 0 and 9"_s,
                      {target.gcid, target.parentId}, error))
        return std::nullopt;
    if (!query.next()) {
        *error = u"分部分项已不存在，请重新选择后再添加。"_s;
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

// The kind the library row becomes: 43 for equipment, 33 for main material.
std::optional<int> rowKind(const QSqlDatabase &db, qint64 libraryId, QString *error)
{
    QSqlQuery query(db);
    if (!runStatement(query, u"select SB from SCB where ID=?"_s, {libraryId}, error))
        return std::nullopt;
    if (!query.next()) {
        *error = u"设备材料库中没有这一行。"_s;
        return std::nullopt;
    }
    // Any nonzero SB counts as equipment.
    return query.value(0).toInt() != 0 ? 43 : 33;
}

} // namespace

std::optional<AddedMainMaterial> addLibraryRowToMainMaterials(const QSqlDatabase &db,
                                                              const MainMaterialTarget &target,
                                                              qint64 libraryId, double quantity,
                                                              QString *error)
{
    std::optional<AddedMainMaterial> added;
    const bool done = runInTransaction(db, [&] {
        // Each lookup sets error and returns nothing when it fails, and the later lookups are
        // skipped, so px is empty whenever any of them failed.
        const std::optional<qint64> hfpx = divisionOrder(db, target, error);
        const std::optional<int> sjlb = hfpx ? rowKind(db, libraryId, error) : std::nullopt;
        const std::optional<int> px = sjlb ? nextOrder(db, target, *sjlb, error) : std::nullopt;
        if (!px)
            return false;
        QSqlQuery insert(db);
        // The target, order and quantity are bound, and the descriptive columns are copied
        // straight from the library row; the quantity takes the place of SL.
        if (!runStatement(insert,
                          u"insert into ZCSB(GCID,ZLB,FLID,HFPX,PX,SJLB,DH,MC,GG,DW,SL,SCJG,DZ,BZXS,YSFL,XHXS,LY,ZL,"
                          "CLYT,Ini,ppbz,BeiZhu) select ?,?,?,?,?,?,DH,MC,GG,DW,?,SCJG,DZ,BZXS,YSFL,XHXS,LY,ZL,CLYT,"
                          "Ini,ppbz,BeiZhu from SCB where ID=?"_s,
                          {target.gcid, target.zlb, target.parentId, *hfpx, *px, *sjlb, quantity, libraryId},
                          error))
            return false;
        QSqlQuery code(db);
        // ZLID needs the new ID, so it is set by a second statement; for example, ID 42 gives
        // "00042".
        if (!runStatement(code, u"update ZCSB set ZLID=printf('%05d', ID) where ID=?"_s, {insert.lastInsertId()},
                          error))
            return false;
        added = AddedMainMaterial{*sjlb, *px};
        return true;
    }, error);
    // added is filled only after both statements succeed.
    return done ? added : std::nullopt;
}
