// The fee summary of a sheet (division totals up the tree, the named fee lines by division),
// the cost summary of a sub-project with its shares, and the grand summary over the
// sub-projects of the project, before and after one of them is deleted.
#include "core/data/uDM.h"
#include "workbench/engine/CalculationEngine.h"

#include "OpenProjectTest.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class SummaryStepsTest : public EngineTest
{
protected:
    void SetUp() override { context.amountDecimals = 2; }

    CalculationEngine engine() { return CalculationEngine(fixture.dm(), context); }

    bool calcFeeSummary(int zlb)
    {
        QString error;
        const bool ok = engine().calcFeeSummary(zlb, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }

    bool calcSummary()
    {
        QString error;
        const bool ok = engine().calcSummary(&error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }

    bool calcGrandSummary()
    {
        QString error;
        const bool ok = engine().calcGrandSummary(&error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }

    // A division row of pYSB as the division step writes it, with stale totals of an earlier run.
    void division(int zlb, int level, const QString &zlid, const QString &flid, bool leaf, int order)
    {
        exec(u"insert into pYSB(GCID,ZLB,SJLB,ZLID,FLID,XH,XMMC,HFDC,HFPX,HJ_ZC,HJ_SB,HJ_FYJE,HJ_QZGZ,HJ_CL,HJ_JX) "
             "values(7,?,?,?,?,?,?,?,?,999,999,999,999,999,999)"_s,
             {zlb, level, zlid, flid, QString::number(order), QString(u"划分"_s + zlid), leaf ? 1 : 0, order});
    }

    // A fee row of a leaf division as the fee step writes it: kind 73, or 78 for its 合计.
    void fee(const QString &leaf, int kind, const QString &name, double amount, int order,
             std::array<double, 5> totals = {})
    {
        exec(u"insert into pYSB(GCID,ZLB,SJLB,ZLID,FLID,XMMC,HJ_FYJE,HJ_ZC,HJ_SB,HJ_QZGZ,HJ_CL,HJ_JX,PX) "
             "values(7,2,?,'QF',?,?,?,?,?,?,?,?,?)"_s,
             {kind, leaf, name, amount, totals[0], totals[1], totals[2], totals[3], totals[4], 700000 + order});
    }

    //   HF        root
    //   HF01      level 1
    //   HF0101    level 2, leaf
    //   HF0102    level 2, leaf
    //   HF02      level 1, leaf without fee rows
    void makeFeeSheet()
    {
        division(2, 0, u"HF"_s, u""_s, false, 0);
        division(2, 1, u"HF01"_s, u"HF"_s, false, 1);
        division(2, 2, u"HF0101"_s, u"HF01"_s, true, 2);
        division(2, 2, u"HF0102"_s, u"HF01"_s, true, 3);
        division(2, 1, u"HF02"_s, u"HF"_s, true, 4);
        const QString a = u"HF0101"_s;
        fee(a, 73, u"主要材料费"_s, 100, 1);
        fee(a, 73, u"人工费"_s, 300, 2);
        fee(a, 73, u"材料费"_s, 200, 3);
        fee(a, 73, u"机械费"_s, 50, 4);
        fee(a, 73, u"安装直接费"_s, 650, 5);
        fee(a, 73, u"建筑直接费"_s, 999, 6);
        fee(a, 73, u"企业管理费"_s, 90, 7);
        fee(a, 73, u"利润"_s, 60, 8);
        fee(a, 73, u"税金"_s, 70.5, 10);
        fee(a, 73, u"税金"_s, 10, 9); // a name twice: the later line counts
        fee(a, 78, u"合计"_s, 1500, 11, {100, 2000, 300, 200, 50});
        const QString b = u"HF0102"_s;
        fee(b, 73, u"人工费"_s, 120, 2);
        fee(b, 73, u"材料费"_s, 60.25, 3);
        fee(b, 73, u"机械费"_s, 10, 4);
        fee(b, 73, u"安装直接费"_s, 230.25, 5);
        fee(b, 73, u"利润"_s, 20, 8);
        fee(b, 78, u"合计"_s, 820.5, 11, {40, 0, 120, 60.25, 10});
    }

    // Division totals of pYSB as "ZLID|HJ_ZC|HJ_SB|HJ_FYJE|HJ_QZGZ|HJ_CL|HJ_JX".
    QStringList divisionTotals(int zlb)
    {
        return readLines(db, u"select ZLID,HJ_ZC,HJ_SB,HJ_FYJE,HJ_QZGZ,HJ_CL,HJ_JX from pYSB where GCID=7 and ZLB=? "
                             "and SJLB between 0 and 9 order by HFPX"_s,
                         {zlb});
    }

    // Cost-summary rows as "SJLB|XH|GCMC|CCGCF|JZGCF|AZGCF|SBGZF|QTFY|HJ|BL".
    QStringList summaryRows(const QString &filter)
    {
        return readLines(db, u"select SJLB,XH,GCMC,CCGCF,JZGCF,AZGCF,SBGZF,QTFY,HJ,BL from HZB where "_s + filter
                                 + u" order by SJLB,PX,ID"_s);
    }

    // Two top-level divisions (and one below them) on the quantity sheets, the level-1 rows
    // of the budget table with their fee totals, the price differences and other costs.
    void makeCostSummary()
    {
        exec(u"insert into GCL(GCID,ZLB,SJLB,ZLID,FLID,BH,XM,HFPX) values(7,0,1,'HF01','HF','1','线路工程',1),"
             "(7,0,1,'HF02','HF','2','通信工程',2),(7,0,2,'HF0101','HF01','1.1','基础',3),"
             "(8,0,1,'HF01','HF','1','线路工程',1)"_s);
        exec(u"insert into pYSB(GCID,ZLB,SJLB,XH,XMMC,HJ_FYJE,HJ_SB) values(7,1,1,'1','线路工程',1000,0),"
             "(7,2,1,'1','线路工程',3000,500),(7,2,1,'2','通信工程',2000,0),(7,3,1,'1','线路工程',400,100),"
             "(7,3,1,'2','通信',777,777),(7,2,2,'1.1','基础',5555,5555)"_s);
        exec(u"insert into BZJC(GCID,ZLB,SJLB,XM,FY) values(7,1,8,'合计',50),(7,2,8,'合计',150),"
             "(7,2,1,'安装工程编制年价差',150)"_s);
        exec(u"insert into QTF(GCID,XM,FY,PX) values(7,'项目管理费',999,1),(7,'合计',600,2),(7,'基本预备费',120,3),"
             "(7,'建设期贷款利息',30,4)"_s);
    }

    // JBXX: the header (1) and sub-projects 7 (PX 2), 8 (PX 1) and 9 (PX 3, never summarised).
    void makeProject()
    {
        exec(u"insert into JBXX(ID,XM,GCMC,PX,GCZJ) values(1,1,'工程',0,0)"_s);
        exec(u"insert into JBXX(ID,XM,GCMC,GCLX,PX,GCZJ) values(7,0,'技改工程','架空线路',2,0),"
             "(8,0,'检修工程','电缆线路',1,0),(9,0,'新工程','变电工程',3,123)"_s);
    }

    void subProjectTotal(int gcid, double cc, double jz, double az, double sb, double qt)
    {
        exec(u"insert into HZB(GCID,GCMC,CCGCF,JZGCF,AZGCF,SBGZF,QTFY,HJ,SJLB) values(?,'总费用合计',?,?,?,?,?,?,38)"_s,
             {gcid, cc, jz, az, sb, qt, cc + jz + az + sb + qt});
    }
};

// Installation sheet, 技改 project: the direct cost is 安装直接费.
//   Leaves from their 合计 rows: HF0101 ZC 100, SB 2000, FYJE 1500, QZGZ 300, CL 200, JX 50;
//     HF0102 40, 0, 820.5, 120, 60.25, 10. HF02 has none and drops its stale 999 to 0.
//   HF01 = HF0101 + HF0102: 140, 2000, 2320.5, 420, 260.25, 60; HF = HF01 + HF02.
//   pHZQF leaves (FY01 主要材料费, FY02 安装直接费, FY03..05 人工/材料/机械费, FY19 企业管理费,
//     FY20 利润, FY21 税金, FY24 合计): HF0101 100, 650, 300, 200, 50, 90, 60, 70.5 (the later
//     税金), 1500; HF0102 0, 230.25, 120, 60.25, 10, 0, 20, 0, 820.5; 建筑直接费 fills nothing.
//   HF01 and HF: 100, 880.25, 420, 260.25, 60, 90, 80, 70.5, 2320.5.
TEST_F(SummaryStepsTest, FeeSummaryCarriesLeafFeesUpTheDivisions)
{
    makeFeeSheet();
    division(1, 0, u"JZ"_s, u""_s, false, 0);
    exec(u"insert into pHZQF(GCID,ZLB,ZLID,FY01) values(7,2,'OLD',5),(7,1,'JZ',6)"_s);
    ASSERT_TRUE(calcFeeSummary(2));

    EXPECT_EQ(divisionTotals(2),
              (QStringList{u"HF|140|2000|2320.5|420|260.25|60"_s, u"HF01|140|2000|2320.5|420|260.25|60"_s,
                           u"HF0101|100|2000|1500|300|200|50"_s, u"HF0102|40|0|820.5|120|60.25|10"_s,
                           u"HF02|0|0|0|0|0|0"_s}));
    EXPECT_EQ(readLines(db, u"select ZLID,FLID,XH,MC,SJLB,HFDC,FY01,FY02,FY03,FY04,FY05,FY19,FY20,FY21,FY24,FY06,FY22 "
                            "from pHZQF where GCID=7 and ZLB=2 order by HFPX"_s),
              (QStringList{u"HF||0|划分HF|0|0|100|880.25|420|260.25|60|90|80|70.5|2320.5|0|0"_s,
                           u"HF01|HF|1|划分HF01|1|0|100|880.25|420|260.25|60|90|80|70.5|2320.5|0|0"_s,
                           u"HF0101|HF01|2|划分HF0101|2|1|100|650|300|200|50|90|60|70.5|1500|0|0"_s,
                           u"HF0102|HF01|3|划分HF0102|2|1|0|230.25|120|60.25|10|0|20|0|820.5|0|0"_s,
                           u"HF02|HF|4|划分HF02|1|1|0|0|0|0|0|0|0|0|0|0|0"_s}));
    // The building sheet is another sheet: its rows stay as they were.
    EXPECT_EQ(divisionTotals(1), QStringList{u"JZ|999|999|999|999|999|999"_s});
    EXPECT_EQ(readLines(db, u"select ZLID,FY01 from pHZQF where ZLB=1"_s), QStringList{u"JZ|6"_s});
    EXPECT_EQ(fixture.notifier().waitText, u"正在汇总取费，请稍候..."_s);
    EXPECT_FALSE(fixture.notifier().waitShown);

    // A second run gives the same rows.
    ASSERT_TRUE(calcFeeSummary(2));
    EXPECT_EQ(readCount(db, u"select count(*) from pHZQF where ZLB=2"_s), 5);
    EXPECT_EQ(divisionTotals(2).first(), u"HF|140|2000|2320.5|420|260.25|60"_s);
}

// A hidden sheet, or one without divisions, ends with zero totals and no fee summary rows,
// never the amounts of an earlier run.
TEST_F(SummaryStepsTest, HiddenOrEmptySheetKeepsNoAmounts)
{
    makeFeeSheet();
    ASSERT_TRUE(calcFeeSummary(2));
    context.sheetShown = {false, true, false, true};
    fixture.notifier().waitText.clear();
    ASSERT_TRUE(calcFeeSummary(2));
    EXPECT_EQ(readCount(db, u"select count(*) from pHZQF where GCID=7"_s), 0);
    for (const QString &line : divisionTotals(2))
        EXPECT_TRUE(line.endsWith(u"|0|0|0|0|0|0"_s)) << line.toStdString();
    EXPECT_EQ(fixture.notifier().waitText, QString());

    context.sheetShown = {false, true, true, true};
    ASSERT_TRUE(calcFeeSummary(2));
    exec(u"delete from pYSB where SJLB between 0 and 9"_s);
    ASSERT_TRUE(calcFeeSummary(2));
    EXPECT_EQ(readCount(db, u"select count(*) from pHZQF where GCID=7"_s), 0);
}

// A statement that fails ends the step with its reason and leaves the last run's rows.
TEST_F(SummaryStepsTest, FailedFeeSummaryKeepsTheLastRun)
{
    makeFeeSheet();
    ASSERT_TRUE(calcFeeSummary(2));
    exec(u"alter table pHZQF drop column FY21"_s);
    QString error;
    EXPECT_FALSE(engine().calcFeeSummary(2, &error));
    EXPECT_TRUE(error.contains(u"FY21"_s)) << error.toStdString();
    EXPECT_EQ(divisionTotals(2).first(), u"HF|140|2000|2320.5|420|260.25|60"_s);
    EXPECT_EQ(readCount(db, u"select count(*) from pHZQF where GCID=7"_s), 5);
    EXPECT_FALSE(engine().calcFeeSummary(4, &error));
    EXPECT_EQ(error, u"未知的工程量表：4"_s);
}

// 技改 substation project (no 改造 in the names), amounts to 2 decimals.
//   线路工程: 建筑 1000, 安装 3000, 拆除 400, 设备 500 + 100 = 600; HJ 5000.
//   通信工程: 安装 2000 (the demolition row "通信" differs in name: nothing); HJ 2000.
//   小计 (6): 400, 1000, 5000, 600, 0 = 7000.   编制年价差 (11, 三): 建筑 50, 安装 150 = 200.
//   其他费用 (21, 四): 合计 600 + 基本预备费 120 = 720.
//   技术改造项目费用合计 (28): 400, 1050, 5150, 600, 720 = 7920.  特殊项目 (31, 五): 30.
//   总费用合计 (38): 400, 1050, 5150, 600, 750 = 7950.
//   BL = HJ / 7950 × 100 to 2 decimals: 5000 -> 62.893 = 62.89; 2000 -> 25.157 = 25.16;
//     7000 -> 88.050 = 88.05; 200 -> 2.516 = 2.52; 720 -> 9.057 = 9.06; 7920 -> 99.623 = 99.62;
//     30 -> 0.377 = 0.38; 7950 -> 100.
//   Shares (41): 400 -> 5.031 = 5.03; 1050 -> 13.208 = 13.21; 5150 -> 64.780 = 64.78;
//     600 -> 7.547 = 7.55; 750 -> 9.434 = 9.43; HJ 100.
TEST_F(SummaryStepsTest, CostSummaryWithItsShares)
{
    makeProject();
    makeCostSummary();
    exec(u"insert into HZB(GCID,GCMC,SJLB,HJ) values(7,'旧行',1,1),(8,'别的工程',38,5)"_s);
    exec(u"insert into GCBL(GCID,blName,blValue,blType) values(7,'工程造价',1,1)"_s);
    ASSERT_TRUE(calcSummary());

    EXPECT_EQ(summaryRows(u"GCID=7 and SJLB<90"_s),
              (QStringList{u"1|1|线路工程|400|1000|3000|600|0|5000|62.89"_s,
                           u"1|2|通信工程|0|0|2000|0|0|2000|25.16"_s,
                           u"6||小  计|400|1000|5000|600|0|7000|88.05"_s,
                           u"11|三|编制年价差|0|50|150|0|0|200|2.52"_s,
                           u"21|四|其他费用|0|0|0|0|720|720|9.06"_s,
                           u"28||技术改造项目费用合计|400|1050|5150|600|720|7920|99.62"_s,
                           u"31|五|特殊项目|0|0|0|0|30|30|0.38"_s,
                           u"38||总费用合计|400|1050|5150|600|750|7950|100"_s,
                           u"41||各项占合计总费用的比例|5.03|13.21|64.78|7.55|9.43|100|0"_s}));
    EXPECT_EQ(variables(VariableKind::ProjectCost), (std::map<QString, double>{{u"工程造价"_s, 7950}}));
    EXPECT_EQ(summaryRows(u"GCID=8 and SJLB=38"_s), QStringList{u"38||别的工程|0|0|0|0|0|5|0"_s});
    // It ends with the grand summary: sub-project 8 (PX 1) first.
    EXPECT_EQ(readLines(db, u"select GCID,XH,HJ from HZB where SJLB=91 order by XH"_s),
              (QStringList{u"8|01|5"_s, u"7|02|7950"_s}));
    EXPECT_EQ(fixture.notifier().waitText, u"正在计算总汇总，请稍候..."_s);
    EXPECT_TRUE(fixture.notifier().messages.isEmpty());
}

// After an edit of quota row 100 of the installation sheet, whose fee summary raised its level-1
// division 1 线路工程 from 3000 to 3100 and its equipment from 500 to 520, the summary follows it
// in the rows of the last run (same keys):
//   线路工程: 400, 1000, 3100, 520 + 100 = 620; HJ 5120.   小计: 400, 1000, 5100, 620, 0 = 7120.
//   技术改造项目费用合计: 400, 1050, 5250, 620, 720 = 8040.   总费用合计: 400, 1050, 5250, 620, 750 = 8070.
//   BL of 8070: 5120 -> 63.44; 2000 -> 24.78; 7120 -> 88.23; 200 -> 2.48; 720 -> 8.92;
//     8040 -> 99.63; 30 -> 0.37.   Shares: 4.96, 13.01, 65.06, 7.68, 9.29.
// Rows that the whole step would not write over in place (a division added, a total row lost,
// the shares gone with a total below 0) or a hidden sheet make it summarise the whole
// sub-project, as the whole step does.
TEST_F(SummaryStepsTest, SummaryOfEditedRows)
{
    const struct {
        const char *what;
        const char *change;
        bool shown; // the installation sheet
        bool inPlace;
    } cases[] = {
        {"in place", nullptr, true, true},
        {"a division added", "insert into GCL(GCID,ZLB,SJLB,ZLID,FLID,BH,XM,HFPX) values(7,0,1,'HF03','HF','3','新',5)",
         true, false},
        {"a total row lost", "delete from HZB where GCID=7 and SJLB=21", true, false},
        {"the shares gone", "update pYSB set HJ_FYJE=-99999 where GCID=7 and ZLB=1 and SJLB=1", true, false},
        {"a hidden sheet", nullptr, false, false},
    };
    makeProject();
    makeCostSummary();
    exec(u"update pYSB set ZLID='HF01',FLID='HF' where GCID=7 and ZLB=2 and SJLB=1 and XH='1'"_s);
    exec(u"insert into pYSB(GCID,ZLB,SJLB,ZLID,FLID,XH,XMMC) values(7,2,0,'HF','','','根')"_s);
    exec(u"insert into GCL(ID,GCID,ZLB,SJLB,ZLID,FLID,SL) values(100,7,2,33,'DE1','HF01',1)"_s);
    const QString rows = u"select ID,SJLB,XH,GCMC,CCGCF,JZGCF,AZGCF,SBGZF,QTFY,HJ,BL from HZB where GCID=7 order by ID"_s;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        context.sheetShown = {false, true, c.shown, true};
        exec(u"update pYSB set HJ_FYJE=3000,HJ_SB=500 where GCID=7 and ZLB=2 and SJLB=1 and XH='1'"_s);
        ASSERT_TRUE(calcSummary());
        exec(u"update pYSB set HJ_FYJE=3100,HJ_SB=520 where GCID=7 and ZLB=2 and SJLB=1 and XH='1'"_s);
        if (c.change != nullptr)
            exec(QString::fromUtf8(c.change));
        QString error;
        bool inPlace = !c.inPlace;
        ASSERT_TRUE(engine().calcSummaryOfRows(2, {100}, &error, &inPlace)) << error.toStdString();
        EXPECT_EQ(inPlace, c.inPlace);
        const QStringList summary = readLines(db, rows);
        ASSERT_TRUE(calcSummary());
        EXPECT_EQ(summary, readLines(db, rows));
        if (!c.inPlace)
            continue;
        EXPECT_EQ(summaryRows(u"GCID=7 and SJLB<90"_s),
                  (QStringList{u"1|1|线路工程|400|1000|3100|620|0|5120|63.44"_s,
                               u"1|2|通信工程|0|0|2000|0|0|2000|24.78"_s,
                               u"6||小  计|400|1000|5100|620|0|7120|88.23"_s,
                               u"11|三|编制年价差|0|50|150|0|0|200|2.48"_s,
                               u"21|四|其他费用|0|0|0|0|720|720|8.92"_s,
                               u"28||技术改造项目费用合计|400|1050|5250|620|720|8040|99.63"_s,
                               u"31|五|特殊项目|0|0|0|0|30|30|0.37"_s,
                               u"38||总费用合计|400|1050|5250|620|750|8070|100"_s,
                               u"41||各项占合计总费用的比例|4.96|13.01|65.06|7.68|9.29|100|0"_s}));
        EXPECT_EQ(variables(VariableKind::ProjectCost), (std::map<QString, double>{{u"工程造价"_s, 8070}}));
        EXPECT_EQ(readLines(db, u"select GCID,HJ from HZB where SJLB=91"_s), QStringList{u"7|8070"_s});
    }
}

// Two level-1 rows of the installation sheet agree with division 1 in number and name: the later
// one gives its amount, 3500, and its equipment, 250, which adds to the demolition sheet's 100.
//   Division 1: 400 + 1000 + 3500 + 350 = 5250; division 2 as before, 2000.
TEST_F(SummaryStepsTest, DivisionTakesTheLastLevelOneRowOfItsNumberAndName)
{
    makeProject();
    makeCostSummary();
    exec(u"insert into pYSB(GCID,ZLB,SJLB,XH,XMMC,HJ_FYJE,HJ_SB) values(7,2,1,'1','线路工程',3500,250)"_s);
    ASSERT_TRUE(calcSummary());
    EXPECT_EQ(readLines(db, u"select SJLB,XH,GCMC,CCGCF,JZGCF,AZGCF,SBGZF,QTFY,HJ from HZB where GCID=7 and SJLB=1 "
                            "order by PX,ID"_s),
              (QStringList{u"1|1|线路工程|400|1000|3500|350|0|5250"_s, u"1|2|通信工程|0|0|2000|0|0|2000"_s}));
}

// The sheet word of the total row and 改造 on the division names, by project and engineering
// kind; a hidden sheet adds nothing to its column, whatever rows an earlier run left. The
// demolition price difference of 80 adds to 拆除 only while that sheet is shown.
TEST_F(SummaryStepsTest, CostSummaryNamesAndHiddenSheets)
{
    struct Case {
        bool maintenance;
        int engineering;
        std::array<bool, 4> shown;
        const char16_t *division;
        const char16_t *total;
    };
    const Case cases[] = {
        {false, 1, {false, true, true, true}, u"1|1|线路工程改造|400|1000|3000|600|0|5000",
         u"28||技术改造项目费用合计|480|1050|5150|600|720|8000"},
        {true, 1, {false, true, true, true}, u"1|1|线路工程|400|1000|3000|600|0|5000",
         u"28||检修项目费用合计|480|1050|5150|600|720|8000"},
        {false, 2, {false, false, true, false}, u"1|1|线路工程|0|0|3000|500|0|3500",
         u"28||技术改造项目费用合计|0|0|5150|500|720|6370"},
    };
    makeProject();
    makeCostSummary();
    exec(u"insert into BZJC(GCID,ZLB,SJLB,XM,FY) values(7,3,8,'合计',80)"_s);
    for (const Case &c : cases) {
        context.maintenanceProject = c.maintenance;
        context.engineeringKind = c.engineering;
        context.sheetShown = c.shown;
        ASSERT_TRUE(calcSummary());
        const QString columns = u"select SJLB,XH,GCMC,CCGCF,JZGCF,AZGCF,SBGZF,QTFY,HJ from HZB where GCID=7 and SJLB=? "
                                "order by PX,ID"_s;
        EXPECT_EQ(readLines(db, columns, {1}).first(), QString::fromUtf16(c.division));
        EXPECT_EQ(readLines(db, columns, {28}), QStringList{QString::fromUtf16(c.total)});
    }
}

// A sub-project without divisions, price difference or other costs gets rows of 0, not
// empty amounts, no shares, and a project cost of 0 in place of the last run's.
TEST_F(SummaryStepsTest, EmptySubProjectSummarisesToZero)
{
    makeProject();
    makeCostSummary();
    ASSERT_TRUE(calcSummary());
    for (const QString &table : {u"GCL"_s, u"pYSB"_s, u"BZJC"_s, u"QTF"_s})
        exec(u"delete from "_s + table);
    ASSERT_TRUE(calcSummary());
    EXPECT_EQ(summaryRows(u"GCID=7 and SJLB<90"_s),
              (QStringList{u"6||小  计|0|0|0|0|0|0|0"_s, u"11|一|编制年价差|0|0|0|0|0|0|0"_s,
                           u"21|二|其他费用|0|0|0|0|0|0|0"_s, u"28||技术改造项目费用合计|0|0|0|0|0|0|0"_s,
                           u"38||总费用合计|0|0|0|0|0|0|0"_s}));
    EXPECT_EQ(variables(VariableKind::ProjectCost), (std::map<QString, double>{{u"工程造价"_s, 0}}));
    EXPECT_EQ(readValue(db, u"select GCZJ from JBXX where ID=7"_s).toDouble(), 0.0);
}

// Sub-projects 8 (PX 1): 200, 0, 1800, 0, 50 = 2050; 7 (PX 2): 400, 1050, 5150, 600, 750 = 7950;
// 9 has no total row and keeps its GCZJ 123; a total row of a sub-project no longer in the
// project (42) takes no part.
//   合计 (98, on the header 1): 600, 1050, 6950, 600, 800 = 10000.
//   BL: 2050 / 10000 = 20.5 %, 7950 / 10000 = 79.5 %.
//   Shares (99): 6, 10.5, 69.5, 6, 8; HJ 100.
// After 8 is deleted: 7 alone, XH 01, BL 100; 合计 7950; shares as those of 7:
//   400 -> 5.03, 1050 -> 13.21, 5150 -> 64.78, 600 -> 7.55, 750 -> 9.43.
TEST_F(SummaryStepsTest, GrandSummaryBeforeAndAfterADeletedSubProject)
{
    makeProject();
    subProjectTotal(7, 400, 1050, 5150, 600, 750);
    subProjectTotal(8, 200, 0, 1800, 0, 50);
    subProjectTotal(42, 1, 1, 1, 1, 1);
    exec(u"insert into HZB(GCID,GCMC,HJ,SJLB) values(1,'旧合计',1,98),(1,'旧比例',1,99)"_s);
    ASSERT_TRUE(calcGrandSummary());
    const QString grandRows = u"SJLB>90"_s;
    EXPECT_EQ(summaryRows(grandRows),
              (QStringList{u"91|01|检修工程-电缆线路|200|0|1800|0|50|2050|20.5"_s,
                           u"91|02|技改工程-架空线路|400|1050|5150|600|750|7950|79.5"_s,
                           u"98||合  计|600|1050|6950|600|800|10000|0"_s,
                           u"99||各项占合计的比例|6|10.5|69.5|6|8|100|0"_s}));
    EXPECT_EQ(readLines(db, u"select ID,GCZJ from JBXX order by ID"_s),
              (QStringList{u"1|10000"_s, u"7|7950"_s, u"8|2050"_s, u"9|123"_s}));
    EXPECT_EQ(readLines(db, u"select distinct GCID from HZB where SJLB in (98,99)"_s), QStringList{u"1"_s});

    QString error;
    ASSERT_TRUE(document.deleteSubProject(8, &error)) << error.toStdString();
    ASSERT_TRUE(calcGrandSummary());
    EXPECT_EQ(summaryRows(grandRows),
              (QStringList{u"91|01|技改工程-架空线路|400|1050|5150|600|750|7950|100"_s,
                           u"98||合  计|400|1050|5150|600|750|7950|0"_s,
                           u"99||各项占合计的比例|5.03|13.21|64.78|7.55|9.43|100|0"_s}));
    EXPECT_EQ(readLines(db, u"select ID,GCZJ from JBXX order by ID"_s),
              (QStringList{u"1|7950"_s, u"7|7950"_s, u"9|123"_s}));
}

// Shares with no decimals: a negative building amount (a price-difference deduction) of -90 in
// 2000 is -4.5 %, which rounds up with the nudge towards +∞ to -4; 2090 gives 104.5 -> 105.
TEST_F(SummaryStepsTest, NegativeShareHalvesRoundUp)
{
    context.amountDecimals = 0;
    makeProject();
    subProjectTotal(7, 0, -90, 1090, 0, 0);
    subProjectTotal(8, 0, 0, 1000, 0, 0);
    ASSERT_TRUE(calcGrandSummary());
    EXPECT_EQ(summaryRows(u"SJLB=99"_s), QStringList{u"99||各项占合计的比例|0|-4|105|0|0|100|0"_s});
}

// A total of 0 writes no shares; a project without its header row fails and keeps the last run.
TEST_F(SummaryStepsTest, GrandSummaryWithoutTotalOrHeader)
{
    makeProject();
    subProjectTotal(7, 0, 0, 0, 0, 0);
    ASSERT_TRUE(calcGrandSummary());
    EXPECT_EQ(summaryRows(u"SJLB>90"_s),
              (QStringList{u"91|01|技改工程-架空线路|0|0|0|0|0|0|0"_s, u"98||合  计|0|0|0|0|0|0|0"_s}));

    exec(u"delete from JBXX where XM<>0"_s);
    exec(u"update HZB set HJ=5 where SJLB=38"_s);
    QString error;
    EXPECT_FALSE(engine().calcGrandSummary(&error));
    EXPECT_EQ(error, u"工程缺少表头行（基本信息），无法计算总汇总。"_s);
    EXPECT_EQ(readLines(db, u"select SJLB,HJ from HZB where SJLB>90 order by SJLB"_s),
              (QStringList{u"91|0"_s, u"98|0"_s}));
}

} // namespace
