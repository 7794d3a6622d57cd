// The sample templates shipped with the program are checked like code: for every kind of
// project, the fee, other-cost and price-difference templates it loads evaluate with the names
// that kind supplies, with no formula the script engine rejects and no line left out.
#include "core/data/uDM.h"
#include "workbench/engine/CalculationEngine.h"
#include "workbench/engine/ParameterPropagation.h"
#include "workbench/project/ProjectDocument.h"
#include "workbench/statistics/StatisticsTables.h"

#include "OpenProjectTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The other-cost lines the cost summary reads by name.
const QStringList SummaryLines = {u"合计"_s, u"基本预备费"_s, u"建设期贷款利息"_s};

// A marker that no evaluated line keeps.
constexpr double NotEvaluated = 123456789;

// The base values the quota step gives a leaf division of a sheet.
struct DivisionBases {
    double labour = 0, materials = 0, machines = 0, lumpSums = 0, mainMaterials = 0, equipment = 0;
};

class SampleTemplatesTest : public OpenProjectTest, public ::testing::WithParamInterface<std::pair<int, int>>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fixture.addQuotaLibraries());
        const std::optional<int> first = project.createProject(u"样例模板"_s);
        ASSERT_TRUE(first.has_value());
        gcid = *first;
        const auto [kind, engineering] = GetParam();
        context.connection = document.connection();
        context.gcid = gcid;
        context.maintenanceProject = kind == 1;
        context.engineeringKind = engineering;
        context.amountDecimals = 2;
        loadTemplates(kind, engineering);
    }

    // The templates and rates of the kinds, as leaving the basic-information page loads them.
    void loadTemplates(int kind, int engineering)
    {
        PropagationInput input;
        input.gcid = gcid;
        input.fields.kind = FXMCItems.at(kind);
        input.fields.engineering = GCLXItems.at(engineering);
        input.quotaLibPath = QuotaLibPath;
        input.province = u"河南省"_s;
        input.parameters.priceAdjustment = u"豫电定〔2013〕2号"_s;
        ParameterPropagation propagation(fixture.dm(), document.connection(), input);
        PropagationMarks marks;
        marks.engineeringTag = 7;
        propagation.apply(marks);
        ASSERT_EQ(propagation.messages(), QStringList());
        const QString sheetKinds = u"select distinct ZLB from QFB where GCID=? order by ZLB"_s;
        for (const QString &zlb : readLines(document.connection(), sheetKinds, {gcid}))
            sheets.append(zlb.toInt());
        ASSERT_FALSE(sheets.isEmpty());
        for (int zlb : std::as_const(sheets))
            context.sheetShown.at(static_cast<std::size_t>(zlb)) = true;
    }

    double amount(const QString &sql, const QVariantList &values)
    {
        const QVariant found = readValue(document.connection(), sql, values);
        return found.isValid() ? found.toDouble() : NotEvaluated;
    }

    void variable(const QString &name, double value, int kind)
    {
        exec(u"insert into GCBL(GCID,blName,blValue,blType) values(?,?,?,?)"_s, {gcid, name, value, kind});
    }

    CalculationEngine engine() { return CalculationEngine(fixture.dm(), context); }

    // The sheet's one leaf division as the quota step leaves it: its subtotal row (kind 66)
    // with the totals and a lump-sum quota line; an earlier call's rows are replaced.
    void leafDivision(int zlb, const DivisionBases &bases)
    {
        exec(u"delete from pYSB where GCID=? and ZLB=?"_s, {gcid, zlb});
        exec(u"insert into pYSB(GCID,ZLB,SJLB,ZLID,FLID,XMMC,HFDC,HFPX) values(?,?,1,'HF01','HF','分部',1,1)"_s,
             {gcid, zlb});
        exec(u"insert into pYSB(GCID,ZLB,SJLB,FLID,HFPX,HJ_ZC,HJ_SB,HJ_FYJE,HJ_QZGZ,HJ_CL,HJ_JX) "
             "values(?,?,66,'HF01',1,?,?,?,?,?,?)"_s,
             {gcid, zlb, bases.mainMaterials, bases.equipment, bases.labour + bases.materials + bases.machines,
              bases.labour, bases.materials, bases.machines});
        exec(u"insert into pYSB(GCID,ZLB,SJLB,FLID,HJ_FYJE,YCFY) values(?,?,33,'HF01',?,1)"_s,
             {gcid, zlb, bases.lumpSums});
    }

    int gcid = 0;
    CalculationContext context;
    QList<int> sheets;
};

// Every sheet's fee table evaluated by the fee step over one division: no formula rejected, no
// range sum without a line in it, a positive direct cost and total.
TEST_P(SampleTemplatesTest, FeeTemplatesEvaluate)
{
    for (int zlb : std::as_const(sheets)) {
        const QString word = engine().sheetWord(zlb);
        SCOPED_TRACE(word.toStdString());
        leafDivision(zlb, {10000, 10000, 10000, 500, 10000, 10000});
        QString error;
        ASSERT_TRUE(engine().calcFees(zlb, &error)) << error.toStdString();
        EXPECT_EQ(fixture.notifier().messages, QStringList());
        EXPECT_EQ(readLines(document.connection(),
                            u"select XM from QFB where GCID=? and ZLB=? and YJ like '%～%之和%' and FY<=0"_s,
                            {gcid, zlb}),
                  QStringList());
        EXPECT_GT(amount(u"select FY from QFB where GCID=? and ZLB=? and XM=?"_s, {gcid, zlb, QString(word + u"直接费"_s)}), 0);
        EXPECT_GT(amount(u"select FY from QFB where GCID=? and ZLB=? and XM='合计'"_s, {gcid, zlb}), 0);
    }
}

// Each base value the quota step gives a sheet, alone in a division, reaches the fee table's
// 合计: labour, materials, machines and lump sums on every sheet, main materials on the sheets
// that have them (the demolition sheet has none). Equipment stays out: the cost summary adds
// it in the equipment purchase column, so a fee total holding it would count it twice.
TEST_P(SampleTemplatesTest, EveryBaseReachesTheFeeTotal)
{
    const struct {
        const char *name;
        DivisionBases bases;
        bool demolitionToo;
        bool inFeeTotal;
    } cases[] = {
        {"定额人工费", {.labour = 1000}, true, true},
        {"定额材料费", {.materials = 1000}, true, true},
        {"定额机械费", {.machines = 1000}, true, true},
        {"一笔性费用", {.lumpSums = 1000}, true, true},
        {"主材合计", {.mainMaterials = 1000}, false, true},
        {"设备合计", {.equipment = 1000}, false, false},
    };
    for (int zlb : std::as_const(sheets)) {
        for (const auto &c : cases) {
            if (zlb == 3 && !c.demolitionToo)
                continue;
            SCOPED_TRACE(engine().sheetWord(zlb).toStdString() + c.name);
            leafDivision(zlb, c.bases);
            QString error;
            ASSERT_TRUE(engine().calcFees(zlb, &error)) << error.toStdString();
            const double total = amount(u"select FY from QFB where GCID=? and ZLB=? and XM='合计'"_s, {gcid, zlb});
            if (c.inFeeTotal)
                EXPECT_GE(total, 1000);
            else
                EXPECT_EQ(total, 0);
        }
    }
    EXPECT_EQ(fixture.notifier().messages, QStringList());
}

// The fee table's labour, material and machine costs and the material summary's differences
// are what the price difference rests on; every line of the sheet gets an amount.
TEST_P(SampleTemplatesTest, PriceDifferenceTemplatesEvaluate)
{
    exec(u"update BZJC set FY=? where GCID=?"_s, {NotEvaluated, gcid});
    for (int zlb : std::as_const(sheets)) {
        SCOPED_TRACE(zlb);
        exec(u"update QFB set FY=case XM when '人工费' then 20000 when '材料费' then 30000 else 10000 end "
             "where GCID=? and ZLB=? and XM in ('人工费','材料费','机械费')"_s,
             {gcid, zlb});
        exec(u"insert into pCLJX(GCID,ZLB,CJLB,MC,JHJ) values(?,?,39,'合计',1500),(?,?,59,'合计',-300)"_s,
             {gcid, zlb, gcid, zlb});
        QString error;
        ASSERT_TRUE(engine().calcPriceDifference(zlb, &error)) << error.toStdString();
        EXPECT_EQ(fixture.notifier().messages, QStringList());
        EXPECT_EQ(readLines(document.connection(), u"select XM from BZJC where GCID=? and ZLB=? and FY=?"_s,
                            {gcid, zlb, NotEvaluated}),
                  QStringList());
        const double total = amount(u"select FY from BZJC where GCID=? and ZLB=? and SJLB=8"_s, {gcid, zlb});
        EXPECT_NE(total, 0);
        EXPECT_EQ(amount(u"select FY from BZJC where GCID=? and ZLB=? and SJLB=1"_s, {gcid, zlb}), total);
    }
}

// The other costs rest on the named values of the sheets' fees, main materials, quota totals
// and price differences.
TEST_P(SampleTemplatesTest, OtherCostTemplatesEvaluate)
{
    for (int zlb : std::as_const(sheets)) {
        const QString word = engine().sheetWord(zlb);
        variable(word + u"工程费"_s, 1000000, VariableKind::SheetFees);
        if (zlb != 3) {
            variable(word + u"主材合计"_s, 50000, VariableKind::MainMaterials);
            variable(word + engine().equipmentWord() + u"合计"_s, 80000, VariableKind::MainMaterials);
        }
        for (const char *name : {"定额人工费", "定额材料费", "定额机械费", "一笔性费用"})
            variable(word + QString::fromUtf8(name), 20000, VariableKind::QuotaTotals);
        variable(word + u"编制年价差"_s, 3000, VariableKind::PriceDifference);
    }
    variable(u"主要材料费"_s, 50000, VariableKind::MainMaterials);
    variable(engine().equipmentWord() + u"购置费"_s, 80000, VariableKind::MainMaterials);
    variable(u"编制年价差"_s, 3000, VariableKind::PriceDifference);
    if (!context.maintenanceProject && (context.engineeringKind == 0 || context.engineeringKind == 3))
        variable(u"建安编制年价差"_s, 3000, VariableKind::PriceDifference);
    QString error;
    ASSERT_TRUE(engine().calcOtherFees(&error)) << error.toStdString();
    EXPECT_EQ(fixture.notifier().messages, QStringList());
    EXPECT_GT(amount(u"select FY from QTF where GCID=? and XM='合计'"_s, {gcid}), 0);
    EXPECT_GT(amount(u"select FY from QTF where GCID=? and XM='基本预备费'"_s, {gcid}), 0);
}

// Every line the cost summary or the statistics workbook reads by name is in the template;
// a missing one would show as 0 there without a word.
TEST_P(SampleTemplatesTest, OtherCostTemplatesHoldEveryLineReadByName)
{
    const QStringList lines = readLines(document.connection(), u"select XM from QTF where GCID=?"_s, {gcid});
    for (const QString &name : SummaryLines)
        EXPECT_TRUE(lines.contains(name)) << name.toStdString();
    for (const QStringList &names : statistics::OtherCostLines) {
        const bool held = std::ranges::any_of(names, [&lines](const QString &name) { return lines.contains(name); });
        EXPECT_TRUE(held) << names.join(u" / "_s).toStdString();
    }
}

// The static investment is the cost summary's total without the interest during construction,
// and 总计 the total with it. With each sheet's fees 1,000,000, equipment 80,000 and the year
// price difference 3,000, for a base B of one, two or three sheets:
//   合计 = B × (1.2 + 0.3 + 1.5 + 0.8 + 2.5 + 0.4 + 0.1)% = B × 6.8%, 基本预备费 = 合计 × 3%,
//   工程静态投资 = B + 80,000 + 3,000 + 合计 + 基本预备费: 1,153,040 / 2,223,080 / 3,293,120;
//   建设期贷款利息 0, so 总计 the same.
// A sub-project whose price difference was never computed (its quantity pages not shown yet,
// say after 材机汇总 of a new one) counts it 0, without a message: 1,150,040 / 2,220,080 /
// 3,290,120.
TEST_P(SampleTemplatesTest, StaticInvestmentAndGrandTotalAddUpTheSummary)
{
    const struct {
        bool priceDifference;
        std::map<qsizetype, double> expected;
    } cases[] = {{true, {{1, 1153040}, {2, 2223080}, {3, 3293120}}}, {false, {{1, 1150040}, {2, 2220080}, {3, 3290120}}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.priceDifference ? "price difference computed" : "price difference never computed");
        exec(u"delete from GCBL where GCID=?"_s, {gcid});
        for (int zlb : std::as_const(sheets))
            variable(engine().sheetWord(zlb) + u"工程费"_s, 1000000, VariableKind::SheetFees);
        variable(engine().equipmentWord() + u"购置费"_s, 80000, VariableKind::MainMaterials);
        if (c.priceDifference)
            variable(u"编制年价差"_s, 3000, VariableKind::PriceDifference);
        QString error;
        ASSERT_TRUE(engine().calcOtherFees(&error)) << error.toStdString();
        EXPECT_EQ(fixture.notifier().messages, QStringList());
        const QString line = u"select FY from QTF where GCID=? and XM=?"_s;
        EXPECT_DOUBLE_EQ(amount(line, {gcid, u"工程静态投资"_s}), c.expected.at(sheets.size()));
        EXPECT_DOUBLE_EQ(amount(line, {gcid, u"总计"_s}), c.expected.at(sheets.size()));
    }
}

std::string kindsName(const ::testing::TestParamInfo<std::pair<int, int>> &info)
{
    return "kind" + std::to_string(info.param.first) + "_engineering" + std::to_string(info.param.second);
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfProject, SampleTemplatesTest,
                         ::testing::Values(std::pair{0, 0}, std::pair{0, 1}, std::pair{0, 2}, std::pair{0, 3},
                                           std::pair{1, 0}, std::pair{1, 1}, std::pair{1, 2}, std::pair{1, 3}),
                         kindsName);

} // namespace
