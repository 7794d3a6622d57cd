// The year price difference and the other costs: line formulas with the step's names, range
// sums, rates, rounding, the named values they leave, repeat runs and formula errors.
#include "core/data/uDM.h"
#include "workbench/engine/CalculationEngine.h"

#include "OpenProjectTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace Qt::StringLiterals;

namespace {

class PriceDifferenceOtherFeesTest : public EngineTest
{
public:
    void SetUp() override
    {
        context.amountDecimals = 2;
        for (const QString &table : {u"BZJC"_s, u"QTF"_s, u"GCBL"_s, u"QFB"_s, u"pCLJX"_s})
            exec(u"delete from "_s + table);
    }

    void line(int zlb, int kind, const QString &number, const QString &name, const QString &formula, int order,
              int gcid = 7)
    {
        exec(u"insert into BZJC(GCID,ZLB,SJLB,XH,XM,YJ,FY,PX) values(?,?,?,?,?,?,999,?)"_s,
             {gcid, zlb, kind, number, name, formula, order});
    }

    void otherCost(const QString &code, const QString &parent, const QString &number, const QString &name,
                   const QString &formula, int order, int gcid = 7)
    {
        exec(u"insert into QTF(GCID,ZLID,FLID,XH,XM,YJ,FY,PX) values(?,?,?,?,?,?,777,?)"_s,
             {gcid, code, parent, number, name, formula, order});
    }

    void variable(const QString &name, double value, int kind)
    {
        exec(u"insert into GCBL(GCID,blName,blValue,blType) values(7,?,?,?)"_s, {name, value, kind});
    }

    // Amounts by name of a table's lines of the sub-project.
    std::map<QString, double> amounts(const QString &table, int gcid = 7)
    {
        std::map<QString, double> result;
        for (const QVariantList &row : readRows(db, u"select XM,FY from "_s + table + u" where GCID=?"_s, {gcid}))
            result[row.value(0).toString()] = row.value(1).toDouble();
        return result;
    }

    void calcPriceDifference(int zlb)
    {
        QString error;
        EXPECT_TRUE(CalculationEngine(fixture.dm(), context).calcPriceDifference(zlb, &error)) << error.toStdString();
    }

    void calcOtherFees()
    {
        QString error;
        EXPECT_TRUE(CalculationEngine(fixture.dm(), context).calcOtherFees(&error)) << error.toStdString();
    }

    // Installation sheet: 人工费 1000, 材料费 2000, no 机械费 line; material price differences
    // 150.5, no machine row.
    void makePriceDifferenceSheet()
    {
        exec(u"insert into QFB(GCID,ZLB,XM,FY,PX) values(7,2,'人工费',1000,1),(7,2,'材料费',2000,2)"_s);
        exec(u"insert into pCLJX(GCID,ZLB,CJLB,JHJ) values(7,2,39,150.5),(7,2,3,80)"_s);
        line(2, 1, u""_s, u"安装工程编制年价差"_s, u""_s, 1);
        line(2, 2, u"1"_s, u"人工价差"_s, u"定额人工费×12.5%"_s, 2);
        line(2, 2, u"2"_s, u"材料价差"_s, u"材料价差合计"_s, 3);
        line(2, 2, u"3"_s, u"机械价差"_s, u"定额机械费×10%+机械价差合计"_s, 4);
        line(2, 2, u"4"_s, u"调减"_s, u"-(人工价差+材料价差)/3"_s, 5);
        line(2, 8, u"5"_s, u"合计"_s, u"1～4之和"_s, 6);
    }

    // Level 1: 1 建设场地征用费 (children 1..3, range 1～2), 2 项目管理费, 3 扣减, 4 合计 (1～3).
    void makeOtherCosts()
    {
        variable(u"安装工程费"_s, 10000, VariableKind::SheetFees);
        variable(u"安装定额人工费"_s, 2000, VariableKind::QuotaTotals);
        variable(u"编制年价差"_s, 183.67, VariableKind::PriceDifference);
        variable(u"工程造价"_s, 5, VariableKind::ProjectCost);
        variable(u"旧名称"_s, 1, VariableKind::OtherCosts);
        otherCost(u"01"_s, u"01"_s, u"1"_s, u"建设场地征用费"_s, u"1～2之和"_s, 1);
        otherCost(u"0101"_s, u"01"_s, u"1"_s, u"土地费"_s, u"安装工程费×1.5%"_s, 2);
        otherCost(u"0102"_s, u"01"_s, u"2"_s, u"赔偿费"_s, u"安装定额人工费×0.333%"_s, 3);
        otherCost(u"0103"_s, u"01"_s, u"3"_s, u"退还"_s, u"-20"_s, 4);
        otherCost(u"02"_s, u"02"_s, u"2"_s, u"项目管理费"_s, u"(安装工程费+编制年价差)×2%"_s, 5);
        otherCost(u"03"_s, u"03"_s, u"3"_s, u"扣减"_s, u"退还*2"_s, 6);
        otherCost(u"04"_s, u"04"_s, u"4"_s, u"合计"_s, u"1～3之和"_s, 7);
    }
};

// 人工价差 1000×12.5% = 125; 材料价差 150.5; 机械价差 0×10%+0 = 0 (no 机械费 line, no
// machine row); 调减 -(125+150.5)/3 = -91.8333 -> -91.83 (stored negative);
// 合计 125+150.5+0-91.83 = 183.67, which the header row takes.
TEST_F(PriceDifferenceOtherFeesTest, PriceDifferenceEvaluatesLinesInOrder)
{
    makePriceDifferenceSheet();
    calcPriceDifference(2);
    const std::map<QString, double> expected = {{u"安装工程编制年价差"_s, 183.67}, {u"人工价差"_s, 125},
                                                {u"材料价差"_s, 150.5},           {u"机械价差"_s, 0},
                                                {u"调减"_s, -91.83},              {u"合计"_s, 183.67}};
    const auto actual = amounts(u"BZJC"_s);
    for (const auto &[name, value] : expected)
        EXPECT_DOUBLE_EQ(actual.at(name), value) << name.toStdString();
    EXPECT_TRUE(fixture.notifier().messages.isEmpty());
    EXPECT_EQ(fixture.notifier().waitText, u"正在计算编制年价差，请稍候..."_s);
    EXPECT_FALSE(fixture.notifier().waitShown);
    // A substation renovation project: the sheet's value, 建安 (sheets 1 and 2) and the total.
    const std::map<QString, double> named = {
        {u"安装编制年价差"_s, 183.67}, {u"建安编制年价差"_s, 183.67}, {u"编制年价差"_s, 183.67}};
    EXPECT_EQ(variables(VariableKind::PriceDifference), named);
}

TEST_F(PriceDifferenceOtherFeesTest, PriceDifferenceRepeatsAndLeavesOthersAlone)
{
    makePriceDifferenceSheet();
    line(2, 2, u"1"_s, u"别的工程"_s, u"定额人工费"_s, 1, 8);
    line(1, 2, u"1"_s, u"建筑行"_s, u"定额人工费"_s, 1);
    calcPriceDifference(2);
    const auto first = amounts(u"BZJC"_s);
    calcPriceDifference(2);
    EXPECT_EQ(amounts(u"BZJC"_s), first);
    EXPECT_DOUBLE_EQ(first.at(u"建筑行"_s), 999);
    EXPECT_DOUBLE_EQ(amounts(u"BZJC"_s, 8).at(u"别的工程"_s), 999);
}

// A range reaching a line after it sums only what this run has evaluated: 1～2 before line 2
// is line 1's 10, on every run.
TEST_F(PriceDifferenceOtherFeesTest, PriceDifferenceRangeCountsOnlyEvaluatedLines)
{
    line(2, 2, u"1"_s, u"甲"_s, u"10"_s, 1);
    line(2, 2, u"3"_s, u"前合计"_s, u"1～2之和"_s, 2);
    line(2, 2, u"2"_s, u"乙"_s, u"5"_s, 3);
    calcPriceDifference(2);
    calcPriceDifference(2);
    EXPECT_DOUBLE_EQ(amounts(u"BZJC"_s).at(u"前合计"_s), 10);
}

TEST_F(PriceDifferenceOtherFeesTest, PriceDifferenceFormulaErrorGivesZero)
{
    line(2, 2, u"1"_s, u"坏"_s, u"未定义名称×2"_s, 1);
    line(2, 2, u"2"_s, u"后"_s, u"坏+7"_s, 2);
    calcPriceDifference(2);
    EXPECT_EQ(fixture.notifier().messages,
              QStringList{u"安装编制年价差的行“坏”的公式不能计算（公式中的名称“未定义名称”未定义），按0计。"_s});
    EXPECT_DOUBLE_EQ(amounts(u"BZJC"_s).at(u"坏"_s), 0);
    EXPECT_DOUBLE_EQ(amounts(u"BZJC"_s).at(u"后"_s), 7);
}

// A hidden sheet's amounts of an earlier run become 0, and so does its named value.
TEST_F(PriceDifferenceOtherFeesTest, HiddenSheetClearsItsAmounts)
{
    makePriceDifferenceSheet();
    calcPriceDifference(2);
    context.sheetShown[2] = false;
    fixture.notifier().waitText.clear();
    calcPriceDifference(2);
    EXPECT_DOUBLE_EQ(amounts(u"BZJC"_s).at(u"人工价差"_s), 0);
    EXPECT_DOUBLE_EQ(amounts(u"BZJC"_s).at(u"安装工程编制年价差"_s), 0);
    EXPECT_DOUBLE_EQ(variables(VariableKind::PriceDifference).at(u"安装编制年价差"_s), 0);
    EXPECT_TRUE(fixture.notifier().waitText.isEmpty());
    QString error;
    EXPECT_FALSE(CalculationEngine(fixture.dm(), context).calcPriceDifference(4, &error));
}

// Level 2: 土地费 10000×1.5% = 150; 赔偿费 2000×0.333% = 6.66; 退还 -20 (shown 0).
// Level 1: 建设场地征用费 1～2 of its children = 156.66 (退还 is number 3, outside);
// 项目管理费 (10000+183.67)×2% = 203.6734 -> 203.67; 扣减 退还*2 = -40 (shown 0);
// 合计 1～3 of the level-1 lines = 156.66+203.67-40 = 320.33.
TEST_F(PriceDifferenceOtherFeesTest, OtherCostsEvaluateLevelsWithNamedValues)
{
    makeOtherCosts();
    calcOtherFees();
    const std::map<QString, double> expected = {{u"建设场地征用费"_s, 156.66}, {u"土地费"_s, 150},
                                                {u"赔偿费"_s, 6.66},           {u"退还"_s, 0},
                                                {u"项目管理费"_s, 203.67},     {u"扣减"_s, 0},
                                                {u"合计"_s, 320.33}};
    EXPECT_EQ(amounts(u"QTF"_s), expected);
    EXPECT_EQ(variables(VariableKind::OtherCosts), expected);
    EXPECT_TRUE(fixture.notifier().messages.isEmpty());
    EXPECT_EQ(fixture.notifier().waitText, u"正在计算其他费，请稍候..."_s);
    EXPECT_EQ(readLines(db, u"select XM,Lev from QTF where GCID=7 and XM in ('土地费','合计') order by XM"_s),
              (QStringList{u"合计|1"_s, u"土地费|2"_s}));
}

TEST_F(PriceDifferenceOtherFeesTest, OtherCostsRepeatAndLeaveOthersAlone)
{
    makeOtherCosts();
    otherCost(u"01"_s, u"01"_s, u"1"_s, u"别的工程"_s, u"5"_s, 1, 8);
    calcOtherFees();
    const auto first = amounts(u"QTF"_s);
    calcOtherFees();
    EXPECT_EQ(amounts(u"QTF"_s), first);
    EXPECT_DOUBLE_EQ(amounts(u"QTF"_s, 8).at(u"别的工程"_s), 777);
}

// The named values of earlier steps that have not run count 0; a formula naming what no step
// defines fails, is reported with its line and the name, and gives 0. Lines of the same name
// each count once in a range.
TEST_F(PriceDifferenceOtherFeesTest, OtherCostsFormulaErrorAndDuplicateNames)
{
    otherCost(u"01"_s, u"01"_s, u"1"_s, u"主材费用"_s, u"主要材料费×3%+材料总价×3%"_s, 1);
    otherCost(u"02"_s, u"02"_s, u"2"_s, u"费"_s, u"30"_s, 2);
    otherCost(u"03"_s, u"03"_s, u"3"_s, u"费"_s, u"12"_s, 3);
    otherCost(u"04"_s, u"04"_s, u"4"_s, u"合计"_s, u"1～3之和"_s, 4);
    calcOtherFees();
    EXPECT_EQ(fixture.notifier().messages,
              QStringList{u"其他费用的行“主材费用”的公式不能计算（公式中的名称“材料总价”未定义），按0计。"_s});
    const auto actual = amounts(u"QTF"_s);
    EXPECT_DOUBLE_EQ(actual.at(u"主材费用"_s), 0);
    EXPECT_DOUBLE_EQ(actual.at(u"合计"_s), 42);
}

// A range-sum line defines its name like any other line: 小计 = 10+20 = 30, 税金 = 30×10% = 3,
// 合计 = 30+3 = 33, in both tables.
TEST_F(PriceDifferenceOtherFeesTest, RangeSumLinesDefineTheirNames)
{
    const std::map<QString, double> expected = {
        {u"甲"_s, 10}, {u"乙"_s, 20}, {u"小计"_s, 30}, {u"税金"_s, 3}, {u"合计"_s, 33}};
    const struct {
        const char *name;
        std::function<void(PriceDifferenceOtherFeesTest &)> run;
        QString table;
    } cases[] = {
        {"price difference",
         [](PriceDifferenceOtherFeesTest &t) {
             t.line(2, 2, u"1"_s, u"甲"_s, u"10"_s, 1);
             t.line(2, 2, u"2"_s, u"乙"_s, u"20"_s, 2);
             t.line(2, 2, u"3"_s, u"小计"_s, u"1～2之和"_s, 3);
             t.line(2, 2, u"4"_s, u"税金"_s, u"小计×10%"_s, 4);
             t.line(2, 8, u"5"_s, u"合计"_s, u"小计+税金"_s, 5);
             t.calcPriceDifference(2);
         },
         u"BZJC"_s},
        {"other costs",
         [](PriceDifferenceOtherFeesTest &t) {
             t.otherCost(u"01"_s, u"01"_s, u"一"_s, u"小计"_s, u"1～2之和"_s, 1);
             t.otherCost(u"0101"_s, u"01"_s, u"1"_s, u"甲"_s, u"10"_s, 2);
             t.otherCost(u"0102"_s, u"01"_s, u"2"_s, u"乙"_s, u"20"_s, 3);
             t.otherCost(u"02"_s, u"02"_s, u"二"_s, u"税金"_s, u"小计×10%"_s, 4);
             t.otherCost(u"03"_s, u"03"_s, u"三"_s, u"合计"_s, u"小计+税金"_s, 5);
             t.calcOtherFees();
         },
         u"QTF"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.run(*this);
        EXPECT_EQ(fixture.notifier().messages, QStringList());
        EXPECT_EQ(amounts(c.table), expected);
    }
}

TEST_F(PriceDifferenceOtherFeesTest, NoOtherCostLinesKeepsTheirNamedValues)
{
    variable(u"旧名称"_s, 1, VariableKind::OtherCosts);
    calcOtherFees();
    EXPECT_EQ(variables(VariableKind::OtherCosts).size(), 1u);
}

} // namespace
