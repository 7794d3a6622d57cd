// The division rows of a sheet: the skeleton of pYSB under which the later steps hang their
// quota, material, fee and subtotal rows.
#include "workbench/engine/CalculationEngine.h"

#include "core/data/uDM.h"

namespace {

QString flagColumn(int number)
{
    return QStringLiteral("HFSJ%1").arg(number);
}

} // namespace

bool CalculationEngine::calcDivision(int zlb, QString *error)
{
    return runSheetStep(
        zlb,
        [&] {
            run(QStringLiteral("delete from pYSB where GCID={g} and ZLB={z} and (SJLB between 0 and 9)"), zlb);
            if (m_context.sheetShown.at(static_cast<std::size_t>(zlb))) {
                const WaitScope wait(m_dm, QStringLiteral("正在计算项目划分，请稍候..."));
                insertDivisionRows(zlb);
            }
        },
        error);
}

// Demolition takes the divisions that hold its quota rows. Building and installation also take
// the divisions that hold their main materials or equipment (ZCSB flags z and z + 2); a division
// flagged in both tables gets one row, named as the quantity sheet names it, so that the roll-up
// of the fee summary counts it once.
void CalculationEngine::insertDivisionRows(int zlb) const
{
    const QString columns = QStringLiteral("insert into pYSB(GCID,ZLID,FLID,XH,XMMC,DW,ZLB,SJLB,HFDC,HFTJ,HFPX,BeiZhu) ");
    if (zlb == 3) {
        run(columns
                + QStringLiteral("select {g},ZLID,FLID,BH,XM,DW,{z},SJLB,HFDC,HFTJ,HFPX,BeiZhu from GCL "
                                 "where GCID={g} and (SJLB between 0 and 9) and %1<>0 order by HFPX,ZLID")
                      .arg(flagColumn(zlb)),
            zlb);
        return;
    }
    run(columns
            + QStringLiteral(
                  "select {g},ZLID,FLID,BH,XM,DW,{z},SJLB,HFDC,HFTJ,HFPX,BeiZhu from ("
                  "select ZLID,FLID,BH,XM,DW,SJLB,HFDC,HFTJ,HFPX,BeiZhu,min(Source) from ("
                  "select 0 as Source,ZLID,FLID,BH,XM,DW,SJLB,HFDC,HFTJ,HFPX,BeiZhu from GCL "
                  "where GCID={g} and (SJLB between 0 and 9) and %1<>0 "
                  "union all select 1,ZLID,FLID,DH,MC,DW,SJLB,HFDC,HFTJ,HFPX,BeiZhu from ZCSB "
                  "where GCID={g} and (SJLB between 0 and 9) and (%1<>0 or %2<>0)) "
                  "group by ZLID) order by HFPX,ZLID")
                  .arg(flagColumn(zlb), flagColumn(zlb + 2)),
        zlb);
}
