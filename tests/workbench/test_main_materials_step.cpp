// The main-material and equipment sheet: item amounts, division subtotals with adjustment
// lines, totals up the division tree, merged items and sheet-wide rows, with and without the
// supplier split.
#include "core/data/uDM.h"
#include "workbench/engine/CalculationEngine.h"

#include "OpenProjectTest.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {


struct Item {
    int kind; // 33 main material, 43 equipment
    QString leaf;
    QString name;
    QVariant spec;
    double quantity;
    double lossPercent;
    double price;
    double unitWeight;
    double packing;
    QString supplier;
    int order;
};

class MainMaterialsStepTest : public EngineTest
{
protected:
    void SetUp() override { context.amountDecimals = 2; }

    // A division mirror of ZCSB with the flags HFSJ1..4 (建筑主材, 安装主材, 建筑设备, 安装设备).
    void mirror(const QString &zlid, const QString &flid, int level, int order, bool leaf, std::array<int, 4> flags,
                int gcid = 7)
    {
        exec(u"insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,DH,MC,DW,HFDC,HFPX,PX,HFSJ1,HFSJ2,HFSJ3,HFSJ4) "
             "values(?,0,?,?,?,'',?,'项',?,?,?,?,?,?,?)"_s,
             {gcid, level, zlid, flid, QString(u"划分"_s + zlid), leaf ? 1 : 0, order, order, flags[0], flags[1], flags[2],
              flags[3]});
    }

    void item(const Item &i, int zlb = 2, int gcid = 7)
    {
        exec(u"insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,DH,MC,GG,DW,SL,XHXS,SCJG,DZ,BZXS,LY,HFPX,PX) "
             "values(?,?,?,?,?,'',?,?,'m',?,?,?,?,?,?,(select HFPX from ZCSB where GCID=? and ZLID=? and "
             "SJLB<10),?)"_s,
             {gcid, zlb, i.kind, QString(i.leaf + u"-"_s + QString::number(i.order)), i.leaf, i.name, i.spec, i.quantity,
              i.lossPercent, i.price, i.unitWeight, i.packing, i.supplier, gcid, i.leaf, i.order});
    }

    void adjustment(int kind, bool applied, const QString &name, const QString &formula, int order)
    {
        exec(u"insert into ZSTZ(GCID,ZLB,SJLB,TZ,XM,GX,PX) values(7,2,?,?,?,?,?)"_s,
             {kind, applied ? 1 : 0, name, formula, order});
    }

    //   HF        root,    flags 安装主材 + 安装设备
    //   HF01      level 1, not a leaf, flags 安装主材 + 安装设备
    //   HF0101    level 2, leaf, flags 安装主材 + 安装设备
    //   HF02      level 1, leaf, flag 安装主材 only
    void makeTree()
    {
        mirror(u"HF"_s, u""_s, 0, 0, false, {0, 1, 0, 1});
        mirror(u"HF01"_s, u"HF"_s, 1, 1, false, {0, 1, 0, 1});
        mirror(u"HF0101"_s, u"HF01"_s, 2, 2, true, {0, 1, 0, 1});
        mirror(u"HF02"_s, u"HF"_s, 1, 3, true, {0, 1, 0, 0});
    }

    bool calc(int zlb = 2)
    {
        QString error;
        const bool ok = CalculationEngine(fixture.dm(), context).calcMainMaterials(zlb, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }

    // Rows of pZCSB as "SJLB|ZLID|FLID|MC|HJ|ZZL|YSZL|ZC|LY|PX".
    QStringList rows(const QString &filter, int gcid = 7)
    {
        return readLines(db, u"select SJLB,ZLID,FLID,MC,HJ,ZZL,YSZL,ZC,LY,PX from pZCSB where GCID=? and ("_s + filter
                                 + u") order by ZC desc,coalesce(LY,''),SJLB,FLID,PX,ID"_s,
                         {gcid});
    }
};

// Two decimals of amounts, no supplier split.
//   电缆 under HF0101: 100 m, loss 1.5 % -> ZSL 101.5; HJ 101.5 * 12.34 = 1252.51;
//     ZZL 101.5 * 2 / 1000 = 0.203; YSZL 0.203 * 1.2 = 0.2436 -> 0.244.
//   电缆 under HF02: 50 m, no loss; HJ 617; ZZL 0.1; packing 0 counts as 1: YSZL 0.1.
//   变压器 (equipment) under HF0101: 2, loss 5 % ignored -> ZSL 2; HJ 160000; ZZL 0.
//   An item under HF01 (no leaf) is left out.
// Applied main-material lines: "税金扣减" 税前主材费×10％ (a deduction), "运杂费" 税后主材费*2%.
//   HF0101: 1252.51 -> -125.25; 税后 1127.26 -> 22.5452 = 22.55; 合计 1149.81.
//   HF02:    617.00 ->  -61.70; 税后  555.30 -> 11.106  = 11.11; 合计  566.41.
//   Roll-up: HF01 = 1149.81 (main), 160000 (equipment); HF = 1149.81 + 566.41 = 1716.22.
//   No applied equipment line: no 46 rows; 48 = 160000.
TEST_F(MainMaterialsStepTest, SheetWithAdjustmentLinesAndRollUp)
{
    makeTree();
    item({33, u"HF0101"_s, u"电缆"_s, u"YJV-3x70"_s, 100, 1.5, 12.34, 2, 1.2, u""_s, 1});
    item({33, u"HF02"_s, u"电缆"_s, u"YJV-3x70"_s, 50, 0, 12.34, 2, 0, u""_s, 1});
    item({43, u"HF0101"_s, u"变压器"_s, QVariant(), 2, 5, 80000, 1500, 1.1, u""_s, 2});
    item({33, u"HF01"_s, u"悬空"_s, u""_s, 1, 0, 999, 0, 0, u""_s, 3});
    adjustment(33, true, u"运杂费"_s, u"税后主材费*2%"_s, 2);
    adjustment(33, true, u"税金扣减"_s, u"税前主材费×10％"_s, 1);
    adjustment(33, false, u"未用"_s, u"1000"_s, 3);
    adjustment(43, false, u"设备未用"_s, u"1000"_s, 1);
    ASSERT_TRUE(calc());

    EXPECT_EQ(rows(u"SJLB in (33,43)"_s),
              (QStringList{u"33|HF0101-1|HF0101|电缆|1252.51|0.203|0.244|1||1"_s,
                           u"33|HF02-1|HF02|电缆|617|0.1|0.1|1||1"_s,
                           u"43|HF0101-2|HF0101|变压器|160000|0|0|0||2"_s}));
    EXPECT_EQ(rows(u"SJLB in (36,37,38,46,47,48)"_s),
              (QStringList{u"36|CLXJ0236|HF0101|小计|1252.51|0.203|0.244|1||60000"_s,
                           u"36|CLXJ0336|HF02|小计|617|0.1|0.1|1||60000"_s,
                           u"37|CLTZ0237|HF0101|税金扣减 税前主材费×10％|-125.25|0|0|1||70001"_s,
                           u"37|CLTZ0237|HF0101|运杂费 税后主材费*2%|22.55|0|0|1||70002"_s,
                           u"37|CLTZ0337|HF02|税金扣减 税前主材费×10％|-61.7|0|0|1||70001"_s,
                           u"37|CLTZ0337|HF02|运杂费 税后主材费*2%|11.11|0|0|1||70002"_s,
                           u"38|CLHJ0238|HF0101|合计|1149.81|0.203|0.244|1||80000"_s,
                           u"38|CLHJ0338|HF02|合计|566.41|0.1|0.1|1||80000"_s,
                           u"48|CLHJ0248|HF0101|合计|160000|0|0|0||80000"_s}));
    EXPECT_EQ(rows(u"SJLB between 0 and 9"_s),
              (QStringList{u"0|HF||划分HF|1716.22|0.303|0.344|1||0"_s, u"1|HF01|HF|划分HF01|1149.81|0.203|0.244|1||1"_s,
                           u"1|HF02|HF|划分HF02|566.41|0.1|0.1|1||3"_s,
                           u"2|HF0101|HF01|划分HF0101|1149.81|0.203|0.244|1||2"_s,
                           u"0|HF||划分HF|160000|0|0|0||0"_s, u"1|HF01|HF|划分HF01|160000|0|0|0||1"_s,
                           u"2|HF0101|HF01|划分HF0101|160000|0|0|0||2"_s}));
    EXPECT_EQ(rows(u"SJLB>90"_s),
              (QStringList{u"93|HF0101-1|HF0101|电缆|1869.51|0.303|0.344|1||1"_s,
                           u"96|CLXJ0096|CLXJ0096|小计|1869.51|0.303|0.344|1||60000"_s,
                           u"97|CLTZ0097|CLTZ0097|税金扣减 税前主材费×10％|-186.95|0|0|1||70001"_s,
                           u"97|CLTZ0097|CLTZ0097|运杂费 税后主材费*2%|33.66|0|0|1||70002"_s,
                           u"98|CLHJ0098|CLHJ0098|合计|1716.22|0.303|0.344|1||80000"_s,
                           u"93|HF0101-2|HF0101|变压器|160000|0|0|0||2"_s,
                           u"96|CLXJ0096|CLXJ0096|小计|160000|0|0|0||60000"_s,
                           u"98|CLHJ0098|CLHJ0098|合计|160000|0|0|0||80000"_s}));
    EXPECT_EQ(readLines(db, u"select SL from pZCSB where SJLB=93 order by ZC desc"_s), (QStringList{u"150"_s, u"2"_s}));
    // The lines keep the values of the last division evaluated (HF02); unapplied lines keep 0.
    EXPECT_EQ(readLines(db, u"select HJ from ZSTZ order by SJLB,PX"_s),
              (QStringList{u"-61.7"_s, u"11.11"_s, u"0"_s, u"0"_s}));
    EXPECT_EQ(readLines(db, u"select ZSL from ZCSB where SJLB in (33,43) order by ID"_s),
              (QStringList{u"101.5"_s, u"50"_s, u"2"_s, u"1"_s}));
    EXPECT_EQ(readLines(db, u"select GG is not null and GG='' from ZCSB where MC='变压器'"_s), QStringList{u"1"_s});
    EXPECT_EQ(fixture.notifier().waitText, u"正在计算主材及设备，请稍候..."_s);
    EXPECT_FALSE(fixture.notifier().waitShown);
    EXPECT_TRUE(fixture.notifier().messages.isEmpty());
}

// No decimals of amounts; half amounts go away from zero. No adjustment lines: no 小计 rows
// per division, and 合计 is the sum of the items.
//   main 3 m, loss 2.5 % -> ZSL 3.075; HJ 6.15 -> 6; ZZL 3.075 * 100 / 1000 = 0.3075 -> 0.308;
//     packing -1 counts as 1 -> YSZL 0.308.
//   main 1 m at 2.5 -> HJ 3 (not 2).
//   equipment 1.5 at 3 -> 4.5 -> 5; loss 10 % and unit weight ignored: ZSL 1.5, ZZL 0, YSZL 0.
TEST_F(MainMaterialsStepTest, ItemAmountsRoundAndEquipmentTakesNoLossOrWeight)
{
    context.amountDecimals = 0;
    makeTree();
    item({33, u"HF02"_s, u"钢材"_s, u"Q235"_s, 3, 2.5, 2, 100, -1, u""_s, 1});
    item({33, u"HF02"_s, u"螺栓"_s, u"M16"_s, 1, 0, 2.5, 0, 0, u""_s, 2});
    item({43, u"HF0101"_s, u"开关柜"_s, u""_s, 1.5, 10, 3, 100, 2, u""_s, 3});
    ASSERT_TRUE(calc());
    EXPECT_EQ(readLines(db, u"select ZSL,HJ,ZZL,YSZL from ZCSB where SJLB in (33,43) order by ID"_s),
              (QStringList{u"3.075|6|0.308|0.308"_s, u"1|3|0|0"_s, u"1.5|5|0|0"_s}));
    EXPECT_TRUE(rows(u"SJLB in (36,37,46,47)"_s).isEmpty());
    EXPECT_EQ(rows(u"SJLB in (38,48,96,98)"_s),
              (QStringList{u"38|CLHJ0338|HF02|合计|9|0.308|0.308|1||80000"_s,
                           u"96|CLXJ0096|CLXJ0096|小计|9|0.308|0.308|1||60000"_s,
                           u"98|CLHJ0098|CLHJ0098|合计|9|0.308|0.308|1||80000"_s,
                           u"48|CLHJ0248|HF0101|合计|5|0|0|0||80000"_s,
                           u"96|CLXJ0096|CLXJ0096|小计|5|0|0|0||60000"_s,
                           u"98|CLHJ0098|CLHJ0098|合计|5|0|0|0||80000"_s}));
}

// A deduction: main material -5 m at 2.50, no loss, 0.1 kg a metre, no decimals of amounts.
// The statements round with the nudge towards +∞, so the halves go up: HJ -12.5 -> -12,
// ZZL -5 * 0.1 / 1000 = -0.0005 -> 0 at 3 decimals, YSZL 0; the totals carry -12.
TEST_F(MainMaterialsStepTest, NegativeHalvesRoundUp)
{
    context.amountDecimals = 0;
    makeTree();
    item({33, u"HF02"_s, u"钢绞线"_s, u""_s, -5, 0, 2.5, 0.1, 1, u""_s, 1});
    ASSERT_TRUE(calc());
    EXPECT_EQ(readLines(db, u"select ZSL,HJ,ZZL,YSZL from ZCSB where SJLB=33"_s), QStringList{u"-5|-12|0|0"_s});
    EXPECT_EQ(readLines(db, u"select HJ from pZCSB where SJLB in (38,98) order by SJLB"_s),
              (QStringList{u"-12"_s, u"-12"_s}));
}

// Supplier split, no decimals, line "税金" 税前主材费*0.1 on main materials.
//   电缆 甲供 under HF0101: 10 * 10 = 100 -> 税金 10 -> 合计 110.
//   电缆 with no supplier under HF02: counts as 乙供: 50 -> 5 -> 55.
//   电缆 乙供 under HF0101: 20 -> 2 -> 22.
//   开关 甲供 (equipment) under HF0101: 300.
// Division rows per supplier and kind that has items below: 甲供 main HF, HF01, HF0101;
// 甲供 equipment the same; 乙供 main HF, HF01, HF0101, HF02; none for 乙供 equipment.
// HF: 甲供 main 110, 乙供 main 22 + 55 = 77, 甲供 equipment 300.
TEST_F(MainMaterialsStepTest, SupplierSplitGroupsEveryRowBySupplier)
{
    context.amountDecimals = 0;
    exec(u"insert into GCCS(GCID,csName,csValue) values(7,'cjJGYG','-1')"_s);
    makeTree();
    item({33, u"HF0101"_s, u"电缆"_s, u""_s, 10, 0, 10, 0, 0, u"甲供"_s, 1});
    item({33, u"HF02"_s, u"电缆"_s, u""_s, 5, 0, 10, 0, 0, u""_s, 2});
    item({33, u"HF0101"_s, u"电缆"_s, u""_s, 2, 0, 10, 0, 0, u"乙供"_s, 3});
    item({43, u"HF0101"_s, u"开关"_s, u""_s, 1, 0, 300, 0, 0, u"甲供"_s, 4});
    adjustment(33, true, u"税金"_s, u"税前主材费*0.1"_s, 1);
    ASSERT_TRUE(calc());

    // 乙供 sorts before 甲供.
    EXPECT_EQ(rows(u"SJLB between 0 and 9 or SJLB in (37,38,48,98)"_s),
              (QStringList{u"0|HF||划分HF|77|0|0|1|乙供|0"_s, u"1|HF01|HF|划分HF01|22|0|0|1|乙供|1"_s,
                           u"1|HF02|HF|划分HF02|55|0|0|1|乙供|3"_s, u"2|HF0101|HF01|划分HF0101|22|0|0|1|乙供|2"_s,
                           u"37|CLTZ0237|HF0101|税金 税前主材费*0.1|2|0|0|1|乙供|70001"_s,
                           u"37|CLTZ0337|HF02|税金 税前主材费*0.1|5|0|0|1|乙供|70001"_s,
                           u"38|CLHJ0238|HF0101|合计|22|0|0|1|乙供|80000"_s,
                           u"38|CLHJ0338|HF02|合计|55|0|0|1|乙供|80000"_s,
                           u"98|CLHJ0098|CLHJ0098|合计|77|0|0|1|乙供|80000"_s,
                           u"0|HF||划分HF|110|0|0|1|甲供|0"_s, u"1|HF01|HF|划分HF01|110|0|0|1|甲供|1"_s,
                           u"2|HF0101|HF01|划分HF0101|110|0|0|1|甲供|2"_s,
                           u"37|CLTZ0237|HF0101|税金 税前主材费*0.1|10|0|0|1|甲供|70001"_s,
                           u"38|CLHJ0238|HF0101|合计|110|0|0|1|甲供|80000"_s,
                           u"98|CLHJ0098|CLHJ0098|合计|110|0|0|1|甲供|80000"_s,
                           u"0|HF||划分HF|300|0|0|0|甲供|0"_s, u"1|HF01|HF|划分HF01|300|0|0|0|甲供|1"_s,
                           u"2|HF0101|HF01|划分HF0101|300|0|0|0|甲供|2"_s,
                           u"48|CLHJ0248|HF0101|合计|300|0|0|0|甲供|80000"_s,
                           u"98|CLHJ0098|CLHJ0098|合计|300|0|0|0|甲供|80000"_s}));
    // The 乙供 电缆 group takes its first item in sheet order (HF0101 before HF02).
    EXPECT_EQ(rows(u"SJLB=93"_s),
              (QStringList{u"93|HF0101-3|HF0101|电缆|70|0|0|1|乙供|3"_s, u"93|HF0101-1|HF0101|电缆|100|0|0|1|甲供|1"_s,
                           u"93|HF0101-4|HF0101|开关|300|0|0|0|甲供|4"_s}));
    EXPECT_EQ(readLines(db, u"select LY from ZCSB where ZLID='HF02-2'"_s), QStringList{QString()});
}

// A formula that the script engine rejects is shown and gives 0; the lines after it go on.
//   Subtotal 100 (10 * 10): "坏公式" -> 0; "税金" 税前主材费*0.05 -> 5; 合计 105.
TEST_F(MainMaterialsStepTest, RejectedFormulaIsReportedAndCountsZero)
{
    context.amountDecimals = 0;
    makeTree();
    item({33, u"HF02"_s, u"电缆"_s, u""_s, 10, 0, 10, 0, 0, u""_s, 1});
    adjustment(33, true, u"坏公式"_s, u"税前主材费*（"_s, 1);
    adjustment(33, true, u"税金"_s, u"税前主材费*0.05"_s, 2);
    ASSERT_TRUE(calc());
    EXPECT_EQ(readLines(db, u"select HJ from pZCSB where SJLB in (37,38) order by SJLB,PX"_s),
              (QStringList{u"0"_s, u"5"_s, u"105"_s}));
    EXPECT_EQ(fixture.notifier().messages.size(), 1);
}

// A second run gives the same rows; another sub-project and the other sheet are untouched;
// a hidden sheet and the demolition sheet lose their rows and get none.
TEST_F(MainMaterialsStepTest, RerunReplacesOnlyThisSheetOfThisSubProject)
{
    makeTree();
    mirror(u"HF"_s, u""_s, 0, 0, true, {0, 1, 0, 1}, 8);
    item({33, u"HF02"_s, u"电缆"_s, u""_s, 10, 0, 10, 0, 0, u""_s, 1});
    item({33, u"HF"_s, u"电缆"_s, u""_s, 4, 0, 10, 0, 0, u""_s, 1}, 2, 8);
    adjustment(33, true, u"税金"_s, u"税前主材费*0.1"_s, 1);
    exec(u"insert into pZCSB(GCID,ZLB,SJLB,ZLID,MC,HJ) values(7,2,33,'旧','旧行',5),(8,2,98,'CLHJ0098','合计',40),"
         "(7,1,98,'CLHJ0098','合计',7),(7,3,98,'CLHJ0098','合计',9)"_s);
    ASSERT_TRUE(calc());
    const QStringList first = rows(u"ZLB=2"_s);
    ASSERT_TRUE(calc());
    EXPECT_EQ(rows(u"ZLB=2"_s), first);
    EXPECT_TRUE(rows(u"MC='旧行'"_s).isEmpty());
    EXPECT_EQ(rows(u"1=1"_s, 8), (QStringList{u"98|CLHJ0098||合计|40|0|0|0||0"_s}));
    EXPECT_EQ(readLines(db, u"select ZSL from ZCSB where GCID=8 and SJLB=33"_s), (QStringList{u"0"_s}));
    EXPECT_EQ(rows(u"ZLB=1"_s).size(), 1);

    context.sheetShown = {false, true, false, true};
    fixture.notifier().waitText.clear();
    ASSERT_TRUE(calc(2));
    ASSERT_TRUE(calc(3));
    EXPECT_TRUE(rows(u"ZLB in (2,3)"_s).isEmpty());
    EXPECT_TRUE(fixture.notifier().waitText.isEmpty());
}

TEST_F(MainMaterialsStepTest, MaintenanceProjectsSayParts)
{
    context.maintenanceProject = true;
    ASSERT_TRUE(calc());
    EXPECT_EQ(fixture.notifier().waitText, u"正在计算配件，请稍候..."_s);
}

// A failing read ends the step and keeps the rows of the last good run.
TEST_F(MainMaterialsStepTest, FailingStepKeepsTheRowsOfTheLastRun)
{
    makeTree();
    item({33, u"HF02"_s, u"电缆"_s, u""_s, 10, 0, 10, 0, 0, u""_s, 1});
    ASSERT_TRUE(calc());
    const QStringList first = rows(u"1=1"_s);
    exec(u"alter table ZSTZ rename to ZSTZ_gone"_s);
    QString error;
    EXPECT_FALSE(CalculationEngine(fixture.dm(), context).calcMainMaterials(2, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(rows(u"1=1"_s), first);
    EXPECT_FALSE(fixture.notifier().waitShown);
    EXPECT_FALSE(CalculationEngine(fixture.dm(), context).calcMainMaterials(0, &error));
}

} // namespace
