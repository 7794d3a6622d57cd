// The fee table step: the direct cost and the fee lines of every leaf division, the fee rows of
// the budget table, each line's sum over the divisions and the sheet's named value.
#include "core/data/uDM.h"
#include "workbench/engine/CalculationEngine.h"

#include "OpenProjectTest.h"

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

namespace {

// The totals of a leaf division's subtotal row (kind 66).
struct DivisionTotals {
    double mainMaterials, equipment, quotas, labour, materials, machines;
};

class FeesStepTest : public EngineTest
{
protected:
    void SetUp() override
    {
        context.amountDecimals = 2;
        exec(u"insert into pYSB(GCID,ZLB,SJLB,ZLID,FLID,XMMC,HFDC,HFPX) values(7,2,0,'HF','','安装工程',0,0)"_s);
    }

    // A leaf division of the installation sheet with its subtotal row.
    void division(const QString &code, const QString &name, int order, const DivisionTotals &t)
    {
        exec(u"insert into pYSB(GCID,ZLB,SJLB,ZLID,FLID,XMMC,HFDC,HFPX) values(7,2,1,?,'HF',?,1,?)"_s,
             {code, name, order});
        exec(u"insert into pYSB(GCID,ZLB,SJLB,ZLID,FLID,XMMC,HFPX,PX,HJ_ZC,HJ_SB,HJ_FYJE,HJ_QZGZ,HJ_CL,HJ_JX) "
             "values(7,2,66,?,?,?,?,600000,?,?,?,?,?,?)"_s,
             {QString(u"DLXJ0"_s + QString::number(order) + u"66"_s), code, QString(name + u"小计"_s), order, t.mainMaterials,
              t.equipment, t.quotas, t.labour, t.materials, t.machines});
    }

    // A quota line of a division, lump-sum or not.
    void quota(const QString &division, double amount, bool lumpSum)
    {
        exec(u"insert into pYSB(GCID,ZLB,SJLB,FLID,HJ_FYJE,YCFY) values(7,2,33,?,?,?)"_s,
             {division, amount, lumpSum ? 1 : 0});
    }

    void fee(const QString &code, const QString &parent, const QString &number, const QString &name,
             const QString &formula, int order)
    {
        exec(u"insert into QFB(GCID,ZLB,ZLID,FLID,XH,XM,YJ,FY,lsJJ,PX) values(7,2,?,?,?,?,?,999,999,?)"_s,
             {code, parent, number, name, formula, order});
    }

    // The direct cost of five components, summed by its range 1～5.
    void directCost(const QString &formula = u"1～5之和"_s)
    {
        fee(u"01"_s, u"01"_s, u"一"_s, u"安装直接费"_s, formula, 1);
        fee(u"0101"_s, u"01"_s, u"1"_s, u"人工费"_s, u"安装定额人工费"_s, 2);
        fee(u"0102"_s, u"01"_s, u"2"_s, u"材料费"_s, u"安装定额材料费"_s, 3);
        fee(u"0103"_s, u"01"_s, u"3"_s, u"机械费"_s, u"安装定额机械费"_s, 4);
        fee(u"0104"_s, u"01"_s, u"4"_s, u"主要材料费"_s, u"安装主材合计"_s, 5);
        fee(u"0105"_s, u"01"_s, u"5"_s, u"一笔性费用"_s, u"安装一笔性费用"_s, 6);
    }

    void calcFees(int zlb = 2)
    {
        QString error;
        EXPECT_TRUE(CalculationEngine(fixture.dm(), context).calcFees(zlb, &error)) << error.toStdString();
    }

    // Amounts of the fee table's lines (QFB.FY) by name.
    std::map<QString, double> amounts()
    {
        std::map<QString, double> result;
        for (const QVariantList &row : readRows(db, u"select XM,FY from QFB where GCID=7 and ZLB=2"_s))
            result[row.value(0).toString()] = row.value(1).toDouble();
        return result;
    }

    // A division's fee rows in the budget table as "XMMC|DW|SL|DEJJ|HJ_FYJE", in order.
    QStringList feeRows(const QString &division)
    {
        return readLines(db, u"select XMMC,DW,SL,DEJJ,HJ_FYJE from pYSB where GCID=7 and ZLB=2 and FLID=? "
                             "and SJLB between 71 and 78 order by PX,ID"_s,
                         {division});
    }
};

// Two divisions, the direct cost of five components (its range 1～5), surcharges, management
// fee, profit, tax and the total over the numbers of the level-1 lines.
//   变压器安装: labour 3000, materials 4000, machines 1000, main materials 2000, lump sums 600
//     (a non-lump-sum quota line of 300 does not count).
//     安装直接费 3000+4000+1000+2000+600 = 10600
//     冬雨季施工增加费 3000×2.5% = 75; 临时设施费 10600×1.5% = 159; 措施费 75+159 = 234
//     企业管理费 3000×45% = 1350
//     利润 (10600+234+1350)×5% = 12184×5% = 609.2
//     税金 (12184+609.2)×3.41% = 12793.2×3.41% = 436.24812 -> 436.25
//     合计 一+二+三+四+五 = 10600+234+1350+609.2+436.25 = 13229.45
//   电缆敷设: labour 400, materials 500, machines 100, no main materials, no lump sums.
//     安装直接费 1000; 冬雨季 400×2.5% = 10; 临时设施 1000×1.5% = 15; 措施费 25
//     企业管理费 400×45% = 180; 利润 (1000+25+180)×5% = 60.25
//     税金 (1205+60.25)×3.41% = 43.145025 -> 43.15; 合计 1000+25+180+60.25+43.15 = 1308.4
class FeesWorkedExample : public FeesStepTest
{
protected:
    void SetUp() override
    {
        FeesStepTest::SetUp();
        division(u"HF01"_s, u"变压器安装"_s, 1, {2000, 5000, 10000, 3000, 4000, 1000});
        division(u"HF02"_s, u"电缆敷设"_s, 2, {0, 0, 1000, 400, 500, 100});
        quota(u"HF01"_s, 600, true);
        quota(u"HF01"_s, 300, false);
        directCost();
        fee(u"02"_s, u"02"_s, u"二"_s, u"措施费"_s, u"1～2之和"_s, 7);
        fee(u"0201"_s, u"02"_s, u"1"_s, u"冬雨季施工增加费"_s, u"人工费×2.5%"_s, 8);
        fee(u"0202"_s, u"02"_s, u"2"_s, u"临时设施费"_s, u"安装直接费×1.5%"_s, 9);
        fee(u"03"_s, u"03"_s, u"三"_s, u"企业管理费"_s, u"人工费×45%"_s, 10);
        fee(u"04"_s, u"04"_s, u"四"_s, u"利润"_s, u"(安装直接费+措施费+企业管理费)×5%"_s, 11);
        fee(u"05"_s, u"05"_s, u"五"_s, u"税金"_s, u"(安装直接费+措施费+企业管理费+利润)×3.41%"_s, 12);
        fee(u"06"_s, u"06"_s, u"六"_s, u"合计"_s, u"一+二+三+四+五"_s, 13);
    }
};

// The first division's rows: rate lines show their rate and base, "元" lines their amount as
// the base, components of the direct cost and the direct cost itself no base for a rate line.
TEST_F(FeesWorkedExample, DivisionRowsCarryEveryFeeLine)
{
    calcFees();
    EXPECT_EQ(fixture.notifier().messages, QStringList());
    EXPECT_EQ(feeRows(u"HF01"_s),
              (QStringList{u"［取费］||0|0|0"_s,
                           u"安装直接费|元|0|0|10600"_s,
                           u"人工费|元|0|3000|3000"_s,
                           u"材料费|元|0|4000|4000"_s,
                           u"机械费|元|0|1000|1000"_s,
                           u"主要材料费|元|0|2000|2000"_s,
                           u"一笔性费用|元|0|600|600"_s,
                           u"措施费|元|0|234|234"_s,
                           u"冬雨季施工增加费|%|2.5|3000|75"_s,
                           u"临时设施费|%|1.5|10600|159"_s,
                           u"企业管理费|%|45|3000|1350"_s,
                           u"利润|%|5|12184|609.2"_s,
                           u"税金|%|3.41|12793.2|436.25"_s,
                           u"变压器安装合计|元|0|13229.45|13229.45"_s}));
    EXPECT_EQ(readLines(db, u"select XMMC,HJ_FYJE from pYSB where FLID='HF02' and SJLB=78"_s),
              QStringList{u"电缆敷设合计|1308.4"_s});
    // Keys, kinds and order of the rows of the first division, its 合计 row with the division's totals.
    EXPECT_EQ(readLines(db, u"select ZLID,SJLB,BZYJ,HFPX,PX from pYSB where FLID='HF01' and SJLB in (71,78) "
                            "order by PX"_s),
              (QStringList{u"QFBT0171|71||1|700000"_s, u"QF06|78|六|1|700013"_s}));
    EXPECT_EQ(readLines(db, u"select HJ_ZC,HJ_SB,HJ_QZGZ,HJ_CL,HJ_JX from pYSB where FLID='HF01' and SJLB=78"_s),
              QStringList{u"2000|5000|3000|4000|1000"_s});
}

// The fee table keeps each line's sum over the two divisions; the sheet's named value is its 合计.
TEST_F(FeesWorkedExample, FeeTableKeepsSumsOverDivisions)
{
    calcFees();
    const std::map<QString, double> expected = {
        {u"安装直接费"_s, 11600}, {u"人工费"_s, 3400},           {u"材料费"_s, 4500},
        {u"机械费"_s, 1100},       {u"主要材料费"_s, 2000},       {u"一笔性费用"_s, 600},
        {u"措施费"_s, 259},        {u"冬雨季施工增加费"_s, 85},   {u"临时设施费"_s, 174},
        {u"企业管理费"_s, 1530},   {u"利润"_s, 669.45},           {u"税金"_s, 479.4},
        {u"合计"_s, 14537.85}};
    const auto actual = amounts();
    ASSERT_EQ(actual.size(), expected.size());
    for (const auto &[name, value] : expected)
        EXPECT_NEAR(actual.at(name), value, 1e-9) << name.toStdString();
    EXPECT_NEAR(variables(VariableKind::SheetFees).at(u"安装工程费"_s), 14537.85, 1e-9);
    EXPECT_EQ(readLines(db, u"select XM,Lev from QFB where XM in ('合计','人工费') order by XM"_s),
              (QStringList{u"人工费|2"_s, u"合计|1"_s}));
    EXPECT_EQ(fixture.notifier().waitText, u"正在计算取费，请稍候..."_s);
    EXPECT_FALSE(fixture.notifier().waitShown);
}

TEST_F(FeesWorkedExample, RepeatedRunGivesTheSameRows)
{
    calcFees();
    const QString rows = u"select ZLID,FLID,XMMC,HJ_FYJE from pYSB where SJLB between 71 and 78 order by HFPX,PX"_s;
    const QStringList first = readLines(db, rows);
    const auto firstAmounts = amounts();
    calcFees();
    EXPECT_EQ(readLines(db, rows), first);
    EXPECT_EQ(amounts(), firstAmounts);
}

// The fee rows and sums after the totals of one division changed, with the marker rows of the
// edited quota row: evaluated for that division alone, in place, they are the figures of
// evaluating every division. Where the edited division's fee rows are not one per line, or
// the fee table changed since it was evaluated, every division is evaluated.
TEST_F(FeesWorkedExample, EditedDivisionGivesTheFiguresOfEveryDivision)
{
    const struct {
        const char *what;
        QString division;
        const char *before; // a change made after the full evaluation
        bool inPlace;
    } cases[] = {
        // The last division's bases are the table's.
        {"the last division", u"HF02"_s, "", true},
        {"the first division", u"HF01"_s, "", true},
        {"a fee row missing", u"HF02"_s,
         "delete from pYSB where ID=(select max(ID) from pYSB where FLID='HF02' and SJLB=73)", false},
        {"a fee row too many", u"HF01"_s, "insert into pYSB(GCID,ZLB,SJLB,ZLID,FLID) values(7,2,73,'QF99','HF01')",
         false},
        {"the fee table changed", u"HF01"_s, "update QFB set YJ='人工费×50%' where XM='企业管理费'", false},
    };
    // Every figure of the fee rows, the fee table and the named values, doubles to the last bit.
    const auto figures = [&] {
        QStringList lines;
        for (const QString &sql :
             {u"select FLID,ZLID,SJLB,XMMC,DW,SL,DEJJ,HJ_FYJE,HJ_ZC,HJ_SB,HJ_QZGZ,HJ_CL,HJ_JX,HFPX,PX from pYSB "
              "where SJLB between 71 and 78 order by HFPX,PX,ZLID"_s,
              u"select ID,XM,FY,lsJJ,lsDW,lsSL from QFB order by PX"_s,
              u"select blName,blValue,blType from GCBL order by blType,blName"_s}) {
            for (const QVariantList &row : readRows(db, sql)) {
                QStringList cells;
                for (const QVariant &value : row)
                    cells.append(value.typeId() == QMetaType::Double
                                     ? QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest)
                                     : value.toString());
                lines.append(cells.join(u'|'));
            }
        }
        return lines;
    };
    exec(u"insert into GCL(ID,GCID,ZLB,SJLB,FLID) values(9001,7,2,33,'HF01'),(9002,7,2,33,'HF02')"_s);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        calcFees();
        if (*c.before != 0)
            exec(QString::fromUtf8(c.before));
        exec(u"update pYSB set HJ_FYJE=HJ_FYJE+123.45,HJ_QZGZ=HJ_QZGZ+100.1,HJ_CL=HJ_CL+23.35 "
             "where SJLB=66 and FLID=?"_s,
             {c.division});
        QString error;
        bool inPlace = !c.inPlace;
        EXPECT_TRUE(CalculationEngine(fixture.dm(), context)
                        .calcFeesOfRows(2, {c.division == u"HF01"_s ? 9001 : 9002}, &error, &inPlace))
            << error.toStdString();
        EXPECT_EQ(inPlace, c.inPlace);
        const QStringList edited = figures();
        calcFees();
        EXPECT_EQ(edited, figures());
    }
}

// Each line's sum over the divisions adds their amounts as the decimals they are: labour 0.1
// and 0.2 make 0.3, where their doubles add up to 0.30000000000000004.
TEST_F(FeesStepTest, SumsOverDivisionsAddDecimals)
{
    division(u"HF01"_s, u"甲区"_s, 1, {0, 0, 0.1, 0.1, 0, 0});
    division(u"HF02"_s, u"乙区"_s, 2, {0, 0, 0.2, 0.2, 0, 0});
    directCost();
    calcFees();
    const auto sums = amounts();
    EXPECT_EQ(sums.at(u"人工费"_s), 0.3);
    EXPECT_EQ(sums.at(u"安装直接费"_s), 0.3);
}

// A hidden sheet loses its fee rows and amounts, so no earlier run counts in its named value.
TEST_F(FeesWorkedExample, HiddenSheetClearsItsFees)
{
    calcFees();
    context.sheetShown[2] = false;
    calcFees();
    EXPECT_EQ(readCount(db, u"select count(*) from pYSB where SJLB between 71 and 78"_s), 0);
    EXPECT_EQ(readCount(db, u"select count(*) from QFB where FY<>0 or lsJJ<>0"_s), 0);
    EXPECT_EQ(variables(VariableKind::SheetFees), (std::map<QString, double>{{u"安装工程费"_s, 0}}));
    QString error;
    EXPECT_FALSE(CalculationEngine(fixture.dm(), context).calcFees(0, &error));
}

// One fee line of a case: code, parent, number, name, formula.
struct FeeLine {
    const char *code, *parent, *number, *name, *formula;
};

// Two divisions alike, each with labour 1000 and materials 500; the fee table's lines after
// the run as "XM|FY|lsDW|lsSL", FY summed over both divisions.
TEST_F(FeesStepTest, FeeTableFaultsStayWithTheirLine)
{
    const FeeLine direct = {"01", "01", "一", "安装直接费", ""};
    const FeeLine labour = {"0101", "01", "1", "人工费", "安装定额人工费"};
    const struct {
        const char *name;
        QList<FeeLine> lines;
        QStringList expected;
        int messages;
    } cases[] = {
        // The direct-cost line is the parent of its components but none of them: its range
        // formula is not evaluated as a component, its number 一 is a name.
        {"direct cost with its range",
         {{"01", "01", "一", "安装直接费", "1～2之和"}, labour, {"0102", "01", "2", "材料费", "安装定额材料费"},
          {"0103", "01", "3", "机械费", "100"}, {"02", "02", "二", "合计", "一+机械费"}},
         {u"安装直接费|3000|元|0"_s, u"人工费|2000|元|0"_s, u"材料费|1000|元|0"_s, u"机械费|200|元|0"_s,
          u"合计|3200|元|0"_s},
         0},
        // A direct cost nested under a range sum counts in it like any other child: per
        // division 1000+500+2000 = 3500, with 措施费 100 the parent is 3600.
        {"direct cost under a range sum",
         {{"01", "01", "一", "分部分项费", "1～2之和"}, {"0101", "01", "1", "安装直接费", "1～3之和"},
          {"010101", "0101", "1", "人工费", "安装定额人工费"}, {"010102", "0101", "2", "材料费", "安装定额材料费"},
          {"010103", "0101", "3", "机械费", "2000"}, {"0102", "01", "2", "措施费", "100"},
          {"02", "02", "二", "合计", "一"}},
         {u"分部分项费|7200|元|0"_s, u"安装直接费|7000|元|0"_s, u"人工费|2000|元|0"_s, u"材料费|1000|元|0"_s,
          u"机械费|4000|元|0"_s, u"措施费|200|元|0"_s, u"合计|7200|元|0"_s},
         0},
        // Only "base×rate%" is a rate line; the other spellings are amounts of their own line.
        {"rates",
         {direct, labour, {"02", "02", "二", "甲", "5%×人工费"}, {"03", "03", "三", "乙", "人工费×10%"},
          {"04", "04", "四", "丙", "人工费×3"}, {"05", "05", "五", "丁", "人工费%"},
          {"06", "06", "六", "戊", "人工费×(4+1)%"}},
         {u"安装直接费|2000|元|0"_s, u"人工费|2000|元|0"_s, u"甲|100|元|0"_s, u"乙|200|%|10"_s, u"丙|6000|元|0"_s,
          u"丁|20|元|0"_s, u"戊|100|%|5"_s},
         0},
        // A number of digits is no name: reported once for both divisions, later lines unharmed.
        {"number of digits",
         {direct, labour, {"02", "02", "1", "附加", "100"}, {"03", "03", "三", "合计", "一+附加"}},
         {u"安装直接费|2000|元|0"_s, u"人工费|2000|元|0"_s, u"附加|200|元|0"_s, u"合计|2200|元|0"_s},
         1},
        {"two lines of one name",
         {direct, labour, {"02", "02", "二", "附加费", "10"}, {"03", "03", "三", "附加费", "20"},
          {"04", "04", "四", "合计", "一+二+三"}},
         {u"安装直接费|2000|元|0"_s, u"人工费|2000|元|0"_s, u"附加费|20|元|0"_s, u"附加费|40|元|0"_s,
          u"合计|2060|元|0"_s},
         0},
        // A negative line shows 0 while its value enters the formulas after it.
        {"negative line",
         {direct, labour, {"02", "02", "二", "扣减", "-30"}, {"03", "03", "三", "合计", "一+扣减"}},
         {u"安装直接费|2000|元|0"_s, u"人工费|2000|元|0"_s, u"扣减|0|元|0"_s, u"合计|1940|元|0"_s},
         0},
        // Without a direct-cost line the direct cost is 0, said once; the other lines are evaluated.
        {"no direct cost",
         {{"02", "02", "二", "合计", "安装直接费+100"}},
         {u"合计|200|元|0"_s},
         1},
    };
    division(u"HF01"_s, u"甲区"_s, 1, {0, 0, 1500, 1000, 500, 0});
    division(u"HF02"_s, u"乙区"_s, 2, {0, 0, 1500, 1000, 500, 0});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec(u"delete from QFB"_s);
        fixture.notifier().messages.clear();
        int order = 0;
        for (const FeeLine &line : c.lines)
            fee(QString::fromUtf8(line.code), QString::fromUtf8(line.parent), QString::fromUtf8(line.number),
                QString::fromUtf8(line.name), QString::fromUtf8(line.formula), ++order);
        calcFees();
        EXPECT_EQ(readLines(db, u"select XM,FY,lsDW,lsSL from QFB order by PX"_s), c.expected);
        EXPECT_EQ(fixture.notifier().messages.size(), c.messages) << fixture.notifier().messages.join(u'\n').toStdString();
        EXPECT_EQ(readCount(db, u"select count(*) from pYSB where SJLB=73 and HJ_FYJE<0"_s), 0);
    }
}

// A fee table left without divisions, or without lines, keeps no amount of an earlier run.
TEST_F(FeesStepTest, NoDivisionsOrNoLinesClearEarlierAmounts)
{
    division(u"HF01"_s, u"甲区"_s, 1, {0, 0, 1000, 1000, 0, 0});
    directCost();
    fee(u"02"_s, u"02"_s, u"二"_s, u"合计"_s, u"安装直接费"_s, 7);
    calcFees();
    ASSERT_EQ(variables(VariableKind::SheetFees), (std::map<QString, double>{{u"安装工程费"_s, 1000}}));
    exec(u"delete from pYSB where SJLB=66"_s);
    calcFees();
    EXPECT_EQ(readCount(db, u"select count(*) from QFB where FY<>0 or lsJJ<>0"_s), 0);
    EXPECT_EQ(readCount(db, u"select count(*) from pYSB where SJLB between 71 and 78"_s), 0);
    EXPECT_EQ(variables(VariableKind::SheetFees), (std::map<QString, double>{{u"安装工程费"_s, 0}}));
    // Divisions again but no fee lines: nothing to evaluate, nothing to say.
    division(u"HF02"_s, u"乙区"_s, 2, {0, 0, 1000, 1000, 0, 0});
    exec(u"delete from QFB"_s);
    fixture.notifier().messages.clear();
    calcFees();
    EXPECT_EQ(variables(VariableKind::SheetFees), (std::map<QString, double>{}));
    EXPECT_EQ(readCount(db, u"select count(*) from pYSB where SJLB between 71 and 78"_s), 0);
    EXPECT_EQ(fixture.notifier().messages, QStringList());
}

} // namespace
