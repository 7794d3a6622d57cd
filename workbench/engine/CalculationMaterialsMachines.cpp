// The material and machine summary (pCLJX) of a sheet: the consumptions of the quota rows'
// components, mixes split into their parts through the library, items grouped by name,
// model (规格), unit and budget price, amounts, differences and one total per kind.
#include "workbench/engine/CalculationEngine.h"

#include "core/data/AttachedWorkingCopy.h"
#include "core/data/uDM.h"

#include <QSqlQuery>

#include <optional>

namespace {

// Kinds of the new rows until the earlier summary is gone: material, machine.
constexpr int NewMaterial = 7;
constexpr int NewMachine = 9;

const QString sheetRows = QStringLiteral("GCID={g} and ZLB={z}");

// A component's place in the sheet's order (DEPX, then PX, then ID) as one integer, so that a
// group's place is the least of its rows' places without numbering the rows first: 20 bits of
// DEPX, 12 of PX, 31 of ID. A row outside those ranges is left to the ranked order below.
const QString packedOrder = QStringLiteral("a.DEPX*8796093022208+a.PX*2147483648+a.ID");
const QString packedOrderFits = QStringLiteral(
    "typeof(a.DEPX)='integer' and typeof(a.PX)='integer' and a.DEPX between 0 and 1048575 "
    "and a.PX between 0 and 4095 and a.ID between 0 and 2147483647");
const QString rankedOrder = QStringLiteral("row_number() over (order by a.DEPX,a.PX,a.ID)");

// The components of the sheet's quota lines with their place (seq): mixes 6, materials 7,
// machines 9. All of them are read again by each use, which costs less than copying every
// component aside once.
QString componentRows(const QString &order, const QString &fits)
{
    return QStringLiteral("work as not materialized (select %1 as seq,%2 as fits,a.DH,a.MC,a.GG,a.DW,a.SL,a.JG,"
                          "a.SCJG,a.CJLB+4 as CJLB,a.LY,a.BeiZhu,a.BZ from GCL b cross join ZMCJ a on b.ID=a.DEID "
                          "where a.GCID={g} and a.CJLB in (2,3,5) and b.GCID={g} and b.ZLB={z} and b.SJLB=?)")
        .arg(order, fits);
}

// A consumption is the quota row's quantity times the amount per unit.
const QString updateConsumptions = QStringLiteral(
    "update ZMCJ set SL=round(ZMCJ.DWYL*b.SL+0.0000000001,4) from GCL b where ZMCJ.GCID={g} "
    "and ZMCJ.DEID in (%1) and b.ID=ZMCJ.DEID and ZMCJ.SL is not round(ZMCJ.DWYL*b.SL+0.0000000001,4)");
// The grouping of the summary: kind, name, model, unit and budget price.
const QString groupKey = QStringLiteral("case when CJLB=9 then 9 else 7 end,MC,ifnull(GG,''),DW,JG");

// Consumptions have four decimals. A group's consumption is summed in whole units of 0.0001, so
// that it is the same double whichever rows it was summed over or moved by, in whatever order.
QString consumptionUnits(const QString &consumption)
{
    return QStringLiteral("cast(round(%1*10000) as integer)").arg(consumption);
}
const QString fromConsumptionUnits = QStringLiteral("/10000.0");

// Each part of a mix (b, from the library's parts by the mix's code b.zDH) with the material it
// is (c, the library's first row of the part's code).
QString mixPartsJoin(const QString &library)
{
    return QStringLiteral("%1.dePJF b join %1.deRCJ c on c.ID=(select min(ID) from %1.deRCJ where DH=b.fDH)")
        .arg(library);
}

// The parts of the sheet's mixes, read once per part from the library (one library row per
// code, so that a code listed under several versions counts once); a part the user priced in
// the previous summary keeps the market price of the first such row. Mix rows of one code and
// quantity are split once: each part is the mix quantity times its share, rounded as for one
// row, times their count. A part's place is text, which sorts after every number: parts
// follow all components, by their first mix row's place and then in the library's order.
QString mixParts(const QString &library)
{
    return QStringLiteral(
               "mixes as (select min(seq) as seq,min(fits) as fits,DH,SL,count(*) as n from work where CJLB=6 "
               "group by DH,SL),"
               "earlier as (select MC,ifnull(GG,'') as GG,DW,SCJG,min(ID) from pCLJX where GCID={g} and ZLB={z} "
               "and CJLB=? group by MC,ifnull(GG,''),DW),"
               "library as materialized (select row_number() over (partition by b.zDH order by b.rowid) as part,"
               "b.zDH,b.DWYL,c.DH,c.MC,c.GG,c.DW,c.JG,case when o.MC is null then c.SCJG else o.SCJG end as SCJG,"
               "c.LY,c.BeiZhu,c.BZ from %1 "
               "left join earlier o on o.MC=c.MC and o.GG=ifnull(c.GG,'') and o.DW=c.DW "
               "where b.zDH in (select DH from mixes)),")
               .arg(mixPartsJoin(library))
        // Joined, not through arg(), which would take printf's "%01" for a marker.
        + QStringLiteral(
               "items as (select seq,fits,DH,MC,GG,DW,SL,JG,SCJG,CJLB,LY,BeiZhu,BZ from work "
               "where CJLB<>6 or DH not in (select zDH from library) "
               "union all select printf('%019d%010d',m.seq,p.part),m.fits,p.DH,p.MC,p.GG,p.DW,"
               "m.n*round(m.SL*p.DWYL+0.0000000001,4),p.JG,p.SCJG,7,p.LY,p.BeiZhu,p.BZ "
               "from mixes m join library p on p.zDH=m.DH)");
}

} // namespace

// The consumptions of the sheet, mixes split into their parts when a library is given (a mix
// without parts in the library stays a material at its own price rather than dropping out of
// the totals), grouped by kind, name, model, unit and budget price in the order of each
// group's first row, which gives the group its code, market price and source. The new rows
// are written under working kinds and take their own kinds once the earlier summary is gone,
// whose market prices the parts read.
void CalculationEngine::summariseMaterialsMachines(int zlb, const QString &library) const
{
    // The sheet's quota rows lead, so that only their components are visited, not the
    // sub-project's.
    run(updateConsumptions.arg(QStringLiteral("select ID from GCL where GCID={g} and ZLB={z} and SJLB=?")), zlb,
        {RowKind::QuotaLine});
    run(QStringLiteral("delete from pCLJX where ") + sheetRows + QStringLiteral(" and CJLB between 6 and 9"), zlb);
    // Only when the components fit the packed order, else (a rare project, or no components)
    // numbered in their order first.
    if (insertGroups(zlb, library, packedOrder, packedOrderFits) == 0)
        insertGroups(zlb, library, rankedOrder, QStringLiteral("1"));
    run(QStringLiteral("delete from pCLJX where ") + sheetRows + QStringLiteral(" and CJLB in (3,5,39,59)"), zlb);
    run(QStringLiteral("update pCLJX set CJLB=CJLB-4 where ") + sheetRows + QStringLiteral(" and CJLB in (?,?)"),
        zlb, {NewMaterial, NewMachine});
    run(QStringLiteral("insert into pCLJX(GCID,ZLB,MC,HJG,HSCJG,JHJ,CJLB) select {g},{z},'合计',sum(HJG),"
                       "sum(HSCJG),sum(JHJ),CJLB*10+9 from pCLJX where GCID={g} and ZLB={z} and CJLB in (3,5) "
                       "group by CJLB order by CJLB"),
        zlb);
}

// One sort of the items into their groups, then the few groups in the order of their first
// rows; none are written unless every component has its place under order. Returns how many.
int CalculationEngine::insertGroups(int zlb, const QString &library, const QString &order, const QString &fits) const
{
    const QString rows = library.isEmpty() ? QStringLiteral("items as (select * from work)") : mixParts(library);
    QVariantList values{RowKind::QuotaLine};
    if (!library.isEmpty())
        values.append(RowKind::Material);
    return open(QStringLiteral("with ") + componentRows(order, fits) + QStringLiteral(",") + rows
                    + QStringLiteral(
                        // A second min() would leave the bare columns to either row: a sum counts the
                        // unplaced rows.
                        ",grouped as (select min(seq) as seq,sum(not fits) as unplaced,DH,MC,ifnull(GG,'') as GG,DW,"
                        "sum(") + consumptionUnits(QStringLiteral("SL")) + QStringLiteral(")") + fromConsumptionUnits
                    + QStringLiteral(" as SL,JG,SCJG,case when CJLB=9 then 9 else 7 end as kind,LY,BeiZhu,BZ "
                                     "from items group by ")
                    + groupKey
                    + QStringLiteral("),"
                        "priced as (select *,round(SL*JG+0.0000000001,{A}) as HJG,"
                        "round(SL*SCJG+0.0000000001,{A}) as HSCJG from grouped) "
                        "insert into pCLJX(GCID,ZLB,DH,MC,GG,DW,SL,JG,SCJG,CJLB,LY,BeiZhu,BZ,HJG,HSCJG,JDJ,JHJ) "
                        "select {g},{z},DH,MC,GG,DW,SL,JG,SCJG,kind,LY,BeiZhu,BZ,HJG,HSCJG,round(SCJG-JG,{P}),"
                        "round(HSCJG-HJG,{A}) from priced where not exists(select 1 from grouped where unplaced) "
                        "order by seq"),
                zlb, values)
        .numRowsAffected();
}

// Mixes are split unless the sub-project switches it off; their parts come from a working copy
// of the library, attached for this step only unless the caller attached it already. Without
// the library the step does nothing and fails, so that the previous summary stays whole.
bool CalculationEngine::calcMaterialsMachines(int zlb, QString *error)
{
    if (!knownSheet(zlb, error))
        return false;
    // A hidden sheet has no materials: nothing of an earlier run may count anywhere. Its rows
    // stay, with their amounts cleared, because they alone hold the market prices the user gave
    // the parts of mixes, which the next run on the shown sheet takes up again.
    if (!m_context.sheetShown.at(static_cast<std::size_t>(zlb))) {
        return runInTransaction(
            [&] {
                run(QStringLiteral("delete from pCLJX where ") + sheetRows + QStringLiteral(" and CJLB not in (?,?)"),
                    zlb, {RowKind::Material, RowKind::Machine});
                run(QStringLiteral("update pCLJX set SL=0,HJG=0,HSCJG=0,JDJ=0,JHJ=0 where ") + sheetRows, zlb);
            },
            error);
    }
    const WaitScope wait(m_dm, QStringLiteral("正在计算材料及机械，请稍候..."));
    return runWithMixLibrary([&](const QString &library) { summariseMaterialsMachines(zlb, library); }, error);
}

bool CalculationEngine::runWithMixLibrary(const std::function<void(const QString &library)> &statements,
                                          QString *error) const
{
    std::optional<AttachedWorkingCopy> ownLibrary;
    const AttachedWorkingCopy *library = nullptr;
    if (settingOn(QStringLiteral("cjFJPB"), true)) {
        try {
            library = m_context.library ? m_context.library.get()
                                        : &ownLibrary.emplace(m_dm, m_context.connection,
                                                              m_context.resourceLibrary, LibraryAlias);
        } catch (const DatabaseError &failure) {
            *error = failure.text();
            return false;
        }
        if (!library->attached()) {
            *error = QStringLiteral("人材机库无法使用，材料及机械未计算。\n") + library->error();
            return false;
        }
    }
    return runInTransaction([&] { statements(library ? library->alias() : QString()); }, error);
}

bool CalculationEngine::calcMaterialsMachinesOfRows(int zlb, const QVariantList &rows, QString *error)
{
    if (!knownSheet(zlb, error))
        return false;
    if (!m_context.sheetShown.at(static_cast<std::size_t>(zlb)))
        return calcMaterialsMachines(zlb, error);
    bool updated = false;
    return runWithMixLibrary([&](const QString &library) { updated = updateGroupsOfRows(zlb, library, rows); },
                             error)
        && (updated || calcMaterialsMachines(zlb, error));
}

// A quantity changes how much of each item the sheet consumes, never which groups it has or
// their order, code and prices: each group an edited row's components (or the parts of its
// mixes) fall in moves by what those consumptions change, read before they are written.
// False, having written nothing, when a group does not find its one row or a consumption is
// unknown, so that the caller summarises anew.
bool CalculationEngine::updateGroupsOfRows(int zlb, const QString &library, const QVariantList &rows) const
{
    const QVariantList values = QVariantList{RowKind::QuotaLine} + rows;
    KeptQuery moved = open(QStringLiteral("with ") + movedConsumptions(library, rows.size())
                               + QStringLiteral(
                                   ",moved as (select kind,MC,GG,DW,JG,case when count(units)=count(*) then "
                                   "sum(units) end as units from moves group by kind,MC,GG,DW,JG) "
                                   "select t.ID,m.units,t.SL,(select count(*) from moved where units is not 0) "
                                   "from moved m left join pCLJX t on t.GCID={g} and t.ZLB={z} and t.CJLB=m.kind "
                                   "and t.MC is m.MC and t.GG is m.GG and t.DW is m.DW and t.JG is m.JG "
                                   "where m.units is not 0"),
                           zlb, values);
    QVariantList moves;
    while (moved.next()) {
        if (moved.isNull(0) || moved.isNull(1) || moved.isNull(2) || moved.value(3).toLongLong() * 2 <= moves.size())
            return false;
        moves << moved.value(0) << moved.value(1);
    }
    run(updateConsumptions.arg(placeholderList(rows.size())), zlb, rows);
    if (!moves.isEmpty())
        moveGroups(zlb, moves);
    return true;
}

// The edited rows' components by the group of the summary they fall in (kind of pCLJX, name,
// model, unit, budget price), each with how many units its consumption changes by; through the
// library, a mix splits into its parts, each row's part rounded as the summary rounds it. A mix
// without a code, which the summary drops once any mix has parts, moves by an unknown amount.
QString CalculationEngine::movedConsumptions(const QString &library, qsizetype rows)
{
    const QString change = consumptionUnits(QStringLiteral("now")) + u'-' + consumptionUnits(QStringLiteral("was"));
    QString statement =
        QStringLiteral("edited as materialized (select a.DH,a.MC,ifnull(a.GG,'') as GG,a.DW,a.JG,a.CJLB,a.SL as was,"
                       "round(a.DWYL*b.SL+0.0000000001,4) as now from GCL b cross join ZMCJ a on a.GCID={g} "
                       "and a.DEID=b.ID where b.GCID={g} and b.ZLB={z} and b.SJLB=? and b.ID in (%1) "
                       "and a.CJLB in (2,3,5))")
            .arg(placeholderList(rows));
    if (library.isEmpty())
        return statement
             + QStringLiteral(",moves as (select case when CJLB=5 then 5 else 3 end as kind,MC,GG,DW,JG,%1 as units "
                              "from edited)")
                   .arg(change);
    return statement
         + QStringLiteral(",parts as materialized (select e.DH,c.MC,ifnull(c.GG,'') as GG,c.DW,c.JG,"
                          "round(e.was*b.DWYL+0.0000000001,4) as was,round(e.now*b.DWYL+0.0000000001,4) as now "
                          "from edited e join %1 where b.zDH=e.DH and e.CJLB=2),"
                          "moves as (select case when CJLB=5 then 5 else 3 end as kind,MC,GG,DW,JG,"
                          "case when CJLB=2 and DH is null then null else %2 end as units from edited "
                          "where CJLB<>2 or DH is null or DH not in (select DH from parts) "
                          "union all select 3,MC,GG,DW,JG,%2 from parts)")
               .arg(mixPartsJoin(library), change);
}

// Each moved group (pairs of ID and units) takes its new consumption and amounts, then the
// totals of each kind are summed again and written where they differ.
void CalculationEngine::moveGroups(int zlb, const QVariantList &moves) const
{
    constexpr qsizetype batch = 1000;
    for (qsizetype first = 0; first < moves.size(); first += batch) {
        const QVariantList some = moves.mid(first, batch);
        run(QStringLiteral("with g(ID,units) as (values ") + QStringList(some.size() / 2, QStringLiteral("(?,?)")).join(u',')
                + QStringLiteral("),n as (select t.ID,(") + consumptionUnits(QStringLiteral("t.SL"))
                + QStringLiteral("+g.units)") + fromConsumptionUnits
                + QStringLiteral(" as SL from g join pCLJX t on t.ID=g.ID) "
                                 "update pCLJX as t set SL=n.SL,HJG=round(n.SL*t.JG+0.0000000001,{A}),"
                                 "HSCJG=round(n.SL*t.SCJG+0.0000000001,{A}),JHJ=round(round(n.SL*t.SCJG+0.0000000001,"
                                 "{A})-round(n.SL*t.JG+0.0000000001,{A}),{A}) from n where t.ID=n.ID"),
            zlb, some);
    }
    run(QStringLiteral("update pCLJX as t set HJG=s.HJG,HSCJG=s.HSCJG,JHJ=s.JHJ from (select CJLB*10+9 as kind,"
                       "sum(HJG) as HJG,sum(HSCJG) as HSCJG,sum(JHJ) as JHJ from pCLJX where GCID={g} and ZLB={z} "
                       "and CJLB in (3,5) group by CJLB) s where t.GCID={g} and t.ZLB={z} and t.CJLB=s.kind and "
                       "(t.HJG is not s.HJG or t.HSCJG is not s.HSCJG or t.JHJ is not s.JHJ)"),
        zlb);
}
