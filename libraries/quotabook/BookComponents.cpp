/*
 * Edits the components of a quota book's quotas. Every change runs its statements inside one
 * runInTransaction lambda, so a DatabaseError thrown by a check leaves the lambda before anything
 * further is written, and its text ends up in the outcome's message. Most changes first load the
 * component with readComponent, which also finds its kind in deRCJ through kindOf. They then write
 * deRCJF and call recompute for each kind whose cost may have moved. Every lookup in deRCJ only
 * sees rows whose LY contains m_keyword.
 */
#include "libraries/quotabook/BookComponents.h"

#include "core/data/uDM.h"
#include "core/formula/Rounding.h"
#include "workbench/quantity/QuotaComponents.h"
#include "core/data/SheetStatements.h"

using namespace Qt::StringLiterals;

// One deRCJF row as readComponent loads it. kind is not stored in deRCJF; it is the CJLB of the
// matching deRCJ row.
struct BookComponents::Component {
    qint64 id = 0;
    QString quota;
    QString code;
    int kind = 0;
    int order = 0;
    double consumption = 0;
    double standard = 0;
    bool standardComponent = false;
};

BookComponents::BookComponents(QSqlDatabase database, QString keyword)
    : m_database(std::move(database))
    , m_keyword(std::move(keyword))
{
}

BoundStatement BookComponents::listStatement(const QString &quota) const
{
    // The inner join with the keyword filter hides any component whose resource the book's keyword
    // does not reach. Rows come ordered by category first, then by PX within each category.
    return {u"select a.ID,a.BH,a.DH,a.DWYL,a.bzDWYL,a.BZ,a.PX,b.CJLB,b.MC,b.GG,b.DW,b.JG "
            "from deRCJF a join deRCJ b on a.DH=b.DH where a.BH=? and instr(b.LY,?)>0 order by b.CJLB,a.PX"_s,
            {quota, m_keyword}};
}

int BookComponents::kindOf(SheetStatements &sql, const QString &code) const
{
    // When several deRCJ rows match, the one with the lowest ID decides. When none matches, the
    // null value converts to 0, and refuseDuplicate takes 0 to mean the code is missing.
    return sql.value(u"select CJLB from deRCJ where DH=? and instr(LY,?)>0 order by ID limit 1"_s, {code, m_keyword})
        .toInt();
}

BookComponents::Component BookComponents::readComponent(SheetStatements &sql, qint64 componentId) const
{
    const auto rows = sql.rows(u"select ID,BH,DH,PX,DWYL,bzDWYL,BZ from deRCJF where ID=?"_s, {componentId});
    // A component deleted since the view was loaded stops the whole change here, before any write.
    if (rows.empty())
        throw DatabaseError(u"该材机已不存在，请刷新。"_s.toStdString());
    const QVariantList &v = rows.front();
    // kind is set to 0 here only to fill its slot. The next line replaces it from deRCJ.
    Component component{v.at(0).toLongLong(), v.at(1).toString(), v.at(2).toString(), 0, v.at(3).toInt(),
                        v.at(4).toDouble(),   v.at(5).toDouble(), storedFlag(v.at(6))};
    component.kind = kindOf(sql, component.code);
    return component;
}

void BookComponents::recompute(SheetStatements &sql, const QString &quota, int kind) const
{
    const QuotaComponents::CostColumn cost = QuotaComponents::costColumnOf(kind);
    // A kind with no cost column contributes to no total, so the quota's columns and JJ stay as
    // they are.
    if (cost.column.isEmpty())
        return;
    // The sum covers every component of the quota in the categories of this cost, not just the one
    // that changed. For example, 2×10 + 0.5×4 gives 22. When no component matches, coalesce makes
    // the sum 0 instead of null.
    const double sum = sql.value(u"select coalesce(sum(a.DWYL*b.JG),0) from deRCJF a join deRCJ b on a.DH=b.DH "
                                 "where a.BH=? and instr(b.LY,?)>0 and b.CJLB in (%1)"_s.arg(cost.categories),
                                 {quota, m_keyword})
                           .toDouble();
    sql.exec(u"update deB set "_s + cost.column + u"=? where BH=?"_s, {wktRound(sum, 2), quota});
    // This must run after the column update so JJ includes the new value. Null columns count as 0,
    // so RG 22, CL null and JX 3 give JJ 25.
    sql.exec(u"update deB set JJ=coalesce(RG,0)+coalesce(CL,0)+coalesce(JX,0) where BH=?"_s, {quota});
}

BookComponentOutcome BookComponents::setConsumption(qint64 componentId, double consumption)
{
    BookComponentOutcome outcome;
    outcome.componentId = componentId;
    // componentId is set before the transaction, so a failed change still tells the view which row
    // it concerned.
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        const Component component = readComponent(sql, componentId);
        sql.exec(u"update deRCJF set DWYL=? where ID=?"_s, {consumption, componentId});
        // The update above already happened inside the same transaction, so the sum sees the new
        // consumption.
        recompute(sql, component.quota, component.kind);
    }, &outcome.message);
    return outcome;
}

BookComponentOutcome BookComponents::restoreConsumption(qint64 componentId)
{
    BookComponentOutcome outcome;
    outcome.componentId = componentId;
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        const Component component = readComponent(sql, componentId);
        // A non-standard component, or one already at its standard value, returns without a write.
        // The outcome still counts as ok.
        if (!component.standardComponent || component.consumption == component.standard)
            return;
        sql.exec(u"update deRCJF set DWYL=bzDWYL where ID=?"_s, {componentId});
        recompute(sql, component.quota, component.kind);
    }, &outcome.message);
    return outcome;
}

void BookComponents::refuseDuplicate(SheetStatements &sql, const QString &quota, const QString &code,
                                     const QString &verb) const
{
    // The duplicate test looks at deRCJF alone, without the keyword filter. The existence test
    // that follows applies the filter through kindOf.
    if (sql.value(u"select count(1) from deRCJF where BH=? and DH=?"_s, {quota, code}).toInt() > 0)
        throw DatabaseError(QString(u"已经有该材机［"_s + code + u"］，不能进行"_s + verb + u"。"_s).toStdString());
    if (kindOf(sql, code) == 0)
        throw DatabaseError(QString(u"材机库中没有该材机［"_s + code + u"］。"_s).toStdString());
}

BookComponentOutcome BookComponents::addResource(const QString &quota, const QString &code)
{
    BookComponentOutcome outcome;
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        if (sql.value(u"select count(1) from deB where BH=?"_s, {quota}).toInt() == 0)
            throw DatabaseError(u"该定额已不存在，请刷新。"_s.toStdString());
        refuseDuplicate(sql, quota, code, u"添加"_s);
        // The new component goes one place after the quota's highest PX, or takes place 1 when the
        // quota has no components.
        const int order = sql.value(u"select coalesce(max(PX),0)+1 from deRCJF where BH=?"_s, {quota}).toInt();
        // Consumption is 0, so the new component adds nothing to any cost and no recompute is
        // needed.
        sql.exec(u"insert into deRCJF(BH,DH,DWYL,bzDWYL,BZ,PX) values(?,?,0,0,0,?)"_s, {quota, code, order});
        outcome.componentId = sql.value(u"select last_insert_rowid()"_s).toLongLong();
    }, &outcome.message);
    return outcome;
}

BookComponentOutcome BookComponents::replaceResource(qint64 componentId, const QString &code)
{
    BookComponentOutcome outcome;
    outcome.componentId = componentId;
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        const Component component = readComponent(sql, componentId);
        refuseDuplicate(sql, component.quota, code, u"替换"_s);
        // Setting BZ to 0 makes the replaced component non-standard, so restoreConsumption ignores
        // it from now on.
        sql.exec(u"update deRCJF set DH=?,BZ=0 where ID=?"_s, {code, componentId});
        // A zero consumption adds nothing to any sum, so swapping the resource cannot change a
        // cost.
        if (component.consumption == 0)
            return;
        // The new resource may be of another kind: both cost columns follow.
        recompute(sql, component.quota, component.kind);
        // Take an old kind of 1 and a new kind of 2. The first recompute drops the old resource's
        // share from kind 1's column, and this one adds the new resource's share to kind 2's.
        const int kind = kindOf(sql, code);
        if (kind != component.kind)
            recompute(sql, component.quota, kind);
    }, &outcome.message);
    return outcome;
}

BookComponentOutcome BookComponents::removeComponent(qint64 componentId)
{
    BookComponentOutcome outcome;
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        const Component component = readComponent(sql, componentId);
        sql.exec(u"delete from deRCJF where ID=?"_s, {componentId});
        // Later components move up one place. Removing PX 3 from 1..5 leaves 1..4.
        sql.exec(u"update deRCJF set PX=PX-1 where BH=? and PX>?"_s, {component.quota, component.order});
        if (component.consumption != 0)
            recompute(sql, component.quota, component.kind);
        // After the shift, this picks the component that now holds the removed place. If the
        // removed one was last, it picks the one before it. If none is left, the null converts to
        // ID 0.
        outcome.componentId = sql.value(u"select ID from deRCJF where BH=? and PX<=? order by PX desc limit 1"_s,
                                        {component.quota, component.order})
                                  .toLongLong();
    }, &outcome.message);
    return outcome;
}

BookComponentOutcome BookComponents::copySimilar(const QString &quota, const QString &source)
{
    BookComponentOutcome outcome;
    outcome.ok = runInTransaction(m_database, [&](SheetStatements &sql) {
        // Reading rows rather than a single value tells a missing quota apart from a BZ of 0.
        const auto target = sql.rows(u"select BZ from deB where BH=?"_s, {quota});
        if (target.empty())
            throw DatabaseError(u"该定额已不存在，请刷新。"_s.toStdString());
        if (storedFlag(target.front().at(0)))
            throw DatabaseError(u"标准定额不能借用其他定额的材机。"_s.toStdString());
        // The quota itself is refused as a source.
        if (source == quota || sql.value(u"select count(1) from deB where BH=?"_s, {source}).toInt() == 0)
            throw DatabaseError(QString(u"没有可借用的定额［"_s + source + u"］。"_s).toStdString());
        // Several deB rows may share the source code; only the one with the lowest ID is copied.
        // The costs are copied as they are rather than recomputed.
        sql.exec(u"update deB set (XM,DW,JJ,RG,CL,JX,ZJF)=(select XM,DW,JJ,RG,CL,JX,ZJF from deB s "
                 "where s.BH=? order by s.ID limit 1) where BH=?"_s,
                 {source, quota});
        sql.exec(u"delete from deRCJF where BH=?"_s, {quota});
        // The copies keep the source's consumption and order. bzDWYL and BZ are set to 0.
        sql.exec(u"insert into deRCJF(BH,DH,DWYL,bzDWYL,BZ,PX) select ?,DH,DWYL,0,0,PX from deRCJF where BH=?"_s,
                 {quota, source});
    }, &outcome.message);
    return outcome;
}
