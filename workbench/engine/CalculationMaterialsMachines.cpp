// The material and machine summary (pCLJX) of a sheet: the consumptions of the quota rows'
// components, mixes split into their parts through the library, items grouped by name,
// model (规格), unit and budget price, amounts, differences and one total per kind.
#include "workbench/engine/CalculationEngine.h"

#include "core/data/AttachedWorkingCopy.h"
#include "core/data/uDM.h"

#include <QSqlQuery>

#include <optional>

namespace {

// Working kinds inside the step: mix, material, part of a mix, machine.
constexpr int WorkMix = 6;
constexpr int WorkMaterial = 7;
constexpr int WorkPart = 8;

const QString summaryColumns = QStringLiteral("GCID,ZLB,DH,MC,GG,DW,SL,JG,SCJG,CJLB,LY,BeiZhu,BZ");
const QString sheetRows = QStringLiteral("GCID={g} and ZLB={z}");
// The alias under which the library's working copy is attached for the step.
const QString LibraryAlias = QStringLiteral("rcjlib");

// A library part row: one row per code, so that a code listed under several versions counts once.
QString libraryPart(const QString &library)
{
    return QStringLiteral("c.ID=(select min(ID) from ") + library + QStringLiteral(".deRCJ where DH=b.fDH)");
}

} // namespace

// Each part takes the mix quantity times its share and its prices from the library; a part the
// user priced in the previous summary keeps that market price. A mix without parts in the
// library stays a material at its own price rather than dropping out of the totals.
void CalculationEngine::splitMixRows(int zlb, const QString &library) const
{
    const QString parts = library + QStringLiteral(".dePJF b join ") + library + QStringLiteral(".deRCJ c on ")
                          + libraryPart(library);
    run(QStringLiteral("insert into pCLJX(") + summaryColumns
            + QStringLiteral(") select a.GCID,a.ZLB,c.DH,c.MC,c.GG,c.DW,wktround(a.SL*b.DWYL,4),c.JG,c.SCJG,?,c.LY,"
                             "c.BeiZhu,c.BZ from pCLJX a join ")
            + parts
            + QStringLiteral(" where a.DH=b.zDH and a.GCID={g} and a.ZLB={z} and a.CJLB=? order by a.ID,b.rowid"),
        zlb, {WorkPart, WorkMix});
    run(QStringLiteral("delete from pCLJX where ") + sheetRows + QStringLiteral(" and CJLB=? and exists(select 1 from ")
            + parts + QStringLiteral(" where b.zDH=pCLJX.DH)"),
        zlb, {WorkMix});
    // The first earlier row of each name, model and unit, read once: no lookup per part.
    run(QStringLiteral("update pCLJX set SCJG=b.SCJG from (select MC,ifnull(GG,'') as GG,DW,SCJG,min(ID) "
                       "from pCLJX where GCID={g} and ZLB={z} and CJLB=? group by MC,ifnull(GG,''),DW) as b "
                       "where pCLJX.GCID={g} and pCLJX.ZLB={z} and pCLJX.CJLB=? and b.MC=pCLJX.MC and "
                       "b.GG=ifnull(pCLJX.GG,'') and b.DW=pCLJX.DW"),
        zlb, {RowKind::Material, WorkPart});
}

// library: the alias of the attached library, empty when mixes are not split.
void CalculationEngine::summariseMaterialsMachines(int zlb, const QString &library) const
{
    run(QStringLiteral("update ZMCJ set SL=wktround(DWYL*(select b.SL from GCL b where b.ID=ZMCJ.DEID),4) "
                       "where GCID={g} and exists(select 1 from GCL b where b.GCID={g} and b.ZLB={z} and "
                       "b.SJLB=? and b.ID=ZMCJ.DEID)"),
        zlb, {RowKind::QuotaLine});
    run(QStringLiteral("delete from pCLJX where ") + sheetRows + QStringLiteral(" and CJLB between 6 and 9"), zlb);
    run(QStringLiteral("insert into pCLJX(") + summaryColumns
            + QStringLiteral(") select GCID,{z},DH,MC,GG,DW,SL,JG,SCJG,CJLB+4,LY,BeiZhu,BZ from ZMCJ a "
                             "where GCID={g} and CJLB in (2,3,5) and exists(select 1 from GCL b where b.GCID={g} "
                             "and b.ZLB={z} and b.SJLB=? and b.ID=a.DEID) order by a.DEPX,a.PX,a.ID"),
        zlb, {RowKind::QuotaLine});
    if (!library.isEmpty())
        splitMixRows(zlb, library);
    run(QStringLiteral("update pCLJX set CJLB=? where ") + sheetRows + QStringLiteral(" and CJLB in (?,?)"), zlb,
        {WorkMaterial, WorkMix, WorkPart});
    run(QStringLiteral("delete from pCLJX where ") + sheetRows + QStringLiteral(" and CJLB in (3,5)"), zlb);
    run(QStringLiteral("insert into pCLJX(") + summaryColumns
            + QStringLiteral(") select {g},{z},first(DH),MC,ifnull(GG,''),DW,sum(SL),JG,first(SCJG),CJLB-4,first(LY),"
                             "first(BeiZhu),first(BZ) from (select * from pCLJX where GCID={g} and ZLB={z} and "
                             "CJLB in (7,9) order by ID) group by CJLB,MC,ifnull(GG,''),DW,JG order by min(ID)"),
        zlb);
    run(QStringLiteral("delete from pCLJX where ") + sheetRows + QStringLiteral(" and CJLB between 6 and 9"), zlb);
    run(QStringLiteral("update pCLJX set HJG=wktround(SL*JG,{A}),HSCJG=wktround(SL*SCJG,{A}) where ") + sheetRows
            + QStringLiteral(" and CJLB in (3,5)"),
        zlb);
    // The differences round as they are, without the nudge: a difference of exactly half a
    // cent goes to the even cent.
    run(QStringLiteral("update pCLJX set JDJ=round(SCJG-JG,{P}),JHJ=round(HSCJG-HJG,{A}) where ") + sheetRows
            + QStringLiteral(" and CJLB in (3,5)"),
        zlb);
    run(QStringLiteral("delete from pCLJX where ") + sheetRows + QStringLiteral(" and CJLB in (39,59)"), zlb);
    run(QStringLiteral("insert into pCLJX(GCID,ZLB,MC,HJG,HSCJG,JHJ,CJLB) select {g},{z},'合计',sum(HJG),"
                       "sum(HSCJG),sum(JHJ),CJLB*10+9 from pCLJX where GCID={g} and ZLB={z} and CJLB in (3,5) "
                       "group by CJLB order by CJLB"),
        zlb);
}

// Mixes are split unless the sub-project switches it off; their parts come from a working copy
// of the library, attached for this step only. Without the library the step does nothing and
// fails, so that the previous summary stays whole.
bool CalculationEngine::calcMaterialsMachines(int zlb, QString *error)
{
    if (!knownSheet(zlb, error))
        return false;
    // A hidden sheet has no materials: none of an earlier run may stay in its summary.
    if (!m_context.sheetShown.at(static_cast<std::size_t>(zlb)))
        return runInTransaction([&] { run(QStringLiteral("delete from pCLJX where ") + sheetRows, zlb); }, error);
    const WaitScope wait(m_dm, QStringLiteral("正在计算材料及机械，请稍候..."));
    std::optional<AttachedWorkingCopy> library;
    try {
        if (settingOn(QStringLiteral("cjFJPB"), true))
            library.emplace(m_dm, m_context.connection, m_context.resourceLibrary, LibraryAlias);
    } catch (const DatabaseError &failure) {
        *error = failure.text();
        return false;
    }
    if (library && !library->attached()) {
        *error = QStringLiteral("人材机库无法使用，材料及机械未计算。\n") + library->error();
        return false;
    }
    return runInTransaction([&] { summariseMaterialsMachines(zlb, library ? library->alias() : QString()); }, error);
}
