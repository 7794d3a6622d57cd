/*
 * Edits the component lines in ZMCJ of one quota row in GCL and keeps the row's costs in step.
 * Each public change runs in one transaction: readLine loads the line and refuses a missing one,
 * the ZMCJ write follows, and recompute sums DWYL*JG of the affected category into RG, CL or JX
 * and derives JJ and HJ from them. Added and replacing lines are copied from the first deRCJ row
 * matching the code and having the keyword in LY, and a code the quota already holds is refused.
 */
#include "workbench/quantity/QuotaComponents.h"

#include "core/data/uDM.h"
#include "core/formula/Rounding.h"
#include "core/data/SheetStatements.h"

using namespace Qt::StringLiterals;

// quotaId is DEID, category CJLB, order PX, consumption DWYL, standard bzDWYL and standardLine BZ.
struct QuotaComponents::Line {
    int id = 0;
    int quotaId = 0;
    int category = 0;
    int order = 0;
    double consumption = 0;
    double standard = 0;
    bool standardLine = false;
};

QuotaComponents::QuotaComponents(QSqlDatabase database, int GCID)
    : m_database(std::move(database))
    , m_GCID(GCID)
{
}

QString QuotaComponents::categoryName(int CJLB)
{
    static const QString names[] = {u"人工"_s, u"配比"_s, u"材料"_s, u"主材"_s, u"机械"_s, u"设备"_s};
    return CJLB >= 1 && CJLB <= 6 ? names[CJLB - 1] : QString();
}

QuotaComponents::CostColumn QuotaComponents::costColumnOf(int CJLB)
{
    // Categories 2 and 3 share CL; 4, 6 and any other map to no column, so recompute leaves their
    // quota untouched and returns false.
    switch (CJLB) {
    case 1:
        return {u"RG"_s, u"1"_s};
    case 2:
    case 3:
        return {u"CL"_s, u"2,3"_s};
    case 5:
        return {u"JX"_s, u"5"_s};
    default:
        return {};
    }
}

BoundStatement QuotaComponents::listStatement(int quotaId)
{
    return {u"select * from ZMCJ where DEID=? order by CJLB,PX"_s, {quotaId}};
}

QuotaComponents::Line QuotaComponents::readLine(SheetStatements &sql, int lineId) const
{
    // Filtering by GCID makes a line of another sub-project count as gone.
    const auto rows = sql.rows(u"select ID,DEID,CJLB,PX,DWYL,bzDWYL,BZ from ZMCJ where ID=? and GCID=?"_s,
                               {lineId, m_GCID});
    if (rows.empty())
        throw DatabaseError(u"该材机已不存在，请刷新。"_s.toStdString());
    const QVariantList &v = rows.front();
    return {v.at(0).toInt(), v.at(1).toInt(), v.at(2).toInt(), v.at(3).toInt(),
            v.at(4).toDouble(), v.at(5).toDouble(), storedFlag(v.at(6))};
}

bool QuotaComponents::recompute(SheetStatements &sql, int quotaId, int category) const
{
    const CostColumn cost = costColumnOf(category);
    if (cost.column.isEmpty())
        return false;
    // Category 2 and 3 lines at DWYL 1.5, JG 4 and DWYL 2, JG 3 make CL 12.00.
    const double sum = sql.value(u"select coalesce(sum(DWYL*JG),0) from ZMCJ where DEID=? and CJLB in (%1)"_s.arg(
                                     cost.categories),
                                 {quotaId})
                           .toDouble();
    sql.exec(u"update GCL set "_s + cost.column + u"=? where ID=?"_s, {wktRound(sum, 2), quotaId});
    const auto costs = sql.rows(u"select coalesce(RG,0)+coalesce(CL,0)+coalesce(JX,0),coalesce(SL,0) from GCL "
                                "where ID=?"_s,
                                {quotaId});
    // The update above does nothing on a missing row, so a missing quota is caught here.
    if (costs.empty())
        throw DatabaseError(u"该定额已不存在，请刷新。"_s.toStdString());
    // RG 12.00, CL 12.00 and JX 0 give JJ 24.00; SL 2.5 then gives HJ 60.00 at 2 decimals.
    const double price = wktRound(costs.front().at(0).toDouble(), 2);
    sql.exec(u"update GCL set JJ=?,HJ=? where ID=?"_s,
             {price, wktRound(costs.front().at(1).toDouble() * price, m_amountDecimals), quotaId});
    return true;
}

ComponentOutcome QuotaComponents::setConsumption(int lineId, double consumption)
{
    ComponentOutcome outcome;
    outcome.lineId = lineId;
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        const Line line = readLine(sql, lineId);
        // Recomputed even when the value is unchanged.
        sql.exec(u"update ZMCJ set DWYL=? where ID=?"_s, {wktRound(consumption, 4), lineId});
        outcome.sheetChanged = recompute(sql, line.quotaId, line.category);
    }, &outcome.message);
    return outcome;
}

ComponentOutcome QuotaComponents::restoreConsumption(int lineId)
{
    ComponentOutcome outcome;
    outcome.lineId = lineId;
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        const Line line = readLine(sql, lineId);
        // Only a standard line whose consumption differs exactly from bzDWYL is restored;
        // otherwise the outcome is ok with nothing written.
        if (!line.standardLine || line.consumption == line.standard)
            return;
        sql.exec(u"update ZMCJ set DWYL=bzDWYL where ID=?"_s, {lineId});
        outcome.sheetChanged = recompute(sql, line.quotaId, line.category);
    }, &outcome.message);
    return outcome;
}

void QuotaComponents::refuseDuplicate(SheetStatements &sql, int quotaId, const QString &code,
                                      const QString &verb) const
{
    // In replaceItem the line itself carries its code, so replacing a line with its own code is
    // refused too.
    if (sql.value(u"select count(1) from ZMCJ where DEID=? and DH=?"_s, {quotaId, code}).toInt() > 0)
        throw DatabaseError(QString(u"已经有该材机［"_s + code + u"］，不能进行"_s + verb + u"。"_s).toStdString());
}

ComponentOutcome QuotaComponents::addItem(int quotaId, const QString &code, const QString &keyword)
{
    ComponentOutcome outcome;
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        const auto quota = sql.rows(u"select PX from GCL where ID=? and GCID=? and SJLB=33"_s, {quotaId, m_GCID});
        if (quota.empty())
            throw DatabaseError(u"该定额已不存在，请刷新。"_s.toStdString());
        refuseDuplicate(sql, quotaId, code, u"添加"_s);
        // PX continues after the quota's last line, starting at 1 for a quota without lines.
        const int order =
            sql.value(u"select coalesce(max(PX),0)+1 from ZMCJ where DEID=?"_s, {quotaId}).toInt();
        // The line starts at DWYL 0 and non-standard, so the costs need no recompute; DEPX copies
        // the quota's PX.
        sql.exec(u"insert into ZMCJ(GCID,DEID,DH,MC,GG,DW,JG,SCJG,CJLB,LY,BeiZhu,DEPX,PX,DWYL,bzDWYL,BZ) "
                 "select ?,?,DH,MC,GG,DW,JG,SCJG,CJLB,LY,BeiZhu,?,?,0,0,0 from deRCJ "
                 "where instr(LY,?)>0 and DH=? order by ID limit 1"_s,
                 {m_GCID, quotaId, quota.front().at(0), order, keyword, code});
        // The PX just taken finds the new line; 0 means deRCJ had no match and the transaction
        // fails.
        outcome.lineId = sql.value(u"select ID from ZMCJ where DEID=? and PX=?"_s, {quotaId, order}).toInt();
        if (outcome.lineId == 0)
            throw DatabaseError(QString(u"材机库中没有该材机［"_s + code + u"］。"_s).toStdString());
        outcome.sheetChanged = true;
    }, &outcome.message);
    return outcome;
}

ComponentOutcome QuotaComponents::replaceItem(int lineId, const QString &code, const QString &keyword)
{
    ComponentOutcome outcome;
    outcome.lineId = lineId;
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        const Line line = readLine(sql, lineId);
        refuseDuplicate(sql, line.quotaId, code, u"替换"_s);
        // Without a deRCJ match nothing changes; otherwise DWYL is kept and BZ=0 leaves the line
        // to restoreConsumption no more.
        sql.exec(u"update ZMCJ set DH=b.DH,MC=b.MC,GG=b.GG,DW=b.DW,JG=b.JG,SCJG=b.SCJG,CJLB=b.CJLB,"
                 "BeiZhu=b.BeiZhu,BZ=0 from (select * from deRCJ where instr(LY,?)>0 and DH=? order by ID limit 1) b "
                 "where ZMCJ.ID=?"_s,
                 {keyword, code, lineId});
        const int category = sql.value(u"select CJLB from ZMCJ where ID=?"_s, {lineId}).toInt();
        // A code still differing from the requested one shows that no deRCJ row matched.
        if (sql.value(u"select DH from ZMCJ where ID=?"_s, {lineId}).toString() != code)
            throw DatabaseError(QString(u"材机库中没有该材机［"_s + code + u"］。"_s).toStdString());
        outcome.sheetChanged = true;
        // At DWYL 0 the line adds nothing to any cost, before or after.
        if (line.consumption == 0)
            return;
        // The line may have moved to another category: both cost columns follow.
        recompute(sql, line.quotaId, line.category);
        // A material line (2) turned machine (5) recomputes both CL and JX.
        if (category != line.category)
            recompute(sql, line.quotaId, category);
    }, &outcome.message);
    return outcome;
}

ComponentOutcome QuotaComponents::removeLine(int lineId)
{
    ComponentOutcome outcome;
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        const Line line = readLine(sql, lineId);
        sql.exec(u"delete from ZMCJ where ID=?"_s, {lineId});
        // Closes the gap: with orders 1 to 4 and 2 removed, 3 and 4 become 2 and 3.
        sql.exec(u"update ZMCJ set PX=PX-1 where DEID=? and PX>?"_s, {line.quotaId, line.order});
        if (line.consumption != 0)
            recompute(sql, line.quotaId, line.category);
        outcome.sheetChanged = true;
        // After the shift this finds the line that took the removed order, or the one before when
        // the last went; orders count across categories.
        outcome.lineId =
            sql.value(u"select ID from ZMCJ where DEID=? and PX<=? order by PX desc limit 1"_s, {line.quotaId, line.order})
                .toInt();
    }, &outcome.message);
    return outcome;
}
