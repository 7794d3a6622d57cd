// The material summary's storage: the supply options, the close write-back, the change marks
// and what they make the project window recalculate.
#include "core/data/uDM.h"
#include "core/formula/ScriptEvaluator.h"
#include "costing/materials/MaterialSummary.h"
#include "costing/materials/PriceList.h"
#include "workbench/engine/PageDispatch.h"
#include "workbench/engine/StepRunner.h"

#include "OpenProjectTest.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class MaterialSummaryStoreTest : public OpenProjectTest
{
protected:
    QSqlDatabase db = document.connection();
};

TEST(MaterialSummaryTag, FromTheSheetMarks)
{
    const struct {
        std::array<bool, 3> sheets;
        int tag;
    } cases[] = {{{false, false, false}, 0}, {{true, false, false}, 7}, {{false, true, false}, 8},
                 {{true, true, false}, 9},   {{true, true, true}, 9},    {{false, false, true}, 0}};
    for (const auto &c : cases) {
        MaterialSummaryMarks marks;
        marks.sheets = c.sheets;
        EXPECT_EQ(MaterialSummary::formTag(marks), c.tag) << c.sheets[0] << c.sheets[1] << c.sheets[2];
    }
}

// The demolition sheet's mark recalculates that sheet like the others; its price changes alone
// recompute only its price difference.
TEST(MaterialSummaryDispatch, DemolitionMarkRecalculatesItsSheet)
{
    using Step = CalculationStep;
    const StepList marked = PageDispatch::afterMaterialSummary(0, QString(), true);
    EXPECT_EQ(marked, (StepList{{Step::Division, 3}, {Step::MainMaterials, 3}, {Step::Quotas, 3}, {Step::Fees, 3},
                                {Step::FeeSummary, 3}, {Step::MaterialAndQuotaVariables, VariableKind::MainMaterials},
                                {Step::OtherFees, 0}, {Step::Summary, 0}}));
    EXPECT_EQ(PageDispatch::afterMaterialSummary(0, u"3"_s, false),
              (StepList{{Step::PriceDifference, 3}, {Step::MaterialAndQuotaVariables, VariableKind::MainMaterials},
                        {Step::OtherFees, 0}, {Step::Summary, 0}}));
    EXPECT_TRUE(PageDispatch::afterMaterialSummary(0, QString(), false).empty());
}

TEST_F(MaterialSummaryStoreTest, SupplyOptionsMissingReadAsOff)
{
    QString error;
    const SupplyOptions options = MaterialSummary(db, 7).readSupplyOptions(&error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(options.split);
    EXPECT_FALSE(options.ownerInFeeBase);
}

// Writing replaces the rows of the sub-project only; "-1" reads back as on.
TEST_F(MaterialSummaryStoreTest, SupplyOptionsWriteAndReadBack)
{
    exec(u"insert into GCCS(GCID,csName,csValue) values(7,'cjJGYG','0'),(7,'cjJGYG','0'),(8,'cjJGYG','0')"_s);
    MaterialSummary summary(db, 7);
    QString error;
    ASSERT_TRUE(summary.writeSupplyOptions({true, false}, &error)) << error.toStdString();
    EXPECT_EQ(readLines(db, u"select GCID,csName,csValue from GCCS order by GCID,csName"_s),
              (QStringList{u"7|cjJGYG|-1"_s, u"7|cjJQJGC|0"_s, u"8|cjJGYG|0"_s}));
    const SupplyOptions options = summary.readSupplyOptions(&error);
    EXPECT_TRUE(options.split);
    EXPECT_FALSE(options.ownerInFeeBase);
}

// Closing without a change still rewrites the options and removes blank rows ("LS" keys); names
// and prices are copied only when their lists were marked.
TEST_F(MaterialSummaryStoreTest, WriteBackWithoutMarks)
{
    exec(u"insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,MC) values(7,2,33,'LS00001','HF01',null),(7,2,43,'00002','HF01','变压器'),"
         "(7,0,1,'HF01','HF','新名')"_s);
    exec(u"insert into GCL(GCID,ZLB,SJLB,ZLID,FLID,XM) values(7,0,1,'HF01','HF','旧名')"_s);
    const QStringList errors = MaterialSummary(db, 7).writeBack({false, false}, {});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u"\n"_s).toStdString();
    EXPECT_EQ(readColumn(db, u"select ZLID from ZCSB order by ZLID"_s, {}, u"ZLID"_s),
              (QStringList{u"00002"_s, u"HF01"_s}));
    EXPECT_EQ(readValue(db, u"select XM from GCL"_s).toString(), u"旧名"_s);
    EXPECT_EQ(readCount(db, u"select count(*) from GCCS where GCID=7"_s), 2);
}

// A renamed division reaches the quantity sheets' row with the same code, parent and level, with
// a quote in the name kept; item rows are not touched.
TEST_F(MaterialSummaryStoreTest, WriteBackCopiesDivisionNames)
{
    exec(u"insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,MC,BeiZhu) values(7,0,1,'HF01','HF','2号''主变','说明')"_s);
    exec(u"insert into GCL(GCID,ZLB,SJLB,ZLID,FLID,XM) values(7,0,1,'HF01','HF','1号主变'),(7,2,33,'HF01','HF','定额')"_s);
    MaterialSummaryMarks marks;
    marks.divisionNames = true;
    EXPECT_TRUE(MaterialSummary(db, 7).writeBack({}, marks).isEmpty());
    EXPECT_EQ(readLines(db, u"select SJLB,XM,BeiZhu from GCL order by SJLB"_s),
              (QStringList{u"1|2号'主变|说明"_s, u"33|定额|"_s}));
}

// Market prices and remarks reach the components of every quota row of the same sheet, kind,
// name, model (missing equal to empty) and unit, on every sheet kind.
TEST_F(MaterialSummaryStoreTest, WriteBackCopiesMarketPrices)
{
    exec(u"insert into GCL(ID,GCID,ZLB,SJLB) values(101,7,2,33),(102,7,1,33),(103,7,2,0)"_s);
    exec(u"insert into pCLJX(GCID,ZLB,CJLB,MC,GG,DW,SCJG,BeiZhu) values(7,2,3,'钢材','','kg',6,'涨'),"
         "(7,1,3,'钢材','','kg',7,null),(7,2,5,'吊车',null,'台班',100,null)"_s);
    exec(u"insert into ZMCJ(ID,GCID,DEID,MC,GG,DW,CJLB,SCJG) values(1,7,101,'钢材',null,'kg',3,5),"
         "(2,7,102,'钢材','','kg',3,5),(3,7,101,'钢材','Q235','kg',3,5),(4,7,101,'钢材','','t',3,5),"
         "(5,7,101,'吊车','','台班',5,120),(6,7,103,'钢材','','kg',3,5),(7,7,101,'吊车','','台班',3,120)"_s);
    MaterialSummaryMarks marks;
    marks.prices = true;
    EXPECT_TRUE(MaterialSummary(db, 7).writeBack({}, marks).isEmpty());
    EXPECT_EQ(readLines(db, u"select ID,SCJG,BeiZhu from ZMCJ order by ID"_s),
              (QStringList{u"1|6|涨"_s, u"2|7|"_s, u"3|5|"_s, u"4|5|"_s, u"5|100|"_s, u"6|5|"_s, u"7|120|"_s}));
}

// One sub-project worked from a market-price change on the page to the cost summary after the
// page is left (a 技改 substation, installation sheet, two decimals):
//   quota Q1 2 台 with labour 100, material 50, machine 30 under HF01;
//   components 钢材 10 kg at 5 (20 kg in all) and 吊车 0.5 台班 at 120 (1 台班);
//   main material 电缆 100 m at 50, no loss.
// On the page: 钢材 -> 6 (HSCJG 120, JDJ 1, JHJ 20), 吊车 -> 130 (130, 10, 10), 电缆 -> 60.
// Leaving it (mark 8, price change on "2"):
//   price difference 材料价差 20 + 机械价差 10 = 30;
//   fees 直接费 = 人工费 200 + 材料费 100 + 机械费 60 + 主要材料费 100 × 60 = 6000 -> 6360;
//   cost summary 安装 6360 + 编制年价差 30 = 6390.
class MarketPriceFlowTest : public EngineTest
{
protected:
    void SetUp() override
    {
        context.amountDecimals = 2;
        context.priceDecimals = 2;
        exec(u"insert into JBXX(ID,XM,GCMC,PX) values(1,1,'工程',0)"_s);
        exec(u"insert into JBXX(ID,XM,GCMC,GCLX,PX) values(7,0,'技改工程','变电工程',1)"_s);
        exec(u"insert into GCCS(GCID,csName,csValue) values(7,'cjFJPB','0')"_s);
        for (const auto &[zlid, flid, level, number, name, leaf, order] :
             {std::tuple{u"HF"_s, u""_s, 0, u""_s, u"安装工程"_s, 0, 0}, {u"HF01"_s, u"HF"_s, 1, u"1"_s, u"主变压器"_s, 1, 1}}) {
            exec(u"insert into GCL(GCID,ZLB,SJLB,ZLID,FLID,BH,XM,DW,HFDC,HFPX,HFSJ2) values(7,0,?,?,?,?,?,'项',?,?,1)"_s,
                 {level, zlid, flid, number, name, leaf, order});
            exec(u"insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,DH,MC,DW,HFDC,HFPX,PX,HFSJ2) "
                 "values(7,0,?,?,?,?,?,'项',?,?,?,1)"_s,
                 {level, zlid, flid, number, name, leaf, order, order});
        }
        exec(u"insert into GCL(ID,GCID,ZLB,SJLB,ZLID,FLID,BH,XM,DW,SL,JJ,RG,CL,JX,HFPX,PX) "
             "values(101,7,2,33,'Q1','HF01','YX1-1','变压器安装','台',2,180,100,50,30,1,1)"_s);
        exec(u"insert into ZMCJ(GCID,DEID,DH,MC,GG,DW,DWYL,JG,SCJG,CJLB,DEPX) values"
             "(7,101,'C01','钢材','Q235','kg',10,5,5,3,1),(7,101,'J01','吊车',null,'台班',0.5,120,120,5,1)"_s);
        exec(u"insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,DH,MC,DW,SL,SCJG,HFPX,PX) "
             "values(7,2,33,'ZC01','HF01','ZC-1','电缆','m',100,50,1,1)"_s);
        exec(u"insert into QFB(GCID,ZLB,ZLID,FLID,XH,XM,YJ,PX) values"
             "(7,2,'01','01','一','安装直接费','1～4之和',1),(7,2,'0101','01','1','人工费','安装定额人工费',2),"
             "(7,2,'0102','01','2','材料费','安装定额材料费',3),(7,2,'0103','01','3','机械费','安装定额机械费',4),"
             "(7,2,'0104','01','4','主要材料费','安装主材合计',5),(7,2,'02','02','二','合计','一',6)"_s);
        exec(u"insert into BZJC(GCID,ZLB,SJLB,XH,XM,YJ,PX) values(7,2,1,'','安装工程编制年价差','',1),"
             "(7,2,2,'1','材料价差','材料价差合计',2),(7,2,2,'2','机械价差','机械价差合计',3),"
             "(7,2,8,'','合计','1～2之和',4)"_s);
    }

    void run(const StepList &steps)
    {
        const ScriptEvaluator::CalculationScope calculation(fixture.dm().scriptEvaluator());
        CalculationEngine engine(fixture.dm(), context);
        for (const StepCall &call : steps) {
            QString error;
            ASSERT_TRUE(runCalculationStep(engine, call, &error))
                << static_cast<int>(call.step) << " " << call.argument << ": " << error.toStdString();
        }
    }

    int priceRow(const QString &name)
    {
        return readValue(db, u"select ID from pCLJX where GCID=7 and ZLB=2 and MC=?"_s, {name}).toInt();
    }

    QStringList lines(const QString &sql) { return readLines(db, sql); }

    QStringList summary()
    {
        return readLines(db, u"select SJLB,AZGCF,HJ from HZB where GCID=7 and SJLB in (1,11,38) order by SJLB"_s);
    }
};

TEST_F(MarketPriceFlowTest, ReachesPriceDifferenceFeesAndCostSummary)
{
    run(PageDispatch::fullOrder());
    ASSERT_EQ(summary(), (QStringList{u"1|5360|5360"_s, u"11|0|0"_s, u"38|5360|5360"_s}));

    QString error;
    PriceList materials(db, 7, 2, PriceList::Materials, {2, 2});
    PriceList machines(db, 7, 2, PriceList::Machines, {2, 2});
    ASSERT_TRUE(materials.setMarketPrice(priceRow(u"钢材"_s), 6, &error)) << error.toStdString();
    ASSERT_TRUE(machines.setMarketPrice(priceRow(u"吊车"_s), 130, &error)) << error.toStdString();
    EXPECT_EQ(lines(u"select CJLB,MC,SL,SCJG,HJG,HSCJG,JDJ,JHJ from pCLJX where GCID=7 and ZLB=2 order by CJLB"_s),
              (QStringList{u"3|钢材|20|6|100|120|1|20"_s, u"5|吊车|1|130|120|130|10|10"_s,
                           u"39|合计|0|0|100|120|0|20"_s, u"59|合计|0|0|120|130|0|10"_s}));
    exec(u"update ZCSB set SCJG=60 where ZLID='ZC01'"_s);

    MaterialSummaryMarks marks;
    marks.sheets[1] = true;
    marks.prices = true;
    ASSERT_TRUE(MaterialSummary(db, 7).writeBack({}, marks).isEmpty());
    run(PageDispatch::afterMaterialSummary(MaterialSummary::formTag(marks), u"2"_s));

    EXPECT_EQ(lines(u"select MC,SCJG from ZMCJ order by MC"_s), (QStringList{u"吊车|130"_s, u"钢材|6"_s}));
    EXPECT_EQ(lines(u"select XM,FY from BZJC where GCID=7 order by PX"_s),
              (QStringList{u"安装工程编制年价差|30"_s, u"材料价差|20"_s, u"机械价差|10"_s, u"合计|30"_s}));
    EXPECT_EQ(lines(u"select XM,FY from QFB where GCID=7 and ZLB=2 order by PX"_s),
              (QStringList{u"安装直接费|6360"_s, u"人工费|200"_s, u"材料费|100"_s, u"机械费|60"_s,
                           u"主要材料费|6000"_s, u"合计|6360"_s}));
    EXPECT_EQ(summary(), (QStringList{u"1|6360|6360"_s, u"11|30|30"_s, u"38|6390|6390"_s}));
}

// The supply split: with it on, the sheet's totals part 甲供 from 乙供 (an item without a
// supplier counts as 乙供); the option is what closing the page stores.
TEST_F(MarketPriceFlowTest, SupplierSplitPartsOwnerFromContractor)
{
    exec(u"insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,DH,MC,DW,SL,SCJG,LY,HFPX,PX) values"
         "(7,2,33,'ZC02','HF01','ZC-2','钢管','m',10,30,'甲供',1,2),(7,2,33,'ZC03','HF01','ZC-3','角钢','t',1,400,'乙供',1,3)"_s);
    run(PageDispatch::fullOrder());
    EXPECT_EQ(lines(u"select LY,HJ from pZCSB where GCID=7 and ZLB=2 and SJLB=98 and ZC<>0"_s),
              QStringList{u"|5700"_s});

    MaterialSummaryMarks marks;
    marks.sheets = {true, true, true};
    ASSERT_TRUE(MaterialSummary(db, 7).writeBack({true, false}, marks).isEmpty());
    run(PageDispatch::afterMaterialSummary(MaterialSummary::formTag(marks), QString(), marks.sheets[2]));
    // 甲供 钢管 10 × 30 = 300; 乙供 电缆 100 × 50 = 5000 + 角钢 400 = 5400.
    EXPECT_EQ(lines(u"select LY,HJ from pZCSB where GCID=7 and ZLB=2 and SJLB=98 and ZC<>0 order by LY"_s),
              (QStringList{u"乙供|5400"_s, u"甲供|300"_s}));
    EXPECT_EQ(variables(VariableKind::MainMaterials).at(u"安装甲供主材合计"_s), 300);
    EXPECT_EQ(variables(VariableKind::MainMaterials).at(u"安装乙供主材合计"_s), 5400);
}

} // namespace
