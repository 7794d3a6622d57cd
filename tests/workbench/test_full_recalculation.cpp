// One sub-project worked through the whole recalculation, every step in the order in which
// they depend on each other, and every computed table checked against figures worked out by
// hand. The grand summary over several sub-projects, before and after one is deleted, is
// checked in test_summary_steps.cpp.
#include "SampleProjectTest.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using FullRecalculationTest = SampleProjectTest;

// Material and machine summary (pCLJX), consumptions = per unit × quantity of the quota row:
//   钢材 Q235 at 5: Q1 10 × 2 = 20, Q4 2.5 × 4 = 10 -> 30; HJG 30 × 5 = 150; HSCJG 30 × 6 = 180;
//     JDJ 6 - 5 = 1; JHJ 180 - 150 = 30
//   导线 at 1: 20 × 1.5 = 30; HJG 30; HSCJG 30 × 1.5 = 45; JDJ 0.5; JHJ 15
//   吊车 at 120: 0.5 × 2 = 1; HJG 120; HSCJG 100; JDJ -20; JHJ -20
//   labour (人工 2 × 2 = 4) is not in the summary.
//   合计 of materials: 150 + 30 = 180, 180 + 45 = 225, 30 + 15 = 45; of machines 120, 100, -20.
TEST_F(FullRecalculationTest, MaterialSummary)
{
    recalculate();
    EXPECT_EQ(lines(u"select DEID,DH,SL from ZMCJ order by DEID,DH"_s),
              (QStringList{u"101|C01|20"_s, u"101|J01|1"_s, u"101|R01|4"_s, u"102|C02|30"_s, u"104|C01|10"_s}));
    EXPECT_EQ(lines(u"select CJLB,DH,MC,GG,DW,SL,JG,SCJG,HJG,HSCJG,JDJ,JHJ from pCLJX where GCID=7 and ZLB=2 "
                    "and CJLB in (3,5) order by CJLB,DH"_s),
              (QStringList{u"3|C01|钢材|Q235|kg|30|5|6|150|180|1|30"_s, u"3|C02|导线||m|30|1|1.5|30|45|0.5|15"_s,
                           u"5|J01|吊车||台班|1|120|100|120|100|-20|-20"_s}));
    EXPECT_EQ(lines(u"select CJLB,MC,HJG,HSCJG,JHJ from pCLJX where GCID=7 and ZLB=2 and CJLB in (39,59) "
                    "order by CJLB"_s),
              (QStringList{u"39|合计|180|225|45"_s, u"59|合计|120|100|-20"_s}));
    EXPECT_EQ(readCount(db, u"select count(*) from pCLJX where ZLB<>2"_s), 0);
}

// Main materials and equipment (ZCSB, pZCSB):
//   电缆: ZSL 100 × (1 + 2 %) = 102; HJ 102 × 50 = 5100; ZZL 102 × 2 / 1000 = 0.204 t;
//     YSZL 0.204 × 1.1 = 0.2244 -> 0.224
//   主变压器: ZSL 1 (no loss on equipment); HJ 20000; no weight.
//   No adjustment lines: no division 小计; HF01's 合计 and the rows of HF and the sheet-wide
//   subtotal and total carry the same sums.
// Named values: 安装主材合计 = 主要材料费 = 5100; 安装设备合计 = 设备购置费 = 20000.
TEST_F(FullRecalculationTest, MainMaterialsAndEquipment)
{
    recalculate();
    EXPECT_EQ(lines(u"select ZLID,ZSL,HJ,ZZL,YSZL from ZCSB where SJLB in (33,43) order by ZLID"_s),
              (QStringList{u"SB01|1|20000|0|0"_s, u"ZC01|102|5100|0.204|0.224"_s}));
    EXPECT_EQ(lines(u"select ZC,SJLB,ZLID,HJ,ZZL,YSZL from pZCSB where GCID=7 and ZLB=2 "
                    "order by ZC desc,SJLB,PX,ID"_s),
              (QStringList{u"1|0|HF|5100|0.204|0.224"_s, u"1|1|HF01|5100|0.204|0.224"_s,
                           u"1|33|ZC01|5100|0.204|0.224"_s, u"1|38|CLHJ0138|5100|0.204|0.224"_s,
                           u"1|93|ZC01|5100|0.204|0.224"_s, u"1|96|CLXJ0096|5100|0.204|0.224"_s,
                           u"1|98|CLHJ0098|5100|0.204|0.224"_s, u"0|0|HF|20000|0|0"_s, u"0|1|HF01|20000|0|0"_s,
                           u"0|43|SB01|20000|0|0"_s, u"0|48|CLHJ0148|20000|0|0"_s, u"0|93|SB01|20000|0|0"_s,
                           u"0|96|CLXJ0096|20000|0|0"_s, u"0|98|CLHJ0098|20000|0|0"_s}));
    EXPECT_EQ(variables(VariableKind::MainMaterials),
              (std::map<QString, double>{{u"安装主材合计"_s, 5100}, {u"安装设备合计"_s, 20000},
                                         {u"主要材料费"_s, 5100}, {u"设备购置费"_s, 20000}}));
}

// Budget table (pYSB) without its fee rows, quota amounts = quantity × unit values:
//   Q1 2 × 180 = 360; labour 200, material 100, machine 60
//   Q2 1.5 × 70 = 105; labour 60, material 30, machine 15 (the unit 100m divides the 150 m)
//   Q3 lump sum 300, outside the quota total
//   HF01 定额合计 360 + 105 = 465 | 260 | 130 | 75; with 主材 5100 and 设备 20000 in its 小计
//   Q4 4 × 40 = 160; labour 100, material 40, machine 20 = HF02 定额合计 and 小计
// Division rows after the fee summary (HJ_FYJE is the division's fee 合计 below):
//   HF01 5100 | 20000 | 7022.21 | 260 | 130 | 75; HF02 0 | 0 | 255.34 | 100 | 40 | 20
//   HF = HF01 + HF02: 5100 | 20000 | 7277.55 | 360 | 170 | 95
// Named values: 安装定额人工费 260 + 100 = 360, 材料费 130 + 40 = 170, 机械费 75 + 20 = 95;
//   安装一笔性费用 300.
TEST_F(FullRecalculationTest, BudgetTable)
{
    recalculate();
    EXPECT_EQ(lines(u"select SJLB,ZLID,XH,XMMC,HJ_ZC,HJ_SB,HJ_FYJE,HJ_QZGZ,HJ_CL,HJ_JX from pYSB where GCID=7 "
                    "and ZLB=2 and SJLB between 0 and 9 order by HFPX"_s),
              (QStringList{u"0|HF||安装工程|5100|20000|7277.55|360|170|95"_s,
                           u"1|HF01|1|主变压器|5100|20000|7022.21|260|130|75"_s,
                           u"1|HF02|2|电缆|0|0|255.34|100|40|20"_s}));
    EXPECT_EQ(lines(u"select SJLB,ZLID,FLID,XMMC,DW,SL,DEJJ,HJ_FYJE,HJ_QZGZ,HJ_CL,HJ_JX,HJ_ZC,HJ_SB,YCFY,PX "
                    "from pYSB where GCID=7 and ZLB=2 and SJLB between 31 and 68 order by HFPX,PX,ID"_s),
              (QStringList{
                  u"33|Q1|HF01|变压器安装|台|2|180|360|200|100|60|0|0|0|1"_s,
                  u"33|Q2|HF01|电缆敷设|100m|1.5|70|105|60|30|15|0|0|0|2"_s,
                  u"33|Q3|HF01|调试费|项|1|300|300|0|0|0|0|0|1|3"_s,
                  u"38|DEHJ0138|HF01|定额合计||0|0|465|260|130|75|0|0|0|80000"_s,
                  u"41|ZCBT0141|HF01|［主材］||0|0|0|0|0|0|0|0|0|400000"_s,
                  u"43|ZCZC01|HF01|电缆 YJV-3×70|m|102|0|0|0|0|0|5100|0|0|400001"_s,
                  u"48|ZCCLHJ0138|HF01|合计||0|0|0|0|0|0|5100|0|0|480000"_s,
                  u"51|SBBT0151|HF01|［设备］||0|0|0|0|0|0|0|0|0|500000"_s,
                  u"53|SBSB01|HF01|主变压器|台|1|0|0|0|0|0|0|20000|0|500001"_s,
                  u"58|SBCLHJ0148|HF01|合计||0|0|0|0|0|0|0|20000|0|580000"_s,
                  u"66|DLXJ0166|HF01|主变压器小计||0|0|465|260|130|75|5100|20000|0|600000"_s,
                  u"33|Q4|HF02|电缆头制作|个|4|40|160|100|40|20|0|0|0|1"_s,
                  u"38|DEHJ0238|HF02|定额合计||0|0|160|100|40|20|0|0|0|80000"_s,
                  u"66|DLXJ0266|HF02|电缆小计||0|0|160|100|40|20|0|0|0|600000"_s,
              }));
    EXPECT_EQ(variables(VariableKind::QuotaTotals),
              (std::map<QString, double>{{u"安装定额人工费"_s, 360}, {u"安装定额材料费"_s, 170},
                                         {u"安装定额机械费"_s, 95}, {u"安装一笔性费用"_s, 300}}));
    EXPECT_EQ(readCount(db, u"select count(*) from pYSB where ZLB<>2"_s), 0);
}

// Fee table per division, two decimals:
//   HF01: 人工费 260, 材料费 130, 机械费 75, 主要材料费 5100, 一笔性费用 300
//     安装直接费 260 + 130 + 75 + 5100 + 300 = 5865
//     临时设施费 260 × 10% = 26; 安全文明施工措施费 5865 × 2% = 117.3; 措施费 143.3
//     企业管理费 260 × 50% = 130
//     利润 (5865 + 143.3 + 130) × 4% = 6138.3 × 4% = 245.532 -> 245.53
//     税金 (6138.3 + 245.53) × 10% = 6383.83 × 10% = 638.383 -> 638.38
//     合计 5865 + 143.3 + 130 + 245.53 + 638.38 = 7022.21
//   HF02: 人工费 100, 材料费 40, 机械费 20, no main material or lump sum
//     安装直接费 160; 临时设施费 10; 安全文明施工措施费 3.2; 措施费 13.2; 企业管理费 50
//     利润 (160 + 13.2 + 50) × 4% = 223.2 × 4% = 8.928 -> 8.93
//     税金 (223.2 + 8.93) × 10% = 23.213 -> 23.21
//     合计 160 + 13.2 + 50 + 8.93 + 23.21 = 255.34
//   QFB keeps the sums over both: 安装直接费 6025, 措施费 156.5, 利润 254.46, 税金 661.59,
//   合计 7277.55 = 安装工程费.
TEST_F(FullRecalculationTest, FeeResults)
{
    recalculate();
    const QString feeRows = u"select XMMC,DW,SL,DEJJ,HJ_FYJE from pYSB where GCID=7 and ZLB=2 and FLID=? "
                            "and SJLB between 71 and 78 order by PX,ID"_s;
    EXPECT_EQ(readLines(db, feeRows, {u"HF01"_s}),
              (QStringList{u"［取费］||0|0|0"_s, u"安装直接费|元|0|0|5865"_s, u"人工费|元|0|260|260"_s,
                           u"材料费|元|0|130|130"_s, u"机械费|元|0|75|75"_s, u"主要材料费|元|0|5100|5100"_s,
                           u"一笔性费用|元|0|300|300"_s, u"措施费|元|0|143.3|143.3"_s, u"临时设施费|%|10|260|26"_s,
                           u"安全文明施工措施费|%|2|5865|117.3"_s, u"企业管理费|%|50|260|130"_s,
                           u"利润|%|4|6138.3|245.53"_s, u"税金|%|10|6383.83|638.38"_s,
                           u"主变压器合计|元|0|7022.21|7022.21"_s}));
    EXPECT_EQ(readLines(db, feeRows, {u"HF02"_s}),
              (QStringList{u"［取费］||0|0|0"_s, u"安装直接费|元|0|0|160"_s, u"人工费|元|0|100|100"_s,
                           u"材料费|元|0|40|40"_s, u"机械费|元|0|20|20"_s, u"主要材料费|元|0|0|0"_s,
                           u"一笔性费用|元|0|0|0"_s, u"措施费|元|0|13.2|13.2"_s, u"临时设施费|%|10|100|10"_s,
                           u"安全文明施工措施费|%|2|160|3.2"_s, u"企业管理费|%|50|100|50"_s,
                           u"利润|%|4|223.2|8.93"_s, u"税金|%|10|232.13|23.21"_s, u"电缆合计|元|0|255.34|255.34"_s}));
    EXPECT_EQ(lines(u"select XM,FY from QFB where GCID=7 and ZLB=2 order by PX"_s),
              (QStringList{u"安装直接费|6025"_s, u"人工费|360"_s, u"材料费|170"_s, u"机械费|95"_s,
                           u"主要材料费|5100"_s, u"一笔性费用|300"_s, u"措施费|156.5"_s, u"临时设施费|36"_s,
                           u"安全文明施工措施费|120.5"_s, u"企业管理费|180"_s, u"利润|254.46"_s, u"税金|661.59"_s,
                           u"合计|7277.55"_s}));
    EXPECT_EQ(variables(VariableKind::SheetFees), (std::map<QString, double>{{u"安装工程费"_s, 7277.55}}));
}

// Fee summary (pHZQF) as FY01 主要材料费, FY02 安装直接费, FY03..05 人工/材料/机械费,
// FY10 临时设施费, FY11 安全文明施工措施费, FY19 企业管理费, FY20 利润, FY21 税金, FY24 合计:
// the leaves from their fee rows above, the root their sums.
TEST_F(FullRecalculationTest, FeeSummary)
{
    recalculate();
    EXPECT_EQ(lines(u"select ZLID,FY01,FY02,FY03,FY04,FY05,FY10,FY11,FY19,FY20,FY21,FY24 from pHZQF "
                    "where GCID=7 and ZLB=2 order by HFPX"_s),
              (QStringList{u"HF|5100|6025|360|170|95|36|120.5|180|254.46|661.59|7277.55"_s,
                           u"HF01|5100|5865|260|130|75|26|117.3|130|245.53|638.38|7022.21"_s,
                           u"HF02|0|160|100|40|20|10|3.2|50|8.93|23.21|255.34"_s}));
    EXPECT_EQ(readCount(db, u"select count(*) from pHZQF where ZLB<>2"_s), 0);
}

// Price difference (BZJC) of the installation sheet:
//   人工价差 定额人工费 × 10% = 360 × 10% = 36 (人工费 of the fee table, summed over the divisions)
//   材料价差 = 材料价差合计 45; 机械价差 = 机械价差合计 -20 (kept negative)
//   合计 1～3之和 = 36 + 45 - 20 = 61, also on the header row.
// Named values: 安装编制年价差, 建安编制年价差 (a 技改 substation) and 编制年价差, all 61.
TEST_F(FullRecalculationTest, PriceDifference)
{
    recalculate();
    EXPECT_EQ(lines(u"select SJLB,XM,FY from BZJC where GCID=7 order by PX"_s),
              (QStringList{u"1|安装工程编制年价差|61"_s, u"2|人工价差|36"_s, u"2|材料价差|45"_s,
                           u"2|机械价差|-20"_s, u"8|合计|61"_s}));
    EXPECT_EQ(variables(VariableKind::PriceDifference),
              (std::map<QString, double>{
                  {u"安装编制年价差"_s, 61}, {u"建安编制年价差"_s, 61}, {u"编制年价差"_s, 61}}));
}

// Other costs (QTF), from the named values 安装工程费 7277.55, 设备购置费 20000, 安装定额人工费
// 360 and 编制年价差 61:
//   项目管理经费 7277.55 × 2% = 145.551 -> 145.55
//   工程监理费 (7277.55 + 20000) × 1% = 272.7755 -> 272.78
//   项目建设管理费 1.1～1.2之和 over its children = 145.55 + 272.78 = 418.33
//   勘察设计费 360 × 50% = 180
//   合计 1～2之和 over the level-1 lines = 418.33 + 180 = 598.33
//   基本预备费 (7277.55 + 20000 + 61 + 598.33) × 2% = 27936.88 × 2% = 558.7376 -> 558.74
//   建设期贷款利息 (7277.55 + 20000) × 0.1% = 27.27755 -> 27.28
TEST_F(FullRecalculationTest, OtherCosts)
{
    recalculate();
    EXPECT_EQ(lines(u"select XM,Lev,FY from QTF where GCID=7 order by PX"_s),
              (QStringList{u"项目建设管理费|1|418.33"_s, u"项目管理经费|2|145.55"_s, u"工程监理费|2|272.78"_s,
                           u"勘察设计费|1|180"_s, u"合计|1|598.33"_s, u"基本预备费|1|558.74"_s,
                           u"建设期贷款利息|1|27.28"_s}));
    EXPECT_EQ(variables(VariableKind::OtherCosts),
              (std::map<QString, double>{{u"项目建设管理费"_s, 418.33}, {u"项目管理经费"_s, 145.55},
                                         {u"工程监理费"_s, 272.78}, {u"勘察设计费"_s, 180}, {u"合计"_s, 598.33},
                                         {u"基本预备费"_s, 558.74}, {u"建设期贷款利息"_s, 27.28}}));
}

// Cost summary (HZB), columns 拆除, 建筑, 安装, 设备, 其他, 合计, share of the total:
//   1 主变压器: 安装 7022.21, 设备 20000 -> 27022.21;  2 电缆: 安装 255.34
//   小计: 安装 7277.55, 设备 20000 -> 27277.55
//   三 编制年价差: 安装 61;  四 其他费用: 合计 598.33 + 基本预备费 558.74 = 1157.07
//   技术改造项目费用合计: 安装 7277.55 + 61 = 7338.55, 设备 20000, 其他 1157.07 -> 28495.62
//   五 特殊项目: 建设期贷款利息 27.28
//   总费用合计: 7338.55, 20000, 1157.07 + 27.28 = 1184.35 -> 28522.9
//   BL = HJ / 28522.9 × 100 to 2 decimals: 27022.21 -> 94.7387 = 94.74; 255.34 -> 0.8952 = 0.9;
//     27277.55 -> 95.6339 = 95.63; 61 -> 0.2139 = 0.21; 1157.07 -> 4.0567 = 4.06;
//     28495.62 -> 99.9044 = 99.9; 27.28 -> 0.0956 = 0.1
//   Shares: 7338.55 -> 25.7286 = 25.73; 20000 -> 70.1191 = 70.12; 1184.35 -> 4.1523 = 4.15
// The grand summary of this one sub-project repeats its total; JBXX takes it as the costs.
TEST_F(FullRecalculationTest, CostSummaryWithItsShares)
{
    recalculate();
    const QString summary = u"select SJLB,XH,GCMC,CCGCF,JZGCF,AZGCF,SBGZF,QTFY,HJ,BL from HZB where GCID=? "
                            "order by SJLB,PX,ID"_s;
    const QStringList expected{u"1|1|主变压器|0|0|7022.21|20000|0|27022.21|94.74"_s,
                               u"1|2|电缆|0|0|255.34|0|0|255.34|0.9"_s,
                               u"6||小  计|0|0|7277.55|20000|0|27277.55|95.63"_s,
                               u"11|三|编制年价差|0|0|61|0|0|61|0.21"_s,
                               u"21|四|其他费用|0|0|0|0|1157.07|1157.07|4.06"_s,
                               u"28||技术改造项目费用合计|0|0|7338.55|20000|1157.07|28495.62|99.9"_s,
                               u"31|五|特殊项目|0|0|0|0|27.28|27.28|0.1"_s,
                               u"38||总费用合计|0|0|7338.55|20000|1184.35|28522.9|100"_s,
                               u"41||各项占合计总费用的比例|0|0|25.73|70.12|4.15|100|0"_s,
                               u"91|01|技改工程-变电工程|0|0|7338.55|20000|1184.35|28522.9|100"_s};
    EXPECT_EQ(readLines(db, summary, {7}), expected);
    EXPECT_EQ(readLines(db, summary, {1}),
              (QStringList{u"98||合  计|0|0|7338.55|20000|1184.35|28522.9|0"_s,
                           u"99||各项占合计的比例|0|0|25.73|70.12|4.15|100|0"_s}));
    // An unrounded sum of the columns: equal to the last bits only.
    EXPECT_DOUBLE_EQ(variables(VariableKind::ProjectCost).at(u"工程造价"_s), 28522.9);
    EXPECT_EQ(lines(u"select ID,GCZJ from JBXX order by ID"_s), (QStringList{u"1|28522.9"_s, u"7|28522.9"_s}));

    // A second full run rebuilds the same figures from the same input, and no row twice: 3
    // division rows, the 14 rows of the budget table above and 14 fee rows for each division.
    recalculate();
    EXPECT_EQ(readLines(db, summary, {7}), expected);
    EXPECT_EQ(readCount(db, u"select count(*) from pYSB where GCID=7"_s), 45);
}

// Changing only a main material or an equipment item on a quantity page rebuilds the division
// rows; the rest of the chain must follow, or the budget table's division totals read 0 and the
// cost summary keeps the old equipment. 主变压器 20000 -> 21000, the installation amounts stay
// 7022.21 and 255.34 (安装工程费 7277.55); the other costs that read 设备购置费 follow:
//   工程监理费 28277.55 × 1% = 282.78; 项目建设管理费 145.55 + 282.78 = 428.33; 合计 608.33
//   基本预备费 (7277.55 + 21000 + 61 + 608.33) × 2% = 578.94; 贷款利息 28277.55 × 0.1% = 28.28
//   总费用合计 7338.55 + 21000 + (608.33 + 578.94) + 28.28 = 29554.1
TEST_F(FullRecalculationTest, AMainMaterialChangeAloneCarriesThroughToTheSummary)
{
    recalculate();
    exec(u"update ZCSB set SCJG=21000 where GCID=7 and ZLID='SB01'"_s);
    const ScriptEvaluator::CalculationScope calculation(fixture.dm().scriptEvaluator());
    QString error;
    ASSERT_TRUE(runCalculationSteps(fixture.dm(), context, PageDispatch::afterQuantityPage(2, false, true), &error))
        << error.toStdString();
    EXPECT_EQ(lines(u"select XMMC,HJ_FYJE from pYSB where GCID=7 and ZLB=2 and SJLB=1 order by HFPX"_s),
              (QStringList{u"主变压器|7022.21"_s, u"电缆|255.34"_s}));
    EXPECT_EQ(lines(u"select SBGZF,HJ from HZB where GCID=7 and SJLB=38"_s), QStringList{u"21000|29554.1"_s});
}

} // namespace
