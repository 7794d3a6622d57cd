// The project template indexes the ways the calculation steps reach rows: a sheet's rows of
// one kind, a division by its key or its number, the component lines of a quota row.
#include "OpenProjectTest.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// An empty fixture: the tests only need EngineTest's opened project database, reached here as db.
class CalculationIndexesTest : public EngineTest
{
};

// Each case asks SQLite for the query plan of one lookup and passes only if the plan text names
// the expected index, so a lookup that falls back to a table scan or picks another index fails.
TEST_F(CalculationIndexesTest, StepLookupsUseAnIndex)
{
    struct Case {
        // The statement in the form the calculation steps issue it, with literal values in place
        // of bound ones.
        QString lookup;
        // The text expected after "INDEX " in the plan: a bare index name, or the name plus the
        // columns it is used on, as for pZCSB_Sheet, where FLID must be matched through the index
        // as well; the pHZQF_Key entry stops before its closing parenthesis, so further index
        // columns may follow.
        QString index;
    };
    const Case cases[] = {
        {u"select * from GCL where GCID=7 and ZLB=2 and SJLB=33"_s, u"GCL_Sheet"_s},
        {u"select 1 from GCL where GCID=7 and ZLID='HF01' and (SJLB between 0 and 9) and HFDC<>0"_s, u"GCL_Key"_s},
        {u"select * from ZCSB where GCID=7 and ZLB=2 and SJLB in (33,43)"_s, u"ZCSB_Sheet"_s},
        {u"select 1 from ZCSB where GCID=7 and (SJLB between 0 and 9) and HFDC<>0 and ZLID='HF01'"_s, u"ZCSB_Key"_s},
        {u"select * from ZMCJ where GCID=7 and DEID=12"_s, u"ZMCJ_Quota"_s},
        {u"select * from pYSB where GCID=7 and ZLB=2 and SJLB=36"_s, u"pYSB_Sheet"_s},
        {u"select * from pCLJX where GCID=7 and ZLB=2 and CJLB=3 and MC='水泥'"_s, u"pCLJX_Sheet"_s},
        {u"select * from pZCSB where GCID=7 and ZLB=2 and SJLB in (33,43)"_s, u"pZCSB_Sheet"_s},
        {u"select * from pZCSB where GCID=7 and ZLB=2 and SJLB in (38,48) and FLID='HF01'"_s,
         u"pZCSB_Sheet (GCID=? AND ZLB=? AND SJLB=? AND FLID=?)"_s},
        {u"select * from pYSB where GCID=7 and ZLB=2 and SJLB=1 and XH='一'"_s, u"pYSB_LevelOne"_s},
        {u"select ZLB,sum(HJ_FYJE) from pYSB where GCID=7 and SJLB=33 and YCFY<>0 and ZLB in (1,2,3) group by ZLB"_s,
         u"pYSB_OneOff"_s},
        {u"select FLID,sum(FY01) from pHZQF where GCID=7 and ZLB=2 and SJLB=3 and FLID in ('HF01','HF02') group by FLID"_s,
         u"pHZQF_Sheet (GCID=? AND ZLB=? AND SJLB=? AND FLID=?)"_s},
        {u"select * from pHZQF where GCID=7 and ZLB=2 and (SJLB between 0 and 9) and ZLID in ('HF01','HF02')"_s,
         u"pHZQF_Key (GCID=? AND ZLB=? AND ZLID=?"_s},
        {u"select * from HZB where GCID=7 and SJLB=1 and XH='一' and GCMC='基础工程'"_s,
         u"HZB_Division (GCID=? AND SJLB=? AND XH=? AND GCMC=?)"_s},
    };
    for (const Case &c : cases) {
        // Each plan row becomes one line, and the lines are joined so that one search covers every
        // node of the plan and the whole plan can be printed on failure.
        const QString plan = readLines(db, u"explain query plan "_s + c.lookup).join(u'\n');
        // The prefix "INDEX " matches both SQLite's "USING INDEX" and "USING COVERING INDEX"
        // wording.
        EXPECT_TRUE(plan.contains(u"INDEX "_s + c.index)) << c.lookup.toStdString() << "\n" << plan.toStdString();
    }
}

} // namespace
