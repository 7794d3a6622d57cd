/*
 * Carries out edits of several rows at once on the quota rows (SJLB 33) of the sheet named by the
 * GCID and ZLB given at construction. Each change runs its statements inside runInTransaction,
 * whose lambdas throw DatabaseError to stop the change, and reports ok, a message and a row in a
 * RowOutcome. PX is one running order over all of the sheet's quota rows, so every insert or
 * delete shifts the rows after it by one. ZMCJ lines follow their row through DEID, and deletes
 * and pastes end by refreshing the division flags through DivisionTree.
 */
#include "workbench/quantity/RowOperations.h"

#include "core/data/uDM.h"
#include "workbench/quantity/DivisionTree.h"
#include "core/data/FirstValue.h"
#include "core/data/SheetStatements.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

const QString SheetFilter = u"GCID=? and ZLB=? and SJLB=33"_s;

} // namespace

RowOperations::RowOperations(QSqlDatabase database, int GCID, int ZLB)
    : m_database(std::move(database))
    , m_GCID(GCID)
    , m_ZLB(ZLB)
{
}

RowOutcome RowOperations::deleteRows(const QList<int> &ids)
{
    RowOutcome outcome;
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        QSet<QString> divisions;
        for (const int id : ids) {
            // PX and FLID must be read before the delete, because they go with the row. An ID that
            // is not a quota row of this sheet, or that is listed a second time, finds nothing and
            // is skipped.
            const auto rows = sql.rows(u"select PX,FLID from GCL where ID=? and "_s + SheetFilter, {id, m_GCID, m_ZLB});
            if (rows.empty())
                continue;
            sql.exec(u"delete from ZMCJ where DEID=?"_s, {id});
            sql.exec(u"delete from GCL where ID=?"_s, {id});
            // This closes the gap: with rows at PX 1, 2 and 3, deleting PX 2 turns the old 3 into
            // 2. The filter covers the whole sheet, not only the division.
            sql.exec(u"update GCL set PX=PX-1 where "_s + SheetFilter + u" and PX>=?"_s,
                     {m_GCID, m_ZLB, rows.front().at(0)});
            divisions.insert(rows.front().at(1).toString());
        }
        for (const QString &division : std::as_const(divisions))
            DivisionTree(m_database, m_GCID, m_ZLB).refreshItemDataFlagsOrThrow(division);
    }, &outcome.message);
    return outcome;
}

RowOutcome RowOperations::deleteUntouchedBlankRow(int id)
{
    RowOutcome outcome;
    // BH may be empty or end in a dash, so "5-" still counts as untouched while "5-1" does not.
    // Only rows whose ZLID starts with LS qualify.
    const std::optional<QVariant> untouched = firstValue(
        m_database,
        u"select 1 from GCL where ID=? and "_s + SheetFilter +
            u" and ZLID like 'LS%' and (coalesce(BH,'')='' or BH like '%-') and coalesce(XM,'')='' and "
            "coalesce(DW,'')='' and coalesce(JSS,'')='' and coalesce(SL,0)=0 and coalesce(BeiZhu,'')=''"_s,
        {id, m_GCID, m_ZLB}, &outcome.message);
    if (!untouched) // the statement failed
        return outcome;
    // No row matched, because the row is gone or holds typed content. Nothing is deleted, ok is
    // true and rowId is left as it was.
    if (!untouched->isValid()) {
        outcome.ok = true;
        return outcome;
    }
    // deleteRows runs its own transaction and refresh, and its whole outcome replaces this one.
    // rowId names the row only when that delete succeeded.
    outcome = deleteRows({id});
    outcome.rowId = outcome.ok ? id : 0;
    return outcome;
}

RowOutcome RowOperations::deleteZeroQuantityRows()
{
    RowOutcome outcome;
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        const QString zero = u" and coalesce(SL,0)=0"_s;
        // The lines go first, while the subquery can still find their rows. coalesce makes an
        // empty quantity count as 0.
        sql.exec(u"delete from ZMCJ where DEID in (select ID from GCL where "_s + SheetFilter + zero + u")"_s,
                 {m_GCID, m_ZLB});
        sql.exec(u"delete from GCL where "_s + SheetFilter + zero, {m_GCID, m_ZLB});
        DivisionTree(m_database, m_GCID, m_ZLB).refreshItemDataFlagsOrThrow({});
    }, &outcome.message);
    return outcome;
}

RowOutcome RowOperations::pasteRows(int currentId, const QList<int> &copied)
{
    RowOutcome outcome;
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        const auto current = sql.rows(u"select SJLB,HFDC,ZLID,FLID,HFPX,PX from GCL where ID=? and GCID=? and "
                                      "((ZLB=? and SJLB=33) or SJLB between 1 and 9)"_s,
                                      {currentId, m_GCID, m_ZLB});
        if (current.empty())
            throw DatabaseError(u"该行已不存在，请刷新。"_s.toStdString());
        const QVariantList &row = current.front();
        const bool quota = row.at(0).toInt() == 33;
        if (!quota && !storedFlag(row.at(1)))
            throw DatabaseError(u"定额只能放在末级项目下。"_s.toStdString());
        // A quota row passes on its parent FLID, and a division row passes its own ZLID.
        const QString division = (quota ? row.at(3) : row.at(2)).toString();
        // Before the current row, or after every row of the sheet (so at the end of the division).
        int order = quota ? row.at(5).toInt()
                          : sql.value(u"select coalesce(max(PX),0)+1 from GCL where "_s + SheetFilter,
                                      {m_GCID, m_ZLB}).toInt();
        for (const int source : copied) {
            // Only this sheet's quota rows that are not LS blank rows are copied. A source listed
            // twice is pasted twice.
            const QVariant exists = sql.value(u"select 1 from GCL where ID=? and "_s + SheetFilter +
                                                  u" and substr(ZLID,1,2)<>'LS'"_s,
                                              {source, m_GCID, m_ZLB});
            if (!exists.isValid())
                continue;
            sql.exec(u"update GCL set PX=PX+1 where "_s + SheetFilter + u" and PX>=?"_s, {m_GCID, m_ZLB, order});
            sql.exec(u"insert into GCL(GCID,ZLB,SJLB,FLID,BH,XM,DW,YCFY,DELX,JSS,JSSSM,SL,HJ,JJ,RG,CL,JX,bzJJ,bzRG,"
                     "bzCL,bzJX,HFPX,PX) select GCID,ZLB,SJLB,?,BH,XM,DW,YCFY,DELX,JSS,JSSSM,SL,HJ,JJ,RG,CL,JX,bzJJ,"
                     "bzRG,bzCL,bzJX,?,? from GCL where ID=?"_s,
                     {division, row.at(4), order, source});
            // ZLID can only be set once the new ID is known, zero-padded to five digits: ID 42
            // gives '00042'.
            const int id = sql.value(u"select last_insert_rowid()"_s).toInt();
            sql.exec(u"update GCL set ZLID=printf('%05d',ID) where ID=?"_s, {id});
            sql.exec(u"insert into ZMCJ(GCID,DEID,DH,MC,GG,DW,DWYL,JG,SCJG,CJLB,LY,BeiZhu,BZ,DEPX,PX,bzDWYL) "
                     "select GCID,?,DH,MC,GG,DW,DWYL,JG,SCJG,CJLB,LY,BeiZhu,BZ,?,PX,bzDWYL from ZMCJ where DEID=? "
                     "order by PX,ID"_s,
                     {id, order, source});
            outcome.rowId = id;
            // Pasting two rows before a row at PX 5: the first copy takes 5 and the row moves to
            // 6, then the second copy takes 6 and the row moves to 7, so the copies keep their
            // listed order.
            ++order;
        }
        if (outcome.rowId == 0)
            throw DatabaseError(u"复制的定额已不存在。"_s.toStdString());
        DivisionTree(m_database, m_GCID, m_ZLB).refreshItemDataFlagsOrThrow(division);
    }, &outcome.message);
    return outcome;
}

RowOutcome RowOperations::moveRow(int id, bool up)
{
    RowOutcome outcome;
    outcome.rowId = id;
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        const auto rows = sql.rows(u"select PX,FLID from GCL where ID=? and "_s + SheetFilter, {id, m_GCID, m_ZLB});
        if (rows.empty())
            throw DatabaseError(u"该行已不存在，请刷新。"_s.toStdString());
        const QVariant order = rows.front().at(0);
        // The neighbour is the nearest row by PX that has the same FLID, so rows of other
        // divisions lying in between are passed over.
        const auto neighbours = sql.rows(u"select ID,PX from GCL where "_s + SheetFilter + u" and FLID=? and PX"_s +
                                             (up ? u"<? order by PX desc"_s : u">? order by PX"_s) + u" limit 1"_s,
                                         {m_GCID, m_ZLB, rows.front().at(1), order});
        if (neighbours.empty())
            throw DatabaseError((up ? u"已是第一条定额。"_s : u"已是最后一条定额。"_s).toStdString());
        // The two rows swap their PX values: a row at 4 moving up past a neighbour at 2 takes 2,
        // and the neighbour takes 4. No other row changes.
        sql.exec(u"update GCL set PX=? where ID=?"_s, {order, neighbours.front().at(0)});
        sql.exec(u"update GCL set PX=? where ID=?"_s, {neighbours.front().at(1), id});
    }, &outcome.message);
    return outcome;
}
