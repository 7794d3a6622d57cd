// The queries of the report kinds over the computed tables of the worked sample project
// (sub-project 7, a 技改 substation with only the installation sheet; its figures are worked
// out in SampleProjectTest.h and test_full_recalculation.cpp).
#include "costing/print/ReportQueries.h"

#include "SampleProjectTest.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ReportQueryTest : public SampleProjectTest
{
protected:
    ReportData data(int kind, const QString &name = QString(), int projectKind = 0, bool detailCut = false)
    {
        QString error;
        const std::optional<ReportData> built = reportData(db, {kind, 7, name, projectKind, detailCut, 2}, &error);
        EXPECT_TRUE(built) << kind << ": " << error.toStdString();
        return built.value_or(ReportData{});
    }

    // The rows of a kind's query, as text.
    QStringList rows(int kind, const QString &name = QString(), int projectKind = 0, bool detailCut = false)
    {
        const ReportData built = data(kind, name, projectKind, detailCut);
        if (!built.query)
            return {u"no query"_s};
        return readLines(db, built.query->sql, built.query->values);
    }
};

// Names whose words reach every branch of the material queries.
const char16_t *const MaterialNames[] = {u"安装主材汇总表",     u"安装主材明细表", u"安装设备汇总表",
                                         u"甲供安装主材汇总表", u"乙供设备明细表", u"建筑主材汇总表",
                                         u"配件汇总表",         u"安装材料汇总表", u"拆除机械汇总表",
                                         u"建筑材料汇总表"};

TEST_F(ReportQueryTest, EveryKindRunsForBothProjectKinds)
{
    recalculate();
    for (int projectKind : {0, 1}) {
        for (bool detailCut : {false, true}) {
            for (int kind = 1; kind <= 54; ++kind) {
                for (const char16_t *name : MaterialNames) {
                    const ReportData built = data(kind, QString::fromUtf16(name), projectKind, detailCut);
                    if (built.query) {
                        const QString error = statementError(db, built.query->sql, built.query->values);
                        EXPECT_EQ(error, QString()) << "kind " << kind << " " << built.query->sql.toStdString();
                    }
                    if (kind < 20 || kind > 49)
                        break;
                }
            }
        }
    }
}

TEST_F(ReportQueryTest, VariablesOnlyAndUnknownKindsHaveNoQuery)
{
    for (int kind : {1, 2, 0, 54, 99}) {
        const ReportData built = data(kind);
        EXPECT_FALSE(built.query) << kind;
        EXPECT_TRUE(built.prepared) << kind;
        EXPECT_FALSE(built.emptyGivesNoReport) << kind;
    }
}

// Division summary: XH, XMMC, 主材, 建安费 without 主材, 建安费, 设备, 合计. The sheet's total row
// repeats the root's sums and comes last.
TEST_F(ReportQueryTest, DivisionSummaryKeepsTheTotalRowLast)
{
    recalculate();
    EXPECT_EQ(rows(7), (QStringList{u"|安装工程|5100|2177.55|7277.55|20000|27277.55"_s,
                                    u"1|主变压器|5100|1922.21|7022.21|20000|27022.21"_s,
                                    u"2|电缆|0|255.34|255.34|0|255.34"_s,
                                    u"|合计|5100|2177.55|7277.55|20000|27277.55"_s}));
    EXPECT_EQ(rows(8), QStringList());
    const ReportData built = data(9);
    EXPECT_TRUE(built.emptyGivesNoReport);
    EXPECT_EQ(built.amountMemos, 5);
}

// A sheet with a second root division ("其他"): the one total row adds both roots up.
TEST_F(ReportQueryTest, DivisionSummaryTotalAddsUpEveryRootDivision)
{
    recalculate();
    exec(u"insert into pYSB(GCID,ZLB,SJLB,ZLID,FLID,XMMC,HJ_ZC,HJ_FYJE,HJ_SB,HFPX) "
         "values(7,2,0,'QT','QT','其他',10,40,5,99)"_s);
    // 5100 + 10, 2177.55 + 30, 7277.55 + 40, 20000 + 5, 27277.55 + 45.
    const QStringList lines = rows(7);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.at(3), u"|其他|10|30|40|5|45"_s);
    EXPECT_EQ(lines.at(4), u"|合计|5110|2207.55|7317.55|20005|27322.55"_s);
}

// The year price difference keeps each sheet's lines under its header, although every sheet
// numbers its lines from 1.
TEST_F(ReportQueryTest, YearPriceDifferenceKeepsTheSheetsApart)
{
    exec(u"delete from BZJC"_s);
    exec(u"insert into BZJC(GCID,ZLB,SJLB,XH,XM,PX) values(7,3,1,'二','拆除工程',1),(7,3,2,'1','人工费调整',2),"
         "(7,2,1,'一','安装工程',1),(7,2,2,'1','人工费调整',2),(7,2,8,'','合计',3),(8,2,1,'一','安装工程',1)"_s);
    const ReportData built = data(50);
    ASSERT_TRUE(built.query);
    EXPECT_EQ(built.amountMemos, 1);
    EXPECT_EQ(readLines(db, u"select ZLB,XM from ("_s + built.query->sql + u')', built.query->values),
              (QStringList{u"2|安装工程"_s, u"2|人工费调整"_s, u"2|合计"_s, u"3|拆除工程"_s, u"3|人工费调整"_s}));
}

// The cost summary is prepared only for a sub-project of its engineering kind.
TEST_F(ReportQueryTest, CostSummaryOnlyForItsEngineeringKind)
{
    recalculate();
    const ReportData substation = data(4);
    EXPECT_TRUE(substation.prepared);
    EXPECT_EQ(substation.amountMemos, 6);
    ASSERT_TRUE(substation.query);
    EXPECT_EQ(readColumn(db, substation.query->sql, substation.query->values, u"GCMC"_s),
              (QStringList{u"主变压器"_s, u"电缆"_s, u"小  计"_s, u"编制年价差"_s, u"其他费用"_s,
                           u"技术改造项目费用合计"_s, u"特殊项目"_s, u"总费用合计"_s,
                           u"各项占合计总费用的比例"_s}));
    for (int kind : {5, 6}) {
        const ReportData other = data(kind);
        EXPECT_FALSE(other.prepared) << kind;
        EXPECT_FALSE(other.query) << kind;
    }
    // The grand summary reads the sub-projects' rows and the total rows of the whole project.
    const ReportData grand = data(3);
    EXPECT_FALSE(grand.emptyGivesNoReport);
    EXPECT_EQ(readColumn(db, grand.query->sql, grand.query->values, u"GCMC"_s),
              (QStringList{u"技改工程-变电工程"_s, u"合  计"_s, u"各项占合计的比例"_s}));
}

// The total line's formula loses its one-off-fee term only when the sheet's one-off fees are
// none or sum to 0.
TEST_F(ReportQueryTest, FeeTableCutsTheOneOffFeeTermWhenThereAreNone)
{
    recalculate();
    exec(u"update QFB set YJ='一+二+三+安装一笔性费用+四+五' where GCID=7 and XM='合计'"_s);
    const QString total = u"六|合计|%1|7277.55|"_s;
    EXPECT_EQ(rows(13).last(), total.arg(u"一+二+三+安装一笔性费用+四+五"_s));
    EXPECT_EQ(rows(13).first(), u"一|安装直接费|1～5之和|6025|"_s);
    exec(u"update pYSB set HJ_FYJE=0 where GCID=7 and SJLB=33 and YCFY<>0"_s);
    EXPECT_EQ(rows(13).last(), total.arg(u"一+二+三"_s));
    // A maintenance project's term is 检修一笔性费用.
    exec(u"update QFB set YJ='一+二+检修一笔性费用' where GCID=7 and XM='合计'"_s);
    EXPECT_EQ(rows(13, QString(), 1).last(), total.arg(u"一+二"_s));
    EXPECT_EQ(rows(13).last(), total.arg(u"一+二+检修一笔性费用"_s));
}

// The detail budget: division and fee rows; with the detail cut only rows up to the quota totals.
TEST_F(ReportQueryTest, DetailBudgetWithAndWithoutTheDetailCut)
{
    recalculate();
    const QString rowKinds = u"select SJLB,count(*) from pYSB where GCID=7 and ZLB=2 group by SJLB"_s;
    ASSERT_FALSE(readLines(db, rowKinds).isEmpty());
    const QStringList all = rows(16);
    EXPECT_EQ(all.size(), readCount(db, u"select count(*) from pYSB where GCID=7 and ZLB=2"_s));
    const QStringList cut = rows(16, QString(), 0, true);
    // 3 division rows, 4 quota rows and the two quota totals.
    EXPECT_EQ(cut.size(), 9);
    EXPECT_EQ(cut.first().section(u'|', 5, 5), u"安装工程"_s);
    EXPECT_EQ(cut.at(1).section(u'|', 3, 7), u"1||主变压器|项|0"_s);
    EXPECT_EQ(cut.at(2).section(u'|', 5, 7), u"变压器安装|台|2"_s);
    EXPECT_EQ(data(18).amountMemos, 4);
}

// Adjustment rates from the year price difference's "base × rate %" lines of each sheet.
TEST_F(ReportQueryTest, AdjustmentTableTakesTheRatesOfItsSheets)
{
    recalculate();
    exec(u"insert into pYSB(GCID,ZLB,SJLB,ZLID,XMMC,HJ_QZGZ,HFPX) values(7,1,0,'TJ','建筑根',50,0)"_s);
    // Without rates every sheet's division rows, each with rates 0.
    EXPECT_EQ(rows(51).size(), 4);
    exec(u"insert into BZJC(GCID,ZLB,XM,YJ,PX) values(7,2,'人工费调整','定额人工费×10%',9),"
         "(7,2,'材料费调整','定额材料费×5.5%',10),(7,2,'机械费调整','定额机械费×见文件%',11)"_s);
    const ReportData built = data(51);
    ASSERT_TRUE(built.query);
    // Root: 360 × 10% = 36, 170 × 5.5% = 9.35; HF01: 260 → 26, 130 → 7.15; HF02: 100 → 10, 40 → 2.2.
    EXPECT_EQ(readLines(db, u"select XMMC,xsRG,xsCL,xsJX,hjRG,hjCL,hjJX from ("_s + built.query->sql + u')',
                        built.query->values),
              (QStringList{u"安装工程|10|5.5|0|36|9.35|0"_s, u"主变压器|10|5.5|0|26|7.15|0"_s,
                           u"电缆|10|5.5|0|10|2.2|0"_s}));
    EXPECT_EQ(readColumn(db, built.query->sql, built.query->values, u"XMMC"_s).first(), u"安装工程"_s);
    EXPECT_EQ(readColumn(db, data(51, QString(), 1).query->sql, built.query->values, u"XMMC"_s).first(),
              u"检修工程"_s);
}

// Price differences: a title line per sheet ahead of the lines with a difference; the subtotal
// row shows no amounts.
TEST_F(ReportQueryTest, PriceDifferenceListsHaveATitleLinePerSheet)
{
    recalculate();
    const auto columns = [this](int kind) {
        const ReportData built = data(kind);
        return readLines(db, u"select ID=0,MC,JDJ,HJG,HSCJG,JHJ from ("_s + built.query->sql + u')',
                         built.query->values);
    };
    EXPECT_EQ(columns(52), (QStringList{u"1|安装工程|0|0|0|0"_s, u"0|钢材|1|150|180|30"_s, u"0|导线|0.5|30|45|15"_s,
                                        u"0|合计|0|0|0|45"_s}));
    EXPECT_EQ(columns(53),
              (QStringList{u"1|安装工程|0|0|0|0"_s, u"0|吊车|-20|120|100|-20"_s, u"0|合计|0|0|0|-20"_s}));
}

// Material queries pick the sheet, the kind and the summary or detail rows by the report's name.
TEST_F(ReportQueryTest, MaterialQueriesFollowTheReportName)
{
    recalculate();
    const auto names = [this](const QString &reportName, int projectKind = 0) {
        const ReportData built = data(20, reportName, projectKind);
        return readColumn(db, built.query->sql, built.query->values, u"MC"_s);
    };
    EXPECT_EQ(names(u"安装主材汇总表"_s), (QStringList{u"电缆"_s, u"小计"_s, u"合计"_s}));
    EXPECT_EQ(names(u"安装设备明细表"_s), (QStringList{u"安装工程"_s, u"主变压器"_s, u"主变压器"_s, u"合计"_s}));
    EXPECT_EQ(names(u"建筑主材汇总表"_s), QStringList());
    EXPECT_EQ(names(u"甲供安装主材汇总表"_s), QStringList());
    EXPECT_EQ(names(u"配件汇总表"_s, 1), (QStringList{u"主变压器"_s, u"小计"_s, u"合计"_s}));
    const ReportData summary = data(44, u"安装材料汇总表"_s);
    EXPECT_EQ(summary.priceMemos, 1);
    EXPECT_EQ(readColumn(db, summary.query->sql, summary.query->values, u"MC"_s),
              (QStringList{u"钢材"_s, u"导线"_s, u"合计"_s}));
}

// Sub-project IDs reach the statements only as bound values.
TEST_F(ReportQueryTest, SubProjectIdIsBound)
{
    for (int kind = 3; kind <= 53; ++kind) {
        const ReportData built = data(kind, u"安装主材汇总表"_s);
        if (!built.query)
            continue;
        EXPECT_FALSE(built.query->sql.contains(u"GCID=7"_s)) << kind;
        if (kind != 3) {
            EXPECT_TRUE(built.query->values.contains(7)) << kind;
        }
    }
}

} // namespace
