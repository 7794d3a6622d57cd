// The calculation engine: the statement placeholders, the order of the steps, the division
// rows of the budget table and the named values of a sub-project.
#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"
#include "workbench/engine/CalculationEngine.h"
#include "workbench/engine/StepRunner.h"

#include "OpenProjectTest.h"


#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>

using namespace Qt::StringLiterals;

namespace {

class CalculationEngineTest : public EngineTest
{
protected:
    // A division row of the quantity sheets: code, parent, number, name, level, order, leaf,
    // remark and the flags HFSJ1..3.
    void division(const QString &zlid, const QString &flid, const QString &bh, const QString &xm, int level,
                  int order, const QString &remark, std::array<int, 3> flags, int gcid = 7)
    {
        exec(u"insert into GCL(GCID,ZLB,SJLB,ZLID,FLID,BH,XM,DW,HFDC,HFTJ,HFPX,BeiZhu,HFSJ1,HFSJ2,HFSJ3) "
             "values(?,0,?,?,?,?,?,'项',?,'',?,?,?,?,?)"_s,
             {gcid, level, zlid, flid, bh, xm, level > 0 ? 1 : 0, order, remark, flags[0], flags[1], flags[2]});
    }

    // Its mirror in the main-material sheet with the flags HFSJ1..4.
    void mirror(const QString &zlid, const QString &flid, const QString &dh, const QString &mc, int level,
                int order, const QString &remark, std::array<int, 4> flags)
    {
        exec(u"insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,DH,MC,DW,HFDC,HFTJ,HFPX,BeiZhu,HFSJ1,HFSJ2,HFSJ3,HFSJ4) "
             "values(7,0,?,?,?,?,?,'项',?,'',?,?,?,?,?,?)"_s,
             {level, zlid, flid, dh, mc, level > 0 ? 1 : 0, order, remark, flags[0], flags[1], flags[2], flags[3]});
    }

    // The division rows of a sheet as "ZLID|FLID|XH|XMMC|SJLB|HFDC|HFPX|BeiZhu|totals", by HFPX.
    QStringList divisionRows(int zlb, int gcid = 7)
    {
        return readLines(db, u"select ZLID,FLID,XH,XMMC,SJLB,HFDC,HFPX,BeiZhu,HJ_SB+HJ_ZC+HJ_FYJE+HJ_QZGZ+HJ_CL+HJ_JX "
                             "from pYSB where GCID=? and ZLB=? and SJLB between 0 and 9 order by HFPX,ID"_s,
                         {gcid, zlb});
    }

    // The tree used by the division tests:
    //   HF   安装工程      GCL flags 1,2,3; mirror flag 4
    //   HF01 主变压器系统  GCL flags 2,3;   mirror "主变系统" flag 2 (same code, other name)
    //   HF02 配电装置      GCL flag 1;      mirror flag 4 (equipment of installation), remark 乙
    //   HF03 无数据        no flags anywhere
    //   HF04 基础          mirror only, flags 3 (building equipment) and 3 of the mirror only
    // plus a quota row under HF01 (level 33) that is no division, and a division of another
    // sub-project.
    void makeTree()
    {
        division(u"HF"_s, u""_s, u""_s, u"安装工程"_s, 0, 0, u"根"_s, {1, 1, 1});
        division(u"HF01"_s, u"HF"_s, u"一"_s, u"主变压器系统"_s, 1, 1, u"甲"_s, {0, 1, 1});
        division(u"HF02"_s, u"HF"_s, u"二"_s, u"配电装置"_s, 1, 2, u""_s, {1, 0, 0});
        division(u"HF03"_s, u"HF"_s, u"三"_s, u"无数据"_s, 1, 3, u""_s, {0, 0, 0});
        division(u"HF0101"_s, u"HF01"_s, u"1"_s, u"变压器安装"_s, 33, 1, u""_s, {1, 1, 1});
        division(u"HF"_s, u""_s, u""_s, u"别的子工程"_s, 0, 0, u""_s, {1, 1, 1}, 8);
        mirror(u"HF"_s, u""_s, u""_s, u"安装工程"_s, 0, 0, u"镜像"_s, {0, 0, 0, 1});
        mirror(u"HF01"_s, u"HF"_s, u"一"_s, u"主变系统"_s, 1, 1, u"镜像"_s, {0, 1, 0, 0});
        mirror(u"HF02"_s, u"HF"_s, u"二"_s, u"配电装置"_s, 1, 2, u"乙"_s, {0, 0, 0, 1});
        mirror(u"HF04"_s, u"HF"_s, u"四"_s, u"基础"_s, 1, 4, u""_s, {0, 0, 1, 0});
    }

};

TEST_F(CalculationEngineTest, PlaceholdersBecomeBoundValuesInOrder)
{
    context.amountDecimals = 1;
    context.priceDecimals = 3;
    context.maintenanceProject = true;
    const CalculationEngine engine(fixture.dm(), context);
    const BoundStatement bound =
        engine.bind(u"select {g},? from t where ZLB={z} and a={A} and b={P} and c={K2} and d={W} and e=?"_s, 2,
                    {u"x"_s, 5});
    EXPECT_EQ(bound.sql, u"select ?,? from t where ZLB=? and a=? and b=? and c=? and d=? and e=?"_s);
    EXPECT_EQ(bound.values, (QVariantList{7, u"x"_s, 2, 1, 3, u"检修"_s, u"配件"_s, 5}));
}

// The statements round amounts as round(x+0.0000000001,{A}): a printed half goes up (2.675 is
// 2.67499999... in binary and still becomes 2.68, -4.5 becomes -4), below the half it goes down.
TEST_F(CalculationEngineTest, AmountsRoundAtTheAmountDecimalsWithHalvesUp)
{
    struct Case {
        int decimals;
        double value;
        double rounded;
    };
    const Case cases[] = {{2, 2.675, 2.68}, {2, 1.005, 1.01}, {2, -2.675, -2.67}, {2, 2.6749, 2.67},
                          {0, 0.5, 1.0},    {0, 2.5, 3.0},    {0, -0.5, 0.0},    {0, -4.5, -4.0},
                          {0, -4.51, -5.0}, {0, 1234.49, 1234.0}};
    for (const Case &c : cases) {
        context.amountDecimals = c.decimals;
        const BoundStatement bound =
            CalculationEngine(fixture.dm(), context).bind(u"select round(?+0.0000000001,{A})"_s, 0, {c.value});
        EXPECT_DOUBLE_EQ(readValue(db, bound.sql, bound.values).toDouble(), c.rounded) << c.value << " at " << c.decimals;
    }
}

// Sheet 1 (building): GCL flag 1 or mirror flag 1 or 3 -> HF, HF02 (GCL), HF04 (mirror only).
// Sheet 2 (installation): GCL flag 2 or mirror flag 2 or 4 -> HF (both: the GCL row, remark
// 根), HF01 (both, names differ: one row named as in GCL), HF02 (mirror only, remark 乙).
// Sheet 3 (demolition): GCL flag 3 alone -> HF, HF01; HF04's mirror flag 3 does not count.
TEST_F(CalculationEngineTest, DivisionRowsPerSheetKind)
{
    makeTree();
    CalculationEngine engine(fixture.dm(), context);
    QString error;
    for (int zlb : {1, 2, 3})
        ASSERT_TRUE(engine.calcDivision(zlb, &error)) << error.toStdString();

    EXPECT_EQ(divisionRows(1), (QStringList{u"HF|||安装工程|0|0|0|根|0"_s, u"HF02|HF|二|配电装置|1|1|2||0"_s,
                                            u"HF04|HF|四|基础|1|1|4||0"_s}));
    EXPECT_EQ(divisionRows(2), (QStringList{u"HF|||安装工程|0|0|0|根|0"_s, u"HF01|HF|一|主变压器系统|1|1|1|甲|0"_s,
                                            u"HF02|HF|二|配电装置|1|1|2|乙|0"_s}));
    EXPECT_EQ(divisionRows(3), (QStringList{u"HF|||安装工程|0|0|0|根|0"_s, u"HF01|HF|一|主变压器系统|1|1|1|甲|0"_s}));
    EXPECT_EQ(readCount(db, u"select count(*) from pYSB where GCID=8"_s), 0);
    EXPECT_EQ(readCount(db, u"select count(*) from pYSB where DW<>'项'"_s), 0);
    EXPECT_EQ(fixture.notifier().waitText, u"正在计算项目划分，请稍候..."_s);
    EXPECT_FALSE(fixture.notifier().waitShown);
}

TEST_F(CalculationEngineTest, RunningTwiceReplacesStaleRowsAndKeepsOtherKinds)
{
    makeTree();
    exec(u"insert into pYSB(GCID,ZLB,SJLB,ZLID,XMMC,HFPX,HJ_FYJE) values(7,2,1,'HF09','旧划分',9,500),"
         "(7,2,33,'DE01','定额行',1,40),(8,2,1,'HF01','别的子工程',1,0)"_s);
    CalculationEngine engine(fixture.dm(), context);
    QString error;
    ASSERT_TRUE(engine.calcDivision(2, &error));
    const QStringList first = divisionRows(2);
    ASSERT_TRUE(engine.calcDivision(2, &error));
    EXPECT_EQ(divisionRows(2), first);
    EXPECT_EQ(first.size(), 3);
    EXPECT_EQ(readCount(db, u"select count(*) from pYSB where ZLID='HF09'"_s), 0);
    EXPECT_EQ(readCount(db, u"select count(*) from pYSB where GCID=7 and SJLB=33"_s), 1);
    EXPECT_EQ(divisionRows(2, 8), (QStringList{u"HF01|||别的子工程|1|0|1||0"_s}));
}

TEST_F(CalculationEngineTest, HiddenSheetKindIsLeftWithoutDivisionRows)
{
    makeTree();
    exec(u"insert into pYSB(GCID,ZLB,SJLB,ZLID,HFPX) values(7,1,0,'HF',0),(7,1,33,'DE01',1)"_s);
    context.sheetShown = {false, false, true, true};
    QString error;
    ASSERT_TRUE(CalculationEngine(fixture.dm(), context).calcDivision(1, &error));
    EXPECT_TRUE(divisionRows(1).isEmpty());
    EXPECT_EQ(readCount(db, u"select count(*) from pYSB where GCID=7 and ZLB=1 and SJLB=33"_s), 1);
    EXPECT_TRUE(fixture.notifier().waitText.isEmpty());
}

TEST_F(CalculationEngineTest, FailingStepKeepsTheRowsOfTheLastRun)
{
    makeTree();
    CalculationEngine engine(fixture.dm(), context);
    QString error;
    ASSERT_TRUE(engine.calcDivision(2, &error));
    exec(u"alter table ZCSB rename to ZCSB_gone"_s);
    EXPECT_FALSE(engine.calcDivision(2, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(divisionRows(2).size(), 3);
    EXPECT_FALSE(fixture.notifier().waitShown);
    EXPECT_FALSE(engine.calcDivision(4, &error));
}

// A step list's runner runs a step with its sheet kind and passes a failure on with its reason.
TEST_F(CalculationEngineTest, StepRunnerRunsTheStepOfTheCall)
{
    makeTree();
    struct Case {
        StepCall call;
        bool ok;
        int divisionRowsOfSheet2;
    };
    for (const Case &c : {Case{{CalculationStep::Division, 2}, true, 3},
                          Case{{CalculationStep::Division, 4}, false, 3},
                          Case{{CalculationStep::Quotas, 4}, false, 3}}) {
        SCOPED_TRACE(c.call.argument);
        CalculationEngine engine(fixture.dm(), context);
        QString error;
        EXPECT_EQ(runCalculationStep(engine, c.call, &error), c.ok);
        EXPECT_EQ(error.isEmpty(), c.ok);
        EXPECT_EQ(divisionRows(2).size(), c.divisionRowsOfSheet2);
    }
}

// A step list is written with one commit, each step in its own unit inside it. The first step
// that fails ends the list: the steps before it keep their rows, the ones after it do not run,
// and no transaction is left open.
TEST_F(CalculationEngineTest, StepListCommitsOnceAndStopsAtTheFirstFailure)
{
    makeTree();
    sqlite3 *handle = nativeHandle(db);
    int commits = 0;
    sqlite3_commit_hook(
        handle, [](void *count) { return ++*static_cast<int *>(count), 0; }, &commits);
    struct Case {
        StepList steps;
        bool ok;
        qsizetype stepsDone;
        qsizetype rowsOfSheet1;
    };
    const Case cases[] = {
        {{{CalculationStep::Division, 2}, {CalculationStep::Division, 1}, {CalculationStep::Division, 2}}, true, 3, 3},
        {{{CalculationStep::Division, 2}, {CalculationStep::Division, 4}, {CalculationStep::Division, 1}}, false, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ok);
        exec(u"delete from pYSB"_s);
        commits = 0;
        QList<StepCall> done;
        QString error;
        EXPECT_EQ(runCalculationSteps(fixture.dm(), context, c.steps, &error,
                                      [&](const StepCall &call) { done.append(call); }),
                  c.ok);
        EXPECT_EQ(error.isEmpty(), c.ok);
        EXPECT_EQ(commits, 1);
        EXPECT_EQ(done.size(), c.stepsDone);
        EXPECT_EQ(divisionRows(2).size(), 3);
        EXPECT_EQ(divisionRows(1).size(), c.rowsOfSheet1);
        EXPECT_NE(sqlite3_get_autocommit(handle), 0);
    }
    sqlite3_commit_hook(handle, nullptr, nullptr);
}

// Kind-98 totals: 安装 甲供 主材 100, 安装 乙供 主材 30, 安装 乙供 设备 50, 建筑 乙供 主材 7.
// Split on, Party A not counted: 主要材料费 = 30 + 7 = 37, 设备购置费 = 50.
// Split off: 安装主材合计 = 100 + 30 = 130, 主要材料费 = 130 + 7 = 137.
TEST_F(CalculationEngineTest, MainMaterialVariablesWithAndWithoutSupplierSplit)
{
    exec(u"insert into pZCSB(GCID,ZLB,SJLB,ZC,LY,HJ) values(7,2,98,1,'甲供',100),(7,2,98,1,'乙供',30),"
         "(7,2,98,0,'乙供',50),(7,1,98,1,'乙供',7),(7,2,38,1,'乙供',1000),(8,2,98,1,'乙供',1000)"_s);
    exec(u"insert into GCCS(GCID,csName,csValue) values(7,'cjJGYG','-1'),(7,'cjJQJGC','False')"_s);
    QString error;
    ASSERT_TRUE(CalculationEngine(fixture.dm(), context).buildVariables(41, &error)) << error.toStdString();
    EXPECT_EQ(variables(41), (std::map<QString, double>{{u"安装甲供主材合计"_s, 100},
                                                        {u"安装乙供主材合计"_s, 30},
                                                        {u"安装乙供设备合计"_s, 50},
                                                        {u"建筑乙供主材合计"_s, 7},
                                                        {u"主要材料费"_s, 37},
                                                        {u"设备购置费"_s, 50}}));

    exec(u"update GCCS set csValue='0' where csName='cjJGYG'"_s);
    context.maintenanceProject = true;
    ASSERT_TRUE(CalculationEngine(fixture.dm(), context).buildVariables(41, &error));
    EXPECT_EQ(variables(41), (std::map<QString, double>{{u"检修主材合计"_s, 130},
                                                        {u"检修配件合计"_s, 50},
                                                        {u"建筑主材合计"_s, 7},
                                                        {u"主要材料费"_s, 137},
                                                        {u"配件购置费"_s, 50}}));
}

// Subtotals (kind 66) of 安装: 人工 10 + 5, 材料 2, 机械 1; lump-sum quota rows 8 (one not
// lump-sum, 100, does not count).
TEST_F(CalculationEngineTest, QuotaVariablesSumTheSubtotalsPerSheet)
{
    exec(u"insert into pYSB(GCID,ZLB,SJLB,HJ_QZGZ,HJ_CL,HJ_JX,HJ_FYJE,YCFY) values(7,2,66,10,2,1,0,0),"
         "(7,2,66,5,0,0,0,0),(7,2,33,99,99,99,8,1),(7,2,33,0,0,0,100,0)"_s);
    QString error;
    ASSERT_TRUE(CalculationEngine(fixture.dm(), context).buildVariables(42, &error));
    EXPECT_EQ(variables(42), (std::map<QString, double>{{u"安装定额人工费"_s, 15},
                                                        {u"安装定额材料费"_s, 2},
                                                        {u"安装定额机械费"_s, 1},
                                                        {u"安装一笔性费用"_s, 8}}));
}

// Header rows: 建筑 12, 安装 30, 拆除 4 -> 建安 42, all 46; 建安 only for 技改 变电/通信.
TEST_F(CalculationEngineTest, PriceDifferenceVariables)
{
    exec(u"insert into BZJC(GCID,ZLB,SJLB,XM,FY) values(7,2,1,'安装工程编制年价差',30),"
         "(7,1,1,'建筑工程编制年价差',12),(7,3,1,'拆除工程编制年价差',4),(7,1,8,'合计',999)"_s);
    QString error;
    ASSERT_TRUE(CalculationEngine(fixture.dm(), context).buildVariables(51, &error));
    EXPECT_EQ(variables(51), (std::map<QString, double>{{u"建筑编制年价差"_s, 12},
                                                        {u"安装编制年价差"_s, 30},
                                                        {u"拆除编制年价差"_s, 4},
                                                        {u"建安编制年价差"_s, 42},
                                                        {u"编制年价差"_s, 46}}));
    context.engineeringKind = 1;
    ASSERT_TRUE(CalculationEngine(fixture.dm(), context).buildVariables(51, &error));
    EXPECT_EQ(variables(51).count(u"建安编制年价差"_s), 0u);

    exec(u"delete from BZJC"_s);
    ASSERT_TRUE(CalculationEngine(fixture.dm(), context).buildVariables(51, &error));
    EXPECT_EQ(variables(51), (std::map<QString, double>{{u"编制年价差"_s, 0}}));
}

TEST_F(CalculationEngineTest, FeeCostAndOtherCostVariablesReplaceOnlyTheirKind)
{
    exec(u"insert into QFB(GCID,ZLB,XM,FY) values(7,2,'合计',1200),(7,1,'合计',300),(7,2,'直接费',50)"_s);
    exec(u"insert into HZB(GCID,SJLB,HJ) values(7,31,5),(7,38,2345)"_s);
    exec(u"insert into QTF(GCID,XM,FY,PX) values(7,'监理费',20,2),(7,'设计费',10,1)"_s);
    exec(u"insert into GCBL(GCID,blName,blValue,blType) values(7,'旧值',1,2),(7,'保留',1,41)"_s);
    CalculationEngine engine(fixture.dm(), context);
    QString error;
    for (int kind : {1, 2, 52})
        ASSERT_TRUE(engine.buildVariables(kind, &error)) << kind;
    EXPECT_EQ(variables(2), (std::map<QString, double>{{u"建筑工程费"_s, 300}, {u"安装工程费"_s, 1200}}));
    EXPECT_EQ(variables(1), (std::map<QString, double>{{u"工程造价"_s, 2345}}));
    EXPECT_EQ(readCount(db, u"select count(*) from GCBL where blType=41"_s), 1);
    EXPECT_EQ(readLines(db, u"select blName from GCBL where blType=52 order by ID"_s),
              (QStringList{u"设计费"_s, u"监理费"_s}));
    EXPECT_FALSE(engine.buildVariables(3, &error));
    EXPECT_EQ(variables(2).size(), 2u);
}

} // namespace
