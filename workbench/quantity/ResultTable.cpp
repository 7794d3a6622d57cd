/*
 * Builds the bound query that reads one sheet's computed budget rows from pYSB, ordered by HFPX
 * and then PX.
 */
#include "workbench/quantity/ResultTable.h"

using namespace Qt::StringLiterals;

BoundStatement ResultTable::statement(int GCID, int ZLB)
{
    return {u"select ID,ZLID,case when ZLID=FLID then null else FLID end as FLID,XH,BZYJ,XMMC,DW,SL,SBJG,ZCJG,DEJJ,"
            "QZGZ,HJ_SB,HJ_ZC,HJ_FYJE,HJ_QZGZ,SJLB from pYSB where GCID=? and ZLB=? order by HFPX,PX"_s,
            {GCID, ZLB}};
}
