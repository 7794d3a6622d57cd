#pragma once

// A small project worked out by hand: one sub-project with quota rows, main materials,
// equipment, a fee table, price differences and other costs, and the full recalculation that
// computes every table from them. The figures it yields are checked in
// tests/workbench/test_full_recalculation.cpp; other tests read its computed tables.
#include "core/formula/ScriptEvaluator.h"
#include "workbench/engine/CalculationEngine.h"
#include "workbench/engine/PageDispatch.h"
#include "workbench/engine/StepRunner.h"

#include "OpenProjectTest.h"

#include <gtest/gtest.h>

// A 技改 substation project (so no 改造 on the division names; K 安装, W 设备), amounts and prices
// to two decimals. Only the installation sheet holds data; the building and demolition sheets
// are shown but empty.
//
// Divisions (quantity sheet and their mirrors on the material sheet):
//   HF    安装工程  root
//   HF01  1 主变压器 leaf, order 1: quota rows, a main material and an equipment item
//   HF02  2 电缆     leaf, order 2: one quota row
// Quota rows (unit price = labour + material + machine):
//   Q1 HF01 变压器安装 2 台      labour 100 material 50 machine 30 -> 180
//   Q2 HF01 电缆敷设   150 m in the unit 100m: 1.5 × (40 + 20 + 10) = 1.5 × 70
//   Q3 HF01 调试费     lump sum 1 项 at 300
//   Q4 HF02 电缆头制作 4 个      labour 25 material 10 machine 5 -> 40
// Components (ZMCJ) with market prices apart from the budget prices:
//   Q1 钢材 Q235 10 kg each, 5 -> 6; 吊车 0.5 台班 each, 120 -> 100; labour 2 工日 each
//   Q2 导线 20 m each, 1 -> 1.5
//   Q4 钢材 Q235 2.5 kg each, 5 -> 6
// Material sheet of HF01: 电缆 YJV-3×70 100 m, loss 2 %, 50 a m, 2 kg a m, packing 1.1;
//   equipment 主变压器 1 台 at 20000 (its loss of 5 % does not apply).
class SampleProjectTest : public EngineTest
{
protected:
    void SetUp() override
    {
        context.amountDecimals = 2;
        context.priceDecimals = 2;
        exec(QStringLiteral("insert into JBXX(ID,XM,GCMC,PX) values(1,1,'工程',0)"));
        exec(QStringLiteral("insert into JBXX(ID,XM,GCMC,GCLX,PX) values(7,0,'技改工程','变电工程',1)"));
        exec(QStringLiteral("insert into GCCS(GCID,csName,csValue) values(7,'cjFJPB','0')"));
        makeDivisions();
        makeQuotas();
        makeMaterials();
        makeFeeTable();
        makePriceDifference();
        makeOtherCosts();
    }

    void makeDivisions()
    {
        division(QStringLiteral("HF"), QStringLiteral(""), 0, QStringLiteral(""), QStringLiteral("安装工程"), false, 0);
        division(QStringLiteral("HF01"), QStringLiteral("HF"), 1, QStringLiteral("1"), QStringLiteral("主变压器"), true, 1);
        division(QStringLiteral("HF02"), QStringLiteral("HF"), 1, QStringLiteral("2"), QStringLiteral("电缆"), true, 2);
    }

    // A division of the quantity sheets holding installation quotas, and its mirror on the
    // material sheet, flagged for installation main materials and equipment when it holds some.
    void division(const QString &zlid, const QString &flid, int level, const QString &number, const QString &name,
                  bool leaf, int order)
    {
        const int materials = zlid == QStringLiteral("HF02") ? 0 : 1;
        exec(QStringLiteral("insert into GCL(GCID,ZLB,SJLB,ZLID,FLID,BH,XM,DW,HFDC,HFPX,HFSJ1,HFSJ2,HFSJ3) "
             "values(7,0,?,?,?,?,?,'项',?,?,0,1,0)"),
             {level, zlid, flid, number, name, leaf ? 1 : 0, order});
        exec(QStringLiteral("insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,DH,MC,DW,HFDC,HFPX,PX,HFSJ1,HFSJ2,HFSJ3,HFSJ4) "
             "values(7,0,?,?,?,?,?,'项',?,?,?,0,?,0,?)"),
             {level, zlid, flid, number, name, leaf ? 1 : 0, order, order, materials, materials});
    }

    // Quota row n has the ID 100 + n, clear of the IDs of the division rows.
    static int quotaId(int n) { return 100 + n; }

    void quota(int id, const QString &leaf, const QString &code, const QString &name, const QString &unit,
               double quantity, std::array<double, 3> parts, int order, double lumpPrice = 0.0)
    {
        const bool lumpSum = lumpPrice > 0.0;
        const double price = lumpSum ? lumpPrice : parts[0] + parts[1] + parts[2];
        exec(QStringLiteral("insert into GCL(ID,GCID,ZLB,SJLB,ZLID,FLID,BH,XM,DW,SL,JJ,RG,CL,JX,YCFY,HFPX,PX) "
             "values(?,7,2,33,?,?,?,?,?,?,?,?,?,?,?,(select HFPX from GCL where ZLID=? and SJLB<10),?)"),
             {quotaId(id), QString(QStringLiteral("Q") + QString::number(id)), leaf, code, name, unit, quantity, price, parts[0], parts[1],
              parts[2], lumpSum ? 1 : 0, leaf, order});
    }

    void component(int quota, const QString &code, const QString &name, const QVariant &spec, const QString &unit,
                   double perUnit, double price, double marketPrice, int kind)
    {
        exec(QStringLiteral("insert into ZMCJ(GCID,DEID,DH,MC,GG,DW,DWYL,JG,SCJG,CJLB,DEPX) values(7,?,?,?,?,?,?,?,?,?,?)"),
             {quotaId(quota), code, name, spec, unit, perUnit, price, marketPrice, kind, quota});
    }

    void makeQuotas()
    {
        quota(1, QStringLiteral("HF01"), QStringLiteral("YX1-1"), QStringLiteral("变压器安装"), QStringLiteral("台"), 2, {100, 50, 30}, 1);
        quota(2, QStringLiteral("HF01"), QStringLiteral("YX2-5"), QStringLiteral("电缆敷设"), QStringLiteral("100m"), 1.5, {40, 20, 10}, 2);
        quota(3, QStringLiteral("HF01"), QStringLiteral(""), QStringLiteral("调试费"), QStringLiteral("项"), 1, {0, 0, 0}, 3, 300);
        quota(4, QStringLiteral("HF02"), QStringLiteral("YX3-1"), QStringLiteral("电缆头制作"), QStringLiteral("个"), 4, {25, 10, 5}, 1);
        component(1, QStringLiteral("R01"), QStringLiteral("人工"), QVariant(), QStringLiteral("工日"), 2, 50, 60, 1);
        component(1, QStringLiteral("C01"), QStringLiteral("钢材"), QStringLiteral("Q235"), QStringLiteral("kg"), 10, 5, 6, 3);
        component(1, QStringLiteral("J01"), QStringLiteral("吊车"), QVariant(), QStringLiteral("台班"), 0.5, 120, 100, 5);
        component(2, QStringLiteral("C02"), QStringLiteral("导线"), QVariant(), QStringLiteral("m"), 20, 1, 1.5, 3);
        component(4, QStringLiteral("C01"), QStringLiteral("钢材"), QStringLiteral("Q235"), QStringLiteral("kg"), 2.5, 5, 6, 3);
    }

    void makeMaterials()
    {
        exec(QStringLiteral("insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,DH,MC,GG,DW,SL,XHXS,SCJG,DZ,BZXS,HFPX,PX) values"
             "(7,2,33,'ZC01','HF01','ZC-1','电缆','YJV-3×70','m',100,2,50,2,1.1,1,1),"
             "(7,2,43,'SB01','HF01','SB-1','主变压器',null,'台',1,5,20000,0,0,1,1)"));
    }

    void fee(const QString &code, const QString &parent, const QString &number, const QString &name,
             const QString &formula, int order)
    {
        exec(QStringLiteral("insert into QFB(GCID,ZLB,ZLID,FLID,XH,XM,YJ,PX) values(7,2,?,?,?,?,?,?)"),
             {code, parent, number, name, formula, order});
    }

    void makeFeeTable()
    {
        fee(QStringLiteral("01"), QStringLiteral("01"), QStringLiteral("一"), QStringLiteral("安装直接费"), QStringLiteral("1～5之和"), 1);
        fee(QStringLiteral("0101"), QStringLiteral("01"), QStringLiteral("1"), QStringLiteral("人工费"), QStringLiteral("安装定额人工费"), 2);
        fee(QStringLiteral("0102"), QStringLiteral("01"), QStringLiteral("2"), QStringLiteral("材料费"), QStringLiteral("安装定额材料费"), 3);
        fee(QStringLiteral("0103"), QStringLiteral("01"), QStringLiteral("3"), QStringLiteral("机械费"), QStringLiteral("安装定额机械费"), 4);
        fee(QStringLiteral("0104"), QStringLiteral("01"), QStringLiteral("4"), QStringLiteral("主要材料费"), QStringLiteral("安装主材合计"), 5);
        fee(QStringLiteral("0105"), QStringLiteral("01"), QStringLiteral("5"), QStringLiteral("一笔性费用"), QStringLiteral("安装一笔性费用"), 6);
        fee(QStringLiteral("02"), QStringLiteral("02"), QStringLiteral("二"), QStringLiteral("措施费"), QStringLiteral("1～2之和"), 7);
        fee(QStringLiteral("0201"), QStringLiteral("02"), QStringLiteral("1"), QStringLiteral("临时设施费"), QStringLiteral("人工费×10%"), 8);
        fee(QStringLiteral("0202"), QStringLiteral("02"), QStringLiteral("2"), QStringLiteral("安全文明施工措施费"), QStringLiteral("安装直接费×2%"), 9);
        fee(QStringLiteral("03"), QStringLiteral("03"), QStringLiteral("三"), QStringLiteral("企业管理费"), QStringLiteral("人工费×50%"), 10);
        fee(QStringLiteral("04"), QStringLiteral("04"), QStringLiteral("四"), QStringLiteral("利润"), QStringLiteral("(安装直接费+措施费+企业管理费)×4%"), 11);
        fee(QStringLiteral("05"), QStringLiteral("05"), QStringLiteral("五"), QStringLiteral("税金"), QStringLiteral("(安装直接费+措施费+企业管理费+利润)×10%"), 12);
        fee(QStringLiteral("06"), QStringLiteral("06"), QStringLiteral("六"), QStringLiteral("合计"), QStringLiteral("一+二+三+四+五"), 13);
    }

    void makePriceDifference()
    {
        exec(QStringLiteral("insert into BZJC(GCID,ZLB,SJLB,XH,XM,YJ,PX) values(7,2,1,'','安装工程编制年价差','',1),"
             "(7,2,2,'1','人工价差','定额人工费×10%',2),(7,2,2,'2','材料价差','材料价差合计',3),"
             "(7,2,2,'3','机械价差','机械价差合计',4),(7,2,8,'','合计','1～3之和',5)"));
    }

    void makeOtherCosts()
    {
        exec(QStringLiteral("insert into QTF(GCID,ZLID,FLID,XH,XM,YJ,PX) values"
             "(7,'01','01','1','项目建设管理费','1.1～1.2之和',1),"
             "(7,'0101','01','1.1','项目管理经费','安装工程费×2%',2),"
             "(7,'0102','01','1.2','工程监理费','(安装工程费+设备购置费)×1%',3),"
             "(7,'02','02','2','勘察设计费','安装定额人工费×50%',4),"
             "(7,'03','03','3','合计','1～2之和',5),"
             "(7,'04','04','4','基本预备费','(安装工程费+设备购置费+编制年价差+合计)×2%',6),"
             "(7,'05','05','5','建设期贷款利息','(安装工程费+设备购置费)×0.1%',7)"));
    }

    // Every step for every sheet kind, in the order in which each reads what the one before wrote.
    static StepList everyStepBySheet()
    {
        using Step = CalculationStep;
        StepList steps;
        for (Step step : {Step::Division, Step::MaterialsMachines, Step::MainMaterials, Step::Quotas, Step::Fees,
                          Step::FeeSummary, Step::PriceDifference}) {
            for (int zlb : {1, 2, 3})
                steps.push_back({step, zlb});
        }
        steps.push_back({Step::MaterialAndQuotaVariables, VariableKind::MainMaterials});
        steps.push_back({Step::MaterialAndQuotaVariables, VariableKind::QuotaTotals});
        steps.push_back({Step::OtherFees, 0});
        steps.push_back({Step::Summary, 0});
        return steps;
    }

    void recalculate()
    {
        const ScriptEvaluator::CalculationScope calculation(fixture.dm().scriptEvaluator());
        CalculationEngine engine(fixture.dm(), context);
        for (const StepCall &call : everyStepBySheet()) {
            QString error;
            ASSERT_TRUE(runCalculationStep(engine, call, &error))
                << static_cast<int>(call.step) << " " << call.argument << ": " << error.toStdString();
        }
        EXPECT_TRUE(fixture.notifier().messages.isEmpty()) << fixture.notifier().messages.join(QStringLiteral("\n")).toStdString();
    }

    QStringList lines(const QString &sql) { return readLines(db, sql); }
};
